/*
 * Draws pixels, spans, hatches and masks into 8, 24 and 32-bit rasters, and copies pictures
 * between them with scaling and mirroring. Colours are first turned into the raster's own pixel
 * value, by MapColor or by the conversions of StretchBlit, and then stored unchanged or combined
 * through a raster operation. TRasterWriter cuts its clip to the raster once, and its shapes end
 * in Plot or Span, which select the template for the pixel depth. The templates check no bounds,
 * so coordinates must be clipped before they reach them.
 */
#include "platform/raster/raster.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Packs blue lowest, the byte order of a DIB pixel: blue 0x10, green 0x20, red 0x30 give 0x302010.
inline std::uint32_t Bgr(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16);
}

inline std::uint32_t EntryValue(const RGBQUAD& q) { return Bgr(q.rgbBlue, q.rgbGreen, q.rgbRed); }

// Smallest squared distance over the three channels. A tie keeps the lower index because the
// comparison is strict, and an exact match ends the search early.
int NearestEntry(const RGBQUAD* colors, std::uint32_t bgr) {
  const int b = int(bgr & 0xFF), g = int((bgr >> 8) & 0xFF), r = int((bgr >> 16) & 0xFF);
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < 256; ++i) {
    const long db = colors[i].rgbBlue - b, dg = colors[i].rgbGreen - g, dr = colors[i].rgbRed - r;
    const long d = db * db + dg * dg + dr * dr;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// Nearest grey level of an identity grey table: the rounded mean.
inline std::uint32_t GreyOf(std::uint32_t bgr) {
  // Adding 1 before the division rounds to nearest: a sum of 32 gives 11, a sum of 31 gives 10.
  return ((bgr & 0xFF) + ((bgr >> 8) & 0xFF) + ((bgr >> 16) & 0xFF) + 1) / 3;
}

// Gives a table index for 8 bits, otherwise a packed colour. The fourth byte of a 32-bit pixel is
// dropped, so raster operations and colour lookups see the colour alone. memcpy avoids any demand
// on the row's alignment.
template <int Bits>
inline std::uint32_t Load(const std::uint8_t* row, int x) {
  if constexpr (Bits == 8) {
    return row[x];
  } else if constexpr (Bits == 24) {
    const std::uint8_t* p = row + 3 * x;
    return Bgr(p[0], p[1], p[2]);
  } else {
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return v & 0xFFFFFFu;
  }
}

template <int Bits>
inline void Store(std::uint8_t* row, int x, std::uint32_t v, std::uint8_t byte3) {
  if constexpr (Bits == 8) {
    row[x] = std::uint8_t(v);
  } else if constexpr (Bits == 24) {
    std::uint8_t* p = row + 3 * x;
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
  } else {
    // The fourth byte is replaced, not kept: even a raster operation leaves the view's Byte3
    // there.
    v = (v & 0xFFFFFFu) | (std::uint32_t(byte3) << 24);
    std::memcpy(row + 4 * x, &v, 4);
  }
}

template <int Bits>
void PlotT(const TRasterView& v, int x, int y, std::uint32_t value, int rop2, std::uint32_t mask) {
  std::uint8_t* row = v.Row(y);
  // A plain copy does not depend on the old pixel, so the read is skipped.
  if (rop2 != R2_COPYPEN) value = ApplyRop2(rop2, value, Load<Bits>(row, x), mask);
  Store<Bits>(row, x, value, v.Byte3);
}

template <int Bits>
void SpanT(const TRasterView& v, int x0, int x1, int y, std::uint32_t value, int rop2,
           std::uint32_t mask) {
  std::uint8_t* row = v.Row(y);
  if (rop2 == R2_COPYPEN) {
    if constexpr (Bits == 8) {
      // Needs x0 < x1: a negative length would turn into a huge size. Span returns before this on
      // empty ranges.
      std::memset(row + x0, int(value & 0xFF), std::size_t(x1 - x0));
      return;
    }
    for (int x = x0; x < x1; ++x) Store<Bits>(row, x, value, v.Byte3);
    return;
  }
  for (int x = x0; x < x1; ++x)
    Store<Bits>(row, x, ApplyRop2(rop2, value, Load<Bits>(row, x), mask), v.Byte3);
}

}  // namespace

