/*
 * Builds pictures with known geometry, turns them into pixel-to-world tables and checks the maps,
 * the renderings and the calibration bytes against numbers worked out here. A table gets its maps
 * from a resolution, from a grid counted in its picture, or from collected positions; the list
 * then renders it or sends it through a save and a load. Refused input is judged by taking the
 * table's state before the call and comparing it exactly afterwards. Progress hooks, the settings
 * folder and the colour lookup's state are shared by the whole process, so the helpers and tests
 * reset them around their use.
 */
#include "imaging/imgtabs.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/progress.h"
#include "geometry/base/solid.h"
#include "imaging/tests/synthetic_grids.h"
#include "platform/diag/diagnostics.h"
#include "platform/ini/settingsfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"

namespace {

namespace fs = std::filesystem;

// Owns one fresh folder for the life of a test and removes it with its contents on leaving scope,
// also when an ASSERT returns early. A copy would delete the folder twice, so keep it as a plain
// local.
struct TTempDir {
  fs::path dir;
  TTempDir() {
    // A writable array, because mkdtemp replaces the six X characters in place; a pointer to a
    // string literal could not be changed.
    char tmpl[] = "/tmp/imgtabs_test_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TTempDir() {
    // The error_code form reports a failed removal without throwing, which must not happen in a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
};

// Binary mode keeps the bytes as stored, so the result can be compared with GoldenFile. A file
// that cannot be opened gives an empty string, which then fails the comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A colour picture whose every pixel differs from its neighbours.
TBmp24 Pattern(int w, int h) {
  TBmp24 p(w, h, 0);
  // A step in x adds 37, 5 and 1 to the channels, a step in y adds 11, 71 and 1, modulo 256. Pixel
  // (1, 0) is (37, 5, 1) and pixel (0, 1) is (11, 71, 1), so a lookup that is off by one pixel or
  // swaps the axes shows as a wrong colour.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Rows()[y][x] = TRGBPixel((x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x + y) & 255);
  return p;
}

TBmp24 FromGrey(const TImg& g) {
  TBmp24 c;
  GrayToRgb(c, g);
  return c;
}

// Adds a table with world size rx by ry per pixel. Tests go on using the returned pointer after
// adding further tables, so the list has to keep its tables at fixed addresses.
TImgTab* AddLinear(TImgTabs& tabs, int w, int h, float rx, float ry) {
  TImgTab* t = tabs.AddTable();
  t->Picture = Pattern(w, h);
  // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a function
  // that returns a pointer.
  EXPECT_EQ(t->SetResolution(rx, ry), 1);
  return t;
}

// Little-endian fields, written independently of the code under test.
struct TBytes {
  std::string s;
  // The cast to uint16_t wraps negative values to two's complement: -6 becomes 0xFFFA and is
  // written as the bytes FA FF.
  void I16(int v) {
    const uint16_t u = static_cast<uint16_t>(v);
    s.push_back(static_cast<char>(u & 255));
    s.push_back(static_cast<char>(u >> 8));
  }
  void U32(uint32_t u) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((u >> (8 * k)) & 255));
  }
  // bit_cast hands over the IEEE bit pattern unchanged, so floats and doubles go through the same
  // shifting as integers and the output does not depend on the host's byte order.
  void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }
  void F64(double d) {
    const uint64_t u = std::bit_cast<uint64_t>(d);
    for (int k = 0; k < 8; ++k) s.push_back(static_cast<char>((u >> (8 * k)) & 255));
  }
  void U8(int v) { s.push_back(static_cast<char>(v)); }
};

// The state a refused load must leave alone.
struct THeld {
  int count;
  short threshold;
  float cell;
  unsigned char unit;
  float wx, wy;
  // Takes one probe, the world position of pixel (10, 20) in table 0, to stand for that table's
  // maps and placement. The probe starts at 0, 0, so a list whose lookup writes nothing still
  // gives a defined value.
  static THeld Of(TImgTabs& t) {
    THeld h{t.GetCount(), t.Threshold, t.GridCellSize, t.LengthUnit, 0, 0};
    t.TScrTo2D(10, 20, h.wx, h.wy, 0);
    return h;
  }
  // Floats are compared exactly on purpose: a refused load has to leave the same table, not one
  // refitted to nearly the same numbers.
  bool operator==(const THeld&) const = default;
};

// Replaces the process-wide progress hooks while it lives and notes the steps of each loop under
// the loop's name. The hooks capture this, so an instance must stay where it was built, and two of
// them must not overlap because each resets the shared record.
struct TProgressHooks {
  std::vector<std::pair<std::string, std::vector<int>>> loops;
  int cancelAt = -1;  // the step that answers false
  TProgressHooks() {
    ResetProgressRecord();
    ProgressRecord().BeginHook = [this](const char* n, int, int) {
      loops.push_back({n, {}});
      return 1;
    };
    // A step belongs to the loop begun last, so a begin call has to come before it. cancelAt is
    // compared with the step number inside a loop, not with a running total, and -1 matches no
    // step of the loops tested here.
    ProgressRecord().StepHook = [this](int i, const char*) {
      loops.back().second.push_back(i);
      return i != cancelAt;
    };
  }
  ~TProgressHooks() { ResetProgressRecord(); }
};

}  // namespace

// ---- single tables -----------------------------------------------------------

TEST(ImgCalTab, LinearTableOfAPicture) {
  TImgTabs tabs;
  TImgTab* t = AddLinear(tabs, 640, 480, 0.05f, 0.04f);
  EXPECT_EQ(t->Columns, 6);
  EXPECT_EQ(t->Rows, 6);
  // Six points a side have five gaps: 639 / 5 truncates to 127 and 479 / 5 to 95.
  EXPECT_EQ(t->Dx, 127);
  EXPECT_EQ(t->Dy, 95);
  EXPECT_EQ(t->PixelPoints.GetRows(), 36);
  float wx = 0, wy = 0;
  ASSERT_EQ(t->TScrTo2D(0, 0, wx, wy), 1);
  EXPECT_NEAR(wx, 0, 1e-4);
  // Row 479 is world y 0, so row 0 lies at 479 * 0.04 = 19.16 and row 200 at 279 * 0.04 = 11.16.
  // Column 300 gives 300 * 0.05 = 15.
  EXPECT_NEAR(wy, 479 * 0.04f, 1e-4);  // world y grows upward
  ASSERT_EQ(t->TScrTo2D(300, 200, wx, wy), 1);
  EXPECT_NEAR(wx, 15, 1e-4);
  EXPECT_NEAR(wy, 279 * 0.04f, 1e-4);

  // Too small, or no size per pixel: no table, and nothing changed.
  const struct {
    int w, h;
    float rx, ry;
  } refused[] = {{5, 100, 1, 1}, {100, 5, 1, 1}, {100, 100, 0, 1}, {100, 100, 1, 0}};
  // Five pixels are one too few for six distinct sample points along a side, while MakeFileTables
  // shows that 6 x 6 is enough. A zero size per pixel would put all points of a direction at one
  // world coordinate.
  for (const auto& r : refused) {
    TImgTab u;
    u.Picture = Pattern(r.w, r.h);
    EXPECT_EQ(u.SetResolution(r.rx, r.ry), 0);
    EXPECT_FALSE(u.WorldToPixel.IsFitted());
  }
  // The refusal is repeated on a table that is already fitted. The picture is now 5 x 5, yet pixel
  // (300, 200) still maps through the earlier fit, so the maps do not depend on the picture held.
  t->Picture = Pattern(5, 5);
  EXPECT_EQ(t->SetResolution(1, 1), 0);
  ASSERT_EQ(t->TScrTo2D(300, 200, wx, wy), 1);
  EXPECT_NEAR(wx, 15, 1e-4);
}

TEST(ImgCalTab, MapOrderFromThePointCount) {
  const struct {
    int n, result, order;
  } cases[] = {{8, 0, 5}, {9, 2, 2}, {24, 2, 2}, {25, 3, 3}, {35, 3, 3}, {36, 5, 5}, {500, 5, 5}};
  // The cases sit on both sides of each threshold: below 9 points the result is 0 and a new table
  // keeps its order 5, from 9 it is order 2, from 25 order 3 and from 36 order 5. The
  // pixel-to-world map has to carry the same order as the table.
  for (const auto& c : cases) {
    TImgTab t;
    EXPECT_EQ(t.ChooseMapOrder(c.n), c.result) << c.n;
    EXPECT_EQ(t.GetOrder(), c.order) << c.n;
    EXPECT_EQ(t.PixelToWorld.GetOrder(), c.order) << c.n;
  }
}

