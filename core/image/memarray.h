#pragma once
// Pixel storage: one block of elements in a moveable, zeroed global memory
// block (TMemArrary), the same block seen as rows of a fixed stride with
// top-down and bottom-up row tables (TMemMatrix), and the 1064-byte bitmap
// information header with its 256-entry palette (TBmpHead).
//
// A block is locked on its first access and stays locked until it is freed,
// so its address, and the row tables that point into it, stay fixed.
// An allocation that fails shows the "Memory Error" box and leaves the array
// without a block; element access then yields null and touches no memory.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/win32/dib.h"
#include "platform/win32/globalmem.h"

namespace memarray_detail {
// Shows the warning box of a failed allocation of the given number of bytes.
void ShowMemoryError(unsigned long long bytes);
// rows x stride as an element count; -1 when negative or beyond int32.
inline long long MatrixCount(int rows, int stride) {
  if (rows < 0 || stride < 0) return -1;
  const long long n = static_cast<long long>(rows) * stride;
  return n > INT_MAX ? -1 : n;
}
// Entry i of down: base + i x stride; of up: base + (rows - 1 - i) x
// stride; every entry null without a block. Built out of line, in the
// library's vectorising build: a crop or copy builds both tables.
template <class T>
void FillRowTables(T** down, T** up, T* base, int rows, int stride);
}  // namespace memarray_detail

template <class T>
class TMemArrary {
 public:
  explicit TMemArrary(int n = 0) : FHandle(nullptr), FData(nullptr), FCount(0) {
    if (n != 0) Alloc(n);
  }
  TMemArrary(const TMemArrary& src) : FHandle(nullptr), FData(nullptr), FCount(0) {
    if (src.FCount > 0) {
      // Every byte is copied when the source has a block.
      if (src.FHandle)
        AllocUnset(src.FCount);
      else
        Alloc(src.FCount);
      CopyBytesFrom(src);
    }
  }
  TMemArrary& operator=(const TMemArrary& src) {
    Assign(src);
    return *this;
  }
  virtual ~TMemArrary() { Free(); }

  // Allocates n zeroed elements; does not free an earlier block (callers
  // free first). n of 0 (or below) returns null and changes nothing. The
  // block gets room for tailBytes more past the elements (TailOffset), which
  // the elements' count and bytes do not include.
  HGLOBAL Alloc(int n, std::size_t tailBytes = 0) {
    if (n <= 0) return nullptr;
    FCount = n;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    FHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BlockBytes(bytes, tailBytes));
    if (!FHandle) memarray_detail::ShowMemoryError(bytes);
    return FHandle;
  }
  // As Alloc, with the elements' bytes left unset: for storage the caller
  // overwrites completely at once.
  HGLOBAL AllocUnset(int n, std::size_t tailBytes = 0) {
    if (n <= 0) return nullptr;
    FCount = n;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    FHandle = GlobalAllocUnset(GMEM_MOVEABLE, BlockBytes(bytes, tailBytes));
    if (!FHandle) memarray_detail::ShowMemoryError(bytes);
    return FHandle;
  }
  // Where the room past the elements starts, in bytes from element 0.
  static std::size_t TailOffset(std::size_t bytes) { return (bytes + 15) / 16 * 16; }
  void Free() {
    if (FHandle) {
      Unlock();
      GlobalFree(FHandle);
      FHandle = nullptr;
    }
    FCount = 0;
  }
  void Unlock() {
    if (FData) {
      FData = nullptr;
      if (FHandle) GlobalUnlock(FHandle);
    }
  }
  // Address of element offset, locking the block on first use; null when
  // there is no block. No range check.
  T* At(int offset) const {
    if (!FData && FHandle) FData = static_cast<T*>(GlobalLock(FHandle));
    return FData ? FData + offset : nullptr;
  }
  int GetCount() const { return FCount; }
  std::size_t GetBytes() const {
    return FCount > 0 ? static_cast<std::size_t>(FCount) * sizeof(T) : 0;
  }
  HGLOBAL GetHandle() const { return FHandle; }
  bool IsLocked() const { return FData != nullptr; }

  void Assign(const TMemArrary& src) {
    if (&src == this) return;
    if (GetBytes() != src.GetBytes()) {
      Free();
      if (src.FCount > 0 && src.FHandle)
        AllocUnset(src.FCount);  // every byte is copied below
      else
        Alloc(src.FCount);
    }
    if (FCount != 0) CopyBytesFrom(src);
  }

 protected:
  static std::size_t BlockBytes(std::size_t bytes, std::size_t tailBytes) {
    return tailBytes ? TailOffset(bytes) + tailBytes : bytes;
  }
  // Copies the source's bytes when both blocks exist and sizes agree.
  void CopyBytesFrom(const TMemArrary& src) {
    T* d = At(0);
    const T* s = src.At(0);
    if (d && s && GetBytes() == src.GetBytes()) std::memcpy(d, s, GetBytes());
  }

  HGLOBAL FHandle;     // null when there is no block
  mutable T* FData;    // the locked address, null while not locked
  int FCount;          // elements
};

