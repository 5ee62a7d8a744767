/*
 * Keeps device-independent bitmaps in QImage memory and offers the GDI calls that work on them.
 * NewDib, CopyDib and CreateDIBSection all create through TDib::Create, so the header checks there
 * hold for their DIBs. The sign of the header's height records the storage order, and a view hides
 * it by starting at the top row and stepping backwards when the bottom row is stored first.
 * GetDIBits and DibBitsView lay the same kind of view over the caller's memory. DeleteObject ends
 * a DIB's life.
 */
#include "platform/win32/dib.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/raster/raster.h"

namespace {

// Checks a header that describes pixels we can address; fills the size.
bool SupportedHeader(const BITMAPINFOHEADER& h, std::int64_t* bytes) {
  // A height of INT_MIN is refused here because later code negates the height as a plain int.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT_MIN || h.biPlanes != 1 || h.biCompression != BI_RGB)
    return false;
  if (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) return false;
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  const std::int64_t size = DibRowBytes(h.biWidth, h.biBitCount) * rows;
  if (size > MaxDibBytes) return false;
  if (bytes) *bytes = size;
  return true;
}

int ColorCount(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  // Zero means a full table, and larger counts are cut to the 256 entries a table holds.
  return h.biClrUsed == 0 ? 256 : int(std::min<std::uint32_t>(h.biClrUsed, 256));
}

}  // namespace

// The caller owns the result. For 8 bits, info must carry as many colours as ColorCount gives,
// since they are read from it without a further check.
TDib* TDib::Create(const BITMAPINFO* info, unsigned usage) {
  std::int64_t bytes = 0;
  if (!info || usage != DIB_RGB_COLORS || !SupportedHeader(info->bmiHeader, &bytes)) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  QImage::Format format = h.biBitCount == 8    ? QImage::Format_Indexed8
                          : h.biBitCount == 24 ? QImage::Format_BGR888
                                               : QImage::Format_RGB32;
  QImage memory(h.biWidth, rows, format);
  // The rest of the code computes strides with DibRowBytes, so an image with other line padding
  // cannot be used.
  if (memory.isNull() || memory.bytesPerLine() != DibRowBytes(h.biWidth, h.biBitCount)) return nullptr;
  // QImage leaves new memory uninitialised; a new DIB starts black, or at index 0 for 8 bits.
  std::memset(memory.bits(), 0, std::size_t(bytes));
  auto* dib = new TDib;
  dib->FMemory = std::move(memory);
  dib->FHeader = h;
  // Only the basic header is kept, so a longer one is recorded with the basic size.
  dib->FHeader.biSize = sizeof(BITMAPINFOHEADER);
  dib->FHeader.biSizeImage = std::uint32_t(bytes);
  const int n = ColorCount(h);
  if (n > 0) std::memcpy(dib->FColors.data(), info->bmiColors, std::size_t(n) * sizeof(RGBQUAD));
  return dib;
}

TRasterView TDib::View() {
  TRasterView v;
  const int stride = Stride();
  const int rows = Height();
  v.Width = Width();
  v.Height = rows;
  v.BitCount = BitCount();
  v.Step = BottomUp() ? -stride : stride;
  // With 3 rows of 8 bytes stored bottom-up, the view starts at byte 16 and steps by -8.
  v.Bits = BottomUp() ? Bits() + std::ptrdiff_t(rows - 1) * stride : Bits();
  if (v.BitCount == 8) {
    v.Colors = FColors.data();
    v.GreyColors = IsGreyColorTable(v.Colors);
  }
  return v;
}

// A top-down DIB of 24 or 32 bits comes back as an image over its own memory, which must not
// outlive the DIB. A bottom-up one comes back as a flipped copy.
QImage TDib::Image() const {
  QImage shallow(Bits(), Width(), Height(), Stride(), FMemory.format());
  if (BitCount() == 8) {
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qRgb(FColors[i].rgbRed, FColors[i].rgbGreen, FColors[i].rgbBlue);
    shallow.setColorTable(table);
  }
  return BottomUp() ? shallow.mirrored(false, true) : shallow;
}

HBITMAP NewDib(int width, int height, int bitCount, const RGBQUAD* colors) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = std::uint16_t(bitCount);
  info.bmiHeader.biCompression = BI_RGB;
  // biClrUsed stays zero, so Create takes over all 256 entries. A table passed in must therefore
  // be complete.
  if (bitCount == 8) {
    if (colors)
      std::memcpy(info.bmiColors, colors, sizeof(info.bmiColors));
    else
      FillGreyColorTable(info.bmiColors);
  }
  return TDib::Create(&info, DIB_RGB_COLORS);
}

