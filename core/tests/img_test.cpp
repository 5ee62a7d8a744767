/*
 * Checks 8-bit grey images, and 24-bit colour images where both kinds share behaviour, by filling
 * them with values computed from the coordinates and recomputing those values for comparison. The
 * file tests write records or pictures into a temporary folder, load them, and after a refused
 * load compare the image with what it held before. Typed tests run one body for both image kinds.
 * Saved pictures are also read by a separate Python process, so that an error shared by the saving
 * and loading code still shows; those tests are skipped when PIL is absent.
 */
#include "core/image/img.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/image/bmp24.h"
#include "core/tests/reader_inputs.h"
#include "platform/diag/diagnostics.h"
#include "platform/vcl/graphics.h"

namespace {

namespace fs = std::filesystem;

// Unequal steps in x and y make swapped axes or a shifted row visible. The sum wraps at 256: (5,
// 3) gives 35 + 39 + 1 = 75, while (99, 99) gives 1981, stored as 189.
unsigned char Pattern(int x, int y) { return static_cast<unsigned char>(x * 7 + y * 13 + 1); }

// The content depends on the size alone, so a test can compare with a freshly built picture
// instead of keeping a copy of the old one.
TImg PatternImage(int w, int h) {
  TImg img(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Rows()[y][x] = Pattern(x, y);
  return img;
}

// Goes by the width, not the stride, so filler bytes at the row ends never enter a comparison.
std::vector<unsigned char> Pixels(const TImg& img) {
  std::vector<unsigned char> v;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) v.push_back(img.Rows()[y][x]);
  return v;
}

using ImageKinds = ::testing::Types<TImg, TBmp24>;

class TImgFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart. Both typed runs of a test have the same test name
    // and so the same folder, which works because TearDown empties it between them.
    FDir = fs::temp_directory_path() /
           ("meskora_img_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Write(const std::string& relative, const std::string& bytes) {
    const fs::path p = FDir / relative;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller opens it.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path FDir;
};

TEST_F(TImgFiles, RecordLoadsWithDibLayout) {
  const std::string name = Write("a.img", Record(3, 2, {1, 2, 3, 4, 5, 6}));
  TImg img;
  ASSERT_EQ(img.LoadFromFile(name), 1);
  ASSERT_EQ(img.GetWidth(), 3);
  ASSERT_EQ(img.GetHeight(), 2);
  // Rows are padded to a multiple of four bytes, as a DIB requires: width 3 gives stride 4.
  EXPECT_EQ(img.GetStride(), 4);
  EXPECT_EQ(Pixels(img), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(img.IsBottomUp());  // top row first
  const BITMAPINFOHEADER& h = img.Header().GetInfo()->bmiHeader;
  // The header carries the stride as its width, 4 rather than 3, while GetWidth still gives the
  // picture's own width. The negative height marks a top-down DIB, and the image size is 4 * 2 = 8
  // bytes.
  EXPECT_EQ(h.biWidth, 4);
  EXPECT_EQ(h.biHeight, -2);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biSizeImage, 8u);
  const RGBQUAD* pal = img.Header().GetPalette();
  // The palette maps an index to the grey of the same value, so pixel bytes show as they are.
  EXPECT_EQ(pal[200].rgbBlue, 200);
  EXPECT_EQ(pal[200].rgbRed, 200);
}

TEST_F(TImgFiles, NameDecidesTheRecordForm) {
  const std::string rec = Record(2, 1, {9, 8});
  // The text after the first dot of the file-name part must be IMG; dots in
  // folder names do not count.
  for (const char* rel : {"a.img", "A.IMG", "set.2/b.iMg"}) {
    TImg img;
    EXPECT_EQ(img.LoadFromFile(Write(rel, rec)), 1) << rel;
    EXPECT_EQ(Pixels(img), (std::vector<unsigned char>{9, 8})) << rel;
  }
  // No dot in the file-name part: refused, the image kept.
  for (const char* rel : {"abc", "set.2/abc"}) {
    TImg img = PatternImage(4, 3);
    // In "set.2/abc" the dot belongs to the folder; a search over the whole path would wrongly
    // find an extension here.
    EXPECT_EQ(img.LoadFromFile(Write(rel, rec)), 0) << rel;
    EXPECT_EQ(Pixels(img), Pixels(PatternImage(4, 3))) << rel;
  }
}

TEST_F(TImgFiles, OtherNamesGoThroughThePictureFiles) {
  // A picture saved as a bitmap under a name whose text after the first dot
  // is not IMG loads as a bitmap, even when it ends in .img.
  TImg src = PatternImage(5, 3);
  // The text after the first dot is "b.img", not "img", so both saving and loading treat the file
  // as a bitmap.
  const std::string name = (FDir / "pic.b.img").string();
  ASSERT_EQ(src.SaveToFile(name), 1);
  TImg img;
  ASSERT_EQ(img.LoadFromFile(name), 1);
  EXPECT_EQ(Pixels(img), Pixels(src));
}

TEST_F(TImgFiles, MissingFileIsReportedAndChangesNothing) {
  // The capture has to exist before the load, since it collects what is reported during its
  // lifetime.
  TDiagCapture diag;
  TImg img = PatternImage(4, 3);
  const std::string name = (FDir / "none.img").string();
  EXPECT_EQ(img.LoadFromFile(name), 0);
  EXPECT_EQ(diag.Count(" Error " + name + " !!!"), 1);
  EXPECT_EQ(Pixels(img), Pixels(PatternImage(4, 3)));
}

TEST_F(TImgFiles, DamagedRecordsAreRefusedAndChangeNothing) {
  // The colour record carries all 3 * 2 * 3 = 18 bytes, so it is refused for its negative width
  // and not for being short. The huge claim asks for about 1 GB but brings three bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"half a size field", std::string("\x03\x00\x02", 3)},
      {"one byte short", Record(3, 2, {1, 2, 3, 4, 5})},
      {"rows missing", Record(3, 2, {})},
      {"colour record", Record(-3, 2, std::vector<unsigned char>(18, 7))},
      {"negative height", Record(3, -2, {1, 2, 3, 4, 5, 6})},
      {"huge claim", Record(32767, 32767, {1, 2, 3})},
  };
  for (const auto& c : cases) {
    // A new capture and a new image per case make the single expected line belong to this load
    // alone.
    TDiagCapture diag;
    TImg img = PatternImage(4, 3);
    EXPECT_EQ(img.LoadFromFile(Write("bad.img", c.bytes)), 0) << c.what;
    EXPECT_EQ(img.GetWidth(), 4) << c.what;
    EXPECT_EQ(Pixels(img), Pixels(PatternImage(4, 3))) << c.what;
    EXPECT_EQ(diag.Lines().size(), 1u) << c.what;
  }
}

