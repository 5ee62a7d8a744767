#include "core/chaincode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bmp24.h"
#include "core/img.h"
#include "core/objfilter.h"

namespace {

// First set link pixel at or after row fromRow, row-major.
bool FindStartFrom(const TImg& mask, int fromRow, int& x, int& y) {
  const int w = mask.GetWidth(), h = mask.GetHeight();
  unsigned char** rows = w > 0 && h > 0 ? mask.Rows() : nullptr;
  if (rows) {
    for (int r = std::max(0, fromRow); r < h; ++r) {
      const unsigned char* p = rows[r];
      for (int c = 0; c < w; ++c)
        if (p[c] && mask.IsLinkPixel(c, r)) {
          x = c;
          y = r;
          return true;
        }
    }
  }
  x = y = -1;
  return false;
}

// The mask of one object while it is traced: one byte per pixel (1 set),
// framed by a row and column of clear pixels so that neighbours need no
// bounds test. Neighbours outside the mask count as clear, as they do for
// the image's own link-pixel tests.
class TTraceMask {
 public:
  TTraceMask(const TImg& mask) : W(mask.GetWidth()), H(mask.GetHeight()), S(W + 2) {
    px.assign(static_cast<size_t>(S) * (H + 2), 0);
    unsigned char** rows = mask.Rows();
    for (int y = 0; y < H; ++y) {
      const unsigned char* src = rows[y];
      unsigned char* dst = &px[Index(0, y)];
      for (int x = 0; x < W; ++x) dst[x] = src[x] != 0;
    }
    const int off[8] = {1, 1 - S, -S, -S - 1, -1, S - 1, S, S + 1};
    std::copy(off, off + 8, Off);
  }

  int Index(int x, int y) const { return (y + 1) * S + (x + 1); }

  // Clears every set pixel whose 4 edge neighbours are all set, judged on
  // the picture before any is cleared; pixels of the mask border stay.
  void RemoveInterior() {
    if (W < 3 || H < 3) return;
    std::vector<unsigned char> above(px.begin() + Index(0, 0) - 1, px.begin() + Index(0, 0) - 1 + S);
    std::vector<unsigned char> current(static_cast<size_t>(S));
    for (int y = 1; y < H - 1; ++y) {
      unsigned char* row = &px[Index(0, y) - 1];
      std::copy(row, row + S, current.begin());
      const unsigned char* below = row + S;
      const unsigned char* c = current.data();
      const unsigned char* a = above.data();
      for (int x = 2; x < W; ++x)  // buffer columns of mask columns 1 .. W - 2
        row[x] = c[x] & static_cast<unsigned char>(1 ^ (c[x - 1] & c[x + 1] & a[x] & below[x]));
      above.swap(current);
    }
  }

  // At least 2 set neighbours, at most 2 of them edge neighbours.
  bool IsLink(int i) const {
    const unsigned char* p = &px[i];
    const int edge = p[Off[0]] + p[Off[2]] + p[Off[4]] + p[Off[6]];
    if (edge > 2) return false;
    return edge + p[Off[1]] + p[Off[3]] + p[Off[5]] + p[Off[7]] >= 2;
  }

  // The lowest code whose neighbour is a set link pixel, -1 when none is.
  int NextLink(int i) const {
    for (int d = 0; d < 8; ++d) {
      const int j = i + Off[d];
      if (px[j] && IsLink(j)) return d;
    }
    return -1;
  }

  // The step that closes a walk round an outline: the outline's last pixel
  // lies next to the start, and since the start is already cleared it has
  // no set neighbour but pixel i, so the link test refuses it. The lowest
  // code of such a pixel, or -1.
  int Closing(int i, int start) const {
    for (int d = 0; d < 8; ++d) {
      const int j = i + Off[d];
      if (!px[j] || !Neighbours(j, start)) continue;
      bool alone = true;
      for (int e = 0; e < 8 && alone; ++e)
        if (j + Off[e] != i && px[j + Off[e]]) alone = false;
      if (alone) return d;
    }
    return -1;
  }

