/*
 * Holds the storage, the GDI and file exchange and the simple pixel operations shared by grey
 * images (one byte per pixel) and colour images (three bytes). Rows are stored with a stride
 * rounded up to four pixels: FWidth is the visible width, and whatever follows it in a row is
 * filler. FHeader describes the same storage as a bitmap header, so code that changes the shape
 * has to renew it too. Loading and turning build a second image and take it over with SwapContent,
 * which leaves the old picture in place if they give up early. The colour instantiation stands
 * before the grey-only members, the grey one after them.
 */
#include "core/image/bmpimg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/image/pixelops.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/fileio.h"
#include "platform/win32/bmpfile.h"

using bmpimg_detail::GrayOf;

namespace {
// Two-level rule of the neighbourhood filters: set when the grey value is
// not 0.
inline bool IsSet(unsigned char v) { return v != 0; }
inline bool IsSet(const TRGBPixel& p) { return p.GetGray() != 0; }
inline bool IsNonZero(unsigned char v) { return v != 0; }
// Tests the raw components, where IsSet asks for the grey value. CountNonZero uses this test, the
// neighbourhood filters use IsSet.
inline bool IsNonZero(const TRGBPixel& p) { return p.Blue != 0 || p.Green != 0 || p.Red != 0; }

template <class T>
T Cleared() {
  if constexpr (std::is_same_v<T, unsigned char>)
    return 0;
  else
    return TRGBPixel(0);
}

// Neighbour order of the two-level filters: east, north, west, south, then
// north-east, north-west, south-west, south-east (dy = -1 is the row above).
constexpr int kFilterDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
// The order matters: RemoveInterior reads only the first four entries, the straight neighbours,
// and ClearWeakPixels counts from the front until the first gap.
constexpr int kFilterDy[8] = {0, -1, 0, 1, -1, -1, 1, 1};
// Neighbour order of the link pixels: east, then counter-clockwise.
constexpr int kLinkDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Even indexes are the straight neighbours and odd ones the diagonals; IsLinkPixel depends on
// this, and NextLinkDirection returns an index into these tables.
constexpr int kLinkDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// (width + 3) / 4 x 4, or -1 beyond int32.
long long RoundedWidth(int width) {
  // A width of 5 becomes 8, and 8 stays 8. The sum is made in 64 bits because a width near INT_MAX
  // would overflow an int; INT_MAX itself rounds to 2147483648 and gives -1. Four grey pixels are
  // 4 bytes and four colour pixels 12, so both kinds of row end on the 4-byte boundary a DIB
  // needs.
  const long long r = (static_cast<long long>(width) + 3) / 4 * 4;
  return r > INT_MAX ? -1 : r;
}
}  // namespace

// Makes a DIB section and copies the bits into it, so the bitmap does not depend on the caller's
// buffer afterwards. The caller owns the handle.
HBITMAP CreateDibFromBits(HDC dc, const void* bits, const BITMAPINFO* info) {
  if (!bits || !info) return nullptr;
  void* out = nullptr;
  HBITMAP h = CreateDIBSection(dc, info, DIB_RGB_COLORS, &out, nullptr, 0);
  if (h && out) {
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    // A negative height marks rows stored top first. It is widened before the sign is changed,
    // because the lowest 32-bit value has no positive counterpart.
    const long long rows = hd.biHeight < 0 ? -static_cast<long long>(hd.biHeight) : hd.biHeight;
    const long long sectionBytes = DibRowBytes(hd.biWidth, hd.biBitCount) * rows;
    // A header may give 0 (allowed for uncompressed bitmaps) or more than
    // the section holds: copy what the section holds.
    long long n = hd.biSizeImage;
    if (n == 0 || n > sectionBytes) n = sectionBytes;
    std::memcpy(out, bits, static_cast<std::size_t>(n));
  }
  return h;
}

