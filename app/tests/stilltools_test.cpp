// The controller's tools on still pictures, through a calibrated table and
// the measuring view, and its settings in the settings file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mapimgdoc.h"
#include "geometry/base/session.h"
#include "geometry/features/sarc.h"
#include "geometry/features/scircle.h"
#include "geometry/input/pointqueue.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "imaging/imgview.h"
#include "imaging/tests/view_fixture.h"
#include "platform/ui/dialogs.h"

namespace {

// Grey from a coverage function sampled on a 4 x 4 grid per pixel: light
// (200) outside, dark (40) inside, plus a fixed pseudo-random noise.
TBmp24 Picture(int w, int h, const std::function<bool(float, float)>& inside, int noise) {
  TBmp24 p(w, h, 200);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int in = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          if (inside(x + (i + 0.5f) / 4 - 0.5f, y + (j + 0.5f) / 4 - 0.5f)) ++in;
      int g = 200 - (160 * in) / 16;
      if (noise) {
        seed = seed * 1103515245u + 12345u;
        g += static_cast<int>((seed >> 16) % (2 * noise + 1)) - noise;
      }
      g = std::min(255, std::max(0, g));
      p.Rows()[y][x] = TRGBPixel(g, g, g);
    }
  return p;
}

class StillToolsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSession(); }
  void TearDown() override {
    doc.reset();
    view.reset();
    obj.reset();
    tab.reset();
    ResetSession();
  }
  // The picture on a table of cam, shown on a view of its own size.
  void Show(const TBmp24& p) {
    cam.Deg = 0;
    cam.H = p.GetHeight();
    tab = std::make_unique<TImgTabVcl>(nullptr);
    obj = std::make_unique<TSolidObjVcl>(nullptr);
    view = std::make_unique<TImgView>();
    view->SetViewSize(p.GetWidth(), p.GetHeight());
    view_test::Calibrate(tab->GetImgTabs().AddTable(), p, cam);
    view->SetTabVcl(tab.get());
    view->SetObjVcl(obj.get());
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(obj.get());
    doc->SetIMEAVcl(view.get());
    doc->SetImgTabVcl(tab.get());
    doc->SetThreshold(120);
  }
  // World corners of a camera pixel rectangle.
  void World(double px, double py, float& wx, float& wy) {
    double x, y;
    cam.ToWorld(px, py, x, y);
    wx = static_cast<float>(x);
    wy = static_cast<float>(y);
  }
  template <class F>
  int Tool(F tool, double px1, double py1, double px2, double py2) {
    float x1, y1, x2, y2;
    World(px1, py1, x1, y1);
    World(px2, py2, x2, y2);
    return (doc.get()->*tool)(x1, y1, x2, y2);
  }
  TSolid* Feature(int i) { return obj->GetObj()->GetItem(i); }
  // The circle's centre error and radius in camera pixels.
  void CircleInPixels(TSLeastCircle* c, double cx, double cy, double& centreErr, double& radius) {
    double ex, ey;
    cam.ToWorld(cx, cy, ex, ey);
    centreErr = std::hypot(c->Centre.x - ex, c->Centre.y - ey) / cam.Res;
    radius = c->Radius / cam.Res;
  }

  TScriptedDialogsScope script;
  view_test::TAffineCamera cam;
  std::unique_ptr<TImgTabVcl> tab;
  std::unique_ptr<TSolidObjVcl> obj;
  std::unique_ptr<TImgView> view;
  std::unique_ptr<TMapImgDocVCL> doc;
};

