#pragma once
// TImgPic: the one view of an image that the rest of the system holds. It
// does the exchange with the class library's pictures, the picture files,
// line sampling, copying and stretching itself, in terms of the size, pixel
// access and bitmap-handle operations each image class supplies; the other
// operations are empty defaults the image classes replace.
//
// Picture files: a name whose extension is ".JPG" or ".JPEG" (any case) is a
// JPEG file, any other a Windows bitmap file. Errors of the class library
// (missing, unreadable or damaged files, failed writes) pass to the caller as
// its exceptions; a picture that fails to load leaves the image unchanged.
#include <string>

#include "core/base/arrays.h"
#include "core/image/pointlist.h"
#include "core/image/rgbpixel.h"
#include "platform/raster/types.h"
#include "platform/win32/dib.h"

class TBitmap;
class TCanvas;
class TImage;
class TPicture;

class TImgPic {
 public:
  TImgPic() {}
  virtual ~TImgPic() {}

  virtual bool IsBottomUp() const { return false; }
  // A new bitmap handle the caller owns; null when there are no pixels.
  virtual HBITMAP CreateBitmapHandle() { return nullptr; }
  // x > 0, y > 0, x < width, y < height: column 0 and row 0 are outside.
  virtual bool IsInside(int x, int y) const;

  // Exchange with the class library; 1 on success, 0 when no handle could
  // be made or the object passed in is null.
  virtual int ShowInImage(TImage* image);
  virtual int ToPicture(TPicture* picture);
  virtual int ToBitmap(TBitmap* bitmap);
  virtual int DrawOn(TCanvas* canvas, int x, int y);
  virtual int LoadBitmapHandle(HBITMAP bitmap);
  virtual int LoadImage(TImage* image);
  virtual int LoadPicture(TPicture* picture);
  virtual int LoadBitmap(TBitmap* bitmap);
  virtual int LoadCanvas(TCanvas* canvas);
  virtual int LoadFromFile(const std::string& fileName);
  // 1 when written, 0 for an empty name or an image without pixels.
  virtual int SaveToFile(const std::string& fileName);

  // Image operations; the defaults do nothing (or return null / 0).
  virtual TImgPic* Crop(int /*x*/, int /*y*/, int /*w*/, int /*h*/) { return nullptr; }
  virtual int ColorKeyInto(TRGBPixel /*key*/, TImgPic* /*target*/) { return 0; }
  virtual int ThresholdInto(int /*level*/, TImgPic* /*target*/, int /*border*/) { return 0; }
  virtual void MaskWindow(float /*left*/, float /*top*/, float /*right*/, float /*bottom*/,
                          TRGBPixel /*outside*/, int /*level*/) {}
  virtual void Threshold(int /*level*/, TRGBPixel /*low*/, TRGBPixel /*high*/) {}
  virtual int KeepLargestObject() { return 0; }
  virtual int KeepObjectsInArea(int /*min*/, int /*max*/) { return 0; }
  virtual int KeepObjectAt(int /*x*/, int /*y*/) { return 0; }
  virtual void Dilate(int /*radius*/) {}
  virtual void Erode(int /*radius*/) {}
  virtual void FlipVertical() {}
  virtual void FlipHorizontal() {}
  virtual void Invert() {}
  virtual void Rotate90() {}
  virtual void Rotate270() {}
  virtual void RemoveInterior() {}
  virtual void ClearWeakPixels(int /*n*/) {}
  virtual void Gain(double /*factor*/, int /*offset*/) {}
  virtual TRGBPixel GetPixel(int /*x*/, int /*y*/) const { return TRGBPixel(0); }
  virtual void SetPixel(int /*x*/, int /*y*/, TRGBPixel /*colour*/) {}
  virtual void DrawLine(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/, TRGBPixel /*colour*/) {}

