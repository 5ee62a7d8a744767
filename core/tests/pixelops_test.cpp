// The fast per-pixel paths of the images against plain loops over the same
// pixels. Widths around the vector widths (16, 32, 64 bytes) and odd widths
// with filler bytes find a vectorised pass that skips, overruns or
// mis-orders the last columns; every byte of the storage is compared, the
// filler bytes and the header included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/image/bmp24.h"
#include "core/image/img.h"
#include "core/image/pixelops.h"
#include "platform/vcl/graphics.h"
#include "platform/win32/bmpfile.h"

namespace {

// For a grey row, 97 and 130 bytes go past full 64-byte blocks and leave tails of 33 and 2 bytes.
const int kWidths[] = {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 97, 130};
// With four rows, a write past the end of one row can show up in the next; a single row has no
// neighbour to hide behind.
const int kHeights[] = {1, 4};

// The same arguments give the same picture, so a failure can be repeated from the size in its
// message. The cast keeps the low 8 bits of each random number.
TImg RandomGrey(int w, int h, unsigned seed) {
  TImg img(w, h, 0);
  img.SetGrayHeader();
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Rows()[y][x] = static_cast<unsigned char>(rng());
  return img;
}

// The three rng() calls are arguments of one constructor call, so the compiler chooses which
// channel gets which number. Tests may therefore compare results derived from one such picture,
// but not fixed pixel values.
TBmp24 RandomColour(int w, int h, unsigned seed) {
  TBmp24 img(w, h, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.Rows()[y][x] = TRGBPixel(static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()),
                                   static_cast<unsigned char>(rng()));
  return img;
}

// A null At(0) gives an empty vector, so two arrays without storage compare equal and no null
// range is read.
std::vector<unsigned char> Bytes(const TMemArrary<unsigned char>& a) {
  const unsigned char* p = a.At(0);
  return p ? std::vector<unsigned char>(p, p + a.GetBytes()) : std::vector<unsigned char>();
}
template <class Img>
std::vector<unsigned char> Storage(const Img& img) {
  // The length comes from GetBytes and not from width times height, which is what brings the
  // filler bytes into the comparison.
  const auto* p = reinterpret_cast<const unsigned char*>(img.At(0));
  return p ? std::vector<unsigned char>(p, p + img.GetBytes()) : std::vector<unsigned char>();
}

// Storage, size and header the same.
template <class Img>
void ExpectSame(const Img& got, const Img& want, const char* what, int w, int h) {
  // The sizes are compared first, so that a wrong size is reported as such and not as a long byte
  // difference. A failed ASSERT leaves only this helper; the calling test goes on with its next
  // case.
  ASSERT_EQ(got.GetWidth(), want.GetWidth()) << what << " " << w << "x" << h;
  ASSERT_EQ(got.GetHeight(), want.GetHeight()) << what << " " << w << "x" << h;
  ASSERT_EQ(Storage(got), Storage(want)) << what << " " << w << "x" << h;
  ASSERT_EQ(Bytes(got.Header()), Bytes(want.Header())) << what << " header " << w << "x" << h;
}

TEST(PixelOps, GreyPointOperationsMatchPlainLoops) {
  // No byte is below -5 or 0, so those levels turn the whole picture to 200. Every byte is below
  // 256 and 1000, which turn it all to 7. The levels between split the pixels.
  const int levels[] = {-5, 0, 1, 2, 127, 128, 255, 256, 1000};
  for (int w : kWidths)
    for (int h : kHeights) {
      const TImg src = RandomGrey(w, h, static_cast<unsigned>(w * 31 + h));
      for (int level : levels) {
        TImg got(src), want(src);
        got.Threshold(level, TRGBPixel(7), TRGBPixel(200));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) want.Rows()[y][x] = want.Rows()[y][x] < level ? 7 : 200;
        ExpectSame(got, want, "threshold", w, h);
      }
      TImg got(src), want(src);
      got.Invert();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) want.Rows()[y][x] = static_cast<unsigned char>(255 - want.Rows()[y][x]);
      ExpectSame(got, want, "invert", w, h);
    }
}