HBITMAP CopyDib(HBITMAP source) {
  if (!source) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader = source->Header();
  TDib* copy = TDib::Create(&info, DIB_RGB_COLORS);
  if (!copy) return nullptr;
  // The info above held no colours, so the table Create took from it is replaced here.
  std::memcpy(copy->Colors(), source->Colors(), 256 * sizeof(RGBQUAD));
  // An equal header means equal size and row order, so the pixels can be copied as one block.
  std::memcpy(copy->Bits(), source->Bits(), source->SizeInBytes());
  return copy;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, unsigned usage, void** bits, void* section,
                         std::uint32_t offset) {
  // Cleared first, so each failure below leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  if (section || offset) return nullptr;
  TDib* dib = TDib::Create(info, usage);
  if (dib && bits) *bits = dib->Bits();
  return dib;
}

int GetDIBits(HDC, HBITMAP bitmap, unsigned start, unsigned lines, void* bits, BITMAPINFO* info,
              unsigned usage) {
  if (!bitmap || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer this is a query: it fills the header, and for 8 bits the colours, and returns
  // the height.
  if (!bits) {
    h = bitmap->Header();
    if (bitmap->BitCount() == 8) std::memcpy(info->bmiColors, bitmap->Colors(), 256 * sizeof(RGBQUAD));
    return bitmap->Height();
  }
  if (!SupportedHeader(h, nullptr)) return 0;
  const int height = bitmap->Height();
  if (start >= unsigned(height)) return 0;
  const int destRows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const int n = int(std::min<std::int64_t>({std::int64_t(lines), height - std::int64_t(start), destRows}));
  if (n <= 0) return 0;
  const bool bottomUp = h.biHeight > 0;
  const std::ptrdiff_t stride = std::ptrdiff_t(DibRowBytes(h.biWidth, h.biBitCount));

  TRasterView dst;
  dst.Width = h.biWidth;
  dst.Height = n;
  dst.BitCount = h.biBitCount;
  auto* base = static_cast<std::uint8_t*>(bits);
  // The n rows fill the start of the buffer even when it is described as taller; bottom-up, the
  // topmost of them is the last.
  dst.Bits = bottomUp ? base + (n - 1) * stride : base;
  dst.Step = bottomUp ? -stride : stride;
  if (dst.BitCount == 8) {
    // The grey table is written into the caller's info, which needs room for 256 entries.
    FillGreyColorTable(info->bmiColors);
    dst.Colors = info->bmiColors;
    dst.GreyColors = true;
  }
  const TRasterView src = bitmap->View();
  // For a bottom-up buffer, start counts from the bottom: of 10 rows, start 2 and n 3 select rows
  // 5 to 7 from the top.
  const int srcTop = bottomUp ? height - int(start) - n : int(start);
  const int cols = std::min(dst.Width, src.Width);
  StretchBlit(dst, TRect(0, 0, dst.Width, n), 0, 0, cols, n, src, 0, srcTop, cols, n);
  return n;
}

int GetObject(HGDIOBJ object, int size, void* out) {
  if (!object || !out || size <= 0) return 0;
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = object->Width();
  bm.bmHeight = object->Height();
  bm.bmWidthBytes = object->Stride();
  bm.bmPlanes = 1;
  bm.bmBitsPixel = std::uint16_t(object->BitCount());
  bm.bmBits = object->Bits();
  // A shorter buffer receives just the leading bytes of the structure, and the return value tells
  // how many.
  const int n = std::min<int>(size, int(sizeof(BITMAP)));
  std::memcpy(out, &bm, std::size_t(n));
  return n;
}

bool DeleteObject(HGDIOBJ object) {
  if (!object) return false;
  // The pixel pointers given out by CreateDIBSection and GetObject die with it.
  delete object;
  return true;
}

// The view borrows both bits and colors, so they must outlive it. Bad input gives a default view.
TRasterView DibBitsView(const BITMAPINFO* info, const void* bits, std::array<RGBQUAD, 256>& colors) {
  TRasterView v;
  if (!info || !bits) return v;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (!SupportedHeader(h, nullptr)) return v;
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const std::ptrdiff_t stride = std::ptrdiff_t(DibRowBytes(h.biWidth, h.biBitCount));
  v.Width = h.biWidth;
  v.Height = rows;
  v.BitCount = h.biBitCount;
  // The view only reads through Bits.
  auto* base = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(bits));
  const bool bottomUp = h.biHeight > 0;
  v.Bits = bottomUp ? base + (rows - 1) * stride : base;
  v.Step = bottomUp ? -stride : stride;
  if (v.BitCount == 8) {
    // Cleared first, so entries beyond a short table are black and not left over from an earlier
    // call.
    colors.fill(RGBQUAD{});
    std::memcpy(colors.data(), info->bmiColors, std::size_t(ColorCount(h)) * sizeof(RGBQUAD));
    v.Colors = colors.data();
    v.GreyColors = IsGreyColorTable(v.Colors);
  }
  return v;
}