// The result fits only views of the same depth and colour table. With a table that is not grey
// each call may scan all 256 entries, so map once and draw many pixels with the value.
TPixelValue MapColor(const TRasterView& view, TColor rgb) {
  const std::uint32_t bgr = Bgr(GetBValue(rgb), GetGValue(rgb), GetRValue(rgb));
  if (view.BitCount != 8) return bgr;
  if (view.GreyColors || !view.Colors) return GreyOf(bgr);
  return TPixelValue(NearestEntry(view.Colors, bgr));
}

// Coordinates are not checked and must lie inside the view.
TColor ReadColor(const TRasterView& view, int x, int y) {
  const std::uint8_t* row = view.Row(y);
  std::uint32_t v;
  switch (view.BitCount) {
    case 8: {
      const int i = row[x];
      if (!view.Colors) return RGB(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
      const RGBQUAD& q = view.Colors[i];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 24: v = Load<24>(row, x); break;
    default: v = Load<32>(row, x); break;
  }
  return RGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

// Other formats and null images give a view that is not Valid, which the drawing code ignores. The
// view borrows the image's memory: bits() first detaches shared data, and the pointer holds only
// while the image keeps that buffer.
TRasterView ViewOfImage(QImage& image) {
  TRasterView v;
  const auto f = image.format();
  if (image.isNull() ||
      (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
       f != QImage::Format_ARGB32_Premultiplied))
    return v;
  v.Bits = image.bits();
  v.Step = image.bytesPerLine();
  v.Width = image.width();
  v.Height = image.height();
  v.BitCount = 32;
  v.Byte3 = 0xFF;
  return v;
}

// The 8 by 8 pattern is anchored at the raster's origin, not at the shape, so neighbouring shapes
// join without a seam. Masking with 7 also works left of zero: -1 gives 7. FDiagonal runs through
// (0,0) and (7,7), BDiagonal through (0,7) and (7,0).
bool HatchSet(THatch hatch, int x, int y) {
  const int cx = x & 7, cy = y & 7;
  switch (hatch) {
    case THatch::None: return true;
    case THatch::Horizontal: return cy == 0;
    case THatch::Vertical: return cx == 0;
    case THatch::FDiagonal: return ((cx - cy) & 7) == 0;
    case THatch::BDiagonal: return ((cx + cy) & 7) == 7;
    case THatch::Cross: return cx == 0 || cy == 0;
    case THatch::DiagCross: return ((cx - cy) & 7) == 0 || ((cx + cy) & 7) == 7;
  }
  return false;
}

// Rectangles that do not meet give an empty one rather than a negative size: columns 0 to 10 and
// 20 to 30 give left and right both 20.
TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom));
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// Limiting the clip to the raster here lets the drawing methods test against FClip alone. The mask
// covers the bits of one pixel value: an index or three colour bytes.
TRasterWriter::TRasterWriter(const TRasterView& view, const TRect& clip, int rop2)
    : FView(view), FRop2(rop2), FMask(view.BitCount == 8 ? 0xFFu : 0xFFFFFFu) {
  FClip = view.Valid() ? IntersectRect(clip, TRect(0, 0, view.Width, view.Height)) : TRect();
}

void TRasterWriter::Plot(int x, int y, TPixelValue value) {
  if (x < FClip.Left || x >= FClip.Right || y < FClip.Top || y >= FClip.Bottom) return;
  if (FRop2 == R2_NOP) return;
  switch (FView.BitCount) {
    case 8: PlotT<8>(FView, x, y, value, FRop2, FMask); break;
    case 24: PlotT<24>(FView, x, y, value, FRop2, FMask); break;
    case 32: PlotT<32>(FView, x, y, value, FRop2, FMask); break;
  }
}

// x1 is exclusive. With a clip of 0 to 100, a span from -5 to 10 writes columns 0 to 9.
void TRasterWriter::Span(int x0, int x1, int y, TPixelValue value) {
  if (y < FClip.Top || y >= FClip.Bottom || FRop2 == R2_NOP) return;
  x0 = std::max(x0, FClip.Left);
  x1 = std::min(x1, FClip.Right);
  if (x0 >= x1) return;
  switch (FView.BitCount) {
    case 8: SpanT<8>(FView, x0, x1, y, value, FRop2, FMask); break;
    case 24: SpanT<24>(FView, x0, x1, y, value, FRop2, FMask); break;
    case 32: SpanT<32>(FView, x0, x1, y, value, FRop2, FMask); break;
  }
}

void TRasterWriter::HatchSpan(int x0, int x1, int y, TPixelValue value, THatch hatch) {
  if (hatch == THatch::None) return Span(x0, x1, y, value);
  if (y < FClip.Top || y >= FClip.Bottom) return;
  // Plot clips again, but narrowing the range first keeps a span far wider than the clip from
  // looping over unseen columns.
  x0 = std::max(x0, FClip.Left);
  x1 = std::min(x1, FClip.Right);
  for (int x = x0; x < x1; ++x)
    if (HatchSet(hatch, x, y)) Plot(x, y, value);
}

void TRasterWriter::FillRect(const TRect& r, TPixelValue value) {
  for (int y = std::max(r.Top, FClip.Top); y < std::min(r.Bottom, FClip.Bottom); ++y)
    Span(r.Left, r.Right, y, value);
}

// The mask needs one byte per pixel; any non-zero byte counts as fully set, with no blending. Each
// row is split into runs: bytes 0 5 9 0 1 give columns 1 to 2 and column 4, each drawn as one
// span.
void TRasterWriter::FillMask(const QImage& mask, int ox, int oy, TPixelValue value, THatch hatch) {
  const int w = mask.width();
  for (int my = 0; my < mask.height(); ++my) {
    const int y = oy + my;
    if (y < FClip.Top || y >= FClip.Bottom) continue;
    const std::uint8_t* m = mask.constScanLine(my);
    int x = 0;
    while (x < w) {
      while (x < w && m[x] == 0) ++x;
      const int start = x;
      while (x < w && m[x] != 0) ++x;
      if (x > start) HatchSpan(ox + start, ox + x, y, value, hatch);
    }
  }
}

namespace {

// When SrcX0 is set, Cols must not be used: X0 may have moved right since Cols was filled, so its
// indexes no longer match.
struct TBlitPlan {
  std::vector<int> Cols;  // source column per destination column, -1 = none
  int X0 = 0;             // first destination column
  int N = 0;              // destination columns
  int SrcX0 = -1;         // >= 0: columns map one to one from this source column
};

// rows[j] is the source row for destination row y0 + j. Rows and columns marked -1 leave the
// destination untouched.
template <int SB, int DB, class Conv>
void BlitLoop(const TRasterView& dst, const TRasterView& src, const TBlitPlan& plan,
              const std::vector<int>& rows, int y0, Conv conv) {
  const int n = plan.N;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    if (rows[j] < 0) continue;
    const std::uint8_t* s = src.Row(rows[j]);
    std::uint8_t* d = dst.Row(y0 + int(j));
    if (plan.SrcX0 >= 0) {
      for (int i = 0; i < n; ++i)
        Store<DB>(d, plan.X0 + i, conv(Load<SB>(s, plan.SrcX0 + i)), dst.Byte3);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const int sx = plan.Cols[i];
      if (sx < 0) continue;
      Store<DB>(d, plan.X0 + i, conv(Load<SB>(s, sx)), dst.Byte3);
    }
  }
}

template <int SB, class Conv>
void BlitToDest(const TRasterView& dst, const TRasterView& src, const TBlitPlan& plan,
                const std::vector<int>& rows, int y0, Conv conv) {
  switch (dst.BitCount) {
    case 8: BlitLoop<SB, 8>(dst, src, plan, rows, y0, conv); break;
    case 24: BlitLoop<SB, 24>(dst, src, plan, rows, y0, conv); break;
    case 32: BlitLoop<SB, 32>(dst, src, plan, rows, y0, conv); break;
  }
}

template <int SB>
void BlitFromColour(const TRasterView& dst, const TRasterView& src, const TBlitPlan& plan,
                    const std::vector<int>& rows, int y0) {
  if (dst.BitCount != 8) {
    BlitToDest<SB>(dst, src, plan, rows, y0, [](std::uint32_t v) { return v; });
  } else if (dst.GreyColors || !dst.Colors) {
    BlitToDest<SB>(dst, src, plan, rows, y0, [](std::uint32_t v) { return GreyOf(v); });
  } else {
    // Remembers the entry found for each distinct colour, so the search through the table runs
    // once per colour and not once per pixel. It lives for one call because the next destination
    // may have other colours.
    std::unordered_map<std::uint32_t, std::uint32_t> cache;
    const RGBQUAD* colors = dst.Colors;
    BlitToDest<SB>(dst, src, plan, rows, y0, [&](std::uint32_t v) {
      auto it = cache.find(v);
      if (it != cache.end()) return it->second;
      const auto idx = std::uint32_t(NearestEntry(colors, v));
      cache.emplace(v, idx);
      return idx;
    });
  }
}

// Compares the address ranges of both whole rasters, sorting the ends because Step may be
// negative. Two separate areas of one raster therefore also count as overlapping, which costs a
// copy but no wrong pixels.
bool Overlaps(const TRasterView& a, const TRasterView& b) {
  auto range = [](const TRasterView& v, const std::uint8_t*& lo, const std::uint8_t*& hi) {
    const std::uint8_t* first = v.Bits;
    const std::uint8_t* last = v.Row(v.Height - 1);
    lo = std::min(first, last);
    hi = std::max(first, last) + (std::abs(v.Step));
  };
  const std::uint8_t *alo, *ahi, *blo, *bhi;
  range(a, alo, ahi);
  range(b, blo, bhi);
  return alo < bhi && blo < ahi;
}

}  // namespace

