/*
 * Pins down the growable list TMapArr, its TypeArray form and the iterator TArrIter: capacities,
 * indexes with a base, misuse and copying. Growth is observed through GetSize, which reports the
 * capacity, while GetCount reports the elements in use. The tests of misuse and failure create a
 * TDiagCapture before they act and then count the reported messages. TFailingArr overrides Init
 * and Delete to force a failed allocation and to count calls.
 */
#include "core/base/arrays.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/maths/point.h"
#include "platform/diag/diagnostics.h"

namespace {

// The first four fields are constructor arguments, the last three what the list must then show.
struct TShape {
  int size, base, grow;
  bool fill;
  int capacity, growStep, count;
};

TEST(MapArr, ConstructionNormalisesSizes) {
  // A size or grow step of 0 or less becomes 10, the base is kept as given, and fill sets the
  // count to the capacity at once.
  const TShape cases[] = {
      {0, 0, 0, false, 10, 10, 0}, {0, 0, 0, true, 10, 10, 10}, {-3, 2, -1, false, 10, 10, 0},
      {5, 3, 7, false, 5, 7, 0},   {4, 0, 2, true, 4, 2, 4},
  };
  for (const TShape& c : cases) {
    TMapArr<int> a(c.size, c.base, c.grow, c.fill);
    SCOPED_TRACE(testing::Message() << c.size << "," << c.base << "," << c.grow << "," << c.fill);
    EXPECT_EQ(a.GetSize(), c.capacity);
    EXPECT_EQ(a.GetCount(), c.count);
    EXPECT_EQ(a.GetBase(), c.base);
    ASSERT_NE(a.GetItems(), nullptr);
    // The grow step shows in the first growth.
    for (int k = a.GetCount(); k < c.capacity + 1; ++k) a.Add(k);
    EXPECT_EQ(a.GetSize(), c.capacity + c.growStep);
  }
}

TEST(MapArr, GrowsByTheStepOnceThenDoubles) {
  struct TCase {
    int size, grow;
    std::vector<int> capacities;  // after each growth
  };
  // Only the first growth uses the step: 10 with step 50 goes to 60, then to 120 and 240.
  const TCase cases[] = {
      {10, 10, {10, 20, 40, 80}}, {5, 5, {5, 10, 20, 40}}, {10, 50, {10, 60, 120, 240}}};
  for (const TCase& c : cases) {
    TMapArr<int> a(c.size, 0, c.grow, false);
    std::vector<int> seen{a.GetSize()};
    for (int k = 0; k < c.capacities.back(); ++k) {
      ASSERT_EQ(a.Add(k), k + 1);
      if (a.GetSize() != seen.back()) seen.push_back(a.GetSize());
    }
    EXPECT_EQ(seen, c.capacities);
    for (int k = 0; k < a.GetCount(); ++k) ASSERT_EQ(a.At(k), k);
  }
}

TEST(MapArr, ClearAndAssignmentMakeTheNextGrowthDouble) {
  TMapArr<int> a(10, 0, 10, false);
  for (int k = 0; k < 21; ++k) a.Add(k);
  ASSERT_EQ(a.GetSize(), 40);
  a.Clear();
  EXPECT_EQ(a.GetSize(), 40);
  EXPECT_EQ(a.GetCount(), 0);
  // The 41st element doubles 40 to 80; the step of 10 would have given 50.
  for (int k = 0; k < 41; ++k) a.Add(k);
  EXPECT_EQ(a.GetSize(), 80);

  TMapArr<int> b(3, 0, 100, false);
  TMapArr<int> src(7, 0, 1, false);
  src.Add(1);
  b = src;  // grow step becomes the source capacity
  // b already holds one element, so the seventh Add needs an eighth place: 7 + 7, not 7 + 100.
  for (int k = 0; k < 7; ++k) b.Add(k);
  EXPECT_EQ(b.GetSize(), 14);
  TMapArr<int> copy(src);  // the copy keeps the source's grow step
  for (int k = 0; k < 7; ++k) copy.Add(k);
  EXPECT_EQ(copy.GetSize(), 8);
}

TEST(MapArr, DeleteFindRemove) {
  TMapArr<int> a(4, 0, 4, false);
  for (int v : {10, 20, 30, 20}) a.Add(v);
  EXPECT_EQ(a.Find(20), 1);
  EXPECT_EQ(a.Find(99), INT_MAX);
  EXPECT_EQ(a.Delete(4), -1);
  EXPECT_EQ(a.Delete(-1), -1);
  EXPECT_EQ(a.GetCount(), 4);
  EXPECT_EQ(a.Remove(20), 3);  // the first 20 only
  EXPECT_EQ(a.At(0), 10);
  EXPECT_EQ(a.At(1), 30);
  EXPECT_EQ(a.At(2), 20);
  EXPECT_EQ(a.Remove(99), 3);
  EXPECT_EQ(a.Delete(2), 2);
  EXPECT_EQ(a.GetItems()[2], 20);  // stale copy beyond count
  a.Add(7);
  EXPECT_EQ(a.GetItems()[2], 7);

  TMapArr<int> empty;
  EXPECT_EQ(empty.Find(0), INT_MAX);
  EXPECT_EQ(empty.Delete(0), -1);
}

TEST(MapArr, BaseIndexIsExternal) {
  // Valid indexes run from 5 to 5 + count - 1, here 5 to 7; 8 is refused.
  TMapArr<int> a(4, 5, 4, false);
  for (int v : {1, 2, 3}) a.Add(v);
  EXPECT_EQ(a.At(5), 1);
  EXPECT_EQ(a.At(7), 3);
  EXPECT_EQ(a.Find(3), 7);
  EXPECT_EQ(a.GetOffset(7), 2);
  EXPECT_EQ(a.Delete(8), -1);
  EXPECT_EQ(a.Delete(5), 2);
  EXPECT_EQ(a.At(5), 2);
  std::vector<int> walked;
  for (TArrIter<int> it(a); it.HasNext();) walked.push_back(*it.Next());
  EXPECT_EQ(walked, (std::vector<int>{2, 3}));
}

TEST(MapArr, MisuseIsReportedAndCarriesOn) {
  TDiagCapture diag;
  TMapArr<int> a(4, 0, 4, false);
  a.Add(11);
  a.Add(12);
  // A bad index is reported and answered with the first element.
  EXPECT_EQ(a.At(-1), 11);
  EXPECT_EQ(a.At(2), 11);
  EXPECT_EQ(diag.Count("Error in Array Index. : "), 2);
  EXPECT_EQ(a.GetData(), a.GetItems());
  EXPECT_EQ(diag.Lines().size(), 2u);

  a.Free();
  diag.Clear();
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(diag.Count("Error in Array Memory. : "), 1);
  // 0 marks failure, since a successful Add returns the new count, at least 1.
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(diag.Count("Error in Add Arr. : "), 1);
  a.At(0);  // no storage at all: reported, and no crash
  EXPECT_GE(diag.Count("Error in Array Memory. "), 2);
}

TEST(MapArr, PointsCompareByIdentity) {
  TMapArr<TPoint3D> a(4, 0, 4, false);
  for (int k = 0; k < 3; ++k) a.Add(TPoint3D(k, k, k));
  // Same coordinates at another address, so neither Find nor Remove recognises it; At returns the
  // stored element itself.
  const TPoint3D copy = a.At(1);
  EXPECT_EQ(a.Find(copy), INT_MAX);
  EXPECT_EQ(a.Find(a.At(1)), 1);
  EXPECT_EQ(a.Remove(copy), 3);
  EXPECT_EQ(a.Remove(a.At(1)), 2);
  EXPECT_EQ(a.At(1).x, 2.0f);
}

TEST(MapArr, CopiesAreIndependentAndSelfAssignmentKeepsAll) {
  TMapArr<std::string> a(2, 0, 2, false);
  a.Add("one");
  a.Add("two");
  a.Add("three");
  TMapArr<std::string> b(a);
  b.At(0) = "changed";
  EXPECT_EQ(a.At(0), "one");
  TMapArr<std::string> c;
  c = a;
  EXPECT_EQ(c.GetCount(), 3);
  EXPECT_EQ(c.At(2), "three");
  // Source and target are one object here; releasing the target's storage before copying would
  // lose the elements.
  TMapArr<std::string>& same = a;
  a = same;
  EXPECT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a.At(1), "two");
}