TEST(ImgCalTab, MapPositionMovesTheTableInTheWorld) {
  TImgTabs tabs;
  TImgTab* t = AddLinear(tabs, 200, 100, 0.1f, 0.1f);
  // Ties pixel (50, 40) to world (100, -30) by an offset and keeps the scale. At 0.1 per pixel,
  // world x 100.5 is then five pixels further right, at 55.
  ASSERT_EQ(t->SetMapPos(50, 40, 100, -30), 1);
  float wx = 0, wy = 0, px = 0, py = 0;
  t->TScrTo2D(50, 40, wx, wy);
  EXPECT_NEAR(wx, 100, 1e-4);
  EXPECT_NEAR(wy, -30, 1e-4);
  t->T2DToScr(100.5f, -30, px, py);
  EXPECT_NEAR(px, 55, 1e-3);
  EXPECT_NEAR(py, 40, 1e-3);
  // The table as the core's seam (world canvas, pick map) moves with it.
  TImgTabSeam* seam = t;
  seam->T2DToScr(100, -30, px, py);
  EXPECT_NEAR(px, 50, 1e-3);
  // Cleared: back where the fit put the world origin.
  t->ClearMapPos();
  // Without the offset, pixel 50 is again at 50 * 0.1 = 5. World (0, 0) belongs to the bottom row,
  // which is 99 for a height of 100.
  EXPECT_EQ(t->OffsetX, 0);
  t->TScrTo2D(50, 40, wx, wy);
  EXPECT_NEAR(wx, 5, 1e-4);
  EXPECT_NEAR(t->RefPixelY, 99, 1e-3);  // the pixel of world (0, 0)
}

TEST(ImgCalTab, FailedFitsKeepThePreviousTable) {
  TImgTabs tabs;
  TImgTab* t = AddLinear(tabs, 200, 100, 0.1f, 0.1f);
  float bx = 0, by = 0;
  t->TScrTo2D(77, 33, bx, by);
  TMatrix pixel(30, 2), world(30, 2);  // every point on one line
  // The points (0, 0), (1, 1) up to (29, 29) span one direction only, so the equations of a
  // polynomial in x and y are singular although 30 points would be enough by count.
  for (int i = 0; i < 30; ++i) pixel[i][0] = pixel[i][1] = world[i][0] = world[i][1] = i;
  EXPECT_EQ(t->SetTables(pixel, world), 0);
  EXPECT_EQ(t->SetUnitScale(0, 1), 0);
  EXPECT_EQ(t->PixelPoints.GetRows(), 36);
  float ax = 0, ay = 0;
  t->TScrTo2D(77, 33, ax, ay);
  // Exact equality, because a failed fit has to leave the old coefficients in place rather than
  // restore similar ones.
  EXPECT_EQ(ax, bx);
  EXPECT_EQ(ay, by);
}

TEST(ImgCalTab, AxisAndUnitScaleReexpressTheWorld) {
  TImgTabs tabs;
  TImgTab* t = AddLinear(tabs, 200, 100, 0.1f, 0.1f);
  float wx = 0, wy = 0;
  t->TScrTo2D(150, 20, wx, wy);  // (15, 7.9)
  // A coordinate system turned by 90 degrees and moved by (1, 2).
  TMatrix a(4, 4);
  a.Identity();
  // Points are row vectors here: rows 0 and 1 are the images of the x and y axes, and row 3 is the
  // shift. (15, 7.9) becomes (-7.9 + 1, 15 + 2) = (-6.9, 17), which the two checks below express
  // through wx and wy.
  a[0][0] = 0, a[0][1] = 1, a[1][0] = -1, a[1][1] = 0, a[3][0] = 1, a[3][1] = 2;
  ASSERT_EQ(t->SetAxis(a), 1);
  EXPECT_EQ(t->GetAxis()[1][0], -1);
  float nx = 0, ny = 0;
  t->TScrTo2D(150, 20, nx, ny);
  EXPECT_NEAR(nx, -wy + 1, 1e-3);
  EXPECT_NEAR(ny, wx + 2, 1e-3);
  float px = 0, py = 0;
  t->T2DToScr(nx, ny, px, py);
  EXPECT_NEAR(px, 150, 1e-2);
  EXPECT_NEAR(py, 20, 1e-2);

  // Changing the unit of the list rescales the world of its tables, including the axis just set:
  // (-6.9, 17) becomes about (-0.272, 0.669), and the size per pixel shrinks by the same 25.4.
  tabs.SetLengthUnit(unINCH);  // millimetres to inches
  EXPECT_EQ(tabs.LengthUnit, unINCH);
  float ix = 0, iy = 0;
  t->TScrTo2D(150, 20, ix, iy);
  EXPECT_NEAR(ix, nx / 25.4, 1e-4);
  EXPECT_NEAR(iy, ny / 25.4, 1e-4);
  EXPECT_NEAR(t->ResolutionX, 0.1 / 25.4, 1e-7);

  TImgTab fresh;
  EXPECT_EQ(fresh.SetAxis(a), 0);  // not fitted
}

// ---- counted grids -------------------------------------------------------------

namespace {
// A counted table maps every grid point to its world point within the
// pixel -> world report's largest residual and back within the world ->
// pixel one; pixels between the grid points go to the world and back to
// where they were.
void ExpectCountedTable(TImgTab& t, float cell) {
  const int n = t.Columns * t.Rows;
  ASSERT_GT(n, 3);
  ASSERT_EQ(t.PixelPoints.GetRows(), n);
  // The residuals are worked out before Max is read, since they set the tolerances for the rest of
  // the check.
  t.PixelToWorld.ComputeErrors();
  t.WorldToPixel.ComputeErrors();
  const float s2w = std::max(t.PixelToWorld.Max.x, t.PixelToWorld.Max.y);
  const float w2s = std::max(t.WorldToPixel.Max.x, t.WorldToPixel.Max.y);
  // Assumes grids drawn at 40 pixels per cell, so 0.1 pixel is cell / 400 in the world: 0.005 for
  // a cell of 2. A picture with another spacing needs another factor here and in the loops below.
  EXPECT_LT(s2w, 0.1 * cell / 40);  // a tenth of a pixel in world units
  EXPECT_LT(w2s, 0.1);
  for (int i = 0; i < t.Columns; ++i)
    for (int j = 0; j < t.Rows; ++j) {
      // Points are stored column by column with j running down the picture, while world y runs up,
      // hence Rows - 1 - j. With 5 rows and a cell of 2, j = 0 is at world y 8 and j = 4 at 0.
      const int k = i * t.Rows + j;
      const float px = static_cast<float>(t.PixelPoints[k][0]);
      const float py = static_cast<float>(t.PixelPoints[k][1]);
      float wx = 0, wy = 0, bx = 0, by = 0;
      ASSERT_EQ(t.TScrTo2D(px, py, wx, wy), 1);
      EXPECT_LE(std::fabs(wx - i * cell), s2w + 1e-5);
      EXPECT_LE(std::fabs(wy - (t.Rows - 1 - j) * cell), s2w + 1e-5);
      ASSERT_EQ(t.T2DToScr(i * cell, (t.Rows - 1 - j) * cell, bx, by), 1);
      EXPECT_LE(std::fabs(bx - px), w2s + 1e-4);
      EXPECT_LE(std::fabs(by - py), w2s + 1e-4);
    }
  const float x0 = static_cast<float>(t.PixelPoints[0][0]);
  const float y0 = static_cast<float>(t.PixelPoints[0][1]);
  // Steps of 23 and 29 pixels do not divide the 40 pixel cell, so the samples fall at changing
  // places between the grid points. The tolerance turns the world residual into pixels by 40 /
  // cell and adds the residual of the way back.
  for (float dx = 5; dx < (t.Columns - 1) * 40; dx += 23)
    for (float dy = 7; dy < (t.Rows - 1) * 40; dy += 29) {
      float wx = 0, wy = 0, bx = 0, by = 0;
      t.TScrTo2D(x0 + dx, y0 + dy, wx, wy);
      t.T2DToScr(wx, wy, bx, by);
      EXPECT_NEAR(bx, x0 + dx, s2w * 40 / cell + w2s + 1e-3);
      EXPECT_NEAR(by, y0 + dy, s2w * 40 / cell + w2s + 1e-3);
    }
}
}  // namespace

TEST(ImgCalTab, TableCountedFromALineGrid) {
  TGridSpec g;
  g.angleDeg = 2.5;
  g.noise = 8;
  g.cx = 203.3;
  g.cy = 148.6;
  TImgTabs tabs;
  TImgTab* t = tabs.AddTable();
  t->Picture = FromGrey(LineGridPicture(g));
  // The scope has to exist before the count, because counting with an image ends in a message box.
  // The script answers that box, and a dialog that was not scripted fails the test through
  // OnUnexpected instead of waiting for a user.
  TScriptedDialogsScope dialogs;
  dialogs->OnUnexpected = [](const std::string& w) { ADD_FAILURE() << w; };
  dialogs->ExpectShowMessage();
  TImage image;
  ASSERT_EQ(t->CountGridTable(2.0f, 125, &image, 0), 1);
  EXPECT_TRUE(dialogs->AllAnswersUsed());
  EXPECT_EQ(dialogs->LastCall().Text, "OK");
  EXPECT_EQ(t->GetOrder(), 5);  // 70 and more points
  ExpectCountedTable(*t, 2.0f);
  // The marks: a red dot on the first point.
  const int x = static_cast<int>(t->PixelPoints[0][0]), y = static_cast<int>(t->PixelPoints[0][1]);
  // TColor holds red in its lowest byte, so 0x0000FF is red and not blue.
  EXPECT_EQ(image.Canvas()->Pixel(x, y), TColor(0x0000FF));
}

