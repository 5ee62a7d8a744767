#include "imaging/imgtabs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/image/img.h"
#include "core/image/runlength.h"
#include "core/session/session.h"
#include "geometry/base/solid.h"
#include "imaging/gridcrossing.h"
#include "imaging/gridpattern.h"
#include "imaging/progressloop.h"
#include "platform/diag/diagnostics.h"
#include "platform/ini/settingsfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/fileio.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"

namespace {

// ---- little-endian fields ----

void PutI16(std::ostream& os, int v) {
  const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
  const char b[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  os.write(b, 2);
}
void PutF32(std::ostream& os, float f) {
  const uint32_t u = std::bit_cast<uint32_t>(f);
  const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
  os.write(b, 4);
}
bool GetI16(std::istream& is, int& v) {
  unsigned char b[2];
  if (!is.read(reinterpret_cast<char*>(b), 2)) return false;
  v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  return true;
}
bool GetF32(std::istream& is, float& f) {
  unsigned char b[4];
  if (!is.read(reinterpret_cast<char*>(b), 4)) return false;
  f = std::bit_cast<float>(static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                                 (static_cast<uint32_t>(b[3]) << 24)));
  return true;
}
bool GetU8(std::istream& is, int& v) {
  char c;
  if (!is.get(c)) return false;
  v = static_cast<unsigned char>(c);
  return true;
}

long long StreamBytesLeft(std::istream& is) {
  const std::streampos here = is.tellg();
  if (here == std::streampos(-1)) return -1;
  is.seekg(0, std::ios::end);
  const std::streampos end = is.tellg();
  is.seekg(here);
  if (end == std::streampos(-1)) return -1;
  return static_cast<long long>(end - here);
}

// Most points a table file may give one table.
constexpr int MaxTablePoints = 1 << 20;
// Fewest bytes of one table record: an empty picture, the fitted byte and
// the two floats.
constexpr int MinTableRecord = 4 + 1 + 8;

bool IsPointMatrix(const TMatrix& m) {
  if (m.GetRows() < 1 || m.GetRows() > MaxTablePoints || m.GetCols() != 2) return false;
  for (int i = 0; i < m.GetRows(); ++i)
    if (!std::isfinite(m[i][0]) || !std::isfinite(m[i][1])) return false;
  return true;
}

// "##0.###": at least one integer digit, up to three decimals, no
// trailing zeros.
std::string FormatCoordinate(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s(buf);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

TMatrix Rows2(const TMatrix& m) {
  TMatrix out(m.GetRows(), 2);
  for (int i = 0; i < m.GetRows(); ++i) {
    out[i][0] = m[i][0];
    out[i][1] = m[i][1];
  }
  return out;
}

// The world points of a table in the identity coordinate system.
TMatrix IdentityFrame(const TFunTable& worldToPixel) {
  const TMatrix& src = worldToPixel.GetSources();
  TMatrix inv(worldToPixel.GetAxisMatrix());
  if (inv.GetRows() != 4 || !inv.Invert()) return Rows2(src);
  TMatrix out(src.GetRows(), 2);
  for (int i = 0; i < src.GetRows(); ++i) {
    TMatrix row(1, 4);
    row[0][0] = src[i][0];
    row[0][1] = src[i][1];
    row[0][3] = 1.0;
    const TMatrix r = row * inv;
    out[i][0] = r[0][0];
    out[i][1] = r[0][1];
  }
  return out;
}

[[maybe_unused]] const bool InSession = AddLayerReset(&ResetColourAtIndex);

int& ColourIndex() {
  static int index = 0;
  return index;
}

}  // namespace

// ---- positions ------------------------------------------------------------

TTabPos BilinearPose(float u, float v, const TMapArr<TTabPos>& c) {
  if (c.GetCount() < 4) return TTabPos();
  const float a = (1 - u) * (1 - v), b = (1 - u) * v, d = u * (1 - v), e = u * v;
  auto wx = [](const TTabPos& p) { return p.World.x; };
  auto wy = [](const TTabPos& p) { return p.World.y; };
  auto px = [](const TTabPos& p) { return p.Pixel.x; };
  auto py = [](const TTabPos& p) { return p.Pixel.y; };
  auto m = [&](auto get) {
    return a * get(c.At(0)) + b * get(c.At(1)) + d * get(c.At(2)) + e * get(c.At(3));
  };
  return TTabPos(m(wx), m(wy), m(px), m(py));
}

void TTabPoses::Centre() {
  double s[4] = {0, 0, 0, 0};
  const int n = GetCount();
  for (int k = 0; k < n; ++k) {
    const TTabPos& p = At(k);
    s[0] += p.World.x;
    s[1] += p.World.y;
    s[2] += p.Pixel.x;
    s[3] += p.Pixel.y;
  }
  if (n == 0) {
    Centroid = TTabPos();
    return;
  }
  Centroid = TTabPos(static_cast<float>(s[0] / n), static_cast<float>(s[1] / n),
                     static_cast<float>(s[2] / n), static_cast<float>(s[3] / n));
}

bool TTabPoses::FindCorners(TTabPoses& out) {
  Centre();
  if (GetCount() <= 3) return false;
  out.Clear();
  for (int q = 0; q < 4; ++q) out.Add(TTabPos());
  float best[4] = {-1, -1, -1, -1};
  for (int k = 0; k < GetCount(); ++k) {
    const TTabPos& p = At(k);
    const TPoint2D d(p.World.x - Centroid.World.x, p.World.y - Centroid.World.y);
    const float dist = std::sqrt(d.x * d.x + d.y * d.y);
    const int q = d.x >= 0 ? (d.y >= 0 ? 0 : 1) : (d.y >= 0 ? 2 : 3);
    if (dist > best[q]) {
      best[q] = dist;
      out.At(q) = p;
    }
  }
  for (float b : best)
    if (!(b > 0)) return false;
  return true;
}

// ---- one table ------------------------------------------------------------

TImgTab::TImgTab() {}

int TImgTab::LoadPicture(TPicture* picture) { return Picture.LoadPicture(picture); }
int TImgTab::LoadCanvas(TCanvas* canvas) { return Picture.LoadCanvas(canvas); }

int TImgTab::SetResolution(float rx, float ry) {
  const int w = Picture.GetWidth(), h = Picture.GetHeight();
  if (w < 6 || h < 6 || rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) return 0;
  const int sx = static_cast<int>((w - 1) * 0.2), sy = static_cast<int>((h - 1) * 0.2);
  if (sx <= 0 || sy <= 0) return 0;
  const int nx = (w - 1) / sx + 1, ny = (h - 1) / sy + 1;
  if (nx < 2 || ny < 2) return 0;
  TMatrix pixel(nx * ny, 2), world(nx * ny, 2);
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      const int k = i * ny + j;
      pixel[k][0] = i * sx;
      pixel[k][1] = j * sy;
      world[k][0] = static_cast<float>(i * sx * rx);
      world[k][1] = static_cast<float>((h - 1 - j * sy) * ry);
    }
  const float oldRx = ResolutionX, oldRy = ResolutionY;
  const TMapFun oldMaps = *this;
  ResolutionX = rx;
  ResolutionY = ry;
  ChooseMapOrder(world);  // as the file will read it back
  if (!SetTables(pixel, world)) {
    static_cast<TMapFun&>(*this) = oldMaps;
    ResolutionX = oldRx;
    ResolutionY = oldRy;
    return 0;
  }
  Columns = nx;
  Rows = ny;
  X0 = static_cast<float>(pixel[0][0]);
  Y0 = static_cast<float>(pixel[0][1]);
  Dy = static_cast<float>(pixel[1][1] - pixel[0][1]);
  Dx = static_cast<float>(pixel[ny][0] - pixel[0][0]);
  GridOriginX = GridOriginY = 0;
  return 1;
}

