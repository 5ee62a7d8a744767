#pragma once
// Graphics of the class library: TGraphic, TBitmap (over our DIB object),
// TPicture and a non-visual TImage.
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
#include "platform/vcl/errors.h"
#include "platform/raster/types.h"
#include "platform/win32/dib.h"

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Draws the whole graphic into rect of the canvas (stretched to fit).
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual void SaveToFile(const std::string& fileName) = 0;
  // Copies another graphic; EInvalidGraphicOperation for a kind it cannot take.
  virtual void Assign(const TGraphic* source) = 0;
  // A new graphic of the same class holding a copy.
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
};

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

 private:
  void Replace(HBITMAP dib);
  HBITMAP FHandle = nullptr;
  TPixelFormat FPixelFormat = pf24bit;
  std::unique_ptr<TCanvas> FCanvas;
};

class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic as a bitmap: a graphic of another kind is replaced by a new
  // empty bitmap first, as the class library does.
  TBitmap* Bitmap();
  TGraphic* Graphic() const { return FGraphic.get(); }
  // Holds a copy of the graphic (null clears).
  void SetGraphic(const TGraphic* graphic);
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // JPEG for the extensions .jpg and .jpeg in any case, else a Windows
  // bitmap file. The picture is replaced only when loading succeeds.
  void LoadFromFile(const std::string& fileName);
  // Saves the graphic in its own format; nothing without a graphic.
  void SaveToFile(const std::string& fileName);
  void Assign(const TPicture* source) { SetGraphic(source ? source->Graphic() : nullptr); }
  void Assign(const TGraphic* source) { SetGraphic(source); }

  std::function<void()> OnChange;

 private:
  void Changed();
  std::unique_ptr<TGraphic> FGraphic;
};

// The image control without its window: a component holding a picture and
// a refresh hook that a widget showing it may set.
class TImage : public TComponent {
 public:
  explicit TImage(TComponent* owner = nullptr);
  ~TImage() override;

  TPicture* Picture() { return &FPicture; }
  // The canvas of the picture's bitmap.
  TCanvas* Canvas() { return FPicture.Bitmap()->Canvas(); }
  void Refresh();
  std::function<void()> OnRefresh;

 private:
  TPicture FPicture;
};

// True when the file name's extension (from the last dot of its name part,
// after the last '/' or '\') is ".jpg" or ".jpeg" in any case.
bool IsJpegFileName(const std::string& fileName);
