#include "imaging/maptable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/tests/synthetic_grids.h"
#include "platform/diag/diagnostics.h"

namespace {

namespace fs = std::filesystem;

struct TTempDir {
  fs::path dir;
  TTempDir() {
    char tmpl[] = "/tmp/maptable_test_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
};

// A polynomial of the given total degree in world millimetres, with
// coefficients that keep every term of the same size over the sample area.
struct TPoly {
  std::vector<double> c;  // per basis term, in (x / 50, y / 50)
  double operator()(double x, double y) const {
    double s = 0;
    for (size_t i = 0; i < c.size(); ++i) {
      int pu, pv;
      MapTermPowers(static_cast<int>(i), pu, pv);
      s += c[i] * std::pow(x / 50, pu) * std::pow(y / 50, pv);
    }
    return s;
  }
};

TPoly MakePoly(int order, double base, unsigned seed) {
  TPoly p;
  synthetic_detail::TNoise n(seed);
  for (int i = 0; i < MapTermsOfOrder(order); ++i) p.c.push_back(i == 0 ? base : 20 * n.Next());
  return p;
}

// Samples on an nx x ny lattice over x in [-60, 40], y in [-20, 30].
void Sample(TMapTable& t, int nx, int ny, const TPoly& fx, const TPoly& fy, double noise = 0,
            unsigned seed = 7) {
  synthetic_detail::TNoise n(seed);
  t.Clear();
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      const float x = static_cast<float>(-60 + 100.0 * i / (nx - 1));
      const float y = static_cast<float>(-20 + 50.0 * j / (ny - 1));
      t.AddPair(x, y, static_cast<float>(fx(x, y) + noise * n.Next()),
                static_cast<float>(fy(x, y) + noise * n.Next()));
    }
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace

TEST(MapTerms, OrderTermCountsAndBasisOrder) {
  const int counts[] = {1, 3, 6, 10, 15, 21, 28};
  for (int k = 0; k <= 6; ++k) EXPECT_EQ(MapTermsOfOrder(k), counts[k]);
  EXPECT_EQ(MapTermsOfOrder(7), 0);
  // Within a degree by falling power of u: term 7 is u^2 v, 13 u v^3, 24 u^3 v^3.
  EXPECT_DOUBLE_EQ(MapTerms[7](2, 3), 12);
  EXPECT_DOUBLE_EQ(MapTerms[13](2, 3), 54);
  EXPECT_DOUBLE_EQ(MapTerms[24](2, 3), 216);
  EXPECT_DOUBLE_EQ(MapTerms[27](2, 3), 729);
  // Widened to double before the product: 0.1f squared is not 0.1f * 0.1f in float.
  EXPECT_EQ(MapTerms[3](0.1f, 0), static_cast<double>(0.1f) * static_cast<double>(0.1f));
}

TEST(FunTable, SetOrderTakesOrdersUpToSix) {
  TFunTable t;
  EXPECT_EQ(t.GetOrder(), 5);
  EXPECT_EQ(t.GetTerms(), 21);
  t.SetOrder(2);
  EXPECT_EQ(t.GetTerms(), 6);
  t.SetOrder(6);
  EXPECT_EQ(t.GetTerms(), 28);
  t.SetOrder(7);
  EXPECT_EQ(t.GetOrder(), 6);
  EXPECT_EQ(t.GetTerms(), 28);
}

// Each order recovers a polynomial of its own degree from exact samples to
// float precision, everywhere in the sampled area (not only at the samples).
// (Order 0 has no such case: a constant output has no half-range; it fits
// the mean, below.)
TEST(FunTable, KnownPolynomialOfEachOrderIsRecovered) {
  for (int order = 1; order <= 6; ++order) {
    SCOPED_TRACE(order);
    const TPoly fx = MakePoly(order, 320, 11 + order), fy = MakePoly(order, 240, 31 + order);
    TFunTable t;
    t.SetOrder(order);
    Sample(t, 12, 10, fx, fy);
    ASSERT_EQ(t.Fit(), 1);
    ASSERT_TRUE(t.IsFitted());
    EXPECT_EQ(t.GetCoefX().GetRows(), MapTermsOfOrder(order));
    double worst = 0, size = 0;
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 20; ++j) {
        const float x = static_cast<float>(-60 + 5.0 * i), y = static_cast<float>(-20 + 2.5 * j);
        float ox = 0, oy = 0;
        ASSERT_EQ(t.Evaluate(x, y, ox, oy), 1);
        worst = std::max({worst, std::fabs(ox - fx(x, y)), std::fabs(oy - fy(x, y))});
        size = std::max({size, std::fabs(fx(x, y)), std::fabs(fy(x, y))});
      }
    // A few float steps of the largest value.
    EXPECT_LT(worst, 8 * size * 6e-8) << "largest value " << size;
  }
}

// Noise of a known standard deviation on the targets shows in the
// residual statistics: RMS near the noise, the mean absolute error near
// sqrt(2/pi) of it, and the report file says the same.
TEST(FunTable, ResidualReportMatchesTheNoisePutIn) {
  TTempDir tmp;
  const double sigma = 0.25;
  const TPoly fx = MakePoly(3, 320, 3), fy = MakePoly(3, 240, 4);
  TFunTable t;
  t.SetOrder(3);
  Sample(t, 30, 30, fx, fy, sigma);
  ASSERT_EQ(t.Fit(), 1);
  const std::string path = tmp.File("map.S2W");
  ASSERT_EQ(t.WriteMapReport(path.c_str()), 1);
  const double dof = std::sqrt((900.0 - 10) / 900.0);
  EXPECT_NEAR(t.RMS.x, sigma * dof, 0.02);
  EXPECT_NEAR(t.RMS.y, sigma * dof, 0.02);
  EXPECT_NEAR(t.Avg.x, sigma * std::sqrt(2 / M_PI), 0.02);
  EXPECT_GT(t.Max.x, 2.5 * sigma);
  EXPECT_LT(t.Max.x, 5 * sigma);
  EXPECT_LT(t.Min.x, 0.01);

  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 6u + 900u);
  EXPECT_EQ(lines[0], "Order 3, 10 mininum map points needed.");
  std::ostringstream rms;
  rms << "RMS(" << t.RMS.x << "," << t.RMS.y << ")";
  EXPECT_EQ(lines[2], rms.str());
  EXPECT_EQ(lines[5], "900 Points");
  // One residual line: source, targets and the signed error.
  const TPoint3D& s = t.GetSamplesX().At(0);
  std::ostringstream first;
  first << "(" << s.x << "," << s.y << ")-->(" << s.z << "," << t.GetSamplesY().At(0).z
        << ")err(" << t.GetResiduals().At(0).x << "," << t.GetResiduals().At(0).y << ")";
  EXPECT_EQ(lines[6], first.str());
}

