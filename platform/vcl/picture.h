#pragma once
// TPicture, which holds a bitmap or a JPEG image by the file it came from,
// and a non-visual TImage. Failures as in graphics.h.
#include <functional>
#include <memory>
#include <string>

#include "platform/component/component.h"
#include "platform/vcl/graphics.h"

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
