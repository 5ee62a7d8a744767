/*
 * Exercises a pointer array in its owning and non-owning modes, chosen by the last constructor
 * argument. The elements count themselves and their clones, so the tests can tell deletion,
 * copying and plain pointer moves apart. Arrays local to a test body are destroyed before TearDown
 * runs, so an owning array that leaks an element fails there even without a check of its own.
 */
#include "core/base/ptrarray.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "platform/diag/diagnostics.h"

namespace {

// Counts live objects and clones, to see who deletes what.
struct TObj {
  static inline int Live = 0;
  static inline int Clones = 0;
  explicit TObj(int v) : Value(v) { ++Live; }
  TObj(const TObj& o) : Value(o.Value) { ++Live; }
  virtual ~TObj() { --Live; }
  TObj* Clone() const {
    ++Clones;
    return new TObj(*this);
  }
  int Value;
};

class PMapArr : public testing::Test {
 protected:
  void SetUp() override { TObj::Live = TObj::Clones = 0; }
  void TearDown() override { EXPECT_EQ(TObj::Live, 0); }
};

TEST_F(PMapArr, GrowsLinearlyByItsStep) {
  TPMapArr<TObj*> a(1000, 0, 1000, false, true);
  for (int k = 0; k < 1000; ++k) a.Add(new TObj(k));
  EXPECT_EQ(a.GetSize(), 1000);
  // Element 1001 no longer fits, so one step of 1000 is added. The 2001st element then brings the
  // size to 3000, where doubling would have given 4000.
  a.Add(new TObj(1000));
  EXPECT_EQ(a.GetSize(), 2000);
  for (int k = 1001; k < 2001; ++k) a.Add(new TObj(k));
  EXPECT_EQ(a.GetSize(), 3000);
  for (int k = 0; k < a.GetCount(); ++k) ASSERT_EQ(a.At(k)->Value, k);
}

TEST_F(PMapArr, OwningArrayDeletesWhatItDrops) {
  TPMapArr<TObj*> a(4, 0, 4, false, true);
  TObj* p[4];
  for (int k = 0; k < 4; ++k) a.Add(p[k] = new TObj(k));
  EXPECT_EQ(a.Remove(p[1]), 3);
  EXPECT_EQ(TObj::Live, 3);
  EXPECT_EQ(a.Delete(0), 2);
  EXPECT_EQ(TObj::Live, 2);
  // The index is looked up again because the removals above shift later elements down.
  const int i = a.Find(p[3]);
  EXPECT_EQ(a.Detach(i), 1);
  EXPECT_EQ(TObj::Live, 2);  // p[3] is the caller's now
  delete p[3];
  a.Clear();
  EXPECT_EQ(TObj::Live, 0);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetSize(), 4);
}

TEST_F(PMapArr, NonOwningArrayOnlyMovesPointers) {
  TObj x(1), y(2);
  {
    TPMapArr<TObj*> a(2, 0, 2, false, false);
    a.Add(&x);
    a.Add(&y);
    a.Add(&x);
    EXPECT_EQ(a.Remove(&x), 2);  // the first slot only
    EXPECT_EQ(a.At(0), &y);
    a.Clear();
  }
  EXPECT_EQ(TObj::Live, 2);
}

TEST_F(PMapArr, CopiesCloneOnlyWhenOwning) {
  TPMapArr<TObj*> own(3, 0, 3, false, true);
  own.Add(new TObj(1));
  own.Add(nullptr);
  own.Add(new TObj(3));
  {
    TPMapArr<TObj*> copy(own);
    EXPECT_EQ(TObj::Clones, 2);  // the null slot stays null
    EXPECT_EQ(copy.At(1), nullptr);
    EXPECT_NE(copy.At(0), own.At(0));
    EXPECT_EQ(copy.At(2)->Value, 3);
  }
  EXPECT_EQ(own.At(0)->Value, 1);  // the source's objects survive the copy

  TPMapArr<TObj*> view(3, 0, 3, false, false);
  view.Add(own.At(0));
  TPMapArr<TObj*> viewCopy(view);
  EXPECT_EQ(viewCopy.At(0), own.At(0));
  EXPECT_FALSE(viewCopy.Owns());
}

TEST_F(PMapArr, MissesChangeNothing) {
  TDiagCapture diag;
  TPMapArr<TObj*> a(2, 0, 2, false, true);
  TObj other(9);
  a.Add(new TObj(1));
  EXPECT_EQ(a.Find(&other), INT_MAX);
  EXPECT_EQ(a.Delete(1), -1);
  EXPECT_EQ(a.Detach(-1), -1);
  EXPECT_EQ(a.Remove(&other), 1);
  // With a single element, index 5 yields that element and records one error instead of failing.
  EXPECT_EQ(a.At(5)->Value, 1);
  EXPECT_EQ(diag.Count("Error in Array Index. "), 1);
  // After Free the array refuses elements, so Add returns 0. The refusal matters here because
  // `other` lives on the stack and must not be deleted by an owning array.
  a.Free();
  EXPECT_EQ(a.Add(&other), 0);  // not taken over
  EXPECT_EQ(diag.Count("Error in Add Arr. "), 1);
}

TEST_F(PMapArr, DeleteAllDeletesEvenWhenNotOwning) {
  TPMapArr<TObj*> a(2, 0, 2, false, false);
  a.Add(new TObj(1));
  a.Add(nullptr);
  a.Add(new TObj(2));
  a.DeleteAll();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(TObj::Live, 0);
}

}  // namespace
