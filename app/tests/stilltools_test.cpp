// The controller's tools on still pictures, through a calibrated table and
// the measuring view, and its settings in the settings file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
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
  void Show(const TBmp24& p, float deg = 0) {
    cam.Deg = deg;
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

// ---- accuracy on synthetic pictures ---------------------------------------------------

// A light (200) picture with dark (40) where inside holds, by area: mixed
// pixels are sampled on a 16 x 16 grid, so the grey of an edge pixel is its
// covered fraction to 1/256. Then an optional Gaussian blur (sigma in
// pixels), a fixed pseudo-random noise of +-noise levels, and 8 bits.
TBmp24 Render(int w, int h, const std::function<bool(double, double)>& inside, int noise, double sigma,
              bool darkInside = true) {
  std::vector<double> f(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto grid = [&](int n) {
        int in = 0;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            if (inside(x + (i + 0.5) / n - 0.5, y + (j + 0.5) / n - 0.5)) ++in;
        return double(in) / (n * n);
      };
      double c = grid(4);
      if (c > 0 && c < 1) c = grid(16);
      f[size_t(y) * w + x] = c;
    }
  if (sigma > 0) {
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> k(2 * r + 1), t(f.size());
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k) v /= sum;
    auto at = [&](const std::vector<double>& v, int x, int y) {
      return v[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double a = 0;
        for (int i = -r; i <= r; ++i) a += k[i + r] * at(f, x + i, y);
        t[size_t(y) * w + x] = a;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double a = 0;
        for (int i = -r; i <= r; ++i) a += k[i + r] * at(t, x, y + i);
        f[size_t(y) * w + x] = a;
      }
  }
  TBmp24 p(w, h, 200);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double c = darkInside ? f[size_t(y) * w + x] : 1 - f[size_t(y) * w + x];
      int g = static_cast<int>(std::lround(200 - 160 * c));
      if (noise) {
        seed = seed * 1103515245u + 12345u;
        g += static_cast<int>((seed >> 16) % (2 * noise + 1)) - noise;
      }
      g = std::min(255, std::max(0, g));
      p.Rows()[y][x] = TRGBPixel(g, g, g);
    }
  return p;
}

struct TVariant {
  const char* name;
  int noise;
  double sigma;
};
constexpr TVariant Variants[] = {{"clean", 0, 0}, {"noisy", 12, 0}, {"blurred", 0, 1.2}, {"blurred, noisy", 8, 1.0}};

// Circles and arcs: the fitted feature's centre and radius against the
// drawn ones. A ring gives two circles, its hole on the hole's edge as
// well as the disc on its outer edge.
TEST_F(StillToolsTest, CirclesAndArcsOfDiscsAndRingsLieOnTheirEdges) {
  struct {
    const char* name;
    double cx, cy, r, hole;  // hole: inner radius of a ring, 0 for a disc
    bool arc;
    float deg;  // the table turns the picture in the world: the view resamples it
  } shapes[] = {
      {"disc", 160.3, 120.6, 50.0, 0, false, 0},
      {"ring", 160.4, 120.1, 60.0, 30.0, false, 0},
      {"small disc", 150.7, 110.2, 12.5, 0, false, 0},
      {"arc of a disc", 160.2, 240.0, 80.0, 0, true, 0},
      {"ring on a turned table", 160.4, 120.1, 60.0, 30.0, false, 3},
  };
  for (const auto& c : shapes)
    for (const TVariant& v : Variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      Show(Render(320, 240, [&](double x, double y) {
        const double d2 = (x - c.cx) * (x - c.cx) + (y - c.cy) * (y - c.cy);
        return d2 <= c.r * c.r && d2 >= c.hole * c.hole;
      }, v.noise, v.sigma), c.deg);
      if (c.arc) {
        // Only the top of the disc is in the rectangle: an arc.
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
        EXPECT_LT(err, 0.1) << "centre of feature " << i;
        const bool inner = c.hole > 0 && radius < (c.r + c.hole) / 2;
        EXPECT_NEAR(radius, inner ? c.hole : c.r, 0.1) << "feature " << i;
      }
      EXPECT_EQ(GetInputPointCount(), 0);
      EXPECT_EQ(doc->ImageObjects().GetCount(), 0) << "the objects are spent";
    }
}

