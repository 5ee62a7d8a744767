/*
 * Default image behaviour built on a handful of operations that the image classes override. Output
 * goes through CreateBitmapHandle into a library bitmap, which is then shown, drawn or saved.
 * Input of every kind is reduced to a bitmap handle and ends in FromBitmapHandle, which takes the
 * pixels. Copying and stretching combine the two: the image goes out to a bitmap, the canvas does
 * the work, and the result is loaded back. With the base defaults for handles and blanks these
 * paths return 0 or change nothing.
 */
#include "core/image/imgpic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"
#include "platform/vcl/jpeg.h"

bool TImgPic::IsInside(int x, int y) const {
  return x > 0 && y > 0 && x < GetWidth() && y < GetHeight();
}

TRGBPoints TImgPic::SampleLine(int x1, int y1, int x2, int y2) {
  TRGBPoints points;
  imgpic_detail::WalkLine(x1, y1, x2, y2, GetWidth(), GetHeight(), [&](int x, int y) {
    points.Add(TRGBPoint(GetPixel(x, y), x, y));
  });
  // WalkLine exchanges the ends on this same condition, so the two tests must stay alike. A
  // vertical line is not exchanged: from y 9 to y 2 it already arrives in the caller's order.
  if (x1 > x2) {
    // The walk ran from (x2, y2): turn it back to the caller's direction.
    TRGBPoints reversed;
    for (int i = points.GetCount() - 1; i >= 0; --i) reversed.Add(points.At(i));
    return reversed;
  }
  return points;
}

void TImgPic::PutPoints(const TRGBPoints& points) {
  const int w = GetWidth(), h = GetHeight();
  for (int i = 0; i < points.GetCount(); ++i) {
    const TRGBPoint& p = points.At(i);
    // The range is tested here instead of with IsInside, which would drop the points of row 0 and
    // column 0.
    if (p.x >= 0 && p.x < w && p.y >= 0 && p.y < h) SetPixel(p.x, p.y, p.Color);
  }
}

void TImgPic::FitTo(int w, int h) {
  const int W = GetWidth(), H = GetHeight();
  if (w == W && h == H) return;
  if (W > 0 && H > 0) {
    const double rx = static_cast<double>(w) / W;
    const double ry = static_cast<double>(h) / H;
    // The smaller ratio wins and the other side is recomputed, rounded to nearest. A 200 x 100
    // image fitted to 100 x 100 has ratios 0.5 and 1, so h becomes 50. An image without pixels has
    // no ratio and takes w x h as given.
    if (rx > ry)
      w = static_cast<int>(ry * W + 0.5);
    else if (rx < ry)
      h = static_cast<int>(rx * H + 0.5);
  }
  StretchTo(w, h);
}

bool HasExtension(const std::string& fileName, const std::string& ext) {
  // The file-name part follows the last separator or drive colon.
  const std::size_t sep = fileName.find_last_of("\\/:");
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = fileName.rfind('.');
  std::string own;
  // A last dot that lies before the file-name part belongs to a folder, as in "a.b/c", and leaves
  // the extension empty.
  if (dot != std::string::npos && dot >= start) own = fileName.substr(dot);
  if (own.size() != ext.size()) return false;
  for (std::size_t i = 0; i < own.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(own[i])) !=
        std::tolower(static_cast<unsigned char>(ext[i])))
      return false;
  return true;
}

HBITMAP CreateDib24(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = 0;
  info.bmiHeader.biXPelsPerMeter = 96;
  info.bmiHeader.biYPelsPerMeter = 96;
  HDC dc = GetDC(nullptr);
  void* out = nullptr;
  HBITMAP h = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &out, nullptr, 0);
  ReleaseDC(nullptr, dc);
  // The pixel memory belongs to the section, so this address is good until the handle is deleted.
  if (bits) *bits = out;
  return h;
}

int TImgPic::AssignToBitmap(TBitmap* bitmap) {
  HBITMAP h = CreateBitmapHandle();
  if (h && bitmap) {
    bitmap->SetHandle(h);  // the bitmap owns it now
    return 1;
  }
  // Without a bitmap to take it over, the new handle would leak.
  if (h) DeleteObject(h);
  return 0;
}

int TImgPic::ToBitmap(TBitmap* bitmap) { return AssignToBitmap(bitmap); }

int TImgPic::ToPicture(TPicture* picture) {
  return picture ? AssignToBitmap(picture->Bitmap()) : 0;
}

int TImgPic::ShowInImage(TImage* image) {
  if (!image) return 0;
  const int result = ToPicture(image->Picture());
  image->Refresh();
  return result;
}