TEST(ReadGrayImage, StreamsThatCannotSeek) {
  {
    TPipeBuf buf(Record(2, 2, {1, 2, 3, 4}) + "tail");
    std::istream in(&buf);
    TImg img;
    ASSERT_TRUE(ReadGrayImage(in, img));
    EXPECT_EQ(Pixels(img), (std::vector<unsigned char>{1, 2, 3, 4}));
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");  // the reader takes the record only
  }
  {
    // The claim is 900 million pixels against three bytes of data, and a stream that cannot seek
    // gives no length to check it against beforehand.
    TPipeBuf buf(Record(30000, 30000, {1, 2, 3}));
    std::istream in(&buf);
    TImg img = PatternImage(2, 2);
    EXPECT_FALSE(ReadGrayImage(in, img));
    EXPECT_EQ(Pixels(img), Pixels(PatternImage(2, 2)));
  }
  {
    // Two records one after the other in one stream.
    std::istringstream in(Record(1, 1, {5}) + Record(2, 1, {6, 7}));
    TImg a, b;
    ASSERT_TRUE(ReadGrayImage(in, a));
    ASSERT_TRUE(ReadGrayImage(in, b));
    EXPECT_EQ(Pixels(a), std::vector<unsigned char>{5});
    EXPECT_EQ(Pixels(b), (std::vector<unsigned char>{6, 7}));
  }
}

TEST(GreyImage, PixelAccessThroughThePictureInterface) {
  TImg img(3, 3, 0);
  // Calls go through the base class, where pixels are colours; the grey image stores their mean,
  // rounded down: 764 / 3 gives 254 and 2 / 3 gives 0.
  TImgPic* pic = &img;
  pic->SetPixel(1, 2, TRGBPixel(255, 255, 254));  // grey 254
  pic->SetPixel(0, 0, TRGBPixel(1, 1, 0));        // grey 0
  EXPECT_EQ(img.Rows()[2][1], 254);
  EXPECT_TRUE(pic->GetPixel(1, 2) == TRGBPixel(254));
  EXPECT_TRUE(pic->GetPixel(0, 0) == TRGBPixel(0));
  // The caller owns the clone. Changing the original afterwards shows that the two do not share
  // pixel rows.
  std::unique_ptr<TImgPic> clone(pic->Clone());
  ASSERT_NE(dynamic_cast<TImg*>(clone.get()), nullptr);
  img.Rows()[2][1] = 3;
  EXPECT_TRUE(clone->GetPixel(1, 2) == TRGBPixel(254));
}

