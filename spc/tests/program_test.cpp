#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/base/ptrarray.h"
#include "geometry/base/solid.h"
#include "spc/program.h"
#include "spc/tests/spc_fixture.h"

namespace {

// A measured object with fixed values: value v of object k is 100 k + v.
class TValues : public TSolid {
 public:
  TValues(int k, int count) : FK(k), FCount(count) {}
  long double GetValue(int i) override { return 100.0L * FK + i; }
  int GetValueCount() override { return FCount; }

 private:
  int FK, FCount;
};

struct TDoc {
  TPMapArr<TSolid*> Features;
  // counts[k]: the value count of object k.
  explicit TDoc(const std::vector<int>& counts) {
    for (int k = 0; k < static_cast<int>(counts.size()); ++k) Features.Add(new TValues(k, counts[k]));
  }
};

std::vector<float> Values(const TSpcTest& t) {
  std::vector<float> v;
  for (int i = 0; i < t.GetCount(); ++i) v.push_back(t.At(i).Value);
  return v;
}

TSpcTest Binding(const std::string& name) { return MakeTest(name, {}); }

}  // namespace

TEST(SpcProgram, ObjectsFeedTheTestsOfTheirPosition) {
  TSpcPrg prg("PrgSpcVcl");
  prg.Period = 3;
  ASSERT_TRUE(prg.AddCode(TSpcCode(0, 0).GetValue(), Binding("A")));
  ASSERT_TRUE(prg.AddCode(TSpcCode(2, 1).GetValue(), Binding("B")));
  ASSERT_TRUE(prg.AddCode(TSpcCode(2, 3).GetValue(), Binding("C")));  // same object, value 3
  // Object 5 has too few values for code C; the other codes still take theirs.
  TDoc doc({1, 1, 4, 1, 1, 2, 1});
  for (int k = 0; k < 7; ++k) EXPECT_EQ(prg.AddObjectValues(doc.Features, k), 1);
  ASSERT_EQ(prg.SpcObj.Tests.GetCount(), 3);
  EXPECT_EQ(Values(prg.SpcObj.Tests.At(0)), (std::vector<float>{0, 300, 600}));
  EXPECT_EQ(Values(prg.SpcObj.Tests.At(1)), (std::vector<float>{201, 501}));
  EXPECT_EQ(Values(prg.SpcObj.Tests.At(2)), (std::vector<float>{203}));

  // Rebuilding from the document gives the same samples in object order.
  prg.SpcObj.Tests.At(0).Add(TTest(-1));
  EXPECT_EQ(prg.RebuildTests(doc.Features), 1);
  EXPECT_EQ(Values(prg.SpcObj.Tests.At(0)), (std::vector<float>{0, 300, 600}));
  EXPECT_EQ(Values(prg.SpcObj.Tests.At(1)), (std::vector<float>{201, 501}));

  // Without a period nothing is added.
  prg.Period = 0;
  EXPECT_EQ(prg.AddObjectValues(doc.Features, 0), 0);
  EXPECT_EQ(prg.SpcObj.Tests.At(0).GetCount(), 3);

  std::vector<float> collected;
  TMapArr<TTest> list;
  EXPECT_EQ(prg.At(1).CollectTests(doc.Features, 3, list), 1);
  for (int i = 0; i < list.GetCount(); ++i) collected.push_back(list.At(i).Value);
  EXPECT_EQ(collected, (std::vector<float>{201, 501}));
  // Code C's value 3 exists only on object 2: object 5 gives no sample
  // rather than a zero.
  list.Clear();
  EXPECT_EQ(prg.At(2).CollectTests(doc.Features, 3, list), 1);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.At(0).Value, 203);

  prg.ClearTests();
  EXPECT_EQ(prg.SpcObj.Tests.At(0).GetCount(), 0);
  EXPECT_EQ(prg.GetCount(), 3);
  prg.Clear();
  EXPECT_EQ(prg.GetCount(), 0);
  EXPECT_EQ(prg.SpcObj.Features.GetCount(), 0);
  EXPECT_EQ(prg.SpcObj.Tests.GetCount(), 0);
}

TEST(SpcProgram, DuplicateFeatureNamesAreRefused) {
  TSpcPrg prg;
  prg.Period = 2;
  ASSERT_TRUE(prg.AddCode(TSpcCode(0, 0).GetValue(), Binding("D1")));
  ASSERT_TRUE(prg.AddCode(TSpcCode(1, 0).GetValue(), Binding("D2")));
  // A third binding named like the first would leave code 2 without a
  // feature and a test of its own.
  EXPECT_FALSE(prg.AddCode(TSpcCode(1, 1).GetValue(), Binding("D1")));
  EXPECT_EQ(prg.GetCount(), 2);
  EXPECT_EQ(prg.SpcObj.Features.GetCount(), 2);
  EXPECT_EQ(prg.SpcObj.Tests.GetCount(), 2);

  // Editing feature 1 to the name of feature 0 is refused as well.
  TFeature g = prg.SpcObj.Features.At(1);
  g.Name = "D1";
  g.Upper = 99;
  EXPECT_FALSE(prg.SpcObj.UpdateFeature(1, g));
  EXPECT_EQ(prg.SpcObj.Features.At(1).Name, "D2");
  EXPECT_NE(prg.SpcObj.Features.At(1).Upper, 99);
  // Keeping its own name is an edit like any other.
  g.Name = "D2";
  EXPECT_TRUE(prg.SpcObj.UpdateFeature(1, g));
  EXPECT_EQ(prg.SpcObj.Tests.At(1).Feature.Upper, 99);
}