TEST(ImgCalTab, TableCountedFromACircleGrid) {
  TGridSpec g;
  g.angleDeg = -1.5;
  g.noise = 10;
  g.cx = 41.7;
  g.cy = 48.2;
  g.columns = 8;
  g.rows = 6;
  TImgTabs tabs;
  TImgTab* t = tabs.AddTable();
  t->Picture = FromGrey(CircleGridPicture(g));
  // A null image draws no marks. The 8 x 6 = 48 centres are above the 36 needed for order 5.
  ASSERT_EQ(t->CountGridTableCircle(5.0f, 125, nullptr), 1);
  EXPECT_EQ(t->Columns, 8);
  EXPECT_EQ(t->Rows, 6);
  EXPECT_EQ(t->GetOrder(), 5);
  ExpectCountedTable(*t, 5.0f);
}

TEST(ImgCalTab, GridOfThreePointsOrFewerLeavesTheTable) {
  TImgTabs tabs;
  TImgTab* t = AddLinear(tabs, 100, 80, 1, 1);
  TImg cross(100, 80, 0);  // one crossing only
  // Bars three pixels wide centred on row 40 and column 50 give exactly one crossing, well short
  // of the four points a table needs.
  for (int x = 5; x < 95; ++x) cross.Rows()[40][x] = cross.Rows()[41][x] = cross.Rows()[39][x] = 255;
  for (int y = 5; y < 75; ++y) cross.Rows()[y][50] = cross.Rows()[y][51] = cross.Rows()[y][49] = 255;
  t->Picture = FromGrey(cross);
  EXPECT_EQ(t->CountGridTable(1, 100, nullptr, 0), 0);
  EXPECT_EQ(t->PixelPoints.GetRows(), 36);  // still the linear table
  // A cell size of zero is refused as well, because it would put the whole grid on one world
  // point.
  EXPECT_EQ(t->CountGridTable(0, 100, nullptr, 0), 0);
}

namespace {
// The sample workpiece of a first start as the camera sees it: a dark
// machined plate with chamfered corners, a notch, bored holes and two slots
// on a bright ground, slightly blurred, with sensor noise.
TImg SamplePlate() {
  const int w = 800, h = 600;
  const double poly[][2] = {{120, 90},  {660, 90},  {690, 120}, {690, 250}, {640, 250}, {640, 350},
                            {690, 350}, {690, 480}, {660, 510}, {120, 510}, {90, 480},  {90, 120}};
  const int np = sizeof poly / sizeof poly[0];
  // Even-odd test: each edge that crosses the height y to the right of x flips the answer.
  // Comparing the two ends with a strict greater-than skips horizontal edges, so the division
  // never sees a zero height, and counts a vertex shared by two edges once.
  auto inPlate = [&](double x, double y) {
    bool in = false;
    for (int i = 0, j = np - 1; i < np; j = i++)
      if ((poly[i][1] > y) != (poly[j][1] > y) &&
          x < (poly[j][0] - poly[i][0]) * (y - poly[i][1]) / (poly[j][1] - poly[i][1]) + poly[i][0])
        in = !in;
    return in;
  };
  const double holes[][3] = {{200, 190, 45}, {200, 410, 45}, {470, 300, 70}, {590, 160, 25}, {590, 440, 25}};
  auto inHole = [&](double x, double y) {
    for (const auto& c : holes)
      if (std::hypot(x - c[0], y - c[1]) <= c[2]) return true;
    for (double sy : {180.0, 420.0})  // slots with round ends
      if (std::fabs(y - sy) <= 20 && x >= 290 && x <= 410) {
        // Clamping x to 310..390 finds the nearest point on the slot's centre line, and a radius
        // of 20 around it rounds the ends. At (292, sy + 10) the nearest point is 310, the
        // distance hypot(18, 10) = 20.6, so the point is plate.
        const double ex = std::clamp(x, 310.0, 390.0);
        if (std::hypot(x - ex, y - sy) <= 20) return true;
      }
    return false;
  };
  TImg sharp(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) sharp.Rows()[y][x] = inPlate(x, y) && !inHole(x, y) ? 58 : 231;
  TImg img(w, h, 0);
  // A fixed seed, so that a picture that is refused in one run is the same picture in the next.
  synthetic_detail::TNoise noise(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A 3 x 3 mean read from the sharp picture, so pixels already blurred do not feed into their
      // neighbours. Clamped indices repeat the border pixel, which keeps nine samples everywhere
      // and the divisor 9 right.
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          sum += sharp.Rows()[std::clamp(y + dy, 0, h - 1)][std::clamp(x + dx, 0, w - 1)];
      img.Rows()[y][x] = static_cast<unsigned char>(std::clamp(sum / 9.0 + 4 * noise.Next(), 0.0, 255.0));
    }
  return img;
}

TImg RandomTexture(int w, int h) {
  TImg img(w, h, 0);
  synthetic_detail::TNoise noise(11);
  // One value per block of 8 x 8 pixels, with spare columns and rows for sizes that 8 does not
  // divide. The row stride w / 8 + 2, 82 for a width of 640, has to match the one in the lookup
  // below.
  std::vector<double> coarse(static_cast<size_t>((w / 8 + 2) * (h / 8 + 2)));
  for (double& v : coarse) v = noise.Next();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = coarse[static_cast<size_t>(y / 8) * (w / 8 + 2) + x / 8];
      img.Rows()[y][x] = static_cast<unsigned char>(std::clamp(128 + 60 * v + 20 * noise.Next(), 0.0, 255.0));
    }
  return img;
}

TImg TurnedLineGrid(double deg, int w = 640, int h = 480, double spacing = 50) {
  TGridSpec g;
  g.width = w, g.height = h, g.spacing = spacing, g.angleDeg = deg, g.noise = 3;
  // The centre lies between pixels, at (318.4, 241.7) for 640 x 480, so lines do not coincide with
  // pixel columns or rows even without a turn.
  g.cx = w / 2 - 1.6, g.cy = h / 2 + 1.7;
  return LineGridPicture(g);
}

TImg TurnedCircleGrid(double deg, int w = 640, int h = 480, double spacing = 45) {
  TGridSpec g;
  g.width = w, g.height = h, g.spacing = spacing, g.radius = spacing / 4, g.angleDeg = deg, g.noise = 4;
  g.cx = spacing * 1.5 + 2.8, g.cy = spacing * 1.3 + 2.3;
  // The count is what fits after taking three spacings off, cut to a whole number: (640 - 135) /
  // 45 gives 11 columns and (480 - 135) / 45 gives 7 rows.
  g.columns = static_cast<int>((w - 3 * spacing) / spacing);
  g.rows = static_cast<int>((h - 3 * spacing) / spacing);
  return CircleGridPicture(g);
}
}  // namespace