TEST(GreyImage, InvertAndGain) {
  TImg img(4, 1, 0);
  const unsigned char in[] = {0, 100, 200, 255};
  auto reset = [&] {
    for (int x = 0; x < 4; ++x) img.Rows()[0][x] = in[x];
  };
  // A result is value * factor + offset, held to 0..255. With 2.0 and 10, 200 gives 410 and is
  // stored as 255; with 0.5 and -60, 255 gives 67.5 and is stored as 67.
  const struct {
    double factor;
    int offset;
    unsigned char out[4];
  } cases[] = {
      {2.0, 10, {10, 210, 255, 255}},
      {-1.0, 255, {255, 155, 55, 0}},  // inverts
      {0.5, -60, {0, 0, 40, 67}},      // below 0 gives 0, truncation
      {1.0, 0, {0, 100, 200, 255}},
      {0.0, 300, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    // Gain changes the image in place, so the input is restored before each case.
    reset();
    img.Gain(c.factor, c.offset);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(img.Rows()[0][x], c.out[x]) << c.factor << " " << x;
  }
  reset();
  img.Invert();
  EXPECT_EQ(Pixels(img), (std::vector<unsigned char>{255, 155, 55, 0}));
}

// Crop is the same for both image kinds.
template <class T>
class CropTest : public ::testing::Test {};
TYPED_TEST_SUITE(CropTest, ImageKinds);

TYPED_TEST(CropTest, ClipsToTheImage) {
  TypeParam img(100, 100, 0);
  // Equal channels let the grey image hold the pattern without loss, so one expectation serves
  // both kinds.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) img.SetPixel(x, y, TRGBPixel(Pattern(x, y)));
  // ex and ey are the source position of the result's first pixel. A negative corner moves to 0
  // and the size is kept, so -5 with width 10 gives columns 0..9; the far side is cut, so 95 with
  // width 10 gives 5. In the last case x + w would overflow an int, yet the expected width is 100
  // - 3 = 97.
  const struct {
    int x, y, w, h;
    int ex, ey, ew, eh;
  } cases[] = {
      {-5, -5, 10, 10, 0, 0, 10, 10},  {95, 95, 10, 10, 95, 95, 5, 5},
      {10, 20, 30, 5, 10, 20, 30, 5},  {0, 0, 100, 100, 0, 0, 100, 100},
      {99, 0, 1, 1, 99, 0, 1, 1},      {-20, 50, 3, 1000, 0, 50, 3, 50},
      {100, 0, 5, 5, 0, 0, 0, 0},      {0, 100, 5, 5, 0, 0, 0, 0},
      {0, 0, 0, 5, 0, 0, 0, 0},        {5, 5, -3, 4, 0, 0, 0, 0},
      {200, 300, 5, 5, 0, 0, 0, 0},    {3, 3, 2147483647, 2147483647, 3, 3, 97, 97},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TImgPic> part(img.Crop(c.x, c.y, c.w, c.h));
    // An empty crop is still an object of the same kind, with size 0 by 0, and not a null pointer.
    ASSERT_NE(dynamic_cast<TypeParam*>(part.get()), nullptr);
    ASSERT_EQ(part->GetWidth(), c.ew) << c.x << "," << c.y;
    ASSERT_EQ(part->GetHeight(), c.eh) << c.x << "," << c.y;
    for (int y = 0; y < c.eh; ++y)
      for (int x = 0; x < c.ew; ++x)
        ASSERT_TRUE(part->GetPixel(x, y) == TRGBPixel(Pattern(c.ex + x, c.ey + y)));
  }
}

TEST(GreyImage, MaskWindowMeasuresFromEachSide) {
  TImg img(100, 100, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) img.Rows()[y][x] = static_cast<unsigned char>((x + y) % 100);
  // A share of 0.1 of 100 pixels masks 10 on each side, leaving 10..89 in both directions. Inside,
  // 50 is a lower limit: a value of 20 becomes 50 and 70 stays.
  img.MaskWindow(0.1f, 0.1f, 0.1f, 0.1f, TRGBPixel(255), 50);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool outside = x < 10 || x > 89 || y < 10 || y > 89;
      const int v = (x + y) % 100;
      const int want = outside ? 255 : std::max(v, 50);
      ASSERT_EQ(img.Rows()[y][x], want) << x << "," << y;
    }
  // The outside colour is stored as its grey value.
  TImg small(10, 10, 100);
  // Half of ten columns is five, so column 4 takes the mean of 30, 60 and 90 and column 5 is the
  // first one kept. The limit of 0 raises nothing.
  small.MaskWindow(0.5f, 0.0f, 0.0f, 0.0f, TRGBPixel(30, 60, 90), 0);
  EXPECT_EQ(small.Rows()[0][4], 60);
  EXPECT_EQ(small.Rows()[0][5], 100);
}

