#include "geometry/base/solidinputs.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "feature_fixture.h"
#include "geometry/features/sintersect.h"
#include "geometry/features/solidfactory.h"

namespace {

using namespace feature_test;

// Inputs of a test's own: points in a list, features picked in a group of
// their own, and a position buffer that takes nothing.
class TListInputs : public TSolidInputs {
 public:
  explicit TListInputs(std::vector<TPoint3D> points) : Points(points.begin(), points.end()) {}
  int PointCount() override { return static_cast<int>(Points.size()); }
  int TakePoint(float* x, float* y, float* z) override {
    if (Points.empty()) return 2;
    *x = Points.front().x, *y = Points.front().y, *z = Points.front().z;
    Points.pop_front();
    return 1;
  }
  TSolidGroup& Picked() override { return Group; }
  TMatrix WorkpieceTransform() override {
    TMatrix m(4, 4);
    m.Identity();
    return m;
  }
  bool SetWorkpieceTransform(const TMatrix&) override { return false; }
  void ResetAxisZero(int) override {}

  std::deque<TPoint3D> Points;
  TSolidGroup Group{10, 0, 10, false};
};

class Inputs : public FeatureTest {};

// Each feature, its parts included, takes its points from the inputs it is
// given, and gives what Calculate gives from the same points in the queue.
TEST_F(Inputs, FeaturesMeasureFromTheInputsTheyAreGiven) {
  struct TCase {
    const char* what;
    int type, n;
    std::vector<TPoint3D> points;
  } cases[] = {
      {"point", siPOINT, 0, {{1, 2, 3}}},
      {"line", siLINE, 0, {{1, 2, 0}, {7, 5, 0}}},
      {"fitted circle", siLEASTCIRCLE, 4, {{15, 5, 1}, {10, 10, 1}, {5, 5, 1}, {10, 0, 1}}},
      {"sphere", siSPHERE, 4, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"midpoint of two points", siMIDPP, 0, {{0, 0, 0}, {4, 6, 2}}},
      {"crossing of two measured lines", siLINLIN, 0, {{0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 0, 0}}},
      {"rectangle", siRECTANGLE, 0, {{0, 0, 0}, {10, 0, 0}, {12, 3, 0}, {5, 6, 0}, {-1, 2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    // Points in the session's queue that the feature must not take.
    for (int k = 0; k < 6; ++k) PushInputPoint(100.0f + k, 50, 0);
    TListInputs in(c.points);
    std::unique_ptr<TSolid> given(CreateSolid(c.type, c.n));
    ASSERT_NE(given, nullptr);
    ASSERT_EQ(given->Measure(in), 1);
    EXPECT_EQ(in.PointCount(), 0);
    EXPECT_EQ(GetInputPointCount(), 6);

    ClearInputPoints();
    for (const TPoint3D& p : c.points) PushInputPoint(p.x, p.y, p.z);
    std::unique_ptr<TSolid> queued(CreateSolid(c.type, c.n));
    ASSERT_EQ(queued->Calculate(), 1);
    EXPECT_EQ(GetInputPointCount(), 0);
    EXPECT_EQ(given->GetValuesText(), queued->GetValuesText());
  }
}

// A construction recalls its constituents from the inputs' picked features,
// not from the session's feature memory.
TEST_F(Inputs, ConstructionsRecallThePickedFeaturesOfTheirInputs) {
  TSLine across = Seg({0, 0, 0}, {4, 4, 0});
  TSLine down = Seg({0, 4, 0}, {4, 0, 0});
  TSLine decoyA = Seg({10, 0, 0}, {10, 9, 0});
  TSLine decoyB = Seg({0, 7, 0}, {9, 7, 0});
  AddToSolidMemory(&decoyA);
  AddToSolidMemory(&decoyB);
  TListInputs in({});
  in.Group.Add(&across);
  in.Group.Add(&down);

  TSLinLin given;
  ASSERT_EQ(given.Measure(in), 1);
  ExpectNear3(given, {2, 2, 0});
  EXPECT_EQ(in.Group.GetCount(), 2);

  // The session's inputs are the feature memory.
  TSLinLin session;
  ASSERT_EQ(session.Calculate(), 1);
  ExpectNear3(session, {10, 7, 0});
  EXPECT_EQ(GetSolidMemoryCount(), 2);
}

}  // namespace
