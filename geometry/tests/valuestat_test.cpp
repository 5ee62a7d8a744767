/*
 * Checks TSSum, which collects one quantity (a radius, a line's length, an arc's length) from
 * features of a chosen type and keeps count, extremes, mean and deviation beside the samples. A
 * test sets SampleType, feeds features through AddSample, then compares the running fields, the
 * formatted text or the saved bytes. SumRecord lays out the binary record by hand, so loading and
 * saving are held against a layout spelled out here and not merely against each other. The tests
 * share the fixture's set-up and the two helpers, but no statistics object.
 */
#include "geometry/features/svaluestat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "feature_fixture.h"
#include "geometry/features/sarc.h"
#include "geometry/features/scircle.h"
#include "geometry/features/skeycircle.h"
#include "geometry/features/sline.h"
#include "geometry/document/solidobj.h"
#include "platform/text/big5.h"

namespace {

using namespace feature_test;

class ValueStat : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    RegisterSValueStatSolids();
  }
};

// The end point is 1 + l in float, so a long line can differ from l by a rounding step: tests that
// need the exact figure read line.Length. With l = 0 both ends coincide.
TSLine LineOfLength(float l) { return TSLine(TSPoint(1, 1, 0), TSPoint(1, 1 + l, 0)); }

// A statistics record as the files hold it, after the document's code.
std::string SumRecord(const std::string& big5Name, int type, int count,
                      std::initializer_list<float> stats, std::initializer_list<float> samples,
                      int unit = unMM) {
  // Layout: a 4-byte header, the title field, type and count as 16-bit numbers, six floats that
  // begin with maximum, minimum, mean and standard deviation, then the samples. The count is
  // written as given and not taken from the samples, which lets a test build a record whose count
  // is false.
  TRecordBytes r;
  r.I16(unit).I16(1);
  std::string name = big5Name;
  name.resize(SumNameBytes, '\0');
  r.Bytes += name;
  r.I16(type).I16(count);
  for (float v : stats) r.F32(v);
  for (float v : samples) r.F32(v);
  return r.Bytes;
}

TEST_F(ValueStat, NewStatisticsReportsItsStartValues) {
  TSSum sum;
  EXPECT_EQ(sum.GetType(), siSUM);
  EXPECT_EQ(sum.GetName(), "統計");
  EXPECT_EQ(sum.Calculate(), 1);
  EXPECT_EQ(sum.GetInputCount(), 0);
  // The extremes start crossed at -1e20 and 1e20, so the first real sample replaces both. The long
  // digits are the exact value of the float nearest to 1e20.
  EXPECT_EQ(sum.GetValuesText(),
            "樣本數 0 最大值 -100000002004087734272.000 最小值 100000002004087734272.000 "
            "平均值 0.000 標準差 +0.00000 ");
  // There are five values, 0 to 4; an index on either side gives an empty text and no error.
  EXPECT_EQ(sum.GetValueText(5), "");
  EXPECT_EQ(sum.GetValueText(-1), "");
  // Never loaded: an empty title and type 0 are what it stores.
  const std::string saved = Saved(sum);
  EXPECT_EQ(Hex(saved), Hex(SumRecord("", 0, 0, {-1e20f, 1e20f, 0, 0, 0, 0}, {})));
}

TEST_F(ValueStat, LinesOfLengthThreeFourFive) {
  TSSum sum;
  sum.SampleType = siLINE;
  for (float l : {3.0f, 4.0f, 5.0f}) {
    TSLine line = LineOfLength(l);
    EXPECT_EQ(sum.AddSample(&line), 1);
  }
  EXPECT_EQ(sum.GetValue(0), 3);
  EXPECT_EQ(sum.GetValue(1), 5);
  EXPECT_EQ(sum.GetValue(2), 3);
  EXPECT_EQ(sum.GetValue(3), 4);
  // The deviation divides by the number of samples, not by one less: the deviations -1, 0 and 1
  // give squares adding to 2, and 2 / 3 under the root is 0.81650.
  EXPECT_NEAR(static_cast<double>(sum.GetValue(4)), std::sqrt(2.0 / 3.0), 1e-6);
  EXPECT_FLOAT_EQ(sum.SquaredDev, 2);
  EXPECT_FLOAT_EQ(sum.Sum, 12);
  EXPECT_EQ(sum.GetValuesText(),
            "樣本數 3 最大值 5.000 最小值 3.000 平均值 4.000 標準差 +0.81650 ");
  ASSERT_EQ(sum.Samples.GetCount(), 3);
  EXPECT_EQ(sum.Samples.GetItems()[0], 3);
  EXPECT_EQ(sum.Samples.GetItems()[2], 5);
}

