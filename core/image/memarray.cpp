#include "core/image/memarray.h"

#include <cstdio>
#include <cstdlib>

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
}  // namespace

TBmpHead::TBmpHead(int width, int height, int bits) : TMemArrary<unsigned char>(0), FPalette(nullptr) {
  SetInfo(width, height, bits);
}

TBmpHead::TBmpHead(const TBmpHead& src) : TMemArrary<unsigned char>(src), FPalette(nullptr) {}

TBmpHead& TBmpHead::operator=(const TBmpHead& src) {
  Assign(src);
  return *this;
}

TBmpHead::~TBmpHead() { Free(); }

void TBmpHead::Assign(const TBmpHead& src) {
  if (&src == this) return;
  TMemArrary<unsigned char>::Assign(src);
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
    Alloc(BlockBytes);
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
