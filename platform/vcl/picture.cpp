/*
 * Holds one owned graphic and replaces it whole, never converting one kind into another. Each swap
 * ends with Changed, so OnChange already sees the new graphic. Drawing on the bitmap that Bitmap
 * returns does not pass through here and raises no OnChange.
 */
#include "platform/vcl/picture.h"

#include <cctype>

#include "platform/vcl/jpeg.h"

namespace {

std::string LowerExtension(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  // Only the name part is searched for a dot, so "a.jpg/readme" has no extension.
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  // tolower is undefined for negative values, which a plain char may hold.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

bool IsJpegFileName(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  return ext == ".jpg" || ext == ".jpeg";
}

// ---- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (OnChange) OnChange();
}

TBitmap* TPicture::Bitmap() {
  auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get());
  if (!bitmap) {
    FGraphic = std::make_unique<TBitmap>();
    bitmap = static_cast<TBitmap*>(FGraphic.get());
    Changed();
  }
  return bitmap;
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  // Passing the held graphic back costs no copy and raises no OnChange.
  if (graphic == FGraphic.get()) return;
  FGraphic = graphic ? graphic->Clone() : nullptr;
  Changed();
}

void TPicture::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TGraphic> g;
  if (IsJpegFileName(fileName))
    g = std::make_unique<TJPEGImage>();
  else
    g = std::make_unique<TBitmap>();
  // If this throws, g is dropped and FGraphic stays as it was.
  g->LoadFromFile(fileName);
  FGraphic = std::move(g);
  Changed();
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

// ---- TImage

TImage::TImage(TComponent* owner) : TComponent(owner) {}
TImage::~TImage() = default;

void TImage::Refresh() {
  if (OnRefresh) OnRefresh();
}
