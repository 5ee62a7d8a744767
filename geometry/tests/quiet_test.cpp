// The quiet forms of the fits and constructions show no box and empty
// nothing, and report the failure's text id; the loud forms over them still
// show the box the operator has always seen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "feature_fixture.h"
#include "geometry/base/quietresult.h"
#include "geometry/features/scircle.h"
#include "geometry/features/scurve.h"
#include "geometry/features/sintersect.h"
#include "geometry/features/stangent.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

// The point count goes to the constructor and the points are added afterwards. The circle comes
// back unfitted, so each case runs Fit or FitQuiet on its own fresh copy.
TSLeastCircle CircleOf(std::initializer_list<TPoint3D> pts) {
  TSLeastCircle c(static_cast<int>(pts.size()));
  for (const TPoint3D& p : pts) c.Points.Add(TSPoint(p));
  return c;
}

TSSphere SphereOf(std::initializer_list<TPoint3D> pts) {
  TSSphere s(static_cast<int>(pts.size()));
  for (const TPoint3D& p : pts) s.Points.Add(TSPoint(p));
  return s;
}

// Centre and radius are set directly, with no fit and no points added. The radius need not be 1:
// the cases below also use 2 and 3.
TSLeastCircle UnitCircle(TPoint3D c, float r) {
  TSLeastCircle k(3);
  k.Centre = c;
  k.Radius = r;
  return k;
}

// One failing computation: its quiet form, its loud form, the text id, and
// whether the loud form empties the feature memory.
struct TQuietCase {
  const char* what;
  // Both forms build their features anew on each call, so neither sees anything the other left
  // behind.
  std::function<TQuietResult()> quiet;
  std::function<int()> loud;
  // The sign also picks the caption expected of the loud form: below zero it is 錯誤, otherwise
  // ERROR.
  int textId;
  bool loudEmptiesMemory;
};

// The lambdas run after this function has returned, so those that use the local lines capture them
// by value. Loud constructions return a bool, mapped to 1 or 2 so that it compares with the status
// 2 of a failed fit.
std::vector<TQuietCase> Cases() {
  const TSLine a = Seg({0, 0, 0}, {4, 0, 0}), parallel = Seg({0, 1, 0}, {4, 1, 0});
  // At y = 9 this line passes a circle of radius 2 about the origin at a distance of 7, so the two
  // cannot meet.
  const TSLine far = Seg({-5, 9, 0}, {5, 9, 0});
  return {
      {"circle fit of collinear points",
       [] { return CircleOf({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}).FitQuiet(); },
       [] { return CircleOf({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}).Fit(); }, qtCircleFit, false},
      {"sphere fit of flat points",
       [] { return SphereOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}).FitQuiet(); },
       [] { return SphereOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}).Fit(); }, qtSphereFit,
       false},
      {"line of two equal points",
       [] {
         TSLine l = Seg({3, 3, 3}, {3, 3, 3});
         return l.UpdateFormQuiet();
       },
       [] {
         TSLine l = Seg({3, 3, 3}, {3, 3, 3});
         return l.UpdateForm();
       },
       9610, true},
      {"curve of two equal points",
       [] {
         TSLeastLine l(2, 200);
         l.Points.Add(TSPoint(1, 2, 3));
         l.Points.Add(TSPoint(1, 2, 3));
         return l.FitQuiet();
       },
       [] {
         TSLeastLine l(2, 200);
         l.Points.Add(TSPoint(1, 2, 3));
         l.Points.Add(TSPoint(1, 2, 3));
         return l.Fit();
       },
       9610, true},
      {"parallel lines", [=] { return TSLinLin().SetInputsQuiet(a, parallel); },
       [=] { return TSLinLin().SetInputs(a, parallel) ? 1 : 2; }, 9611, true},
      {"line missing the circle",
       [=] { return TSLinCir().SetInputsQuiet(far, UnitCircle({0, 0, 0}, 2)); },
       [=] { return TSLinCir().SetInputs(far, UnitCircle({0, 0, 0}, 2)) ? 1 : 2; }, 9613, true},
      {"circles apart",
       [] { return TSCirCir().SetInputsQuiet(UnitCircle({0, 0, 0}, 1), UnitCircle({5, 0, 0}, 1)); },
       [] { return TSCirCir().SetInputs(UnitCircle({0, 0, 0}, 1), UnitCircle({5, 0, 0}, 1)) ? 1 : 2; },
       9614, true},
      {"tangent from a point inside the circle",
       [] { return TSPointCir().SetInputsQuiet(TSPoint(0.5f, 0, 0), UnitCircle({0, 0, 0}, 3)); },
       [] {
         // This SetInputs takes pointers, so the inputs need names here, while the quiet form
         // accepts temporaries.
         TSPoint p(0.5f, 0, 0);
         TSLeastCircle c = UnitCircle({0, 0, 0}, 3);
         return TSPointCir().SetInputs(&p, &c) ? 1 : 2;
       },
       9612, true},
  };
}

