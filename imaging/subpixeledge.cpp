/*
 * Moves a rough edge position to a subpixel one. RefineEdgePoint samples a grey profile across the
 * edge through GreyAt, turns the area under it into an offset, and repeats from the shifted centre
 * until the offset is small.
 */
#include "imaging/subpixeledge.h"

#include <algorithm>
#include <cmath>

#include "core/image/imgpic.h"

namespace {

// Coordinates outside the picture take the nearest border pixel, so callers may read past the
// edges.
double Pixel(const TImgPic& pic, int x, int y) {
  x = std::clamp(x, 0, pic.GetWidth() - 1);
  y = std::clamp(y, 0, pic.GetHeight() - 1);
  return pic.GetPixel(x, y).GetGray();
}

}  // namespace

double GreyAt(const TImgPic& pic, double x, double y) {
  if (pic.GetWidth() <= 0 || pic.GetHeight() <= 0) return 0;
  x = std::clamp(x, 0.0, pic.GetWidth() - 1.0);
  y = std::clamp(y, 0.0, pic.GetHeight() - 1.0);
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  // In the last column ix + 1 lies outside, but fx is 0 there, so the repeated border pixel adds
  // nothing.
  const double a = Pixel(pic, ix, iy), b = Pixel(pic, ix + 1, iy);
  const double c = Pixel(pic, ix, iy + 1), d = Pixel(pic, ix + 1, iy + 1);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

bool RefineEdgePoint(const TImgPic& pic, double& x, double& y, double dx, double dy,
                     const TEdgeRefineParams& params) {
  // Written as !(value > 0) so that NaN is rejected too.
  if (pic.GetWidth() < 3 || pic.GetHeight() < 3 || !(params.Step > 0) || !(params.HalfLength > 0))
    return false;
  if (!(x >= 0 && y >= 0 && x <= pic.GetWidth() - 1 && y <= pic.GetHeight() - 1)) return false;
  if (dx == 0 && dy == 0) {
    // Sobel over the 3 x 3 neighbourhood of the pixel.
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    // Sums nine Sobel responses, one per neighbour, so pixels up to two away shape the direction.
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        const int cx = ix + i, cy = iy + j;
        dx += (Pixel(pic, cx + 1, cy - 1) + 2 * Pixel(pic, cx + 1, cy) + Pixel(pic, cx + 1, cy + 1)) -
              (Pixel(pic, cx - 1, cy - 1) + 2 * Pixel(pic, cx - 1, cy) + Pixel(pic, cx - 1, cy + 1));
        dy += (Pixel(pic, cx - 1, cy + 1) + 2 * Pixel(pic, cx, cy + 1) + Pixel(pic, cx + 1, cy + 1)) -
              (Pixel(pic, cx - 1, cy - 1) + 2 * Pixel(pic, cx, cy - 1) + Pixel(pic, cx + 1, cy - 1));
      }
  }
  const double len = std::hypot(dx, dy);
  if (!(len > 1e-9) || !std::isfinite(len)) return false;
  const double nx = dx / len, ny = dy / len;  // across the edge
  const double tx = -ny, ty = nx;            // along it
  // The defaults give floor(16.5) + 1 = 17 samples from -4 to +4, with four at each end averaged
  // for the side levels.
  const int n = static_cast<int>(std::floor(2 * params.HalfLength / params.Step + 0.5)) + 1;
  if (n < 7) return false;
  const double start = -(n - 1) * params.Step / 2;
  const int ends = std::max(2, n / 4);  // samples that give each side's level
  const int across = std::clamp(params.Across, 0, 50);
  double cx = x, cy = y;
  double profile[256];
  if (n > 256) return false;
  for (int pass = 0; pass < 6; ++pass) {
    for (int k = 0; k < n; ++k) {
      const double s = start + k * params.Step;
      double sum = 0;
      for (int o = -across; o <= across; ++o) sum += GreyAt(pic, cx + s * nx + o * tx, cy + s * ny + o * ty);
      profile[k] = sum / (2 * across + 1);
    }
    double a = 0, b = 0;
    for (int k = 0; k < ends; ++k) {
      a += profile[k];
      b += profile[n - 1 - k];
    }
    a /= ends;
    b /= ends;
    // A positive MinContrast also keeps the division by a - b below from hitting zero.
    if (!(std::fabs(a - b) >= params.MinContrast)) return false;
    // The fraction of the start side's level, integrated (trapezoids).
    double area = 0;
    for (int k = 0; k + 1 < n; ++k)
      area += ((profile[k] - b) + (profile[k + 1] - b)) / (2 * (a - b)) * params.Step;
    // A sharp edge 1 pixel beyond the centre gives an area of 5, so e = -4 + 5 = 1. Dividing by
    // the signed a - b makes this hold for dark-to-light and light-to-dark alike.
    const double e = start + area;
    cx += e * nx;
    cy += e * ny;
    // Measured from the caller's point, not the last pass, so small shifts cannot add up past the
    // limit.
    if (std::hypot(cx - x, cy - y) > params.MaxShift) return false;
    if (std::fabs(e) < 0.005) break;
  }
  x = cx;
  y = cy;
  return true;
}
