/*
 * Implements a few GDI calls by checking the device context and passing the drawing to its canvas;
 * a call that cannot draw returns 0.
 */
#include "platform/gdi/gdi.h"

#include <array>
#include <string>

#include "platform/vcl/canvas.h"

HDC GetDC(QWidget*) { return new TDeviceContext; }

int ReleaseDC(QWidget*, HDC dc) {
  // A context with a canvas is refused and not deleted.
  if (!dc || dc->Canvas) return 0;
  delete dc;
  return 1;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, std::uint32_t rop) {
  if (!dc || !dc->Canvas || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  std::array<RGBQUAD, 256> colors{};
  const TRasterView src = DibBitsView(info, bits, colors);
  if (!src.Bits) return 0;
  // Turns a bottom-based ySrc into a row counted from the top: with 100 rows, ySrc 10 and
  // srcHeight 20 give row 70.
  const int sy = info->bmiHeader.biHeight > 0 ? src.Height - ySrc - srcHeight : ySrc;
  dc->Canvas->DrawRaster(xDest, yDest, destWidth, destHeight, src, xSrc, sy, srcWidth, srcHeight);
  // A mirrored source still reports a positive count, so -20 gives 20.
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

unsigned SetTextAlign(HDC dc, unsigned align) {
  if (!dc) return GDI_ERROR;
  const unsigned old = dc->TextAlign;
  dc->TextAlign = align;
  return old;
}

unsigned GetTextAlign(HDC dc) { return dc ? dc->TextAlign : GDI_ERROR; }

std::uint32_t TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tabCount,
                            const int* tabStops, int tabOrigin) {
  if (!dc || !dc->Canvas || !text) return 0;
  // A negative count reads up to the NUL; otherwise exactly count bytes are taken.
  const std::string s = count < 0 ? std::string(text) : std::string(text, std::size_t(count));
  const TPoint size = dc->Canvas->TabbedText(x, y, s, tabCount, tabStops, tabOrigin, true);
  // Each extent is cut to 16 bits: height 16 and width 100 give 0x00100064.
  return (std::uint32_t(size.y & 0xFFFF) << 16) | std::uint32_t(size.x & 0xFFFF);
}
