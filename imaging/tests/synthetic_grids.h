#pragma once
// Synthetic calibration pictures with known grid points: bright lines or
// dark circles, drawn with 4 x 4 supersampled coverage (pixel (x, y) covers
// x - 0.5 .. x + 0.5; 16 x 16 at edges when fine), optionally rotated,
// blurred and with Gaussian noise.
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
  double blur = 0;         // sigma of a Gaussian blur, pixels
  // Lines: the coverage exact (16 x 16 samples next to a crossing), a blur
  // taken before the pixels average the light; circles: 16 x 16 samples.
  // Without it a blur is applied to the pixels.
  bool fine = false;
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

// The part of the pixel square centred on the origin where nx x + ny y <= t,
// (nx, ny) a unit vector: the distribution of a sum of two uniform numbers.
inline double HalfPlaneCover(double nx, double ny, double t) {
  double a = std::fabs(nx), b = std::fabs(ny);
  if (a < b) std::swap(a, b);
  if (b < 1e-12) return std::clamp(t / a + 0.5, 0.0, 1.0);
  const double p = (a + b) / 2, q = (a - b) / 2;
  auto r = [](double u) { return u > 0 ? u * u : 0.0; };
  return std::clamp((r(t + p) - r(t + q) - r(t - q) + r(t - p)) / (2 * a * b), 0.0, 1.0);
}

// Cover(x, y, hits) -> coverage of pixel (x, y), given its 4 x 4 sample count.
template <class Inside, class Cover>
TImg Render(const TGridSpec& g, int inside, int outside, Inside in, Cover fineCover) {
  const int w = g.width, h = g.height;
  std::vector<double> cover(static_cast<size_t>(w) * h);
  auto coverage = [&](int x, int y, int n) {
    int hits = 0;
    for (int sy = 0; sy < n; ++sy)
      for (int sx = 0; sx < n; ++sx)
        if (in(x - 0.5 + (sx + 0.5) / n, y - 0.5 + (sy + 0.5) / n)) ++hits;
    return hits;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int hits = coverage(x, y, 4);
      double c = hits / 16.0;
      if (g.fine) c = fineCover(x, y, hits, [&] { return coverage(x, y, 16) / 256.0; });
      cover[static_cast<size_t>(y) * w + x] = c;
    }
  if (g.blur > 0 && !g.fine) {
    // Separable, the picture's edge repeated.
    const int r = static_cast<int>(std::ceil(3.5 * g.blur));
    std::vector<double> k(2 * r + 1), t(cover.size());
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-i * i / (2 * g.blur * g.blur));
    for (double& v : k) v /= sum;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double a = 0;
        for (int i = -r; i <= r; ++i)
          a += k[i + r] * cover[static_cast<size_t>(y) * w + std::clamp(x + i, 0, w - 1)];
        t[static_cast<size_t>(y) * w + x] = a;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double a = 0;
        for (int i = -r; i <= r; ++i)
          a += k[i + r] * t[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
        cover[static_cast<size_t>(y) * w + x] = a;
      }
  }
  TImg img(w, h, 0);
  TNoise noise(g.seed);
  unsigned char** rows = img.Rows();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = outside + (inside - outside) * cover[static_cast<size_t>(y) * w + x];
      if (g.noise > 0) v += g.noise * noise.Next();
      rows[y][x] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
    }
  return img;
}
}  // namespace synthetic_detail

// Bright lines on dark ground.
inline TImg LineGridPicture(const TGridSpec& g) {
  const double a = g.angleDeg * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return synthetic_detail::Render(
      g, g.bright, g.dark,
      [&](double x, double y) {
        double u, v;
        g.ToGrid(x, y, u, v);
        const double du = std::fabs(u - std::round(u)) * g.spacing;
        const double dv = std::fabs(v - std::round(v)) * g.spacing;
        return du <= g.halfWidth || dv <= g.halfWidth;
      },
      [&](int x, int y, int, auto sampled) {
        double u, v;
        g.ToGrid(x, y, u, v);
        const double du = (u - std::round(u)) * g.spacing, dv = (v - std::round(v)) * g.spacing;
        if (g.blur > 0) {
          // The lines blurred before the pixels take them in: the profile of
          // a blurred strip, which for two crossing strips is that of each
          // less their product; averaged over 8 x 8 points of the pixel.
          const double reach = g.halfWidth + 6 * g.blur + 1;
          if (std::fabs(du) > reach && std::fabs(dv) > reach) return 0.0;
          auto strip = [&](double d) {
            const double r = std::sqrt(2.0) * g.blur;
            return 0.5 * (std::erfc((d - g.halfWidth) / r) - std::erfc((d + g.halfWidth) / r));
          };
          double sum = 0;
          for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
              const double qx = (i + 0.5) / 8 - 0.5, qy = (j + 0.5) / 8 - 0.5;
              const double lu = strip(du + c * qx + s * qy), lv = strip(dv - s * qx + c * qy);
              sum += lu + lv - lu * lv;
            }
          return sum / 64;
        }
        // Each line a strip: exact away from the crossings.
        const double reach = g.halfWidth + 1;
        if (std::fabs(du) < reach && std::fabs(dv) < reach) return sampled();
        using synthetic_detail::HalfPlaneCover;
        return HalfPlaneCover(c, s, g.halfWidth - du) - HalfPlaneCover(c, s, -g.halfWidth - du) +
               HalfPlaneCover(-s, c, g.halfWidth - dv) - HalfPlaneCover(-s, c, -g.halfWidth - dv);
      });
}

// Dark circles on bright ground.
inline TImg CircleGridPicture(const TGridSpec& g) {
  return synthetic_detail::Render(
      g, g.dark, g.bright,
      [&](double x, double y) {
        double u, v;
        g.ToGrid(x, y, u, v);
        if (!g.HasPoint(std::lround(u), std::lround(v))) return false;
        const double du = (u - std::round(u)) * g.spacing, dv = (v - std::round(v)) * g.spacing;
        return du * du + dv * dv <= g.radius * g.radius;
      },
      [](int, int, int hits, auto sampled) { return hits > 0 && hits < 16 ? sampled() : hits / 16.0; });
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
      if (x < margin || y < margin || x > g.width - 1 - margin || y > g.height - 1 - margin) continue;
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