int TImgTab::SetUnitScale(float sx, float sy) {
  if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy)) return 0;
  const TMatrix& src = WorldToPixel.GetSources();
  const TMatrix& pixel = WorldToPixel.GetTargets();
  if (src.GetRows() == 0 || src.GetRows() != pixel.GetRows()) return 0;
  TMatrix world = Rows2(src);
  for (int i = 0; i < world.GetRows(); ++i) {
    world[i][0] = world[i][0] * sx;
    world[i][1] = world[i][1] * sy;
  }
  if (!SetTables(Rows2(pixel), world)) return 0;
  ResolutionX = ResolutionX * sx;
  ResolutionY = ResolutionY * sy;
  return 1;
}

int TImgTab::SetAxis(const TMatrix& axis) {
  if (!WorldToPixel.IsFitted()) return 0;
  TFunTable w2p(WorldToPixel), p2w(PixelToWorld);
  if (!w2p.ChangeAxis(axis) || !w2p.IsFitted()) return 0;
  // The pixel -> world map follows: the same pixels to the re-expressed
  // world points.
  if (w2p.GetSources().GetRows() > 0 && !p2w.SetPairs(w2p.GetTargets(), w2p.GetSources()))
    return 0;
  WorldToPixel = w2p;
  PixelToWorld = p2w;
  RangeValid = 0;
  return 1;
}

int TImgTab::TScrTo2D(float px, float py, float& wx, float& wy) {
  const int r = PixelToWorld.Evaluate(px, py, wx, wy);
  if (r) {
    wx = wx + OffsetX;
    wy = wy + OffsetY;
  }
  return r;
}

int TImgTab::T2DToScr(float wx, float wy, float& px, float& py) {
  return WorldToPixel.Evaluate(wx - OffsetX, wy - OffsetY, px, py);
}

int TImgTab::T2DToScr(float wx, float wy, int& px, int& py) {
  float fx = 0, fy = 0;
  const int r = T2DToScr(wx, wy, fx, fy);
  px = static_cast<int>(fx + 0.5f);
  py = static_cast<int>(fy + 0.5f);
  return r;
}

int TImgTab::WriteReports(const char* path) { return TMapFun::WriteReports(path); }

int TImgTab::SetTables(const TMatrix& pixel, const TMatrix& world) {
  TMapFun trial(static_cast<const TMapFun&>(*this));
  if (!trial.SetTables(pixel, world)) return 0;
  static_cast<TMapFun&>(*this) = trial;
  PixelPoints = pixel;
  WorldPoints = world;
  ClearMapPos();
  return 1;
}

int TImgTab::ChooseMapOrder(int n) {
  if (n < 9) return 0;
  const int order = n <= 24 ? 2 : n <= 35 ? 3 : 5;
  SetOrder(order);
  return WorldToPixel.GetOrder();
}

namespace {
// The number of different values in one column of a point matrix.
int DistinctValues(const TMatrix& m, int column) {
  std::vector<double> v(static_cast<size_t>(m.GetRows()));
  for (int i = 0; i < m.GetRows(); ++i) v[i] = m[i][column];
  std::sort(v.begin(), v.end());
  return static_cast<int>(std::unique(v.begin(), v.end()) - v.begin());
}
}  // namespace

int TImgTab::ChooseMapOrder(const TMatrix& world) {
  const int n = world.GetRows();
  if (n < 9 || world.GetCols() < 2) return 0;
  int order = n <= 24 ? 2 : n <= 35 ? 3 : 5;
  // Points on c columns carry powers of x up to c - 1 only: a grid of 4 x 9
  // cannot be fitted at order 5 (nor 3 x 9 at order 3).
  order = std::min({order, DistinctValues(world, 0) - 1, DistinctValues(world, 1) - 1});
  SetOrder(std::max(order, 1));
  return WorldToPixel.GetOrder();
}

namespace {

template <class... T>
std::string Printed(const char* format, T... values) {
  char buf[300];
  std::snprintf(buf, sizeof buf, format, values...);
  return buf;
}

// Median of each coordinate of a list of step vectors.
void MedianStep(std::vector<double> xs, std::vector<double> ys, double& mx, double& my) {
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  mx = median(xs);
  my = median(ys);
}

}  // namespace

std::string GridPointsProblem(const TMatrix& points, int columns, int rows) {
  const int n = points.GetRows();
  if (columns < MinGridSide || rows < MinGridSide)
    return Printed("Too few grid points: %d x %d found, at least 3 x 3 are needed.", columns, rows);
  if (static_cast<long long>(columns) * rows != n || points.GetCols() < 2)
    return Printed("The %d points found do not form a grid of %d x %d points.", n, columns, rows);
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(points[k][0]) || !std::isfinite(points[k][1]))
      return "Some grid lines found do not cross.";
  // Each step to the next point in a column, and to the next column, is
  // near the typical step: lens distortion changes the spacing slowly, a
  // picture that is no grid does not keep it.
  for (int dir = 0; dir < 2; ++dir) {
    std::vector<double> xs, ys;
    for (int c = 0; c < columns; ++c)
      for (int r = 0; r < rows; ++r) {
        const int k = c * rows + r;
        const int j = dir == 0 ? (r + 1 < rows ? k + 1 : -1) : (c + 1 < columns ? k + rows : -1);
        if (j < 0) continue;
        xs.push_back(points[j][0] - points[k][0]);
        ys.push_back(points[j][1] - points[k][1]);
      }
    double mx = 0, my = 0;
    MedianStep(xs, ys, mx, my);
    const double typical = std::hypot(mx, my);
    if (!(typical >= MinGridStep))
      return Printed("The grid points found lie %.1f pixels apart: too close for a calibration grid.",
                     typical);
    for (size_t i = 0; i < xs.size(); ++i) {
      const double off = std::hypot(xs[i] - mx, ys[i] - my);
      if (off > MaxGridIrregularity * typical)
        return Printed(
            "The points found are not evenly spaced (a step %.1f pixels off the typical %.1f): "
            "the picture shows no calibration grid.",
            off, typical);
    }
  }
  return std::string();
}