// Pictures the counting cannot explain as a grid are refused: the table
// held stays as it was, nothing says "OK", and the reason is there.
TEST(ImgCalTab, PicturesThatAreNoGridAreRefusedWithTheirReason) {
  TImg oneCross(100, 80, 0);
  for (int x = 5; x < 95; ++x) oneCross.Rows()[39][x] = oneCross.Rows()[40][x] = oneCross.Rows()[41][x] = 255;
  for (int y = 5; y < 75; ++y) oneCross.Rows()[y][49] = oneCross.Rows()[y][50] = oneCross.Rows()[y][51] = 255;
  enum { Lines, InvertedLines, Circles };
  const struct {
    const char* name;
    TImg picture;
    int kind;
    const char* reason;  // a part of the reason; null: any
  } cases[] = {
      {"sample plate, lines", SamplePlate(), Lines, nullptr},
      {"sample plate, dark lines", SamplePlate(), InvertedLines, nullptr},
      {"sample plate, circles", SamplePlate(), Circles, nullptr},
      {"random texture, lines", RandomTexture(640, 480), Lines, nullptr},
      {"random texture, dark lines", RandomTexture(640, 480), InvertedLines, nullptr},
      {"random texture, circles", RandomTexture(640, 480), Circles, nullptr},
      {"one crossing", oneCross, Lines, "Too few grid points"},
      {"line grid turned 4 degrees", TurnedLineGrid(4), Lines, "align the plate"},
      {"line grid turned -6 degrees", TurnedLineGrid(-6), Lines, "align the plate"},
      {"circle grid turned 5.5 degrees", TurnedCircleGrid(5.5), Circles, "align the plate"},
      {"circle grid turned 8 degrees", TurnedCircleGrid(8), Circles, "align the plate"},
      // Large pictures of fine grids: the lines drift by their spacing
      // across the picture, within the turn a small picture may have.
      {"fine line grid turned 2.2 degrees", TurnedLineGrid(2.2, 1280, 960, 40), Lines, "align the plate"},
      {"fine circle grid turned 2.5 degrees", TurnedCircleGrid(2.5, 1280, 960, 40), Circles,
       "align the plate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImgTabs tabs;
    // Each case starts from a known linear table of 36 points with the size of its picture.
    // Without a table held before, a refusal and an emptied table could not be told apart.
    TImgTab* t = AddLinear(tabs, c.picture.GetWidth(), c.picture.GetHeight(), 0.05f, 0.05f);
    t->Picture = FromGrey(c.picture);
    float wx0 = 0, wy0 = 0;
    tabs.TScrTo2D(123, 45, wx0, wy0, 0);
    TScriptedDialogsScope dialogs;
    // No answer is scripted here, so a message box raised by the counting fails the case under its
    // name.
    dialogs->OnUnexpected = [](const std::string& w) { ADD_FAILURE() << w; };
    TImage image;
    const int r = c.kind == Circles ? tabs.CountTableCircle(&image) : tabs.CountTable(&image, c.kind == InvertedLines);
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(tabs.LastError().empty());
    // The list has to pass on the reason of the table that failed, as callers of the list read
    // only the list's own text.
    EXPECT_EQ(tabs.LastError(), t->LastError());
    if (c.reason) EXPECT_NE(tabs.LastError().find(c.reason), std::string::npos) << tabs.LastError();
    EXPECT_EQ(t->PixelPoints.GetRows(), 36);  // still the linear table
    float wx = 0, wy = 0;
    tabs.TScrTo2D(123, 45, wx, wy, 0);
    EXPECT_EQ(wx, wx0);
    EXPECT_EQ(wy, wy0);
  }
  // Points that are no grid, laid out as one.
  TMatrix lattice(16, 2);
  // Column by column, 20 apart: index 6 is column 1, row 2, at (20, 40). Moving it down by 9,
  // almost half a spacing, breaks the even spacing while the count stays right.
  for (int k = 0; k < 16; ++k) lattice[k][0] = 20.0 * (k / 4), lattice[k][1] = 20.0 * (k % 4);
  EXPECT_EQ(GridPointsProblem(lattice, 4, 4), "");
  TMatrix shifted(lattice);
  shifted[6][1] += 9;
  EXPECT_NE(GridPointsProblem(shifted, 4, 4).find("not evenly spaced"), std::string::npos);
  // 8 x 2 also makes 16 points, so this refusal comes from having two rows and not from the total.
  // 5 x 3 makes 15 and fails on the total.
  EXPECT_NE(GridPointsProblem(lattice, 8, 2).find("Too few"), std::string::npos);
  EXPECT_NE(GridPointsProblem(lattice, 5, 3).find("do not form a grid of 5 x 3"), std::string::npos);
}

// The counted crossings and centres, against the drawn ones: within 0.05
// pixels at every turn the counting takes, blurred or sharp, with noise.
TEST(ImgCalTab, CountedPointsLieOnTheDrawnGrid) {
  const struct {
    double deg, blur, noise;
  } lineCases[] = {{0, 0, 3},   {0, 1.5, 3},   {1.2, 1, 3},   {1.5, 1.5, 3}, {2, 1, 3},
                   {2.5, 1.5, 3}, {2.9, 0, 3}, {2.9, 1.5, 3}, {-2.9, 1, 3}, {1.5, 1.5, 8},
                   {-2.9, 1.5, 8}};
  for (const auto& c : lineCases) {
    SCOPED_TRACE(testing::Message() << "lines turned " << c.deg << ", blur " << c.blur << ", noise "
                                    << c.noise);
    TGridSpec g;
    g.width = 640, g.height = 480, g.spacing = 50, g.halfWidth = 1.6, g.angleDeg = c.deg;
    g.blur = c.blur, g.noise = c.noise, g.fine = true, g.cx = 318.4, g.cy = 241.7;
    TImgTabs tabs;
    TImgTab* t = tabs.AddTable();
    t->Picture = FromGrey(LineGridPicture(g));
    ASSERT_EQ(t->CountGridTable(1.0f, 125, nullptr, 0), 1) << t->LastError();
    EXPECT_GE(t->Columns * t->Rows, 60);
    double worst = 0;
    // The distance to the nearest true point exposes a false or shifted point but not a missing
    // one, which is why the number of points is checked as well.
    for (int k = 0; k < t->PixelPoints.GetRows(); ++k)
      worst = std::max(worst, DistanceToGrid(g, t->PixelPoints[k][0], t->PixelPoints[k][1]));
    EXPECT_LT(worst, 0.05);
  }
  // Turns up to 4.4 degrees are taken here, and the refusals above begin at 5.5 for circles in
  // pictures of this size. For lines the pair is 2.9 and 4. Changing a limit in the counting has
  // to stay between these values or move the cases.
  for (double deg : {0.0, 2.0, -3.0, 4.4}) {
    SCOPED_TRACE(testing::Message() << "circles turned " << deg);
    TGridSpec g;
    g.width = 640, g.height = 480, g.spacing = 45, g.radius = 11, g.angleDeg = deg, g.noise = 4;
    g.blur = 1, g.cx = 70.3, g.cy = 60.8, g.columns = 12, g.rows = 8;
    TImgTabs tabs;
    TImgTab* t = tabs.AddTable();
    t->Picture = FromGrey(CircleGridPicture(g));
    ASSERT_EQ(t->CountGridTableCircle(1.0f, 125, nullptr), 1) << t->LastError();
    EXPECT_EQ(t->Columns * t->Rows, 96);
    double worst = 0;
    for (int k = 0; k < t->PixelPoints.GetRows(); ++k)
      worst = std::max(worst, DistanceToGrid(g, t->PixelPoints[k][0], t->PixelPoints[k][1]));
    EXPECT_LT(worst, 0.05);
  }
}

TEST(ImgCalTab, TableFromCollectedPositions) {
  // Positions of an affine camera: pixel = (320 + 20 x, 240 - 20 y).
  // A side x side lattice of stage positions, slightly irregular; 8 is the
  // 3 x 3 lattice without its centre.
  auto positions = [](int n) {
    // lround keeps a square root that comes out slightly below a whole number from losing a row.
    // For 8 the side is 3 and the loop leaves out i = j = 1.
    const int side = n == 8 ? 3 : static_cast<int>(std::lround(std::sqrt(n)));
    TTabPoses p;
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) {
        if (n == 8 && i == 1 && j == 1) continue;
        const float x = static_cast<float>(3 * i - 7.5 + 0.1 * j);
        const float y = static_cast<float>(3 * j - 4.5 + 0.05 * i);
        p.Add(TTabPos(x, y, 320 + 20 * x, 240 - 20 * y));
      }
    return p;
  };
  const struct {
    int n, order;
  } cases[] = {{8, 5}, {9, 2}, {36, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    TImgTabs tabs;
    TImgTab* t = tabs.AddTable();
    t->Picture = Pattern(640, 480);
    TTabPoses p = positions(c.n);
    // Eight positions are below the smallest count that chooses an order, so order 5 stays, whose
    // 21 terms they cannot determine. The list then interpolates 100 pairs between four corner
    // positions. The camera is affine, so this interpolation adds no error and world (1, 2) still
    // lands on (340, 200).
    ASSERT_EQ(tabs.CountTable(p), 1);
    EXPECT_EQ(t->GetOrder(), c.order);
    // Fewer than the order's terms: the 10 x 10 lattice between the corners.
    EXPECT_EQ(t->PixelPoints.GetRows(), c.n < 21 && c.n < 9 ? 100 : c.n);
    float px = 0, py = 0;
    t->T2DToScr(1, 2, px, py);
    EXPECT_NEAR(px, 340, 1e-2);
    EXPECT_NEAR(py, 200, 1e-2);
  }
  // Too few positions that do not surround their centre: no table.
  TTabPoses oneSide;
  // The x values 0 to 5 have their centre at (2.5, 0) and no position has a y below it, so two of
  // the four quadrants around the centre have no corner.
  for (int k = 0; k < 6; ++k) oneSide.Add(TTabPos(k, 0, k, 0));
  TImgTabs tabs;
  tabs.AddTable()->Picture = Pattern(64, 48);
  EXPECT_EQ(tabs.CountTable(oneSide), 0);
  EXPECT_FALSE(tabs.IsFitted());
}

TEST(TabPoses, CornersAndBilinearPose) {
  TTabPoses p;
  p.Add(TTabPos(0, 0, 0, 0));
  p.Add(TTabPos(4, 4, 40, 40));
  p.Add(TTabPos(4, -4, 40, -40));
  p.Add(TTabPos(-4, 4, -40, 40));
  p.Add(TTabPos(-3, -5, -30, -50));
  p.Add(TTabPos(-1, -1, -10, -10));
  TTabPoses c;
  // One corner per quadrant, the position farthest out: (4, 4) wins over (0, 0) and (-3, -5) over
  // (-1, -1). The corners come back in the order of the checks below, whatever order they were
  // added in.
  ASSERT_TRUE(p.FindCorners(c));
  EXPECT_EQ(c.At(0).World.x, 4);   // x >= 0, y >= 0
  EXPECT_EQ(c.At(1).World.y, -4);  // x >= 0, y < 0
  EXPECT_EQ(c.At(2).World.x, -4);  // x < 0, y >= 0
  EXPECT_EQ(c.At(3).World.y, -5);  // x < 0, y < 0, the farther one
  EXPECT_NEAR(p.Centroid.World.x, 0, 1e-6);
  const TTabPos mid = BilinearPose(0.5f, 0.25f, c);
  // Half way across and a quarter of the way towards the corners with y < 0: the weights are 0.5 *
  // 0.75 and 0.5 * 0.25 on each side. The terms 15 + 5 - 15 - 3.75 add up to 1.25.
  EXPECT_FLOAT_EQ(mid.Pixel.x, 0.375f * 40 + 0.125f * 40 + 0.375f * -40 + 0.125f * -30);
  TTabPoses three;
  // Three positions cannot fill four quadrants, so there are no corners.
  for (int k = 0; k < 3; ++k) three.Add(TTabPos(k, k, k, k));
  EXPECT_FALSE(three.FindCorners(c));
}

// ---- the list ------------------------------------------------------------------

TEST(ImgTabs, ColoursAndRenderingAcrossTables) {
  // Clears what ColourAt carries over between calls, so the answers do not depend on a test that
  // ran earlier.
  ResetColourAtIndex();
  TImgTabs tabs;
  TImgTab* a = AddLinear(tabs, 40, 30, 1, 1);
  TImgTab* b = AddLinear(tabs, 40, 30, 1, 1);
  // The second picture is 40 pixels wide at 1 per pixel, so it covers world x 100 to 139 and
  // leaves a gap after the first, which ends at 39.
  b->SetMapPos(0, 29, 100, 0);  // b's bottom-left pixel at world (100, 0)
  tabs.WorldRange();
  EXPECT_NEAR(tabs.GetWorldRect().right, 139, 1e-3);
  EXPECT_EQ(tabs.ColourAt(70, 10), TRGBPixel(0, 0, 0));  // between the two
  // World 10.2 falls in column 10, and world y 5 is five rows above the bottom row 29, that is row
  // 24. In the second table world x 110 is column 10 again, so both checks read the same pixel
  // position of different tables.
  EXPECT_EQ(tabs.ColourAt(10.2f, 5), a->Picture.Rows()[24][10]);
  EXPECT_EQ(tabs.ColourAt(110, 5), b->Picture.Rows()[24][10]);
  // A single table answers wherever its picture reaches, range or not.
  TImgTabs one;
  TImgTab* c = AddLinear(one, 40, 30, 1, 1);
  c->WorldRect = mTRect();
  EXPECT_EQ(one.ColourAt(10, 5), c->Picture.Rows()[24][10]);

  // 220 columns of 0.7 from -5 reach 148.3, so the rendering covers both tables, the gap and a
  // margin.
  std::unique_ptr<TBmp24> pic(tabs.RenderWorld(-5, -3, 0.7f, 220, 50, true));
  ASSERT_TRUE(pic);
  int fromA = 0, fromB = 0;
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 220; ++j) {
      const float wx = -5 + 0.7f * j, wy = -3 + 0.7f * i;
      const TRGBPixel want = tabs.ColourAt(wx, wy);
      ASSERT_EQ(pic->Rows()[49 - i][j], want) << i << " " << j;
      // Counts non-black pixels on each side, because two pictures that are black throughout would
      // also agree pixel by pixel.
      fromA += wx < 50 && !(want == TRGBPixel(0, 0, 0));
      fromB += wx > 90 && !(want == TRGBPixel(0, 0, 0));
    }
  EXPECT_GT(fromA, 1000);
  EXPECT_GT(fromB, 1000);
  std::unique_ptr<TBmp24> blank(tabs.RenderWorld(0, 0, 1, 8, 4, false));
  // Row 2 of 4 and column 3 is world (3, 1), inside the first table's picture, and is white all
  // the same: with the last argument false the tables are not drawn.
  EXPECT_EQ(blank->Rows()[2][3], TRGBPixel(255, 255, 255));
}

