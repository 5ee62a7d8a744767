/*
 * Checks the DIB functions: creating sections, reading bits out in other formats, stretching bits
 * onto a canvas, and drawing text through a device context. Info builds the headers, and At24
 * finds a pixel in 24-bit data. Two layout rules run through the expected values: rows are padded
 * to a multiple of 4 bytes, and a positive height means the bottom row is stored first while a
 * negative one means the top row is. Bitmap handles made here are released with DeleteObject.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/vcl/canvas.h"
#include "platform/win32/dib.h"

namespace {

BITMAPINFO Info(int width, int height, int bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = std::uint16_t(bits);
  info.bmiHeader.biCompression = BI_RGB;
  // 8-bit pixels are indexes, so they need a table; with the grey one, index n stands for level n.
  if (bits == 8) FillGreyColorTable(info.bmiColors);
  return info;
}

// Pixel (x, y) of a 24-bit DIB given by its bits, counting y from the top.
const std::uint8_t* At24(const void* bits, int width, int height, int x, int y) {
  const int stride = int(DibRowBytes(width, 24));
  // For height 2, y = 0 is stored row 1. With a negative height the rows are already in top-down
  // order.
  const int row = height > 0 ? height - 1 - y : y;
  return static_cast<const std::uint8_t*>(bits) + row * stride + 3 * x;
}

// Releases the context in the destructor, so a failed ASSERT that leaves the test early does not
// leak it.
struct TDcScope {
  HDC Dc = GetDC(nullptr);
  ~TDcScope() { ReleaseDC(nullptr, Dc); }
};

}  // namespace

TEST(DibSection, CreateGivesZeroedPaddedRowsAndItsBitmapRecord) {
  TDcScope screen;
  for (int bits : {8, 24, 32})
    for (int width = 1; width <= 5; ++width)
      for (int height : {3, -3}) {
        BITMAPINFO info = Info(width, height, bits);
        void* pixels = nullptr;
        HBITMAP h = CreateDIBSection(screen.Dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(pixels, nullptr);
        // Rounds the row up to 4 bytes: width 5 at 24 bits is 15 bytes and becomes 16.
        const int stride = (width * bits / 8 + 3) / 4 * 4;
        std::vector<std::uint8_t> zero(std::size_t(stride) * 3, 0);
        EXPECT_EQ(std::memcmp(pixels, zero.data(), zero.size()), 0);
        std::memset(pixels, 0x5A, zero.size());  // the whole block is writable

        BITMAP bm;
        // Filled with a pattern first, so that correct fields below can only have come from
        // GetObject.
        std::memset(&bm, 0xCC, sizeof bm);
        // This shorter request is used for the number fields alone; bmBits is checked after asking
        // for the full record.
        EXPECT_EQ(GetObject(h, 24, &bm), 24);
        EXPECT_EQ(bm.bmType, 0);
        EXPECT_EQ(bm.bmWidth, width);
        // The height is reported as positive for top-down sections too.
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(bm.bmWidthBytes, stride) << bits << " bits, width " << width;
        EXPECT_EQ(bm.bmPlanes, 1);
        EXPECT_EQ(bm.bmBitsPixel, bits);
        EXPECT_EQ(GetObject(h, sizeof(BITMAP), &bm), int(sizeof(BITMAP)));
        EXPECT_EQ(bm.bmBits, pixels);
        EXPECT_TRUE(DeleteObject(h));
      }
}

// Each case has one wrong value in an otherwise acceptable header. The last one would need 300,000
// bytes for each of 100,000 rows, or 30,000,000,000 bytes, more than 32 bits can count.
TEST(DibSection, RefusesWhatItCannotHold) {
  struct { const char* Name; int W, H, Bits; std::uint32_t Compression; std::uint16_t Planes; } cases[] = {
      {"16 bits", 4, 4, 16, BI_RGB, 1},   {"width 0", 0, 4, 24, BI_RGB, 1},
      {"height 0", 4, 0, 24, BI_RGB, 1},  {"negative width", -4, 4, 24, BI_RGB, 1},
      {"rle", 4, 4, 8, BI_RLE8, 1},       {"planes", 4, 4, 24, BI_RGB, 2},
      {"too large", 100000, 100000, 24, BI_RGB, 1},
  };
  for (const auto& c : cases) {
    BITMAPINFO info = Info(c.W, c.H, c.Bits);
    info.bmiHeader.biCompression = c.Compression;
    info.bmiHeader.biPlanes = c.Planes;
    // Starts as a non-null value, so the check below proves that a refusal resets the pointer.
    void* pixels = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0), nullptr) << c.Name;
    EXPECT_EQ(pixels, nullptr) << c.Name;
  }
  EXPECT_EQ(GetObject(nullptr, 24, nullptr), 0);
  EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(DibBits, GetDIBitsConvertsToGreyOrColourInEitherRowOrder) {
  // A 3 x 2 colour DIB stored bottom-up.
  BITMAPINFO info = Info(3, 2, 24);
  void* pixels = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  ASSERT_NE(h, nullptr);
  // Each triple is in blue, green, red order, and the rows are listed from the top.
  const std::uint8_t colours[2][3][3] = {{{0, 0, 255}, {30, 60, 90}, {255, 255, 255}},
                                         {{10, 20, 30}, {0, 0, 0}, {200, 100, 0}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) std::memcpy(const_cast<std::uint8_t*>(At24(pixels, 3, 2, x, y)), colours[y][x], 3);

  // Into the grey image layout: width rounded up to 4, rows top row first.
  BITMAPINFO grey = Info(4, -2, 8);
  // Cleared so that the grey table found afterwards must have been written by GetDIBits.
  std::memset(grey.bmiColors, 0, sizeof grey.bmiColors);
  std::uint8_t g[8];
  std::memset(g, 0xEE, sizeof g);
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, g, &grey, DIB_RGB_COLORS), 2);
  // Grey is the plain average of the three channels: (30 + 60 + 90) / 3 = 60 and (200 + 100 + 0) /
  // 3 = 100. The fourth byte of each row lies beyond the 3-pixel source and keeps its 0xEE.
  const std::uint8_t expectGrey[8] = {85, 60, 255, 0xEE, 20, 0, 100, 0xEE};
  EXPECT_EQ(std::memcmp(g, expectGrey, 8), 0);
  EXPECT_TRUE(IsGreyColorTable(grey.bmiColors));

  // Into 24 bits top-down and back into 24 bits bottom-up.
  BITMAPINFO top = Info(3, -2, 24);
  std::uint8_t t[2 * 12] = {};
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, t, &top, DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::memcmp(At24(t, 3, -2, 2, 1), colours[1][2], 3), 0);
  EXPECT_EQ(std::memcmp(At24(t, 3, -2, 0, 0), colours[0][0], 3), 0);
  BITMAPINFO bottom = Info(3, 2, 24);
  std::uint8_t b[2 * 12] = {};
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, b, &bottom, DIB_RGB_COLORS), 2);
  // Source and target share one layout, so all 24 bytes match, including the zero padding: 9 bytes
  // of pixels in each 12-byte row.
  EXPECT_EQ(std::memcmp(b, pixels, sizeof b), 0);

  // One scan line from the bottom.
  std::uint8_t one[12] = {};
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 1, one, &bottom, DIB_RGB_COLORS), 1);
  EXPECT_EQ(std::memcmp(one, colours[1][0], 3), 0);
  EXPECT_EQ(GetDIBits(nullptr, h, 5, 1, one, &bottom, DIB_RGB_COLORS), 0);

  // With no buffer the header is filled from the bitmap.
  BITMAPINFO ask{};
  EXPECT_EQ(GetDIBits(nullptr, h, 0, 2, nullptr, &ask, DIB_RGB_COLORS), 2);
  EXPECT_EQ(ask.bmiHeader.biWidth, 3);
  EXPECT_EQ(ask.bmiHeader.biBitCount, 24);
  DeleteObject(h);
}

TEST(DibBits, EightBitPixelsMapThroughTheColourTable) {
  BITMAPINFO info = Info(2, -1, 8);
  // Replaces one entry of the grey table. Index 200 keeps its grey entry, which shows that pixels
  // go through the table one by one.
  info.bmiColors[7] = RGBQUAD{255, 0, 0, 0};  // index 7 is blue
  void* pixels = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  ASSERT_NE(h, nullptr);
  static_cast<std::uint8_t*>(pixels)[0] = 7;
  static_cast<std::uint8_t*>(pixels)[1] = 200;
  BITMAPINFO out = Info(2, -1, 24);
  std::uint8_t bgr[8] = {};
  ASSERT_EQ(GetDIBits(nullptr, h, 0, 1, bgr, &out, DIB_RGB_COLORS), 1);
  // Blue comes first in each triple. The row is 6 bytes padded to 8, and the padding is not
  // compared.
  const std::uint8_t expect[6] = {255, 0, 0, 200, 200, 200};
  EXPECT_EQ(std::memcmp(bgr, expect, 6), 0);
  DeleteObject(h);
}

TEST(DibStretch, StretchDIBitsDrawsOntoACanvasDc) {
  // 2 x 2 grey DIB, bottom-up: top row (10, 20), bottom row (30, 40).
  BITMAPINFO info = Info(2, 2, 8);
  const std::uint8_t bits[8] = {30, 40, 0, 0, 10, 20, 0, 0};
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(Qt::white);
  TCanvas canvas(&img);
  // Each source pixel becomes a 2 x 2 block, starting at x = 1. The result counts source lines, so
  // it is 2 although four rows are drawn.
  EXPECT_EQ(StretchDIBits(canvas.Handle(), 1, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
  EXPECT_EQ(canvas.Pixel(1, 0), RGB(10, 10, 10));
  EXPECT_EQ(canvas.Pixel(2, 1), RGB(10, 10, 10));
  EXPECT_EQ(canvas.Pixel(3, 1), RGB(20, 20, 20));
  EXPECT_EQ(canvas.Pixel(4, 3), RGB(40, 40, 40));
  EXPECT_EQ(canvas.Pixel(5, 3), clWhite);

  // Source rectangle of a bottom-up DIB counts from the bottom: row 0 is the bottom row.
  img.fill(Qt::white);
  EXPECT_EQ(StretchDIBits(canvas.Handle(), 0, 0, 1, 1, 1, 0, 1, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(canvas.Pixel(0, 0), RGB(40, 40, 40));

  TDcScope screen;
  // Both refusals return 0: a screen context has no picture to draw on, and a raster operation
  // other than SRCCOPY is not accepted.
  EXPECT_EQ(StretchDIBits(screen.Dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(canvas.Handle(), 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, 0x00660046), 0);
}

TEST(DibText, TextAlignLivesInTheDcAndTabbedTextKeepsThePen) {
  QImage img(100, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  TCanvas canvas(&img);
  HDC dc = canvas.Handle();
  // SetTextAlign returns the previous setting. Canvas and context share one value, so a change
  // through the handle shows up in the canvas.
  EXPECT_EQ(SetTextAlign(dc, TA_RIGHT), unsigned(TA_LEFT | TA_TOP));
  EXPECT_EQ(canvas.TextAlign(), unsigned(TA_RIGHT));
  EXPECT_EQ(GetTextAlign(dc), unsigned(TA_RIGHT));
  EXPECT_EQ(SetTextAlign(nullptr, 0), GDI_ERROR);

  canvas.MoveTo(5, 5);
  // A length of -1 means up to the terminating zero. The result packs the width into the low 16
  // bits and the height into the high 16.
  const std::uint32_t extent = TabbedTextOut(dc, 90, 2, "12.5", -1, 0, nullptr, 0);
  EXPECT_EQ(int(extent & 0xFFFF), canvas.TextWidth("12.5"));
  EXPECT_EQ(int(extent >> 16), canvas.TextHeight("12.5"));
  EXPECT_EQ(canvas.PenPos(), TPoint(5, 5));
  // Right aligned: everything left of x = 90.
  for (int y = 0; y < 40; ++y)
    for (int x = 90; x < 100; ++x) ASSERT_EQ(canvas.Pixel(x, y), clWhite);

  // A tab moves the next piece to the next default stop.
  const int plain = int(TabbedTextOut(dc, 0, 20, "a", 1, 0, nullptr, 0) & 0xFFFF);
  // With one stop at 40, "b" starts at 40 whatever the width of "a", provided that is below 40, as
  // checked below. The temporary vector lives until the whole statement ends, so its pointer is
  // valid during the call. Alignment is still TA_RIGHT from above, so just the returned extent is
  // of use here.
  const int tabbed = int(TabbedTextOut(dc, 0, 20, "a\tb", 3, 1, std::vector<int>{40}.data(), 0) & 0xFFFF);
  EXPECT_EQ(tabbed, 40 + canvas.TextWidth("b"));
  EXPECT_LT(plain, 40);
  EXPECT_EQ(TabbedTextOut(nullptr, 0, 0, "a", 1, 0, nullptr, 0), 0u);
}