int TImgTab::CountFromPoints(const TMatrix& points, int columns, int rows, float cellSize) {
  if (cellSize == 0 || !std::isfinite(cellSize)) {
    FLastError = "The grid cell size is 0.";
    return 0;
  }
  FLastError = GridPointsProblem(points, columns, rows);
  if (!FLastError.empty()) return 0;
  const int n = points.GetRows();
  const TMatrix world = GridPointsMatrix(columns, rows, 0, 0, cellSize);
  // The maps are tried on a copy: the table stays as it was unless the
  // whole count is taken.
  TImgTab trial(*this);
  trial.ChooseMapOrder(world);
  if (!trial.SetTables(points, world)) {
    FLastError = "The grid points found give no solvable map.";
    return 0;
  }
  trial.WorldToPixel.ComputeErrors();
  const double worst = std::max(trial.WorldToPixel.Max.x, trial.WorldToPixel.Max.y);
  if (!(worst <= MaxGridResidual)) {
    FLastError = Printed(
        "The grid points found do not lie on a smooth grid (an error of %.2f pixels, at most %.1f "
        "expected): the picture shows no calibration grid, or a damaged one.",
        worst, MaxGridResidual);
    return 0;
  }
  static_cast<TMapFun&>(*this) = trial;
  PixelPoints = trial.PixelPoints;
  WorldPoints = trial.WorldPoints;
  ClearMapPos();
  Columns = columns;
  Rows = rows;
  X0 = static_cast<float>(points[0][0]);
  Y0 = static_cast<float>(points[0][1]);
  Dy = static_cast<float>(points[1][1] - points[0][1]);
  Dx = static_cast<float>(points[rows < n ? rows : 0][0] - points[0][0]);
  GridOriginX = GridOriginY = 0;
  return 1;
}

namespace {
// The marks of counted points on the image, then the message "OK".
// A refused count marks what was found but says nothing: the caller shows
// the reason.
template <class Label>
void MarkPoints(TBmp24& picture, const TMatrix& points, TImage* image, bool counted, Label label) {
  if (!image) return;
  picture.ShowInImage(image);
  TCanvas* c = image->Canvas();
  if (!c) return;
  const TColor brush = c->Brush->Color, font = c->Font->Color, pen = c->Pen->Color;
  for (int k = 0; k < points.GetRows(); ++k) {
    const int x = static_cast<int>(points[k][0]), y = static_cast<int>(points[k][1]);
    c->Brush->Color = TColor(0xFF0000);
    c->Font->Color = TColor(0x0000FF);
    c->TextOut(x + 4, y + 4, label(k));
    c->Pen->Color = TColor(0x0000FF);
    c->Brush->Color = TColor(0x0000FF);
    c->Ellipse(static_cast<int>(points[k][0] - 2), static_cast<int>(points[k][1] - 2),
               static_cast<int>(points[k][0] + 2), static_cast<int>(points[k][1] + 2));
  }
  c->Brush->Color = brush;
  c->Font->Color = font;
  c->Pen->Color = pen;
  image->Refresh();
  if (counted) ShowMessage("OK");
}
}  // namespace

namespace {

// The turn of a grid off the picture's axes, in degrees (-45 .. 45], from
// directions that repeat every 90 degrees: each direction's angle times 4
// summed as a unit vector weighted by w. The coherence (0 .. 1) tells a
// grid (near 1) from a picture without one direction (near 0).
struct TTurn {
  double sx = 0, sy = 0, sw = 0;
  void Add(double dx, double dy, double w) {
    const double a = 4 * std::atan2(dy, dx);
    sx += w * std::cos(a);
    sy += w * std::sin(a);
    sw += w;
  }
  double Degrees() const { return std::atan2(sy, sx) / 4 * 180 / M_PI; }
  double Coherence() const { return sw > 0 ? std::hypot(sx, sy) / sw : 0; }
};

// The turn of a line grid: the angle at which the picture's grey, summed
// along lines of that angle (both ways, for the lines across), is most
// concentrated, searched over -15 .. 15 degrees coarsely and then finely.
// The coherence is how much more concentrated than the picture laid
// straight (0 for a picture without lines at one angle).
TTurn LineGridTurn(const TImg& grey) {
  TTurn t;
  const int w = grey.GetWidth(), h = grey.GetHeight();
  if (w < 8 || h < 8) return t;
  // Every step-th pixel: enough for lines that cross the picture.
  const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(w) * h / 250000.0)));
  unsigned char** r = grey.Rows();
  double mean = 0;
  long long count = 0;
  for (int y = 0; y < h; y += step)
    for (int x = 0; x < w; x += step) mean += r[y][x], ++count;
  mean /= count;
  const int reach = w + h;
  std::vector<double> across(static_cast<size_t>(2 * reach + 2)), along(across.size());
  auto score = [&](double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), sn = std::sin(a);
    std::fill(across.begin(), across.end(), 0.0);
    std::fill(along.begin(), along.end(), 0.0);
    for (int y = 0; y < h; y += step)
      for (int x = 0; x < w; x += step) {
        const double v = r[y][x] - mean;
        across[static_cast<size_t>(std::lround(-x * sn + y * c) + reach)] += v;
        along[static_cast<size_t>(std::lround(x * c + y * sn) + reach)] += v;
      }
    double q = 0;
    for (size_t k = 0; k < across.size(); ++k) q += across[k] * across[k] + along[k] * along[k];
    return q;
  };
  double best = 0, bestScore = -1;
  for (double d = -15; d <= 15; d += 0.5)
    if (const double q = score(d); q > bestScore) best = d, bestScore = q;
  const double coarse = best;
  for (double d = coarse - 0.5; d <= coarse + 0.5; d += 0.05)
    if (const double q = score(d); q > bestScore) best = d, bestScore = q;
  // Reported as a single direction of full weight, or none.
  const double straight = score(45);  // no grid lines up at 45 degrees to itself
  const double a = 4 * best * M_PI / 180;
  const double weight = straight > 0 && bestScore > 2 * straight ? 1.0 : 0.0;
  t.sx = weight * std::cos(a);
  t.sy = weight * std::sin(a);
  t.sw = 1;
  return t;
}

// The turn of a circle grid: the direction from each centre to its
// nearest neighbour.
TTurn PointGridTurn(const TMatrix& p) {
  TTurn t;
  const int n = p.GetRows();
  for (int i = 0; i < n; ++i) {
    double best = 1e300, bx = 0, by = 0;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double dx = p[j][0] - p[i][0], dy = p[j][1] - p[i][1], d = dx * dx + dy * dy;
      if (d < best) best = d, bx = dx, by = dy;
    }
    if (best < 1e300) t.Add(bx, by, 1);
  }
  return t;
}

// A grid that could not be counted and is turned: the band counting merges
// neighbouring lines once they drift across the picture by about their
// spacing, on large pictures from a degree or two.
std::string TurnHint(const TTurn& t) {
  if (t.Coherence() < 0.5 || std::fabs(t.Degrees()) < MinHintedGridTurn) return std::string();
  return Printed(
      " The grid is turned by %.1f degrees to the camera: align the plate with the camera and "
      "count again.",
      t.Degrees());
}

// The centres of every dark object, for the turn of a circle grid that
// could not be laid out.
TMatrix DarkObjectCentres(const TImg& grey, int threshold) {
  TImg copy(grey);
  copy.Binarize(threshold);
  copy.Invert();
  PTImgObjects objects(&copy, 64, 0x7FFFFFFF);
  TMatrix c(objects.GetCount(), 2);
  for (int k = 0; k < objects.GetCount(); ++k) {
    c[k][0] = objects.At(k)->GetCentroidX();
    c[k][1] = objects.At(k)->GetCentroidY();
  }
  return c;
}

