#pragma once
// TBmpImg<T>: the image of the system, a width x height raster kept in pixel
// storage whose rows are DIB rows (stride = width rounded up to a multiple of
// 4 elements), described by its own bitmap header and seen by the rest of the
// program through TImgPic. Two instances exist: unsigned char (8-bit grey,
// grey palette) and TRGBPixel (24-bit colour).
//
// Pixel (x, y) is Rows()[y][x], x the column from the left, y the row from
// the top. The operations here always write a negative header height (rows
// stored top row first). An image whose storage could not be allocated is
// left empty (0 x 0) after the "Memory Error" box.
#include <type_traits>

#include "core/image/imgpic.h"
#include "core/image/memarray.h"
#include "core/image/pointlist.h"
#include "core/image/rgbpixel.h"

namespace bmpimg_detail {
inline unsigned char GrayOf(unsigned char v) { return v; }
inline unsigned char GrayOf(const TRGBPixel& p) { return p.GetGray(); }
inline TRGBPixel ToColor(unsigned char v) { return TRGBPixel(v); }
inline TRGBPixel ToColor(const TRGBPixel& p) { return p; }
template <class T>
T FromColor(const TRGBPixel& c) {
  if constexpr (std::is_same_v<T, unsigned char>)
    return c.GetGray();
  else
    return c;
}
}  // namespace bmpimg_detail

template <class T>
class TBmpImg : public TMemMatrix<T>, public TImgPic {
  static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, TRGBPixel>,
                "images hold grey bytes or TRGBPixel");

 public:
  TBmpImg(int width = 0, int height = 0, int fill = 255);
  TBmpImg(const TBmpImg& src);
  TBmpImg& operator=(const TBmpImg& src);
  ~TBmpImg() override;

  // Stores the width and makes zeroed storage of rows x stride; fills it
  // (filler elements included) when fill is not 0. The header is not touched.
  virtual HGLOBAL Allocate(int rows, int width, int fill);
  virtual void SetHeader(int width, int height, int bits);
  bool IsBottomUp() const override { return FHeader.IsBottomUp(); }
  virtual int GetStride() const { return this->FStride; }
  HBITMAP CreateBitmapHandle() override;
  int LoadFromFile(const std::string& fileName) override;
  void FlipVertical() override;
  void FlipHorizontal() override;
  void Rotate90() override;
  void Rotate270() override;
  int CountNonZero() const override;
  void Threshold(int level, TRGBPixel low, TRGBPixel high) override;
  int KeepLargestObject() override { return 0; }
  int KeepObjectAt(int /*x*/, int /*y*/) override { return 0; }
  void Dilate(int /*radius*/) override {}
  void Erode(int /*radius*/) override {}
  void RemoveInterior() override;
  void ClearWeakPixels(int n) override;
  TRGBPixel GetPixel(int x, int y) const override { return bmpimg_detail::ToColor(Rows()[y][x]); }
  void SetPixel(int x, int y, TRGBPixel colour) override {
    Rows()[y][x] = bmpimg_detail::FromColor<T>(colour);
  }
  void DrawLine(int x1, int y1, int x2, int y2, TRGBPixel colour) override;
  // Appends one point per line pixel without clearing the list.
  virtual void SampleLineInto(int x1, int y1, int x2, int y2, TMapArr<TRGBPoint>& points);
  bool IsInside(int x, int y) const override {
    return x > 0 && y > 0 && x < FWidth && y < this->FRows;
  }
  int SampleRadialLines(int cx, int cy, int n, TMapArr<TRGBObject>& objects) override;
  TImgPic* Clone() const override;
  TImgPic* CreateBlank(int w, int h) const override { return new TBmpImg<T>(w, h, 255); }
  int ToBottomUpBitmap(TBitmap* bitmap) override;
  int SaveRowsAsBmp(const std::string& fileName) override;
  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return this->FRows; }
  void SetWidth(int w) override;
  void SetHeight(int h) override;
  int FromBitmapHandle(HBITMAP bitmap) override;

  // Resizes: Allocate, then a header of the width, minus the height and the
  // bits per pixel.
  void Create(int width, int height, int fill);
  // Sets every byte of the storage.
  void Fill(int byte);
  // As Create, but storage of the same size is kept, and the bytes of the
  // storage are left unset: for callers that write every byte, filler
  // included. false when the image has no storage of that size after it.
  bool Reshape(int width, int height);
  // Becomes the size of src with its header, as assignment would, without
  // copying the pixels: the bytes are left unset as for Reshape.
  bool TakeShape(const TBmpImg& src);
  static constexpr int BitsPerPixel() { return std::is_same_v<T, unsigned char> ? 8 : 24; }
  // The row table, row 0 at the top of the picture whatever the storage order.
  T** Rows() const {
    if (!this->FBottomUp || !this->FData) this->Lock();
    return FHeader.IsBottomUp() ? this->FBottomUp : this->FTopDown;
  }
  TBmpHead& Header() { return FHeader; }
  const TBmpHead& Header() const { return FHeader; }

  // Grey instance only.
  void SetGrayHeader()
    requires std::is_same_v<T, unsigned char>;
  // Copies width bytes to the start of the row.
  void SetRow(int row, const unsigned char* bytes)
    requires std::is_same_v<T, unsigned char>;
  // Below level becomes 0, every other pixel 255.
  void Binarize(int level)
    requires std::is_same_v<T, unsigned char>;
  // At least two non-zero neighbours, at most two of them edge neighbours.
  bool IsLinkPixel(int x, int y) const
    requires std::is_same_v<T, unsigned char>;
  // The first direction (east, then counter-clockwise) whose neighbour is a
  // non-zero link pixel; -1 when none is.
  int NextLinkDirection(int x, int y) const
    requires std::is_same_v<T, unsigned char>;

 protected:
  // Exchanges the pixels, size and header with another image.
  void SwapContent(TBmpImg& other);

  int FWidth;
  TBmpHead FHeader;
};

// A bitmap handle made from a bitmap information header and pixel bytes
// (as many bytes as the header's image size gives, never more than the
// section holds); null when bits is null or the section cannot be made.
HBITMAP CreateDibFromBits(HDC dc, const void* bits, const BITMAPINFO* info);

extern template class TBmpImg<unsigned char>;
extern template class TBmpImg<TRGBPixel>;
