#include "core/image/img.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <istream>
#include <new>
#include <vector>

#include "core/image/imgops.h"
#include "core/image/morphology.h"
#include "core/image/pixelops.h"
#include "platform/diag/diagnostics.h"
#include "platform/gdi/gdi.h"
#include "platform/text/sametext.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/jpeg.h"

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

int TImg::LoadDecoded(HBITMAP dib) {
  // What drawing the picture on a 24-bit canvas and taking its grey would
  // give, straight from the decoded rows: 8-bit pixels through their colour
  // table, 24-bit ones as (blue + green + red) / 3.
  if (!dib) return -1;
  const TRasterView view = dib->View();
  if (!view.Valid() || (view.BitCount != 8 && view.BitCount != 24)) return -1;
  const int w = view.Width, h = view.Height;
  TImg fresh;
  if (!fresh.Reshape(w, h)) return 0;
  const int stride = fresh.GetStride();
  unsigned char** rows = fresh.Rows();
  if (view.BitCount == 24) {
    std::vector<const unsigned char*> src(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) src[static_cast<size_t>(y)] = view.Row(y);
    pixelops::ColourToGreyRows(src.data(), rows, w, h, stride, 255);
  } else {
    unsigned char table[256];
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& c = view.Colors[i];
      table[i] = static_cast<unsigned char>((c.rgbBlue + c.rgbGreen + c.rgbRed) / 3);
    }
    for (int y = 0; y < h; ++y) {
      if (view.GreyColors)
        std::memcpy(rows[y], view.Row(y), static_cast<size_t>(w));
      else
        for (int x = 0; x < w; ++x) rows[y][x] = table[view.Row(y)[x]];
      std::memset(rows[y] + w, 255, static_cast<size_t>(stride - w));
    }
  }
  SwapContent(fresh);
  return 1;
}

int TImg::LoadFromFile(const std::string& fileName) {
  const std::string part = FileNamePart(fileName);
  const size_t dot = part.find('.');
  if (dot == std::string::npos) return 0;
  if (!SameText(part.substr(dot + 1), "IMG")) {
    // The picture decoded, then its grey taken from the decoded rows; the
    // class library's errors pass to the caller as before.
    int taken;
    if (HasExtension(fileName, ".JPG") || HasExtension(fileName, ".JPEG")) {
      TJPEGImage jpeg;
      jpeg.LoadFromFile(fileName);
      taken = LoadDecoded(jpeg.Bitmap()->Handle());
    } else {
      TBitmap bitmap;
      bitmap.LoadFromFile(fileName);
      taken = LoadDecoded(bitmap.Handle());
    }
    return taken >= 0 ? taken : TImgPic::LoadFromFile(fileName);
  }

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

namespace {
// Rows without filler are one run of bytes: a point operation can take the
// whole storage as a single row.
template <class F>
void PointOp(TImg& img, F op) {
  const int w = img.GetWidth(), h = img.GetHeight();
  if (w <= 0 || h <= 0) return;
  unsigned char* base = img.At(0);
  if (img.GetStride() == w && base && static_cast<long long>(w) * h <= INT_MAX)
    op(&base, w * h, 1);
  else
    op(img.Rows(), w, h);
}
}  // namespace

void TImg::Invert() {
  PointOp(*this, [](unsigned char* const* rows, int w, int h) { pixelops::InvertRows(rows, w, h); });
}

void TImg::Gain(double factor, int offset) {
  const int w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0) return;
  unsigned char table[256];
  for (int p = 0; p < 256; ++p) {
    const double v = offset + factor * p;
    table[p] = v > 255 ? 255 : v >= 0 ? static_cast<unsigned char>(v) : 0;
  }
  // The table is the result; the float form serves whenever it gives the
  // very same 256 values, which it does for all but rare factors.
  const float f = static_cast<float>(factor), o = static_cast<float>(offset);
  if (pixelops::GainFloatMatches(f, o, table))
    PointOp(*this, [f, o](unsigned char* const* rows, int w, int h) {
      pixelops::GainRowsFloat(rows, w, h, f, o);
    });
  else
    PointOp(*this, [&table](unsigned char* const* rows, int w, int h) {
      pixelops::MapRows(rows, w, h, table);
    });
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
  // Into another grey image: whole rows written at once, the target's
  // storage kept when its size is unchanged.
  const int W = GetWidth(), H = GetHeight();
  if (target && target != this && W > 0 && H > 0) {
    if (!target->TakeShape(*this)) return 1;
    pixelops::MarkBelowRows(Rows(), target->Rows(), W, H, GetStride(), border, level, 255);
    return 1;
  }
  return imgops::MarkInto(
      *this, target, border, [level](unsigned char v) { return v < level; },
      static_cast<unsigned char>(255));
}

int TImg::FromBitmap(TBitmap* bitmap) {
  if (!bitmap) return 0;
  return FromCanvas(bitmap->Canvas());
}
