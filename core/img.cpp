/*
 * Reads, transforms, thresholds and draws 8-bit grey images whose pixels are reached through row
 * pointers. An IMG record passes through ReadRecordSize and ReadBytes, and a canvas passes through
 * a TBmp24; either result is built in a separate image and swapped in last, so a failed read keeps
 * the old picture. Invert and Gain share one table lookup. The colour-key and threshold operations
 * choose a grey or colour target by its run-time type and meet in MarkInto, which puts white marks
 * on black.
 */
#include "core/img.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <new>
#include <type_traits>
#include <vector>

#include "core/bmp24.h"
#include "core/morphology.h"
#include "platform/diag/diagnostics.h"
#include "platform/vcl/graphics.h"

namespace img_detail {

// Measures by seeking to the end and back, so the read position is unchanged on success. The
// result -1 means the length is unknown, which callers must tell apart from 0, a stream with
// nothing left.
long long BytesLeft(std::istream& in) {
  if (!in) return -1;
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(here);
  if (end == std::streampos(-1) || !in) {
    // A stream in a failed state ignores seekg, so the state is cleared before the position is put
    // back.
    in.clear();
    in.seekg(here);
    return -1;
  }
  return static_cast<long long>(end - here);
}

// Both sizes are signed 16-bit values, low byte first: bytes 40 01 (hex) give 320, and FF FF gives
// -1. Negative sizes are passed on for the caller to judge.
bool ReadRecordSize(std::istream& in, int& width, int& height) {
  unsigned char b[4];
  if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
  width = static_cast<int16_t>(b[0] | (b[1] << 8));
  height = static_cast<int16_t>(b[2] | (b[3] << 8));
  return true;
}

// Reads exactly n bytes in pieces, so that a record that claims more than
// the stream holds never makes the whole buffer at once.
bool ReadBytes(std::istream& in, long long n, std::vector<unsigned char>& out) {
  out.clear();
  const long long left = BytesLeft(in);
  // A known shortage fails here before any memory is taken. An unknown length (-1) goes on to the
  // loop, where the first short read ends it with at most one unfilled piece allocated.
  if (left >= 0 && left < n) return false;
  const long long chunk = 1 << 20;
  while (static_cast<long long>(out.size()) < n) {
    const long long part = std::min(chunk, n - static_cast<long long>(out.size()));
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(part));
    if (!in.read(reinterpret_cast<char*>(out.data() + at), part)) return false;
  }
  return true;
}

}  // namespace img_detail

namespace {

// The file-name part: the text after the last '\' or '/'.
std::string FileNamePart(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Only the first string is folded to upper case, so b must be given in capitals. Letters outside a
// to z compare as they are.
bool EqualsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// Per-pixel map of a grey image through a table.
void MapPixels(TImg& img, const unsigned char (&table)[256]) {
  const int w = img.GetWidth(), h = img.GetHeight();
  if (w <= 0 || h <= 0) return;
  unsigned char** rows = img.Rows();
  for (int y = 0; y < h; ++y) {
    unsigned char* p = rows[y];
    for (int x = 0; x < w; ++x) p[x] = table[p[x]];
  }
}

}  // namespace

// Failure is reported through failbit, and image is touched only by the final swap. On success the
// stream stands right after the last pixel byte.
std::istream& ReadGrayImage(std::istream& in, TImg& image) {
  int width = 0, height = 0;
  if (!img_detail::ReadRecordSize(in, width, height)) {
    in.setstate(std::ios::failbit);
    return in;
  }
  // A colour record, a negative height or a picture beyond the sane limit
  // is not a grey picture this reader can take.
  if (width < 0 || height < 0 ||
      static_cast<long long>(width) * height > img_detail::MaxRecordPixels) {
    in.setstate(std::ios::failbit);
    return in;
  }
  std::vector<unsigned char> bytes;
  if (!img_detail::ReadBytes(in, static_cast<long long>(width) * height, bytes)) {
    in.setstate(std::ios::failbit);
    return in;
  }
  TImg fresh;  // a record of no pixels gives the empty image
  if (width > 0 && height > 0) {
    fresh.Create(width, height, 255);
    // Create has no result to test here, so the size is compared instead; writing rows without
    // storage would be invalid.
    if (fresh.GetWidth() != width || fresh.GetHeight() != height) {  // no storage
      in.setstate(std::ios::failbit);
      return in;
    }
    for (int y = 0; y < height; ++y)
      fresh.SetRow(y, bytes.data() + static_cast<size_t>(y) * width);
    fresh.SetGrayHeader();
  }
  image.SwapContent(fresh);
  return in;
}

// The result has the size of a. Where b does not reach, the pixels of a stay as they were.
TImg AverageImages(const TImg& a, const TImg& b) {
  TImg out(a);
  const int w = std::min(a.GetWidth(), b.GetWidth());
  const int h = std::min(a.GetHeight(), b.GetHeight());
  if (w <= 0 || h <= 0) return out;
  unsigned char** ro = out.Rows();
  unsigned char** rb = b.Rows();
  for (int y = 0; y < h; ++y) {
    unsigned char* po = ro[y];
    const unsigned char* pb = rb[y];
    // The sum is formed in int, so 255 + 255 does not wrap; halves round down, as 10 and 13 give
    // 11.
    for (int x = 0; x < w; ++x) po[x] = static_cast<unsigned char>((po[x] + pb[x]) >> 1);
  }
  return out;
}

int TImg::LoadFromFile(const std::string& fileName) {
  const std::string part = FileNamePart(fileName);
  // The extension is what follows the first dot of the name part, so "a.img" is read here while
  // "a.b.img" goes to the base class loader. Dots in directory names do not count.
  const size_t dot = part.find('.');
  if (dot == std::string::npos) return 0;
  if (!EqualsNoCase(part.substr(dot + 1), "IMG")) return TImgPic::LoadFromFile(fileName);

  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    DiagWrite(" Error " + fileName + " !!!");
    return 0;
  }
  TImg fresh;
  if (!ReadGrayImage(in, fresh)) {
    DiagWrite("Damaged or truncated IMG file refused: " + fileName);
    return 0;
  }
  SwapContent(fresh);
  return 1;
}