// Refusal of a grid turned beyond what the band counting can count.
std::string TurnProblem(const TTurn& t, double limit) {
  if (t.Coherence() < 0.5 || std::fabs(t.Degrees()) <= limit) return std::string();
  return Printed(
      "The grid is turned by %.1f degrees to the camera, more than the %.1f degrees that can be "
      "counted: align the plate with the camera and count again.",
      t.Degrees(), limit);
}

// The columns and rows of a grid less the outer ones that hold points the
// refinement could not measure (their lines leave the picture), as long as
// 3 x 3 remain.
void KeepMeasuredGrid(TMatrix& points, const std::vector<bool>& measured, int& columns, int& rows) {
  int c0 = 0, c1 = columns - 1, r0 = 0, r1 = rows - 1;
  auto unmeasured = [&](int ca, int cb, int ra, int rb) {
    int n = 0;
    for (int c = ca; c <= cb; ++c)
      for (int r = ra; r <= rb; ++r)
        if (!measured[c * rows + r]) ++n;
    return n;
  };
  for (;;) {
    const int side[4] = {c1 - c0 + 1 > MinGridSide ? unmeasured(c0, c0, r0, r1) : 0,
                         c1 - c0 + 1 > MinGridSide ? unmeasured(c1, c1, r0, r1) : 0,
                         r1 - r0 + 1 > MinGridSide ? unmeasured(c0, c1, r0, r0) : 0,
                         r1 - r0 + 1 > MinGridSide ? unmeasured(c0, c1, r1, r1) : 0};
    const int worst = static_cast<int>(std::max_element(side, side + 4) - side);
    if (side[worst] == 0) break;
    if (worst == 0) ++c0;
    if (worst == 1) --c1;
    if (worst == 2) ++r0;
    if (worst == 3) --r1;
  }
  if (c0 == 0 && r0 == 0 && c1 == columns - 1 && r1 == rows - 1) return;
  const int nc = c1 - c0 + 1, nr = r1 - r0 + 1;
  TMatrix kept(nc * nr, 2);
  for (int c = 0; c < nc; ++c)
    for (int r = 0; r < nr; ++r) {
      kept[c * nr + r][0] = points[(c0 + c) * rows + r0 + r][0];
      kept[c * nr + r][1] = points[(c0 + c) * rows + r0 + r][1];
    }
  points = std::move(kept);
  columns = nc;
  rows = nr;
}

}  // namespace

int TImgTab::CountGridTable(float cellSize, short threshold, TImage* image, int invert) {
  TProgressOff off;
  TImg grey = RgbToGray(Picture);
  TMatrix points;
  int columns = 0, rows = 0;
  LocateGridPoints(points, grey, threshold, &columns, &rows, true, image, invert != 0);
  if (invert) grey.Invert();  // bright lines, as the finder saw them
  // The turn from the crossings when they form a grid; else, to say why
  // there is none, from the grey gradients (coarser).
  const bool laidOut = GridPointsProblem(points, columns, rows).empty();
  FLastError = TurnProblem(laidOut ? PointGridTurn(points) : LineGridTurn(grey), MaxLineGridTurn);
  if (!FLastError.empty()) return 0;
  if (!laidOut) {
    FLastError = GridPointsProblem(points, columns, rows) + TurnHint(LineGridTurn(grey));
    return 0;
  }
  // The crossings measured from the lines' grey profiles; the outer ones
  // whose lines leave the picture are left out rather than kept at the
  // finder's coarser place.
  const TMatrix found(points);
  RefineGridCrossings(grey, points, rows);
  // Only crossings within a grid step of the picture's edge count as
  // unmeasured: one inside that noise kept from being measured stays at the
  // finder's place rather than taking its column or row with it.
  const double reach = std::max(std::hypot(found[1][0] - found[0][0], found[1][1] - found[0][1]),
                                std::hypot(found[rows][0] - found[0][0], found[rows][1] - found[0][1]));
  const int w = grey.GetWidth(), h = grey.GetHeight();
  std::vector<bool> measured(static_cast<size_t>(points.GetRows()));
  for (int k = 0; k < points.GetRows(); ++k) {
    const double x = found[k][0], y = found[k][1];
    const bool nearEdge = std::min({x, y, w - 1 - x, h - 1 - y}) < reach;
    measured[k] = !nearEdge || points[k][0] != x || points[k][1] != y;
  }
  KeepMeasuredGrid(points, measured, columns, rows);
  const int r = CountFromPoints(points, columns, rows, cellSize);
  MarkPoints(Picture, points, image, r != 0, [](int k) { return std::to_string(k); });
  return r;
}

int TImgTab::CountGridTableCircle(float cellSize, short threshold, TImage* image) {
  TProgressOff off;
  const TImg grey = RgbToGray(Picture);
  TMatrix points;
  int columns = 0, rows = 0;
  LocateCircleGridPoints(points, grey, threshold, &columns, &rows, image, 64, 0x7FFFFFFF);
  FLastError = TurnProblem(PointGridTurn(points), MaxCircleGridTurn);
  if (!FLastError.empty()) return 0;
  const std::string layout = GridPointsProblem(points, columns, rows);
  if (!layout.empty()) {
    const TTurn turn = PointGridTurn(DarkObjectCentres(grey, threshold));
    FLastError = TurnProblem(turn, MaxCircleGridTurn);
    if (FLastError.empty()) FLastError = layout + TurnHint(turn);
    return 0;
  }
  const int r = CountFromPoints(points, columns, rows, cellSize);
  const TMatrix world = GridPointsMatrix(columns, rows, 0, 0, cellSize);
  MarkPoints(Picture, points, image, r != 0, [&](int k) {
    if (k >= world.GetRows()) return std::string();
    return "(" + FormatCoordinate(world[k][0]) + "," + FormatCoordinate(world[k][1]) + ")";
  });
  return r;
}

int TImgTab::CountTable(TTabPoses& positions) {
  const int n = positions.GetCount();
  RangeValid = 0;
  TMatrix pixel(n, 2), world(n, 2);
  for (int k = 0; k < n; ++k) {
    const TTabPos& p = positions.At(k);
    pixel[k][0] = p.Pixel.x;
    pixel[k][1] = p.Pixel.y;
    world[k][0] = p.World.x;
    world[k][1] = p.World.y;
  }
  if (n >= 9) {
    const TMapFun oldMaps = *this;
    ChooseMapOrder(world);
    if (n >= std::max(WorldToPixel.GetTerms(), PixelToWorld.GetTerms())) {
      if (SetTables(pixel, world)) return 1;
      static_cast<TMapFun&>(*this) = oldMaps;
      return 0;
    }
    static_cast<TMapFun&>(*this) = oldMaps;
  }
  TTabPoses corners;
  if (!positions.FindCorners(corners)) return 0;
  // The lattice is what is fitted and saved: its order is the one its 100
  // points give, so the table reads back with the same maps.
  const TMapFun oldMaps = *this;
  TMatrix lpixel(100, 2), lworld(100, 2);
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const TTabPos p = BilinearPose(j / 9.0f, i / 9.0f, corners);
      const int k = i * 10 + j;
      lpixel[k][0] = p.Pixel.x;
      lpixel[k][1] = p.Pixel.y;
      lworld[k][0] = p.World.x;
      lworld[k][1] = p.World.y;
    }
  ChooseMapOrder(lworld);
  if (!SetTables(lpixel, lworld)) {
    static_cast<TMapFun&>(*this) = oldMaps;  // the order too
    return 0;
  }
  return 1;
}