TEST(FunTable, StatisticsOfSmallAndPerfectFits) {
  // Order 0 fits the mean: targets 0.2, 0.5 and 0.7 off it give Min 0.2, Max 0.7.
  TFunTable t;
  t.SetOrder(0);
  t.AddPair(0, 0, 10.2f, 1);
  t.AddPair(1, 0, 10.5f, 1);
  t.AddPair(0, 1, 9.3f, 3);
  ASSERT_EQ(t.Fit(), 1);
  t.ComputeErrors();
  EXPECT_NEAR(t.Min.x, 0.2, 1e-5);
  EXPECT_NEAR(t.Max.x, 0.7, 1e-5);
  EXPECT_NEAR(t.Avg.x, (0.2 + 0.5 + 0.7) / 3, 1e-5);

  // A perfect fit shows the raw sums (at most 1e-5), not divided by n.
  TFunTable p;
  p.SetOrder(1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) p.AddPair(i, j, 2 * i + 1, 3 * j - 2);
  ASSERT_EQ(p.Fit(), 1);
  p.ComputeErrors();
  double sx = 0;
  for (int k = 0; k < p.GetResiduals().GetCount(); ++k) sx += std::fabs(p.GetResiduals().At(k).x);
  EXPECT_LE(sx, 1e-5);
  EXPECT_FLOAT_EQ(p.Avg.x, static_cast<float>(sx));

  // No pairs: all statistics 0.
  p.Clear();
  p.ComputeErrors();
  EXPECT_EQ(p.Max.x, 0);
  EXPECT_EQ(p.Min.x, 0);
  EXPECT_EQ(p.RMS.y, 0);
  EXPECT_EQ(p.GetResiduals().GetCount(), 0);
}