template <class T>
TBmpImg<T>::TBmpImg(int width, int height, int fill)
    : TMemMatrix<T>(0, 0), FWidth(width), FHeader(0, 0, 8) {
  // The base starts empty and Allocate gives it storage but does not touch FHeader, which stays at
  // 0 x 0. Create describes the header as well; CreateBitmapHandle renews one that does not fit.
  Allocate(height, width, fill);
}

template <class T>
TBmpImg<T>::TBmpImg(const TBmpImg& src)
    : TMemMatrix<T>(src), TImgPic(), FWidth(src.FWidth), FHeader(src.FHeader) {}

template <class T>
TBmpImg<T>& TBmpImg<T>::operator=(const TBmpImg& src) {
  if (&src == this) return *this;
  TMemMatrix<T>::Assign(src);
  FHeader.Assign(src.FHeader);
  FWidth = src.FWidth;
  return *this;
}

template <class T>
TBmpImg<T>::~TBmpImg() {
  FHeader.Free();
  this->Destroy();
}

template <class T>
void TBmpImg<T>::SwapContent(TBmpImg& other) {
  // Exchanges the storage handle, the row tables and the shape without copying a pixel. A field
  // added to the storage base must be swapped here too, or each image would keep a value that
  // belongs to the other's storage.
  std::swap(this->FHandle, other.FHandle);
  std::swap(this->FData, other.FData);
  std::swap(this->FCount, other.FCount);
  std::swap(this->FRows, other.FRows);
  std::swap(this->FStride, other.FStride);
  std::swap(this->FTopDown, other.FTopDown);
  std::swap(this->FOwnTables, other.FOwnTables);
  std::swap(this->FBottomUp, other.FBottomUp);
  std::swap(this->FTableBase, other.FTableBase);
  std::swap(this->FTableRows, other.FTableRows);
  std::swap(this->FTableStride, other.FTableStride);
  std::swap(FWidth, other.FWidth);
  FHeader.Swap(other.FHeader);
}

template <class T>
HGLOBAL TBmpImg<T>::Allocate(int rows, int width, int fill) {
  if (rows < 0) rows = 0;
  if (width < 0) width = 0;
  const long long stride = RoundedWidth(width);
  if (stride < 0) {
    // Wider than any block can count: fails like an allocation.
    memarray_detail::ShowMemoryError(static_cast<unsigned long long>(width) * sizeof(T));
    // The old content is given up as well, so a failed image is empty and does not keep its former
    // size.
    this->Destroy();
    FWidth = 0;
    return nullptr;
  }
  FWidth = width;
  HGLOBAL h = this->ResizeStorage(rows, static_cast<int>(stride));
  if (!h) {
    // No handle is a failure only when pixels were asked for. An image of 100 x 0 also gets none,
    // yet keeps its width of 100.
    if (rows > 0 && stride > 0) {
      // The allocation failed (the box was shown): the image has no pixels.
      this->Destroy();
      FWidth = 0;
    }
    return h;
  }
  // A fill of 0 writes nothing here and so relies on the state in which ResizeStorage hands out
  // the memory.
  if (fill != 0) Fill(fill);
  return h;
}

template <class T>
void TBmpImg<T>::Create(int width, int height, int fill) {
  Allocate(height, width, fill);
  // The size is read back instead of taken from the arguments, so after a failed allocation the
  // header describes the empty image. The negative height says that the top row comes first.
  FHeader.SetInfo(GetWidth(), -GetHeight(), BitsPerPixel());
}

template <class T>
bool TBmpImg<T>::Reshape(int width, int height) {
  // Gives the image a size without setting its pixels: matching storage is kept with its old
  // content, and new storage is left unset. The caller must write every byte, the filler included,
  // and go on only when the result is true.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  const long long stride = RoundedWidth(width);
  if (stride < 0 || width == 0 || height == 0) {
    Create(width, height, 0);
  } else if (!(this->FHandle && FWidth == width && this->FRows == height &&
               this->FStride == stride)) {
    this->Destroy();
    const long long n = memarray_detail::MatrixCount(height, static_cast<int>(stride));
    if (n < 0) {
      Create(width, height, 0);  // fails as Create does
    } else {
      this->FRows = height;
      this->FStride = static_cast<int>(stride);
      FWidth = width;
      if (!this->AllocUnset(static_cast<int>(n), this->TableBytes(height))) {
        this->Destroy();  // the box was shown: no pixels
        FWidth = 0;
      }
    }
    FHeader.SetInfo(GetWidth(), -GetHeight(), BitsPerPixel());
  } else {
    // Even reused storage gets a new header, since SetHeader may have left another size or row
    // order in it.
    FHeader.SetInfo(width, -height, BitsPerPixel());
  }
  return this->Lock() && FWidth == width && this->FRows == height;
}