  // The pixels of the line, always from (x1, y1) towards (x2, y2); pixels
  // outside the image are skipped.
  virtual TRGBPoints SampleLine(int x1, int y1, int x2, int y2);
  // Sets each point's pixel to its colour; points outside the image are skipped.
  virtual void PutPoints(const TRGBPoints& points);
  // Copies sourceRect of source onto rect of this image, stretching when
  // the sizes differ.
  virtual void CopyRect(const TRect& rect, TImgPic* source, const TRect& sourceRect);
  virtual void StretchTo(int w, int h);
  // A new image of this kind, w x h and white (the caller owns it); null for
  // a kind that has no pixels of its own. StretchTo draws into it.
  virtual TImgPic* CreateBlank(int /*w*/, int /*h*/) const { return nullptr; }
  // The pixels into a bitmap whose rows are stored bottom row first, as
  // bitmap files keep them; SaveToFile writes that bitmap.
  virtual int ToBottomUpBitmap(TBitmap* bitmap) { return ToBitmap(bitmap); }
  // Writes a bitmap file straight from the image's rows; -1 when this image
  // cannot, so the caller goes through a bitmap.
  virtual int SaveRowsAsBmp(const std::string& /*fileName*/) { return -1; }
  // Stretches to fit inside w x h, keeping the aspect ratio.
  virtual void FitTo(int w, int h);
  virtual int CountNonZero() const { return 0; }
  virtual int SampleRadialLines(int /*cx*/, int /*cy*/, int /*n*/,
                                TMapArr<TRGBObject>& /*objects*/) {
    return 0;
  }
  // A copy the caller owns.
  virtual TImgPic* Clone() const = 0;
  virtual int GetWidth() const { return 0; }
  virtual int GetHeight() const { return 0; }
  virtual void SetWidth(int /*w*/) {}
  virtual void SetHeight(int /*h*/) {}
  virtual int AssignToBitmap(TBitmap* bitmap);
  virtual int DrawOnCanvas(TCanvas* canvas, int x, int y);
  virtual int FromBitmapHandle(HBITMAP /*bitmap*/) { return 0; }
  virtual int FromBitmap(TBitmap* bitmap);
  virtual int FromCanvas(TCanvas* canvas);
};

// True when the extension of the file-name part (from its last dot, the dot
// included; dots in folder names do not count) is ext, ignoring case.
bool HasExtension(const std::string& fileName, const std::string& ext);

// A 24-bit DIB section of the screen's device context; height negative for
// rows stored top row first. bits receives the pixel address when given.
HBITMAP CreateDib24(int width, int height, void** bits = nullptr);

namespace imgpic_detail {
// Walks the pixels of a line as the image operations do: the ends exchanged
// when x1 > x2 (so x increases), a steep or a flat walk with the error term
// -((d + 1) >> 1), pixels outside 0 <= x < width, 0 <= y < height skipped.
// Coinciding ends give the one pixel (x1, y1).
template <class F>
void WalkLine(int x1, int y1, int x2, int y2, int width, int height, F&& take) {
  auto put = [&](int x, int y) {
    if (x >= 0 && x < width && y >= 0 && y < height) take(x, y);
  };
  if (x1 == x2 && y1 == y2) {
    put(x1, y1);
    return;
  }
  if (x1 > x2) {
    int t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  const int dx = x2 - x1;
  int ystep, dy;
  if (y2 - y1 < 1) {
    ystep = -1;
    dy = y1 - y2;
  } else {
    ystep = 1;
    dy = y2 - y1;
  }
  if (dx < dy) {
    int e = -((dy + 1) >> 1);
    int x = x1;
    for (int y = y1;; y += ystep) {
      if (e >= 0) {
        ++x;
        e -= dy;
      }
      put(x, y);
      e += dx;
      if (y == y2) break;
    }
  } else {
    int e = -((dx + 1) >> 1);
    int y = y1;
    for (int x = x1; x <= x2; ++x) {
      if (e >= 0) {
        y += ystep;
        e -= dx;
      }
      put(x, y);
      e += dy;
    }
  }
}
}  // namespace imgpic_detail