TEST(FunTable, XAndYShareTheLargerHalfRange) {
  TFunTable t;
  t.SetOrder(1);
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 2; ++j) t.AddPair(25.0f * i, 100 + 5.0f * j, i, j);
  ASSERT_EQ(t.Fit(), 1);
  EXPECT_EQ(t.GetScaleX().x, 50);
  EXPECT_EQ(t.GetScaleX().y, 50);
  EXPECT_EQ(t.GetCentreX().y, 105);  // y maps to [-0.1, 0.1]
  EXPECT_EQ(t.GetScaleX().z, t.GetScaleY().z);
}

namespace {
// A linear map (pixel -> 0.05 mm, world y upward) sampled on a lattice of
// c x r pixels, turned by deg degrees about its first point.
std::vector<std::array<float, 4>> LinearLattice(int c, int r, double deg) {
  std::vector<std::array<float, 4>> out;
  const double a = deg * M_PI / 180;
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < r; ++j) {
      const double x = 103.5 + 47.25 * (i * std::cos(a) - j * std::sin(a));
      const double y = 61.25 + 47.25 * (i * std::sin(a) + j * std::cos(a));
      out.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(0.05 * x),
                     static_cast<float>(0.05 * (480 - y))});
    }
  return out;
}
}  // namespace

// Fits that cannot be solved fail and leave the previous fit in place. The
// lattices are singular only relative to their scale: their rank is short
// of the terms (19 of 21 for 5 x 5 at order 5), their pivots not near 0.
TEST(FunTable, UnsolvableFitsAreRefusedAndKeepThePreviousFit) {
  struct TCase {
    const char* name;
    std::vector<std::array<float, 4>> pairs;
    int order;
  };
  const TCase cases[] = {
      {"no samples", {}, 2},
      {"one point", {{{3, 4, 1, 1}}, {{3, 4, 2, 2}}, {{3, 4, 3, 3}}}, 0},
      {"constant output", {{{0, 0, 5, 5}}, {{1, 0, 5, 5}}, {{0, 1, 5, 5}}, {{1, 1, 5, 5}}}, 1},
      {"on one line for order 2",
       {{{0, 0, 0, 0}}, {{1, 1, 1, 2}}, {{2, 2, 4, 1}}, {{3, 3, 9, 0}}, {{4, 4, 1, 7}},
        {{5, 5, 2, 2}}, {{6, 6, 3, 3}}},
       2},
      {"fewer samples than terms", {{{0, 0, 0, 1}}, {{1, 0, 1, 0}}, {{0, 1, 1, 1}}, {{1, 1, 3, 2}}},
       2},
      {"5 x 5 lattice at order 5", LinearLattice(5, 5, 0), 5},
      {"5 x 5 lattice turned by half a degree at order 5", LinearLattice(5, 5, 0.5), 5},
      {"3 x 9 lattice at order 3", LinearLattice(3, 9, 0), 3},
      {"9 x 4 lattice at order 5", LinearLattice(9, 4, 0), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFunTable fresh;
    fresh.SetOrder(c.order);
    for (const auto& p : c.pairs) fresh.AddPair(p[0], p[1], p[2], p[3]);
    EXPECT_EQ(fresh.Fit(), 0);
    EXPECT_FALSE(fresh.IsFitted());
    float ox = -1, oy = -1;
    EXPECT_EQ(fresh.Evaluate(1, 1, ox, oy), 0);
    EXPECT_EQ(ox, -1);  // outputs untouched

    // A fitted table keeps its coefficients through a failed refit.
    TFunTable fitted;
    fitted.SetOrder(1);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) fitted.AddPair(i, j, i + 2 * j, 3 * i);
    ASSERT_EQ(fitted.Fit(), 1);
    float bx = 0, by = 0;
    fitted.Evaluate(1.5f, 0.5f, bx, by);
    fitted.Clear();
    fitted.SetOrder(c.order);
    for (const auto& p : c.pairs) fitted.AddPair(p[0], p[1], p[2], p[3]);
    EXPECT_EQ(fitted.Fit(), 0);
    EXPECT_TRUE(fitted.IsFitted());
    float ax = 0, ay = 0;
    fitted.Evaluate(1.5f, 0.5f, ax, ay);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
  }
}

