/*
 * Checks the in-memory SPC records and their text form, mostly with tables whose rows print the
 * failing input. The model half builds tests through MakeTest, whose default limits are 9.5 and
 * 10.5, and checks pass bands, statistics and merged attribute counts. The other half follows a
 * record into text and back: numbers become short decimal text, names are converted to Big5, and
 * the readers take one value from each line. Record tests index straight into the written lines,
 * so adding or moving a field in a writer shifts the expected positions here. No test depends on
 * another having run first.
 */
#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <sstream>

#include "spc/records.h"
#include "spc/tests/spc_fixture.h"

// A default feature accepts 0.5 to 1.5. Both limits are exact in binary, so the comparison at the
// limit itself is tested, not a rounding accident.
TEST(SpcFeature, PassBandIncludesBothLimits) {
  const TFeature f;
  struct {
    float v;
    bool pass;
  } cases[] = {{0.5f, true}, {1.0f, true}, {1.5f, true}, {0.4999f, false}, {1.5001f, false}};
  for (const auto& c : cases) EXPECT_EQ(f.IsPass(c.v), c.pass) << c.v;
  // The arguments run nominal, upper, lower, kind: the upper limit comes before the lower one, the
  // same order as in the file record. Unit and decimals are not passed and fall back to "mm" and
  // 3.
  const TFeature named("D1", 2.0f, 2.1f, 1.9f, 7);
  EXPECT_EQ(named.Unit, "mm");
  EXPECT_EQ(named.Decimals, 3);
  EXPECT_EQ(named.Kind, 7);
}

// The two deviations differ only in the divisor, n-1 for sd and n for sdn. For {-1, -3} the mean
// is -2 and the squares sum to 2, giving sqrt(2/1) and sqrt(2/2). The empty set and the single
// value must give 0 where a plain formula would divide by zero.
TEST(SpcTestStats, TableOfSampleSets) {
  struct {
    std::vector<float> values;
    double sum, mean, max, min, sd, sdn;
  } cases[] = {
      {{}, 0, 0, 0, 0, 0, 0},
      {{2.0f}, 2, 2, 2, 2, 0, 0},
      {{1, 2, 3}, 6, 2, 3, 1, 1, std::sqrt(2.0 / 3.0)},
      // Equal values: no spread at all, never the sum of squares itself.
      {{5, 5, 5}, 15, 5, 5, 5, 0, 0},
      {{-1, -3}, -4, -2, -1, -3, std::sqrt(2.0), 1},
  };
  for (const auto& c : cases) {
    const TSpcTest t = MakeTest("T", c.values);
    SCOPED_TRACE(testing::PrintToString(c.values));
    EXPECT_EQ(t.GetCount(), static_cast<int>(c.values.size()));
    EXPECT_DOUBLE_EQ(t.GetSum(), c.sum);
    EXPECT_DOUBLE_EQ(t.GetMean(), c.mean);
    EXPECT_FLOAT_EQ(t.GetMax(), c.max);
    EXPECT_FLOAT_EQ(t.GetMin(), c.min);
    EXPECT_NEAR(t.GetStdDev(), c.sd, 1e-7);
    EXPECT_NEAR(t.GetStdDevN(), c.sdn, 1e-7);
  }
}

TEST(SpcTestStats, TinySpreadIsZeroNotTheSquareSum) {
  // Squared differences summing to about 5e-11: at or below the threshold.
  const TSpcTest t = MakeTest("T", {1.0f, 1.0f + 1e-5f / 2, 1.0f});
  // Exact equality is intended: a plain formula would return a few millionths here, and the
  // threshold has to turn that into a true zero.
  EXPECT_EQ(t.GetStdDev(), 0.0);
  EXPECT_EQ(t.GetStdDevN(), 0.0);
}

TEST(SpcTestStats, PassCountsUseTheFeature) {
  // With the limits 9.5 and 10.5 only the first and last values fail, which leaves 3 passes.
  const TSpcTest t = MakeTest("T", {9.4f, 9.5f, 10.0f, 10.5f, 10.6f});
  EXPECT_EQ(t.GetPassCount(), 3);
  EXPECT_FALSE(t.IsPassAt(0));
  EXPECT_TRUE(t.IsPassAt(1));
  // An index outside 0 to 4 counts as not passed instead of reading past the samples.
  EXPECT_FALSE(t.IsPassAt(5));
  EXPECT_FALSE(t.IsPassAt(-1));
  TMyTime a, b;
  // Preset to a value no sample has, so the zero below proves that GetTimeRange overwrites its
  // arguments. The samples were made without a time and carry 0.
  a.Time = 5;
  t.GetTimeRange(a, b);
  EXPECT_EQ(a.Time, 0.0);
  EXPECT_EQ(b.Time, 0.0);
}