// Finds the source column and row for each clipped destination column and row, then copies whole
// row pieces where the formats agree or converts pixel by pixel. Destination pixels whose source
// lies outside the picture stay as they were.
void StretchBlit(const TRasterView& dst, const TRect& clip, int dx, int dy, int dw, int dh,
                 const TRasterView& srcIn, int sx, int sy, int sw, int sh) {
  if (!dst.Valid() || !srcIn.Valid() || dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  bool flipX = false, flipY = false;
  // A negative size means mirrored, with the origin moved to the left or top edge: dx 10, dw -4
  // becomes dx 6, dw 4. Mirroring both source and destination cancels out.
  if (dw < 0) { dx += dw; dw = -dw; flipX = !flipX; }
  if (dh < 0) { dy += dh; dh = -dh; flipY = !flipY; }
  if (sw < 0) { sx += sw; sw = -sw; flipX = !flipX; }
  if (sh < 0) { sy += sh; sh = -sh; flipY = !flipY; }
  const TRect c = IntersectRect(IntersectRect(clip, TRect(0, 0, dst.Width, dst.Height)),
                                TRect(dx, dy, dx + dw, dy + dh));
  if (c.IsEmpty()) return;

  // Nearest pixel, rounded down; the 64-bit product cannot overflow. Stretching 2 pixels to 5
  // gives 0 0 0 1 1, mirrored 1 1 1 0 0. Callers count i from the unclipped edge, so clipping does
  // not shift the picture.
  auto sourceIndex = [](int i, int dn, int sn, bool flip) {
    int s = int((std::int64_t(i) * sn) / dn);
    return flip ? sn - 1 - s : s;
  };
  TBlitPlan plan;
  plan.X0 = c.Left;
  plan.N = c.Width();
  plan.Cols.resize(std::size_t(c.Width()));
  bool anyCol = false;
  for (int x = c.Left; x < c.Right; ++x) {
    const int s = sx + sourceIndex(x - dx, dw, sw, flipX);
    const bool ok = s >= 0 && s < srcIn.Width;
    plan.Cols[std::size_t(x - c.Left)] = ok ? s : -1;
    anyCol = anyCol || ok;
  }
  std::vector<int> rows(std::size_t(c.Height()));
  int rowLo = srcIn.Height, rowHi = -1;
  for (int y = c.Top; y < c.Bottom; ++y) {
    const int s = sy + sourceIndex(y - dy, dh, sh, flipY);
    const bool ok = s >= 0 && s < srcIn.Height;
    rows[std::size_t(y - c.Top)] = ok ? s : -1;
    if (ok) { rowLo = std::min(rowLo, s); rowHi = std::max(rowHi, s); }
  }
  if (!anyCol || rowHi < 0) return;

  // Copying within one picture: read from a copy of the source rows.
  TRasterView src = srcIn;
  std::vector<std::uint8_t> copy;
  if (Overlaps(dst, srcIn)) {
    const std::size_t rowBytes = std::size_t(DibRowBytes(srcIn.Width, srcIn.BitCount));
    // Holds only the source rows in use, top row first. Without it, rows written early could be
    // read again later as source.
    copy.resize(rowBytes * std::size_t(rowHi - rowLo + 1));
    for (int y = rowLo; y <= rowHi; ++y)
      std::memcpy(copy.data() + rowBytes * std::size_t(y - rowLo), srcIn.Row(y), rowBytes);
    src.Step = std::ptrdiff_t(rowBytes);
    src.Bits = copy.data();
    // Row numbers now count from the first copied row: with rowLo 40, row 42 becomes 2. Columns
    // stay valid because whole rows were copied.
    for (auto& r : rows)
      if (r >= 0) r -= rowLo;
  }

  // Same format, same size, no mirror: whole row pieces.
  const bool identityCols = sw == dw && !flipX;
  // True when equal bytes mean equal pixels in both views. Byte3 matters because a row copy
  // carries the fourth byte along.
  bool sameValues = src.BitCount == dst.BitCount &&
                    (src.BitCount != 8 || (src.GreyColors && dst.GreyColors) ||
                     (src.Colors && dst.Colors &&
                      std::memcmp(src.Colors, dst.Colors, 256 * sizeof(RGBQUAD)) == 0)) &&
                    (src.BitCount != 32 || src.Byte3 == dst.Byte3);
  if (identityCols) {
    // Only the columns that have a source pixel.
    const int s0 = sx + (c.Left - dx);
    // With sx -2, dx 10, ten columns and a source 5 wide, the range 10 to 20 shrinks to 12 to 17
    // and SrcX0 becomes 0.
    int x0 = c.Left, x1 = c.Right;
    if (s0 < 0) x0 -= s0;
    if (sx + (x1 - dx) > src.Width) x1 = dx + src.Width - sx;
    if (x0 >= x1) return;
    plan.X0 = x0;
    plan.N = x1 - x0;
    plan.SrcX0 = sx + x0 - dx;
  }
  // Only the columns are one to one here; rows may still be stretched or mirrored, as each is
  // looked up in rows.
  if (identityCols && sameValues) {
    const int x0 = plan.X0, x1 = plan.X0 + plan.N;
    {
      const int bpp = src.BitCount / 8;
      for (std::size_t j = 0; j < rows.size(); ++j) {
        if (rows[j] < 0) continue;
        std::memcpy(dst.Row(c.Top + int(j)) + std::ptrdiff_t(x0) * bpp,
                    src.Row(rows[j]) + std::ptrdiff_t(sx + x0 - dx) * bpp,
                    std::size_t(x1 - x0) * std::size_t(bpp));
      }
    }
    return;
  }

  if (src.BitCount == 8) {
    // Converts the 256 possible source values once, so no nearest-colour search runs per pixel.
    // Between two grey tables the index passes through unchanged.
    std::uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t bgr =
          src.Colors ? EntryValue(src.Colors[i]) : Bgr(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
      if (dst.BitCount != 8)
        lut[i] = bgr;
      else if (src.GreyColors && dst.GreyColors)
        lut[i] = std::uint32_t(i);
      else
        lut[i] = MapColor(dst, RGB(std::uint8_t(bgr >> 16), std::uint8_t(bgr >> 8), std::uint8_t(bgr)));
    }
    BlitToDest<8>(dst, src, plan, rows, c.Top, [&lut](std::uint32_t v) { return lut[v]; });
  } else if (src.BitCount == 24) {
    // Colour sources have too many possible values for a table made in advance, so they are
    // converted as they are met.
    BlitFromColour<24>(dst, src, plan, rows, c.Top);
  } else {
    BlitFromColour<32>(dst, src, plan, rows, c.Top);
  }
}
