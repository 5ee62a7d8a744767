#pragma once
// The memory layout of device-independent bitmaps (headers, colour tables,
// rows padded to 4 bytes) and the raster view every drawing layer reads and
// writes through. Field types are the fixed-width types of the Win32
// declarations (DWORD = uint32_t, LONG = int32_t, WORD = uint16_t).
#include <cstddef>
#include <cstdint>

enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
enum : unsigned { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };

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