// Straight edges and a free curve: the points the tool queues, against the
// drawn edge. The line through the points of each edge must not leave the
// edge by a tenth of a pixel over the measured length; a curve's points
// must lie on it on average within a tenth, none far off.
TEST_F(StillToolsTest, LinesAndCurvesLieOnTheirEdges) {
  const double tilt = std::tan(8.0 * M_PI / 180);
  struct TShape {
    const char* name;
    std::function<bool(double, double)> inside;
    // Signed distance of a picture point from the nearest drawn edge, and
    // which edge (0 or 1) it is.
    std::function<double(double, double, int&)> distance;
    bool curve;
  };
  const TShape shapes[] = {
      {"tilted step edge", [&](double x, double y) { return x <= 140.3 + (y - 120) * tilt; },
       [&](double x, double y, int& e) { e = 0; return (x - 140.3 - (y - 120) * tilt) / std::hypot(1.0, tilt); },
       false},
      {"slot", [](double x, double) { return x >= 120.2 && x <= 180.7; },
       [](double x, double, int& e) { e = x > 150.45 ? 1 : 0; return e ? x - 180.7 : x - 120.2; }, false},
      {"free curve", [](double x, double y) { return y >= 120 + 15 * std::sin(2 * M_PI * x / 90); },
       [](double x, double y, int& e) {
         // Nearest point of the curve by a fine search about x.
         e = 0;
         double best = 1e9, sign = y >= 120 + 15 * std::sin(2 * M_PI * x / 90) ? 1 : -1;
         for (double u = x - 3; u <= x + 3; u += 0.001)
           best = std::min(best, std::hypot(u - x, 120 + 15 * std::sin(2 * M_PI * u / 90) - y));
         return sign * best;
       },
       true},
  };
  for (const TShape& c : shapes)
    for (const TVariant& v : Variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      Show(Render(320, 240, c.inside, v.noise, v.sigma));
      std::vector<double> xs, ys;
      doc->OnPushPoint = [&](double wx, double wy) {
        xs.push_back((wx - cam.Ox) / cam.Res);
        ys.push_back((cam.H - 1) - (wy - cam.Oy) / cam.Res);
      };
      if (c.curve) {
        ASSERT_EQ(Tool(&TMapImgDocVCL::IBSpline, 20, 60, 300, 200), 1);
        ASSERT_EQ(Feature(0)->GetType(), siBSPLINERECT);
      } else {
        ASSERT_EQ(Tool(&TMapImgDocVCL::ILeastLine, 100, 40, 220, 200), 1);
        ASSERT_EQ(Feature(0)->GetType(), siLEASTLINE);
      }
      ASSERT_GT(xs.size(), 100u);
      // Per edge: the fit d = a + b t of the distances along the edge (t = y).
      double s[2][5] = {};
      double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9}, worst = 0, sumAbs = 0, sum = 0;
      for (size_t k = 0; k < xs.size(); ++k) {
        int e = 0;
        const double d = c.distance(xs[k], ys[k], e);
        worst = std::max(worst, std::fabs(d));
        sum += d;
        sumAbs += std::fabs(d);
        const double t = ys[k];
        s[e][0] += 1, s[e][1] += t, s[e][2] += t * t, s[e][3] += d, s[e][4] += t * d;
        lo[e] = std::min(lo[e], t), hi[e] = std::max(hi[e], t);
      }
      EXPECT_LT(worst, 1.0) << "no point off the edge";
      if (c.curve) {
        EXPECT_LT(std::fabs(sum / xs.size()), 0.1);
        EXPECT_LT(sumAbs / xs.size(), 0.15);
        continue;
      }
      for (int e = 0; e < 2; ++e) {
        if (s[e][0] == 0) continue;
        ASSERT_GT(s[e][0], 50) << "edge " << e;
        const double det = s[e][0] * s[e][2] - s[e][1] * s[e][1];
        const double b = (s[e][0] * s[e][4] - s[e][1] * s[e][3]) / det, a = (s[e][3] - b * s[e][1]) / s[e][0];
        EXPECT_LT(std::max(std::fabs(a + b * lo[e]), std::fabs(a + b * hi[e])), 0.1) << "edge " << e;
      }
    }
}

