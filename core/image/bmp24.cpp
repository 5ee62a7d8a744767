#include "core/image/bmp24.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <vector>

#include "core/image/imgops.h"
#include "core/image/morphology.h"
#include "core/image/pixelops.h"

namespace {

void WriteI16(std::ostream& out, int v) {
  const unsigned u = static_cast<unsigned>(v) & 0xFFFFu;
  const char b[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  out.write(b, 2);
}

}  // namespace

namespace imgops {
// Hands the target to intoRgb or intoGray by its kind; 0 for a null target
// or one that is neither image.
template <class IntoRgb, class IntoGray>
int IntoTarget(TImgPic* target, IntoRgb intoRgb, IntoGray intoGray) {
  if (auto* rgb = dynamic_cast<TBmp24*>(target)) return intoRgb(rgb);
  if (auto* grey = dynamic_cast<TImg*>(target)) return intoGray(grey);
  return 0;
}
}  // namespace imgops

TImgPic* TBmp24::Clone() const { return new (std::nothrow) TBmp24(*this); }

void TBmp24::Dilate(int radius) {
  if (GetWidth() > 0 && GetHeight() > 0)
    RgbMaxMinFilter(Rows(), GetWidth(), GetHeight(), radius, true);
}

void TBmp24::Erode(int radius) {
  if (GetWidth() > 0 && GetHeight() > 0)
    RgbMaxMinFilter(Rows(), GetWidth(), GetHeight(), radius, false);
}

void TBmp24::Invert() {
  const int W = GetWidth(), H = GetHeight();
  if (W <= 0 || H <= 0) return;
  pixelops::InvertRows(reinterpret_cast<unsigned char* const*>(Rows()), 3 * W, H);
}

TImgPic* TBmp24::Crop(int x, int y, int w, int h) {
  return imgops::CropCopy(*this, x, y, w, h);
}

int TBmp24::HslRangeInto(THSLPixel a, THSLPixel b, TImgPic* target) {
  auto test = [a, b](const TRGBPixel& p) { return IsColorInHslRange(p, a, b); };
  return imgops::IntoTarget(
      target, [&](TBmp24* rgb) { return imgops::MarkInto(*this, rgb, 0, test, TRGBPixel(255)); },
      [&](TImg* grey) {
        return imgops::MarkInto(*this, grey, 0, test, static_cast<unsigned char>(255));
      });
}

int TBmp24::ColorKeyInto(TRGBPixel key, TImgPic* target) {
  return imgops::IntoTarget(
      target, [&](TBmp24* rgb) { return ColorKeyIntoRgb(key, rgb); },
      [&](TImg* grey) { return ColorKeyIntoGray(key, grey); });
}

int TBmp24::ThresholdInto(int level, TImgPic* target, int /*border*/) {
  return imgops::IntoTarget(
      target, [&](TBmp24* rgb) { return ThresholdIntoRgb(level, rgb, 0); },
      [&](TImg* grey) { return ThresholdIntoGray(level, grey, 0); });
}

void TBmp24::MaskWindow(float left, float top, float right, float bottom, TRGBPixel outside,
                        int level) {
  const TRGBPixel raised(static_cast<unsigned char>(level));
  imgops::MaskWindowRows(*this, left, top, right, bottom, outside,
                         [level, raised](TRGBPixel& p) {
                           if (p.Blue + p.Green + p.Red < 3 * level) p = raised;
                         });
}

int TBmp24::ColorKeyIntoGray(TRGBPixel key, TImg* target) {
  return imgops::MarkInto(
      *this, target, 0, [key](const TRGBPixel& p) { return p == key; },
      static_cast<unsigned char>(255));
}

int TBmp24::ColorKeyIntoRgb(TRGBPixel key, TBmp24* target) {
  return imgops::MarkInto(
      *this, target, 0, [key](const TRGBPixel& p) { return p == key; }, TRGBPixel(255));
}

int TBmp24::ThresholdIntoGray(int level, TImg* target, int border) {
  return imgops::MarkInto(
      *this, target, border, [level](const TRGBPixel& p) { return p.GetGray() < level; },
      static_cast<unsigned char>(255));
}

int TBmp24::ThresholdIntoRgb(int level, TBmp24* target, int border) {
  return imgops::MarkInto(
      *this, target, border, [level](const TRGBPixel& p) { return p.GetGray() < level; },
      TRGBPixel(255));
}

void TBmp24::Gain(double factor, int offset) {
  const int W = GetWidth(), H = GetHeight();
  if (W <= 0 || H <= 0) return;
  const int sign = factor > 0 ? 1 : -1;
  const int base = sign < 0 ? 255 - offset : offset;
  const int room = 255 - base;
  const double start = std::fabs(factor);
  // One result of the rule: factor e on component v.
  auto result = [&](double e, int v) -> unsigned char {
    const long double r = static_cast<long double>(base) +
                          static_cast<long double>(sign) * static_cast<long double>(e) * v;
    // A negative factor with an offset above 127 falls below 0.
    return r >= 255.0L ? 255 : r > 0.0L ? static_cast<unsigned char>(r) : 0;
  };
  TRGBPixel** rows = Rows();

  // The factor of a pixel is the smallest of |factor| and room / v over its
  // non-zero components v; room / v falls as v grows, so when room / 255
  // is no smaller than |factor| no pixel lowers it, and every component of
  // every pixel goes through one table: the grey gain's byte loop over the
  // rows' 3 x width bytes.
  if (room >= 0 && !(static_cast<double>(room) / 255 < start)) {
    unsigned char table[256];
    for (int v = 0; v < 256; ++v) table[v] = result(start, v);
    std::vector<unsigned char*> bytes(static_cast<size_t>(H));
    for (int y = 0; y < H; ++y) bytes[static_cast<size_t>(y)] = &rows[y][0].Blue;
    const float f = static_cast<float>(sign * start), o = static_cast<float>(base);
    if (pixelops::GainFloatMatches(f, o, table))
      pixelops::GainRowsFloat(bytes.data(), 3 * W, H, f, o);
    else
      pixelops::MapRows(bytes.data(), 3 * W, H, table);
    return;
  }

  // Otherwise the minimum is set by one component m: the largest when
  // room >= 0, else the smallest non-zero one. With m as the row, one table
  // of m and v gives every result exactly as the per-pixel rule does; a row
  // is made the first time a pixel needs it.
  unsigned char table[256][256];
  bool made[256] = {};
  auto row = [&](unsigned m) -> const unsigned char* {
    if (!made[m]) {
      double e = start;
      if (m != 0) {
        const double limit = static_cast<double>(room) / m;
        if (limit < e) e = limit;
      }
      for (int v = 0; v < 256; ++v) table[m][v] = result(e, v);
      made[m] = true;
    }
    return table[m];
  };
  for (int y = 0; y < H; ++y) {
    TRGBPixel* p = rows[y];
    for (int x = 0; x < W; ++x) {
      const unsigned b = p[x].Blue, g = p[x].Green, r = p[x].Red;
      unsigned m;
      if (room >= 0) {
        m = std::max({b, g, r});
      } else {
        // the smallest non-zero component (0 when all are 0)
        m = 256;
        if (b && b < m) m = b;
        if (g && g < m) m = g;
        if (r && r < m) m = r;
        if (m == 256) m = 0;
      }
      const unsigned char* t = row(m);
      p[x].Blue = t[b];
      p[x].Green = t[g];
      p[x].Red = t[r];
    }
  }
}

TBmp24 TBmp24::StretchCopy(int w, int h) {
  // The picture interface's stretch makes the white w x h image, draws this
  // one into it and reads it back: the same steps on a copy.
  TBmp24 out(*this);
  out.StretchTo(w, h);
  return out;
}

// Both conversions write every byte of the target's rows, the filler bytes
// past the width as the white a new image is filled with.
TImg RgbToGray(const TBmp24& colour) {
  TImg grey;
  const int W = colour.GetWidth(), H = colour.GetHeight();
  if (W <= 0 || H <= 0) {
    grey.Create(W, H, 255);
    return grey;
  }
  if (!grey.Reshape(W, H)) return grey;
  pixelops::ColourToGreyRows(reinterpret_cast<const unsigned char* const*>(colour.Rows()),
                             grey.Rows(), W, H, grey.GetStride(), 255);
  return grey;
}

TBmp24& GrayToRgb(TBmp24& colour, const TImg& grey) {
  const int W = grey.GetWidth(), H = grey.GetHeight();
  if (W <= 0 || H <= 0) {
    colour.Create(W, H, 255);
    return colour;
  }
  if (!colour.Reshape(W, H)) return colour;
  pixelops::GreyToColourRows(grey.Rows(), reinterpret_cast<unsigned char* const*>(colour.Rows()),
                             W, H, colour.GetStride(), 255);
  return colour;
}

TBmp24 MaskBlack(const TBmp24& source, const TBmp24& mask) {
  TBmp24 out(source);
  const int W = std::min(source.GetWidth(), mask.GetWidth());
  const int H = std::min(source.GetHeight(), mask.GetHeight());
  if (W <= 0 || H <= 0) return out;
  const TRGBPixel black(0);
  TRGBPixel** rm = mask.Rows();
  TRGBPixel** ro = out.Rows();
  for (int y = 0; y < H; ++y) {
    const TRGBPixel* m = rm[y];
    TRGBPixel* o = ro[y];
    for (int x = 0; x < W; ++x)
      if (m[x] == black) o[x] = black;
  }
  return out;
}

std::ostream& WriteRgbImage(std::ostream& out, const TBmp24& image) {
  const int W = image.GetWidth(), H = image.GetHeight();
  if (W > img_detail::MaxRecordSide || H > img_detail::MaxRecordSide) {
    out.setstate(std::ios::failbit);
    return out;
  }
  WriteI16(out, -W);
  WriteI16(out, H);
  if (W <= 0 || H <= 0) return out;
  TRGBPixel** rows = image.Rows();
  for (int y = 0; y < H && out; ++y)
    out.write(reinterpret_cast<const char*>(rows[y]), static_cast<std::streamsize>(3) * W);
  return out;
}

std::istream& ReadRgbImage(std::istream& in, TBmp24& image) {
  int w = 0, height = 0;
  bool colour = false;
  std::vector<unsigned char> bytes;
  if (!img_detail::ReadRecord(in, true, w, height, colour, bytes)) {
    in.setstate(std::ios::failbit);
    return in;
  }
  const long long rowBytes = colour ? 3LL * w : w;
  TBmp24 fresh;  // a record of no pixels gives the empty image
  if (w > 0 && height > 0) {
    fresh.Create(w, height, 255);
    if (fresh.GetWidth() != w || fresh.GetHeight() != height) {  // no storage
      in.setstate(std::ios::failbit);
      return in;
    }
    TRGBPixel** rows = fresh.Rows();
    for (int y = 0; y < height; ++y) {
      const unsigned char* src = bytes.data() + static_cast<size_t>(y) * rowBytes;
      if (colour) {
        std::memcpy(rows[y], src, static_cast<size_t>(rowBytes));
      } else {
        TRGBPixel* d = rows[y];
        for (int x = 0; x < w; ++x) d[x] = TRGBPixel(src[x]);
      }
    }
  }
  image.SwapContent(fresh);
  return in;
}

// ---- the grey image's steps whose target or source is a colour image ------
// They live here, with the colour image, so the grey image's own file needs
// no colour header.

int TImg::ColorKeyInto(TRGBPixel key, TImgPic* target) {
  return imgops::IntoTarget(
      target, [&](TBmp24* rgb) { return ColorKeyIntoRgb(key, rgb); },
      [&](TImg* grey) { return ColorKeyIntoGray(key, grey); });
}

int TImg::ThresholdInto(int level, TImgPic* target, int border) {
  return imgops::IntoTarget(
      target, [&](TBmp24* rgb) { return ThresholdIntoRgb(level, rgb, border); },
      [&](TImg* grey) { return ThresholdIntoGray(level, grey, border); });
}

int TImg::ColorKeyIntoRgb(TRGBPixel key, TBmp24* target) {
  const unsigned char k = key.GetGray();
  return imgops::MarkInto(
      *this, target, 0, [k](unsigned char v) { return v == k; }, TRGBPixel(255));
}

int TImg::ThresholdIntoRgb(int level, TBmp24* target, int border) {
  return imgops::MarkInto(
      *this, target, border, [level](unsigned char v) { return v < level; }, TRGBPixel(255));
}

int TImg::FromCanvas(TCanvas* canvas) {
  if (!canvas) return 0;
  TBmp24 colour;
  if (!colour.LoadCanvas(canvas)) return 0;
  TImg grey = RgbToGray(colour);
  SwapContent(grey);
  return 1;
}