template <class T>
bool TBmpImg<T>::TakeShape(const TBmpImg& src) {
  // Takes the size, stride and header of the source but none of its pixels; as after Reshape, the
  // content has to be written by the caller.
  if (&src == this) return this->Lock() != nullptr;
  if (!(this->FHandle && this->FRows == src.FRows && this->FStride == src.FStride &&
        this->GetBytes() == src.GetBytes())) {
    this->Destroy();
    if (src.FCount > 0) this->AllocUnset(src.FCount, this->TableBytes(src.FRows));
    this->FRows = src.FRows;
    this->FStride = src.FStride;
  }
  FHeader.Assign(src.FHeader);
  FWidth = src.FWidth;
  return this->Lock() && this->GetBytes() == src.GetBytes();
}

template <class T>
void TBmpImg<T>::Fill(int byte) {
  // Covers the whole block, filler included. One byte value is repeated, so a colour pixel gets
  // three equal components. Nothing happens without storage.
  if (void* p = this->Lock()) std::memset(p, byte & 0xFF, this->GetBytes());
}

template <class T>
void TBmpImg<T>::SetHeader(int width, int height, int bits) {
  FHeader.SetInfo(width, height, bits);
}

template <class T>
HBITMAP TBmpImg<T>::CreateBitmapHandle() {
  T* bits = this->Lock();
  // An image without pixels gives null. Otherwise the caller owns the bitmap, which has its own
  // copy of the pixels.
  if (!bits || FWidth <= 0 || this->FRows <= 0) return nullptr;
  BITMAPINFO* info = FHeader.GetCount() ? FHeader.GetInfo() : nullptr;
  if (info) {
    // A header that no longer describes the storage would make GDI read
    // outside it: describe the storage again, keeping the row order.
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    const int rows = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
    if (hd.biWidth != this->FStride || rows != this->FRows || hd.biBitCount != BitsPerPixel()) {
      FHeader.SetInfo(FWidth, hd.biHeight > 0 ? this->FRows : -this->FRows, BitsPerPixel());
      FHeader.SetGrayPalette();
    }
  } else {
    FHeader.SetInfo(FWidth, -this->FRows, BitsPerPixel());
    FHeader.SetGrayPalette();
    info = FHeader.GetInfo();
  }
  if (!info) return nullptr;

  HDC dc = GetDC(nullptr);
  HBITMAP h = nullptr;
  // Without filler columns the storage already has the layout of the bitmap and is copied as one
  // block.
  if (FWidth == this->FStride) {
    h = CreateDibFromBits(dc, bits, info);
  } else {
    // The bitmap gets the visible width, so no filler columns reach the
    // picture; rows keep the storage order.
    BITMAPINFO exact = *info;
    exact.bmiHeader.biWidth = FWidth;
    // The two row lengths differ: a colour image 5 wide takes 16 bytes per row in the bitmap (15
    // and 1 of padding) but 8 x 3 = 24 bytes in storage. Hence the copy row by row, each side with
    // its own step.
    const long long rowBytes = DibRowBytes(FWidth, BitsPerPixel());
    exact.bmiHeader.biSizeImage = static_cast<std::uint32_t>(rowBytes * this->FRows);
    void* out = nullptr;
    h = CreateDIBSection(dc, &exact, DIB_RGB_COLORS, &out, nullptr, 0);
    if (h && out) {
      auto* dst = static_cast<unsigned char*>(out);
      const std::size_t n = static_cast<std::size_t>(FWidth) * sizeof(T);
      for (int i = 0; i < this->FRows; ++i)
        std::memcpy(dst + i * rowBytes, bits + static_cast<std::ptrdiff_t>(i) * this->FStride, n);
    }
  }
  ReleaseDC(nullptr, dc);
  return h;
}

