#pragma once
// Global memory blocks (GlobalAlloc family). Every block is zeroed; a block
// that cannot be had gives a null handle, never an exception or an abort.
// Handles are opaque also for fixed blocks: take the bytes with GlobalLock.
#include "platform/win32/wintypes.h"

struct TGlobalBlock;
using HGLOBAL = TGlobalBlock*;

enum : UINT {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
  GPTR = GMEM_FIXED | GMEM_ZEROINIT,
};

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// A block as GlobalAlloc makes it but with its bytes left unset, for
// storage the caller fills completely at once (copies of pictures): zeroing
// it first would cost a pass over every byte.
HGLOBAL GlobalAllocUnset(UINT flags, SIZE_T bytes);
// Pointer to the block's bytes; counts a lock on a moveable block.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked, FALSE when the last lock went (or the
// block was not locked, or is fixed).
BOOL GlobalUnlock(HGLOBAL block);
// Null on success, the handle when it is not a block.
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// New size (the added bytes zeroed), same handle; null when the size cannot
// be had or the block is locked, the block then unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
