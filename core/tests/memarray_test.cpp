/*
 * Exercises containers that own one HGLOBAL block: a flat array, a matrix with row tables into it,
 * and a bitmap header with its palette. An access such as At or Lock locks the block and yields
 * its address. Copies and assignments are checked to leave each object with pointers into its own
 * block. Bitmap headers are read back as raw bytes at fixed offsets, so the layout is tested and
 * not just the accessors.
 */
#include "core/image/memarray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>

#include "core/image/rgbpixel.h"
#include "platform/ui/dialogs.h"

namespace {

// Copies the bytes out because reading through a cast pointer could break the aliasing and
// alignment rules. The caller must keep off + 4 inside the block.
std::int32_t I32(const unsigned char* p, int off) {
  std::int32_t v;
  std::memcpy(&v, p + off, 4);
  return v;
}
std::uint16_t U16(const unsigned char* p, int off) {
  std::uint16_t v;
  std::memcpy(&v, p + off, 2);
  return v;
}

TEST(MemArrary, EmptyArrayAndAllocOfZero) {
  TMemArrary<unsigned char> a(0);
  EXPECT_EQ(a.GetHandle(), nullptr);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.At(0), nullptr);  // no block: nothing to reach

  TMemArrary<TRGBPixel> b(5);
  // Bytes are elements times element size: 5 pixels of 3 bytes make 15.
  EXPECT_EQ(b.GetBytes(), 15u);
  HGLOBAL h = b.GetHandle();
  // Asking for nothing returns null but does not free: the old block and its count stay.
  EXPECT_EQ(b.Alloc(0), nullptr);
  EXPECT_EQ(b.GetCount(), 5);
  EXPECT_EQ(b.GetHandle(), h);
}

TEST(MemArrary, BlockIsZeroedLockedOnceAndStaysLocked) {
  TMemArrary<unsigned char> a(100);
  // Construction leaves the block unlocked; the At call below takes the lock.
  EXPECT_FALSE(a.IsLocked());
  unsigned char* p = a.At(0);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(a.At(7), p + 7);
  // One lock for any number of accesses: a single unlock releases it.
  EXPECT_EQ(GlobalUnlock(a.GetHandle()), FALSE);
  // Restores the lock released by hand above, so that Unlock has exactly one to give back.
  GlobalLock(a.GetHandle());
  a.Unlock();
  EXPECT_FALSE(a.IsLocked());
  // At locks again after an Unlock. The direct GlobalLock yields the same address for a block
  // already locked and adds a second lock, which the GlobalUnlock below takes off.
  EXPECT_EQ(a.At(1), static_cast<unsigned char*>(GlobalLock(a.GetHandle())) + 1);
  GlobalUnlock(a.GetHandle());
  a.Free();
  EXPECT_EQ(a.GetHandle(), nullptr);
  EXPECT_EQ(a.GetCount(), 0);
}

TEST(MemArrary, CopiesAreDeep) {
  TMemArrary<unsigned char> a(8);
  for (int i = 0; i < 8; ++i) *a.At(i) = static_cast<unsigned char>(i + 1);

  TMemArrary<unsigned char> copy(a);
  ASSERT_NE(copy.At(0), a.At(0));
  EXPECT_EQ(std::memcmp(copy.At(0), a.At(0), 8), 0);
  *copy.At(0) = 99;
  EXPECT_EQ(*a.At(0), 1);

  // Same size: the bytes go into the existing block.
  TMemArrary<unsigned char> same(8);
  HGLOBAL h = same.GetHandle();
  same.Assign(a);
  EXPECT_EQ(same.GetHandle(), h);
  EXPECT_EQ(*same.At(7), 8);

  // Other size: a new block of the source's count.
  TMemArrary<unsigned char> other(3);
  other.Assign(a);
  EXPECT_EQ(other.GetCount(), 8);
  EXPECT_EQ(std::memcmp(other.At(0), a.At(0), 8), 0);

  // From an empty source: no block.
  TMemArrary<unsigned char> empty(0);
  other.Assign(empty);
  EXPECT_EQ(other.GetHandle(), nullptr);
  EXPECT_EQ(other.GetCount(), 0);

  // Self-assignment must not drop the block before reading from it; element 3 still holds 3 + 1 =
  // 4.
  a.Assign(a);
  EXPECT_EQ(*a.At(3), 4);
}

