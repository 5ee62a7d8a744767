#pragma once
// JPEG pictures through libjpeg. A loaded JPEG is held decoded: colour files
// as a 24-bit bitmap, greyscale files as an 8-bit grey bitmap. Saving writes
// a greyscale JPEG for 8-bit grey pictures and a colour JPEG otherwise.
// Damaged or truncated files are refused with EInvalidGraphic; the image is
// unchanged after a failed load (see graphics.h for the other errors).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  // 1 .. 100, used when saving.
  int CompressionQuality = 90;

  int Width() const override { return FBitmap->Width(); }
  int Height() const override { return FBitmap->Height(); }
  bool Empty() const override { return FBitmap->Empty(); }
  // Takes a TBitmap's picture or another TJPEGImage; null empties.
  void Assign(const TGraphic* source) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void LoadFromFile(const std::string& fileName) override;
  void SaveToFile(const std::string& fileName) override;
  std::unique_ptr<TGraphic> Clone() const override;

  // The decoded picture.
  const TBitmap* Bitmap() const { return FBitmap.get(); }
  const TBitmap* AsBitmap() const override { return FBitmap.get(); }

 private:
  std::unique_ptr<TBitmap> FBitmap;
};

// The codec itself, for callers that hold bytes. Decode returns a new DIB
// (top row first) or null with the reason; Encode returns false with the
// reason.
HBITMAP DecodeJpeg(const std::uint8_t* data, std::size_t size, std::string* error);
bool EncodeJpeg(HBITMAP dib, int quality, std::vector<std::uint8_t>* out, std::string* error);
