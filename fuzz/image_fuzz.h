#pragma once
// Images and DIBs for the picture targets.
#include <cstring>

#include "core/image/bmp24.h"
#include "core/image/img.h"
#include "platform/win32/dib.h"

// A DIB of the size and depth (top row first) with a pattern in every byte;
// an 8-bit one gets the given colour table (grey without one).
inline HBITMAP FuzzDib(int w, int h, int bits, const RGBQUAD* colors = nullptr) {
  HBITMAP dib = NewDib(w, -h, bits, colors);
  if (!dib) return nullptr;
  const TRasterView v = dib->View();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * bits / 8; ++x) v.Row(y)[x] = std::uint8_t(x * 37 + y * 11);
  return dib;
}

// Same size, depth, colour table and pixel bytes.
inline bool SameDib(HBITMAP a, HBITMAP b) {
  const TRasterView p = a->View(), q = b->View();
  if (p.Width != q.Width || p.Height != q.Height || p.BitCount != q.BitCount) return false;
  if (p.BitCount == 8 && std::memcmp(p.Colors, q.Colors, 256 * sizeof(RGBQUAD)) != 0) return false;
  const std::size_t n = std::size_t(p.Width) * std::size_t(p.BitCount / 8);
  for (int y = 0; y < p.Height; ++y)
    if (std::memcmp(p.Row(y), q.Row(y), n) != 0) return false;
  return true;
}

template <class I>
bool SamePixels(const I& a, const I& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (!(a.GetPixel(x, y) == b.GetPixel(x, y))) return false;
  return true;
}