template <class T>
int TBmpImg<T>::FromBitmapHandle(HBITMAP bitmap) {
  BITMAP bm{};
  // GetObject returns the number of bytes it filled in; too few mean that the handle did not
  // describe a bitmap.
  if (!bitmap || GetObject(bitmap, sizeof(BITMAP), &bm) < 24) return 0;
  const int width = bm.bmWidth;
  const int height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  // Loaded into a fresh image first: a picture that cannot be taken leaves
  // this one as it was.
  if (width <= 0 || height <= 0) return 0;
  TBmpImg<T> fresh(0, 0, 255);
  // The constructor alone leaves the header at 0 x 0. Create also describes the storage, and
  // GetDIBits reads from that header the format and row order it must deliver.
  fresh.Create(width, height, 255);
  T* bits = fresh.Lock();
  BITMAPINFO* info = bits ? fresh.FHeader.GetInfo() : nullptr;
  if (!info) return 0;
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bitmap, 0, static_cast<unsigned>(height), bits, info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  SwapContent(fresh);
  return 1;
}

namespace {

// A 24-bit bitmap file read by the kernel straight into the rows of a fresh
// picture (one scattered read, no buffer, no copy), with the filler bytes
// past the width white as the decoding path leaves them. false whenever
// anything is unusual (another format, a short read, an error): the caller
// then goes the decoding path, which gives the same picture or the error.
bool ReadBmp24Rows(const std::string& fileName, TBmpImg<TRGBPixel>& fresh) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Closes the descriptor on each return below, the early ones included.
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Only a regular file has a meaningful st_size and can be read at chosen offsets.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::uint8_t head[54];
  if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
  TBmpLayout l;
  // Reshape leaves new pixels unset, which is enough here: the read fills the visible part of each
  // row and the memset below its filler.
  if (!ReadBmpLayout(head, sizeof head, static_cast<std::uint64_t>(st.st_size), l, nullptr) ||
      l.Bits != 24 || !fresh.Reshape(l.Width, l.Rows))
    return false;
  TRGBPixel** rows = fresh.Rows();
  const std::size_t pixels = static_cast<std::size_t>(l.Width) * 3;
  // For a width of 5 the pixels take 15 bytes and the file row 16, so pad is 1; the stride is 8
  // pixels, so filler is 3 x 3 = 9 bytes. Padding exists only in the file and filler only in
  // memory.
  const std::size_t pad = static_cast<std::size_t>(l.RowBytes) - pixels;
  const std::size_t filler = static_cast<std::size_t>(fresh.GetStride() - l.Width) * 3;
  // Receives the padding of every row in turn; its content is never used, so the rows can share
  // it.
  std::uint8_t skip[4];
  std::vector<iovec> parts;
  parts.reserve(static_cast<std::size_t>(l.Rows) * 2);
  for (int r = 0; r < l.Rows; ++r) {
    // In a bottom-up file the first stored row is the lowest of the picture: with 10 rows, r = 0
    // goes to row 9.
    TRGBPixel* row = rows[l.BottomUp ? l.Rows - 1 - r : r];
    parts.push_back({row, pixels});
    if (pad) parts.push_back({skip, pad});
    if (filler) std::memset(row + l.Width, 255, filler);
  }
  off_t at = static_cast<off_t>(l.PixelOffset);
  for (std::size_t k = 0; k < parts.size();) {
    // One call takes at most IOV_MAX pieces. Where that is 1024, a picture of 2000 padded rows has
    // 4000 pieces and needs four reads, each starting where the last one ended.
    const int n = static_cast<int>(std::min<std::size_t>(parts.size() - k, IOV_MAX));
    std::size_t want = 0;
    for (int i = 0; i < n; ++i) want += parts[k + static_cast<std::size_t>(i)].iov_len;
    // A short read counts as a failure and is not resumed; the caller drops the half-filled
    // picture and decodes the file instead.
    if (::preadv(fd, parts.data() + k, n, at) != static_cast<ssize_t>(want)) return false;
    at += static_cast<off_t>(want);
    k += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

template <class T>
int TBmpImg<T>::LoadFromFile(const std::string& fileName) {
  if constexpr (std::is_same_v<T, TRGBPixel>) {
    // JPEG names skip the direct read. Other names try it whatever their extension, and a file it
    // refuses falls through to the general loader with this image unchanged.
    if (!HasExtension(fileName, ".JPG") && !HasExtension(fileName, ".JPEG")) {
      TBmpImg<T> fresh(0, 0, 255);
      if (ReadBmp24Rows(fileName, fresh)) {
        SwapContent(fresh);
        return 1;
      }
    }
  }
  return TImgPic::LoadFromFile(fileName);
}

template <class T>
void TBmpImg<T>::FlipVertical() {
  const int h = this->FRows;
  if (h < 2) return;
  T** rows = Rows();
  // Swaps the rows in pairs from the outside in: with h = 5, rows 0 and 4, then 1 and 3, while row
  // 2 stays.
  for (int y = 0; y < h / 2; ++y) std::swap_ranges(rows[y], rows[y] + FWidth, rows[h - 1 - y]);
}

template <class T>
void TBmpImg<T>::FlipHorizontal() {
  if (FWidth < 2) return;
  T** rows = Rows();
  // Reverses the visible pixels only; including the filler would move it to the left edge.
  for (int y = 0; y < this->FRows; ++y) std::reverse(rows[y], rows[y] + FWidth);
}

template <class T>
void TBmpImg<T>::Rotate90() {
  const int w = FWidth, h = this->FRows;
  if (w <= 1) return;
  // The sides change places, so the target is h wide and w high. The turn is clockwise: in a 3 x 2
  // image the pixel at (0, 0) goes to row 0, column 1, from top left to top right.
  TBmpImg<T> turned(h, w, 255);
  if (!turned.Lock() && h > 0) return;  // no storage: keep the picture
  T** src = Rows();
  T** dst = turned.Rows();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst[x][h - 1 - y] = src[y][x];
  SwapContent(turned);
}

template <class T>
void TBmpImg<T>::Rotate270() {
  const int w = FWidth, h = this->FRows;
  if (w <= 1) return;
  // The counter-clockwise turn: in a 3 x 2 image the pixel at (0, 0) goes to row 2, column 0, from
  // top left to bottom left.
  TBmpImg<T> turned(h, w, 255);
  if (!turned.Lock() && h > 0) return;
  T** src = Rows();
  T** dst = turned.Rows();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst[w - 1 - x][y] = src[y][x];
  SwapContent(turned);
}

template <class T>
int TBmpImg<T>::CountNonZero() const {
  if (this->FRows <= 0 || FWidth <= 0) return 0;
  T** rows = Rows();
  int n = 0;
  for (int y = 0; y < this->FRows; ++y) {
    const T* r = rows[y];
    for (int x = 0; x < FWidth; ++x) n += IsNonZero(r[x]) ? 1 : 0;
  }
  return n;
}

template <class T>
void TBmpImg<T>::Threshold(int level, TRGBPixel low, TRGBPixel high) {
  if (this->FRows <= 0 || FWidth <= 0) return;
  // Both colours are converted to the pixel type once, before the loops.
  const T lo = bmpimg_detail::FromColor<T>(low);
  const T hi = bmpimg_detail::FromColor<T>(high);
  T** rows = Rows();
  const int w = FWidth, h = this->FRows;
  if constexpr (std::is_same_v<T, unsigned char>) {
    pixelops::ThresholdRows(rows, w, h, level, lo, hi);
  } else {
    for (int y = 0; y < h; ++y) {
      T* __restrict r = rows[y];
      // A grey value equal to the level counts as high: with level 128, 127 becomes lo and 128
      // becomes hi.
      for (int x = 0; x < w; ++x) r[x] = GrayOf(r[x]) < level ? lo : hi;
    }
  }
}

template <class T>
void TBmpImg<T>::RemoveInterior() {
  const int w = FWidth, h = this->FRows;
  if (w < 3 || h < 3) return;
  // Decisions are made on an untouched copy. Reading from the image being changed would let each
  // cleared pixel expose its neighbours, and the object would be eaten away.
  const TBmpImg<T> copy(*this);
  T** src = copy.Rows();
  T** dst = Rows();
  // The outermost rows and columns are left out because they lack neighbours; their pixels stay as
  // they are.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      if (!IsSet(src[y][x])) continue;
      bool interior = true;
      // Only the four straight neighbours count. A 3 x 3 block loses its centre and keeps the ring
      // of eight pixels around it.
      for (int k = 0; k < 4 && interior; ++k)
        interior = IsSet(src[y + kFilterDy[k]][x + kFilterDx[k]]);
      if (interior) dst[y][x] = Cleared<T>();
    }
}

template <class T>
void TBmpImg<T>::ClearWeakPixels(int n) {
  const int w = FWidth, h = this->FRows;
  if (n <= 0 || w < 3 || h < 3) return;
  const TBmpImg<T> copy(*this);
  T** src = copy.Rows();
  T** dst = Rows();
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      if (!IsSet(src[y][x])) continue;
      // k is the length of the unbroken run of set neighbours from the east on, not their total.
      // With n = 3 a pixel stays only if east, north and west are all set; if east is empty, k is
      // 0 even when the other seven are set. An n above 8 clears every set pixel off the border.
      int k = 0;
      while (k < 8 && IsSet(src[y + kFilterDy[k]][x + kFilterDx[k]])) ++k;
      if (k < n) dst[y][x] = Cleared<T>();
    }
}

