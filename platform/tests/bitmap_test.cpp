/*
 * Checks bitmap loading, saving, resizing, format conversion and handle ownership. The input files
 * are assembled byte by byte by BmpFile, so the loader is tested against the format and not
 * against the program's own writer. Round trips and, where it is installed, PIL then check the
 * writer. The failure tests start from a red bitmap and a known handle, to show that a refused
 * load changes nothing. File tests work in the scratch folder of their fixture.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <sstream>

#include "platform/tests/bitmap_files.h"
#include "platform/vcl/graphics.h"
#include "platform/win32/bmpfile.h"

namespace {

// Low byte first, as the format stores its numbers: 0x1234 becomes 34 12. Put32 builds on this by
// writing the low half first.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
// Overwrites four bytes in place, so at + 4 must not exceed the size. In BmpFile's layout the
// pixel offset is at 10, the header size at 14, the width at 18, the height at 22 and the number
// of colours at 46.
void Set32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + std::size_t(i)] = std::uint8_t(x >> (8 * i));
}

// A bitmap file built from the format's description: file header, 40-byte
// info header, colour table (blue, green, red, 0), then the rows as given
// (storage order, unpadded) padded to 4 bytes.
std::vector<std::uint8_t> BmpFile(int width, int height, int bits,
                                  const std::vector<std::array<std::uint8_t, 3>>& colours,
                                  const std::vector<std::vector<std::uint8_t>>& rows) {
  std::vector<std::uint8_t> f;
  // Rounds the row's bits up to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) /
  // 32 is 3, so 12 bytes hold the 9 of the row.
  const std::size_t rowBytes = std::size_t((width * bits + 31) / 32 * 4);
  const std::size_t off = 14 + 40 + 4 * colours.size();
  f.push_back('B');
  f.push_back('M');
  Put32(f, std::uint32_t(off + rowBytes * rows.size()));
  Put32(f, 0);
  Put32(f, std::uint32_t(off));
  Put32(f, 40);
  Put32(f, std::uint32_t(width));
  // A negative height, the mark of a file stored top row first, goes in as its two's complement.
  // The sizes above use the number of rows, so they stay positive.
  Put32(f, std::uint32_t(height));
  Put16(f, 1);
  Put16(f, std::uint32_t(bits));
  Put32(f, 0);
  Put32(f, std::uint32_t(rowBytes * rows.size()));
  Put32(f, 2835);
  Put32(f, 2835);
  Put32(f, std::uint32_t(colours.size()));
  Put32(f, 0);
  for (const auto& c : colours) f.insert(f.end(), {c[2], c[1], c[0], 0});  // given as r, g, b
  // Taken by value, because the padding must not change the caller's row.
  for (auto row : rows) {
    row.resize(rowBytes, 0);
    f.insert(f.end(), row.begin(), row.end());
  }
  return f;
}

std::vector<std::uint8_t> Valid24() {
  // 4 x 3, bottom-up.
  std::vector<std::vector<std::uint8_t>> rows(3, std::vector<std::uint8_t>(12, 0x40));
  // Rows of 12 bytes need no padding, so the file is 54 + 36 = 90 bytes and its very last byte
  // belongs to a pixel. The damage test relies on that when it drops one byte.
  return BmpFile(4, 3, 24, {}, rows);
}

// A 2 x 2 red bitmap whose state is checked after a failed load.
void MakeRed(TBitmap& b) {
  b.SetSize(2, 2);
  b.Canvas()->Brush->Color = clRed;
  b.Canvas()->FillRect(Rect(0, 0, 2, 2));
}
void ExpectRed(TBitmap& b, HBITMAP handle, const std::string& what) {
  // An unchanged handle shows that the old DIB was kept, not replaced by an equal one.
  EXPECT_EQ(b.Handle(), handle) << what;
  EXPECT_EQ(b.Width(), 2) << what;
  EXPECT_EQ(b.Height(), 2) << what;
  EXPECT_EQ(b.Canvas()->Pixel(1, 1), clRed) << what;
}

// A pattern that differs in every pixel and row.
TColor PatternColour(int x, int y, bool grey) {
  // The cast wraps at 256: for x = 6, y = 2 the sum 102 + 202 + 3 = 307 becomes 51.
  const std::uint8_t v = std::uint8_t(17 * x + 101 * y + 3);
  return grey ? RGB(v, v, v) : RGB(v, std::uint8_t(255 - 13 * x), std::uint8_t(40 * y + x));
}

}  // namespace

using BitmapFile = TPictureFileTest;

TEST_F(BitmapFile, ReadsEveryDepthInEitherRowOrder) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    TPixelFormat Format;
    std::vector<std::vector<TColor>> Expect;  // rows top first
  };
  const TColor c1 = RGB(10, 20, 30), c2 = RGB(200, 0, 50), c3 = RGB(0, 255, 7);
  const std::vector<std::array<std::uint8_t, 3>> table = {{10, 20, 30}, {200, 0, 50}, {0, 255, 7}};
  // Rows of a 3 x 2 colour picture, bytes blue, green, red.
  const std::vector<std::uint8_t> top24 = {30, 20, 10, 50, 0, 200, 7, 255, 0};
  const std::vector<std::uint8_t> bottom24 = {7, 255, 0, 30, 20, 10, 50, 0, 200};
  // Depths below 8 are expected as pf8bit and 32 bits as pf24bit, with the fourth byte (99)
  // ignored. Packed pixels start at the high bits: 0x12 0x00 at 4 bits gives the indexes 1, 2, 0,
  // and 0xA5 at 1 bit gives 1, 0, 1, 0, 0, 1, 0, 1. The ten pixels of the last case take their
  // final two from the next byte.
  std::vector<TCase> cases = {
      {"24 bottom-up", BmpFile(3, 2, 24, {}, {bottom24, top24}), pf24bit, {{c1, c2, c3}, {c3, c1, c2}}},
      {"24 top-down", BmpFile(3, -2, 24, {}, {top24, bottom24}), pf24bit, {{c1, c2, c3}, {c3, c1, c2}}},
      {"32 bottom-up", BmpFile(2, 1, 32, {}, {{30, 20, 10, 99, 7, 255, 0, 99}}), pf24bit, {{c1, c3}}},
      {"8 with 3 colours", BmpFile(5, 2, 8, table, {{2, 2, 2, 2, 2}, {0, 1, 2, 1, 0}}), pf8bit,
       {{c1, c2, c3, c2, c1}, {c3, c3, c3, c3, c3}}},
      {"4 bits", BmpFile(3, -1, 4, table, {{0x12, 0x00}}), pf8bit, {{c2, c3, c1}}},
      {"1 bit across a byte", BmpFile(10, 1, 1, {{10, 20, 30}, {200, 0, 50}}, {{0xA5, 0x40}}), pf8bit,
       {{c2, c1, c2, c1, c1, c2, c1, c2, c1, c2}}},
  };
  for (const auto& c : cases) {
    const std::string path = Path("in.bmp");
    WriteBytes(path, c.File);
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromFile(path)) << c.Name;
    EXPECT_EQ(b.PixelFormat(), c.Format) << c.Name;
    ASSERT_EQ(b.Height(), int(c.Expect.size())) << c.Name;
    ASSERT_EQ(b.Width(), int(c.Expect[0].size())) << c.Name;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        EXPECT_EQ(b.Canvas()->Pixel(x, y), c.Expect[std::size_t(y)][std::size_t(x)])
            << c.Name << " at " << x << "," << y;
  }
}

TEST_F(BitmapFile, RoundTripsEightAndTwentyFourBitsOfAnyWidth) {
  for (TPixelFormat format : {pf8bit, pf24bit})
    for (int width = 1; width <= 7; ++width) {
      // The 8-bit format holds greys here, so only a grey pattern can come back unchanged from it.
      const bool grey = format == pf8bit;
      TBitmap b;
      b.SetPixelFormat(format);
      b.SetSize(width, 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) b.Canvas()->SetPixel(x, y, PatternColour(x, y, grey));
      const std::string path = Path("rt.bmp");
      b.SaveToFile(path);

      // The file: header, 256 colours for 8 bits, rows padded to 4 bytes, bottom row first.
      const auto bytes = ReadBytes(path);
      // Widths 1 to 7 cover every amount of padding. At 24 bits, width 1 pads 3 bytes to 4, width
      // 2 pads 6 to 8, width 3 pads 9 to 12, and width 4 needs none.
      const std::size_t rowBytes = std::size_t((width * (grey ? 8 : 24) + 31) / 32 * 4);
      // 14 + 40 bytes of headers, then 256 colours of 4 bytes for the 8-bit format.
      const std::size_t off = 54 + (grey ? 1024 : 0);
      ASSERT_EQ(bytes.size(), off + 3 * rowBytes) << width;
      const TColor bottomLeft = PatternColour(0, 2, grey);
      // The first stored byte is the bottom left pixel's: its blue part at 24 bits (80), or its
      // index at 8 bits, which equals the grey value (205).
      EXPECT_EQ(bytes[off], grey ? GetRValue(bottomLeft) : GetBValue(bottomLeft));

      TBitmap back;
      back.LoadFromFile(path);
      EXPECT_EQ(back.PixelFormat(), format);
      ASSERT_EQ(back.Width(), width);
      ASSERT_EQ(back.Height(), 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x)
          EXPECT_EQ(back.Canvas()->Pixel(x, y), PatternColour(x, y, grey)) << width << " " << x << "," << y;
    }
}

TEST_F(BitmapFile, WrittenFilesReadTheSameInPil) {
  if (!HavePil()) GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
  // All three widths need padded rows (15 bytes to 16, 3 to 4, 1 to 4), so a wrong row length
  // would shift the pixels PIL reads.
  struct { TPixelFormat Format; int W, H; const char* Mode; } cases[] = {
      {pf24bit, 5, 3, "RGB"}, {pf8bit, 3, 2, "P"}, {pf8bit, 1, 1, "P"}};
  for (const auto& c : cases) {
    const bool grey = c.Format == pf8bit;
    TBitmap b;
    b.SetPixelFormat(c.Format);
    b.SetSize(c.W, c.H);
    std::ostringstream expect;
    expect << c.Mode << " " << c.W << " " << c.H << "\n";
    for (int y = 0; y < c.H; ++y) {
      for (int x = 0; x < c.W; ++x) {
        const TColor col = PatternColour(x, y, grey);
        b.Canvas()->SetPixel(x, y, col);
        expect << (x ? " " : "") << int(GetRValue(col)) << "," << int(GetGValue(col)) << ","
               << int(GetBValue(col));
      }
      expect << "\n";
    }
    const std::string path = Path("pil.bmp");
    b.SaveToFile(path);
    std::string dump = PilDump(path);
    // PIL names an 8-bit file with a pure grey table "L".
    if (grey && dump.rfind("L ", 0) == 0) dump.replace(0, 1, "P");
    EXPECT_EQ(dump, expect.str());
  }
}

TEST_F(BitmapFile, DamagedFilesAreRefusedAndTheBitmapKept) {
  struct TCase {
    const char* Name;
    std::function<void(std::vector<std::uint8_t>&)> Damage;
  };
  // Each entry spoils one property of the 90-byte file. The most negative height has no positive
  // counterpart in an int. Width 1000 would need 3000 bytes a row. With 256 colours the table
  // alone would end at 54 + 1024 = 1078.
  const std::vector<TCase> cases = {
      {"empty", [](auto& f) { f.clear(); }},
      {"file header only", [](auto& f) { f.resize(14); }},
      {"cut in the info header", [](auto& f) { f.resize(40); }},
      {"last pixel byte missing", [](auto& f) { f.pop_back(); }},
      {"no pixels", [](auto& f) { f.resize(54); }},
      {"signature", [](auto& f) { f[1] = 'N'; }},
      {"width 0", [](auto& f) { Set32(f, 18, 0); }},
      {"negative width", [](auto& f) { Set32(f, 18, std::uint32_t(-4)); }},
      {"height 0", [](auto& f) { Set32(f, 22, 0); }},
      {"most negative height", [](auto& f) { Set32(f, 22, std::uint32_t(INT_MIN)); }},
      {"width beyond the data", [](auto& f) { Set32(f, 18, 1000); }},
      {"huge height", [](auto& f) { Set32(f, 22, 0x7FFFFFFF); }},
      {"planes", [](auto& f) { f[26] = 0; }},
      {"16 bits", [](auto& f) { f[28] = 16; }},
      {"compressed", [](auto& f) { f[30] = 1; }},
      {"OS/2 header", [](auto& f) { Set32(f, 14, 12); }},
      {"header larger than the file", [](auto& f) { Set32(f, 14, 0xFFFFFFF0u); }},
      {"pixels inside the header", [](auto& f) { Set32(f, 10, 20); }},
      {"pixels beyond the end", [](auto& f) { Set32(f, 10, 0x7FFFFFF0u); }},
      {"8 bits, colour table past the end", [](auto& f) { f[28] = 8; Set32(f, 46, 256); }},
      {"8 bits, 300 colours", [](auto& f) { f[28] = 8; Set32(f, 46, 300); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that damage does not add up.
    auto file = Valid24();
    c.Damage(file);
    const std::string path = Path("bad.bmp");
    WriteBytes(path, file);
    TBitmap b;
    MakeRed(b);
    HBITMAP before = b.Handle();
    // A plain try block, because the message is checked too: it must name the file. An exception
    // of another type is not caught here and fails the test.
    try {
      b.LoadFromFile(path);
      ADD_FAILURE() << c.Name << ": loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("bad.bmp"), std::string::npos) << e.what();
    }
    ExpectRed(b, before, c.Name);
  }
  // The undamaged file loads, so the refusals above come from the damage.
  WriteBytes(Path("good.bmp"), Valid24());
  TBitmap good;
  EXPECT_NO_THROW(good.LoadFromFile(Path("good.bmp")));
  EXPECT_EQ(good.Width(), 4);
}

TEST_F(BitmapFile, MissingFilesAndFailedSavesAreReported) {
  TBitmap b;
  MakeRed(b);
  HBITMAP before = b.Handle();
  EXPECT_THROW(b.LoadFromFile(Path("missing.bmp")), EFOpenError);
  // Opening a folder as a picture must give the same error as a missing file.
  EXPECT_THROW(b.LoadFromFile(Dir.string()), EFOpenError);
  ExpectRed(b, before, "after failed opens");

  EXPECT_THROW(b.SaveToFile(Path("no-such-folder/x.bmp")), EFCreateError);
  std::filesystem::create_directory(Path("taken"));
  // The target name belongs to a folder, so this save fails with a write error where the missing
  // folder above gave a create error.
  EXPECT_THROW(b.SaveToFile(Path("taken")), EWriteError);
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});  // no temporary file left

  TBitmap empty;
  // A bitmap without pixels is refused, and no file may appear under its name.
  EXPECT_THROW(empty.SaveToFile(Path("empty.bmp")), EInvalidGraphic);
  EXPECT_FALSE(std::filesystem::exists(Path("empty.bmp")));

  // A good save replaces the old file completely.
  WriteBytes(Path("old.bmp"), std::vector<std::uint8_t>(5000, 0xAB));
  b.SaveToFile(Path("old.bmp"));
  TBitmap back;
  back.LoadFromFile(Path("old.bmp"));
  EXPECT_EQ(back.Canvas()->Pixel(0, 0), clRed);
  // Two pixels of 24 bits are 6 bytes, padded to 8, in two rows after 54 bytes of headers. Any
  // rest of the 5000 old bytes would make the file longer.
  EXPECT_EQ(ReadBytes(Path("old.bmp")).size(), 54u + 2 * 8);
}

TEST(Bitmap, ResizeKeepsThePictureAndWhitensNewArea) {
  for (TPixelFormat format : {pf24bit, pf8bit}) {
    TBitmap b;
    b.SetPixelFormat(format);
    b.SetSize(3, 2);
    EXPECT_EQ(b.Canvas()->Pixel(2, 1), clWhite);
    b.Canvas()->SetPixel(1, 1, clBlack);
    // The two setters grow the bitmap one after the other, so the picture has to survive both
    // steps.
    b.SetWidth(5);
    b.SetHeight(4);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 4);
    EXPECT_EQ(b.Canvas()->Pixel(1, 1), clBlack);
    EXPECT_EQ(b.Canvas()->Pixel(4, 3), clWhite);
    EXPECT_EQ(b.PixelFormat(), format);
    // One side of 0 is enough to make the bitmap empty, and reading a pixel then gives
    // CLR_INVALID.
    b.SetSize(0, 4);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Canvas()->Pixel(0, 0), CLR_INVALID);
  }
}

TEST(Bitmap, PixelFormatConvertsAndRefusesWhatItCannotHold) {
  TBitmap b;
  b.SetSize(2, 1);
  b.Canvas()->SetPixel(0, 0, RGB(255, 0, 0));
  b.Canvas()->SetPixel(1, 0, RGB(10, 20, 31));
  b.SetPixelFormat(pf8bit);
  // Grey is the plain mean of the three parts, rounded down: 255 / 3 = 85, and (10 + 20 + 31) / 3
  // = 61 / 3 gives 20.
  EXPECT_EQ(b.Canvas()->Pixel(0, 0), RGB(85, 85, 85));
  EXPECT_EQ(b.Canvas()->Pixel(1, 0), RGB(20, 20, 20));
  EXPECT_EQ(b.Handle()->BitCount(), 8);
  // pfDevice ends up as pf24bit. The pixels stay grey, since the conversion to 8 bits dropped
  // their colour.
  b.SetPixelFormat(pfDevice);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.Canvas()->Pixel(0, 0), RGB(85, 85, 85));
  HBITMAP h = b.Handle();
  EXPECT_THROW(b.SetPixelFormat(pf16bit), EInvalidGraphicOperation);
  // The refused format must leave both the DIB and the format as they were.
  EXPECT_EQ(b.Handle(), h);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
}

TEST(Bitmap, HandleIsTakenReleasedAndCopiedByAssign) {
  BITMAPINFO info{};
  // The height of -2 puts the top row first in memory, which is why byte 1 is pixel (1, 0). Stored
  // bottom-up, it would be (1, 1).
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  FillGreyColorTable(info.bmiColors);
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(h, nullptr);
  static_cast<std::uint8_t*>(bits)[1] = 77;  // pixel (1, 0)

  TBitmap b;
  b.SetSize(4, 4);
  b.SetHandle(h);  // the old DIB is freed, this one owned
  EXPECT_EQ(b.Handle(), h);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Canvas()->Pixel(1, 0), RGB(77, 77, 77));

  TBitmap copy;
  // Assign must copy the pixels: drawing on the copy leaves b's pixel at 77, and the handles
  // differ.
  copy.Assign(&b);
  copy.Canvas()->SetPixel(1, 0, clBlack);
  EXPECT_EQ(b.Canvas()->Pixel(1, 0), RGB(77, 77, 77));
  EXPECT_NE(copy.Handle(), b.Handle());

  // Releasing hands the DIB back to the caller and leaves the bitmap empty, so it must be deleted
  // here, once.
  EXPECT_EQ(b.ReleaseHandle(), h);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  DeleteObject(h);  // ours again

  // Assigning null is allowed and empties the bitmap.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}
