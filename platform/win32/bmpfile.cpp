/*
 * Turns bitmap file bytes into a DIB and back. ReadBmpLayout does all the checking of headers and
 * sizes, and DecodeBmp then copies rows by that layout without testing bounds again. On the way
 * out EncodeBmp collects row pointers, EncodeBmpRows appends the pixels, and EncodeBmpHeader
 * writes what precedes them. Numbers are read and written byte by byte, low byte first, so neither
 * the host's byte order nor alignment matters.
 */
#include "platform/win32/bmpfile.h"

#include <climits>
#include <cstring>

#include "platform/raster/raster.h"

namespace {

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::int32_t I32(const std::uint8_t* p) { return std::int32_t(U32(p)); }

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

// Returns null so that DecodeBmp can report and leave in one statement; a caller that passes no
// error string just gets the null.
HBITMAP Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return nullptr;
}

}  // namespace

// Reads only the first 54 bytes of data, while every size is checked against fileSize, so a caller
// may pass the headers alone and fetch the rows later.
bool ReadBmpLayout(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize,
                   TBmpLayout& out, std::string* error) {
  auto fail = [error](const char* text) {
    Fail(error, text);
    return false;
  };
  if (!data || size < kFileHeader + kInfoHeader || fileSize < kFileHeader + kInfoHeader)
    return fail("the file is too short");
  if (data[0] != 'B' || data[1] != 'M') return fail("the file has no bitmap signature");
  const std::uint32_t offBits = U32(data + 10);
  const std::uint8_t* h = data + kFileHeader;
  const std::uint32_t headerSize = U32(h);
  // Longer headers pass: their extra fields are ignored, and headerSize still places the colour
  // table after them.
  if (headerSize < kInfoHeader) return fail("the bitmap header kind is not supported");
  // fileSize is at least 54 here, so the subtraction cannot wrap.
  if (headerSize > fileSize - kFileHeader) return fail("the bitmap header is truncated");
  const std::int32_t width = I32(h + 4);
  const std::int32_t height = I32(h + 8);
  const std::uint16_t planes = U16(h + 12);
  const std::uint16_t bits = U16(h + 14);
  const std::uint32_t compression = U32(h + 16);
  const std::uint32_t colorsUsed = U32(h + 32);
  if (planes != 1) return fail("the bitmap header is damaged (planes)");
  // INT_MIN has no positive counterpart, so the negation below would overflow.
  if (width <= 0 || height == 0 || height == INT_MIN) return fail("the bitmap size is invalid");
  const int rows = height < 0 ? -height : height;
  if (width > MaxBmpSide || rows > MaxBmpSide) return fail("the bitmap is too large");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return fail("the bitmap's bits per pixel are not supported");
  if (compression != BI_RGB) return fail("compressed bitmaps are not supported");

  // Colour table right after the header, before the pixels.
  std::uint32_t colors = 0;
  if (bits <= 8) {
    const std::uint32_t maxColors = 1u << bits;
    // Zero means a full table: 2, 16 or 256 entries for 1, 4 or 8 bits.
    colors = colorsUsed == 0 ? maxColors : colorsUsed;
    if (colors > maxColors) return fail("the colour table is damaged");
  }
  // Summed in 64 bits so that a huge headerSize cannot wrap past the check. A plain header with
  // 256 colours ends at 14 + 40 + 1024 = 1078.
  const std::uint64_t tableEnd = kFileHeader + std::uint64_t(headerSize) + 4ull * colors;
  if (tableEnd > fileSize) return fail("the colour table is truncated");
  // A gap between table and pixels is accepted, an overlap is not.
  if (offBits < tableEnd) return fail("the pixel offset is damaged");
  const std::uint64_t rowBytes = std::uint64_t(DibRowBytes(width, bits));
  const int outBits = bits <= 8 ? 8 : 24;
  // The limit applies to the decoded size, which can exceed the file's: 64 pixels of 1 bit take 8
  // bytes in the file but 64 in the 8-bit DIB.
  if (std::uint64_t(DibRowBytes(width, outBits)) * std::uint64_t(rows) > std::uint64_t(MaxDibBytes))
    return fail("the bitmap is too large");
  // The last row must have its padding too: a 24-bit row of 3 pixels counts as 12 bytes, not 9.
  if (std::uint64_t(offBits) + rowBytes * std::uint64_t(rows) > fileSize)
    return fail("the pixel data is truncated");
  // Written only after every check has passed, so a refused file leaves out untouched.
  out.Width = width;
  out.Rows = rows;
  out.Bits = bits;
  out.BottomUp = height > 0;
  out.PixelOffset = offBits;
  out.HeaderSize = headerSize;
  out.Colors = colors;
  out.RowBytes = rowBytes;
  return true;
}