TEST(PixelOps, GainMatchesTheDoubleFormula) {
  // Ordinary gains, gains whose products land on whole numbers, negative
  // and tiny factors, offsets beyond the byte range, and factors the fast
  // form must leave to the exact table (NaN, huge).
  struct TCase {
    double factor;
    int offset;
  };
  const TCase cases[] = {{1.2, 10},     {0.9, 10},        {1.0, 0},    {0.5, 0},
                         {1.0 / 3, 0},  {0.1, 3},         {2.5, -100}, {-1.5, 300},
                         {-1.0, 255},   {1e-9, 0},        {255.0 / 254, 0}, {3.7, -1000},
                         {1e12, 0},     {-1e12, 100000},  {0.0, 300},  {std::nan(""), 5},
                         {0.7, 2000000000}};
  for (int w : kWidths)
    for (int h : kHeights) {
      const TImg src = RandomGrey(w, h, static_cast<unsigned>(w * 17 + h));
      for (const TCase& c : cases) {
        TImg got(src), want(src);
        got.Gain(c.factor, c.offset);
        // The baseline and plain paths give the same bytes.
        for (auto level : {pixelops::TVectorLevel::Baseline, pixelops::TVectorLevel::Plain}) {
          // The level is global to the process. It goes back to Best before the ASSERT below,
          // because a failing ASSERT leaves the test at once and would otherwise leave later tests
          // on the slower path.
          pixelops::SetVectorLevel(level);
          TImg other(src);
          other.Gain(c.factor, c.offset);
          pixelops::SetVectorLevel(pixelops::TVectorLevel::Best);
          ASSERT_EQ(Storage(other), Storage(got)) << "level " << static_cast<int>(level);
        }
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            unsigned char& p = want.Rows()[y][x];
            // The sum is formed in double, so an offset of 2000000000 cannot overflow an int here.
            const double v = c.offset + c.factor * p;
            // The cast drops the fraction: factor 0.9 and offset 10 turn 3 into 12.7 and then 12.
            // Factor 1.2 and offset 10 turn 250 into 310, held at 255; factor -1.5 and offset 300
            // turn it into -75, held at 0. With a NaN factor both comparisons are false, so the
            // pixel becomes 0.
            p = v > 255 ? 255 : v >= 0 ? static_cast<unsigned char>(v) : 0;
          }
        SCOPED_TRACE(::testing::Message() << "factor " << c.factor << " offset " << c.offset);
        ExpectSame(got, want, "gain", w, h);
      }
    }
}

TEST(PixelOps, ThresholdIntoAGreyTargetMatchesPlainLoops) {
  const int levels[] = {-1, 0, 1, 100, 128, 255, 256};
  // With the heights used here, border 1 leaves rows 1 and 2 of a four-row picture and nothing of
  // a one-row picture. Borders 3 and 40 leave no row at all, so the expected result is blank at
  // every width.
  const int borders[] = {0, 1, 3, 40};
  for (int w : kWidths)
    for (int h : kHeights) {
      const TImg src = RandomGrey(w, h, static_cast<unsigned>(w + 1000 * h));
      for (int level : levels)
        for (int border : borders) {
          TImg want(src);
          // The copy supplies the size and header of the source; its pixels are cleared so that
          // the border and the pixels at or above the level stay 0.
          want.Fill(0);
          for (int y = border; y < h - border; ++y)
            for (int x = border; x < w - border; ++x)
              if (src.Rows()[y][x] < level) want.Rows()[y][x] = 255;
          // A target of another size, one of the same size holding other
          // pixels, and an empty one.
          TImg other = RandomGrey(w + 3, h + 1, 5), same = RandomGrey(w, h, 6), empty;
          for (TImg* target : {&other, &same, &empty}) {
            // The same result is expected whatever the target held before, so old pixels, an old
            // size or an old header must not show through.
            ASSERT_EQ(const_cast<TImg&>(src).ThresholdInto(level, target, border), 1);
            ExpectSame(*target, want, "threshold into", w, h);
          }
        }
    }
}

