#pragma once
// Pixel work on raster views (DIB rows or 32-bit QImages): colour mapping,
// the 16 binary raster operations of GDI pens, clipped spans, and the
// nearest-neighbour rectangle copy used by CopyRect, Draw, StretchDraw and
// StretchDIBits. Bulk loops are specialised per pixel format.
#include <cstdint>

#include "platform/raster/types.h"
#include "platform/raster/dibformat.h"

class QImage;

// A colour in a view's own format: the colour-table index for 8-bit views,
// 0x00RRGGBB (bytes blue, green, red in memory) otherwise.
using TPixelValue = std::uint32_t;

// The view's value of an RGB colour (0x00BBGGRR, no system colour): for 8-bit
// views the nearest colour-table entry.
TPixelValue MapColor(const TRasterView& view, TColor rgb);
// The colour of a pixel inside the view.
TColor ReadColor(const TRasterView& view, int x, int y);
// A 32-bit QImage (RGB32 or ARGB32) as a view; an invalid view otherwise.
TRasterView ViewOfImage(QImage& image);

// GDI binary raster operation codes (R2_BLACK = 1 ... R2_WHITE = 16).
enum : int {
  R2_BLACK = 1, R2_NOTMERGEPEN, R2_MASKNOTPEN, R2_NOTCOPYPEN, R2_MASKPENNOT, R2_NOT, R2_XORPEN,
  R2_NOTMASKPEN, R2_MASKPEN, R2_NOTXORPEN, R2_NOP, R2_MERGENOTPEN, R2_COPYPEN, R2_MERGEPENNOT,
  R2_MERGEPEN, R2_WHITE,
};
// Result of a raster operation on pen value p and destination value d,
// bitwise over 'mask' (0xFF for 8-bit views, 0xFFFFFF otherwise).
constexpr std::uint32_t ApplyRop2(int rop2, std::uint32_t p, std::uint32_t d, std::uint32_t mask) {
  const unsigned t = unsigned(rop2 - 1);
  std::uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & mask;
}

// Hatch patterns of brushes: which pixels of an 8 x 8 cell are set.
enum class THatch { None, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };
bool HatchSet(THatch hatch, int x, int y);

// Writes into a view through a clip rectangle with one raster operation.
class TRasterWriter {
 public:
  TRasterWriter(const TRasterView& view, const TRect& clip, int rop2 = R2_COPYPEN);
  const TRasterView& View() const { return FView; }
  const TRect& Clip() const { return FClip; }
  void SetRop2(int rop2) { FRop2 = rop2; }
  void Plot(int x, int y, TPixelValue value);
  // Pixels x0 <= x < x1 of row y.
  void Span(int x0, int x1, int y, TPixelValue value);
  // Only the pixels of the hatch pattern (pattern origin at 0, 0).
  void HatchSpan(int x0, int x1, int y, TPixelValue value, THatch hatch);
  void FillRect(const TRect& r, TPixelValue value);
  // Every pixel of a Grayscale8 mask that is not 0, the mask's top-left at
  // (ox, oy); a hatch limits it to the pattern.
  void FillMask(const QImage& mask, int ox, int oy, TPixelValue value,
                THatch hatch = THatch::None);

 private:
  TRasterView FView;
  TRect FClip;
  int FRop2;
  std::uint32_t FMask;
};

// Copies src rectangle (sx, sy, sw, sh) of src onto (dx, dy, dw, dh) of dst,
// nearest neighbour, through clip; negative widths or heights mirror. The
// views may be the same memory.
void StretchBlit(const TRasterView& dst, const TRect& clip, int dx, int dy, int dw, int dh,
                 const TRasterView& src, int sx, int sy, int sw, int sh);

// The common part of two rectangles (empty when they do not meet).
TRect IntersectRect(const TRect& a, const TRect& b);
