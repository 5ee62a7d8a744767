/*
 * Checks the conversion from red, green and blue to hue, saturation and lightness on a 0 to 255
 * scale, and the colour range test built on it. The range runs from a - b to a + b, so it depends
 * on the wrapping, clamping and lightness choice that the constructor and operator tests pin down.
 * Expected values are whole numbers cut down rather than rounded, which makes them sensitive to
 * the order of the floating-point steps.
 */
#include "core/image/rgbpixel.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct THslCase {
  int r, g, b;
  int hue, sat, light;
};

// Written (red, green, blue). Exact thirds come out one lower because of the
// extended-precision steps; 0.6 stored as a double gives saturation 152.
const THslCase kHslCases[] = {
    {255, 0, 0, 0, 255, 84},      {0, 255, 0, 84, 255, 84},     {0, 0, 255, 169, 255, 84},
    {255, 255, 0, 42, 255, 169},  {128, 64, 32, 14, 152, 74},   {100, 100, 100, 0, 0, 100},
    {255, 0, 1, 254, 255, 85},    {0, 0, 0, 0, 0, 0},           {255, 255, 255, 0, 0, 255},
    // red is tested before green, green before blue
    {0, 255, 255, 127, 255, 169}, {255, 0, 255, 212, 255, 169},
};

