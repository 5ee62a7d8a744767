#pragma once
// TImg: the 8-bit grey image (0 black, 255 white) with the operations that
// need a grey raster, and the image record, the system's own picture file
// form (extension IMG). Every picture it takes from the class library
// (files, bitmaps, canvases) reaches it as 24-bit colour and becomes grey
// by (blue + green + red) / 3.
//
// The image record, little-endian, no header beyond these fields:
//   i16 width   > 0: grey rows of width bytes; < 0: colour rows of
//               3 x -width bytes (blue, green, red)
//   i16 height  number of rows
//   rows        top row first, no filler between rows
#include <iosfwd>
#include <string>
#include <vector>

#include "core/image/bmpimg.h"

class TBmp24;

class TImg : public TBmpImg<unsigned char> {
 public:
  TImg() : TBmpImg<unsigned char>(0, 0, 255) {}
  TImg(int width, int height, int fill) : TBmpImg<unsigned char>(width, height, fill) {}
  TImg(const TImg&) = default;
  TImg& operator=(const TImg&) = default;
  ~TImg() override {}

  // An IMG record when the text after the first "." of the file-name part
  // is "IMG" (any case); a JPEG or Windows bitmap file otherwise. 1 on
  // success; 0 for a name without a dot in its file-name part, an IMG file
  // that cannot be opened or holds a damaged record (both reported to the
  // diagnostics sink). Bitmap and JPEG errors pass to the caller as the
  // class library's exceptions. On every failure the image stays as it was.
  int LoadFromFile(const std::string& fileName) override;
  // The object filters (largest object, object under a point, objects in an
  // area range) work on the connected objects of the non-zero pixels.
  int KeepLargestObject() override;
  int KeepObjectAt(int x, int y) override;
  // Square max / min filter of radius r (see core/morphology.h).
  void Dilate(int radius) override;
  void Erode(int radius) override;
  // The grey value in all three components; stores the grey value of a colour.
  TRGBPixel GetPixel(int x, int y) const override { return TRGBPixel(Rows()[y][x]); }
  void SetPixel(int x, int y, TRGBPixel colour) override { Rows()[y][x] = colour.GetGray(); }
  TImgPic* Clone() const override;

  void Invert() override;
  // offset + factor x p, limited to 0 .. 255.
  void Gain(double factor, int offset) override;
  // A new image of the rectangle clipped to this one (owned by the caller);
  // an empty image when nothing of the rectangle lies inside.
  TImgPic* Crop(int x, int y, int w, int h) override;
  // Draws the image at (0, 0) of the device context, unscaled; 0 when there
  // are no pixels or nothing could be drawn.
  virtual int DrawToDC(HDC& dc);
  int ColorKeyInto(TRGBPixel key, TImgPic* target) override;
  int ThresholdInto(int level, TImgPic* target, int border) override;
  // The window runs from the fractions left, top, right, bottom of the size
  // measured from each side; outside it pixels take the grey of 'outside',
  // inside it pixels darker than level are raised to level.
  void MaskWindow(float left, float top, float right, float bottom, TRGBPixel outside,
                  int level) override;
  // The target becomes this image's size, 0 (black) everywhere; then 255
  // (white) where the pixel equals the key's grey value.
  virtual int ColorKeyIntoGray(TRGBPixel key, TImg* target);
  virtual int ColorKeyIntoRgb(TRGBPixel key, TBmp24* target);
  // The target becomes this image's size, 0 (black) everywhere; then, off a
  // frame of 'border' pixels, 255 (white) where the pixel is below level:
  // dark areas become the set pixels.
  virtual int ThresholdIntoGray(int level, TImg* target, int border);
  virtual int ThresholdIntoRgb(int level, TBmp24* target, int border);
  int KeepObjectsInArea(int min, int max) override;
  int FromBitmap(TBitmap* bitmap) override;
  int FromCanvas(TCanvas* canvas) override;

 private:
  // Takes the grey of a decoded 8- or 24-bit picture: 1 when taken, 0 when
  // no storage could be had, -1 for other pictures (the image unchanged
  // unless 1).
  int LoadDecoded(HBITMAP dib);
  friend std::istream& ReadGrayImage(std::istream& in, TImg& image);
};

// Reads one grey record into the image. A damaged record (negative sizes, a
// colour record, fewer bytes than the rows need, a size beyond the sane
// limit) sets the stream's failbit and leaves the image as it was; sizes
// are checked against the bytes left before anything is allocated.
std::istream& ReadGrayImage(std::istream& in, TImg& image);

// Each pixel (a + b) >> 1, the size of a; where b does not reach, a's pixel.
TImg AverageImages(const TImg& a, const TImg& b);

namespace img_detail {
// The largest record side and pixel count a reader accepts.
constexpr int MaxRecordSide = 32767;
constexpr long long MaxRecordPixels = 1LL << 27;
// Reads one record's size fields and the bytes of its rows. The size is
// checked against the bytes left first, and the rows come in pieces, so a
// record that claims more than the stream holds never makes its whole
// buffer. false for a short record, a negative height, a size beyond the
// sane limit or, unless colourAllowed, a colour record. width is the pixels
// per row, colour the record's form.
bool ReadRecord(std::istream& in, bool colourAllowed, int& width, int& height, bool& colour,
                std::vector<unsigned char>& bytes);
}  // namespace img_detail
