#include "core/image/memarray.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/image/rgbpixel.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"

namespace memarray_detail {
void ShowMemoryError(unsigned long long bytes) {
  char text[128];
  // The first number is fixed, not a measured amount of free memory.
  std::snprintf(text, sizeof text, "Memory free %ld Bs\nCan not alloc  %ld Bs", 1048576L,
                static_cast<long>(bytes));
  MessageBox(GetFocus(), text, "Memory Error", MB_OK | MB_ICONWARNING);
}

template <class T>
void FillRowTables(T** down, T** up, T* base, int rows, int stride) {
  if (!base) {
    // Nothing can be reached through a table of an array without a block.
    for (int i = 0; i < rows; ++i) down[i] = up[i] = nullptr;
    return;
  }
  const std::ptrdiff_t s = stride;
  int i = 0;
#if defined(__SSE2__)
  // Two entries per store: GCC keeps a pointer induction scalar, and the
  // tables are a tenth of the time of a small crop.
  const long long step = static_cast<long long>(2 * s * static_cast<std::ptrdiff_t>(sizeof(T)));
  const __m128i twoRows = _mm_set1_epi64x(step);
  __m128i d = _mm_set_epi64x(reinterpret_cast<long long>(base + s), reinterpret_cast<long long>(base));
  T* const last = base + (rows - 1) * s;
  __m128i u = _mm_set_epi64x(reinterpret_cast<long long>(last - s), reinterpret_cast<long long>(last));
  for (; i + 2 <= rows; i += 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(down + i), d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(up + i), u);
    d = _mm_add_epi64(d, twoRows);
    u = _mm_sub_epi64(u, twoRows);
  }
#endif
  for (; i < rows; ++i) {
    down[i] = base + i * s;
    up[i] = base + (rows - 1 - i) * s;
  }
}
template void FillRowTables(unsigned char**, unsigned char**, unsigned char*, int, int);
template void FillRowTables(TRGBPixel**, TRGBPixel**, TRGBPixel*, int, int);
}  // namespace memarray_detail