// A point where a drawn line crosses an edge, and a circle from a click
// inside a disc (its radial edges), through the mouse and the run as the
// operator works.
TEST_F(StillToolsTest, LinePointsAndClickedCirclesLieOnTheirEdges) {
  const double tilt = std::tan(8.0 * M_PI / 180);
  const double cx = 160.4, cy = 120.7, r = 50.0;
  for (const TVariant& v : Variants) {
    SCOPED_TRACE(v.name);
    Show(Render(320, 240, [&](double x, double y) { return x <= 140.3 + (y - 120) * tilt; }, v.noise, v.sigma));
    std::vector<double> xs, ys;
    doc->OnPushPoint = [&](double wx, double wy) {
      xs.push_back((wx - cam.Ox) / cam.Res);
      ys.push_back((cam.H - 1) - (wy - cam.Oy) / cam.Res);
    };
    for (int row : {60, 100, 170}) {
      xs.clear(), ys.clear();
      ASSERT_EQ(Tool(&TMapImgDocVCL::ILinePoint, 100, row, 200, row), 1) << row;
      ASSERT_EQ(xs.size(), 1u);
      // The line runs between the screen pixels its ends were put on: the
      // point is where that line crosses the edge.
      float wx, wy;
      World(100, row, wx, wy);
      const TPoint2D a = view->TScrTo2D(view->T2DToScr(TPoint2D(wx, wy)));
      const double ly = (cam.H - 1) - (a.y - cam.Oy) / cam.Res;
      EXPECT_NEAR(ys[0], ly, 0.01) << "on the drawn line, row " << row;
      EXPECT_NEAR(xs[0], 140.3 + (ly - 120) * tilt, 0.1) << row;
    }

    Show(Render(320, 240, [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
                v.noise, v.sigma));
    // Clicked off centre.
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
    EXPECT_LT(err, 0.1);
    EXPECT_NEAR(radius, r, 0.1);
  }
}

// A curve in parts: two rectangles over the two sides of a disc, joined at
// their nearest ends into one curve whose points lie on the disc's edge.
TEST_F(StillToolsTest, CurvePartsJoinIntoOneCurveOnTheEdge) {
  const double cx = 160.4, cy = 120.7, r = 50.0;
  Show(Render(320, 240, [&](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, 8, 1.0));
  doc->SetPartOfKind(poPart);
  ASSERT_EQ(Tool(&TMapImgDocVCL::IBSplinePart, 90, 50, 150, 190), 1);
  const int first = GetInputPointCount();
  ASSERT_EQ(Tool(&TMapImgDocVCL::IBSplinePart, 170, 50, 230, 190), 1);
  const int n = GetInputPointCount();
  ASSERT_GT(n, first + 50) << "the second part joined to the first";
  EXPECT_EQ(obj->GetItemNo(), 0) << "parts wait for the input";
  // The joined queue, read and put back in order.
  std::vector<float> qx(n), qy(n);
  for (int k = 0; k < n; ++k) {
    float z;
    PopInputPoint(&qx[k], &qy[k], &z);
  }
  double sum = 0, worst = 0;
  for (int k = 0; k < n; ++k) {
    const double d = std::hypot((qx[k] - cam.Ox) / cam.Res - cx, (cam.H - 1) - (qy[k] - cam.Oy) / cam.Res - cy) - r;
    sum += d, worst = std::max(worst, std::fabs(d));
    PushInputPoint(qx[k], qy[k], 0);
  }
  EXPECT_LT(std::fabs(sum / n), 0.1);
  EXPECT_LT(worst, 1.0);
  doc->ImgPartInput();
  ASSERT_EQ(obj->GetItemNo(), 1);
  EXPECT_EQ(Feature(0)->GetType(), siBSPLINE);
}

// Joining parts in whole-object mode: nothing to join, and the operator is
// told so; the circle measured before stays the only feature.
TEST_F(StillToolsTest, ImageInputInWholeObjectModeSaysWhyItDoesNothing) {
  const double cx = 160.4, cy = 120.7, r = 50.0;
  Show(Render(320, 240, [&](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, 8, 1.0));
  doc->SetPartOfKind(poWhole);
  ASSERT_EQ(Tool(&TMapImgDocVCL::ICircle, 90, 50, 230, 190), 1);
  ASSERT_EQ(obj->GetItemNo(), 1);
  const int queued = GetInputPointCount();
  script->ClearCalls();
  script->ExpectShowMessage();
  EXPECT_TRUE(doc->ImgPartInput());
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_NE(script->LastCall().Text.find("part mode"), std::string::npos) << script->LastCall().Text;
  EXPECT_EQ(obj->GetItemNo(), 1);
  EXPECT_EQ(GetInputPointCount(), queued);
}

// A curve from a click: the clicked side's object, inside a disc or on the
// ground round it, gives the disc's edge, and the run builds the curve.
TEST_F(StillToolsTest, ClickedCurveFollowsTheEdgeOfTheClickedSide) {
  const double cx = 160.4, cy = 120.7, r = 50.0;
  struct {
    const char* name;
    double px, py;  // the click, camera pixels
  } clicks[] = {{"inside the disc", 150, 130}, {"on the ground", 30, 30}};
  for (const auto& c : clicks)
    for (const TVariant& v : Variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      Show(Render(320, 240, [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
                  v.noise, v.sigma));
      std::vector<double> ds;
      doc->OnPushPoint = [&](double wx, double wy) {
        ds.push_back(std::hypot((wx - cam.Ox) / cam.Res - cx, (cam.H - 1) - (wy - cam.Oy) / cam.Res - cy) - r);
      };
      const TPoint click = view->T2DToScr([&] { float x, y; World(c.px, c.py, x, y); return TPoint2D(x, y); }());
      doc->SetInputMethod(imImageClickCurve);
      doc->MouseDown(mbLeft, ssLeft, click.x, click.y);
      doc->MouseUp(mbLeft, 0, click.x, click.y);
      ASSERT_GE(doc->ImageObjects().GetCount(), 1);
      EXPECT_EQ(obj->GetItemNo(), 0) << "the click previews; the run builds";
      doc->ImgRun();
      ASSERT_GE(obj->GetItemNo(), 1);
      EXPECT_EQ(Feature(0)->GetType(), siBSPLINERECT);
      ASSERT_GT(ds.size(), 200u) << "the disc's whole edge";
      double sum = 0, worst = 0;
      for (double d : ds) sum += d, worst = std::max(worst, std::fabs(d));
      EXPECT_LT(std::fabs(sum / ds.size()), 0.1);
      EXPECT_LT(worst, 1.0);
    }
}

// Pattern tools queue every point of their grid: the centres of bright
// round dots on a dark ground (holes in a lit plate) and the crossings of
// a grid of bright lines, or of dark lines on a bright ground.
TEST_F(StillToolsTest, PatternToolsQueueEveryPointOfTheirGrid) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) points.push_back({60.3 + 45 * i + 0.2 * j, 50.6 + 45 * j - 0.1 * i});
  const double xs0[5] = {60.3, 105.55, 150.7, 195.9, 241.1}, ys0[4] = {50.6, 95.45, 140.7, 185.8};
  std::vector<std::pair<double, double>> crossings;
  for (double x : xs0)
    for (double y : ys0) crossings.push_back({x, y});
  auto onLine = [&](double x, double y) {
    for (double c : xs0)
      if (std::fabs(x - c) <= 1.6 && y > 30 && y < 206) return true;
    for (double c : ys0)
      if (std::fabs(y - c) <= 1.6 && x > 40 && x < 261) return true;
    return false;
  };
  struct {
    const char* name;
    int (TMapImgDocVCL::*tool)(float, float, float, float);
    std::function<bool(double, double)> inside;
    bool darkInside;
    const std::vector<std::pair<double, double>>* expected;
  } cases[] = {
      {"circle grid", &TMapImgDocVCL::ICircle1,
       [&](double x, double y) {
         for (const auto& c : points)
           if (std::hypot(x - c.first, y - c.second) <= 8.0) return true;
         return false;
       },
       false, &points},
      {"bright line grid", &TMapImgDocVCL::IRectangle, onLine, false, &crossings},
      {"dark line grid", &TMapImgDocVCL::IRectangle1, onLine, true, &crossings},
  };
  for (const auto& c : cases)
    for (const TVariant& v : Variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      Show(Render(320, 240, c.inside, v.noise, v.sigma, c.darkInside));
      std::vector<double> xs, ys;
      doc->OnPushPoint = [&](double wx, double wy) {
        xs.push_back((wx - cam.Ox) / cam.Res);
        ys.push_back((cam.H - 1) - (wy - cam.Oy) / cam.Res);
      };
      ASSERT_EQ(Tool(c.tool, 20, 15, 300, 225), 1);
      ASSERT_EQ(xs.size(), c.expected->size());
      const double tolerance = 0.1;
      for (const auto& e : *c.expected) {
        double best = 1e9;
        for (size_t k = 0; k < xs.size(); ++k) best = std::min(best, std::hypot(xs[k] - e.first, ys[k] - e.second));
        EXPECT_LT(best, tolerance) << e.first << ", " << e.second;
      }
    }
}

// The preview shows what the tools see: the grabbed rectangle, processed
// again when a parameter changes, the threshold's mask over it; the found
// points are ringed in red on the measuring view.
TEST_F(StillToolsTest, PreviewFollowsTheProcessingAndItsParameters) {
  Show(Render(320, 240, [](double x, double y) { return std::hypot(x - 160, y - 120) <= 40; }, 0, 0));
  TImage tmp(nullptr);
  doc->SetImageTmp(&tmp);
  float x1, y1, x2, y2;
  World(100, 60, x1, y1);
  World(220, 180, x2, y2);
  ASSERT_TRUE(doc->ImgSizeSet(x1, y1, x2, y2));
  const TPoint a = view->T2DToScr(TPoint2D(x1, y1)), b = view->T2DToScr(TPoint2D(x2, y2));
  const int w = std::abs(b.x - a.x) + 1, h = std::abs(b.y - a.y) + 1;
  auto grey = [&](int x, int y) { return static_cast<int>(tmp.Canvas()->Pixel(x, y) & 0xFF); };
  ASSERT_EQ(tmp.Picture()->Bitmap()->Width(), w);
  ASSERT_EQ(tmp.Picture()->Bitmap()->Height(), h);
  struct {
    const char* name;
    std::function<void()> change;
    int centre, corner;  // grey of the preview in the disc and outside it
  } steps[] = {
      {"after the tool: the grabbed picture", [] {}, 40, 200},
      {"a radius set: processed, the dark disc is the object", [&] { doc->SetImgDilate(1); }, 255, 0},
      {"threshold: the grabbed picture, black off the object", [&] { doc->SetThreshold(120); }, 40, 0},
      {"threshold under every pixel: all black", [&] { doc->SetThreshold(20); }, 0, 0},
      {"colours swapped, processed again", [&] { doc->SetThreshold(120), doc->SetImgInverse(false); }, 0, 255},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.name);
    st.change();
    EXPECT_EQ(grey(w / 2, h / 2), st.centre);
    EXPECT_EQ(grey(3, 3), st.corner);
  }
  // The ringed points: red on the measuring view, on the disc's edge.
  ASSERT_GE(doc->ImageObjects().GetCount(), 1);
  const TRGBPoint& p = doc->ImageObjects().At(0).At(0);
  bool red = false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) red |= view->Bitmap()->Canvas()->Pixel(p.x + dx, p.y + dy) == clRed;
  EXPECT_TRUE(red);
  doc->SetImageTmp(nullptr);
}

// The line point tool's band shows the line being drawn; moving on or
// letting go puts the picture back.
TEST_F(StillToolsTest, LinePointBandDrawsItsLineAndPutsThePictureBack) {
  Show(Render(320, 240, [](double, double) { return false; }, 0, 0));
  doc->SetInputMethod(imImageLinePoint);
  TCanvas* c = view->Bitmap()->Canvas();
  const TColor ground = c->Pixel(130, 110);
  doc->MouseDown(mbLeft, ssLeft, 100, 100);
  doc->MouseMove(ssLeft, 160, 120);
  EXPECT_EQ(c->Pixel(130, 110), clRed) << "on the line";
  doc->MouseMove(ssLeft, 104, 140);
  EXPECT_EQ(c->Pixel(130, 110), ground) << "the old line is gone";
  EXPECT_EQ(c->Pixel(102, 120), clRed);
  doc->MouseUp(mbLeft, 0, 104, 140);
  EXPECT_EQ(c->Pixel(102, 120), ground);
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
