#pragma once
// Colour pixels: TRGBPixel (the byte order of a 24-bit DIB row), the
// hue-saturation-lightness colour THSLPixel, RgbToHsl and the colour range
// test IsColorInHslRange.

// Plain 3-byte record, packed: blue, green, red.
struct _tagRGBPixel {
  unsigned char Blue;
  unsigned char Green;
  unsigned char Red;
};

class TRGBPixel : public _tagRGBPixel {
 public:
  // Leaves the bytes unset, as image storage constructs its elements itself.
  TRGBPixel() {}
  // Grey: all three components equal.
  explicit TRGBPixel(unsigned char grey) : _tagRGBPixel{grey, grey, grey} {}
  // Argument order red, green, blue; stored blue, green, red.
  TRGBPixel(unsigned char red, unsigned char green, unsigned char blue)
      : _tagRGBPixel{blue, green, red} {}
  TRGBPixel(const TRGBPixel&) = default;
  TRGBPixel& operator=(const TRGBPixel&) = default;

  // (blue + green + red) / 3, truncated.
  unsigned char GetGray() const {
    return static_cast<unsigned char>((Blue + Green + Red) / 3);
  }
  friend bool operator==(const TRGBPixel& a, const TRGBPixel& b) {
    return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red;
  }
};
static_assert(sizeof(TRGBPixel) == 3, "TRGBPixel must be the 3 bytes of a DIB pixel");

// Hue, saturation and lightness, each 0 .. 255.
class THSLPixel {
 public:
  // The hue wraps by 255 (256 becomes 1, 255 stays 255); saturation and
  // lightness are limited to 0 .. 255.
  THSLPixel(int hue = 0, int saturation = 0, int lightness = 0);

  unsigned char Hue;
  unsigned char Saturation;
  unsigned char Lightness;
};

// Hue and saturation added, the larger lightness.
THSLPixel operator+(const THSLPixel& a, const THSLPixel& b);
// Hue and saturation subtracted, the smaller lightness.
THSLPixel operator-(const THSLPixel& a, const THSLPixel& b);

// The lightness is the mean of the three components, not the mean of the
// largest and smallest one.
THSLPixel RgbToHsl(TRGBPixel colour);

// a is the centre and b the tolerance of hue and saturation; the lightness
// runs between the two lightness values. The hue range may wrap.
bool IsColorInHslRange(TRGBPixel colour, THSLPixel a, THSLPixel b);