TEST(FunTable, SetPairsRefusesEmptyOrMismatchedLists) {
  TFunTable t;
  t.SetOrder(1);
  TMatrix src(4, 2), dst(4, 2), shorter(3, 2);
  const double p[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    src[i][0] = p[i][0], src[i][1] = p[i][1];
    dst[i][0] = 2 * p[i][0] + 1, dst[i][1] = p[i][1] - 3;
  }
  EXPECT_EQ(t.SetPairs(TMatrix(), TMatrix()), 0);
  EXPECT_EQ(t.SetPairs(src, shorter), 0);
  EXPECT_EQ(t.GetPairCount(), 0);
  ASSERT_EQ(t.SetPairs(src, dst), 1);
  float x = 0, y = 0;
  t.Evaluate(0.5f, 0.25f, x, y);
  EXPECT_NEAR(x, 2, 1e-6);
  EXPECT_NEAR(y, -2.75, 1e-6);
  // The range and its corners (left, top), (left, bottom), (right, bottom), (right, top).
  EXPECT_EQ(t.GetRange().right, 1);
  EXPECT_EQ(t.GetCorners()[1][1], 1);
  EXPECT_EQ(t.GetCorners()[3][0], 1);
}

TEST(FunTable, ChangeAxisReexpressesTheSources) {
  const TPoly fx = MakePoly(2, 100, 5), fy = MakePoly(2, 50, 6);
  TFunTable t;
  t.SetOrder(2);
  TMatrix src(25, 2), dst(25, 2);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const int k = i * 5 + j;
      src[k][0] = 10 * i - 20, src[k][1] = 10 * j - 20;
      dst[k][0] = fx(src[k][0], src[k][1]), dst[k][1] = fy(src[k][0], src[k][1]);
    }
  ASSERT_EQ(t.SetPairs(src, dst), 1);
  float bx = 0, by = 0;
  t.Evaluate(3, 7, bx, by);

  TMatrix id(4, 4);
  id.Identity();
  ASSERT_EQ(t.ChangeAxis(id), 1);
  ASSERT_EQ(t.ChangeAxis(id), 1);
  float ix = 0, iy = 0;
  t.Evaluate(3, 7, ix, iy);
  EXPECT_NEAR(ix, bx, 1e-4);
  EXPECT_NEAR(iy, by, 1e-4);

  TMatrix shift(4, 4);
  shift.Identity();
  shift[3][0] = 10;  // a translation by (10, 0)
  ASSERT_EQ(t.ChangeAxis(shift), 1);
  EXPECT_DOUBLE_EQ(t.GetSources()[0][0], src[0][0] + 10);
  EXPECT_DOUBLE_EQ(t.GetSources()[0][1], src[0][1]);
  EXPECT_DOUBLE_EQ(t.GetTargets()[0][0], dst[0][0]);
  float sx = 0, sy = 0;
  t.Evaluate(13, 7, sx, sy);
  EXPECT_NEAR(sx, bx, 1e-4);
  EXPECT_NEAR(sy, by, 1e-4);

  // An axis that cannot be inverted later is refused with nothing changed.
  TMatrix flat(4, 4);
  flat.Identity();
  flat[1][1] = 0;
  ASSERT_EQ(t.ChangeAxis(flat), 1);  // the current axis (shift) inverts fine
  EXPECT_EQ(t.ChangeAxis(id), 0);    // but this one cannot be undone
}

TEST(FunTable, ReportsThatCannotBeWrittenAreRefused) {
  TTempDir tmp;
  TFunTable t;
  t.SetOrder(1);
  EXPECT_EQ(t.WriteMapReport(tmp.File("a.S2W").c_str()), 0);  // not fitted
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.AddPair(i, j, i, j);
  ASSERT_EQ(t.Fit(), 1);
  EXPECT_EQ(t.WriteMapReport(nullptr), 0);
  EXPECT_EQ(t.WriteMapReport(""), 0);
  TDiagCapture diag;
  const std::string bad = tmp.File("no such folder/a.S2W");
  EXPECT_EQ(t.WriteMapReport(bad.c_str()), 0);
  EXPECT_EQ(diag.Count("Cannot write the map report"), 1);
  EXPECT_FALSE(fs::exists(bad));
}