TEST(PixelOps, ConversionsAndCropsMatchPlainLoops) {
  for (int w : kWidths)
    for (int h : kHeights) {
      const TImg grey = RandomGrey(w, h, static_cast<unsigned>(3 * w + h));
      const TBmp24 colour = RandomColour(w, h, static_cast<unsigned>(5 * w + h));

      // Grey to colour: into a target of another size and into one of this size.
      TBmp24 want(w, h, 255);
      want.Create(w, h, 255);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) want.Rows()[y][x] = TRGBPixel(grey.Rows()[y][x]);
      // One column and two rows too many, so the conversion has to resize the target as well as
      // fill it.
      TBmp24 target = RandomColour(w + 1, h + 2, 9);
      GrayToRgb(target, grey);
      ExpectSame(target, want, "grey to colour", w, h);
      // Only the next conversion runs on the plain path. Best is set again before the comparison,
      // so nothing after it depends on this choice.
      pixelops::SetVectorLevel(pixelops::TVectorLevel::Plain);
      TBmp24 plain;
      GrayToRgb(plain, grey);
      pixelops::SetVectorLevel(pixelops::TVectorLevel::Best);
      ExpectSame(plain, want, "grey to colour, plain path", w, h);
      // Spoils one pixel of a target that is already right. Without this, a second conversion that
      // wrote nothing would pass unnoticed.
      target.Rows()[0][0] = TRGBPixel(1, 2, 3);
      GrayToRgb(target, grey);
      ExpectSame(target, want, "grey to colour again", w, h);

      TImg wantGrey;
      wantGrey.Create(w, h, 255);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const TRGBPixel& p = colour.Rows()[y][x];
          // The sum is an int of at most 765, so it cannot wrap, and the division drops the
          // remainder: 10, 20 and 31 add up to 61 and give 20.
          wantGrey.Rows()[y][x] = static_cast<unsigned char>((p.Blue + p.Green + p.Red) / 3);
        }
      ExpectSame(RgbToGray(colour), wantGrey, "colour to grey", w, h);

      // Crops that start inside, at the corner and run past the far side.
      const int rects[][4] = {{0, 0, w, h}, {w / 3, h / 2, w / 2 + 1, h}, {w - 1, 0, 50, 50}};
      for (const auto& r : rects) {
        // The unique_ptr takes ownership of the picture that Crop returns through the base class
        // pointer, which is why the comparison below casts it back.
        std::unique_ptr<TImgPic> part(const_cast<TImg&>(grey).Crop(r[0], r[1], r[2], r[3]));
        // The expected size is the part of the rectangle inside the picture. At width 5 the third
        // rectangle starts in column 4 and asks for 50 columns, so min(50, 1) leaves one. At
        // height 4 the second starts in row 2 and keeps two rows.
        const int cw = std::min(r[2], w - r[0]), ch = std::min(r[3], h - r[1]);
        TImg wantPart;
        wantPart.Create(cw, ch, 255);
        for (int y = 0; y < ch; ++y)
          for (int x = 0; x < cw; ++x) wantPart.Rows()[y][x] = grey.Rows()[r[1] + y][r[0] + x];
        ExpectSame(*dynamic_cast<TImg*>(part.get()), wantPart, "grey crop", w, h);

        std::unique_ptr<TImgPic> cpart(const_cast<TBmp24&>(colour).Crop(r[0], r[1], r[2], r[3]));
        TBmp24 wantColour;
        wantColour.Create(cw, ch, 255);
        for (int y = 0; y < ch; ++y)
          for (int x = 0; x < cw; ++x) wantColour.Rows()[y][x] = colour.Rows()[r[1] + y][r[0] + x];
        ExpectSame(*dynamic_cast<TBmp24*>(cpart.get()), wantColour, "colour crop", w, h);
      }

      // Copies and colour inversion.
      ExpectSame(TImg(grey), grey, "copy", w, h);
      TBmp24 inverted(colour), wantInverted(colour);
      inverted.Invert();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          TRGBPixel& p = wantInverted.Rows()[y][x];
          p = TRGBPixel(255 - p.Red, 255 - p.Green, 255 - p.Blue);
        }
      ExpectSame(inverted, wantInverted, "colour invert", w, h);
    }
}