namespace {
// A table of a lens with barrel distortion: a 9 x 7 grid of world points
// 2 apart, seen at about 30 pixels per unit from (cx, cy), fitted at order
// 5 (order 3 for a gentler lens).
void DistortedTable(TImgTab& t, int w, int h, double k, int order) {
  t.Picture = Pattern(w, h);
  TMatrix pixel(63, 2), world(63, 2);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 7; ++j) {
      // r2 is scaled to 1 at u = 8, v = 0. With k = 0.08 that point moves inwards by 30 * 8 * 0.08
      // = 19.2 pixels, a bend that a linear map cannot follow. Pixel y is subtracted because world
      // y grows upward.
      const double u = (i - 4) * 2.0, v = (j - 3) * 2.0, r2 = (u * u + v * v) / 64;
      pixel[i * 7 + j][0] = w / 2.0 + 30 * u * (1 - k * r2) + 0.37;
      pixel[i * 7 + j][1] = h / 2.0 - 30 * v * (1 - k * r2) - 0.21;
      world[i * 7 + j][0] = u;
      world[i * 7 + j][1] = v;
    }
  // The order is set before SetTables, which fits at the order the table has at that moment.
  t.SetOrder(order);
  ASSERT_EQ(t.SetTables(pixel, world), 1);
}

// Every pixel of a rendering, against ColourAt from the same start.
void ExpectRenderedAsEvaluated(TImgTabs& tabs, float x0, float y0, float res, int w, int h) {
  // Reset before the rendering and again before the comparison, so both start from the same lookup
  // state. Where tables overlap, the state left by one pass could otherwise change which table
  // answers in the other.
  ResetColourAtIndex();
  std::unique_ptr<TBmp24> pic(tabs.RenderWorld(x0, y0, res, w, h, true));
  ASSERT_TRUE(pic);
  ResetColourAtIndex();
  int differ = 0;
  // Row i counts from the bottom, as world y grows upward. The comparison is exact and forms its
  // coordinates as x0 + res * j; a rendering that adds up steps instead could round to a
  // neighbouring pixel.
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j)
      if (!(pic->Rows()[h - 1 - i][j] == tabs.ColourAt(x0 + res * j, y0 + res * i))) ++differ;
  EXPECT_EQ(differ, 0);
}
}  // namespace

// A rendering is worked out once and then read through its map: each one,
// the first and those after, and after every kind of change to a table,
// gives the colours the per-pixel evaluation gives.
TEST(ImgTabs, RenderingsThroughTheirMapAreThePerPixelEvaluation) {
  TImgTabs one;
  TImgTab* t = one.AddTable();
  DistortedTable(*t, 320, 240, 0.08, 5);
  one.WorldRange();
  // The rectangle and step are taken once and reused after the changes below. Asking for the same
  // rendering again is what would reveal a kept map that no longer fits its table.
  const mTRect r = one.GetWorldRect();
  const float res = (r.right - r.left) / 300;
  {
    SCOPED_TRACE("one table, first and again");
    ExpectRenderedAsEvaluated(one, r.left, r.top, res, 300, 230);
    ExpectRenderedAsEvaluated(one, r.left, r.top, res, 300, 230);
  }
  {
    SCOPED_TRACE("new pixels under the same maps");
    // The pixels are overwritten in place and the maps stay, so a rendering that had kept colours
    // instead of pixel positions would show the old picture.
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) t->Picture.Rows()[y][x] = TRGBPixel(y & 255, x & 255, (x * y) & 255);
    ExpectRenderedAsEvaluated(one, r.left, r.top, res, 300, 230);
  }
  {
    SCOPED_TRACE("moved in the world");
    t->SetMapPos(100, 80, 1.5f, -2);
    // The world range is worked out again after a move, since the lookup among several tables
    // relies on where each of them lies.
    one.WorldRange();
    ExpectRenderedAsEvaluated(one, r.left, r.top, res, 300, 230);
  }
  {
    SCOPED_TRACE("refitted at another order");
    DistortedTable(*t, 320, 240, 0.03, 3);
    ExpectRenderedAsEvaluated(one, r.left, r.top, res, 300, 230);
  }
  {
    SCOPED_TRACE("a smaller picture");
    // The maps still belong to a picture of 320 x 240, so many positions now lead outside 200 x
    // 150. They have to come out as ColourAt gives them and must not be read from the pixels.
    t->Picture = Pattern(200, 150);
    ExpectRenderedAsEvaluated(one, r.left, r.top, res, 300, 230);
  }
  {
    SCOPED_TRACE("another rectangle");
    ExpectRenderedAsEvaluated(one, r.left + 0.3f, r.top - 1, res * 0.7f, 211, 177);
  }
  TImgTabs two;
  DistortedTable(*two.AddTable(), 320, 240, 0.08, 5);
  DistortedTable(*two.AddTable(), 320, 240, 0.05, 5);
  two.Table(1)->SetMapPos(160, 120, 6, 1);  // overlapping the first
  two.WorldRange();
  const mTRect r2 = two.GetWorldRect();
  const float res2 = (r2.right - r2.left) / 400;
  {
    SCOPED_TRACE("two tables");
    ExpectRenderedAsEvaluated(two, r2.left, r2.top, res2, 400, 260);
    ExpectRenderedAsEvaluated(two, r2.left, r2.top, res2, 400, 260);
    two.Table(0)->SetMapPos(160, 120, -3, 0);
    two.WorldRange();
    ExpectRenderedAsEvaluated(two, r2.left, r2.top, res2, 400, 260);
    // Deleting the first table turns the second into index 0. A map that remembered tables by
    // index would now point at the wrong one or past the end.
    two.Delete(0);
    ExpectRenderedAsEvaluated(two, r2.left, r2.top, res2, 400, 260);
  }
  {
    SCOPED_TRACE("too large to keep its map: a band at a time");
    DistortedTable(*two.AddTable(), 320, 240, 0.08, 5);
    two.WorldRange();
    const float fine = (r2.right - r2.left) / 4200;
    ExpectRenderedAsEvaluated(two, r2.left, r2.top, fine, 4200, 4100);
  }
}