TEST(SpcProgram, AddTestPacksTestAndSampleIndex) {
  TSpcObj obj;
  obj.Features.Add(TFeature("F0", 1, 2, 0, 1));
  obj.Features.Add(TFeature("F1", 5, 6, 4, 1));
  // Tests are made on first use, by the feature's name; many new tests
  // grow the list while samples go in, through indices only.
  EXPECT_EQ(obj.AddTest(TTest(5.0f), 1), 0 * 65536 + 0);
  EXPECT_EQ(obj.AddTest(TTest(1.0f), 0), 1 * 65536 + 0);
  EXPECT_EQ(obj.AddTest(TTest(5.5f), 1), 0 * 65536 + 1);
  EXPECT_EQ(obj.AddTest(TTest(5.2f), 1), 0 * 65536 + 2);
  EXPECT_EQ(obj.AddTest(TTest(1.5f), 0), 65537);
  EXPECT_EQ(obj.AddTest(TTest(1.2f), 0), 65538);
  // INT_MAX: the first feature that passes the value.
  EXPECT_EQ(obj.AddTest(TTest(4.5f), INT_MAX), 3);
  EXPECT_EQ(obj.Tests.At(0).Name, "F1");
  struct {
    float v;
    int f;
  } refused[] = {{9.0f, INT_MAX}, {1.0f, -1}, {1.0f, 2}};
  for (const auto& r : refused) EXPECT_EQ(obj.AddTest(TTest(r.v), r.f), -1);
  EXPECT_EQ(obj.Tests.At(0).GetCount() + obj.Tests.At(1).GetCount(), 7);
  EXPECT_EQ(obj.FindFeatureForValue(TTest(100)), INT_MAX);
  EXPECT_EQ(obj.FindTestOfFeature(TFeature("none", 0, 0, 0, 1)), INT_MAX);
}

TEST(SpcProgram, AddSpcTestMergesByName) {
  TSpcObj obj;
  TSpcTest a = MakeTest("A", {1, 2});
  a.AddCount(TCount(TMyTime(), 1, 10, "x"));
  EXPECT_EQ(obj.AddSpcTest(a), INT_MAX);
  TSpcTest again = MakeTest("A", {3});
  again.AddCount(TCount(TMyTime(), 5, 10, "y"));
  EXPECT_EQ(obj.AddSpcTest(again), 0);
  EXPECT_EQ(Values(obj.Tests.At(0)), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(obj.Tests.At(0).Counts.GetCount(), 1);  // attribute samples not taken over
  EXPECT_EQ(obj.Features.GetCount(), 1);
}

TEST(SpcProgram, UpdateFeatureConvertsUnits) {
  struct {
    const char* from;
    const char* to;
    float factor;  // 0: values kept
  } cases[] = {
      {"mm", "inch", 0.03937008f}, {"公釐", "英吋", 0.03937008f}, {"inch", "mm", 25.4f},
      {"deg", "rad", 0.017453292f}, {"度分秒", "弳度", 0.017453292f}, {"rad", "d-m-s", 57.29578f},
      {"deg", "deg", 0.0f},        {"mm", "角度", 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    TSpcObj obj;
    TSpcTest t = MakeTest("F", {10.0f, 20.0f}, 15, 16, 14);
    t.Feature.Unit = c.from;
    obj.AddSpcTest(t);
    TFeature g = obj.Features.At(0);
    g.Unit = c.to;
    g.Decimals = 5;
    ASSERT_TRUE(obj.UpdateFeature(0, g));
    const float f = c.factor == 0.0f ? 1.0f : c.factor;
    EXPECT_EQ(obj.Tests.At(0).At(0).Value, 10.0f * f);
    EXPECT_EQ(obj.Tests.At(0).At(1).Value, 20.0f * f);
    EXPECT_EQ(g.Upper, 16.0f * f);  // the caller's record is converted too
    for (const TFeature* h : {&obj.Features.At(0), &obj.Tests.At(0).Feature}) {
      EXPECT_EQ(h->Unit, c.to);
      EXPECT_EQ(h->Decimals, 5);
      EXPECT_EQ(h->Nominal, 15.0f * f);
      EXPECT_EQ(h->Lower, 14.0f * f);
    }
  }
  TSpcObj empty;
  TFeature g;
  EXPECT_FALSE(empty.UpdateFeature(0, g));
}