TEST_F(ValueStat, WhatEachTypeCollectsAndWhatItRefuses) {
  TSCircle keyed;
  keyed.Radius = 2.5f;
  TSLeastCircle fitted;
  fitted.Radius = 1.25f;
  TSLine line = LineOfLength(4);
  TSLine empty = LineOfLength(0);
  TSArc arc;
  arc.Radius = 2.5f;
  arc.Sweep.SetValue(3.0f);
  TSPoint point(1, 2, 3);
  // The result and the sample are separate answers. A feature of another type, or none, returns 0;
  // a feature that is accepted but yields nothing usable, such as the line of length 0, returns 1
  // and still leaves the statistics untouched.
  struct {
    const char* name;
    int type;
    TSolid* feature;
    int result;
    float sample;  // 0: nothing added
  } cases[] = {
      {"keyed circle: the radius, not the diameter", siCIRCLE, &keyed, 1, 2.5f},
      {"fitted circle", siLEASTCIRCLE, &fitted, 1, 1.25f},
      {"line: its 3D length", siLINE, &line, 1, 4},
      {"arc: sweep times radius", siARC, &arc, 1, 7.5f},
      {"an arc offered to a statistics of circles", siCIRCLE, &arc, 0, 0},
      {"a circle offered to a statistics of lines", siLINE, &keyed, 0, 0},
      {"a line of length 0", siLINE, &empty, 1, 0},
      {"a type that has no quantity", siPOINT, &point, 1, 0},
      {"no feature", siLINE, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSSum sum;
    sum.SampleType = static_cast<short>(c.type);
    EXPECT_EQ(sum.AddSample(c.feature), c.result);
    if (c.sample == 0) {
      EXPECT_EQ(sum.Count, 0);
      EXPECT_EQ(sum.Samples.GetCount(), 0);
      EXPECT_EQ(sum.Max, -1e20f);
      EXPECT_EQ(sum.Min, 1e20f);
    } else {
      EXPECT_EQ(sum.Count, 1);
      EXPECT_EQ(sum.Max, c.sample);
      EXPECT_EQ(sum.Min, c.sample);
      EXPECT_EQ(sum.Mean, c.sample);
      EXPECT_EQ(sum.StdDev, 0);  // one sample has no spread
    }
  }
}

TEST_F(ValueStat, NotANumberIsNotASample) {
  TSSum sum;
  sum.SampleType = siCIRCLE;
  TSCircle c;
  c.Radius = std::numeric_limits<float>::quiet_NaN();
  // Accepted yet not counted. Had the NaN entered the running mean, the later samples 2 and 4
  // could not bring it back to 3.
  EXPECT_EQ(sum.AddSample(&c), 1);
  EXPECT_EQ(sum.Count, 0);
  c.Radius = 2;
  sum.AddSample(&c);
  c.Radius = 4;
  sum.AddSample(&c);
  EXPECT_EQ(sum.Mean, 3);
  EXPECT_FLOAT_EQ(sum.StdDev, 1);
}

TEST_F(ValueStat, RecordWithBig5TitleReadsAndWritesTheSameBytes) {
  const auto big5 = Utf8ToBig5("圓 A");
  ASSERT_TRUE(big5.has_value());
  const std::string record =
      SumRecord(*big5, siCIRCLE, 2, {6, 2, 4, 2, 8, 8}, {2, 6}, unINCH);
  // The six figures match the samples 2 and 6: mean 4, squared deviations 4 + 4 = 8, standard
  // deviation the root of 8 / 2 = 2, sum 8.
  TSSum sum;
  std::istringstream is(record);
  ASSERT_EQ(sum.Load(is), 1);
  EXPECT_EQ(sum.Name, "圓 A");
  EXPECT_EQ(sum.SampleType, siCIRCLE);
  EXPECT_EQ(sum.LengthUnit, unINCH);
  // Taken as stored, not recomputed.
  EXPECT_EQ(sum.GetValuesText(),
            "樣本數 2 最大值 6.000 最小值 2.000 平均值 4.000 標準差 +2.00000 ");
  ASSERT_EQ(sum.Samples.GetCount(), 2);
  EXPECT_EQ(sum.Samples.GetItems()[1], 6);
  EXPECT_EQ(Hex(Saved(sum)), Hex(record));

  // It goes on collecting where the record left off.
  TSCircle c;
  // A sample equal to the mean adds nothing to the squared deviations, so 8 must survive while the
  // count goes to 3. This fails if loading restores the displayed figures but not the running
  // ones.
  c.Radius = 4;
  EXPECT_EQ(sum.AddSample(&c), 1);
  EXPECT_EQ(sum.Count, 3);
  EXPECT_EQ(sum.Mean, 4);
  EXPECT_FLOAT_EQ(sum.SquaredDev, 8);
}

TEST_F(ValueStat, TitlesThatBig5CannotHoldOrThatAreTooLong) {
  TSSum sum;
  sum.Name = std::string(300, 'x');
  std::string saved = Saved(sum);
  // The title starts after the 4 header bytes and has 256 bytes, of which 255 can carry text.
  EXPECT_EQ(saved.substr(4, 255), std::string(255, 'x'));
  EXPECT_EQ(saved[4 + 255], '\0');  // the field always ends in a NUL
  // The four UTF-8 bytes of one character become a single question mark. The literal is split
  // because the b would otherwise be read as another hex digit of the last escape.
  sum.Name = "a\xF0\x9F\x98\x80" "b";  // a character outside Big5
  saved = Saved(sum);
  EXPECT_EQ(saved.substr(4, 4), std::string("a?b\0", 4));

  // Bytes that are no Big5 in a stored title do not stop the record.
  std::string bad = "ok";
  bad += static_cast<char>(0xFF);
  bad += static_cast<char>(0x20);
  std::istringstream is(SumRecord(bad, siLINE, 0, {0, 0, 0, 0, 0, 0}, {}));
  TSSum read;
  ASSERT_EQ(read.Load(is), 1);
  EXPECT_EQ(read.Name, "ok? ");
}

TEST_F(ValueStat, DamagedRecordsAreRefusedAndTheFeatureStays) {
  // The whole record has 4 + 256 + 4 + 24 + 8 = 296 bytes; the cuts below fall in different
  // sections of it.
  const std::string good = SumRecord("t", siLINE, 2, {5, 3, 4, 1, 8, 2}, {3, 5});
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 4)},
      {"inside the title", good.substr(0, 100)},
      {"inside the statistics", good.substr(0, 4 + 256 + 4 + 10)},
      {"one sample short", good.substr(0, good.size() - 4)},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"negative count", SumRecord("t", siLINE, -1, {5, 3, 4, 1, 8, 2}, {3, 5})},
      {"count beyond the bytes left", SumRecord("t", siLINE, 3, {5, 3, 4, 1, 8, 2}, {3, 5})},
      {"huge count", SumRecord("t", siLINE, 32767, {5, 3, 4, 1, 8, 2}, {3, 5})},
  };
  // One object goes through the whole table, and its saved bytes are compared after each refusal,
  // so a load that changed even one stored field before failing would show.
  TSSum kept;
  kept.SampleType = siCIRCLE;
  kept.Name = "kept";
  TSCircle c;
  c.Radius = 9;
  kept.AddSample(&c);
  const std::string before = Saved(kept);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::istringstream is(k.bytes);
    EXPECT_EQ(kept.Load(is), 0);
    EXPECT_EQ(Hex(Saved(kept)), Hex(before));
  }
}

