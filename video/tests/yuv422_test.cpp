/*
 * Checks the conversion of packed 4:2:2 video to BGR24, and of BGR24 rows to 32-bit panel pixels,
 * in both byte orders where order matters. The expected values come from three sources: a few
 * triples worked out by hand, libv4lconvert run on the same bytes, and the plain version of the
 * routine. The first two settle the arithmetic; the third varies width, row padding and target
 * bounds, which the large fixed-size comparison does not. Pack builds the input for the first two,
 * and random bytes serve for the rest.
 */
#include "video/yuv422.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <libv4lconvert.h>
#include <libv4l-plugin.h>

#include <random>

#include "video/tests/fakev4l2.h"

namespace {
// Packed pixel pairs in either order.
std::vector<std::uint8_t> Pack(const std::vector<std::array<int, 4>>& pairs, TYuv422Order order) {
  std::vector<std::uint8_t> out;
  for (const auto& p : pairs) {  // y0, u, y1, v
    // The pair {1, 2, 3, 4} becomes bytes 1 2 3 4 in YUYV and 2 1 4 3 in UYVY; both pixels share
    // the one u and v.
    if (order == TYuv422Order::YUYV)
      out.insert(out.end(), {std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2]), std::uint8_t(p[3])});
    else
      out.insert(out.end(), {std::uint8_t(p[1]), std::uint8_t(p[0]), std::uint8_t(p[3]), std::uint8_t(p[2])});
  }
  return out;
}

// libv4lconvert passes back the priv pointer it was created with, so its device queries end in the
// fake and need no camera.
int FakeIoctl(void* priv, int fd, unsigned long request, void* arg) {
  return static_cast<TV4L2System*>(priv)->Ioctl(fd, request, arg);
}
ssize_t FakeRead(void* priv, int fd, void* buffer, size_t n) {
  return static_cast<TV4L2System*>(priv)->Read(fd, buffer, n);
}
// Reports failure whatever is written, so nothing reaches the fake this way.
ssize_t FakeWrite(void*, int, const void*, size_t) { return -1; }
}  // namespace

TEST(Yuv422, NamedPixelsByTheFormula) {
  // y, u, v -> b, g, r, worked out by hand from the integer formula.
  struct {
    // Results are clamped to 0..255. For {76, 85, 255}, u1 = (-43 * 129) >> 6 = -87, so blue is
    // -11 and becomes 0; v1 = (127 * 3) >> 1 = 190, so red is 266 and becomes 255.
    int y, u, v, b, g, r;
  } cases[] = {
      {128, 128, 128, 128, 128, 128},  // neutral chroma keeps the grey
      {76, 85, 255, 0, 0, 255},        // BT.601 red
      {0, 0, 0, 0, 144, 0},            // u1 = -258, rg = -144, v1 = -192
      {255, 255, 255, 255, 113, 255},  // u1 = 255, rg = 142, v1 = 190
      {100, 127, 129, 97, 100, 101},   // -129 >> 6 = -3 (toward minus infinity), 3 >> 3 = 0, 3 >> 1 = 1
      {100, 129, 127, 102, 101, 98},   // 129 >> 6 = 2, -3 >> 3 = -1, -3 >> 1 = -2
  };
  for (TYuv422Order order : {TYuv422Order::YUYV, TYuv422Order::UYVY})
    for (const auto& c : cases) {
      // The trace number keeps three digits for each of u and v: {76, 85, 255} reads 76085255.
      SCOPED_TRACE(c.y * 1000000 + c.u * 1000 + c.v);
      // 20 pairs: through the vector steps and the plain tail.
      std::vector<std::array<int, 4>> pairs(20, {c.y, c.u, c.y, c.v});
      const auto src = Pack(pairs, order);
      std::vector<std::uint8_t> out(40 * 3);
      ASSERT_TRUE(Yuv422ToBgr24(src.data(), src.size(), out.data(), 40, 1, order));
      for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(out[3 * x], c.b) << x;
        EXPECT_EQ(out[3 * x + 1], c.g) << x;
        EXPECT_EQ(out[3 * x + 2], c.r) << x;
      }
    }
}