  // First set link pixel at or after buffer index from, row-major (the
  // frame is clear, so it is passed over); -1 when there is none.
  int FindStart(int from) const {
    const int end = static_cast<int>(px.size()) - S;
    const unsigned char* p = px.data();
    int i = std::max(from, S);
    while (i < end) {
      // Skip clear pixels a word at a time.
      while (i + 8 <= end) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v != 0) break;
        i += 8;
      }
      for (const int stop = std::min(end, i + 8); i < stop; ++i)
        if (p[i] && IsLink(i)) return i;
    }
    return -1;
  }

  // Clears the mask pixels that were cleared here.
  void WriteBack(TImg& mask) const {
    unsigned char** rows = mask.Rows();
    for (int y = 0; y < H; ++y) {
      unsigned char* dst = rows[y];
      const unsigned char* src = &px[Index(0, y)];
      for (int x = 0; x < W; ++x) dst[x] &= static_cast<unsigned char>(-src[x]);
    }
  }

  int W, H, S;
  int Off[8];
  std::vector<unsigned char> px;

 private:
  bool Neighbours(int a, int b) const {
    const int ay = a / S, by = b / S;
    const int dx = std::abs((a - ay * S) - (b - by * S)), dy = std::abs(ay - by);
    return std::max(dx, dy) == 1;
  }
};

template <class Picture>
int TraceAll(Picture* picture, TChainCodeObjects& contours) {
  contours.Clear();
  if (!picture) return 0;
  PTImgObjects objects(picture, MinObjectArea, INT_MAX);
  for (int k = 0; k < objects.GetCount(); ++k)
    if (TImgObject* o = objects.GetItems()[k]) TraceObjectContours(o, contours);
  return contours.GetCount();
}

}  // namespace

bool TImgObject::FindContourStart(const TImg& mask, int& x, int& y) { return FindStartFrom(mask, 0, x, y); }

int TraceObjectContours(TImgObject* object, TChainCodeObjects& contours) {
  if (!object) return 0;
  TImg& mask = object->Mask();
  const int w = mask.GetWidth(), h = mask.GetHeight();
  if (w <= 0 || h <= 0 || !mask.Rows()) return 0;
  TTraceMask m(mask);
  m.RemoveInterior();
  if (w - 1 <= 0 || h - 1 <= 0) {
    m.WriteBack(mask);
    return 0;
  }

  int count = 0;
  int start = m.FindStart(0);
  const TChainCodeObject empty;
  while (start >= 0) {
    // Filled in its place in the list, saving a copy of every contour.
    if (contours.Add(empty) == 0) break;
    TChainCodeObject& contour = contours.GetItems()[contours.GetCount() - 1];
    contour.StartX = start % m.S - 1 + object->GetLeft();
    contour.StartY = start / m.S - 1 + object->GetTop();
    int i = start;
    // Clearing a pixel changes the link test of its neighbours only; the
    // lowest of them is its north-west one.
    int changed = start;
    for (;;) {
      int d = m.NextLink(i);
      const bool closing = d < 0;
      if (closing && contour.GetCount() >= 2) d = m.Closing(i, start);
      if (d < 0) break;
      m.px[i] = 0;
      changed = std::min(changed, i);
      contour.Add(d);
      i += m.Off[d];
      if (closing) break;
    }
    m.px[i] = 0;
    changed = std::min(changed, i);
    ++count;
    // Every pixel before the last start was no set link pixel, and only
    // the neighbours of cleared pixels can have become one.
    start = m.FindStart(changed - m.S - 1);
  }
  m.WriteBack(mask);
  return count;
}

int TraceImageContours(TImg* picture, TChainCodeObjects& contours) { return TraceAll(picture, contours); }

int TraceImageContours(TBmp24* picture, TChainCodeObjects& contours) { return TraceAll(picture, contours); }

int ClearShortContours(TChainCodeObjects& contours, int maximum) {
  for (int k = 0; k < contours.GetCount() && contours.GetItems(); ++k) {
    TChainCodeObject& c = contours.GetItems()[k];
    if (c.GetCount() <= maximum) c.Clear();
  }
  return 0;
}

int SampleContourPoints(const TChainCodeObject& contour, TRGBPoints& out, int step) {
  const int n = contour.GetCount();
  if (n < 8 || !contour.GetItems()) return 0;
  if (step < 1) step = 1;
  while (n / step < 3 && step > 1) --step;
  out.Clear();
  const TRGBPixel white(255, 255, 255);
  int x = contour.StartX, y = contour.StartY;
  out.Add(TRGBPoint(white, x, y));
  const int* codes = contour.GetItems();
  for (int i = 0; i < n; ++i) {
    const int d = codes[i];
    if (d >= 0 && d < 8) {
      x += ChainCodeDx[d];
      y += ChainCodeDy[d];
    }
    if ((i + 1) % step == 0) out.Add(TRGBPoint(white, x, y));
  }
  return out.GetCount();
}
