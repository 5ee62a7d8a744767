#pragma once
// Synthetic calibration pictures with known grid points: bright lines or
// dark circles, drawn with 4 x 4 supersampled coverage (pixel (x, y) covers
// x - 0.5 .. x + 0.5), optionally rotated and with Gaussian noise.
//
// Grid point (m, k) lies at centre + R(angle) (m, k) * spacing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/image/img.h"

struct TGridSpec {
  int width = 400, height = 300;
  double cx = 200, cy = 150;  // pixel of grid point (0, 0)
  double spacing = 40;
  double angleDeg = 0;
  double halfWidth = 1.5;  // lines
  double radius = 10;      // circles
  double noise = 0;        // standard deviation in grey levels
  int dark = 30, bright = 220;
  unsigned seed = 1;
  int columns = 0, rows = 0;  // a finite grid of points (0 .. columns-1, 0 .. rows-1); 0: endless

  bool HasPoint(long m, long k) const {
    return columns <= 0 || (m >= 0 && m < columns && k >= 0 && k < rows);
  }

  void Point(int m, int k, double& x, double& y) const {
    const double a = angleDeg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double u = m * spacing, v = k * spacing;
    x = cx + c * u - s * v;
    y = cy + s * u + c * v;
  }
  // Grid coordinates (in spacings) of a pixel position.
  void ToGrid(double x, double y, double& u, double& v) const {
    const double a = angleDeg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double dx = x - cx, dy = y - cy;
    u = (c * dx + s * dy) / spacing;
    v = (-s * dx + c * dy) / spacing;
  }
};

namespace synthetic_detail {
// Deterministic Gaussian numbers (LCG + Box-Muller).
class TNoise {
 public:
  explicit TNoise(unsigned seed) : FState(seed * 2654435761u + 1) {}
  double Next() {
    const double u1 = (Uniform() + 1.0) / 4294967297.0, u2 = Uniform() / 4294967296.0;
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
  }

 private:
  double Uniform() {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(FState >> 32);
  }
  std::uint64_t FState;
};

template <class Inside>
TImg Render(const TGridSpec& g, int inside, int outside, Inside in) {
  TImg img(g.width, g.height, 0);
  TNoise noise(g.seed);
  unsigned char** rows = img.Rows();
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (in(x - 0.375 + sx * 0.25, y - 0.375 + sy * 0.25)) ++hits;
      double v = outside + (inside - outside) * hits / 16.0;
      if (g.noise > 0) v += g.noise * noise.Next();
      rows[y][x] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
    }
  return img;
}
}  // namespace synthetic_detail

// Bright lines on dark ground.
inline TImg LineGridPicture(const TGridSpec& g) {
  return synthetic_detail::Render(g, g.bright, g.dark, [&](double x, double y) {
    double u, v;
    g.ToGrid(x, y, u, v);
    const double du = std::fabs(u - std::round(u)) * g.spacing;
    const double dv = std::fabs(v - std::round(v)) * g.spacing;
    return du <= g.halfWidth || dv <= g.halfWidth;
  });
}

// Dark circles on bright ground.
inline TImg CircleGridPicture(const TGridSpec& g) {
  return synthetic_detail::Render(g, g.dark, g.bright, [&](double x, double y) {
    double u, v;
    g.ToGrid(x, y, u, v);
    if (!g.HasPoint(std::lround(u), std::lround(v))) return false;
    const double du = (u - std::round(u)) * g.spacing, dv = (v - std::round(v)) * g.spacing;
    return du * du + dv * dv <= g.radius * g.radius;
  });
}

// The grid points (m, k) whose pixel lies within the picture less a margin,
// column by column (m outer); the ranges of m and k found are returned.
struct TGridTruth {
  std::vector<double> x, y;
  int columns = 0, rows = 0;
};
inline TGridTruth GridPointsInside(const TGridSpec& g, double margin) {
  TGridTruth t;
  int mMin = 1000, mMax = -1000, kMin = 1000, kMax = -1000;
  for (int m = -50; m <= 50; ++m)
    for (int k = -50; k <= 50; ++k) {
      if (!g.HasPoint(m, k)) continue;
      double x, y;
      g.Point(m, k, x, y);
      if (x < margin || y < margin || x > g.width - 1 - margin || y > g.height - 1 - margin)
        continue;
      mMin = std::min(mMin, m), mMax = std::max(mMax, m);
      kMin = std::min(kMin, k), kMax = std::max(kMax, k);
      t.x.push_back(x);
      t.y.push_back(y);
    }
  if (!t.x.empty()) {
    t.columns = mMax - mMin + 1;
    t.rows = kMax - kMin + 1;
  }
  return t;
}

// Distance from (x, y) to the nearest grid point.
inline double DistanceToGrid(const TGridSpec& g, double x, double y) {
  double u, v;
  g.ToGrid(x, y, u, v);
  double px, py;
  g.Point(static_cast<int>(std::lround(u)), static_cast<int>(std::lround(v)), px, py);
  return std::hypot(x - px, y - py);
}
