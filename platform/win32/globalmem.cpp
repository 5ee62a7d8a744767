#include "platform/win32/globalmem.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct TGlobalBlock {
  std::uint32_t Magic;
  UINT Flags;
  UINT LockCount;
  SIZE_T Size;
  void* Data;
};

namespace {
constexpr std::uint32_t kMagic = 0x474D454D;  // "GMEM"

// A request above the machine's memory cannot succeed; refusing it here keeps
// the allocator (and AddressSanitizer's) from aborting on it.
SIZE_T MaxBlockBytes() {
  static const SIZE_T limit = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    SIZE_T phys = (pages > 0 && pageSize > 0) ? SIZE_T(pages) * SIZE_T(pageSize) : (SIZE_T(1) << 32);
    return std::min<SIZE_T>(phys, SIZE_T(1) << 40);
  }();
  return limit;
}

TGlobalBlock* Valid(HGLOBAL block) {
  return (block && block->Magic == kMagic) ? block : nullptr;
}
}  // namespace

namespace {
constexpr SIZE_T kLineBytes = 64;
constexpr SIZE_T kAlignFrom = 4096;

HGLOBAL MakeBlock(UINT flags, SIZE_T bytes, bool zeroed) {
  if (bytes > MaxBlockBytes()) return nullptr;
  // Pictures live in these blocks: large ones start on a cache line, so
  // that the vector loops over their rows do not split loads and stores
  // across lines.
  void* data = nullptr;
  if (bytes >= kAlignFrom) {
    if (::posix_memalign(&data, kLineBytes, bytes) != 0) data = nullptr;
    if (data && zeroed) std::memset(data, 0, bytes);
  } else {
    data = zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  }
  if (!data) return nullptr;
  auto* block = static_cast<TGlobalBlock*>(std::malloc(sizeof(TGlobalBlock)));
  if (!block) {
    std::free(data);
    return nullptr;
  }
  *block = TGlobalBlock{kMagic, flags | GMEM_ZEROINIT, 0, bytes, data};
  return block;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return MakeBlock(flags, bytes, true); }

HGLOBAL GlobalAllocUnset(UINT flags, SIZE_T bytes) { return MakeBlock(flags, bytes, false); }

LPVOID GlobalLock(HGLOBAL handle) {
  TGlobalBlock* block = Valid(handle);
  if (!block) return nullptr;
  if (block->Flags & GMEM_MOVEABLE) ++block->LockCount;
  return block->Data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  TGlobalBlock* block = Valid(handle);
  if (!block || block->LockCount == 0) return FALSE;
  --block->LockCount;
  return block->LockCount > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  TGlobalBlock* block = Valid(handle);
  if (!block) return handle;
  block->Magic = 0;
  std::free(block->Data);
  std::free(block);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  TGlobalBlock* block = Valid(handle);
  return block ? block->Size : 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT /*flags*/) {
  TGlobalBlock* block = Valid(handle);
  if (!block || block->LockCount > 0 || bytes > MaxBlockBytes()) return nullptr;
  void* data = std::realloc(block->Data, bytes ? bytes : 1);
  if (!data) return nullptr;
  if (bytes > block->Size) std::memset(static_cast<char*>(data) + block->Size, 0, bytes - block->Size);
  block->Data = data;
  block->Size = bytes;
  return block;
}