template <class T>
void TBmpImg<T>::DrawLine(int x1, int y1, int x2, int y2, TRGBPixel colour) {
  if (FWidth <= 0 || this->FRows <= 0) return;
  const T v = bmpimg_detail::FromColor<T>(colour);
  T** rows = Rows();
  // The callback writes without a range test of its own, so it relies on WalkLine passing only
  // points inside the size given to it.
  imgpic_detail::WalkLine(x1, y1, x2, y2, FWidth, this->FRows,
                          [&](int x, int y) { rows[y][x] = v; });
}

template <class T>
void TBmpImg<T>::SampleLineInto(int x1, int y1, int x2, int y2, TMapArr<TRGBPoint>& points) {
  // Points are appended in the order of the walk, after whatever the array already holds; it is
  // not cleared here.
  if (FWidth <= 0 || this->FRows <= 0) return;
  T** rows = Rows();
  imgpic_detail::WalkLine(x1, y1, x2, y2, FWidth, this->FRows, [&](int x, int y) {
    points.Add(TRGBPoint(bmpimg_detail::ToColor(rows[y][x]), x, y));
  });
}

template <class T>
int TBmpImg<T>::SampleRadialLines(int cx, int cy, int n, TMapArr<TRGBObject>& objects) {
  objects.Clear();
  if (n <= 0) return objects.GetCount();
  // The rays are as long as the shorter side of the image, so their ends may lie outside it.
  const int r = std::min(FWidth, this->FRows);
  const double step = 2 * std::numbers::pi / n;
  for (int i = 0; i < n; ++i) {
    // Each angle comes from i and not from a running sum, so no error builds up. With n = 4, r =
    // 100 and the centre at (50, 50) the first two rays end at (150, 50) and (50, 150); as y grows
    // downwards, the rays turn clockwise on screen.
    const double a = i * step;
    const int ex = static_cast<int>(cx + r * std::cos(a));
    const int ey = static_cast<int>(cy + r * std::sin(a));
    const TRGBObject object(SampleLine(cx, cy, ex, ey));
    // A ray without points is left out, so the result can be smaller than n.
    if (object.GetCount() >= 1) objects.Add(object);
  }
  return objects.GetCount();
}

