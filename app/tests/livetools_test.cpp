#include <gtest/gtest.h>
#include "geometry/features/scurve.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "app/livetools.h"
#include "app/mapimgdoc.h"
#include "app/prgvcl.h"
#include "geometry/base/session.h"
#include "geometry/document/program.h"
#include "geometry/features/scircle.h"
#include "geometry/features/spoint.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "app/tests/simmachine.h"
#include "imaging/tests/view_fixture.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/picture.h"

namespace {

using sim_test::kH;
using sim_test::kW;

// One target on the stage.
class TSimMachine : public sim_test::TSimMachine {
 public:
  TSimMachine() { Disks.push_back({7.4, 6.8, 30}); }
  void TargetPixel(double x, double y, double& px, double& py) const { DiskPixel(Disks[0], x, y, px, py); }
  float Radius = 30;
};

class LiveToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ResetInputPointState();
    tab = std::make_unique<TImgTabVcl>(nullptr);
    tab->GetImgTabs().AddTable()->Picture = TBmp24(kW, kH, 255);
    videoTab = std::make_unique<TImgTabVcl>(nullptr);
    view_test::Calibrate(videoTab->GetImgTabs().AddTable(), TBmp24(kW, kH, 255), sim.Cam);
    obj = std::make_unique<TSolidObjVcl>(nullptr);
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(obj.get());
    doc->SetImgTabVcl(tab.get());
    doc->SetVideoTabVcl(videoTab.get());
    doc->SetMachineXYZ(&sim);
    doc->SetVideoVcl(&sim);
    sim.MoveTo(0, 0);
  }
  void TearDown() override {
    doc.reset();
    obj.reset();
    videoTab.reset();
    tab.reset();
    ResetInputPointState();
    ResetSession();
  }
  // Moves the stage and clicks the target's image as the operator would.
  int ClickTargetAt(float x, float y) {
    sim.MoveTo(x, y);
    double px = 0, py = 0;
    sim.TargetPixel(x, y, px, py);
    // A click a few pixels off the centre, as a hand would place it.
    sim.OnMouseDown(mbLeft, 0, static_cast<int>(px) + 4, static_cast<int>(py) - 3);
    return doc->CalibrationPositions().GetCount();
  }
  // World distance and direction between two pixels through the measuring tables.
  void TableStep(TImgTabVcl* t, float p1x, float p1y, float p2x, float p2y, double& len, double& deg) {
    float ax = 0, ay = 0, bx = 0, by = 0;
    t->TScrTo2D(p1x, p1y, ax, ay);
    t->TScrTo2D(p2x, p2y, bx, by);
    len = std::hypot(double(bx) - ax, double(by) - ay);
    deg = std::atan2(double(by) - ay, double(bx) - ax) * 180 / std::numbers::pi;
  }

  TScriptedDialogsScope script;
  TSimMachine sim;
  std::unique_ptr<TImgTabVcl> tab, videoTab;
  std::unique_ptr<TSolidObjVcl> obj;
  std::unique_ptr<TMapImgDocVCL> doc;
};

TEST_F(LiveToolsTest, AutomaticCalibrationRecoversPixelSizeAndRotation) {
  doc->SetInputMethod(imImageCircle);
  doc->SetInputMethod(imAutoCorrect);
  EXPECT_TRUE(sim.OnMouseDown) << "the panel's mouse is hooked with the link";
  EXPECT_EQ(ClickTargetAt(0, 0), 1);
  // Stray machine points before a click: the newest (the reading) is used.
  PushInputPoint(50, 50, 0);
  PushInputPoint(60, 60, 0);
  EXPECT_EQ(ClickTargetAt(2.5f, 0), 2);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(ClickTargetAt(0, 2), 3);
  EXPECT_TRUE(sim.Preview) << "the preview runs again after each click";
  EXPECT_EQ(obj->GetItemNo(), 0) << "machine points of the calibration build no feature";
  // The fourth good click builds the tables and puts the previous tool back.
  ClickTargetAt(2.5f, 2);
  EXPECT_EQ(doc->CalibrationPositions().GetCount(), 0);
  EXPECT_EQ(doc->GetInputMethod(), imImageCircle);
  EXPECT_TRUE(doc->LastCalibrationError().empty()) << doc->LastCalibrationError();

  // A stage step of +X moves the target by -X in the world the table
  // gives, so the table's pixel maps the camera's: same size, same angle.
  double len = 0, deg = 0;
  TableStep(tab.get(), 100, 300, 500, 300, len, deg);
  EXPECT_NEAR(len / 400, sim.Cam.Res, sim.Cam.Res * 0.002) << "pixel size along the rows";
  EXPECT_NEAR(deg, sim.Cam.Deg, 0.05);
  TableStep(tab.get(), 300, 400, 300, 100, len, deg);
  EXPECT_NEAR(len / 300, sim.Cam.Res, sim.Cam.Res * 0.002) << "pixel size along the columns";
  EXPECT_NEAR(deg, sim.Cam.Deg + 90, 0.05);
}