TEST(Yuv422, SameBytesAsLibv4lconvertForEveryYuvTriple) {
  // Rows of 256 pairs with Y0 = i and Y1 = 255 - i; each row one (U, V):
  // 16 frames of 4096 rows cover all 2^24 triples at both positions.
  constexpr int kWidth = 512, kRows = 4096;
  for (std::uint32_t fourcc : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY}) {
    const TYuv422Order order = fourcc == V4L2_PIX_FMT_YUYV ? TYuv422Order::YUYV : TYuv422Order::UYVY;
    TFakeV4L2 fake;
    // Set before the converter is created, because it asks the device for its formats at that
    // point.
    fake.Formats = {fourcc};
    fake.Width = kWidth;
    fake.Height = kRows;
    const int fd = fake.Open("/dev/video0", O_RDWR);
    libv4l_dev_ops ops{};
    ops.ioctl = FakeIoctl;
    ops.read = FakeRead;
    ops.write = FakeWrite;
    v4lconvert_data* convert = v4lconvert_create_with_dev_ops(fd, &fake, &ops);
    ASSERT_NE(convert, nullptr);
    v4l2_format from{};
    from.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    from.fmt.pix.width = kWidth;
    from.fmt.pix.height = kRows;
    from.fmt.pix.pixelformat = fourcc;
    from.fmt.pix.field = V4L2_FIELD_NONE;
    from.fmt.pix.bytesperline = kWidth * 2;
    from.fmt.pix.sizeimage = kWidth * 2 * kRows;
    from.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
    v4l2_format to = from;
    to.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    to.fmt.pix.bytesperline = kWidth * 3;
    to.fmt.pix.sizeimage = kWidth * 3 * kRows;
    std::vector<std::uint8_t> src(std::size_t(kWidth) * 2 * kRows), theirs(std::size_t(kWidth) * 3 * kRows),
        ours(theirs.size());
    for (int frame = 0; frame < 16; ++frame) {
      std::vector<std::array<int, 4>> pairs;
      pairs.reserve(std::size_t(kWidth / 2) * kRows);
      for (int row = 0; row < kRows; ++row) {
        // uv runs through all 65536 chroma pairs, low byte U and high byte V. Frame 1, row 5 gives
        // 4101 = 0x1005, so U = 5 and V = 16.
        const int uv = frame * kRows + row;
        for (int i = 0; i < kWidth / 2; ++i) pairs.push_back({i, uv & 0xFF, 255 - i, uv >> 8});
      }
      src = Pack(pairs, order);
      // The library returns the number of bytes written, so a short or failed conversion stops
      // here, before stale output could be compared.
      ASSERT_EQ(v4lconvert_convert(convert, &from, &to, src.data(), int(src.size()), theirs.data(), int(theirs.size())),
                int(theirs.size()));
      ASSERT_TRUE(Yuv422ToBgr24(src.data(), std::size_t(kWidth) * 2, ours.data(), kWidth, kRows, order));
      // A target row is 1536 bytes, which turns the reported offset into a position: byte 3077 is
      // row 2, pixel 1, red.
      ASSERT_TRUE(ours == theirs) << "frame " << frame << ", first difference at byte "
                                  << std::mismatch(ours.begin(), ours.end(), theirs.begin()).first - ours.begin();
    }
    // The converter was created on fd, so it goes before fd is closed.
    v4lconvert_destroy(convert);
    fake.Close(fd);
  }
}

TEST(Yuv422, EveryWidthAndStrideMatchesThePlainFormula) {
  // A fixed seed repeats the same bytes on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  // The small widths sit on and just beside 16, 32 and 64, where a block loop hands over to its
  // tail.
  for (int width : {2, 4, 14, 16, 18, 30, 32, 34, 62, 64, 66, 2592}) {
    for (std::size_t pad : {std::size_t(0), std::size_t(6)}) {
      SCOPED_TRACE(std::to_string(width) + " +" + std::to_string(pad));
      const int height = 3;
      const std::size_t stride = std::size_t(width) * 2 + pad;
      std::vector<std::uint8_t> src(stride * height);
      // The padding is random too, so taking it for pixels would change the following rows.
      for (auto& b : src) b = std::uint8_t(random());
      // The target has a guard past its rows that must stay untouched.
      std::vector<std::uint8_t> fast(std::size_t(width) * 3 * height + 16, 0xA5), plain(fast);
      for (TYuv422Order order : {TYuv422Order::YUYV, TYuv422Order::UYVY}) {
        ASSERT_TRUE(Yuv422ToBgr24(src.data(), stride, fast.data(), width, height, order));
        Yuv422ToBgr24Plain(src.data(), stride, plain.data(), width, height, order);
        // Comparing whole vectors includes the 16 guard bytes, so an overrun by just one of the
        // two routines shows.
        EXPECT_TRUE(fast == plain);
      }
    }
  }
  std::vector<std::uint8_t> buf(64);
  // A stride of 6 is enough for three pixels, leaving the odd width as the only reason to refuse.
  EXPECT_FALSE(Yuv422ToBgr24(buf.data(), 6, buf.data(), 3, 1, TYuv422Order::YUYV));   // odd width
  EXPECT_FALSE(Yuv422ToBgr24(buf.data(), 2, buf.data(), 2, 1, TYuv422Order::YUYV));   // stride short of a row
  EXPECT_FALSE(Yuv422ToBgr24(buf.data(), 4, buf.data(), 2, 0, TYuv422Order::YUYV));
  EXPECT_FALSE(Yuv422ToBgr24(nullptr, 4, buf.data(), 2, 1, TYuv422Order::YUYV));
}

TEST(Yuv422, PanelRowsMatchThePlainPacking) {
  std::mt19937 random(11);
  // Odd widths count here, since each pixel stands alone instead of sharing chroma with a
  // neighbour.
  for (int width = 1; width <= 40; ++width) {
    SCOPED_TRACE(width);
    std::vector<std::uint8_t> src(std::size_t(width) * 3);
    for (auto& b : src) b = std::uint8_t(random());
    std::vector<std::uint32_t> out(std::size_t(width) + 4, 0x12345678u);
    Bgr24ToXrgb32(src.data(), out.data(), width);
    // Blue 1, green 2, red 3 must give 0xFF030201: the top byte is always 0xFF.
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(out[std::size_t(x)], 0xFF000000u | std::uint32_t(src[3 * x + 2]) << 16 |
                                         std::uint32_t(src[3 * x + 1]) << 8 | src[3 * x]) << x;
    // The four words past the row must keep their fill, even when the width leaves a partial
    // block.
    for (std::size_t x = std::size_t(width); x < out.size(); ++x) EXPECT_EQ(out[x], 0x12345678u);
  }
}
