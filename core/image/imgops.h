#pragma once
// The steps the grey and the colour image share, written once over their
// pixel type: two-level results into a target of either kind, cropping and
// the window mask. Generic over the image class, so it needs neither image
// header (choosing a target by its kind is in bmp24.cpp, which knows both).
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>


namespace imgops {

// The set pixels of a two-level result written into a grey or colour target
// of the source's size, black everywhere else: off a frame of 'border'
// pixels, 'set' where test(pixel) holds. A target of the source's own kind
// takes the source's header. A target that is the source itself is served
// from a copy of the source.
template <class Source, class Target, class Test, class V>
int MarkInto(const Source& self, Target* target, int border, Test test, V set) {
  if (!target) return 0;
  Source copy;
  const Source* src = &self;
  if (static_cast<const void*>(target) == static_cast<const void*>(&self)) {
    copy = self;
    src = &copy;
  }
  const int W = src->GetWidth(), H = src->GetHeight();
  if constexpr (std::is_same_v<Target, Source>) {
    *target = *src;
    target->Fill(0);
  } else {
    target->Create(W, H, 0);
  }
  if (W <= 0 || H <= 0 || target->GetWidth() != W || target->GetHeight() != H) return 1;
  if (border < 0) border = 0;
  auto** rs = src->Rows();
  auto** rt = target->Rows();
  for (int y = border; y < H - border; ++y) {
    const auto* s = rs[y];
    auto* t = rt[y];
    for (int x = border; x < W - border; ++x)
      if (test(s[x])) t[x] = set;
  }
  return 1;
}

// A new image of the rectangle clipped to the source (owned by the caller);
// an empty image when nothing of the rectangle lies inside, null when even
// that cannot be made.
template <class Img>
Img* CropCopy(const Img& self, int x, int y, int w, int h) {
  const int W = self.GetWidth(), H = self.GetHeight();
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (static_cast<long long>(y) + h - 1 >= H) h = H - y;
  if (static_cast<long long>(x) + w - 1 >= W) w = W - x;
  Img* out = new (std::nothrow) Img();
  if (!out || w <= 0 || h <= 0) return out;
  // Every byte written once: the rows, then the filler past the width as the
  // white of a new image.
  if (!out->Reshape(w, h)) return out;
  auto** src = self.Rows();
  auto** dst = out->Rows();
  constexpr size_t px = sizeof(**src);
  const size_t rowBytes = px * static_cast<size_t>(out->GetStride());
  for (int r = 0; r < h; ++r) {
    auto* d = reinterpret_cast<unsigned char*>(dst[r]);
    std::memcpy(d, src[y + r] + x, px * static_cast<size_t>(w));
    if (rowBytes > px * static_cast<size_t>(w))
      std::memset(d + px * static_cast<size_t>(w), 255, rowBytes - px * static_cast<size_t>(w));
  }
  return out;
}

// The window runs from the fractions left, top, right, bottom of the size
// measured from each side: outside it pixels become 'outside', inside it
// each pixel goes through inside(pixel).
template <class Img, class P, class Inside>
void MaskWindowRows(Img& img, float left, float top, float right, float bottom, P outside,
                    Inside inside) {
  const int W = img.GetWidth(), H = img.GetHeight();
  if (W <= 0 || H <= 0) return;
  // In double: 100 x 0.1f is a hair above 10, so the window of a 100-pixel
  // side with right 0.1 ends at column 89, not 90.
  const int x0 = static_cast<int>(W * static_cast<double>(left));
  const int y0 = static_cast<int>(H * static_cast<double>(top));
  const int x1 = static_cast<int>(W - W * static_cast<double>(right));
  const int y1 = static_cast<int>(H - H * static_cast<double>(bottom));
  auto** rows = img.Rows();
  for (int y = 0; y < H; ++y) {
    auto* p = rows[y];
    const bool rowOutside = y < y0 || y > y1;
    for (int x = 0; x < W; ++x) {
      if (rowOutside || x < x0 || x > x1)
        p[x] = outside;
      else
        inside(p[x]);
    }
  }
}

}  // namespace imgops
