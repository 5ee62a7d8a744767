#include "core/image/rgbpixel.h"

#include <algorithm>

THSLPixel::THSLPixel(int hue, int saturation, int lightness) {
  // A hue far out of range is reduced in one step; the result is the one the
  // repeated subtraction or addition gives.
  if (hue > 255) hue = (hue - 1) % 255 + 1;
  if (hue < 0) {
    hue %= 255;
    if (hue < 0) hue += 255;
  }
  Hue = static_cast<unsigned char>(hue);
  Saturation = static_cast<unsigned char>(std::clamp(saturation, 0, 255));
  Lightness = static_cast<unsigned char>(std::clamp(lightness, 0, 255));
}

THSLPixel operator+(const THSLPixel& a, const THSLPixel& b) {
  return THSLPixel(a.Hue + b.Hue, a.Saturation + b.Saturation,
                   std::max(a.Lightness, b.Lightness));
}

THSLPixel operator-(const THSLPixel& a, const THSLPixel& b) {
  return THSLPixel(a.Hue - b.Hue, a.Saturation - b.Saturation,
                   std::min(a.Lightness, b.Lightness));
}

THSLPixel RgbToHsl(TRGBPixel colour) {
  // The results depend on extended precision: 1/3 and 1/6 are the nearest
  // 64-bit-significand constants, the steps are computed in extended
  // precision, L, S and h are stored as doubles, and each 255 x value is
  // formed in extended precision and truncated. Exact thirds so come out one
  // lower (pure red has lightness 84).
  const long double third = 1.0L / 3.0L;
  const long double sixth = 1.0L / 6.0L;
  const int r = colour.Red, g = colour.Green, b = colour.Blue;
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  const int s = r + g + b;
  if (mx == mn) return THSLPixel(0, 0, static_cast<int>(static_cast<long double>(s) * third));

  const long double d = mx - mn;
  const double L = static_cast<double>(static_cast<long double>(s) * third / 255.0L);
  double S;
  if (L < 0.5)
    S = static_cast<double>(d / static_cast<long double>(mx + mn));
  else
    S = static_cast<double>(d / static_cast<long double>(2 * 255 - (mx + mn)));
  long double hx;
  if (mx == r)
    hx = static_cast<long double>(g - b) / d * sixth;
  else if (mx == g)
    hx = (static_cast<long double>(b - r) / d + 2.0L) * sixth;
  else
    hx = (static_cast<long double>(r - g) / d + 4.0L) * sixth;
  if (hx < 0) hx += 1.0L;
  const double h = static_cast<double>(hx);
  return THSLPixel(static_cast<int>(255.0L * static_cast<long double>(h)),
                   static_cast<int>(255.0L * static_cast<long double>(S)),
                   static_cast<int>(255.0L * static_cast<long double>(L)));
}

bool IsColorInHslRange(TRGBPixel colour, THSLPixel a, THSLPixel b) {
  const THSLPixel c = RgbToHsl(colour);
  const THSLPixel hi = a + b;
  const THSLPixel lo = a - b;
  if (c.Lightness < lo.Lightness || c.Lightness > hi.Lightness) return false;
  if (c.Saturation < lo.Saturation || c.Saturation > hi.Saturation) return false;
  if (hi.Hue >= lo.Hue) return lo.Hue <= c.Hue && c.Hue <= hi.Hue;
  return c.Hue >= lo.Hue || c.Hue <= hi.Hue;
}