TEST_F(ValueStat, ManySamplesAMetreLongAverageAsInDouble) {
  // Three thousand lengths near 1 m: a float running total of them holds
  // about 3e6 in steps of 0.25, so its mean drifts by far more than the
  // lengths' own rounding.
  TSSum sum;
  sum.SampleType = siLINE;
  double total = 0;
  for (int k = 0; k < 3000; ++k) {
    TSLine line = LineOfLength(999.9f + 0.0137f * static_cast<float>(k % 97));
    ASSERT_EQ(sum.AddSample(&line), 1);
    total += line.Length;
  }
  // The reference uses the lengths as the lines hold them, already rounded to float, so only the
  // error of accumulating is measured.
  const double mean = total / 3000;
  double dev = 0;
  for (int k = 0; k < sum.Samples.GetCount(); ++k)
    dev += (sum.Samples.GetItems()[k] - mean) * (sum.Samples.GetItems()[k] - mean);
  // The spacing of floats just above 1000. Mean and sum may each be off by one such step of their
  // own size, for the sum 0.25.
  const double ulp = std::nextafter(1000.0f, 2000.0f) - 1000.0f;
  EXPECT_LE(std::fabs(sum.Mean - mean), ulp);
  EXPECT_LE(std::fabs(sum.Sum - total), std::nextafter(3e6f, 4e6f) - 3e6f);
  EXPECT_NEAR(sum.StdDev, std::sqrt(dev / 3000), 1e-6 * std::sqrt(dev / 3000));
}