TEST(ImgTabs, RenderRectangles) {
  TImgTabs tabs;
  AddLinear(tabs, 40, 30, 0.5f, 0.5f);
  mTRect r(0, 0, 10, 4);
  float res = 0;
  // A height of 0 means it follows from the width: the step is 10 / 50 = 0.2 and 4 / 0.2 gives 20
  // rows.
  std::unique_ptr<TBmp24> p(tabs.RenderWorldRect(r, 50, 0, true, &res));
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(res, 0.2f);
  EXPECT_EQ(p->GetHeight(), 20);
  r = mTRect(0, 0, 10, 10);
  // The steps would be 10 / 20 = 0.5 across and 10 / 10 = 1 down; the larger one shows the whole
  // rectangle. 20 columns of 1 around the centre 5 widen it to -5..15, and r is changed to match.
  p.reset(tabs.RenderWorldRect(r, 20, 10, false, &res));  // the larger step, centred
  EXPECT_FLOAT_EQ(res, 1.0f);
  EXPECT_FLOAT_EQ(r.left, -5);
  EXPECT_FLOAT_EQ(r.right, 15);
  const struct {
    mTRect r;
    int w, h;
  } refused[] = {{mTRect(0, 0, 10, 10), 0, 0}, {mTRect(0, 0, 0, 0), 0, 10},
                 {mTRect(0, 0, 0, 0), 10, 0}, {mTRect(0, 0, 1e9f, 1), 0, 1}};
  // Refused are a missing size, an empty rectangle in either direction, and one that at step 1
  // would need a thousand million columns. The loop copies each case because the call may change
  // the rectangle it is given.
  for (auto c : refused) EXPECT_EQ(tabs.RenderWorldRect(c.r, c.w, c.h, true, &res), nullptr);
  mTRect z(0, 0, 3, 2);
  EXPECT_EQ(tabs.RenderWorldAtResolution(z, 0, true), nullptr);
  p.reset(tabs.RenderWorldAtResolution(z, 0.5f, false));
  EXPECT_EQ(p->GetWidth(), 6);
  EXPECT_EQ(p->GetHeight(), 4);
}

TEST(ImgTabs, CopiesAreDeepAndCountsOfAnEmptyList) {
  TImgTabs tabs;
  AddLinear(tabs, 40, 30, 1, 1);
  tabs.Threshold = 77;
  TImgTabs copy;
  AddLinear(copy, 10, 10, 1, 1);
  // The target already holds a table, so the assignment has to replace its contents and not add to
  // them.
  copy = tabs;
  ASSERT_EQ(copy.GetCount(), 1);
  EXPECT_EQ(copy.Threshold, 77);
  EXPECT_NE(copy.Table(0), tabs.Table(0));
  // Moving the copy by 50 must not show in the original, whose pixel (0, 0) stays at world x 0.
  copy.Table(0)->SetMapPos(0, 0, 50, 50);
  float wx = 0, wy = 0;
  tabs.TScrTo2D(0, 0, wx, wy, 0);
  EXPECT_NEAR(wx, 0, 1e-4);
  EXPECT_EQ(tabs.Delete(1), -1);
  EXPECT_EQ(tabs.TScrTo2D(0, 0, wx, wy, 1), 0);
  EXPECT_EQ(tabs.Delete(0), 0);
  EXPECT_EQ(tabs.GetOrder(), 3);
  EXPECT_EQ(tabs.CountTable(nullptr, 0), 0);
  EXPECT_EQ(tabs.WorldRange().right, 1);
}

TEST(ImgTabs, CountingReportsProgressToTheEnd) {
  TGridSpec g;
  g.angleDeg = 2;
  g.cx = 203.3;
  g.cy = 148.6;
  TImgTabs tabs;
  tabs.AddTable()->Picture = FromGrey(LineGridPicture(g));
  tabs.AddTable()->Picture = FromGrey(LineGridPicture(g));
  {
    TProgressHooks hooks;
    ASSERT_EQ(tabs.CountTable(nullptr, 0), 1);
    ASSERT_EQ(hooks.loops.size(), 1u);  // the grid counts run without their own
    EXPECT_EQ(hooks.loops[0].first, "CountTab");
    // Steps 0 and 1 come with the two tables, and the final 2 equals the count and marks the end.
    EXPECT_EQ(hooks.loops[0].second, (std::vector<int>{0, 1, 2}));
  }
  TProgressHooks hooks;
  hooks.cancelAt = 1;
  tabs.Table(1)->ClearMapPos();
  // Stopping at step 1 leaves the first table counted, but the result is 0 because the list was
  // not finished.
  EXPECT_EQ(tabs.CountTable(nullptr, 0), 0);  // the second table was not counted
  EXPECT_EQ(hooks.loops[0].second, (std::vector<int>{0, 1}));
}

TEST(ImgTabs, ReportsGoToTheSettingsFolder) {
  TTempDir tmp;
  SetSettingsFolder(tmp.File("settings"));
  TImgTabs tabs;
  AddLinear(tabs, 40, 30, 1, 1);
  const std::string path = MapReportPath();
  EXPECT_EQ(path, tmp.File("settings") + "/Meskora");
  // The path is a stem: the report writes one file per direction and appends .S2W for pixel to
  // world and .W2S for world to pixel.
  ASSERT_EQ(tabs.PrintReport(path.c_str()), 1);
  EXPECT_TRUE(fs::exists(path + ".S2W"));
  EXPECT_TRUE(fs::exists(path + ".W2S"));
  EXPECT_EQ(ReadFile(path + ".W2S").substr(0, 8), "Order 5,");
  SetSettingsFolder("");
}

// ---- the calibration file --------------------------------------------------------

namespace {
// One 6 x 6 table (a linear table of 0.5 x 0.25 per pixel) placed with its
// pixel (1, 2) at world (7.5, -3), threshold 123, cell 2.5, micrometres.
void MakeFileTables(TImgTabs& tabs) {
  // With 6 x 6 pixels the six sample points a side fall on every pixel, one apart. This keeps the
  // expected bytes simple enough to write out by hand.
  AddLinear(tabs, 6, 6, 0.5f, 0.25f);
  tabs.Table(0)->SetMapPos(1, 2, 7.5f, -3);
  tabs.Threshold = 123;
  tabs.GridCellSize = 2.5f;
  tabs.LengthUnit = unUM;
}

std::string GoldenFile() {
  TBytes b;
  // The header takes 8 bytes: table count, threshold and cell size. The whole file has 1301 bytes,
  // and the tests that patch it count on this layout.
  b.I16(1);
  b.I16(123);
  b.F32(2.5f);
  const TBmp24 pic = Pattern(6, 6);
  // The width is written negated and the height as it is, followed by 36 pixels of three bytes in
  // the order blue, green, red, 108 bytes in all.
  b.I16(-6);
  b.I16(6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const TRGBPixel p = pic.Rows()[y][x];
      b.U8(p.Blue), b.U8(p.Green), b.U8(p.Red);
    }
  b.U8(1);
  // Each matrix starts with its row and column count as 32-bit values, then 72 doubles, or 576
  // bytes. The world points are those of the fit, from (0, 1.25) for the first, without the map
  // position, which follows separately after the pixel points.
  b.U32(36), b.U32(2);  // world points, column by column
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) b.F64(i * 0.5f), b.F64((5 - j) * 0.25f);
  b.U32(36), b.U32(2);  // pixel points
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) b.F64(i), b.F64(j);
  b.F32(7.5f);
  b.F32(-3);
  b.I16(unUM);
  b.I16(unUM);
  return b.s;
}

void HoldTwoTables(TImgTabs& held) {
  AddLinear(held, 50, 40, 0.1f, 0.2f);
  AddLinear(held, 60, 40, 0.3f, 0.2f);
  held.Threshold = 99;
  held.GridCellSize = 4;
}
}  // namespace