TEST(RgbToHsl, GivesTheRulesResults) {
  // Worked row (128, 64, 32): the sum 224 over 3 gives lightness 74. The spread 96 over 128 + 32
  // gives saturation 0.6. Hue is a sixth of (64 - 32) / 96, about 0.0556, which times 255 is 14.2
  // and is cut to 14.
  for (const auto& c : kHslCases) {
    const THSLPixel p = RgbToHsl(TRGBPixel(c.r, c.g, c.b));
    EXPECT_EQ(p.Hue, c.hue) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(p.Saturation, c.sat) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(p.Lightness, c.light) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(RgbToHsl, LightnessIsTheMeanOfAllThreeComponents) {
  // (200, 10, 0): mean 70, while the mean of largest and smallest is 100.
  EXPECT_EQ(RgbToHsl(TRGBPixel(200, 10, 0)).Lightness, 70);
  // Branch of the saturation chosen by that mean: below 0.5 gives d / (mx + mn).
  EXPECT_EQ(RgbToHsl(TRGBPixel(200, 10, 0)).Saturation, 255);
  // Mean above 0.5: d / (510 - (mx + mn)) = 55 / 55.
  EXPECT_EQ(RgbToHsl(TRGBPixel(255, 255, 200)).Saturation, 255);
}

TEST(RGBPixel, LayoutAndGreyValue) {
  const TRGBPixel p(10, 20, 30);  // red, green, blue
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&p);
  // Blue lies first in memory although the constructor takes red first, so code that copies raw
  // bytes must use this order.
  EXPECT_EQ(bytes[0], 30);
  EXPECT_EQ(bytes[1], 20);
  EXPECT_EQ(bytes[2], 10);
  const struct {
    int r, g, b, grey;
  } cases[] = {{255, 255, 254, 254}, {1, 1, 0, 0}, {255, 255, 255, 255}, {0, 0, 2, 0}, {3, 3, 3, 3}};
  // The grey value is the component sum divided by 3 and cut: 764 / 3 gives 254, and a sum of 2
  // gives 0 even though some bytes are set.
  for (const auto& c : cases) EXPECT_EQ(TRGBPixel(c.r, c.g, c.b).GetGray(), c.grey);
  EXPECT_TRUE(TRGBPixel(7) == TRGBPixel(7, 7, 7));
  EXPECT_FALSE(TRGBPixel(7, 7, 8) == TRGBPixel(7, 7, 7));
}

TEST(HSLPixel, ConstructorNormalises) {
  // The hue has a period of 255, not 256. A hue of 255 is kept as it is, larger values come down
  // into 1 to 255 (510 to 255, 511 to 1), and negative ones go up into 0 to 254 (-1 to 254).
  // Saturation and lightness are clamped instead of wrapped.
  const struct {
    int h, s, l;
    int eh, es, el;
  } cases[] = {
      {255, 0, 0, 255, 0, 0}, {256, 0, 0, 1, 0, 0},     {510, 0, 0, 255, 0, 0},
      {511, 0, 0, 1, 0, 0},   {-1, 0, 0, 254, 0, 0},    {-255, 0, 0, 0, 0, 0},
      {-256, 0, 0, 254, 0, 0}, {0, -5, 300, 0, 0, 255}, {10, 256, -1, 10, 255, 0},
  };
  for (const auto& c : cases) {
    const THSLPixel p(c.h, c.s, c.l);
    EXPECT_EQ(p.Hue, c.eh) << c.h;
    EXPECT_EQ(p.Saturation, c.es) << c.s;
    EXPECT_EQ(p.Lightness, c.el) << c.l;
  }
}

TEST(HSLPixel, SumAndDifferenceWrapTheHueAndPickLightness) {
  const THSLPixel a(250, 100, 50), b(10, 30, 200);
  // Hue 250 + 10 = 260 wraps to 5. Lightness is not added or subtracted: the sum takes the larger
  // of the two and the difference the smaller, so the pair can serve as upper and lower bounds.
  const THSLPixel hi = a + b, lo = a - b;
  EXPECT_EQ(hi.Hue, 5);
  EXPECT_EQ(hi.Saturation, 130);
  EXPECT_EQ(hi.Lightness, 200);
  EXPECT_EQ(lo.Hue, 240);
  EXPECT_EQ(lo.Saturation, 70);
  EXPECT_EQ(lo.Lightness, 50);
  const THSLPixel big = THSLPixel(0, 200, 0) + THSLPixel(0, 100, 0);
  EXPECT_EQ(big.Saturation, 255);
  const THSLPixel neg = THSLPixel(0, 20, 0) - THSLPixel(0, 100, 0);
  EXPECT_EQ(neg.Saturation, 0);
}

TEST(IsColorInHslRange, WrappedAndPlainRanges) {
  // These give hue 240 up to 255 and on from 0 to 5, saturation 70 to 130 and lightness 50 to 200.
  // Hue 3 is inside and hue 100 is not. Both colours share saturation and lightness, so only the
  // hue can decide.
  const THSLPixel a(250, 100, 50), b(10, 30, 200);
  const TRGBPixel in(181, 94, 86), wrongHue(80, 168, 113);
  ASSERT_EQ(RgbToHsl(in).Hue, 3);
  ASSERT_EQ(RgbToHsl(in).Saturation, 90);
  ASSERT_EQ(RgbToHsl(in).Lightness, 120);
  ASSERT_EQ(RgbToHsl(wrongHue).Hue, 100);
  ASSERT_EQ(RgbToHsl(wrongHue).Saturation, 90);
  ASSERT_EQ(RgbToHsl(wrongHue).Lightness, 120);
  EXPECT_TRUE(IsColorInHslRange(in, a, b));
  EXPECT_FALSE(IsColorInHslRange(wrongHue, a, b));

  // Red (0, 255, 84), green (84, 255, 84), blue (169, 255, 84).
  const TRGBPixel red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
  // For hue and saturation, a is the centre and b the tolerance; for lightness the two values are
  // the bounds themselves. The first case thus accepts hue 74 to 94, saturation 255 and lightness
  // 0 to 255, which of the three colours only green meets.
  const struct {
    THSLPixel a, b;
    bool red, green, blue;
  } cases[] = {
      {THSLPixel(84, 255, 0), THSLPixel(10, 0, 255), false, true, false},    // plain around green
      {THSLPixel(250, 255, 0), THSLPixel(10, 0, 255), true, false, false},   // wraps over 0
      {THSLPixel(84, 255, 0), THSLPixel(100, 0, 255), true, true, true},     // hue 239 .. 184 wraps
      {THSLPixel(84, 255, 85), THSLPixel(10, 0, 255), false, false, false},  // lightness 84 too low
      {THSLPixel(84, 255, 0), THSLPixel(10, 0, 83), false, false, false},    // too light
      {THSLPixel(84, 200, 0), THSLPixel(10, 55, 255), false, true, false},   // 255 just inside
      {THSLPixel(84, 200, 0), THSLPixel(10, 100, 255), false, true, false},  // clamped to 255
      {THSLPixel(84, 200, 0), THSLPixel(10, 54, 255), false, false, false},  // saturation above hi
      {THSLPixel(84, 200, 0), THSLPixel(10, 55, 84), false, true, false},    // lightness bound inclusive
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(IsColorInHslRange(red, c.a, c.b), c.red) << i;
    EXPECT_EQ(IsColorInHslRange(green, c.a, c.b), c.green) << i;
    EXPECT_EQ(IsColorInHslRange(blue, c.a, c.b), c.blue) << i;
  }
}

}  // namespace