TEST(MapArr, AddingOwnElementWhileGrowing) {
  TMapArr<std::string> a(2, 0, 2, false);
  // Forty characters are beyond the in-place buffer of common string implementations, so a read
  // from released storage would be likely to show.
  a.Add(std::string(40, 'a'));
  a.Add(std::string(40, 'b'));
  ASSERT_EQ(a.GetCount(), a.GetSize());
  EXPECT_EQ(a.Add(a.At(0)), 3);  // the argument lives in the storage being replaced
  EXPECT_EQ(a.At(2), std::string(40, 'a'));
}

// A list whose allocation can be made to fail, to see what growth keeps.
class TFailingArr : public TMapArr<int> {
 public:
  TFailingArr() : TMapArr<int>(2, 0, 2, false) {}
  bool FailNext = false;
  // Lets the base allocate, then drops the storage, leaving the null FItems that growth must
  // recognise as a failure.
  void Init(int size, int base, int grow, bool fill) override {
    TMapArr<int>::Init(size, base, grow, fill);
    if (FailNext) {
      delete[] FItems;
      FItems = nullptr;
    }
  }
  int Deletes = 0;
  int Delete(int i) override {
    ++Deletes;
    return TMapArr<int>::Delete(i);
  }
};

TEST(MapArr, FailedGrowthKeepsTheElements) {
  TDiagCapture diag;
  TFailingArr a;
  a.Add(1);
  a.Add(2);
  // Growth must keep the old storage until the new one exists: both elements and the count
  // survive, and a later Add succeeds.
  a.FailNext = true;
  EXPECT_EQ(a.Add(3), 0);
  EXPECT_EQ(diag.Count("Error in Add Arr. "), 1);
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.At(0), 1);
  EXPECT_EQ(a.At(1), 2);
  a.FailNext = false;
  EXPECT_EQ(a.Add(3), 3);
}

TEST(MapArr, OperationsDispatchThroughOverrides) {
  TFailingArr a;
  a.Add(5);
  a.Add(6);
  // Remove must go through the virtual Delete, or a derived list would miss the removal.
  a.Remove(6);
  EXPECT_EQ(a.Deletes, 1);
}

TEST(TypeArray, IsAValueArrayWithoutFill) {
  TypeArray<float> a(3, 0, 3);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetSize(), 3);
  a.Add(1.5f);
  a.Add(2.5f);
  EXPECT_EQ(a.Find(2.5f), 1);
  TArrIter<float> it(a);
  float sum = 0;
  while (it.HasNext()) sum += *it.Next();
  EXPECT_EQ(sum, 4.0f);
  // The walk above has used the iterator up; Reset takes it back to the first element.
  it.Reset();
  EXPECT_TRUE(it.HasNext());
  EXPECT_EQ(*it.Next(), 1.5f);
}

}  // namespace
