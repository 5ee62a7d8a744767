/*
 * Checks the colour image TBmp24: its binary record, gain, inversion, masks, grey conversion and
 * stretching. Most tests build a small picture, run one operation and compare the pixels with
 * fixed values or with values worked out from the source. Gain is checked both ways, the second
 * time against GainByTheRule, a separate pixel-by-pixel calculation. Record and TPipeBuf supply
 * the input of the reading tests.
 */
#include "core/image/bmp24.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/reader_inputs.h"

namespace {

// Written (red, green, blue).
TRGBPixel Pattern(int x, int y) {
  // The casts wrap modulo 256: at (8, 6) red is 290, stored as 34. Red and blue depend on both
  // coordinates, so swapped rows or columns show up.
  return TRGBPixel(static_cast<unsigned char>(x * 31 + y * 7), static_cast<unsigned char>(x * 5 + 90),
                   static_cast<unsigned char>(y * 17 + x));
}

TBmp24 PatternImage(int w, int h) {
  TBmp24 img(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Rows()[y][x] = Pattern(x, y);
  return img;
}

bool SamePixels(const TBmp24& a, const TBmp24& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (!(a.Rows()[y][x] == b.Rows()[y][x])) return false;
  return true;
}

TEST(RgbRecord, WritesTheColourFormByteForByte) {
  TBmp24 img(2, 1, 0);
  img.Rows()[0][0] = TRGBPixel(1, 2, 3);
  img.Rows()[0][1] = TRGBPixel(4, 5, 6);
  std::ostringstream out;
  ASSERT_TRUE(WriteRgbImage(out, img));
  // The width is stored as -2, the mark of a colour record, and both sizes are little-endian
  // 16-bit; pixels follow as blue, green, red. The explicit length keeps the zero byte from ending
  // the literal.
  EXPECT_EQ(out.str(), std::string("\xFE\xFF\x01\x00\x03\x02\x01\x06\x05\x04", 10));
}

TEST(RgbRecord, RoundTripsOddWidthsTopRowFirst) {
  for (int w : {1, 2, 3, 5, 7, 8})
    for (int h : {1, 2, 3}) {
      const TBmp24 src = PatternImage(w, h);
      std::stringstream io;
      ASSERT_TRUE(WriteRgbImage(io, src));
      // A 3 x 2 picture takes 4 + 18 = 22 bytes; rows padded to four bytes would make it 28.
      EXPECT_EQ(io.str().size(), 4u + 3u * w * h);  // no filler in the record
      // The first row of the record is the top row of the picture.
      EXPECT_EQ(static_cast<unsigned char>(io.str()[4]), Pattern(0, 0).Blue);
      TBmp24 back;
      ASSERT_TRUE(ReadRgbImage(io, back));
      EXPECT_TRUE(SamePixels(back, src)) << w << "x" << h;
    }
}

TEST(RgbRecord, GreyRecordGivesEqualComponents) {
  // A positive width means one byte per pixel, which is spread to all three components.
  std::istringstream in(Record(2, 1, {10, 200}));
  TBmp24 img;
  ASSERT_TRUE(ReadRgbImage(in, img));
  ASSERT_EQ(img.GetWidth(), 2);
  EXPECT_TRUE(img.Rows()[0][0] == TRGBPixel(10));
  EXPECT_TRUE(img.Rows()[0][1] == TRGBPixel(200));
}

TEST(RgbRecord, DamagedRecordsAreRefusedAndChangeNothing) {
  // The records stop within the size, stop within the pixels or carry a negative height. The
  // colour row of 2 needs 6 bytes and has 5, the grey 2 x 2 needs 4 and has 3, and the last claims
  // over 3 gigabytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short size", std::string("\xFE\xFF\x01", 3)},
      {"colour row short", Record(-2, 1, {1, 2, 3, 4, 5})},
      {"grey row short", Record(2, 2, {1, 2, 3})},
      {"negative height", Record(-2, -1, {1, 2, 3, 4, 5, 6})},
      {"huge claim", Record(-32768, 32767, {1, 2, 3})},
  };
  for (bool pipe : {false, true})
    for (const auto& c : cases) {
      TBmp24 img = PatternImage(3, 2);
      TPipeBuf buf(c.bytes);
      std::istringstream seekable(c.bytes);
      std::istream piped(&buf);
      std::istream& in = pipe ? piped : static_cast<std::istream&>(seekable);
      EXPECT_FALSE(ReadRgbImage(in, img)) << c.what;
      EXPECT_TRUE(SamePixels(img, PatternImage(3, 2))) << c.what << " pipe " << pipe;
    }
}

TEST(RgbRecord, TooWideForTheFieldIsNotWritten) {
  TBmp24 img(40000, 1, 0);
  std::ostringstream out;
  // The width goes out negated in 16 bits, so 40000 cannot be held, and the refusal must come
  // before the first byte.
  EXPECT_FALSE(WriteRgbImage(out, img));
  EXPECT_TRUE(out.str().empty());
}

TEST(ColourImage, GainKeepsTheHue) {
  // (red, green, blue) in and out.
  const struct {
    double factor;
    int offset;
    TRGBPixel in, out;
  } cases[] = {
      {2.0, 0, TRGBPixel(100, 50, 10), TRGBPixel(200, 100, 20)},
      {2.0, 0, TRGBPixel(200, 50, 10), TRGBPixel(254, 63, 12)},  // factor lowered to 255 / 200
      {0.5, 100, TRGBPixel(10, 20, 30), TRGBPixel(105, 110, 115)},
      {0.0, 30, TRGBPixel(10, 20, 30), TRGBPixel(225, 225, 225)},
      {2.0, 0, TRGBPixel(0, 0, 0), TRGBPixel(0, 0, 0)},
      {-0.5, 100, TRGBPixel(100, 50, 0), TRGBPixel(105, 130, 155)},
      {-1.0, 200, TRGBPixel(100, 100, 100), TRGBPixel(0, 0, 0)},  // would fall below 0
      {1.0, 0, TRGBPixel(1, 2, 3), TRGBPixel(1, 2, 3)},
  };
  // In the second row 255 / 200 lowers the factor to 1.275 and the results are cut, not rounded:
  // 63.75 gives 63, 12.75 gives 12, and red stops just under 255 at 254. In the sixth the base is
  // 255 - 100 = 155, and red becomes 155 - 0.5 x 100 = 105.
  for (const auto& c : cases) {
    TBmp24 img(1, 1, 0);
    img.Rows()[0][0] = c.in;
    img.Gain(c.factor, c.offset);
    const TRGBPixel p = img.Rows()[0][0];
    EXPECT_TRUE(p == c.out) << c.factor << "/" << c.offset << ": " << int(p.Red) << ","
                            << int(p.Green) << "," << int(p.Blue);
  }
}

// The rule pixel by pixel: the factor starts at |factor| and is lowered to
// (255 - B) / v for every non-zero component v; results kept within 0..255.
TRGBPixel GainByTheRule(TRGBPixel p, double factor, int offset) {
  // A factor of 0 counts as negative, so with offset 30 the base is 225 and every pixel becomes
  // that grey.
  const int sign = factor > 0 ? 1 : -1;
  const int base = sign < 0 ? 255 - offset : offset;
  double e = std::fabs(factor);
  // Zero components are skipped: they would divide by zero, and e does not affect them. With
  // offset 300 the limit is -45 / v, and e follows it below 0.
  for (unsigned char v : {p.Blue, p.Green, p.Red})
    if (v != 0 && static_cast<double>(255 - base) / v < e) e = static_cast<double>(255 - base) / v;
  auto c = [&](unsigned char v) {
    const long double r = static_cast<long double>(base) + static_cast<long double>(sign) * e * v;
    return static_cast<unsigned char>(r >= 255 ? 255 : r > 0 ? static_cast<int>(r) : 0);
  };
  TRGBPixel out;
  out.Blue = c(p.Blue);
  out.Green = c(p.Green);
  out.Red = c(p.Red);
  return out;
}

TEST(ColourImage, GainFollowsTheRuleOnEveryPixel) {
  std::mt19937 rng(3);
  TBmp24 src(64, 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Plenty of zero components and extremes.
      auto v = [&] { return static_cast<unsigned char>(rng() % 3 == 0 ? (rng() % 2) * 255 : rng() % 256); };
      src.Rows()[y][x] = TRGBPixel(v(), v(), v());
    }
  // 245 / 255 with offset 10 is the exact edge: a component of 255 gives that same limit, and the
  // strict comparison leaves the factor alone.
  const struct {
    double factor;
    int offset;
  } cases[] = {{2.0, 0}, {1.3, 20}, {0.5, 100}, {0.0, 0}, {-0.7, 10}, {-1.5, 200},
               {3.0, 300}, {-2.0, -40}, {1e-9, 0}, {255.0, 0},
               // no pixel lowers the factor: one table for every byte
               {0.9, 10}, {1.0, 0}, {-0.3, 100}, {0.7, 77}, {245.0 / 255, 10}};
  for (const auto& c : cases) {
    TBmp24 img = src;
    img.Gain(c.factor, c.offset);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_TRUE(img.Rows()[y][x] == GainByTheRule(src.Rows()[y][x], c.factor, c.offset))
            << c.factor << "/" << c.offset << " at " << x << "," << y;
  }
}

TEST(ColourImage, InvertAndPixelAccess) {
  TBmp24 img = PatternImage(5, 3);
  TImgPic* pic = &img;
  pic->Invert();
  // Pattern(4, 2) is (138, 110, 38), so the inverse read through the base pointer is (117, 145,
  // 217).
  const TRGBPixel p = Pattern(4, 2);
  EXPECT_TRUE(pic->GetPixel(4, 2) == TRGBPixel(255 - p.Red, 255 - p.Green, 255 - p.Blue));
  pic->SetPixel(1, 1, TRGBPixel(1, 2, 3));
  EXPECT_TRUE(img.Rows()[1][1] == TRGBPixel(1, 2, 3));
  // The clone is owned here and must keep its real type behind the base pointer.
  std::unique_ptr<TImgPic> clone(pic->Clone());
  ASSERT_NE(dynamic_cast<TBmp24*>(clone.get()), nullptr);
  EXPECT_TRUE(clone->GetPixel(1, 1) == TRGBPixel(1, 2, 3));
}

TEST(ColourImage, MaskWindow) {
  TBmp24 img(10, 10, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) img.Rows()[y][x] = TRGBPixel(static_cast<unsigned char>(x * 10), 30, 0);
  const TRGBPixel outside(1, 2, 3);
  // On 10 x 10 pixels these fractions keep x from 2 and y up to 5 inclusive; the rest takes the
  // outside colour. Inside, x = 2 sums to 50, below 3 x 20, and turns to grey 20, while x = 3 sums
  // to exactly 60 and stays.
  img.MaskWindow(0.2f, 0.0f, 0.0f, 0.5f, outside, 20);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const TRGBPixel p = img.Rows()[y][x];
      if (x < 2 || y > 5)
        ASSERT_TRUE(p == outside) << x << "," << y;
      else if (x * 10 + 30 < 60)  // below 3 x level
        ASSERT_TRUE(p == TRGBPixel(20)) << x << "," << y;
      else
        ASSERT_TRUE(p == TRGBPixel(static_cast<unsigned char>(x * 10), 30, 0)) << x << "," << y;
    }
}