TEST(GreyImage, ThresholdAndColourKeyIntoTargets) {
  // Dark pixels become the set pixels; a frame of 'border' stays clear.
  TImg src = PatternImage(12, 9);
  const int level = 120, border = 3;
  // The frame leaves columns 3..8 and rows 3..5. There (3, 3) has value 61 and is set, while (8,
  // 5) has 122, above the level, and stays clear.
  auto wantThreshold = [&](int x, int y) {
    if (x < border || y < border || x >= 12 - border || y >= 9 - border) return 0;
    return Pattern(x, y) < level ? 255 : 0;
  };
  // Both targets start with another size and the value 77, so the call must resize them and
  // overwrite every pixel.
  TImg grey(1, 1, 77);
  TBmp24 colour(40, 2, 77);
  ASSERT_EQ(src.ThresholdInto(level, &grey, border), 1);
  ASSERT_EQ(src.ThresholdInto(level, &colour, border), 1);
  ASSERT_EQ(grey.GetWidth(), 12);
  ASSERT_EQ(colour.GetHeight(), 9);
  int set = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      ASSERT_EQ(grey.Rows()[y][x], wantThreshold(x, y)) << x << "," << y;
      ASSERT_TRUE(colour.Rows()[y][x] == TRGBPixel(wantThreshold(x, y)));
      set += wantThreshold(x, y) != 0;
    }
  // Guards against a pattern and level for which an all-clear result would pass.
  EXPECT_GT(set, 0);

  // Into itself: the result is read from the picture as it was.
  TImg self = src;
  ASSERT_EQ(self.ThresholdInto(level, &self, border), 1);
  EXPECT_EQ(Pixels(self), Pixels(grey));

  // The key is 28 + 52 + 1 = 81, which no other pixel of this 12 by 9 picture has. Unlike the
  // threshold, the colour key leaves no frame clear.
  const TRGBPixel key(Pattern(4, 4));
  ASSERT_EQ(src.ColorKeyInto(key, &grey), 1);
  ASSERT_EQ(src.ColorKeyInto(key, &colour), 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      const int want = Pattern(x, y) == Pattern(4, 4) ? 255 : 0;
      ASSERT_EQ(grey.Rows()[y][x], want);
      ASSERT_TRUE(colour.Rows()[y][x] == TRGBPixel(want));
    }
  EXPECT_EQ(src.ThresholdInto(level, nullptr, 0), 0);
  EXPECT_EQ(src.ColorKeyInto(key, nullptr), 0);
}

TEST(GreyImage, PicturesArriveAsColourAndBecomeGreyByTheMean) {
  TBmp24 colour(3, 2, 0);
  colour.Rows()[0][0] = TRGBPixel(255, 0, 0);  // a luminance weighting would give 76
  colour.Rows()[0][1] = TRGBPixel(0, 0, 255);  // and 29
  colour.Rows()[0][2] = TRGBPixel(30, 60, 91);
  colour.Rows()[1][0] = TRGBPixel(255, 255, 254);
  TBitmap bitmap;
  ASSERT_EQ(colour.ToBitmap(&bitmap), 1);
  // Size and content differ from the source, so leftovers of the old image would show.
  TImg grey(7, 7, 3);
  TImgPic* pic = &grey;
  ASSERT_EQ(pic->LoadBitmap(&bitmap), 1);
  ASSERT_EQ(grey.GetWidth(), 3);
  ASSERT_EQ(grey.GetHeight(), 2);
  EXPECT_EQ(grey.Rows()[0][0], 85);
  EXPECT_EQ(grey.Rows()[0][1], 85);
  // 30 + 60 + 91 = 181, and a third of it is rounded down to 60.
  EXPECT_EQ(grey.Rows()[0][2], 60);
  EXPECT_EQ(grey.Rows()[1][0], 254);
  EXPECT_EQ(grey.FromBitmap(nullptr), 0);
  EXPECT_EQ(grey.FromCanvas(nullptr), 0);
  // The two refused null sources must leave the picture loaded before them in place.
  EXPECT_EQ(grey.GetWidth(), 3);
}