int TImgPic::DrawOnCanvas(TCanvas* canvas, int x, int y) {
  HBITMAP h = CreateBitmapHandle();
  if (h && canvas) {
    TBitmap bitmap;
    // The local bitmap now owns the handle and frees it on return, so this path must not call
    // DeleteObject.
    bitmap.SetHandle(h);
    canvas->Draw(x, y, &bitmap);
    return 1;
  }
  if (h) DeleteObject(h);
  return 0;
}

int TImgPic::DrawOn(TCanvas* canvas, int x, int y) { return DrawOnCanvas(canvas, x, y); }

int TImgPic::FromBitmap(TBitmap* bitmap) { return bitmap ? FromBitmapHandle(bitmap->Handle()) : 0; }
int TImgPic::LoadBitmapHandle(HBITMAP bitmap) { return FromBitmapHandle(bitmap); }
int TImgPic::LoadBitmap(TBitmap* bitmap) { return FromBitmap(bitmap); }
int TImgPic::LoadPicture(TPicture* picture) { return picture ? LoadBitmap(picture->Bitmap()) : 0; }
int TImgPic::LoadImage(TImage* image) { return image ? LoadPicture(image->Picture()) : 0; }
int TImgPic::LoadCanvas(TCanvas* canvas) { return FromCanvas(canvas); }

int TImgPic::FromCanvas(TCanvas* canvas) {
  if (!canvas) return 0;
  // The clip rectangle gives only the size; the copy starts at the origin.
  const TRect clip = canvas->ClipRect();
  const int w = clip.Width(), h = clip.Height();
  if (w <= 0 || h <= 0) return 0;
  // The negative height asks for rows stored top row first.
  HBITMAP dib = CreateDib24(w, -h);
  if (!dib) return 0;
  TBitmap bitmap;
  bitmap.SetHandle(dib);
  bitmap.Canvas()->CopyRect(Rect(0, 0, w, h), canvas, Rect(0, 0, w, h));
  // The handle dies with the local bitmap, so an override of FromBitmapHandle has to copy the
  // pixels and not keep the handle.
  return FromBitmapHandle(bitmap.Handle());
}

int TImgPic::LoadFromFile(const std::string& fileName) {
  TBitmap bitmap;
  if (HasExtension(fileName, ".JPG") || HasExtension(fileName, ".JPEG")) {
    TImage image;
    TPicture* picture = image.Picture();
    picture->LoadFromFile(fileName);
    HBITMAP dib = CreateDib24(picture->Width(), -picture->Height());
    if (!dib) return 0;
    bitmap.SetHandle(dib);
    bitmap.Canvas()->Draw(0, 0, picture->Graphic());
  } else {
    bitmap.LoadFromFile(fileName);
  }
  return LoadBitmap(&bitmap);
}

int TImgPic::SaveToFile(const std::string& fileName) {
  if (fileName.empty()) return 0;
  const bool jpeg = HasExtension(fileName, ".JPG") || HasExtension(fileName, ".JPEG");
  if (!jpeg) {
    const int written = SaveRowsAsBmp(fileName);
    // Zero or more is the final answer; a negative value means the direct way is not available and
    // the bitmap route below takes over.
    if (written >= 0) return written;
  }
  TBitmap bitmap;
  int made;
  if (IsBottomUp())
    made = ToBitmap(&bitmap);
  else
    made = ToBottomUpBitmap(&bitmap);
  // An image without pixels writes nothing.
  if (!made) return 0;
  if (HasExtension(fileName, ".JPG") || HasExtension(fileName, ".JPEG")) {
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    jpeg.SaveToFile(fileName);
  } else {
    bitmap.SaveToFile(fileName);
  }
  return 1;
}

void TImgPic::CopyRect(const TRect& rect, TImgPic* source, const TRect& sourceRect) {
  if (!source) return;
  TBitmap target, from;
  // Both sides are rendered to separate bitmaps first, so source may be this image, even with
  // overlapping rectangles.
  if (!ToBitmap(&target) || !source->ToBitmap(&from)) return;
  target.Canvas()->CopyRect(rect, from.Canvas(), sourceRect);
  LoadBitmap(&target);
}

void TImgPic::StretchTo(int w, int h) {
  if (w == GetWidth() && h == GetHeight()) return;
  TBitmap from;
  // The result is not checked: an image without pixels leaves this bitmap empty, and the outcome
  // is then the plain white blank.
  ToBitmap(&from);
  std::unique_ptr<TImgPic> blank(CreateBlank(w, h));
  TBitmap target;
  if (!blank || !blank->ToBitmap(&target)) return;  // no picture of that size can be made
  if (!from.Empty()) target.Canvas()->StretchDraw(Rect(0, 0, w, h), &from);
  LoadBitmap(&target);
}