TEST(ScnFile, GoldenBytesAndRoundTrip) {
  TImgTabs tabs;
  MakeFileTables(tabs);
  std::ostringstream os;
  ASSERT_EQ(tabs.SaveTable(os), 1);
  const std::string golden = GoldenFile();
  ASSERT_EQ(os.str().size(), golden.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print two long binary strings. The size
  // check before it tells a wrong layout from a wrong value.
  EXPECT_TRUE(os.str() == golden);

  TImgTabs loaded;
  // Loading starts from two other tables with other settings, so anything left over from them
  // would show in the checks.
  HoldTwoTables(loaded);
  std::istringstream is(golden);
  ASSERT_EQ(loaded.LoadTable(is), 1);
  ASSERT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded.Threshold, 123);
  EXPECT_EQ(loaded.GridCellSize, 2.5f);
  EXPECT_EQ(loaded.LengthUnit, unUM);
  TImgTab* t = loaded.Table(0);
  EXPECT_EQ(t->Picture.Rows()[4][5], Pattern(6, 6).Rows()[4][5]);
  // The picture centre is placed at the stored reference point, whatever
  // pixel held it before saving.
  float wx = 0, wy = 0;
  t->TScrTo2D(3, 3, wx, wy);
  EXPECT_NEAR(wx, 7.5, 1e-4);
  EXPECT_NEAR(wy, -3, 1e-4);
  // Pixel (5, 0) is two columns to the right of the centre (3, 3) and three rows above it: 7.5 + 1
  // and -3 + 0.75.
  t->TScrTo2D(5, 0, wx, wy);
  EXPECT_NEAR(wx, 7.5 + 2 * 0.5, 1e-4);
  EXPECT_NEAR(wy, -3 + 3 * 0.25, 1e-4);
  // And saved again, the same bytes but for the new reference point.
  t->SetMapPos(1, 2, 7.5f, -3);
  std::ostringstream again;
  ASSERT_EQ(loaded.SaveTable(again), 1);
  EXPECT_TRUE(again.str() == golden);
}

TEST(ScnFile, WorldPointsAreStoredInTheIdentitySystem) {
  TImgTabs tabs;
  MakeFileTables(tabs);
  TMatrix a(4, 4);
  a.Identity();
  a[3][0] = 100;
  tabs.SetAxis(a);
  std::ostringstream os;
  ASSERT_EQ(tabs.SaveTable(os), 1);
  const std::string golden = GoldenFile();
  ASSERT_EQ(os.str().size(), golden.size());
  // The matrices match to the last bits of the round trip through the axis.
  const size_t at = 2 + 2 + 4 + 4 + 108 + 1 + 8;
  for (int k = 0; k < 72; ++k) {
    // memcpy, because the doubles start at an odd offset and must not be read through a double
    // pointer.
    double got, want;
    std::memcpy(&got, os.str().data() + at + 8 * k, 8);
    std::memcpy(&want, golden.data() + at + 8 * k, 8);
    EXPECT_NEAR(got, want, 1e-9);
  }
  EXPECT_EQ(tabs.Table(0)->GetAxis()[3][0], 100);  // the tables keep their axis
}

TEST(ScnFile, DamagedFilesAreRefusedAndTheHeldTablesStay) {
  const std::string golden = GoldenFile();
  TImgTabs held;
  HoldTwoTables(held);
  const THeld before = THeld::Of(held);
  TDiagCapture diag;
  // Cuts the file at every length from 0 to one byte short, so each field is tried both missing
  // and half read. The state is compared after each cut, as a later one could hide an earlier
  // change.
  for (size_t cut = 0; cut < golden.size(); ++cut) {
    std::istringstream is(golden.substr(0, cut));
    ASSERT_EQ(held.LoadTable(is), 0) << "cut at " << cut;
    ASSERT_TRUE(THeld::Of(held) == before) << "cut at " << cut;
  }
  auto patched = [&](size_t at, const std::string& bytes) {
    // The replacement has the length of what it replaces, so later fields stay where they are.
    // Patches containing zero bytes need the string constructor with a length, as a plain literal
    // would end at the first zero.
    std::string s = golden;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Offsets of the picture size, the fitted flag at 120 and the world matrix at 121. Putting 0x23
  // there claims 35 world points against 36 pixel points, and eight FF bytes make a double that is
  // not a number.
  const size_t picture = 8, fitted = 8 + 4 + 108, world = fitted + 1;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"huge table count", patched(0, std::string("\xff\x7f", 2))},
      {"negative table count", patched(0, std::string("\xff\xff", 2))},
      {"huge picture", patched(picture, std::string("\x00\x80\xff\x7f", 4))},
      {"negative picture height", patched(picture + 2, std::string("\xfa\xff", 2))},
      {"huge matrix", patched(world, std::string("\xff\xff\xff\x7f", 4))},
      {"matrix of three columns", patched(world + 4, std::string("\x03\x00\x00\x00", 4))},
      {"fewer world than pixel points", patched(world, std::string("\x23\x00\x00\x00", 4))},
      {"not a number in the points", patched(world + 8, std::string(8, '\xff'))},
      {"a bitmap file", "BM" + std::string(200, '\x01')},
      {"text", "Meskora calibration table\n" + std::string(100, ' ')},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    std::istringstream is(c.bytes);
    EXPECT_EQ(held.LoadTable(is), 0) << c.name;
    EXPECT_TRUE(THeld::Of(held) == before) << c.name;
  }
  // Through a file: refused, and said so.
  TTempDir tmp;
  const std::string path = tmp.File("bad.scn");
  std::ofstream(path, std::ios::binary) << golden.substr(0, 100);
  // Cleared first, so the count below covers the load through the file and not the stream loads
  // before it.
  diag.Clear();
  EXPECT_EQ(held.LoadTable(path.c_str()), 0);
  EXPECT_EQ(diag.Count("Damaged calibration file"), 1);
  EXPECT_EQ(held.LoadTable(tmp.File("missing.scn").c_str()), 0);
  EXPECT_TRUE(THeld::Of(held) == before);
}

TEST(ScnFile, OutOfRangeSettingsAreReplaced) {
  std::string s = GoldenFile();
  s[2] = 0, s[3] = 0;              // threshold 0
  std::memset(&s[4], 0, 4);        // cell size 0
  s[s.size() - 4] = 7;             // a length unit of 7 ...
  s[s.size() - 2] = 7;             // ... twice
  TImgTabs t;
  // The unit of the list is set to something other than its default, because an unknown unit in
  // the file leaves it as it was. Threshold and cell size fall back to the fixed values 200 and 1
  // instead.
  t.LengthUnit = unMIL;
  std::istringstream is(s);
  ASSERT_EQ(t.LoadTable(is), 1);
  EXPECT_EQ(t.Threshold, 200);
  EXPECT_EQ(t.GridCellSize, 1.0f);
  EXPECT_EQ(t.LengthUnit, unMIL);
}

TEST(ScnFile, FailedOrCancelledSavesAndLoadsChangeNothing) {
  TTempDir tmp;
  const std::string path = tmp.File("table.scn");
  TImgTabs tabs;
  MakeFileTables(tabs);
  ASSERT_EQ(tabs.SaveTable(path.c_str()), 1);
  EXPECT_TRUE(ReadFile(path) == GoldenFile());

  AddLinear(tabs, 20, 20, 1, 1);
  {
    TProgressHooks hooks;
    // The save has written one of two tables when it is stopped. The old file must survive this,
    // so the new content may not go straight into it.
    hooks.cancelAt = 1;  // after the first of two tables
    EXPECT_EQ(tabs.SaveTable(path.c_str()), 0);
    EXPECT_EQ(hooks.loops[0].first, "Save ImgTab");
  }
  EXPECT_TRUE(ReadFile(path) == GoldenFile());  // the old file, whole
  TDiagCapture diag;
  EXPECT_EQ(tabs.SaveTable(tmp.File("no folder/table.scn").c_str()), 0);
  EXPECT_EQ(diag.Count("Cannot write the calibration file"), 1);
  EXPECT_EQ(fs::directory_iterator(tmp.dir)->path().filename(), "table.scn");  // no leftovers

  // Two tables saved; a load cancelled at the second keeps what was held.
  ASSERT_EQ(tabs.SaveTable(path.c_str()), 1);
  TImgTabs held;
  HoldTwoTables(held);
  const THeld before = THeld::Of(held);
  {
    TProgressHooks hooks;
    hooks.cancelAt = 1;
    EXPECT_EQ(held.LoadTable(path.c_str()), 0);
  }
  EXPECT_TRUE(THeld::Of(held) == before);
  {
    TProgressHooks hooks;
    ASSERT_EQ(held.LoadTable(path.c_str()), 1);
    EXPECT_EQ(hooks.loops[0].first, "Load ImgTab");
    EXPECT_EQ(hooks.loops[0].second, (std::vector<int>{0, 1, 2}));
  }
  EXPECT_EQ(held.GetCount(), 2);
}