template <class T>
class TMemMatrix : public TMemArrary<T> {
 public:
  TMemMatrix(int rows, int stride)
      : TMemArrary<T>(static_cast<int>(
            memarray_detail::MatrixCount(rows, stride) < 0 ? 0
                                                           : memarray_detail::MatrixCount(rows, stride))),
        FRows(rows < 0 ? 0 : rows), FStride(stride < 0 ? 0 : stride) {}
  TMemMatrix(const TMemMatrix& src) : TMemArrary<T>(0), FRows(src.FRows), FStride(src.FStride) {
    CopyStorageFrom(src);
  }
  TMemMatrix& operator=(const TMemMatrix& src) {
    Assign(src);
    return *this;
  }
  ~TMemMatrix() override { Destroy(); }

  void Destroy() {
    this->Free();
    FRows = FStride = 0;
    DeleteTables();
  }

  // New zeroed storage of rows x stride elements. Rows and stride are kept
  // even when the allocation failed; the result is null when nothing was
  // allocated.
  virtual HGLOBAL ResizeStorage(int rows, int stride) {
    Destroy();
    const long long n = memarray_detail::MatrixCount(rows, stride);
    HGLOBAL h = nullptr;
    if (n > 0) {
      h = this->Alloc(static_cast<int>(n), TableBytes(rows));
    } else if (n < 0 && rows > 0 && stride > 0) {
      // More elements than one block can count: fails like an allocation.
      memarray_detail::ShowMemoryError(static_cast<unsigned long long>(rows) *
                                       static_cast<unsigned long long>(stride) * sizeof(T));
    }
    FRows = rows < 0 ? 0 : rows;
    FStride = stride < 0 ? 0 : stride;
    return h;
  }

  // Address of element 0; makes the row tables valid for the locked block.
  T* Lock() const {
    T* base = this->At(0);
    if (FRows == 0) return base;
    if (FTopDown && FTableBase == base && FTableRows == FRows && FTableStride == FStride)
      return base;
    DeleteTables();
    // One block for both tables: the bottom-up one follows the top-down one.
    // They live past the elements when the storage was made with room for
    // them, so that an image is one allocation.
    FTopDown = TailTables(base);
    FOwnTables = FTopDown == nullptr;
    if (FOwnTables) FTopDown = new T*[2 * static_cast<std::size_t>(FRows)];
    FBottomUp = FTopDown + FRows;
    memarray_detail::FillRowTables(FTopDown, FBottomUp, base, FRows, FStride);
    FTableBase = base;
    FTableRows = FRows;
    FTableStride = FStride;
    return base;
  }

