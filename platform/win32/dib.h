#pragma once
// Device-independent bitmaps: the DIB object and the GDI calls that need no
// canvas (the ones that draw through one are in platform/gdi/gdi.h).
// HBITMAP is our DIB object: a bitmap information header, a colour table and
// rows padded to 4 bytes, stored bottom row first when biHeight > 0 and top
// row first when biHeight < 0, exactly as GDI lays out a DIB section. HDC is
// a device context: the one of a TCanvas (drawing goes to that canvas) or a
// screen stand-in from GetDC(nullptr) (nothing can be drawn on it).
//
// Supported DIB formats: 8-bit with a colour table, 24-bit and 32-bit BI_RGB.
#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/raster/dibformat.h"
#include "platform/win32/wintypes.h"

class TCanvas;

// The GetObject record of a bitmap. The first 24 bytes are the fields every
// caller reads; the bits pointer follows (8 bytes here, not 4 as on Win32).
struct BITMAP {
  std::int32_t bmType;
  std::int32_t bmWidth;
  std::int32_t bmHeight;
  std::int32_t bmWidthBytes;
  std::uint16_t bmPlanes;
  std::uint16_t bmBitsPixel;
  std::uint32_t bmPadding;
  void* bmBits;
};
static_assert(offsetof(BITMAP, bmBits) == 24);

// The DIB object behind an HBITMAP. Pixel memory is a QImage whose rows are
// the DIB rows in storage order.
class TDib {
 public:
  // Validates the header (see CreateDIBSection); returns null when the
  // format is not supported or the block would exceed MaxDibBytes.
  static TDib* Create(const BITMAPINFO* info, unsigned usage);

  int Width() const { return FHeader.biWidth; }
  int Height() const { return FHeader.biHeight < 0 ? -FHeader.biHeight : FHeader.biHeight; }
  int BitCount() const { return FHeader.biBitCount; }
  bool BottomUp() const { return FHeader.biHeight > 0; }
  int Stride() const { return int(DibRowBytes(FHeader.biWidth, FHeader.biBitCount)); }
  const BITMAPINFOHEADER& Header() const { return FHeader; }
  RGBQUAD* Colors() { return FColors.data(); }
  const RGBQUAD* Colors() const { return FColors.data(); }
  std::uint8_t* Bits() { return FMemory.bits(); }
  const std::uint8_t* Bits() const { return FMemory.constBits(); }
  std::size_t SizeInBytes() const { return std::size_t(Stride()) * std::size_t(Height()); }
  // Rows top row first, whatever the storage order.
  TRasterView View();
  // The picture as a QImage, top row first (shares the memory when the DIB
  // is stored top-down, else a flipped copy).
  QImage Image() const;

  TDib(const TDib&) = delete;
  TDib& operator=(const TDib&) = delete;

 private:
  TDib() = default;
  BITMAPINFOHEADER FHeader{};
  std::array<RGBQUAD, 256> FColors{};
  QImage FMemory;
};

using HBITMAP = TDib*;
using HGDIOBJ = TDib*;

// Device-context values the canvas keeps for the GDI calls.
enum : std::uint32_t { SRCCOPY = 0x00CC0020 };

// Text alignment flags of SetTextAlign.
enum : unsigned {
  TA_NOUPDATECP = 0, TA_LEFT = 0, TA_TOP = 0,
  TA_RIGHT = 2, TA_CENTER = 6,
  TA_BOTTOM = 8, TA_BASELINE = 24,
};
constexpr unsigned GDI_ERROR = 0xFFFFFFFFu;

struct TDeviceContext {
  TCanvas* Canvas = nullptr;   // null for the screen stand-in
  unsigned TextAlign = TA_LEFT | TA_TOP;
};
using HDC = TDeviceContext*;

// Our helpers: a new zeroed DIB of the given size (height < 0: top row
// first) with the grey colour table for 8 bits, or with 'colors' when given;
// a deep copy of a DIB. Both return null when the DIB cannot be made.
HBITMAP NewDib(int width, int height, int bitCount, const RGBQUAD* colors = nullptr);
HBITMAP CopyDib(HBITMAP source);

// Makes a DIB section: 8, 24 or 32 bits, BI_RGB, width > 0, height != 0,
// planes 1. The pixels start zeroed; *bits receives their address (null on
// failure). The colour table of an 8-bit DIB is taken from info (biClrUsed
// entries, 256 when 0). section and offset must be null and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, unsigned usage, void** bits,
                         void* section, std::uint32_t offset);

// Copies 'lines' rows of the bitmap, starting at scan line 'start', into
// 'bits' in the format info asks for: 8-bit (written with the grey colour
// table, each pixel the grey level nearest its colour), 24-bit or 32-bit,
// rows in the order the sign of biHeight gives. Columns beyond the bitmap's
// width are left as they were. With bits null the header is filled with the
// bitmap's format. Returns the number of rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, unsigned start, unsigned lines, void* bits,
              BITMAPINFO* info, unsigned usage);

// A read-only view of DIB bits laid out as info describes (only the formats
// CreateDIBSection accepts); an 8-bit view's colours are copied into
// 'colors'. An invalid view when the header is not supported.
TRasterView DibBitsView(const BITMAPINFO* info, const void* bits, std::array<RGBQUAD, 256>& colors);

// Copies up to 'size' bytes of the bitmap's BITMAP record into 'out'; returns
// the number of bytes copied, 0 for a null bitmap or buffer.
int GetObject(HGDIOBJ object, int size, void* out);
// Frees a bitmap; false for null.
bool DeleteObject(HGDIOBJ object);