namespace {
void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::int32_t Get32(const unsigned char* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                   std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// Entry i = blue i, green i, red i, 0; built once for the run.
const unsigned char* GrayTable() {
  static const auto table = [] {
    static unsigned char t[256 * 4];
    for (int i = 0; i < 256; ++i) {
      t[4 * i] = t[4 * i + 1] = t[4 * i + 2] = static_cast<unsigned char>(i);
      t[4 * i + 3] = 0;
    }
    return t;
  }();
  return table;
}

// Every new image, copy and crop makes a header, and a block of its size is
// past the allocator's per-thread cache (each one went through the shared
// bins): each thread keeps the last header block freed for the next header.
// Both are trivially destroyed, so a header freed while the thread ends
// (an image of static duration) still finds them.
thread_local HGLOBAL tSpareHead = nullptr;
thread_local bool tSpareClosed = false;
struct TSpareHeadCloser {
  // Not trivial, so that the first use on a thread registers the destructor.
  TSpareHeadCloser() noexcept {}
  ~TSpareHeadCloser() {
    if (tSpareHead) GlobalFree(tSpareHead);
    tSpareHead = nullptr;
    tSpareClosed = true;
  }
};
thread_local TSpareHeadCloser tSpareHeadCloser;

HGLOBAL TakeSpareHead() {
  HGLOBAL h = tSpareHead;
  tSpareHead = nullptr;
  return h;
}
// Keeps an unlocked header block, or frees it when one is kept already.
void KeepSpareHead(HGLOBAL h) {
  if (!tSpareHead && !tSpareClosed) {
    static_cast<void>(&tSpareHeadCloser);  // registers the release at thread end
    tSpareHead = h;
  } else {
    GlobalFree(h);
  }
}
}  // namespace

TBmpHead::TBmpHead(int width, int height, int bits) : TMemArrary<unsigned char>(0), FPalette(nullptr) {
  SetInfo(width, height, bits);
}

TBmpHead::TBmpHead(const TBmpHead& src) : TMemArrary<unsigned char>(0), FPalette(nullptr) {
  CopyFrom(src);
}

TBmpHead& TBmpHead::operator=(const TBmpHead& src) {
  Assign(src);
  return *this;
}

TBmpHead::~TBmpHead() { Free(); }

void TBmpHead::Free() {
  if (FHandle) {
    Unlock();
    if (FCount == BlockBytes && GlobalSize(FHandle) == static_cast<SIZE_T>(BlockBytes))
      KeepSpareHead(FHandle);
    else
      GlobalFree(FHandle);
    FHandle = nullptr;
  }
  FCount = 0;
  FPalette = nullptr;
}

void TBmpHead::Swap(TBmpHead& other) {
  std::swap(FHandle, other.FHandle);
  std::swap(FData, other.FData);
  std::swap(FCount, other.FCount);
  // Found again from the locked address on the next use.
  FPalette = other.FPalette = nullptr;
}

void TBmpHead::NewBlock(bool zeroed) {
  if (HGLOBAL spare = TakeSpareHead()) {
    FHandle = spare;
    FCount = BlockBytes;
    if (zeroed) std::memset(At(0), 0, BlockBytes);
  } else if (zeroed) {
    Alloc(BlockBytes);
  } else {
    AllocUnset(BlockBytes);
  }
}

void TBmpHead::CopyFrom(const TBmpHead& src) {
  if (src.FCount <= 0) return;
  if (src.FCount == BlockBytes && src.FHandle) {
    NewBlock(false);  // every byte is copied below
  } else if (src.FHandle) {
    AllocUnset(src.FCount);
  } else {
    Alloc(src.FCount);
  }
  CopyBytesFrom(src);
}

void TBmpHead::Assign(const TBmpHead& src) {
  if (&src == this) return;
  if (FHandle && src.FHandle && GetBytes() == src.GetBytes()) {
    CopyBytesFrom(src);
  } else {
    Free();
    CopyFrom(src);
  }
  // The block may be a new one: the palette address is found again on the
  // next lock.
  FPalette = nullptr;
}

void TBmpHead::SetInfo(int width, int height, int bits) {
  const long long rounded = (static_cast<long long>(width) + 3) / 4 * 4;
  const long long rowBytes = (static_cast<long long>(bits) * rounded + 7) / 8;
  const long long rows = height < 0 ? -static_cast<long long>(height) : height;
  if (rounded <= 0 || rowBytes <= 0 || rows == 0) return;
  const long long imageSize = rows * rowBytes;
  if (imageSize > 0xFFFFFFFFLL) return;  // cannot be described by the header
  // A new block is written whole below for a grey palette; a colour header
  // keeps a zeroed palette.
  if (!FHandle) NewBlock(bits > 8);
  BITMAPINFO* info = GetInfo();
  if (!info) return;
  unsigned char* p = reinterpret_cast<unsigned char*>(info);
  Put32(p + 0, 40);
  Put32(p + 4, static_cast<std::uint32_t>(rounded));
  Put32(p + 8, static_cast<std::uint32_t>(height));
  Put16(p + 12, 1);
  Put16(p + 14, static_cast<std::uint16_t>(bits));
  Put32(p + 16, 0);
  Put32(p + 20, static_cast<std::uint32_t>(imageSize));
  for (int off = 24; off < 40; off += 4) Put32(p + off, 0);
  if (bits <= 8) SetGrayPalette();
}

BITMAPINFO* TBmpHead::GetInfo() {
  if (!FHandle) {
    FCount = 0;
    NewBlock(true);
  }
  LockWithPalette();
  return reinterpret_cast<BITMAPINFO*>(FData);
}

void TBmpHead::LockWithPalette() {
  const bool wasLocked = FData != nullptr;
  unsigned char* p = At(0);
  if (!FPalette || !wasLocked) FPalette = p ? reinterpret_cast<RGBQUAD*>(p + PaletteOffset) : nullptr;
}

RGBQUAD* TBmpHead::GetPalette() {
  return GetInfo() ? FPalette : nullptr;
}

void TBmpHead::SetGrayPalette() {
  if (RGBQUAD* palette = GetPalette()) std::memcpy(palette, GrayTable(), 256 * 4);
}

bool TBmpHead::IsBottomUp() const {
  const unsigned char* p = FHandle ? At(0) : nullptr;
  return p && GetCount() >= BlockBytes && Get32(p + 8) > 0;
}