// A table of fewer points than the default order needs (9 positions, order
// 2) is saved without its order; it loads at the order its points carry.
TEST(ScnFile, TablesOfFewPointsLoadAtTheirOrder) {
  TImgTabs tabs;
  TImgTab* t = tabs.AddTable();
  t->Picture = Pattern(64, 48);
  TTabPoses p;
  for (int k = 0; k < 9; ++k) {
    // The nine positions form a 3 x 3 lattice with pixel = (10 + 20 x, 40 - 15 y), so world (1, 1)
    // belongs at (30, 25).
    const float x = static_cast<float>(k % 3), y = static_cast<float>(k / 3);
    p.Add(TTabPos(x, y, 10 + 20 * x, 40 - 15 * y));
  }
  ASSERT_EQ(tabs.CountTable(p), 1);
  std::stringstream s;
  ASSERT_EQ(tabs.SaveTable(s), 1);
  TImgTabs loaded;
  ASSERT_EQ(loaded.LoadTable(s), 1);
  EXPECT_EQ(loaded.Table(0)->GetOrder(), 2);
  float px = 0, py = 0;
  // Loading ties the picture centre to the stored reference point. Clearing that offset brings
  // back the coordinates of the fit, in which the expected pixel is known.
  loaded.Table(0)->ClearMapPos();
  loaded.T2DToScr(1, 1, px, py, 0);
  EXPECT_NEAR(px, 30, 1e-3);
  EXPECT_NEAR(py, 25, 1e-3);
}

namespace {
// The two maps of a table, bit for bit: order, normalisation, coefficients.
void ExpectSameMaps(const TImgTab& a, const TImgTab& b) {
  auto same = [](const TFunTable& x, const TFunTable& y, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(x.GetOrder(), y.GetOrder());
    EXPECT_EQ(x.IsFitted(), y.IsFitted());
    auto point = [](const TPoint3D& p, const TPoint3D& q) {
      // Comparing bits also tells 0 from -0 and accepts equal NaN patterns, which == on floats
      // would not.
      return std::bit_cast<uint32_t>(p.x) == std::bit_cast<uint32_t>(q.x) &&
             std::bit_cast<uint32_t>(p.y) == std::bit_cast<uint32_t>(q.y) &&
             std::bit_cast<uint32_t>(p.z) == std::bit_cast<uint32_t>(q.z);
    };
    EXPECT_TRUE(point(x.GetCentreX(), y.GetCentreX()) && point(x.GetScaleX(), y.GetScaleX()) &&
                point(x.GetCentreY(), y.GetCentreY()) && point(x.GetScaleY(), y.GetScaleY()));
    auto coef = [](const TMatrix& p, const TMatrix& q) {
      // The row counts are compared first, as the loop indexes both matrices by the rows of the
      // first.
      if (p.GetRows() != q.GetRows()) return false;
      for (int i = 0; i < p.GetRows(); ++i)
        if (std::bit_cast<uint64_t>(p[i][0]) != std::bit_cast<uint64_t>(q[i][0])) return false;
      return true;
    };
    EXPECT_TRUE(coef(x.GetCoefX(), y.GetCoefX()) && coef(x.GetCoefY(), y.GetCoefY()));
  };
  same(a.WorldToPixel, b.WorldToPixel, "world to pixel");
  same(a.PixelToWorld, b.PixelToWorld, "pixel to world");
}
}  // namespace

// Every grid size the counting takes, 3 x 3 to 12 x 12, and tables from
// positions (a lattice after a counted grid of another order): saved and
// read back, the same maps.
TEST(ScnFile, TablesReadBackWithTheMapsTheyWereSavedWith) {
  for (int columns = 3; columns <= 12; ++columns)
    for (int rows = 3; rows <= 12; ++rows) {
      SCOPED_TRACE(testing::Message() << columns << " x " << rows);
      TGridSpec g;
      g.spacing = 22;
      g.radius = 6;
      g.columns = columns;
      g.rows = rows;
      // One spacing more than the columns leaves the outer circles whole: 3 columns give a width
      // of 91, centres near 23.4, 45.4 and 67.4 and a radius of 6.
      g.width = (columns + 1) * 22 + 3;
      g.height = (rows + 1) * 22 + 5;
      g.cx = 23.4;
      g.cy = 21.7;
      g.angleDeg = 0.6;
      g.noise = 3;
      // Rows span ten values and columns are weighted by 13, so each grid size gets a seed of its
      // own and a failing size can be repeated alone.
      g.seed = columns * 13 + rows;
      TImgTabs tabs;
      TImgTab* t = tabs.AddTable();
      t->Picture = FromGrey(CircleGridPicture(g));
      ASSERT_EQ(t->CountGridTableCircle(1.5f, 125, nullptr), 1);
      ASSERT_EQ(t->Columns * t->Rows, columns * rows);
      std::stringstream s;
      ASSERT_EQ(tabs.SaveTable(s), 1);
      TImgTabs loaded;
      ASSERT_EQ(loaded.LoadTable(s), 1);
      ExpectSameMaps(*t, *loaded.Table(0));
      // The evaluation at the points, both ways, without the offset.
      for (int k = 0; k < t->PixelPoints.GetRows(); ++k) {
        const float px = static_cast<float>(t->PixelPoints[k][0]);
        const float py = static_cast<float>(t->PixelPoints[k][1]);
        float a[2], b[2];
        t->PixelToWorld.Evaluate(px, py, a[0], a[1]);
        loaded.Table(0)->PixelToWorld.Evaluate(px, py, b[0], b[1]);
        ASSERT_TRUE(a[0] == b[0] && a[1] == b[1]) << k;
      }
    }
  // 30 positions of a stage that does not stop on a lattice: fitted at
  // order 3, though order 5 could be fitted from them too.
  {
    SCOPED_TRACE("30 scattered positions");
    TImgTabs tabs;
    TImgTab* t = tabs.AddTable();
    t->Picture = Pattern(640, 480);
    synthetic_detail::TNoise rng(3);
    TTabPoses p;
    for (int k = 0; k < 30; ++k) {
      const float x = static_cast<float>(2.0 * (k % 6) + 0.4 * rng.Next());
      const float y = static_cast<float>(2.0 * (k / 6) + 0.4 * rng.Next());
      // The small x * y and x * x terms bend the map, so coefficients beyond the linear ones are
      // compared with real values and not just with noise around zero.
      p.Add(TTabPos(x, y, 100 + 40 * x + 0.3f * x * y, 400 - 40 * y + 0.2f * x * x));
    }
    ASSERT_EQ(tabs.CountTable(p), 1);
    ASSERT_EQ(t->GetOrder(), 3);
    std::stringstream s;
    ASSERT_EQ(tabs.SaveTable(s), 1);
    TImgTabs loaded;
    ASSERT_EQ(loaded.LoadTable(s), 1);
    ExpectSameMaps(*t, *loaded.Table(0));
  }
  // A table counted at order 3, then made from 8 positions (a lattice of
  // 100 pairs).
  TImgTabs tabs;
  TImgTab* t = tabs.AddTable();
  t->Picture = Pattern(64, 48);
  // Leaves order 3 behind on purpose. The 100 pairs made from the eight positions are saved
  // without an order, so the table has to be fitted at the order a reader derives from 100 points,
  // or the maps would differ.
  t->ChooseMapOrder(30);
  TTabPoses p;
  for (int k = 0; k < 9; ++k)
    if (k != 4) p.Add(TTabPos(k % 3 - 1.0f, k / 3 - 1.0f, 30 + 20.0f * (k % 3), 25 - 15.0f * (k / 3)));
  ASSERT_EQ(tabs.CountTable(p), 1);
  std::stringstream s;
  ASSERT_EQ(tabs.SaveTable(s), 1);
  TImgTabs loaded;
  ASSERT_EQ(loaded.LoadTable(s), 1);
  ExpectSameMaps(*t, *loaded.Table(0));
  // And a linear table made where a count of 9 points had set order 2.
  t->ChooseMapOrder(9);
  ASSERT_EQ(t->SetResolution(0.1f, 0.2f), 1);
  std::stringstream linear;
  ASSERT_EQ(tabs.SaveTable(linear), 1);
  ASSERT_EQ(loaded.LoadTable(linear), 1);
  ExpectSameMaps(*t, *loaded.Table(0));
}

// Bytes changed anywhere: the reader either refuses the file (and keeps
// what it held) or reads a whole, consistent list; it never reads outside
// what it was given (the sanitizer build runs this too).
TEST(ScnFile, ChangedBytesAreReadWholeOrRefused) {
  const std::string golden = GoldenFile();
  synthetic_detail::TNoise rng(5);
  TImgTabs held;
  HoldTwoTables(held);
  int refused = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::string s = golden;
    // One to four bytes are changed per trial. The generator has a fixed seed, so trial numbers in
    // a failure can be repeated.
    const int changes = 1 + trial % 4;
    for (int c = 0; c < changes; ++c) {
      const size_t at = static_cast<size_t>(std::fabs(rng.Next()) * 1e6) % s.size();
      s[at] = static_cast<char>(static_cast<int>(std::fabs(rng.Next()) * 1e6) & 255);
    }
    const THeld before = THeld::Of(held);
    std::istringstream is(s);
    if (held.LoadTable(is)) {
      ASSERT_EQ(held.GetCount(), 1);
      EXPECT_GT(held.Threshold, 0);
      // The assignment returns the emptied list, which is filled with the two usual tables again.
      // Without it the next trial would start from the table just read, and its count would no
      // longer be the known one.
      HoldTwoTables(held = TImgTabs());
    } else {
      ++refused;
      ASSERT_TRUE(THeld::Of(held) == before);
    }
  }
  // Guards the test itself: if no trial was refused, the comparison with the held state never ran.
  EXPECT_GT(refused, 0);
}