  void Assign(const TMemMatrix& src) {
    if (&src == this) return;
    if (FRows == src.FRows && FStride == src.FStride &&
        this->GetBytes() == src.GetBytes()) {
      T* d = Lock();
      const T* s = src.Lock();
      if (d && s) std::memcpy(d, s, this->GetBytes());
      return;
    }
    Destroy();
    FRows = src.FRows;
    FStride = src.FStride;
    CopyStorageFrom(src);
  }

  int GetRows() const { return FRows; }
  int GetMatrixStride() const { return FStride; }
  // The row tables as they stand (null until Lock builds them).
  T** TopDownRows() const { return FTopDown; }
  T** BottomUpRows() const { return FBottomUp; }

 protected:
  // The bytes both row tables of a block of that many rows take past the
  // elements.
  static std::size_t TableBytes(int rows) {
    return rows > 0 ? 2 * static_cast<std::size_t>(rows) * sizeof(T*) : 0;
  }

  void DeleteTables() const {
    if (FOwnTables) delete[] FTopDown;  // FBottomUp points into the same block
    FOwnTables = false;
    FTopDown = FBottomUp = nullptr;
    FTableBase = nullptr;
    FTableRows = FTableStride = 0;
  }

  int FRows;
  int FStride;
  mutable T** FTopDown = nullptr;   // entry i: element i x stride
  mutable bool FOwnTables = false;  // the tables are an allocation of their own
  mutable T** FBottomUp = nullptr;  // entry i: element (rows - 1 - i) x stride
  // What the tables were built for: they are rebuilt when the block's address
  // or the shape has changed since.
  mutable T* FTableBase = nullptr;
  mutable int FTableRows = 0;
  mutable int FTableStride = 0;

 private:
  // The tables' place past the elements of the locked block at base, or
  // null when the block has no room for them.
  T** TailTables(T* base) const {
    if (!base || !this->FHandle) return nullptr;
    const std::size_t at = TMemArrary<T>::TailOffset(this->GetBytes());
    if (GlobalSize(this->FHandle) < at + TableBytes(FRows)) return nullptr;
    return reinterpret_cast<T**>(reinterpret_cast<unsigned char*>(base) + at);
  }
  // New storage of src's size and bytes, with room for the tables (the
  // shape is set already).
  void CopyStorageFrom(const TMemMatrix& src) {
    if (src.FCount <= 0) return;
    if (src.FHandle)
      this->AllocUnset(src.FCount, TableBytes(FRows));  // every byte is copied below
    else
      this->Alloc(src.FCount, TableBytes(FRows));
    this->CopyBytesFrom(src);
  }
};

// The bitmap information header and palette of an image: a 1064-byte block
// (40-byte header, 256 palette entries blue, green, red, 0), little-endian.
class TBmpHead : public TMemArrary<unsigned char> {
 public:
  static constexpr int BlockBytes = 1064;
  static constexpr int PaletteOffset = 40;

  TBmpHead(int width = 0, int height = 0, int bits = 8);
  // The copy's palette address points into its own block.
  TBmpHead(const TBmpHead& src);
  TBmpHead& operator=(const TBmpHead& src);
  ~TBmpHead() override;

  // Writes the header for width (rounded up to a multiple of 4), height
  // (negative: rows top row first) and bits; the grey palette for 8 bits or
  // less. An empty size writes nothing and makes no block.
  void SetInfo(int width, int height, int bits);
  // The header, making a zeroed block when there is none.
  BITMAPINFO* GetInfo();
  void LockWithPalette();
  RGBQUAD* GetPalette();
  void SetGrayPalette();
  bool IsBottomUp() const;
  void Assign(const TBmpHead& src);
  // Frees the block as the array's Free does; a header block goes to a
  // spare kept for the thread's next header.
  void Free();
  // Exchanges the blocks (no bytes are copied).
  void Swap(TBmpHead& other);

 private:
  // A 1064-byte block, zeroed or with its bytes unset.
  void NewBlock(bool zeroed);
  void CopyFrom(const TBmpHead& src);

  RGBQUAD* FPalette;
};
