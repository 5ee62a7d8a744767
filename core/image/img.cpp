#include "core/image/img.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <istream>
#include <new>
#include <vector>

#include "core/image/imgops.h"
#include "core/image/morphology.h"
#include "platform/diag/diagnostics.h"
#include "platform/gdi/gdi.h"
#include "platform/text/sametext.h"
#include "platform/vcl/graphics.h"

namespace {

// Bytes left in a stream from its position, -1 when it cannot tell.
long long BytesLeft(std::istream& in) {
  if (!in) return -1;
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(here);
  if (end == std::streampos(-1) || !in) {
    in.clear();
    in.seekg(here);
    return -1;
  }
  return static_cast<long long>(end - here);
}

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

}  // namespace

namespace img_detail {

bool ReadRecord(std::istream& in, bool colourAllowed, int& width, int& height, bool& colour,
                std::vector<unsigned char>& bytes) {
  int w = 0, h = 0;
  if (!ReadRecordSize(in, w, h)) return false;
  colour = w < 0;
  if (colour) {
    if (!colourAllowed) return false;
    w = -w;
  }
  if (h < 0 || static_cast<long long>(w) * h > MaxRecordPixels) return false;
  const long long rowBytes = colour ? 3LL * w : w;
  if (!ReadBytes(in, rowBytes * h, bytes)) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace img_detail

namespace {

// The file-name part: the text after the last '\' or '/'.
std::string FileNamePart(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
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

std::istream& ReadGrayImage(std::istream& in, TImg& image) {
  // A colour record is not a grey picture this reader can take.
  int width = 0, height = 0;
  bool colour = false;
  std::vector<unsigned char> bytes;
  if (!img_detail::ReadRecord(in, false, width, height, colour, bytes)) {
    in.setstate(std::ios::failbit);
    return in;
  }
  TImg fresh;  // a record of no pixels gives the empty image
  if (width > 0 && height > 0) {
    fresh.Create(width, height, 255);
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
    for (int x = 0; x < w; ++x) po[x] = static_cast<unsigned char>((po[x] + pb[x]) >> 1);
  }
  return out;
}

int TImg::LoadFromFile(const std::string& fileName) {
  const std::string part = FileNamePart(fileName);
  const size_t dot = part.find('.');
  if (dot == std::string::npos) return 0;
  if (!SameText(part.substr(dot + 1), "IMG")) return TImgPic::LoadFromFile(fileName);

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

TImgPic* TImg::Clone() const { return new (std::nothrow) TImg(*this); }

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

void TImg::Gain(double factor, int offset) {
  unsigned char table[256];
  for (int p = 0; p < 256; ++p) {
    const double v = offset + factor * p;
    table[p] = v > 255 ? 255 : v >= 0 ? static_cast<unsigned char>(v) : 0;
  }
  MapPixels(*this, table);
}

TImgPic* TImg::Crop(int x, int y, int w, int h) {
  return imgops::CropCopy(*this, x, y, w, h);
}

int TImg::DrawToDC(HDC& dc) {
  const unsigned char* bits = At(0);
  if (!bits) return 0;
  // An image made by the constructor has no header yet; without one nothing
  // could be drawn, so it gets the one the bitmap handles get.
  if (FHeader.GetCount() == 0) {
    FHeader.SetInfo(GetWidth(), -GetHeight(), 8);
    FHeader.SetGrayPalette();
  }
  return StretchDIBits(dc, 0, 0, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(), bits,
                       FHeader.GetInfo(), DIB_RGB_COLORS, SRCCOPY) > 0
             ? 1
             : 0;
}

void TImg::MaskWindow(float left, float top, float right, float bottom, TRGBPixel outside,
                      int level) {
  const unsigned char lv = static_cast<unsigned char>(level);
  imgops::MaskWindowRows(*this, left, top, right, bottom, outside.GetGray(),
                         [level, lv](unsigned char& p) {
                           if (p < level) p = lv;
                         });
}

int TImg::ColorKeyIntoGray(TRGBPixel key, TImg* target) {
  const unsigned char k = key.GetGray();
  return imgops::MarkInto(
      *this, target, 0, [k](unsigned char v) { return v == k; }, static_cast<unsigned char>(255));
}

int TImg::ThresholdIntoGray(int level, TImg* target, int border) {
  return imgops::MarkInto(
      *this, target, border, [level](unsigned char v) { return v < level; },
      static_cast<unsigned char>(255));
}

int TImg::FromBitmap(TBitmap* bitmap) {
  if (!bitmap) return 0;
  return FromCanvas(bitmap->Canvas());
}
