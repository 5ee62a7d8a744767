// The live picture's conversions at camera sizes beside OpenCV's on one
// thread: YUYV to 24-bit BGR (ours, libv4lconvert's, cv::cvtColor with
// COLOR_YUV2BGR_YUYV; ours gives libv4lconvert's bytes, OpenCV rounds
// otherwise) and 24-bit BGR to the panel's 32-bit pixels (ours,
// COLOR_BGR2BGRA). The whole path per frame is bench_video_camera's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <libv4lconvert.h>
#include <libv4l-plugin.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "video/tests/fakev4l2.h"
#include "video/yuv422.h"

namespace {
// Two bytes per pixel, filled by a multiplicative hash of the index so that each run sees the same
// varied bytes. The conversion keeps bits 24 to 31 of the product: index 1 gives 158, index 2
// gives 60.
std::vector<std::uint8_t> Yuyv(int w, int h) {
  std::vector<std::uint8_t> f(std::size_t(w) * std::size_t(h) * 2);
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = std::uint8_t(i * 2654435761u >> 24);
  return f;
}
int W(const benchmark::State& s) { return int(s.range(0)); }
int H(const benchmark::State& s) { return int(s.range(1)); }
// Reports pixels as items, 307200 per pass at 640 x 480. It is called after the loop, when the
// iteration count is final.
void Pixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void BM_YuyvToBgr_Ours(benchmark::State& state) {
  const auto src = Yuyv(W(state), H(state));
  std::vector<std::uint8_t> dst(std::size_t(W(state)) * H(state) * 3);
  for (auto _ : state) {
    // The second argument is the source row length in bytes, 5184 for a width of 2592.
    Yuv422ToBgr24(src.data(), std::size_t(W(state)) * 2, dst.data(), W(state), H(state), TYuv422Order::YUYV);
    benchmark::DoNotOptimize(dst.data());
  }
  Pixels(state);
}

void BM_YuyvToBgr_OpenCV(benchmark::State& state) {
  // The thread setting holds for the whole process and keeps the comparison to one thread.
  cv::setNumThreads(1);
  auto src = Yuyv(W(state), H(state));
  // This Mat only wraps the vector's memory, so src must outlive it and must not be resized.
  const cv::Mat in(H(state), W(state), CV_8UC2, src.data());
  // Size and type already match the result, so cvtColor reuses this memory and no allocation falls
  // into the timing.
  cv::Mat out(H(state), W(state), CV_8UC3);
  for (auto _ : state) {
    cv::cvtColor(in, out, cv::COLOR_YUV2BGR_YUYV);
    benchmark::DoNotOptimize(out.data);
  }
  Pixels(state);
}

// priv is the fake device handed to v4lconvert_create_with_dev_ops; the converter's device calls
// come back through here and Read.
int Ioctl(void* priv, int fd, unsigned long request, void* arg) {
  return static_cast<TV4L2System*>(priv)->Ioctl(fd, request, arg);
}
ssize_t Read(void* priv, int fd, void* buffer, size_t n) {
  return static_cast<TV4L2System*>(priv)->Read(fd, buffer, n);
}
// Writing is refused, as the conversion only needs queries and reads.
ssize_t Write(void*, int, const void*, size_t) { return -1; }

void BM_YuyvToBgr_Libv4lconvert(benchmark::State& state) {
  TFakeV4L2 fake;
  fake.Width = std::uint32_t(W(state));
  fake.Height = std::uint32_t(H(state));
  const int fd = fake.Open("/dev/video0", O_RDWR);
  libv4l_dev_ops ops{};
  ops.ioctl = Ioctl;
  ops.read = Read;
  ops.write = Write;
  // The descriptor must be open by now, and both the fake and ops must stay alive until the
  // converter is destroyed.
  v4lconvert_data* convert = v4lconvert_create_with_dev_ops(fd, &fake, &ops);
  v4l2_format from{};
  from.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  from.fmt.pix.width = fake.Width;
  from.fmt.pix.height = fake.Height;
  from.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
  from.fmt.pix.field = V4L2_FIELD_NONE;
  from.fmt.pix.bytesperline = fake.Width * 2;
  from.fmt.pix.sizeimage = fake.Width * 2 * fake.Height;
  // Copying keeps size and field equal on both sides; only the values that depend on the pixel
  // format change. At 2592 x 1944 a row becomes 7776 bytes and the picture 15116544.
  v4l2_format to = from;
  to.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  to.fmt.pix.bytesperline = fake.Width * 3;
  to.fmt.pix.sizeimage = fake.Width * 3 * fake.Height;
  auto src = Yuyv(W(state), H(state));
  std::vector<std::uint8_t> dst(to.fmt.pix.sizeimage);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        v4lconvert_convert(convert, &from, &to, src.data(), int(src.size()), dst.data(), int(dst.size())));
  // The converter goes before the descriptor it was created on is closed.
  v4lconvert_destroy(convert);
  fake.Close(fd);
  Pixels(state);
}

void BM_BgrToPanel_Ours(benchmark::State& state) {
  std::vector<std::uint8_t> src(std::size_t(W(state)) * H(state) * 3, 90);
  std::vector<std::uint32_t> dst(std::size_t(W(state)) * H(state));
  for (auto _ : state) {
    // Converts row by row, with the source offset in bytes and the target offset in pixels: at
    // width 640, row 1 starts at byte 1920 and pixel 640.
    for (int y = 0; y < H(state); ++y)
      Bgr24ToXrgb32(&src[std::size_t(y) * W(state) * 3], &dst[std::size_t(y) * W(state)], W(state));
    benchmark::DoNotOptimize(dst.data());
  }
  Pixels(state);
}

void BM_BgrToPanel_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  // The same constant grey as in the other panel benchmark, so both convert equal input.
  cv::Mat in(H(state), W(state), CV_8UC3, cv::Scalar(90, 90, 90));
  cv::Mat out(H(state), W(state), CV_8UC4);
  for (auto _ : state) {
    cv::cvtColor(in, out, cv::COLOR_BGR2BGRA);
    benchmark::DoNotOptimize(out.data);
  }
  Pixels(state);
}
}  // namespace

// Expands to calls chained onto the registration; the two Args become range(0) and range(1), width
// and height.
#define SIZES ->Args({640, 480})->Args({2592, 1944})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_YuyvToBgr_Ours) SIZES;
BENCHMARK(BM_YuyvToBgr_OpenCV) SIZES;
BENCHMARK(BM_YuyvToBgr_Libv4lconvert) SIZES;
BENCHMARK(BM_BgrToPanel_Ours) SIZES;
BENCHMARK(BM_BgrToPanel_OpenCV) SIZES;