TEST(SpcCount, RatioAndMerge) {
  // Ratio is defects over inspected, 3 / 150 = 0.02.
  const TCount c(TMyTime(), 3, 150, "A");
  EXPECT_FLOAT_EQ(c.Ratio, 0.02f);

  TSpcTest t = MakeTest("T", {});
  // The result has two meanings: a new category gives the number of entries after appending (1,
  // then 2, later 3), a merge gives the index of the entry that took the sample (0 for "scratch",
  // 1 for "dent").
  EXPECT_EQ(t.MergeCount(TCount(TMyTime(), 4, 100, "scratch"), true), 1);
  EXPECT_EQ(t.MergeCount(TCount(TMyTime(), 1, 10, "dent"), true), 2);
  // Merged: the totals (6, 200) keep their own ratio 0.03.
  EXPECT_EQ(t.MergeCount(TCount(TMyTime(), 2, 100, "scratch"), true), 0);
  EXPECT_FLOAT_EQ(t.Counts.At(0).Defects, 6);
  EXPECT_FLOAT_EQ(t.Counts.At(0).Inspected, 200);
  EXPECT_FLOAT_EQ(t.Counts.At(0).Ratio, 0.03f);
  // Unequal lots: 1 in 10 merged with 9 in 990 is 10 in 1000, not the mean of
  // 0.1 and 0.00909.
  EXPECT_EQ(t.MergeCount(TCount(TMyTime(), 9, 990, "dent"), true), 1);
  EXPECT_FLOAT_EQ(t.Counts.At(1).Ratio, 0.01f);
  // Without the flag every sample is appended.
  EXPECT_EQ(t.MergeCount(TCount(TMyTime(), 1, 1, "scratch"), false), 3);
}

TEST(SpcRounding, HalfAwayFromZeroOnBothSides) {
  struct {
    double x;
    int d;
    double r;
  } cases[] = {
      {1.23456, 4, 1.2346},  {-1.23456, 4, -1.2346}, {0.00004, 4, 0.00004},
      {-0.00004, 4, -0.00004}, {2.5, 0, 3},          {-2.5, 0, -3},
      {1.25, 1, 1.3},        {-1.25, 1, -1.3},       {-7.0, 2, -7.0},
  };
  // 2.5 and 1.25 are exact in binary, so they are real ties. The 0.00004 rows show an exception:
  // at 4 decimals the value would round to zero, and it is expected back as it was.
  for (const auto& c : cases) EXPECT_NEAR(RoundToDecimals(c.x, c.d), c.r, 1e-12) << c.x << " " << c.d;
}

// Plain and decimal-degree units print like printf, so the exact tie 30.25 gives 30.2 at one
// decimal. The degree-minute-second units ignore Decimals: 30.5 is 30 degrees and 30 minutes,
// hence 30.30'00". Decimals outside 0 to 15 are clamped.
TEST(SpcFormat, ValueTextFollowsUnitAndDecimals) {
  struct {
    const char* unit;
    int decimals;
    float value;
    const char* text;
  } cases[] = {
      {"mm", 2, 1.005f, "1.00"},  // the float is just below 1.005, as printf sees it
      {"mm", 3, -2.5f, "-2.500"},
      {"inch", 0, 7.6f, "8"},
      {"角度", 1, 30.25f, "30.2"},
      {"deg", 2, 45.0f, "45.00"},
      {"rad", 3, 1.5f, "1.500"},
      {"弳度", 1, 0.25f, "0.2"},
      {"度分秒", 2, 30.5f, "30.30'00\""},
      {"deg.min'sec\"", 0, 10.25f, "10.15'00\""},
      {"mm", 99, 1.0f, "1.000000000000000"},  // decimals kept to 15
      {"mm", -4, 1.4f, "1"},
  };
  for (const auto& c : cases) {
    TFeature f;
    f.Unit = c.unit;
    f.Decimals = c.decimals;
    EXPECT_EQ(FormatTestValue(TTest(c.value), f), c.text) << c.unit << " " << c.decimals;
  }
}