bool TImgTab::Contains(float wx, float wy) const {
  return WorldToPixel.IsFitted() && WorldRect.left <= wx && wx <= WorldRect.right &&
         WorldRect.top <= wy && wy <= WorldRect.bottom;
}

int TImgTab::SetMapPos(float px, float py, float wx, float wy) {
  if (px == RefPixelX && py == RefPixelY && wx == RefWorldX && wy == RefWorldY) return 1;
  RefPixelX = px;
  RefPixelY = py;
  RefWorldX = wx;
  RefWorldY = wy;
  float ex = 0, ey = 0;
  const int r = PixelToWorld.Evaluate(px, py, ex, ey);
  if (r) {
    OffsetX = wx - ex;
    OffsetY = wy - ey;
  }
  RangeValid = 0;
  return r;
}

int TImgTab::ClearMapPos() {
  float qx = 0, qy = 0;
  const int r = WorldToPixel.Evaluate(0, 0, qx, qy);
  if (r) {
    RefPixelX = qx;
    RefPixelY = qy;
  }
  RefWorldX = RefWorldY = 0;
  OffsetX = OffsetY = 0;
  RangeValid = 0;
  return r;
}

bool TImgTab::GetPixelAtWorld(float wx, float wy, TRGBPixel& colour) {
  int px = 0, py = 0;
  if (!T2DToScr(wx, wy, px, py)) return false;
  if (!Picture.IsInside(px, py)) return false;
  colour = Picture.Rows()[py][px];
  return true;
}

bool TImgTab::WorldRange(mTRect& r) {
  if (!WorldToPixel.IsFitted()) return false;
  mTRect own;
  const int w = Picture.GetWidth(), h = Picture.GetHeight();
  auto take = [&](int x, int y) {
    float wx = 0, wy = 0;
    if (TScrTo2D(static_cast<float>(x), static_cast<float>(y), wx, wy)) own.Widen(wx, wy);
  };
  for (int y = 0; y < h; ++y) {
    take(0, y);
    take(w - 1, y);
  }
  for (int x = 0; x < w; ++x) {
    take(x, 0);
    take(x, h - 1);
  }
  WorldRect = own;
  RangeValid = 1;
  r.Widen(own);
  return true;
}

bool TImgTab::Write(std::ostream& os) const {
  WriteRgbImage(os, Picture);
  const bool fitted = WorldToPixel.IsFitted() && WorldToPixel.GetSources().GetRows() > 0;
  os.put(fitted ? 1 : 0);
  if (fitted) {
    IdentityFrame(WorldToPixel).Save(os);
    Rows2(WorldToPixel.GetTargets()).Save(os);
  }
  PutF32(os, RefWorldX);
  PutF32(os, RefWorldY);
  return !os.fail();
}

bool TImgTab::Read(std::istream& is) {
  if (!ReadRgbImage(is, Picture)) return false;
  int fitted = 0;
  if (!GetU8(is, fitted)) return false;
  if (fitted) {
    TMatrix world, pixel;
    if (!world.Load(is) || !pixel.Load(is)) return false;
    if (!IsPointMatrix(world) || !IsPointMatrix(pixel) || world.GetRows() != pixel.GetRows())
      return false;
    // The order is not stored: it is the one the counting chose for this
    // many points (the default order under 9), so the maps read back are
    // the maps saved, to the last bit.
    ChooseMapOrder(world);
    if (!SetTables(pixel, world)) return false;
  }
  float rx = 0, ry = 0;
  if (!GetF32(is, rx) || !GetF32(is, ry)) return false;
  if (!std::isfinite(rx) || !std::isfinite(ry)) return false;
  SetMapPos(static_cast<float>(Picture.GetWidth() / 2), static_cast<float>(Picture.GetHeight() / 2),
            rx, ry);
  return true;
}

// ---- the list -------------------------------------------------------------

TImgTabs& TImgTabs::operator=(const TImgTabs& src) {
  if (this == &src) return *this;
  Flush();
  FWorldRect = src.FWorldRect;
  GridCellSize = src.GridCellSize;
  Threshold = src.Threshold;
  LengthUnit = src.LengthUnit;
  Background = src.Background;
  for (int i = 0; i < src.GetCount(); ++i) {
    TImgTab* t = src.Table(i)->Clone();
    if (!Add(t)) delete t;
  }
  return *this;
}

int TImgTabs::Delete(int i) {
  if (i < 0 || i >= GetCount()) return -1;
  return TPMapArr<TImgTab*>::Delete(i);
}

void TImgTabs::Flush() {
  DeleteAll();
  FRenderMap.reset();
}

TImgTab* TImgTabs::AddTable() {
  TImgTab* t = new TImgTab();
  if (!Add(t)) {
    delete t;
    return nullptr;
  }
  return t;
}

int TImgTabs::SetOrder(int order) {
  int r = 0;
  for (int i = 0; i < GetCount(); ++i) {
    Table(i)->TMapFun::SetOrder(order);
    r = Table(i)->GetOrder();
  }
  return r;
}

int TImgTabs::GetOrder() const { return GetCount() ? Table(0)->GetOrder() : 3; }

int TImgTabs::Recount() {
  int ok = 1;
  {
    TProgressLoop progress("Recount", GetCount());
    for (int i = 0; i < GetCount(); ++i) {
      if (!progress.Step(i)) {
        ok = 0;
        break;
      }
      if (!Table(i)->Refit()) ok = 0;
    }
  }
  WorldRange();
  return ok;
}

int TImgTabs::SetAxis(const TMatrix& axis) {
  for (int i = 0; i < GetCount(); ++i) Table(i)->SetAxis(axis);
  WorldRange();
  return 1;
}

int TImgTabs::SetResolution(float rx, float ry, int i) {
  if (i < 0 || i >= GetCount()) return 0;
  const int r = Table(i)->SetResolution(rx, ry);
  WorldRange();
  return r;
}

int TImgTabs::SetUnitScale(float sx, float sy) {
  if (sx == 0 || sy == 0) return 0;
  for (int i = 0; i < GetCount(); ++i) Table(i)->SetUnitScale(sx, sy);
  WorldRange();
  return 1;
}

unsigned char TImgTabs::SetLengthUnit(unsigned char unit) {
  const unsigned char old = LengthUnit;
  if (unit != old && unit < unMax) {
    LengthUnit = unit;
    const float f = static_cast<float>(
        UnitFactor(static_cast<tagLengthUnit>(old), static_cast<tagLengthUnit>(unit)));
    SetUnitScale(f, f);
  }
  return old;
}

mTRect TImgTabs::WorldRange() {
  if (GetCount() == 0) {
    FWorldRect = mTRect(-1, -1, 1, 1);
    return FWorldRect;
  }
  mTRect r;
  for (int i = 0; i < GetCount(); ++i) Table(i)->WorldRange(r);
  FWorldRect = r;
  return r;
}

