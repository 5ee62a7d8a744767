#include "platform/win32/globalmem.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct TGlobalBlock {
  std::uint32_t Magic;
  UINT Flags;
  UINT LockCount;
  bool Inline;  // Data follows this record in the same allocation
  SIZE_T Size;
  void* Data;
  void* Allocation;  // what malloc gave for the record (it may lie past the start)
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

// The record and the bytes are one allocation, the bytes after the record
// padded to their alignment: a picture copy then costs one allocation for
// its pixels, not two.
constexpr SIZE_T kSmallHead = (sizeof(TGlobalBlock) + 15) / 16 * 16;
static_assert(sizeof(TGlobalBlock) <= kLineBytes, "the record fits in front of a line");

HGLOBAL MakeBlock(UINT flags, SIZE_T bytes, bool zeroed) {
  if (bytes > MaxBlockBytes()) return nullptr;
  const SIZE_T size = bytes ? bytes : 1;
  // Pictures live in these blocks: large ones start on a cache line, so
  // that the vector loops over their rows do not split loads and stores
  // across lines.
  const bool large = bytes >= kAlignFrom;
  void* memory = nullptr;
  char* data = nullptr;
  if (large) {
    // Aligned by hand in a plain allocation: posix_memalign splits off and
    // frees the leading and trailing rest of every block, which made the
    // allocator's bins a tenth of the time of a small crop.
    memory = std::malloc(kLineBytes - 1 + kLineBytes + size);
    if (!memory) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(memory) + kLineBytes;
    data = reinterpret_cast<char*>((at + kLineBytes - 1) / kLineBytes * kLineBytes);
    if (zeroed) std::memset(data, 0, size);
  } else {
    memory = zeroed ? std::calloc(kSmallHead + size, 1) : std::malloc(kSmallHead + size);
    if (!memory) return nullptr;
    data = static_cast<char*>(memory) + kSmallHead;
  }
  // The record sits right in front of the bytes.
  auto* block = reinterpret_cast<TGlobalBlock*>(data - kSmallHead);
  *block = TGlobalBlock{kMagic, flags | GMEM_ZEROINIT, 0, true, bytes, data, memory};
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
  if (!block->Inline) std::free(block->Data);
  std::free(block->Allocation);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  TGlobalBlock* block = Valid(handle);
  return block ? block->Size : 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT /*flags*/) {
  TGlobalBlock* block = Valid(handle);
  if (!block || block->LockCount > 0 || bytes > MaxBlockBytes()) return nullptr;
  void* data;
  if (block->Inline) {
    // The bytes inside the record's allocation cannot grow in place: they
    // move to an allocation of their own, the handle stays.
    data = std::malloc(bytes ? bytes : 1);
    if (!data) return nullptr;
    std::memcpy(data, block->Data, std::min(bytes, block->Size));
    block->Inline = false;
  } else {
    data = std::realloc(block->Data, bytes ? bytes : 1);
    if (!data) return nullptr;
  }
  if (bytes > block->Size) std::memset(static_cast<char*>(data) + block->Size, 0, bytes - block->Size);
  block->Data = data;
  block->Size = bytes;
  return block;
}