TEST_F(LiveToolsTest, FailedClicksDoNotCountAndDegeneratePositionsAreRefused) {
  // A calibration in force, which a refused one must leave as it is.
  view_test::Calibrate(tab->GetImgTabs().Table(0), TBmp24(kW, kH, 255), view_test::TAffineCamera{});
  float before[2][2] = {};
  auto snapshot = [&](float out[2][2]) {
    ASSERT_EQ(tab->TScrTo2D(100.0f, 100.0f, out[0][0], out[0][1]), 1);
    ASSERT_EQ(tab->TScrTo2D(500.0f, 400.0f, out[1][0], out[1][1]), 1);
  };
  snapshot(before);
  doc->SetInputMethod(imPoint);
  doc->SetInputMethod(imAutoCorrect);

  // No frame, and a frame without the target: the position is not taken.
  sim.NoFrame = true;
  EXPECT_EQ(ClickTargetAt(0, 0), 0);
  EXPECT_EQ(doc->LastCalibrationError(), "Grab Error!");
  sim.NoFrame = false;
  sim.MoveTo(40, 40);
  sim.OnMouseDown(mbLeft, 0, 320, 240);
  EXPECT_EQ(doc->CalibrationPositions().GetCount(), 0);
  EXPECT_EQ(doc->LastCalibrationError(), "Change Threshold !");
  EXPECT_EQ(doc->ICorrectAuto(320, 240), -1) << "no machine point queued";
  // With a modifier key the click does nothing.
  const int grabs = sim.Grabs;
  sim.OnMouseDown(mbLeft, ssCtrl, 320, 240);
  EXPECT_EQ(sim.Grabs, grabs);

  // Four positions along X alone give no scale across: refused.
  struct TCase {
    const char* name;
    float pos[4][2];
  } cases[] = {
      {"all along X", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"along a diagonal", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"the same place", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc->SetInputMethod(imAutoCorrect);
    script->ExpectShowMessage();
    for (const auto& p : c.pos) ClickTargetAt(p[0], p[1]);
    EXPECT_NE(doc->LastCalibrationError().find("both X and Y"), std::string::npos) << doc->LastCalibrationError();
    EXPECT_EQ(doc->GetInputMethod(), imPoint);
    EXPECT_EQ(doc->CalibrationPositions().GetCount(), 0);
    float after[2][2] = {};
    snapshot(after);
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 2; ++k) EXPECT_EQ(after[i][k], before[i][k]) << "the tables are unchanged";
  }
  // Cancelling drops what was collected and restores the tool.
  doc->SetInputMethod(imAutoCorrect);
  ClickTargetAt(0, 0);
  EXPECT_EQ(doc->ICorrectAutoCancel(), 1);
  EXPECT_EQ(doc->CalibrationPositions().GetCount(), 0);
  EXPECT_EQ(doc->GetInputMethod(), imPoint);
}

TEST_F(LiveToolsTest, VideoClickQueuesAWorldPointAndDrawsItsFeatureIntoTheMask) {
  doc->SetInputData(siPOINT);
  doc->SetInputMethod(imPoint);
  sim.OnMouseDown(mbLeft, 0, 200, 150);
  ASSERT_EQ(obj->GetItemNo(), 1);
  auto* p = dynamic_cast<TSPoint*>(obj->GetObj()->GetItem(0));
  ASSERT_NE(p, nullptr);
  double wx = 0, wy = 0;
  sim.Cam.ToWorld(200, 150, wx, wy);
  EXPECT_NEAR(p->x, wx, 1e-3);
  EXPECT_NEAR(p->y, wy, 1e-3);
  ASSERT_NE(sim.Mask, nullptr);
  EXPECT_EQ(sim.Mask->Width(), kW);
  // The point is drawn at its pixel; the rest stays white (transparent).
  int drawn = 0;
  for (int y = 140; y <= 160; ++y)
    for (int x = 190; x <= 210; ++x) drawn += sim.Mask->Canvas()->Pixel(x, y) != clWhite;
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(sim.Mask->Canvas()->Pixel(20, 20), clWhite);
  EXPECT_FALSE(doc->LiveTools().VideoInput());
  // Without the video table a click measures nothing.
  doc->SetVideoTabVcl(nullptr);
  EXPECT_EQ(doc->VideoXY(200, 150), 0);
  EXPECT_EQ(obj->GetItemNo(), 1);
}