int TImgTabs::CountTable(TImage* image, int invert) {
  FLastError.clear();
  if (GetCount() == 0) {
    FLastError = "There is no calibration picture to count.";
    return 0;
  }
  int ok = 1;
  {
    TProgressLoop progress("CountTab", GetCount());
    for (int i = 0; i < GetCount(); ++i) {
      if (!progress.Step(i)) {
        if (ok) FLastError = "The count was cancelled.";
        ok = 0;
        break;
      }
      if (!Table(i)->CountGridTable(GridCellSize, Threshold, image, invert)) {
        if (ok) FLastError = Table(i)->LastError();
        ok = 0;
      }
    }
  }
  WorldRange();
  return ok;
}

int TImgTabs::CountTableCircle(TImage* image) {
  FLastError.clear();
  if (GetCount() == 0) {
    FLastError = "There is no calibration picture to count.";
    return 0;
  }
  int ok = 1;
  {
    TProgressLoop progress("CountTabCircle", GetCount());
    for (int i = 0; i < GetCount(); ++i) {
      if (!progress.Step(i)) {
        if (ok) FLastError = "The count was cancelled.";
        ok = 0;
        break;
      }
      if (!Table(i)->CountGridTableCircle(GridCellSize, Threshold, image)) {
        if (ok) FLastError = Table(i)->LastError();
        ok = 0;
      }
    }
  }
  WorldRange();
  return ok;
}

int TImgTabs::CountTable(TTabPoses& positions) {
  FLastError.clear();
  if (GetCount() == 0) {
    FLastError = "There is no calibration picture to count.";
    return 0;
  }
  int ok = 1;
  for (int i = 0; i < GetCount(); ++i)
    if (!Table(i)->CountTable(positions)) {
      FLastError =
          "The positions collected give no table: too few, or not around their centre on every "
          "side.";
      ok = 0;
    }
  WorldRange();
  return ok;
}

int TImgTabs::SetMapPos(float px, float py, float wx, float wy, int i) {
  if (i >= 0 && i < GetCount()) Table(i)->SetMapPos(px, py, wx, wy);
  WorldRange();
  return 1;
}

int TImgTabs::ClearMapPos(int i) {
  if (i >= 0 && i < GetCount()) Table(i)->ClearMapPos();
  WorldRange();
  return 1;
}

int TImgTabs::TScrTo2D(float px, float py, float& wx, float& wy, int i) {
  return (i >= 0 && i < GetCount()) ? Table(i)->TScrTo2D(px, py, wx, wy) : 0;
}

int TImgTabs::T2DToScr(float wx, float wy, float& px, float& py, int i) {
  return (i >= 0 && i < GetCount()) ? Table(i)->T2DToScr(wx, wy, px, py) : 0;
}

int TImgTabs::T2DToScr(float wx, float wy, int& px, int& py, int i) {
  return (i >= 0 && i < GetCount()) ? Table(i)->T2DToScr(wx, wy, px, py) : 0;
}

bool TImgTabs::IsFitted() const { return GetCount() > 0 && Table(0)->WorldToPixel.IsFitted(); }

void ResetColourAtIndex() { ColourIndex() = 0; }

TRGBPixel TImgTabs::ColourAt(float wx, float wy) {
  const int n = GetCount();
  if (n == 0) return TRGBPixel(0, 0, 0);
  int& last = ColourIndex();
  if (last < 0 || last >= n) last = 0;
  for (int k = 0; k < n; ++k) {
    int i = last + k;
    if (i >= n) i -= n;
    TImgTab* t = Table(i);
    TRGBPixel c;
    if ((n == 1 || t->Contains(wx, wy)) && t->GetPixelAtWorld(wx, wy, c)) {
      last = i;
      return c;
    }
  }
  return TRGBPixel(0, 0, 0);
}

namespace {
// Most pixels a rendered picture may have.
constexpr long long MaxRenderPixels = 1LL << 27;

// One table's world -> pixel map along one row of a rendering, with what
// the per-pixel test needs of the table at hand.
struct TRowMap {
  TFunTable::TRowPoly px, py;
  bool ok = false, usable = false;
  float offsetX = 0;
  mTRect range;
  bool fitted = false;
  int width = 0, height = 0;
  long long stride = 0;

  // The place of the pixel at world x on this row from the picture's
  // first row; false when the table does not answer there. The same test
  // and rounding as ColourAt.
  bool At(float wx, float wy, bool single, int32_t& at) const {
    if (!ok) return false;
    if (!single && !(fitted && range.left <= wx && wx <= range.right && range.top <= wy &&
                     wy <= range.bottom))
      return false;
    const float x = wx - offsetX;
    const float fx = static_cast<float>(px.At(x));
    const float fy = static_cast<float>(py.At(x));
    const int ix = static_cast<int>(fx + 0.5f), iy = static_cast<int>(fy + 0.5f);
    if (!(ix > 0 && iy > 0 && ix < width && iy < height)) return false;  // the picture's inside test
    at = static_cast<int32_t>(iy * stride + ix);
    return true;
  }
};
}  // namespace

// What a rendering takes from one table: its maps, offset, range and
// picture size. A rendering whose tables all hold what they held when the
// map was built reads its pixels through the map.
struct TRenderTableKey {
  std::vector<double> coef;  // both maps' coefficients, then normalisations
  float offsetX = 0, offsetY = 0;
  mTRect range;
  bool fitted = false;
  int width = 0, height = 0;
  long long stride = 0;  // pixels from one picture row to the next
  bool operator==(const TRenderTableKey& o) const {
    return coef == o.coef && offsetX == o.offsetX && offsetY == o.offsetY &&
           range.left == o.range.left && range.top == o.range.top &&
           range.right == o.range.right && range.bottom == o.range.bottom && fitted == o.fitted &&
           width == o.width && height == o.height && stride == o.stride;
  }
};

// The source of every pixel of one rendering: the table and the pixel's
// place from that table's first picture row (rows may run either way);
// NoSource where no table answers.
constexpr int32_t NoSource = INT32_MIN;
struct TRenderMap {
  float x0 = 0, y0 = 0, res = 0;
  int w = 0, h = 0;
  int firstTable = 0, lastTable = 0;  // the answering table before and after
  std::vector<TRenderTableKey> keys;
  std::vector<int32_t> source;
  std::vector<unsigned short> table;  // with more than one table
};

namespace {

// Pixels from one row of the picture to the next, when every row is that
// far from the one before it (0 otherwise).
long long UniformStride(TBmp24& picture) {
  const int h = picture.GetHeight();
  if (picture.GetWidth() <= 0 || h <= 0) return 0;
  TRGBPixel** rows = picture.Rows();
  if (h == 1) return picture.GetWidth();
  const long long stride = rows[1] - rows[0];
  for (int y = 2; y < h; ++y)
    if (rows[y] - rows[y - 1] != stride) return 0;
  return stride;
}

TRenderTableKey KeyOf(TImgTab& t) {
  TRenderTableKey k;
  for (const TFunTable* f : {&t.WorldToPixel}) {
    for (const TMatrix* m : {&f->GetCoefX(), &f->GetCoefY()}) {
      k.coef.push_back(m->GetRows());
      for (int i = 0; i < m->GetRows(); ++i) k.coef.push_back((*m)[i][0]);
    }
    for (const TPoint3D* p : {&f->GetCentreX(), &f->GetScaleX(), &f->GetCentreY(), &f->GetScaleY()}) {
      k.coef.push_back(p->x);
      k.coef.push_back(p->y);
      k.coef.push_back(p->z);
    }
  }
  k.offsetX = t.OffsetX;
  k.offsetY = t.OffsetY;
  k.range = t.WorldRect;
  k.fitted = t.WorldToPixel.IsFitted();
  k.width = t.Picture.GetWidth();
  k.height = t.Picture.GetHeight();
  k.stride = UniformStride(t.Picture);
  return k;
}

}  // namespace