TEST(MemMatrix, ResizeStorageKeepsShapeWithoutBlock) {
  TMemMatrix<unsigned char> m(0, 0);
  // Null here means an empty shape, not a failure: 3 * 0 elements need no block, yet rows and
  // stride are recorded.
  EXPECT_EQ(m.ResizeStorage(3, 0), nullptr);
  EXPECT_EQ(m.GetHandle(), nullptr);
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.GetRows(), 3);
  EXPECT_EQ(m.GetMatrixStride(), 0);

  EXPECT_NE(m.ResizeStorage(2, 4), nullptr);
  EXPECT_EQ(m.GetCount(), 8);
}

TEST(MemMatrix, RowTablesPointIntoTheBlock) {
  TMemMatrix<TRGBPixel> m(0, 0);
  m.Lock();
  EXPECT_EQ(m.TopDownRows(), nullptr);  // 0 rows: no tables

  m.ResizeStorage(3, 4);
  TRGBPixel* base = m.Lock();
  ASSERT_NE(base, nullptr);
  for (int i = 0; i < 3; ++i) {
    // The stride counts pixels, not bytes. With 3 rows of 4, the top-down entries are base, base +
    // 4 and base + 8, and the bottom-up table holds the same addresses in reverse.
    EXPECT_EQ(m.TopDownRows()[i], base + 4 * i);
    EXPECT_EQ(m.BottomUpRows()[i], base + 4 * (2 - i));
  }
}

TEST(MemMatrix, AssignOfSameShapeKeepsBlockAndTables) {
  TMemMatrix<unsigned char> src(0, 0), dst(0, 0);
  src.ResizeStorage(2, 4);
  std::memset(src.Lock(), 7, 8);
  dst.ResizeStorage(2, 4);
  unsigned char* base = dst.Lock();
  // Kept for comparison: row pointers a caller already holds must survive an assignment of the
  // same shape.
  unsigned char** table = dst.TopDownRows();

  dst.Assign(src);
  EXPECT_EQ(dst.Lock(), base);
  EXPECT_EQ(dst.TopDownRows(), table);
  EXPECT_EQ(dst.TopDownRows()[1][3], 7);

  // Another shape: a new block, tables rebuilt on the next access.
  TMemMatrix<unsigned char> wide(0, 0);
  wide.ResizeStorage(3, 8);
  // Index 8 is row 1, column 0 at a stride of 8, the element read back through the row table
  // below.
  wide.Lock()[8] = 5;
  dst.Assign(wide);
  EXPECT_EQ(dst.GetRows(), 3);
  EXPECT_EQ(dst.GetMatrixStride(), 8);
  unsigned char* nb = dst.Lock();
  EXPECT_EQ(dst.TopDownRows()[1], nb + 8);
  EXPECT_EQ(dst.TopDownRows()[1][0], 5);

  // A copy builds its own tables.
  TMemMatrix<unsigned char> copy(dst);
  // Has to be checked before Lock, since the tables are null until the first access builds them.
  EXPECT_EQ(copy.TopDownRows(), nullptr);
  EXPECT_EQ(copy.Lock()[8], 5);
  EXPECT_NE(copy.TopDownRows()[1], dst.TopDownRows()[1]);
}