TEST(ColourImage, IntoTargets) {
  TBmp24 src = PatternImage(9, 7);
  src.Rows()[3][3] = TRGBPixel(60, 60, 60);
  src.Rows()[4][4] = TRGBPixel(90, 60, 30);  // same grey, other colour
  const int level = 100;
  TImg grey;
  // One target is empty and the other 2 x 2, so the calls must resize what they are given.
  TBmp24 colour(2, 2, 9);

  // Thresholding has no frame, whatever border is passed.
  ASSERT_EQ(src.ThresholdInto(level, &grey, 5), 1);
  ASSERT_EQ(src.ThresholdInto(level, &colour, 5), 1);
  int set = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const int want = src.Rows()[y][x].GetGray() < level ? 255 : 0;
      ASSERT_EQ(grey.Rows()[y][x], want);
      ASSERT_TRUE(colour.Rows()[y][x] == TRGBPixel(want));
      set += want != 0;
    }
  EXPECT_GT(set, 0);
  EXPECT_EQ(grey.Rows()[0][0], src.Rows()[0][0].GetGray() < level ? 255 : 0);
  // Called directly, the frame is kept clear.
  ASSERT_EQ(src.ThresholdIntoGray(255, &grey, 2), 1);
  EXPECT_EQ(grey.Rows()[1][4], 0);
  EXPECT_EQ(grey.Rows()[2][2], 255);
  EXPECT_EQ(grey.Rows()[4][6], 255);
  EXPECT_EQ(grey.Rows()[4][7], 0);

  // Colour keys match all three bytes.
  ASSERT_EQ(src.ColorKeyInto(TRGBPixel(60, 60, 60), &grey), 1);
  ASSERT_EQ(src.ColorKeyInto(TRGBPixel(60, 60, 60), &colour), 1);
  // The pixel at (4, 4) has the same grey of 60 but must not match, hence a count of 1.
  EXPECT_EQ(grey.CountNonZero(), 1);
  EXPECT_EQ(grey.Rows()[3][3], 255);
  EXPECT_EQ(colour.CountNonZero(), 1);
  EXPECT_TRUE(colour.Rows()[3][3] == TRGBPixel(255));

  // Colour ranges: red with the tolerance of its hue only.
  TBmp24 red(4, 1, 0);
  red.Rows()[0][1] = TRGBPixel(255, 0, 0);
  red.Rows()[0][2] = TRGBPixel(0, 255, 0);
  red.Rows()[0][3] = TRGBPixel(200, 0, 0);
  // The last tolerance, 255, leaves brightness free, so (200, 0, 0) matches along with full red;
  // green misses on hue.
  ASSERT_EQ(red.HslRangeInto(THSLPixel(0, 250, 0), THSLPixel(3, 10, 255), &grey), 1);
  EXPECT_EQ(grey.GetWidth(), 4);
  EXPECT_EQ(grey.Rows()[0][0], 0);
  EXPECT_EQ(grey.Rows()[0][1], 255);
  EXPECT_EQ(grey.Rows()[0][2], 0);
  EXPECT_EQ(grey.Rows()[0][3], 255);
  ASSERT_EQ(red.HslRangeInto(THSLPixel(0, 250, 0), THSLPixel(3, 10, 255), &colour), 1);
  EXPECT_TRUE(colour.Rows()[0][1] == TRGBPixel(255));
  EXPECT_TRUE(colour.Rows()[0][2] == TRGBPixel(0));

  EXPECT_EQ(src.ThresholdInto(level, nullptr, 0), 0);
  EXPECT_EQ(src.ColorKeyInto(TRGBPixel(0), nullptr), 0);
  EXPECT_EQ(red.HslRangeInto(THSLPixel(0, 0, 0), THSLPixel(0, 0, 0), nullptr), 0);
}