bool TImgTabs::RenderMapFits(float x0, float y0, float res, int w, int h, int first) {
  const TRenderMap* m = FRenderMap.get();
  if (!m || m->x0 != x0 || m->y0 != y0 || m->res != res || m->w != w || m->h != h ||
      m->firstTable != first || static_cast<int>(m->keys.size()) != GetCount())
    return false;
  for (int t = 0; t < GetCount(); ++t)
    if (!(m->keys[t] == KeyOf(*Table(t)))) return false;
  return true;
}

namespace {

// The tables' maps as a rendering walks them: the source of each pixel of a
// run of rows, trying the table that answered last first (the program-wide
// index ColourAt keeps), as ColourAt does.
struct TSourceRows {
  std::vector<TRowMap> maps;
  std::vector<TImgTab*> tables;
  bool single = false;

  void Setup(const std::vector<TImgTab*>& tabs, const std::vector<TRenderTableKey>& keys) {
    tables = tabs;
    const int n = static_cast<int>(tabs.size());
    single = n == 1;
    maps.assign(static_cast<size_t>(n), TRowMap());
    for (int t = 0; t < n; ++t) {
      TImgTab* tab = tabs[t];
      maps[t].offsetX = tab->OffsetX;
      maps[t].range = tab->WorldRect;
      maps[t].fitted = tab->WorldToPixel.IsFitted();
      maps[t].width = tab->Picture.GetWidth();
      maps[t].height = tab->Picture.GetHeight();
      maps[t].stride = keys[t].stride;
      maps[t].usable = maps[t].width > 0 && maps[t].height > 0 && maps[t].stride != 0;
    }
  }

  // World rows i0 .. i1 - 1 into source (and table, with several tables),
  // row i at (i - i0) * w.
  void Fill(float x0, float y0, float res, int w, int i0, int i1, int32_t* source,
            unsigned short* table) {
    const int n = static_cast<int>(maps.size());
    int& last = ColourIndex();
    for (int i = i0; i < i1; ++i) {
      const float wy = y0 + res * i;
      for (int t = 0; t < n; ++t)
        maps[t].ok = maps[t].usable &&
                     tables[t]->WorldToPixel.RowPolys(wy - tables[t]->OffsetY, maps[t].px, maps[t].py);
      const size_t row = static_cast<size_t>(i - i0) * w;
      for (int j = 0; j < w; ++j) {
        const float wx = x0 + res * j;
        int32_t at = NoSource;
        int from = last;
        if (!maps[last].At(wx, wy, single, at)) {
          for (int k = 1; k < n; ++k) {
            int t = last + k;
            if (t >= n) t -= n;
            if (maps[t].At(wx, wy, single, at)) {
              last = from = t;
              break;
            }
          }
        }
        source[row + j] = at;
        if (table) table[row + j] = static_cast<unsigned short>(from);
      }
    }
  }
};

// Output rows from their sources: output row y from world row h - 1 - y.
void LookUp(TBmp24& out, int y0, int y1, int firstWorldRow, const int32_t* source,
            const unsigned short* table, const std::vector<const TRGBPixel*>& bases,
            TRGBPixel ground) {
  const int w = out.GetWidth(), h = out.GetHeight();
  const int filler = out.GetStride() - w;
  TRGBPixel** rows = out.Rows();
  const TRGBPixel black(0, 0, 0);
  for (int y = y0; y < y1; ++y) {
    TRGBPixel* o = rows[y];
    const size_t at = static_cast<size_t>(h - 1 - y - firstWorldRow) * w;
    const int32_t* src = source + at;
    if (!table) {
      const TRGBPixel* base = bases[0];
      for (int x = 0; x < w; ++x) o[x] = src[x] != NoSource ? base[src[x]] : black;
    } else {
      const unsigned short* tab = table + at;
      for (int x = 0; x < w; ++x) o[x] = src[x] != NoSource ? bases[tab[x]][src[x]] : black;
    }
    for (int x = 0; x < filler; ++x) o[w + x] = ground;  // as a filled picture has it
  }
}

// Renderings up to this size keep their map (4 bytes a pixel, 2 more with
// several tables); larger ones are worked out a band at a time.
constexpr long long MaxKeptRenderPixels = 1LL << 24;
constexpr int RenderBandRows = 64;

}  // namespace

void TImgTabs::BuildRenderMap(float x0, float y0, float res, int w, int h) {
  const int n = GetCount();
  auto map = std::make_shared<TRenderMap>();
  map->x0 = x0, map->y0 = y0, map->res = res, map->w = w, map->h = h;
  int& last = ColourIndex();
  if (last < 0 || last >= n) last = 0;
  map->firstTable = last;
  std::vector<TImgTab*> tabs;
  for (int t = 0; t < n; ++t) {
    tabs.push_back(Table(t));
    map->keys.push_back(KeyOf(*Table(t)));
  }
  TSourceRows rows;
  rows.Setup(tabs, map->keys);
  const size_t pixels = static_cast<size_t>(w) * h;
  map->source.assign(pixels, NoSource);
  if (n > 1) map->table.assign(pixels, 0);
  rows.Fill(x0, y0, res, w, 0, h, map->source.data(), n > 1 ? map->table.data() : nullptr);
  map->lastTable = last;
  FRenderMap = std::move(map);
}

