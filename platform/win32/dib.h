#pragma once
// Device-independent bitmaps and the few GDI calls the system makes on them.
// HBITMAP is our DIB object: a bitmap information header, a colour table and
// rows padded to 4 bytes, stored bottom row first when biHeight > 0 and top
// row first when biHeight < 0, exactly as GDI lays out a DIB section. HDC is
// a device context: the one of a TCanvas (drawing goes to that canvas) or a
// screen stand-in from GetDC(nullptr) (nothing can be drawn on it).
//
// Supported DIB formats: 8-bit with a colour table, 24-bit and 32-bit BI_RGB.
// Field types are the fixed-width types of the Win32 declarations
// (DWORD = uint32_t, LONG = int32_t, WORD = uint16_t, BYTE = uint8_t).
#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/win32/wintypes.h"

class QWidget;
class TCanvas;

enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
enum : unsigned { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : std::uint32_t { SRCCOPY = 0x00CC0020 };

// Text alignment flags of SetTextAlign.
enum : unsigned {
  TA_NOUPDATECP = 0, TA_LEFT = 0, TA_TOP = 0,
  TA_RIGHT = 2, TA_CENTER = 6,
  TA_BOTTOM = 8, TA_BASELINE = 24,
};
constexpr unsigned GDI_ERROR = 0xFFFFFFFFu;

struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};

struct BITMAPINFOHEADER {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};

// The header followed by a full colour table: the 1064-byte block of the
// images can be passed as one.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPINFO) == 1064);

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

// Bytes of one DIB row: padded to a multiple of 4.
constexpr std::int64_t DibRowBytes(std::int64_t width, int bitCount) {
  return ((width * bitCount + 31) / 32) * 4;
}

// Largest pixel block a DIB may have.
constexpr std::int64_t MaxDibBytes = std::int64_t(1) << 30;

// A read/write view of raster memory: 'Bits' is the top row, 'Step' the byte
// distance to the next row down (negative for bottom-up storage).
struct TRasterView {
  std::uint8_t* Bits = nullptr;
  std::ptrdiff_t Step = 0;
  int Width = 0;
  int Height = 0;
  int BitCount = 0;                   // 8, 24 or 32
  const RGBQUAD* Colors = nullptr;    // 8-bit only: 256 entries
  bool GreyColors = false;            // 8-bit only: entry i is (i, i, i)
  std::uint8_t Byte3 = 0;             // 32-bit only: the fourth byte written (0xFF for QImage)
  bool Valid() const { return Bits != nullptr && Width > 0 && Height > 0; }
  std::uint8_t* Row(int y) const { return Bits + std::ptrdiff_t(y) * Step; }
};

// True when the 256 colours are the identity grey ramp.
bool IsGreyColorTable(const RGBQUAD* colors);
// Entry i = (i, i, i, 0).
void FillGreyColorTable(RGBQUAD* colors);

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

// A screen device context (window ignored); free it with ReleaseDC.
HDC GetDC(QWidget* window);
int ReleaseDC(QWidget* window, HDC dc);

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

// Draws a rectangle of a DIB given by header and bits onto the canvas of dc,
// stretched by nearest neighbour (negative sizes mirror). For bottom-up bits
// ySrc counts from the bottom row, as GDI does. Only SRCCOPY. Returns the
// number of source rows, 0 when nothing could be drawn.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, std::uint32_t rop);

// Copies up to 'size' bytes of the bitmap's BITMAP record into 'out'; returns
// the number of bytes copied, 0 for a null bitmap or buffer.
int GetObject(HGDIOBJ object, int size, void* out);
// Frees a bitmap; false for null.
bool DeleteObject(HGDIOBJ object);

// Text alignment of a device context; both return the previous flags
// (GDI_ERROR for a null dc).
unsigned SetTextAlign(HDC dc, unsigned align);
unsigned GetTextAlign(HDC dc);

// Writes text (UTF-8, 'count' bytes, -1 = up to the NUL) with the canvas's
// font at (x, y) and the dc's text alignment; tabs expand to the given stops
// or to every 8 average character widths. The pen position is not moved.
// Returns the text extent: height in the high word, width in the low word
// (0 on a dc without a canvas).
std::uint32_t TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tabCount,
                            const int* tabStops, int tabOrigin);
