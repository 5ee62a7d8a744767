#pragma once
// Fixtures of the image-view tests and benchmark: a camera picture with a
// dark disk, a table that maps its pixels to the world by a known rotation
// and scale, and a circle measured on the disk's edge through that table.
#include <cmath>
#include <memory>
#include <numbers>

#include "core/image/bmp24.h"
#include "core/maths/matrix.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/scircle.h"
#include "imaging/imgtabs.h"

namespace view_test {

// Light grey (200) with a dark disk (40) of radius r at (cx, cy); the disk's
// edge is drawn at sub-pixel accuracy by coverage of a 4 x 4 grid.
inline TBmp24 DiskPicture(int w, int h, float cx, float cy, float r) {
  TBmp24 p(w, h, 200);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int in = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const float dx = x + (i + 0.5f) / 4 - 0.5f - cx, dy = y + (j + 0.5f) / 4 - 0.5f - cy;
          if (dx * dx + dy * dy <= r * r) ++in;
        }
      const int g = 200 - (160 * in) / 16;
      p.Rows()[y][x] = TRGBPixel(g, g, g);
    }
  return p;
}

// Pixel -> world: rotation by deg, res world units per pixel, world y up
// from the picture's bottom row, then the offset.
struct TAffineCamera {
  float Res = 0.05f, Deg = 3.0f, Ox = 10.0f, Oy = -4.0f;
  int H = 480;
  void ToWorld(double px, double py, double& wx, double& wy) const {
    const double a = Deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double u = px, v = (H - 1) - py;
    wx = Ox + Res * (c * u - s * v);
    wy = Oy + Res * (s * u + c * v);
  }
};

// The table of picture p through the camera, fitted on a 9 x 9 lattice of
// exact pairs over the picture.
inline void Calibrate(TImgTab* t, const TBmp24& p, const TAffineCamera& cam) {
  t->Picture = p;
  const int n = 9, w = p.GetWidth(), h = p.GetHeight();
  TMatrix pixel(n * n, 2), world(n * n, 2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int k = i * n + j;
      const double px = (w - 1) * i / double(n - 1), py = (h - 1) * j / double(n - 1);
      double wx, wy;
      cam.ToWorld(px, py, wx, wy);
      pixel[k][0] = px;
      pixel[k][1] = py;
      world[k][0] = wx;
      world[k][1] = wy;
    }
  t->ChooseMapOrder(n * n);
  t->SetTables(pixel, world);
}

// A circle fitted to n points of the disk's edge, converted to the world
// through the camera (the points a measuring tool would queue).
inline std::unique_ptr<TSLeastCircle> MeasureEdge(const TAffineCamera& cam, float cx, float cy, float r,
                                                  int n = 36) {
  auto c = std::make_unique<TSLeastCircle>(n);
  for (int k = 0; k < n; ++k) {
    const double a = 2 * std::numbers::pi * k / n;
    double wx, wy;
    cam.ToWorld(cx + r * std::cos(a), cy + r * std::sin(a), wx, wy);
    PushInputPoint(static_cast<float>(wx), static_cast<float>(wy), 0);
  }
  c->Calculate();
  return c;
}

}  // namespace view_test