HBITMAP DecodeBmp(const std::uint8_t* data, std::size_t size, std::string* error) {
  TBmpLayout l;
  // The whole file is in memory, so size serves as the file size too, and all rows of the layout
  // lie inside data.
  if (!ReadBmpLayout(data, size, size, l, error)) return nullptr;
  const int width = l.Width, rows = l.Rows, bits = l.Bits;
  const std::uint32_t colors = l.Colors, headerSize = l.HeaderSize, offBits = l.PixelOffset;
  const std::uint64_t rowBytes = l.RowBytes;
  const int outBits = bits <= 8 ? 8 : 24;

  // Zero-filled, so a pixel whose index lies beyond the file's own table comes out black instead
  // of reading stray memory.
  RGBQUAD table[256]{};
  for (std::uint32_t i = 0; i < colors; ++i) {
    const std::uint8_t* q = data + kFileHeader + headerSize + 4 * i;
    table[i] = RGBQUAD{q[0], q[1], q[2], 0};
  }
  // The negative height asks for storage with the top row first.
  HBITMAP dib = NewDib(width, -rows, outBits, outBits == 8 ? table : nullptr);
  if (!dib) return Fail(error, "there is no memory for the bitmap");
  TRasterView view = dib->View();
  const bool bottomUp = l.BottomUp;
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* src = data + offBits + rowBytes * std::uint64_t(r);
    // In a bottom-up file of 3 rows, file row 0 lands in picture row 2.
    std::uint8_t* dst = view.Row(bottomUp ? rows - 1 - r : r);
    switch (bits) {
      case 1:
        // The leftmost pixel is the highest bit: x = 10 takes byte 1 shifted right by 5.
        for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        // The high half of a byte is the left pixel, so 0xA3 gives index 10, then 3.
        for (int x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      case 8: std::memcpy(dst, src, std::size_t(width)); break;
      // Both sides hold blue, green, red, so the row is copied as it is, without the file's
      // padding.
      case 24: std::memcpy(dst, src, std::size_t(width) * 3); break;
      case 32:
        for (int x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
        break;
    }
  }
  return dib;
}

std::vector<std::uint8_t> EncodeBmpHeader(int width, int rows, int bits, const RGBQUAD* colors,
                                          std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter,
                                          std::size_t reserve) {
  std::vector<std::uint8_t> out;
  if (width < 0 || rows < 0 || (bits != 8 && bits != 24)) return out;
  // An 8-bit file gets all 256 entries, which puts its pixels at 1078; a 24-bit file has no table
  // and starts them at 54.
  const std::size_t entries = bits == 8 ? 256 : 0;
  const std::size_t rowBytes = std::size_t(DibRowBytes(width, bits));
  const std::size_t offBits = kFileHeader + kInfoHeader + 4 * entries;
  const std::size_t total = offBits + rowBytes * std::size_t(rows);
  out.reserve(offBits + reserve);
  out.push_back('B');
  out.push_back('M');
  // The size already counts the rows, so the caller must append exactly that many padded bytes for
  // the file to be consistent.
  Put32(out, std::uint32_t(total));
  Put32(out, 0);
  Put32(out, std::uint32_t(offBits));
  Put32(out, kInfoHeader);
  Put32(out, std::uint32_t(width));
  Put32(out, std::uint32_t(rows));  // bottom row first
  Put16(out, 1);
  Put16(out, std::uint32_t(bits));
  Put32(out, BI_RGB);
  Put32(out, std::uint32_t(rowBytes * std::size_t(rows)));
  Put32(out, std::uint32_t(xPelsPerMeter));
  Put32(out, std::uint32_t(yPelsPerMeter));
  Put32(out, std::uint32_t(entries));
  Put32(out, 0);
  for (std::size_t i = 0; i < entries; ++i) {
    // Without a table, entry i is the grey level i.
    const RGBQUAD q = colors ? colors[i] : RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmpRows(int width, int rows, int bits, const RGBQUAD* colors,
                                        std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter,
                                        const std::uint8_t* const* top, int sourceBytes) {
  if (rows > 0 && !top) return {};
  // A negative width is kept away from DibRowBytes. Negative rows make the reserve argument
  // meaningless, but EncodeBmpHeader returns empty before using it.
  const std::size_t rowBytes = width < 0 ? 0 : std::size_t(DibRowBytes(width, bits));
  std::vector<std::uint8_t> out = EncodeBmpHeader(width, rows, bits, colors, xPelsPerMeter,
                                                  yPelsPerMeter, rowBytes * std::size_t(rows));
  if (out.empty()) return out;
  const std::size_t pixelBytes = std::size_t(width) * std::size_t(bits / 8);
  const std::uint8_t zeros[4] = {0, 0, 0, 0};
  std::vector<std::uint8_t> row;
  for (int r = rows - 1; r >= 0; --r) {
    const std::uint8_t* s = top[r];
    // The step of 3 bytes relies on bits being 24 when the source has 4 bytes per pixel.
    if (sourceBytes == 4) {  // 32-bit pixels lose their fourth byte
      row.resize(pixelBytes);
      for (int x = 0; x < width; ++x) std::memcpy(row.data() + 3 * x, s + 4 * x, 3);
      s = row.data();
    }
    // Straight from the picture's rows into the file bytes: one copy.
    out.insert(out.end(), s, s + pixelBytes);
    // Padding is 0 to 3 bytes, which the 4 zeros cover: 3 pixels of 24 bits take 9 bytes and get 3
    // more.
    out.insert(out.end(), zeros, zeros + (rowBytes - pixelBytes));
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmp(HBITMAP dib) {
  if (!dib) return {};
  const int width = dib->Width(), rows = dib->Height();
  const int bits = dib->BitCount() == 8 ? 8 : 24;
  const TRasterView view = dib->View();
  std::vector<const std::uint8_t*> top(std::size_t(rows > 0 ? rows : 0));
  // The view hides the storage order, so top[r] is row r from the top for either kind of DIB.
  for (int r = 0; r < rows; ++r) top[std::size_t(r)] = view.Row(r);
  const BITMAPINFOHEADER& src = dib->Header();
  // For a 32-bit DIB the last argument is 4, which makes EncodeBmpRows drop the fourth bytes.
  return EncodeBmpRows(width, rows, bits, bits == 8 ? dib->Colors() : nullptr,
                       src.biXPelsPerMeter, src.biYPelsPerMeter, top.data(), view.BitCount / 8);
}