// The caller owns the copy and must expect null when the object cannot be allocated.
TImgPic* TImg::Clone() const { return new (std::nothrow) TImg(*this); }

// Dilate and Erode run the same filter and differ only in its last argument; an empty image is
// left alone.
void TImg::Dilate(int radius) {
  if (GetWidth() > 0 && GetHeight() > 0)
    GreyMaxMinFilter(Rows(), GetWidth(), GetHeight(), radius, true);
}

void TImg::Erode(int radius) {
  if (GetWidth() > 0 && GetHeight() > 0)
    GreyMaxMinFilter(Rows(), GetWidth(), GetHeight(), radius, false);
}

void TImg::Invert() {
  unsigned char table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<unsigned char>(255 - v);
  MapPixels(*this, table);
}

// Each grey value p becomes offset + factor * p, cut to 0..255 with the fraction dropped. With
// factor 1.5 and offset -20, 100 becomes 130 and 10 becomes 0 (from -5).
void TImg::Gain(double factor, int offset) {
  unsigned char table[256];
  for (int p = 0; p < 256; ++p) {
    const double v = offset + factor * p;
    table[p] = v > 255 ? 255 : v >= 0 ? static_cast<unsigned char>(v) : 0;
  }
  MapPixels(*this, table);
}

// The caller owns the result, which is null only when the object cannot be allocated. A rectangle
// with nothing inside the picture gives an empty image.
TImgPic* TImg::Crop(int x, int y, int w, int h) {
  const int W = GetWidth(), H = GetHeight();
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // The sum is widened so that a huge size cannot overflow int. For a picture 100 wide, x 90 and w
  // 20 reach column 109, so w becomes 10; x 120 makes w -20, which the check below turns into an
  // empty image.
  if (static_cast<long long>(y) + h - 1 >= H) h = H - y;
  if (static_cast<long long>(x) + w - 1 >= W) w = W - x;
  TImg* out = new (std::nothrow) TImg();
  if (!out || w <= 0 || h <= 0) return out;
  out->Create(w, h, 255);
  if (out->GetWidth() != w || out->GetHeight() != h) return out;
  unsigned char** src = Rows();
  unsigned char** dst = out->Rows();
  for (int r = 0; r < h; ++r) std::memcpy(dst[r], src[y + r] + x, static_cast<size_t>(w));
  return out;
}

int TImg::DrawToDC(HDC& dc) {
  const unsigned char* bits = At(0);
  if (!bits) return 0;
  // An image made by the constructor has no header yet; without one nothing
  // could be drawn, so it gets the one the bitmap handles get.
  if (FHeader.GetCount() == 0) {
    // A negative height marks a top-down bitmap, so row 0 is drawn at the top rather than the
    // bottom.
    FHeader.SetInfo(GetWidth(), -GetHeight(), 8);
    FHeader.SetGrayPalette();
  }
  return StretchDIBits(dc, 0, 0, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(), bits,
                       FHeader.GetInfo(), DIB_RGB_COLORS, SRCCOPY) > 0
             ? 1
             : 0;
}

// A null target, or one that is neither of the two kinds, fails both casts and returns 0.
int TImg::ColorKeyInto(TRGBPixel key, TImgPic* target) {
  if (auto* rgb = dynamic_cast<TBmp24*>(target)) return ColorKeyIntoRgb(key, rgb);
  if (auto* grey = dynamic_cast<TImg*>(target)) return ColorKeyIntoGray(key, grey);
  return 0;
}

