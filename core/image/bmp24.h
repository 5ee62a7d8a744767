#pragma once
// TBmp24: the 24-bit colour image (bytes blue, green, red per pixel), the
// conversions between colour and grey images, and the colour form of the
// image record (see core/img.h for the record's layout).
#include <iosfwd>

#include "core/image/bmpimg.h"
#include "core/image/img.h"

class TBmp24 : public TBmpImg<TRGBPixel> {
 public:
  TBmp24() : TBmpImg<TRGBPixel>(0, 0, 255) {}
  TBmp24(int width, int height, int fill) : TBmpImg<TRGBPixel>(width, height, fill) {}
  TBmp24(const TBmp24&) = default;
  TBmp24& operator=(const TBmp24&) = default;
  ~TBmp24() override {}

  // Object filters on the connected objects of the pixels whose grey value
  // is not 0, painted white on black.
  int KeepLargestObject() override;
  int KeepObjectAt(int x, int y) override;
  // Square max / min filter of radius r comparing grey values and taking
  // the whole colour of the winning centre (see core/morphology.h).
  void Dilate(int radius) override;
  void Erode(int radius) override;
  TRGBPixel GetPixel(int x, int y) const override { return Rows()[y][x]; }
  void SetPixel(int x, int y, TRGBPixel colour) override { Rows()[y][x] = colour; }
  TImgPic* Clone() const override;

  // Every byte complemented.
  void Invert() override;
  // A new image of the rectangle clipped to this one (owned by the caller);
  // an empty image when nothing of the rectangle lies inside.
  TImgPic* Crop(int x, int y, int w, int h) override;
  // White (255 in a grey target) where IsColorInHslRange(pixel, a, b); the
  // target is made this image's size and black first. 0 for a null target
  // or one that is neither a TImg nor a TBmp24.
  virtual int HslRangeInto(THSLPixel a, THSLPixel b, TImgPic* target);
  int ColorKeyInto(TRGBPixel key, TImgPic* target) override;
  // Always without a frame: the border passed in is not used.
  int ThresholdInto(int level, TImgPic* target, int border) override;
  // Outside the window (fractions of the size from each side) pixels take
  // the outside colour; inside it pixels whose blue + green + red is below
  // 3 x level become (level, level, level).
  void MaskWindow(float left, float top, float right, float bottom, TRGBPixel outside,
                  int level) override;
  virtual int ColorKeyIntoGray(TRGBPixel key, TImg* target);
  virtual int ColorKeyIntoRgb(TRGBPixel key, TBmp24* target);
  // Black everywhere, then off a frame of 'border' pixels white where the
  // grey value is below level.
  virtual int ThresholdIntoGray(int level, TImg* target, int border);
  virtual int ThresholdIntoRgb(int level, TBmp24* target, int border);
  int KeepObjectsInArea(int min, int max) override;
  // All three components scaled by one factor from the offset, the factor
  // lowered per pixel so that none passes 255: the hue is kept. A negative
  // factor works from 255 - offset downwards; results stay within 0 .. 255.
  void Gain(double factor, int offset) override;
  // A stretched copy of w x h; this image is not changed.
  virtual TBmp24 StretchCopy(int w, int h);

 private:
  friend std::istream& ReadRgbImage(std::istream& in, TBmp24& image);
};

// Each pixel the grey value of the colour pixel.
TImg RgbToGray(const TBmp24& colour);
// The colour image becomes the grey image's size with equal components.
TBmp24& GrayToRgb(TBmp24& colour, const TImg& grey);
// A copy of the source, black where the mask is exactly black; pixels the
// mask does not reach are kept.
TBmp24 MaskBlack(const TBmp24& source, const TBmp24& mask);

// Writes one record of the colour form; a width or height beyond the i16
// fields sets the failbit and writes nothing.
std::ostream& WriteRgbImage(std::ostream& out, const TBmp24& image);
// Reads one record of either form (a grey record becomes equal components).
// A damaged record sets the stream's failbit and leaves the image as it was.
std::istream& ReadRgbImage(std::istream& in, TBmp24& image);