TEST(GreyImage, DrawToDC) {
  TImg img = PatternImage(5, 3);
  TBitmap target;
  target.SetSize(5, 3);
  HDC dc = target.Canvas()->Handle();
  ASSERT_EQ(img.DrawToDC(dc), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const int v = Pattern(x, y);
      // The three colour bytes are equal, so the comparison does not depend on their order in
      // TColor.
      ASSERT_EQ(target.Canvas()->Pixel(x, y), static_cast<TColor>(v | v << 8 | v << 16)) << x << "," << y;
    }
  TImg empty;
  EXPECT_EQ(empty.DrawToDC(dc), 0);
}

TEST(GreyImage, AverageImages) {
  TImg a = PatternImage(6, 4);
  TImg b(6, 4, 255);
  // The sum needs more than 8 bits: the first pixel is (1 + 255) >> 1 = 128, where a sum kept in a
  // byte would wrap to 0.
  TImg avg = AverageImages(a, b);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(avg.Rows()[y][x], (Pattern(x, y) + 255) >> 1);
  // A smaller second picture averages only where it reaches.
  TImg small(3, 2, 1);
  TImg part = AverageImages(a, small);
  ASSERT_EQ(part.GetWidth(), 6);
  // The small picture covers columns 0..2 and rows 0..1. At (2, 1) the result is (28 + 1) >> 1 =
  // 14; at (3, 1), just outside, the 35 of the first picture stays.
  EXPECT_EQ(part.Rows()[1][2], (Pattern(2, 1) + 1) >> 1);
  EXPECT_EQ(part.Rows()[1][3], Pattern(3, 1));
  EXPECT_EQ(part.Rows()[3][0], Pattern(0, 3));
}

// What an independent reader (PIL) sees in a picture file: format, mode,
// size and every pixel as red, green, blue.
struct TForeignView {
  std::string format, mode;
  int w = 0, h = 0;
  std::vector<TRGBPixel> pixels;
};

// Returns true when the header line was read and the script exited with 0. Pixels are appended, so
// view must come in empty; the caller checks their number against the size.
bool ReadWithPil(const std::string& file, TForeignView& view) {
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "print(im.format, im.mode, im.size[0], im.size[1])\n"
      "for r, g, b in im.convert('RGB').getdata(): print(r, g, b)\n";
  // The shell sees the script in double quotes and the file name in single quotes, so the script
  // may contain no double quotes and the path no single quote.
  const std::string cmd = "/usr/bin/python3 -c \"" + std::string(script) + "\" '" + file + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char fmt[32] = {}, mode[32] = {};
  bool ok = std::fscanf(p, "%31s %31s %d %d", fmt, mode, &view.w, &view.h) == 4;
  view.format = fmt;
  view.mode = mode;
  int r, g, b;
  while (ok && std::fscanf(p, "%d %d %d", &r, &g, &b) == 3)
    view.pixels.push_back(TRGBPixel(r, g, b));
  // pclose stands first so that the child process is waited for even when the header could not be
  // read.
  return pclose(p) == 0 && ok;
}

