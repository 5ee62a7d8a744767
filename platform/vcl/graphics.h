#pragma once
// The bitmap of the class library, over our DIB object (the picture and the
// image control are in picture.h).
//
// Failures are reported as the class library does, by exceptions of
// platform/vcl/errors.h: LoadFromFile throws EFOpenError (cannot read the
// file) or EInvalidGraphic (not a valid picture), SaveToFile throws
// EInvalidGraphic (nothing to save), EFCreateError or EWriteError; the
// object is unchanged after a failed load and the target file after a
// failed save.
#include <functional>
#include <memory>
#include <string>

#include "platform/component/component.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/graphic.h"
#include "platform/vcl/errors.h"
#include "platform/raster/types.h"
#include "platform/win32/dib.h"


// pfDevice reads back as pf24bit; pf8bit bitmaps are made with the grey
// colour table. Other formats are refused.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const override;
  int Height() const override;
  bool Empty() const override { return FHandle == nullptr; }
  // Resizing keeps the picture at the top left; new area is white. A size
  // of 0 empties the bitmap. EOutOfResources when the memory is missing.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the picture (colours to the nearest grey level for pf8bit).
  void SetPixelFormat(TPixelFormat format);

  // The canvas drawing on this bitmap; it follows handle and size changes.
  TCanvas* Canvas();

  // The DIB; null while empty. SetHandle takes ownership (the old one is
  // freed); ReleaseHandle gives it up and leaves the bitmap empty.
  HBITMAP Handle() const { return FHandle; }
  void SetHandle(HBITMAP handle);
  HBITMAP ReleaseHandle();

  // Takes a copy of a TBitmap or of a TJPEGImage's picture; null empties.
  void Assign(const TGraphic* source) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void LoadFromFile(const std::string& fileName) override;
  void SaveToFile(const std::string& fileName) override;
  std::unique_ptr<TGraphic> Clone() const override;
  const TBitmap* AsBitmap() const override { return this; }

 private:
  void Replace(HBITMAP dib);
  HBITMAP FHandle = nullptr;
  TPixelFormat FPixelFormat = pf24bit;
  std::unique_ptr<TCanvas> FCanvas;
};