class QuietForms : public FeatureTest {
 protected:
  // Something in the feature memory, to see whether a failure empties it.
  void FillMemory() {
    // Clearing first makes the count exactly 1 after the add, whatever the previous case left, and
    // drops the old point before the next line frees it.
    ClearSolidMemory();
    FKept = std::make_unique<TSPoint>(1, 2, 3);
    AddToSolidMemory(FKept.get());
  }
  void TearDown() override {
    // The memory is emptied while FKept still exists, since fixture members are destroyed only
    // after TearDown.
    ClearSolidMemory();
    FeatureTest::TearDown();
  }
  std::unique_ptr<TSPoint> FKept;
};

TEST_F(QuietForms, FailuresReportTheirTextWithoutABox) {
  for (const TQuietCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    FillMemory();
    TScriptedDialogsScope script;  // no answer queued: any box fails the test
    const TQuietResult r = c.quiet();
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.TextId, c.textId);
    EXPECT_TRUE(script->Calls().empty());
    // The kept point must survive, even in the cases whose loud form empties the memory.
    EXPECT_EQ(GetSolidMemoryCount(), 1);
  }
}

TEST_F(QuietForms, LoudFormsStillShowTheirBox) {
  for (const TQuietCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    FillMemory();
    TScriptedDialogsScope script;
    // One answer is queued per case, so the loud form may show exactly one box.
    script->ExpectMessageBox(IDOK);
    EXPECT_EQ(c.loud(), 2);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Text, QuietText(c.textId));
    EXPECT_EQ(script->LastCall().Caption, c.textId < 0 ? "錯誤" : "ERROR");
    // The fits of circle and sphere leave the remembered point alone; the other loud forms drop
    // it.
    EXPECT_EQ(GetSolidMemoryCount(), c.loudEmptiesMemory ? 0 : 1);
  }
}

TEST_F(QuietForms, TextsAreTheBoxesOwn) {
  EXPECT_EQ(QuietText(qtCircleFit), "資料有誤 !!!\n無法找出此圓 !!!");
  EXPECT_EQ(QuietText(qtSphereFit), "資料有誤 !!!\n無法找出此球 !!!");
  EXPECT_EQ(QuietText(qtPointFit), "資料有誤 !!!\n無法找出此點 !!!");
  EXPECT_EQ(QuietText(9611), LoadStr(9611));
  // Id 0 is what a success reports, and it has no text.
  EXPECT_EQ(QuietText(0), "");
}

TEST_F(QuietForms, SuccessIsDoneWithoutText) {
  // Four points at distance 1 from the origin, so the fit must give radius 1.
  TSLeastCircle c = CircleOf({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}});
  const TQuietResult r = c.FitQuiet();
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.TextId, 0);
  EXPECT_NEAR(c.Radius, 1.0f, 1e-6f);
  // The two diagonals of a 4 by 4 square, which cross at (2, 2).
  const TQuietResult hit =
      TSLinLin().SetInputsQuiet(Seg({0, 0, 0}, {4, 4, 0}), Seg({0, 4, 0}, {4, 0, 0}));
  EXPECT_TRUE(hit.Ok());
}

}  // namespace
