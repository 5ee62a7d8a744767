/*
 * Keeps one owned DIB per bitmap and swaps it whole: resizing, converting, assigning and loading
 * build the new DIB first and then hand it to Replace, so an error thrown while building leaves
 * the old picture in place. The pixel format is stored beside the handle and outlives it, so an
 * emptied bitmap still knows what to create next. The canvas asks for the current handle at each
 * use instead of holding a view.
 */
#include "platform/vcl/graphics.h"

#include <algorithm>

#include "platform/vcl/fileio.h"
#include "platform/raster/raster.h"
#include "platform/win32/bmpfile.h"

namespace {

// Draws on whatever DIB the bitmap holds at the time.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
  // Fetched anew on each call, because a view kept from before a Replace would point into a freed
  // DIB. An empty bitmap gives an empty view.
  TRasterView Target() override {
    HBITMAP h = FBitmap->Handle();
    return h ? h->View() : TRasterView{};
  }

 private:
  TBitmap* FBitmap;
};

// 0 marks a format that cannot be stored; Normalised turns it into an exception.
int BitsOf(TPixelFormat f) {
  switch (f) {
    case pf8bit: return 8;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

TPixelFormat FormatOf(HBITMAP h) {
  switch (h->BitCount()) {
    case 8: return pf8bit;
    case 32: return pf32bit;
    default: return pf24bit;
  }
}

TPixelFormat Normalised(TPixelFormat f) {
  if (f == pfDevice) return pf24bit;
  if (BitsOf(f) == 0) throw EInvalidGraphicOperation("Unsupported bitmap pixel format");
  return f;
}

// A new DIB of the given size and format holding what fits of 'old' at the
// top left, the rest white.
HBITMAP Rebuilt(HBITMAP old, int width, int height, TPixelFormat format) {
  const int bits = BitsOf(format);
  // The colour table is carried over only from 8-bit to 8-bit, where the pixels are indices into
  // it.
  const RGBQUAD* colors = (old && old->BitCount() == 8 && bits == 8) ? old->Colors() : nullptr;
  HBITMAP dib = NewDib(width, -height, bits, colors);
  if (!dib) throw EOutOfResources("Out of system resources: no memory for the bitmap");
  TRasterView view = dib->View();
  TRasterWriter(view, TRect(0, 0, width, height)).FillRect(TRect(0, 0, width, height),
                                                            MapColor(view, clWhite));
  if (old) {
    const TRasterView src = old->View();
    // Source and destination sizes are equal, so nothing is scaled and the clip rectangle cuts the
    // excess. Going from 100x50 to 60x80 drops columns 60 to 99 and leaves rows 50 to 79 white.
    StretchBlit(view, TRect(0, 0, width, height), 0, 0, src.Width, src.Height, src, 0, 0,
                src.Width, src.Height);
  }
  return dib;
}

// Allows 1 MiB beyond the largest DIB for file content other than pixels.
constexpr std::size_t kMaxBmpFile = std::size_t(MaxDibBytes) + (std::size_t(1) << 20);

}  // namespace

// ---- TBitmap

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas goes first, as it points back to this bitmap and draws on its DIB.
  FCanvas.reset();
  DeleteObject(FHandle);
}

int TBitmap::Width() const { return FHandle ? FHandle->Width() : 0; }
int TBitmap::Height() const { return FHandle ? FHandle->Height() : 0; }

void TBitmap::Replace(HBITMAP dib) {
  // Setting the handle already held must do nothing, or the DIB would be freed and then kept.
  if (dib == FHandle) return;
  DeleteObject(FHandle);
  FHandle = dib;
  if (dib) FPixelFormat = FormatOf(dib);
}

void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }

void TBitmap::SetSize(int width, int height) {
  if (width == Width() && height == Height()) return;
  if (width <= 0 || height <= 0) return Replace(nullptr);
  Replace(Rebuilt(FHandle, width, height, FPixelFormat));
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  format = Normalised(format);
  if (format == FPixelFormat) return;
  if (FHandle) Replace(Rebuilt(FHandle, Width(), Height(), format));
  // Also needed while empty: the next SetSize creates its DIB in this format.
  FPixelFormat = format;
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

void TBitmap::SetHandle(HBITMAP handle) { Replace(handle); }

HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP h = FHandle;
  FHandle = nullptr;
  return h;
}

void TBitmap::Assign(const TGraphic* source) {
  if (source == this) return;
  // AsBitmap lets any graphic that holds a decoded bitmap be a source, without naming its class
  // here.
  const TBitmap* bitmap = source ? source->AsBitmap() : nullptr;
  if (source && !bitmap) throw EInvalidGraphicOperation("Cannot assign this graphic to a TBitmap");
  if (!bitmap || bitmap->Empty()) {
    Replace(nullptr);
    // With no DIB to derive it from, the format is copied by hand.
    if (bitmap) FPixelFormat = bitmap->FPixelFormat;
    return;
  }
  HBITMAP copy = CopyDib(bitmap->FHandle);
  if (!copy) throw EOutOfResources("Out of system resources: no memory for the bitmap");
  Replace(copy);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (!canvas || !FHandle) return;
  canvas->DrawRaster(rect.Left, rect.Top, rect.Width(), rect.Height(), FHandle->View(), 0, 0,
                     Width(), Height());
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  const std::vector<std::uint8_t> data = ReadWholeFile(fileName, kMaxBmpFile);
  std::string why;
  // Decoded before Replace, so a damaged file leaves the present picture alone.
  HBITMAP dib = DecodeBmp(data.data(), data.size(), &why);
  if (!dib) throw EInvalidGraphic("Bitmap image is not valid: " + why + " (\"" + fileName + "\")");
  Replace(dib);
}

void TBitmap::SaveToFile(const std::string& fileName) {
  if (!FHandle) throw EInvalidGraphic("Cannot save an empty bitmap to \"" + fileName + "\"");
  const std::vector<std::uint8_t> data = EncodeBmp(FHandle);
  WriteFileReplacing(fileName, data.data(), data.size());
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(this);
  return copy;
}
