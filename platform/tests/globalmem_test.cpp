/*
 * Checks the global memory calls: a handle stands for a block, GlobalLock gives its address, and
 * the block can be resized while unlocked. The handle stays the same across a successful resize
 * but the address may not, so the tests lock again after each one. Contents, zero filling,
 * alignment and failure results are checked from one byte up to sizes that cannot be allocated.
 */
#include "platform/win32/globalmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

TEST(GlobalMem, BlocksAreZeroedWhateverTheFlags) {
  for (UINT flags : {UINT(GMEM_FIXED), UINT(GMEM_MOVEABLE), UINT(GHND), UINT(GPTR)}) {
    HGLOBAL h = GlobalAlloc(flags, 4096);
    ASSERT_NE(h, nullptr) << flags;
    EXPECT_EQ(GlobalSize(h), 4096u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << flags << " at " << i;
    // Leaves the block dirty before it is freed, so that a later round given the same memory shows
    // whether it is really cleared.
    std::memset(p, 0xAB, 4096);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST(GlobalMem, LockCountOfMoveableBlocks) {
  // The lock count goes 0, 1, 2 and back to 0; TRUE means that a lock is still held.
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  void* a = GlobalLock(h);
  void* b = GlobalLock(h);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GlobalUnlock(h), TRUE);   // one lock left
  EXPECT_EQ(GlobalUnlock(h), FALSE);  // now unlocked
  EXPECT_EQ(GlobalUnlock(h), FALSE);  // was not locked
  // A fixed block has no lock count.
  HGLOBAL f = GlobalAlloc(GPTR, 16);
  ASSERT_NE(GlobalLock(f), nullptr);
  EXPECT_EQ(GlobalUnlock(f), FALSE);
  GlobalFree(f);
  GlobalFree(h);
}

TEST(GlobalMem, ImpossibleSizesFailCleanly) {
  // The first two sizes would wrap round to a small number if bookkeeping bytes were added
  // unchecked. The other two do not wrap but are far too large to supply.
  for (SIZE_T bytes : {SIZE_MAX, SIZE_MAX - 8, SIZE_T(1) << 50, SIZE_T(1) << 41}) {
    EXPECT_EQ(GlobalAlloc(GHND, bytes), nullptr) << bytes;
  }
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalReAlloc(h, SIZE_MAX, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(h), 8u);  // unchanged
  GlobalFree(h);
}

TEST(GlobalMem, NullHandleIsHarmless) {
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalUnlock(nullptr), FALSE);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMem, ReAllocKeepsContentAndZeroesTheGrowth) {
  HGLOBAL h = GlobalAlloc(GHND, 4);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  std::memcpy(p, "\x01\x02\x03\x04", 4);
  // Locked: the bytes cannot move under the caller's pointer.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), nullptr);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), SIZE_T(1) << 20);
  // The old pointer is stale once the block has been resized, so it is fetched again.
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "\x01\x02\x03\x04", 4), 0);
  // Samples the growth in steps of 4093 bytes; the steps miss the final byte, so that one is
  // checked separately.
  for (int i = 4; i < (1 << 20); i += 4093) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(p[(1 << 20) - 1], 0);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 2, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 2u);
  GlobalFree(h);
}

// Blocks of every size keep their alignment, and their bytes when the block
// is made smaller or larger (the bytes first live beside the block's record).
TEST(GlobalMem, AlignmentAndContentAcrossSizes) {
  // 4095 and 4096 stand on either side of the size from which the wider alignment is expected.
  for (SIZE_T bytes : {SIZE_T(1), SIZE_T(16), SIZE_T(1064), SIZE_T(4095), SIZE_T(4096), SIZE_T(640 * 480)}) {
    for (bool zeroed : {true, false}) {
      HGLOBAL h = zeroed ? GlobalAlloc(GHND, bytes) : GlobalAllocUnset(GMEM_MOVEABLE, bytes);
      ASSERT_NE(h, nullptr) << bytes;
      auto* p = static_cast<unsigned char*>(GlobalLock(h));
      const std::uintptr_t line = bytes >= 4096 ? 64 : 16;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % line, 0u) << bytes;
      // A block from GlobalAllocUnset has no promised content, so its bytes are not read before
      // they are written.
      if (zeroed) {
        for (SIZE_T i = 0; i < bytes; ++i) ASSERT_EQ(p[i], 0) << bytes << " at " << i;
      }
      for (SIZE_T i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
      GlobalUnlock(h);
      for (SIZE_T size : {bytes / 2 + 1, bytes * 3}) {
        ASSERT_EQ(GlobalReAlloc(h, size, GMEM_MOVEABLE), h) << bytes << " to " << size;
        p = static_cast<unsigned char*>(GlobalLock(h));
        // The second resize starts from the already shortened block. For 16 bytes the sizes are 9
        // and then 48, so the first 9 bytes are what must survive both.
        const SIZE_T kept = std::min(bytes / 2 + 1, bytes);
        for (SIZE_T i = 0; i < kept; ++i)
          ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7 + 1)) << bytes << " to " << size << " at " << i;
        GlobalUnlock(h);
      }
      EXPECT_EQ(GlobalFree(h), nullptr);
    }
  }
}