TEST(FunTable, CoefficientFilesAreReadOrRefused) {
  TTempDir tmp;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(tmp.File(name)) << text;
    return tmp.File(name);
  };
  // x = 3 + 2u - v with u = (x - 10) / 5, v = (y - 20) / 5 and output scale 2, centre 1.
  const std::string good = write("x.csv", "3,10,20,1,5,5,2\n0,3\n1,2\n2,-1\n7,99\n");
  const std::string goodY = write("y.csv", "1,0,0,4,1,1,1\n0,0.5\n");
  TFunTable t(good.c_str(), goodY.c_str());
  ASSERT_TRUE(t.IsFitted());
  float x = 0, y = 0;
  ASSERT_EQ(t.Evaluate(15, 25, x, y), 1);
  EXPECT_FLOAT_EQ(x, (3 + 2 * 1 - 1) * 2 + 1);
  EXPECT_FLOAT_EQ(y, 4.5);

  const struct {
    const char* name;
    const char* text;
  } bad[] = {
      {"bad header", "3;10;20;1;5;5;2\n0,3\n1,2\n2,-1\n"},
      {"no coefficients", "0,0,0,0,1,1,1\n"},
      {"too many coefficients", "29,0,0,0,1,1,1\n"},
      {"a coefficient missing", "3,0,0,0,1,1,1\n0,3\n2,-1\n"},
      {"zero scale", "1,0,0,0,0,1,1\n0,3\n"},
      {"damaged value", "2,0,0,0,1,1,1\n0,3\n1,x\n"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    TDiagCapture diag;
    const std::string f = write("bad.csv", b.text);
    TMatrix coef;
    TPoint3D c(0, 0, 0), s(1, 1, 1);
    EXPECT_FALSE(ReadMapTableCsv(f.c_str(), coef, c, s));
    EXPECT_EQ(coef.GetRows(), 0);
    EXPECT_EQ(diag.Lines().size(), 1u);
    TFunTable u(f.c_str(), goodY.c_str());
    EXPECT_FALSE(u.IsFitted());
  }
  TFunTable missing(tmp.File("none.csv").c_str(), goodY.c_str());
  EXPECT_FALSE(missing.IsFitted());
}

TEST(MapFun, PixelToWorldAndBackAgree) {
  // A mildly distorted camera: pixel = f(world) with a small radial term.
  TMapFun m;
  m.SetOrder(5);
  TMatrix pixel(121, 2), world(121, 2);
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 11; ++j) {
      const int k = i * 11 + j;
      const double wx = 2.0 * i - 10, wy = 2.0 * j - 10, r2 = wx * wx + wy * wy;
      world[k][0] = wx, world[k][1] = wy;
      pixel[k][0] = 320 + 30 * wx * (1 + 2e-4 * r2);
      pixel[k][1] = 240 - 30 * wy * (1 + 2e-4 * r2);
    }
  ASSERT_EQ(m.SetTables(pixel, world), 1);
  EXPECT_EQ(m.GetOrder(), 5);
  for (float wx = -9; wx <= 9; wx += 1.5f) {
    float px = 0, py = 0, bx = 0, by = 0;
    ASSERT_EQ(m.T2DToScr(wx, 3.25f, px, py), 1);
    ASSERT_EQ(m.TScrTo2D(px, py, bx, by), 1);
    EXPECT_NEAR(bx, wx, 2e-4);
    EXPECT_NEAR(by, 3.25f, 2e-4);
    int ix = 0, iy = 0;
    m.T2DToScr(wx, 3.25f, ix, iy);
    EXPECT_EQ(ix, static_cast<int>(px + 0.5f));
  }
  EXPECT_EQ(ChangeFileExt("/a.b/map.scn", ".S2W"), "/a.b/map.S2W");
  EXPECT_EQ(ChangeFileExt("/a.b/Meskora", ".W2S"), "/a.b/Meskora.W2S");
}