TEST_F(LiveToolsTest, VideoBandMeasuresACircleAtMachineCoordinates) {
  sim.MoveTo(1, 1);
  double px = 0, py = 0;
  sim.TargetPixel(1, 1, px, py);
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetInputMethod(imImageCircle);
  const int x1 = int(px) - 60, y1 = int(py) - 60, x2 = int(px) + 60, y2 = int(py) + 60;
  sim.OnMouseDown(mbLeft, 0, x1, y1);
  EXPECT_TRUE(doc->VideoBandOpen());
  EXPECT_FALSE(sim.Preview) << "frozen while the band is drawn";
  sim.OnMouseMove(0, x2, y2);
  EXPECT_TRUE(doc->VideoToolVisible());
  EXPECT_EQ(doc->VideoToolRect().Left, x1);
  EXPECT_EQ(doc->VideoToolRect().Right - doc->VideoToolRect().Left, x2 - x1 + 1);
  // A release with Ctrl held does nothing; the band stays open.
  sim.OnMouseUp(mbLeft, ssCtrl, x2, y2);
  EXPECT_TRUE(doc->VideoBandOpen());
  EXPECT_EQ(obj->GetItemNo(), 0);
  sim.OnMouseUp(mbLeft, 0, x2, y2);
  EXPECT_FALSE(doc->VideoBandOpen());
  EXPECT_FALSE(doc->VideoToolVisible());
  EXPECT_TRUE(sim.Preview);
  ASSERT_EQ(obj->GetItemNo(), 1);
  auto* c = dynamic_cast<TSLeastCircle*>(obj->GetObj()->GetItem(0));
  ASSERT_NE(c, nullptr);
  double wx = 0, wy = 0;
  sim.Cam.ToWorld(px, py, wx, wy);
  EXPECT_NEAR(c->Centre.x, wx, 0.01);
  EXPECT_NEAR(c->Centre.y, wy, 0.01);
  EXPECT_NEAR(c->Radius, sim.Radius * sim.Cam.Res, 0.03);

  // Parts: the points are queued and reported, no feature is built.
  int queued = -1, needed = -1;
  doc->OnBnkPoint = [&](TComponent*, int n, int m) { queued = n, needed = m; };
  doc->SetPartOfKind(poPart);
  doc->VideoRect(x1, y1, x2, y2);
  EXPECT_EQ(obj->GetItemNo(), 1);
  EXPECT_GT(queued, 3);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(GetInputPointCount(), queued);

  // Without the video table a band measures nothing, and the video does not stay frozen.
  doc->SetVideoTabVcl(nullptr);
  sim.OnMouseDown(mbLeft, 0, x1, y1);
  EXPECT_FALSE(sim.Preview);
  sim.OnMouseUp(mbLeft, 0, x2, y2);
  EXPECT_TRUE(sim.Preview);
  EXPECT_FALSE(doc->VideoBandOpen());
  EXPECT_EQ(GetInputPointCount(), queued);
}

TEST_F(LiveToolsTest, VideoClickCircleAndTheDocumentDrawnOnTheVideo) {
  sim.MoveTo(1, 1);
  double px = 0, py = 0;
  sim.TargetPixel(1, 1, px, py);
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetInputMethod(imImageClickCircle);
  int reported = -1;
  doc->OnImgProcess = [&](TComponent*, int n) { reported = n; };
  sim.OnMouseDown(mbLeft, 0, int(px) + 5, int(py) + 5);
  EXPECT_EQ(reported, 0) << "the input has emptied the image objects";
  ASSERT_EQ(obj->GetItemNo(), 1);
  auto* c = dynamic_cast<TSLeastCircle*>(obj->GetObj()->GetItem(0));
  ASSERT_NE(c, nullptr);
  double wx = 0, wy = 0;
  sim.Cam.ToWorld(px, py, wx, wy);
  EXPECT_NEAR(c->Centre.x, wx, 0.01);
  EXPECT_NEAR(c->Centre.y, wy, 0.01);

  // The document drawn over the video through the measuring table: the
  // circle's outline at its pixels, inside and the corners untouched.
  view_test::Calibrate(tab->GetImgTabs().Table(0), TBmp24(kW, kH, 255), sim.Cam);
  ASSERT_EQ(doc->DrawSolidToVideo(), 1);
  ASSERT_NE(sim.Mask, nullptr);
  TCanvas* mask = sim.Mask->Canvas();
  const int r = static_cast<int>(c->Radius / sim.Cam.Res + 0.5f);
  int onRing = 0;
  for (int dx = -2; dx <= 2; ++dx) onRing += mask->Pixel(int(px) + r + dx, int(py)) != clWhite;
  EXPECT_GT(onRing, 0);
  EXPECT_EQ(mask->Pixel(int(px) + r / 2, int(py) - r / 2), clWhite);
  EXPECT_EQ(mask->Pixel(5, 5), clWhite);
}