TBmp24* TImgTabs::RenderWorld(float x0, float y0, float res, int w, int h, bool draw) {
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > MaxRenderPixels) return nullptr;
  const int n = GetCount();
  bool mappable = draw && n > 0 && n <= 65535;  // tables the map can name
  for (int t = 0; t < n && mappable; ++t)
    if (TBmp24& p = Table(t)->Picture; p.GetWidth() > 0) {
      // Every place in the picture must fit the map's 31 bits.
      const long long stride = UniformStride(p);
      if (!stride || std::llabs(stride) * p.GetHeight() + p.GetWidth() >= (1LL << 31))
        mappable = false;
    }
  std::unique_ptr<TBmp24> out;
  if (mappable) {
    // Every pixel is written below: the storage is not filled first.
    out = std::make_unique<TBmp24>();
    if (!out->Reshape(w, h)) return nullptr;
  } else {
    out = std::make_unique<TBmp24>(w, h, Background);
  }
  if (out->GetWidth() != w || out->GetHeight() != h) return nullptr;
  if (!draw || n == 0) {
    if (draw) out->Fill(0);  // no table answers anywhere: black
    return out.release();
  }
  if (!mappable) {  // one pixel at a time
    TRGBPixel** rows = out->Rows();
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) rows[h - 1 - i][j] = ColourAt(x0 + res * j, y0 + res * i);
    return out.release();
  }
  int& last = ColourIndex();
  if (last < 0 || last >= n) last = 0;
  std::vector<const TRGBPixel*> bases(static_cast<size_t>(n), nullptr);
  for (int t = 0; t < n; ++t)
    if (Table(t)->Picture.GetWidth() > 0 && Table(t)->Picture.GetHeight() > 0)
      bases[t] = Table(t)->Picture.Rows()[0];
  TRGBPixel ground;
  std::memset(&ground, Background, sizeof ground);
  if (static_cast<long long>(w) * h > MaxKeptRenderPixels) {
    std::vector<TImgTab*> tabs;
    std::vector<TRenderTableKey> keys;
    for (int t = 0; t < n; ++t) tabs.push_back(Table(t)), keys.push_back(KeyOf(*Table(t)));
    TSourceRows rows;
    rows.Setup(tabs, keys);
    std::vector<int32_t> source(static_cast<size_t>(w) * RenderBandRows);
    std::vector<unsigned short> table(n > 1 ? source.size() : 0);
    for (int i0 = 0; i0 < h; i0 += RenderBandRows) {
      const int i1 = std::min(h, i0 + RenderBandRows);
      rows.Fill(x0, y0, res, w, i0, i1, source.data(), n > 1 ? table.data() : nullptr);
      LookUp(*out, h - i1, h - i0, i0, source.data(), n > 1 ? table.data() : nullptr, bases, ground);
    }
    return out.release();
  }
  // The polynomials are evaluated once per table and rendering; each frame
  // after that (the live picture under a table that stays) is a lookup.
  if (!RenderMapFits(x0, y0, res, w, h, last)) BuildRenderMap(x0, y0, res, w, h);
  const TRenderMap& map = *FRenderMap;
  last = map.lastTable;
  LookUp(*out, 0, h, 0, map.source.data(), n > 1 ? map.table.data() : nullptr, bases, ground);
  return out.release();
}

TBmp24* TImgTabs::RenderWorldRect(mTRect& r, int w, int h, bool draw, float* res) {
  if (w <= 0 && h <= 0) return nullptr;
  const float width = std::fabs(r.right - r.left), height = std::fabs(r.bottom - r.top);
  float step;
  if (w <= 0) {
    step = height / h;
    if (!(step > 0) || !std::isfinite(width / step)) return nullptr;
    const double fw = width / step;
    if (fw > 1e8) return nullptr;
    w = static_cast<int>(fw);
  } else if (h <= 0) {
    step = width / w;
    if (!(step > 0) || !std::isfinite(height / step)) return nullptr;
    const double fh = height / step;
    if (fh > 1e8) return nullptr;
    h = static_cast<int>(fh);
  } else {
    step = std::max(width / w, height / h);
  }
  if (!(step > 0) || !std::isfinite(step) || w <= 0 || h <= 0) return nullptr;
  const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  r = mTRect(cx - w * step / 2, cy - h * step / 2, cx + w * step / 2, cy + h * step / 2);
  if (res) *res = step;
  return RenderWorld(r.left, r.top, step, w, h, draw);
}

TBmp24* TImgTabs::RenderWorldAtResolution(mTRect& r, float res, bool draw) {
  if (!(res > 0) || !std::isfinite(res)) return nullptr;
  const double fw = (r.right - r.left) / res + 0.5, fh = (r.bottom - r.top) / res + 0.5;
  if (!std::isfinite(fw) || !std::isfinite(fh) || fw > 1e8 || fh > 1e8) return nullptr;
  const int w = std::max(1, static_cast<int>(fw)), h = std::max(1, static_cast<int>(fh));
  return RenderWorld(r.left, r.top, res, w, h, draw);
}

int TImgTabs::PrintReport(const char* path) {
  int ok = GetCount() > 0 ? 1 : 0;
  for (int i = 0; i < GetCount(); ++i)
    if (!Table(i)->WriteReports(path)) ok = 0;
  return ok;
}

std::string MapReportPath() {
  const std::string folder = SettingsFolder();
  if (folder.empty()) return std::string();
  return folder + "/Meskora";
}

// ---- the calibration file -------------------------------------------------

int TImgTabs::SaveTable(std::ostream& os) {
  const int n = GetCount();
  if (n > 32767) return 0;
  std::ostringstream body(std::ios::binary);
  PutI16(body, n);
  PutI16(body, Threshold);
  PutF32(body, GridCellSize);
  {
    TProgressLoop progress("Save ImgTab", n);
    for (int i = 0; i < n; ++i) {
      if (!progress.Step(i)) return 0;  // nothing written
      if (!Table(i)->Write(body)) return 0;
    }
  }
  PutI16(body, LengthUnit);
  PutI16(body, LengthUnit);
  if (!body) return 0;
  const std::string bytes = body.str();
  os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return os.fail() ? 0 : 1;
}

int TImgTabs::SaveTable(const char* path) {
  if (!path || !*path) return 0;
  std::ostringstream os(std::ios::binary);
  if (!SaveTable(os)) return 0;
  const std::string bytes = os.str();
  try {
    WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  } catch (const std::exception&) {
    DiagWrite(std::string("Cannot write the calibration file ") + path);
    return 0;
  }
  return 1;
}

int TImgTabs::LoadTable(const char* path) {
  if (!path || !*path) return 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const int r = LoadTable(in);
  if (!r) DiagWrite(std::string("Damaged calibration file ") + path);
  return r;
}

int TImgTabs::LoadTable(std::istream& is) {
  int n = 0, threshold = 0;
  float cell = 0;
  if (!GetI16(is, n) || !GetI16(is, threshold) || !GetF32(is, cell)) return 0;
  if (n < 0) return 0;
  const long long left = StreamBytesLeft(is);
  if (left >= 0 && left < static_cast<long long>(n) * MinTableRecord + 4) return 0;
  if (threshold <= 0) threshold = 200;
  if (!(std::fabs(cell) >= 1e-5f) || !std::isfinite(cell)) cell = 1.0f;

  TImgTabs fresh;
  {
    TProgressLoop progress("Load ImgTab", n);
    for (int i = 0; i < n; ++i) {
      if (!progress.Step(i)) return 0;  // cancelled: nothing changes
      TImgTab* t = fresh.AddTable();
      if (!t || !t->Read(is)) return 0;
    }
  }
  int unit1 = 0, unit2 = 0;
  if (!GetI16(is, unit1) || !GetI16(is, unit2)) return 0;
  fresh.Threshold = static_cast<short>(threshold);
  fresh.GridCellSize = cell;
  fresh.LengthUnit = LengthUnit;
  fresh.Background = Background;
  if (unit1 >= 0 && unit1 <= 3) fresh.LengthUnit = static_cast<unsigned char>(unit1);
  if (unit2 >= 0 && unit2 <= 3) fresh.LengthUnit = static_cast<unsigned char>(unit2);
  fresh.WorldRange();
  // Success: the held tables give way to the ones read.
  Flush();
  for (int i = 0; i < fresh.GetCount(); ++i) Add(fresh.GetItems()[i]);
  fresh.FCount = 0;  // the tables belong to this list now
  Threshold = fresh.Threshold;
  GridCellSize = fresh.GridCellSize;
  LengthUnit = fresh.LengthUnit;
  FWorldRect = fresh.FWorldRect;
  return 1;
}