// Asks the same interpreter that ReadWithPil starts, so a positive answer holds for the later
// calls.
bool HavePil() {
  return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

template <class T>
class PictureFiles : public TImgFiles {};
TYPED_TEST_SUITE(PictureFiles, ImageKinds);

TYPED_TEST(PictureFiles, BitmapFilesOfAnyWidth) {
  if (!HavePil()) GTEST_SKIP() << "python3-PIL is not installed";
  constexpr bool grey = std::is_same_v<TypeParam, TImg>;
  // The widths cover each possible remainder on division by four, and so the different amounts of
  // row filler in a bitmap file, including none.
  for (int w : {1, 2, 3, 5, 6, 7, 8}) {
    TypeParam src(w, 3, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x)
        src.SetPixel(x, y, TRGBPixel(Pattern(x, y), static_cast<unsigned char>(40 * y), 200));
    const std::string name = (this->FDir / ("p" + std::to_string(w) + ".bmp")).string();
    ASSERT_EQ(src.SaveToFile(name), 1);

    TForeignView view;
    ASSERT_TRUE(ReadWithPil(name, view)) << name;
    EXPECT_EQ(view.format, "BMP");
    EXPECT_EQ(view.mode, grey ? "L" : "RGB") << "grey palette or 24 bits";
    ASSERT_EQ(view.w, w);  // no filler columns
    ASSERT_EQ(view.h, 3);
    ASSERT_EQ(view.pixels.size(), static_cast<size_t>(3 * w));
    // The reference is what src returns, not the colour put in: a grey image has already reduced
    // that colour to its mean.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_TRUE(view.pixels[y * w + x] == src.GetPixel(x, y)) << w << ": " << x << "," << y;

    TypeParam back;
    ASSERT_EQ(back.LoadFromFile(name), 1);
    ASSERT_EQ(back.GetWidth(), w);
    ASSERT_EQ(back.GetHeight(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) ASSERT_TRUE(back.GetPixel(x, y) == src.GetPixel(x, y));
  }
}

TYPED_TEST(PictureFiles, JpegFilesByExtension) {
  if (!HavePil()) GTEST_SKIP() << "python3-PIL is not installed";
  const int w = 37, h = 21;
  // Four flat fields differ in red from left to right and in blue from top to bottom. A grey image
  // holds 73 and 133 in the upper two, 113 and 173 in the lower two; the closest pair is 20 apart,
  // so a tolerance of 12 still tells swapped fields.
  TypeParam src(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src.SetPixel(x, y, TRGBPixel(x < w / 2 ? 40 : 220, 120, y < h / 2 ? 60 : 180));
  for (const char* rel : {"a.jpg", "b.JPEG"}) {
    const std::string name = (this->FDir / rel).string();
    ASSERT_EQ(src.SaveToFile(name), 1);
    TForeignView view;
    ASSERT_TRUE(ReadWithPil(name, view)) << name;
    EXPECT_EQ(view.format, "JPEG");
    ASSERT_EQ(view.w, w);
    ASSERT_EQ(view.h, h);
    TypeParam back;
    ASSERT_EQ(back.LoadFromFile(name), 1);
    ASSERT_EQ(back.GetWidth(), w);
    ASSERT_EQ(back.GetHeight(), h);
    // Lossy, but far from the edges of the four fields the grey levels hold.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{w - 5, 4}, std::pair{4, h - 5},
                               std::pair{w - 5, h - 5}}) {
      const int want = src.GetPixel(x, y).GetGray();
      EXPECT_NEAR(back.GetPixel(x, y).GetGray(), want, 12) << rel << " " << x << "," << y;
      // The same limit applied to the foreign reader's pixels separates a bad file from a bad
      // load.
      EXPECT_NEAR(TRGBPixel(view.pixels[y * w + x]).GetGray(), want, 12);
    }
  }
}

TYPED_TEST(PictureFiles, DamagedBitmapFileLeavesTheImage) {
  TypeParam src(6, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) src.SetPixel(x, y, TRGBPixel(Pattern(x, y)));
  const std::string good = (this->FDir / "good.bmp").string();
  ASSERT_EQ(src.SaveToFile(good), 1);
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Makes sure that every length tried below really shortens the file.
  ASSERT_GT(bytes.size(), 60u);
  for (size_t keep : {bytes.size() - 1, size_t{54}, size_t{20}, size_t{0}}) {
    const std::string name = this->Write("cut.bmp", bytes.substr(0, keep));
    TypeParam img = src;
    // Neither 0 nor 1, so the value cannot be mistaken for an answer from the load.
    int result = -1;
    // A damaged file may be refused by returning 0 or by an exception; the test accepts both, but
    // in either case the image must keep its size and pixels.
    try {
      result = img.LoadFromFile(name);
    } catch (const std::exception&) {
      result = 0;
    }
    EXPECT_EQ(result, 0) << keep;
    ASSERT_EQ(img.GetWidth(), 6) << keep;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_TRUE(img.GetPixel(x, y) == src.GetPixel(x, y)) << keep;
  }
}

}  // namespace