TEST_F(ValueStat, FullSampleListTakesNoMore) {
  TRecordBytes r;
  for (int k = 0; k < MaxSumSamples; ++k) r.F32(1.0f + static_cast<float>(k % 7));
  // The statistics here need not fit the samples, because loading takes them as stored. Comparing
  // the saved bytes at the end shows that the refused sample altered none of them.
  std::string record = SumRecord("", siLINE, MaxSumSamples, {7, 1, 4, 2, 1, 1}, {});
  record += r.Bytes;
  TSSum sum;
  std::istringstream is(record);
  ASSERT_EQ(sum.Load(is), 1);
  ASSERT_EQ(sum.Count, MaxSumSamples);
  TSLine line = LineOfLength(3);
  EXPECT_EQ(sum.AddSample(&line), 0);
  EXPECT_EQ(sum.Count, MaxSumSamples);
  EXPECT_EQ(sum.Samples.GetCount(), MaxSumSamples);
  EXPECT_EQ(Saved(sum), record);
}

TEST_F(ValueStat, UnitChangeScalesStatisticsAndSamples) {
  TSSum sum;
  sum.SampleType = siLINE;
  for (float l : {25.4f, 50.8f}) {
    TSLine line = LineOfLength(l);
    sum.AddSample(&line);
  }
  // Dividing by 25.4 turns the samples into 1 and 2. The squared deviations must be divided by
  // 25.4 twice: 0.5 squared, two times, is 0.5.
  EXPECT_EQ(sum.SetUnit(unINCH, 1), unINCH);
  EXPECT_EQ(sum.LengthUnit, unINCH);
  EXPECT_EQ(sum.GetValuesText(),
            "樣本數 2 最大值 2.000 最小值 1.000 平均值 1.500 標準差 +0.50000 ");
  EXPECT_FLOAT_EQ(sum.Sum, 3);
  EXPECT_FLOAT_EQ(sum.Samples.GetItems()[0], 1);
  // The squared deviations stay the square of the deviations.
  EXPECT_FLOAT_EQ(sum.SquaredDev, 0.5f);
  // More samples in the new unit join the old ones consistently.
  TSLine line = LineOfLength(3);
  // About 0.118 in, below the old minimum of 1, so it becomes the new one.
  line.SetUnit(unINCH, 1);  // 3 mm in inches
  sum.AddSample(&line);
  EXPECT_EQ(sum.Count, 3);
  EXPECT_FLOAT_EQ(sum.Min, 3 / 25.4f);
}

TEST_F(ValueStat, CopiesOwnTheirSamples) {
  TSSum sum;
  sum.SampleType = siLINE;
  TSLine line = LineOfLength(2);
  sum.AddSample(&line);
  std::unique_ptr<TSolid> copy(sum.Clone());
  // The original grows after the cloning; a sample list shared with the copy would show 2 entries
  // there.
  line = LineOfLength(6);
  sum.AddSample(&line);
  auto* c = dynamic_cast<TSSum*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Count, 1);
  EXPECT_EQ(c->Samples.GetCount(), 1);
  EXPECT_EQ(c->SampleType, siLINE);
  EXPECT_EQ(sum.Samples.GetCount(), 2);
}

TEST_F(ValueStat, DocumentBodyRoundTripsByteForByte) {
  TSolidObj doc;
  auto* sum = new TSSum();
  sum->SampleType = siLINE;
  sum->Name = "長度";
  for (float l : {3.0f, 4.5f, 5.25f}) {
    TSLine line = LineOfLength(l);
    sum->AddSample(&line);
  }
  doc.Add(sum);
  // A second feature follows the statistics so that a load reading too few or too many sample
  // bytes would go astray on the next item.
  doc.Add(new TSLine(LineOfLength(2)));
  std::ostringstream os;
  ASSERT_EQ(doc.Save(os), 1);
  const std::string body = os.str();

  TSolidObj back;
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), 2);
  auto* read = dynamic_cast<TSSum*>(back.GetItem(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetValuesText(), sum->GetValuesText());
  EXPECT_EQ(read->Name, "長度");
  EXPECT_EQ(read->Samples.GetCount(), 3);
  std::ostringstream again;
  ASSERT_EQ(back.Save(again), 1);
  EXPECT_EQ(Hex(again.str()), Hex(body));
}

}  // namespace