TEST_F(LiveToolsTest, VideoClickCurveFollowsTheTargetsEdge) {
  sim.MoveTo(1, 1);
  double px = 0, py = 0;
  sim.TargetPixel(1, 1, px, py);
  double wx = 0, wy = 0;
  sim.Cam.ToWorld(px, py, wx, wy);
  doc->SetInputData(siBSPLINERECT);
  doc->SetInputMethod(imImageClickCurve);
  sim.OnMouseDown(mbLeft, 0, int(px) + 5, int(py) + 5);
  ASSERT_EQ(obj->GetItemNo(), 1);
  auto* curve = dynamic_cast<TSBSpline*>(obj->GetObj()->GetItem(0));
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->GetType(), siBSPLINERECT);
  // The closed curve runs round the disk's edge.
  const TMapArr<TPoint3D>& points = curve->CurvePoints;
  ASSERT_GT(points.GetCount(), 20);
  double rmin = 1e9, rmax = 0;
  for (int i = 0; i < points.GetCount(); ++i) {
    const TPoint3D p = points.At(i);
    const double r = std::hypot(p.x - wx, p.y - wy);
    rmin = std::min(rmin, r);
    rmax = std::max(rmax, r);
  }
  EXPECT_LT(rmax - rmin, 3 * sim.Cam.Res);
}

TEST_F(LiveToolsTest, NoFrameFromTheCameraBuildsNothingAndSaysWhy) {
  // Each tool measures once on a frame, then the camera gives none and the
  // target is taken away: nothing may be built from the earlier frame.
  struct TCase {
    const char* name;
    int type, method;
    bool band;
  } cases[] = {
      {"click circle", siLEASTCIRCLE, imImageClickCircle, false},
      {"click curve", siBSPLINERECT, imImageClickCurve, false},
      {"band circle", siLEASTCIRCLE, imImageCircle, true},
      {"band parts", siBSPLINE, imImageCombine, true},
  };
  sim.MoveTo(1, 1);
  double px = 0, py = 0;
  sim.TargetPixel(1, 1, px, py);
  const auto disks = sim.Disks;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    obj->Flush();
    ResetInputPointState();
    sim.NoFrame = false;
    sim.Disks = disks;
    doc->SetInputData(c.type);
    doc->SetInputMethod(c.method);
    auto measure = [&] {
      if (c.band) {
        sim.OnMouseDown(mbLeft, 0, int(px) - 60, int(py) - 60);
        sim.OnMouseMove(0, int(px) + 60, int(py) + 60);
        sim.OnMouseUp(mbLeft, 0, int(px) + 60, int(py) + 60);
      } else {
        sim.OnMouseDown(mbLeft, 0, int(px) + 5, int(py) + 5);
      }
    };
    measure();
    const int features = obj->GetItemNo(), queued = GetInputPointCount();
    EXPECT_GT(features + queued, 0) << "the first measurement found the target";

    sim.NoFrame = true;
    sim.Disks.clear();
    script->ExpectShowMessage();
    const int grabs = sim.Grabs;
    measure();
    EXPECT_GT(sim.Grabs, grabs) << "a frame was asked for";
    EXPECT_EQ(obj->GetItemNo(), features) << "no feature from a frame that did not come";
    EXPECT_EQ(GetInputPointCount(), queued) << "no points either";
    EXPECT_EQ(script->LastCall().Text, "Error Grab Image !");
    EXPECT_EQ(doc->LiveTools().LastError(), "Error Grab Image !");
    EXPECT_TRUE(sim.Preview) << "the video runs again";
    EXPECT_FALSE(doc->VideoBandOpen());
    // The direct calls report it too.
    script->ExpectShowMessage();
    if (c.band)
      EXPECT_EQ(doc->VideoRect(int(px) - 60, int(py) - 60, int(px) + 60, int(py) + 60), 0);
    else
      EXPECT_EQ(doc->VideoXY(int(px), int(py)), 0);
    EXPECT_EQ(obj->GetItemNo(), features);
  }
}

}  // namespace