int TImg::ThresholdInto(int level, TImgPic* target, int border) {
  if (auto* rgb = dynamic_cast<TBmp24*>(target)) return ThresholdIntoRgb(level, rgb, border);
  if (auto* grey = dynamic_cast<TImg*>(target)) return ThresholdIntoGray(level, grey, border);
  return 0;
}

// The four fractions are the parts cut from each side. Pixels outside the window take the grey of
// the outside colour; those inside that are darker than level are raised to it.
void TImg::MaskWindow(float left, float top, float right, float bottom, TRGBPixel outside,
                      int level) {
  const int W = GetWidth(), H = GetHeight();
  if (W <= 0 || H <= 0) return;
  // In double: 100 x 0.1f is a hair above 10, so the window of a 100-pixel
  // side with right 0.1 ends at column 89, not 90.
  const int x0 = static_cast<int>(W * static_cast<double>(left));
  const int y0 = static_cast<int>(H * static_cast<double>(top));
  // The right and bottom limits are inclusive: a width of 200 with left and right 0.25 keeps
  // columns 50 to 150, which is 101 columns.
  const int x1 = static_cast<int>(W - W * static_cast<double>(right));
  const int y1 = static_cast<int>(H - H * static_cast<double>(bottom));
  const unsigned char out = outside.GetGray();
  const unsigned char lv = static_cast<unsigned char>(level);
  unsigned char** rows = Rows();
  for (int y = 0; y < H; ++y) {
    unsigned char* p = rows[y];
    const bool rowOutside = y < y0 || y > y1;
    for (int x = 0; x < W; ++x) {
      if (rowOutside || x < x0 || x > x1)
        p[x] = out;
      else if (p[x] < level)
        p[x] = lv;
    }
  }
}

namespace {

// The set pixels of a two-level result written into a grey or colour target
// of the source's size, which is black everywhere else. The source is read
// through its own rows; a target that is the source itself is served from a
// copy.
template <class Target, class Test, class V>
int MarkInto(const TImg& self, Target* target, int border, Test test, V set) {
  if (!target) return 0;
  TImg copy;
  const TImg* src = &self;
  // Clearing the target would wipe the source before it is tested when both are the same image,
  // hence the copy.
  if (static_cast<const void*>(target) == static_cast<const void*>(&self)) {
    copy = self;
    src = &copy;
  }
  const int W = src->GetWidth(), H = src->GetHeight();
  if constexpr (std::is_same_v<Target, TImg>) {
    *target = *src;
    // The assignment above gives the target the source's size; its pixels are then cleared so that
    // only marks remain.
    target->Fill(0);
  } else {
    target->Create(W, H, 0);
  }
  if (W <= 0 || H <= 0 || target->GetWidth() != W || target->GetHeight() != H) return 1;
  // A border of 2 on a width of 10 tests columns 2 to 7. A border of half the size or more leaves
  // the loops empty and the target black.
  if (border < 0) border = 0;
  unsigned char** rs = src->Rows();
  auto** rt = target->Rows();
  for (int y = border; y < H - border; ++y) {
    const unsigned char* s = rs[y];
    auto* t = rt[y];
    for (int x = border; x < W - border; ++x)
      if (test(s[x])) t[x] = set;
  }
  return 1;
}

}  // namespace

// The key is reduced to its grey value and must match exactly, so different colours of equal grey
// select the same pixels.
int TImg::ColorKeyIntoGray(TRGBPixel key, TImg* target) {
  const unsigned char k = key.GetGray();
  return MarkInto(*this, target, 0, [k](unsigned char v) { return v == k; },
                  static_cast<unsigned char>(255));
}

int TImg::ColorKeyIntoRgb(TRGBPixel key, TBmp24* target) {
  const unsigned char k = key.GetGray();
  return MarkInto(*this, target, 0, [k](unsigned char v) { return v == k; }, TRGBPixel(255));
}

// Pixels strictly darker than level are marked: level 0 marks none, and 256 marks the whole area
// inside the border.
int TImg::ThresholdIntoGray(int level, TImg* target, int border) {
  return MarkInto(*this, target, border, [level](unsigned char v) { return v < level; },
                  static_cast<unsigned char>(255));
}

int TImg::ThresholdIntoRgb(int level, TBmp24* target, int border) {
  return MarkInto(*this, target, border, [level](unsigned char v) { return v < level; },
                  TRGBPixel(255));
}

int TImg::FromBitmap(TBitmap* bitmap) {
  if (!bitmap) return 0;
  return FromCanvas(bitmap->Canvas());
}

// The canvas is read in colour first and then converted. The swap comes after both steps, so a
// canvas that cannot be loaded leaves this image as it was.
int TImg::FromCanvas(TCanvas* canvas) {
  if (!canvas) return 0;
  TBmp24 colour;
  if (!colour.LoadCanvas(canvas)) return 0;
  TImg grey = RgbToGray(colour);
  SwapContent(grey);
  return 1;
}