// The outer edge of an object is found within a tenth of a pixel. A hole's
// contour runs on the pixel corners of the object around it, a pixel
// outside the hole's edge.
TEST_F(StillToolsTest, CircleAndArcOfDiscsAndRingsOnACalibratedTable) {
  struct {
    const char* name;
    float cx, cy, r, hole;  // hole: inner radius of a ring, 0 for a disc
    int noise;
    bool arc;
  } cases[] = {
      {"disc", 160.3f, 120.6f, 50.0f, 0, 0, false},
      {"noisy disc", 150.7f, 110.2f, 40.0f, 0, 12, false},
      {"ring", 160.4f, 120.1f, 60.0f, 30.0f, 0, false},
      {"arc of a disc", 160.2f, 240.0f, 80.0f, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show(Picture(320, 240, [&](float x, float y) {
      const float d2 = (x - c.cx) * (x - c.cx) + (y - c.cy) * (y - c.cy);
      return d2 <= c.r * c.r && d2 >= c.hole * c.hole;
    }, c.noise));
    if (c.arc) {
      // Only the top of the disc is in the picture: an arc.
      ASSERT_EQ(Tool(&TMapImgDocVCL::IArc, 40, 120, 280, 236), 1);
      ASSERT_EQ(obj->GetItemNo(), 1);
      ASSERT_EQ(Feature(0)->GetType(), siARC);
    } else {
      ASSERT_EQ(Tool(&TMapImgDocVCL::ICircle, 10, 10, 309, 229), 1);
      ASSERT_EQ(obj->GetItemNo(), c.hole > 0 ? 2 : 1) << "one feature per contour";
      ASSERT_EQ(Feature(0)->GetType(), siLEASTCIRCLE);
    }
    for (int i = 0; i < obj->GetItemNo(); ++i) {
      auto* circle = dynamic_cast<TSLeastCircle*>(Feature(i));
      ASSERT_NE(circle, nullptr);
      double err = 0, radius = 0;
      CircleInPixels(circle, c.cx, c.cy, err, radius);
      // An arc's centre rests on a short chord of points only.
      EXPECT_LT(err, c.arc ? 1.0 : 0.1) << "centre of feature " << i;
      const bool inner = c.hole > 0 && radius < (c.r + c.hole) / 2;
      EXPECT_NEAR(radius, inner ? c.hole + 1.0 : c.r, 0.1) << "feature " << i;
    }
    EXPECT_EQ(GetInputPointCount(), 0);
    EXPECT_EQ(doc->ImageObjects().GetCount(), 0) << "the objects are spent";
  }
}

// Straight edges: the points queued for a line lie on the edge, each edge
// of a slot alike. The binarised edge is whole pixels: along a straight
// edge that does not average out as it does round a circle.
TEST_F(StillToolsTest, LinePointsOfAStepEdgeAndASlotLieOnTheirEdges) {
  struct {
    const char* name;
    float left, right;  // dark between them (picture columns)
    int noise;
  } cases[] = {
      {"step edge", -100.0f, 140.3f, 0},
      {"noisy step edge", -100.0f, 140.3f, 10},
      {"slot", 120.2f, 180.7f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show(Picture(320, 240, [&](float x, float) { return x >= c.left && x <= c.right; }, c.noise));
    std::vector<double> xs;
    doc->OnPushPoint = [&](double wx, double) { xs.push_back((wx - cam.Ox) / cam.Res); };
    ASSERT_EQ(Tool(&TMapImgDocVCL::ILeastLine, 100, 40, 220, 200), 1);
    ASSERT_GT(xs.size(), 100u);
    double sum[2] = {0, 0};
    int n[2] = {0, 0};
    const float mid = (std::max(c.left, 100.0f) + c.right) / 2;
    for (double x : xs) {
      const int k = x > mid ? 1 : 0;
      sum[k] += x;
      ++n[k];
    }
    if (c.left > 100) {
      ASSERT_GT(n[0], 50);
      EXPECT_NEAR(sum[0] / n[0], c.left, 1.0);
    } else {
      EXPECT_EQ(n[0], 0) << "no points but on the edge";
    }
    ASSERT_GT(n[1], 50);
    EXPECT_NEAR(sum[1] / n[1], c.right, 1.0);
    EXPECT_GE(obj->GetItemNo(), 1);
    EXPECT_EQ(Feature(0)->GetType(), siLEASTLINE);
  }
}

TEST_F(StillToolsTest, ClickInsideADiscMeasuresItsCircle) {
  const float cx = 160.4f, cy = 120.7f, r = 50.0f;
  for (int noise : {0, 12}) {
    SCOPED_TRACE(noise);
    Show(Picture(320, 240, [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
                 noise));
    // Clicked off centre, through the mouse and the run, as the operator does.
    const TPoint click = view->T2DToScr([&] { float x, y; World(170, 110, x, y); return TPoint2D(x, y); }());
    doc->SetInputMethod(imImageClickCircle);
    doc->MouseDown(mbLeft, ssLeft, click.x, click.y);
    doc->MouseUp(mbLeft, 0, click.x, click.y);
    ASSERT_EQ(doc->ImageObjects().GetCount(), 1);
    EXPECT_GE(doc->ImageObjects().At(0).GetCount(), 40);
    doc->ImgRun();
    ASSERT_EQ(obj->GetItemNo(), 1);
    auto* circle = dynamic_cast<TSLeastCircle*>(Feature(0));
    ASSERT_NE(circle, nullptr);
    double err = 0, radius = 0;
    CircleInPixels(circle, cx, cy, err, radius);
    EXPECT_LT(err, 0.5);
    // Each radial edge is the first sample past the step, one pixel out.
    EXPECT_NEAR(radius, r + 1.0, 0.2);
  }
}

TEST_F(StillToolsTest, NothingInTheRectangleBuildsAndRecordsNothing) {
  Show(Picture(320, 240, [](float, float) { return false; }, 0));
  EXPECT_EQ(Tool(&TMapImgDocVCL::ICircle, 10, 10, 100, 100), 0);
  EXPECT_EQ(obj->GetItemNo(), 0);
  // Entirely outside the picture.
  EXPECT_EQ(Tool(&TMapImgDocVCL::ICircle, 1000, 1000, 1100, 1100), 0);
}

TEST_F(StillToolsTest, ObjectPointsAreSampledAndChainsJoinAtTheirNearestEnds) {
  Show(Picture(64, 48, [](float, float) { return false; }, 0));
  auto line = [](int x0, int n) {
    TRGBObject o;
    for (int i = 0; i < n; ++i) o.Add(TRGBPoint(TRGBPixel(0), x0 + i, 10));
    return o;
  };
  // 5 points at step 2: 5 / 2 is not above 2, so every point is taken.
  doc->SetImgSample(2);
  TRGBObject five = line(0, 5);
  EXPECT_EQ(doc->PushRGBObject(five), 5);
  ClearInputPoints();
  TRGBObject nine = line(0, 9);
  EXPECT_EQ(doc->PushRGBObject(nine), 4);
  ClearInputPoints();
  doc->SetImgSample(0);
  EXPECT_EQ(doc->GetImgSample(), 1) << "a step of 0 would divide by zero";

  struct {
    const char* name;
    float bFirst, bLast;  // x of the added chain's ends (y = 0)
    float first, second, last;  // x of the joined chain's first, (na+1)-th and last points
  } cases[] = {
      {"after the last", 11, 15, 0, 11, 15},
      {"reversed after the last", 15, 11, 0, 11, 15},
      {"before the first", -1, -5, 10, -1, -5},
      {"equal distances: lower case", 5, 5, 10, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearInputPoints();
    TMapArr<TPoint2D> a(11, 0, 11, false), b(3, 0, 3, false);
    for (int i = 0; i <= 10; ++i) a.Add(TPoint2D(i, 0));
    b.Add(TPoint2D(c.bFirst, 0));
    b.Add(TPoint2D((c.bFirst + c.bLast) / 2, 0));
    b.Add(TPoint2D(c.bLast, 0));
    ASSERT_EQ(doc->PushPoints2DXX(a, b), 14);
    float x[14], y, z;
    for (float& v : x) PopInputPoint(&v, &y, &z);
    EXPECT_EQ(x[0], c.first);
    EXPECT_EQ(x[11], c.second);
    EXPECT_EQ(x[13], c.last);
  }
}

TEST_F(StillToolsTest, ParametersKeepTheirRangesAndTheThresholdIsTheTables) {
  Show(Picture(64, 48, [](float, float) { return false; }, 0));
  int events = 0;
  doc->OnAutoThresholdKind = [&](TComponent*, tagAutoThreshold) { ++events; };
  doc->SetImgAutoThreshold(5);
  doc->SetImgAutoThreshold(-1);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(doc->GetImgAutoThreshold(), atNone);
  doc->SetImgAutoThreshold(2);
  EXPECT_EQ(events, 1);
  doc->SetThreshold(77);
  EXPECT_EQ(tab->GetThreshold(), 77);
  tab->SetThreshold(90);
  EXPECT_EQ(doc->GetThreshold(), 90);
  doc->SetImgDilateErode(-3, -1);
  EXPECT_EQ(doc->GetImgDilate(), 0);
  EXPECT_EQ(doc->GetImgErode(), 0);
}

// ---- settings file ------------------------------------------------------------------------

TEST_F(StillToolsTest, SettingsRoundTripAndAreClampedWhenRead) {
  Show(Picture(64, 48, [](float, float) { return false; }, 0));
  QTemporaryDir dir;
  const std::string file = dir.filePath("meskora.ini").toStdString();

  doc->SetIsSoundEcho(false);
  doc->SetIsDrawMark(false);
  doc->SetImgAutoThreshold(3);
  doc->SetThreshold(140);
  doc->SetImgSample(4);
  doc->SetImgDilateErode(1, 3);
  doc->SetImgInverse(false);
  SolidMinInputs[0] = 7;
  SolidMinInputs[3] = 1;
  ASSERT_TRUE(doc->SaveIniFile(file.c_str(), "Desktop"));

  ResetSolidMinInputs();
  doc = std::make_unique<TMapImgDocVCL>(nullptr);
  doc->SetImgTabVcl(tab.get());
  tab->SetThreshold(100);
  ASSERT_TRUE(doc->LoadIniFile(file.c_str(), "Desktop"));
  EXPECT_FALSE(doc->GetIsSoundEcho());
  EXPECT_FALSE(doc->GetIsDrawMark());
  EXPECT_TRUE(doc->GetIsDrawText());
  EXPECT_EQ(doc->GetImgAutoThreshold(), 3);
  EXPECT_EQ(doc->GetThreshold(), 140);
  EXPECT_EQ(tab->GetThreshold(), 140);
  EXPECT_EQ(doc->GetImgSample(), 4);
  EXPECT_EQ(doc->GetImgDilate(), 1);
  EXPECT_EQ(doc->GetImgErode(), 3);
  EXPECT_FALSE(doc->GetImgInverse());
  EXPECT_EQ(SolidMinInputs[0], 7);
  EXPECT_EQ(SolidMinInputs[3], 1) << "no lower bound but 1";

  // A section without keys: the flags on, the least counts their defaults,
  // the image parameters left.
  ASSERT_TRUE(doc->LoadIniFile(file.c_str(), "Other"));
  EXPECT_TRUE(doc->GetIsSoundEcho());
  EXPECT_EQ(doc->GetImgSample(), 4);
  EXPECT_EQ(SolidMinInputs[0], 3);
  EXPECT_EQ(SolidMinInputs[3], 4);

  // A hand-edited file: every value is kept within what the controls allow.
  {
    std::ofstream f(dir.filePath("bad.ini").toStdString());
    f << "[Desktop]\nThreshold=-40\nImgSample=0\nImgErode=-2\nImgDilate=100000\n"
         "MinInputNoCircle=2000000000\nMinInputNoLine=-5\nAutoThresholdKind=9\n";
  }
  ASSERT_TRUE(doc->LoadIniFile(dir.filePath("bad.ini").toStdString().c_str(), "Desktop"));
  EXPECT_EQ(doc->GetThreshold(), 0);
  EXPECT_EQ(doc->GetImgSample(), 1);
  EXPECT_EQ(doc->GetImgErode(), 0);
  EXPECT_LE(doc->GetImgDilate(), 20);
  EXPECT_LE(SolidMinInputs[0], 1000);
  EXPECT_EQ(SolidMinInputs[2], 1);
  EXPECT_EQ(doc->GetImgAutoThreshold(), 3) << "an unknown kind is ignored";
}

}  // namespace