TEST(MemMatrix, AnOverflowingShapeFailsLikeAnAllocation) {
  TScriptedDialogsScope script;
  // The answer must be scripted before the resize, which reports its failure in a message box.
  script->ExpectMessageBox(IDOK);
  TMemMatrix<TRGBPixel> m(0, 0);
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would pass for an empty shape. At 3
  // bytes a pixel the full product is 12884901888, the figure in the message.
  EXPECT_EQ(m.ResizeStorage(65536, 65536), nullptr);
  EXPECT_EQ(m.GetHandle(), nullptr);
  EXPECT_EQ(m.Lock(), nullptr);
  // The Lock on the missing block adds no second message.
  ASSERT_EQ(script->Calls().size(), 1u);
  const auto& call = script->LastCall();
  EXPECT_EQ(call.Caption, "Memory Error");
  EXPECT_EQ(call.Text, "Memory free 1048576 Bs\nCan not alloc  12884901888 Bs");
  EXPECT_EQ(call.Flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
  // The rows stay as asked; their table entries reach nothing.
  EXPECT_EQ(m.GetRows(), 65536);
  EXPECT_EQ(m.TopDownRows()[0], nullptr);
}

// One SetInfo call and the header it must give. The width is rounded up to a multiple of 4 pixels;
// the size is that width times the unsigned height times the bytes per pixel, so 5 x -3 at 24 bits
// gives 8 * 3 * 3 = 72.
struct THeadCase {
  int width, height, bits;
  int wantWidth;
  std::uint32_t wantSize;
  bool palette;
};

TEST(BmpHead, SetInfoWritesTheHeader) {
  const THeadCase cases[] = {
      {5, -3, 8, 8, 24, true},
      {5, -3, 24, 8, 72, false},
      {4, 2, 24, 4, 24, false},
      {1, -1, 8, 4, 4, true},
  };
  for (const auto& c : cases) {
    TBmpHead h(0, 0, 8);
    h.SetInfo(c.width, c.height, c.bits);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(h.GetInfo());
    ASSERT_NE(p, nullptr);
    // 40 header bytes plus 256 palette entries of 4 bytes, at either bit depth.
    EXPECT_EQ(h.GetCount(), 1064);
    EXPECT_EQ(I32(p, 0), 40);
    EXPECT_EQ(I32(p, 4), c.wantWidth) << c.width;
    // The height keeps its sign because that tells the row order; only the image size drops it.
    EXPECT_EQ(I32(p, 8), c.height);
    EXPECT_EQ(U16(p, 12), 1);
    EXPECT_EQ(U16(p, 14), c.bits);
    EXPECT_EQ(I32(p, 16), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(I32(p, 20)), c.wantSize) << c.width << "x" << c.height;
    for (int off = 24; off < 40; off += 4) EXPECT_EQ(I32(p, off), 0);
    const unsigned char* pal = p + 40;
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(h.GetPalette()), pal);
    // At 8 bits the palette is a grey ramp; at 24 bits its room stays in the block but is zeroed.
    if (c.palette) {
      for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pal[4 * i], i);
        ASSERT_EQ(pal[4 * i + 1], i);
        ASSERT_EQ(pal[4 * i + 2], i);
        ASSERT_EQ(pal[4 * i + 3], 0);
      }
    } else {
      for (int i = 0; i < 1024; ++i) ASSERT_EQ(pal[i], 0) << i;
    }
  }
}

TEST(BmpHead, EmptySizesMakeNoBlock) {
  // A negative width counts as empty, unlike a negative height, which means top-down rows.
  const int sizes[][2] = {{0, 10}, {10, 0}, {0, 0}, {-8, 10}};
  for (const auto& s : sizes) {
    TBmpHead h(s[0], s[1], 8);
    EXPECT_EQ(h.GetHandle(), nullptr) << s[0] << "x" << s[1];
    EXPECT_FALSE(h.IsBottomUp());
  }
}

TEST(BmpHead, IsBottomUpOnlyForAPositiveHeight) {
  EXPECT_FALSE(TBmpHead(4, -4, 8).IsBottomUp());
  EXPECT_TRUE(TBmpHead(4, 4, 8).IsBottomUp());
  TBmpHead zeroed;
  zeroed.GetInfo();  // a zeroed block: height 0
  EXPECT_NE(zeroed.GetHandle(), nullptr);
  EXPECT_FALSE(zeroed.IsBottomUp());
}

// A freed header block is kept for the thread's next header: the next one
// starts zeroed all the same, and a thread that ends leaves none behind
// (the leak check of the sanitizer build sees a block kept past it).
TEST(BmpHeadThread, AKeptHeaderBlockStartsZeroedAndEndsWithItsThread) {
  // A new thread has no header block kept from other tests, and join returns only after its
  // thread-local objects are destroyed.
  std::thread([] {
    { TBmpHead grey(8, 8, 8); }
    // The header before this one filled its block with sizes and a grey ramp, so leftover bytes
    // would show.
    TBmpHead next;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(next.GetInfo());
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < TBmpHead::BlockBytes; ++i) ASSERT_EQ(p[i], 0) << i;
    { TBmpHead colour(8, 8, 24); }
    TBmpHead last(4, 4, 24);
    EXPECT_EQ(last.GetPalette()[200].rgbGreen, 0);
  }).join();
}

TEST(BmpHead, CopyHasItsOwnPalette) {
  TBmpHead src(5, -3, 8);
  TBmpHead copy(src);
  // The palette pointer must be derived from the copy's own block; one taken over from the source
  // would dangle once the source is gone.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(copy.GetPalette()),
            reinterpret_cast<unsigned char*>(copy.GetInfo()) + 40);
  EXPECT_NE(copy.GetPalette(), src.GetPalette());
  EXPECT_EQ(std::memcmp(copy.GetInfo(), src.GetInfo(), 1064), 0);

  TBmpHead assigned;
  assigned.Assign(src);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(assigned.GetPalette()),
            reinterpret_cast<unsigned char*>(assigned.GetInfo()) + 40);
  EXPECT_FALSE(assigned.IsBottomUp());
  EXPECT_EQ(assigned.GetInfo()->bmiHeader.biWidth, 8);
}

}  // namespace