// Picture files: the grey image loaded from the decoded rows against the
// way through a 24-bit canvas, and bitmap files written from the rows
// against the bottom-up copy and its bitmap.
class TPixelFiles : public ::testing::Test {
 protected:
  // The process id and the test name go into the folder name, so that tests running at the same
  // time do not overwrite each other's files.
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() /
           ("meskora_pixelops_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  // Runs after a failed ASSERT too, so the folder does not stay behind.
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::string Name(const std::string& leaf) const { return (FDir / leaf).string(); }
  static std::string Read(const std::string& name) {
    // Binary mode keeps the bytes as they are; text mode may translate line ends on some
    // platforms.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path FDir;
};

// The file the program wrote before: a bottom-up copy of the rows, its
// bitmap, the bitmap's file.
template <class Img>
std::string OldBmpFile(const Img& image, const std::string& name) {
  const int w = image.GetWidth(), h = image.GetHeight();
  Img copy(w, h, 255);
  copy.SetHeader(w, h, Img::BitsPerPixel());
  // Copies only the w pixels of each row. Any filler bytes keep the values that the copy got when
  // it was created.
  for (int y = 0; y < h; ++y) std::copy(image.Rows()[y], image.Rows()[y] + w, copy.Rows()[y]);
  TBitmap bitmap;
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot be used in
  // a function that returns a string.
  EXPECT_EQ(copy.ToBitmap(&bitmap), 1);
  bitmap.SaveToFile(name);
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TPixelFiles, BitmapFilesFromTheRowsMatchTheOldOnes) {
  for (int w : kWidths)
    for (int h : kHeights) {
      const TImg grey = RandomGrey(w, h, static_cast<unsigned>(w * 7 + h));
      const TBmp24 colour = RandomColour(w, h, static_cast<unsigned>(w * 11 + h));
      ASSERT_EQ(const_cast<TImg&>(grey).SaveToFile(Name("g.bmp")), 1);
      ASSERT_EQ(Read(Name("g.bmp")), OldBmpFile(grey, Name("old_g.bmp"))) << w << "x" << h;
      ASSERT_EQ(const_cast<TBmp24&>(colour).SaveToFile(Name("c.bmp")), 1);
      ASSERT_EQ(Read(Name("c.bmp")), OldBmpFile(colour, Name("old_c.bmp"))) << w << "x" << h;
    }
  // A picture without pixels must be refused before a file is created: the call returns 0 and
  // nothing appears on disk.
  TImg empty;
  EXPECT_EQ(empty.SaveToFile(Name("e.bmp")), 0);
  EXPECT_FALSE(std::filesystem::exists(Name("e.bmp")));
}

TEST_F(TPixelFiles, GreyLoadsMatchTheWayThroughACanvas) {
  // 8-bit files with the grey ramp and with a colour table that is not
  // grey, 24-bit files, grey and colour JPEG files.
  RGBQUAD colours[256];
  // One generator supplies the colour table and then the pixels of every p.bmp, so its sequence
  // runs on from size to size.
  std::mt19937 rng(3);
  for (RGBQUAD& c : colours)
    c = RGBQUAD{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                static_cast<std::uint8_t>(rng()), 0};
  for (int w : kWidths)
    for (int h : kHeights) {
      const TImg grey = RandomGrey(w, h, static_cast<unsigned>(w * 13 + h));
      const TBmp24 colour = RandomColour(w, h, static_cast<unsigned>(w * 19 + h));
      ASSERT_EQ(const_cast<TImg&>(grey).SaveToFile(Name("g.bmp")), 1);
      ASSERT_EQ(const_cast<TBmp24&>(colour).SaveToFile(Name("c.bmp")), 1);
      ASSERT_EQ(const_cast<TImg&>(grey).SaveToFile(Name("g.jpg")), 1);
      ASSERT_EQ(const_cast<TBmp24&>(colour).SaveToFile(Name("c.jpg")), 1);
      {
        // The negative height asks for a top-down bitmap, as usual for Windows DIBs, and 8 bits
        // per pixel makes each byte an index into the colour table.
        HBITMAP dib = NewDib(w, -h, 8, colours);
        ASSERT_NE(dib, nullptr);
        TRasterView view = dib->View();
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) view.Row(y)[x] = static_cast<std::uint8_t>(rng());
        // The file bytes are taken into a vector before the bitmap is deleted, since the handle
        // must not be used after that.
        const std::vector<std::uint8_t> bytes = EncodeBmp(dib);
        DeleteObject(dib);
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the loads below open it.
        std::ofstream(Name("p.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
      for (const char* leaf : {"g.bmp", "c.bmp", "g.jpg", "c.jpg", "p.bmp"}) {
        TImg fast, canvas;
        ASSERT_EQ(fast.LoadFromFile(Name(leaf)), 1) << leaf;
        // The qualified name calls the base class's loader even though the object is a TImg. The
        // two loads are compared with each other and not with the source picture, because JPEG
        // does not keep exact pixels.
        ASSERT_EQ(canvas.TImgPic::LoadFromFile(Name(leaf)), 1) << leaf;
        ExpectSame(fast, canvas, leaf, w, h);
      }
    }
}

}  // namespace