TEST(SpcLines, StreamLineReading) {
  std::istringstream is("12abc\n\n   3.5\r\nab\rcd\nlonger line\nlast");
  char buf[256];
  // Starts at a value the text never yields. The empty second line must then store 0 and still
  // report success, since only the end of the stream is a failure.
  int v = -1;
  EXPECT_TRUE(ReadIntLine(is, v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(ReadIntLine(is, v));
  EXPECT_EQ(v, 0);
  ReadTextLine(is, buf, sizeof buf, '\n');
  EXPECT_DOUBLE_EQ(SpcTextToDouble(buf), 3.5);
  ReadTextLine(is, buf, sizeof buf, '\n');
  // A carriage return is dropped wherever it stands, not just before the line feed.
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(ReadTextLine(is, buf, 5, '\n'), 4);  // the rest of the line is skipped
  EXPECT_STREQ(buf, "long");
  ReadTextLine(is, buf, sizeof buf, '\n');
  // The last line counts although no line feed ends it.
  EXPECT_STREQ(buf, "last");
  EXPECT_FALSE(ReadIntLine(is, v));
}

// Conversion takes the longest leading number and ignores the rest, so "1e+20" is 1 as an integer.
// Integers saturate at the int range, while a double that overflows, a nan or an infinity becomes
// 0. A comma ends the number and hex is not recognised.
TEST(SpcLines, NumberTextInTheCLocale) {
  struct {
    const char* text;
    int i;
    double d;
  } cases[] = {{"12abc", 12, 12}, {"", 0, 0}, {"   3.5", 3, 3.5}, {"-7", -7, -7},
               {"1e+20", 1, 1e20}, {"x1", 0, 0}, {"99999999999", 2147483647, 99999999999.0},
               {"+4,5", 4, 4}, {"nan", 0, 0}, {"-inf", 0, 0}, {"infinity", 0, 0}, {"1e999", 1, 0},
               {"0x10", 0, 0}, {"-99999999999999999999", INT_MIN, -1e20}};
  for (const auto& c : cases) {
    EXPECT_EQ(SpcTextToInt(c.text), c.i) << c.text;
    EXPECT_DOUBLE_EQ(SpcTextToDouble(c.text), c.d) << c.text;
  }
  struct {
    float v;
    const char* text;
  } floats[] = {{1.5f, "1.5"}, {0.125f, "0.125"}, {1e20f, "1e+20"}, {-1e20f, "-1e+20"},
                {0.0f, "0"}, {123456789.0f, "1.23457e+08"}, {0.0001f, "0.0001"}, {1.67f, "1.67"}};
  // Six significant digits with trailing zeros removed, so 123456789 loses its tail and 1.67f does
  // not show its binary error.
  for (const auto& f : floats) EXPECT_EQ(SpcFloatText(f.v), f.text);
}

TEST(SpcLines, ReaderCutsLongLinesBetweenBig5Characters) {
  // 254 ASCII bytes, then a double-byte character across the 255-byte limit.
  const std::string line = std::string(254, 'a') + "\xA5\x7E" "\xAE\x7C" "\n";
  const std::string data = line + "next\n";
  TSpcLineReader in(data);
  // A size of 256 leaves room for 255 bytes. Byte 255 would be a lone lead byte, so the whole
  // character goes, and the rest of the line is skipped to keep the next read on "next".
  EXPECT_EQ(in.Text(256), std::string(254, 'a'));
  EXPECT_EQ(in.Text(256), "next");
  EXPECT_TRUE(in.Ok());
  // Reading past the end gives an empty text, which looks like an empty line; Ok() is what tells
  // them apart.
  EXPECT_EQ(in.Text(256), "");
  EXPECT_FALSE(in.Ok());
}

// The literal "a\xFF" "b" has to stay split, because b is a hex digit and would otherwise become
// part of the escape.
TEST(SpcLines, Big5AtTheFileBoundary) {
  EXPECT_EQ(SpcBig5ToUtf8("\xA5\x7E" "\xAE\x7C"), "外徑");
  EXPECT_EQ(SpcUtf8ToBig5("外徑"), "\xA5\x7E" "\xAE\x7C");
  // A stray byte reads as "?" and the rest of the text stays.
  EXPECT_EQ(SpcBig5ToUtf8("a\xFF" "b"), "a?b");
  // A character Big5 lacks, and a line break, never break a file's lines.
  EXPECT_EQ(SpcUtf8ToBig5("x😀y\nz"), "x?y z");
}

TEST(SpcRecords, FeatureRoundTripKeepsEveryField) {
  TFeature f("孔距", 12.3456789f, 12.5f, 12.1f, 4);
  f.Unit = "度分秒";
  f.Decimals = 5;
  f.Texts[0] = "a";
  f.Texts[2] = "備註";
  std::ostringstream os;
  WriteFeatureRecord(os, f);
  const auto lines = Lines(os.str());
  // Name, nominal, upper, lower, kind, unit, decimals and four texts make 11 lines; empty texts
  // still take a line each.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], "12.3457");  // 6 significant digits
  EXPECT_EQ(lines[4], "4");        // kind after the limits
  EXPECT_EQ(lines[6], "5");        // decimals after the unit
  const std::string data = os.str();
  TSpcLineReader in(data);
  TFeature g;
  ASSERT_TRUE(ReadFeatureRecord(in, g));
  EXPECT_EQ(g.Name, f.Name);
  EXPECT_EQ(g.Kind, 4);
  EXPECT_EQ(g.Unit, f.Unit);
  EXPECT_EQ(g.Decimals, 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.Texts[i], f.Texts[i]);
  // The nominal comes back as the six digits written, not as the original 12.3456789.
  EXPECT_FLOAT_EQ(g.Nominal, 12.3457f);
  EXPECT_FLOAT_EQ(g.Upper, 12.5f);
}

TEST(SpcRecords, TestRecordLayoutAndCrLfFiles) {
  TSpcTest t = MakeTest("T", {1.5f});
  t.AddCount(TCount(TMyTime(), 3, 150, "刮傷"));
  // The computed ratio would be 3 / 150 = 0.02; 0.5 differs from it, so a reader or writer that
  // recomputes is caught.
  t.Counts.At(0).Ratio = 0.5f;  // stored as it stands, not recomputed
  std::ostringstream os;
  WriteSpcTestRecord(os, t);
  const auto lines = Lines(os.str());
  // Name, 11 feature lines, then the unchanged condition record.
  const std::vector<std::string> con = {"0", "2", "0", "0", "2", "0", "0", "2", "0", "0"};
  ASSERT_GE(lines.size(), 22u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 12, lines.begin() + 22), con);
  // Samples: count, six time lines, the value; then the attribute samples.
  EXPECT_EQ(lines[22], "1");
  EXPECT_EQ(lines[29], "1.5");
  EXPECT_EQ(lines[30], "1");
  EXPECT_EQ(lines.size(), 31u + 11u);

  std::string crlf;
  for (const auto& l : lines) crlf += l + "\r\n";
  for (const std::string& text : {os.str(), crlf}) {
    TSpcLineReader in(text);
    TSpcTest r;
    ASSERT_TRUE(ReadSpcTestRecord(in, r)) << in.Error();
    // The reader must stop exactly behind the record, because in a whole file the next record
    // starts there.
    EXPECT_TRUE(in.AtEnd());
    ASSERT_EQ(r.GetCount(), 1);
    EXPECT_FLOAT_EQ(r.At(0).Value, 1.5f);
    ASSERT_EQ(r.Counts.GetCount(), 1);
    EXPECT_FLOAT_EQ(r.Counts.At(0).Ratio, 0.5f);
    EXPECT_EQ(r.Counts.At(0).Category, "刮傷");
    EXPECT_EQ(r.ConData.Lists[2].GetCount(), 2);
  }
}

// A count is checked before it is believed. The third row promises 3 samples and holds one; the
// fourth ends in 1.5 without a line feed, which is treated as a cut file.
TEST(SpcRecords, ListCountsAreBounded) {
  struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"negative", "-1\n"},
      {"above the limit", "10000001\n" + std::string(100, '\n')},
      {"more than the rest holds", "3\n0\n0\n0\n0\n0\n0\n1\n"},
      {"ends inside a line", "1\n0\n0\n0\n0\n0\n0\n1.5"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    TSpcLineReader in(c.text);
    TMapArr<TTest> list;
    list.Add(TTest(9));
    EXPECT_FALSE(ReadTestList(in, list)) << c.name;
    EXPECT_FALSE(in.Error().empty()) << c.name;
  }
  // Each sample takes seven lines, six for the time and one for the value, so this holds the
  // values 1 and 2.
  TSpcLineReader ok("2\n0\n0\n0\n0\n0\n0\n1\n0\n0\n0\n0\n0\n0\n2\n");
  TMapArr<TTest> list;
  list.Add(TTest(9));
  ASSERT_TRUE(ReadTestList(ok, list));
  ASSERT_EQ(list.GetCount(), 3);  // appended behind what was there
  EXPECT_FLOAT_EQ(list.At(2).Value, 2);
}