template <class T>
int TBmpImg<T>::ToBottomUpBitmap(TBitmap* bitmap) {
  const int w = GetWidth(), h = GetHeight();
  TBmpImg<T> copy(w, h, 255);
  // The positive height is the DIB sign for rows stored bottom first. It is set on the copy, so
  // the header of this image does not change.
  copy.SetHeader(w, h, BitsPerPixel());
  T** src = Rows();
  T** dst = copy.Rows();
  if (!src || !dst) return 0;
  for (int y = 0; y < h; ++y) std::copy(src[y], src[y] + w, dst[y]);
  return copy.ToBitmap(bitmap);
}

// A bitmap file straight from the rows of a top-down image: the bytes the
// bottom-up copy and its bitmap would give (grey ramp, no resolution),
// without either copy.
template <class T>
int TBmpImg<T>::SaveRowsAsBmp(const std::string& fileName) {
  // -1 means that nothing was written and the caller must save in another way, 0 that there are no
  // pixels or no header, and 1 that the file was handed to the writer.
  if (IsBottomUp()) return -1;
  const int w = GetWidth(), h = GetHeight();
  T** rows = w > 0 && h > 0 ? Rows() : nullptr;
  if (!rows || !rows[0]) return 0;
  const int bits = BitsPerPixel();
  if (static_cast<int>(sizeof(T)) * 8 == bits) {
    // The header, then the rows themselves bottom row first, each with its
    // padding: written as they lie, without one more copy of the picture.
    const std::vector<std::uint8_t> header = EncodeBmpHeader(w, h, bits, nullptr, 0, 0);
    if (header.empty()) return 0;
    const std::size_t pixelBytes = static_cast<std::size_t>(w) * sizeof(T);
    const std::size_t pad = static_cast<std::size_t>(DibRowBytes(w, bits)) - pixelBytes;
    // The pieces only point at memory, so this array, the header and the rows must stay in place
    // until the file is written. Padding up to a 4-byte boundary is at most 3 bytes.
    static const std::uint8_t zeros[4] = {0, 0, 0, 0};
    std::vector<TFilePiece> pieces;
    pieces.reserve(1 + static_cast<std::size_t>(h) * (pad ? 2 : 1));
    pieces.push_back({header.data(), header.size()});
    for (int y = h - 1; y >= 0; --y) {
      pieces.push_back({rows[y], pixelBytes});
      if (pad) pieces.push_back({zeros, pad});
    }
    WriteFileReplacing(fileName, pieces.data(), pieces.size());
    return 1;
  }
  // Reached when a pixel in memory does not have the depth of the file: the encoder gets the rows
  // top first with the size of a pixel and builds the whole file in memory.
  std::vector<const std::uint8_t*> top(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    top[static_cast<std::size_t>(y)] = reinterpret_cast<const std::uint8_t*>(rows[y]);
  const std::vector<std::uint8_t> bytes =
      EncodeBmpRows(w, h, bits, nullptr, 0, 0, top.data(), static_cast<int>(sizeof(T)));
  WriteFileReplacing(fileName, bytes.data(), bytes.size());
  return 1;
}

template <class T>
TImgPic* TBmpImg<T>::Clone() const {
  // The caller owns the copy. Without memory for the object itself the result is null and nothing
  // is thrown.
  return new (std::nothrow) TBmpImg<T>(*this);
}

template <class T>
void TBmpImg<T>::SetWidth(int w) {
  if (w == FWidth) return;
  const int oldW = FWidth, oldH = this->FRows;
  TBmpImg<T> old(0, 0, 255);
  // Moves the pixels out without copying them. This image is then empty, which is why the old
  // sizes were saved first and Create below is given oldH and not FRows.
  if (oldW && oldH) SwapContent(old);
  Create(w, oldH, 255);
  if (oldW && oldH && w && FWidth) {
    // The old content at the same place (the area both sizes share).
    T** src = old.Rows();
    T** dst = Rows();
    // Going from 5 to 8 columns copies 5 and leaves the new ones at the 255 Create filled in;
    // going from 8 to 5 also copies 5 and drops the rest.
    const int n = std::min(oldW, FWidth);
    for (int y = 0; y < oldH; ++y) std::copy(src[y], src[y] + n, dst[y]);
  }
}

template <class T>
void TBmpImg<T>::SetHeight(int h) {
  if (h == this->FRows) return;
  const int oldW = FWidth, oldH = this->FRows;
  TBmpImg<T> old(0, 0, 255);
  if (oldW && oldH) SwapContent(old);
  // oldW is needed here because the swap has set FWidth to 0.
  Create(oldW, h, 255);
  if (oldW && oldH && h && this->FRows) {
    T** src = old.Rows();
    T** dst = Rows();
    const int rows = std::min(oldH, this->FRows);
    for (int y = 0; y < rows; ++y) std::copy(src[y], src[y] + oldW, dst[y]);
  }
}

// Colour images get every member defined above; the grey-only members below
// must stay out of this instantiation (clang would compile them for colour).
template class TBmpImg<TRGBPixel>;

template <class T>
void TBmpImg<T>::SetGrayHeader()
  requires std::is_same_v<T, unsigned char>
{
  FHeader.SetInfo(FWidth, -this->FRows, 8);
  FHeader.SetGrayPalette();
}

template <class T>
void TBmpImg<T>::SetRow(int row, const unsigned char* bytes)
  requires std::is_same_v<T, unsigned char>
{
  if (this->FRows <= 0 || FWidth <= 0) return;
  // The row number is not checked: it must lie within the image, and bytes must hold FWidth
  // values. The filler is not touched.
  std::memcpy(Rows()[row], bytes, static_cast<std::size_t>(FWidth));
}

template <class T>
void TBmpImg<T>::Binarize(int level)
  requires std::is_same_v<T, unsigned char>
{
  if (this->FRows <= 0 || FWidth <= 0) return;
  // The row routine Threshold uses for grey images, with 0 as the low and 255 as the high value.
  pixelops::ThresholdRows(Rows(), FWidth, this->FRows, level, 0, 255);
}

template <class T>
bool TBmpImg<T>::IsLinkPixel(int x, int y) const
  requires std::is_same_v<T, unsigned char>
{
  T** rows = Rows();
  // j counts all set neighbours and i the straight ones; those outside the image count as unset,
  // and the pixel itself is not tested. Inside a horizontal line both are 2 and the pixel is a
  // link. A line's end has j = 1, and a crossing of two straight lines has i = 4, so neither is
  // one.
  int j = 0, i = 0;
  for (int d = 0; d < 8; ++d) {
    const int nx = x + kLinkDx[d], ny = y + kLinkDy[d];
    if (nx < 0 || ny < 0 || nx >= FWidth || ny >= this->FRows) continue;
    if (rows[ny][nx] == 0) continue;
    ++j;
    if (d % 2 == 0) ++i;
  }
  return j >= 2 && i <= 2;
}

template <class T>
int TBmpImg<T>::NextLinkDirection(int x, int y) const
  requires std::is_same_v<T, unsigned char>
{
  T** rows = Rows();
  // The first match in table order wins, east before the others. Visited pixels are not recorded,
  // so the answer may lead back to where the caller came from.
  for (int d = 0; d < 8; ++d) {
    const int nx = x + kLinkDx[d], ny = y + kLinkDy[d];
    if (nx < 0 || ny < 0 || nx >= FWidth || ny >= this->FRows) continue;
    if (rows[ny][nx] != 0 && IsLinkPixel(nx, ny)) return d;
  }
  return -1;
}

// Has to stand at the end: an explicit instantiation produces only the members defined before it,
// and the grey-only ones are defined just above.
template class TBmpImg<unsigned char>;