TEST(ColourConversions, GreyAndBackAndMaskBlack) {
  const TBmp24 src = PatternImage(7, 3);
  const TImg grey = RgbToGray(src);
  ASSERT_EQ(grey.GetWidth(), 7);
  ASSERT_EQ(grey.GetHeight(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) {
      const TRGBPixel p = Pattern(x, y);
      // The mean is cut to an integer: Pattern(1, 0) is (31, 95, 1), and 127 / 3 gives 42.
      ASSERT_EQ(grey.Rows()[y][x], (p.Blue + p.Green + p.Red) / 3);
    }
  TBmp24 back(1, 1, 0);
  GrayToRgb(back, grey);
  ASSERT_EQ(back.GetWidth(), 7);
  EXPECT_TRUE(back.Rows()[2][6] == TRGBPixel(grey.Rows()[2][6]));

  TBmp24 mask(7, 3, 255);
  mask.Rows()[1][2] = TRGBPixel(0);
  mask.Rows()[1][3] = TRGBPixel(0, 0, 1);  // not exactly black
  const TBmp24 masked = MaskBlack(src, mask);
  EXPECT_TRUE(masked.Rows()[1][2] == TRGBPixel(0));
  EXPECT_TRUE(masked.Rows()[1][3] == Pattern(3, 1));
  EXPECT_TRUE(masked.Rows()[0][0] == Pattern(0, 0));
  // A mask smaller than the source keeps what it does not reach.
  TBmp24 smallMask(1, 1, 0);
  const TBmp24 part = MaskBlack(src, smallMask);
  EXPECT_TRUE(part.Rows()[0][0] == TRGBPixel(0));
  EXPECT_TRUE(part.Rows()[0][1] == Pattern(1, 0));
}

TEST(ColourImage, StretchCopyLeavesTheSource) {
  TBmp24 src(2, 2, 0);
  src.Rows()[0][0] = TRGBPixel(255, 0, 0);
  src.Rows()[0][1] = TRGBPixel(0, 255, 0);
  src.Rows()[1][0] = TRGBPixel(0, 0, 255);
  src.Rows()[1][1] = TRGBPixel(9, 9, 9);
  const TBmp24 before = src;
  // Each source pixel becomes a block 2 wide and 3 high without blending: (3, 4) comes from (1,
  // 1).
  const TBmp24 big = src.StretchCopy(4, 6);
  ASSERT_EQ(big.GetWidth(), 4);
  ASSERT_EQ(big.GetHeight(), 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_TRUE(big.Rows()[y][x] == src.Rows()[y / 3][x / 2]) << x << "," << y;
  EXPECT_TRUE(SamePixels(src, before));
}

}  // namespace
