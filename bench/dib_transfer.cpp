// Picture transfers at camera size (2592 x 1944): the paths every grabbed
// or loaded image takes between the images and the bitmaps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"
#include "platform/vcl/jpeg.h"
#include "platform/win32/bmpfile.h"

namespace {

constexpr int kW = 2592, kH = 1944;

// The negative height stores the rows from the top down. The bytes repeat every 256 and shift by
// one every 4096: byte 1 is 7, byte 4096 is 1. The caller owns the handle and must delete it or
// hand it on.
HBITMAP Camera(int bits) {
  HBITMAP h = NewDib(kW, -kH, bits);
  std::uint8_t* p = h->Bits();
  for (std::size_t i = 0; i < h->SizeInBytes(); ++i) p[i] = std::uint8_t(i * 7 + (i >> 12));
  return h;
}

void GetDIBitsColourToGrey(benchmark::State& state) {
  HBITMAP h = Camera(24);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> out(std::size_t(kW) * kH);
  for (auto _ : state) benchmark::DoNotOptimize(GetDIBits(nullptr, h, 0, kH, out.data(), &info, DIB_RGB_COLORS));
  DeleteObject(h);
}
BENCHMARK(GetDIBitsColourToGrey)->Unit(benchmark::kMillisecond);

void GetDIBitsColourFlipped(benchmark::State& state) {
  HBITMAP h = Camera(24);
  BITMAPINFO info{};
  // The positive height asks for rows from the bottom up while the source runs from the top down,
  // so the rows are reversed with no change of depth.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // DIB rows are padded to 4 bytes; 2592 * 3 = 7776 is already a multiple of 4, so this size is
  // exact.
  std::vector<std::uint8_t> out(std::size_t(kW) * 3 * kH);
  for (auto _ : state) benchmark::DoNotOptimize(GetDIBits(nullptr, h, 0, kH, out.data(), &info, DIB_RGB_COLORS));
  DeleteObject(h);
}
BENCHMARK(GetDIBitsColourFlipped)->Unit(benchmark::kMillisecond);

void CopyRectGreyToColour(benchmark::State& state) {
  TBitmap grey, colour;
  // The bitmap takes the handle over, so it is not deleted here.
  grey.SetHandle(Camera(8));
  colour.SetSize(kW, kH);
  // Both rectangles have the same size, which keeps scaling out of the measurement.
  for (auto _ : state) colour.Canvas()->CopyRect(Rect(0, 0, kW, kH), grey.Canvas(), Rect(0, 0, kW, kH));
}
BENCHMARK(CopyRectGreyToColour)->Unit(benchmark::kMillisecond);

void StretchDrawHalfSize(benchmark::State& state) {
  TBitmap source, target;
  source.SetHandle(Camera(24));
  target.SetSize(kW / 2, kH / 2);
  // The target is 1296 x 972, one pixel for every four of the source.
  for (auto _ : state) target.Canvas()->StretchDraw(Rect(0, 0, kW / 2, kH / 2), &source);
}
BENCHMARK(StretchDrawHalfSize)->Unit(benchmark::kMillisecond);

void BmpEncodeDecode(benchmark::State& state) {
  HBITMAP h = Camera(24);
  for (auto _ : state) {
    const auto bytes = EncodeBmp(h);
    std::string why;
    // Each decoded picture holds about 15 MB, so it is released in every pass, and that release is
    // timed too.
    DeleteObject(DecodeBmp(bytes.data(), bytes.size(), &why));
  }
  DeleteObject(h);
}
BENCHMARK(BmpEncodeDecode)->Unit(benchmark::kMillisecond);

void JpegDecode(benchmark::State& state) {
  HBITMAP h = Camera(24);
  std::vector<std::uint8_t> bytes;
  std::string why;
  // Encoded once before the loop, so only decoding is timed; the bitmap is no longer needed once
  // the bytes exist.
  EncodeJpeg(h, 90, &bytes, &why);
  DeleteObject(h);
  for (auto _ : state) DeleteObject(DecodeJpeg(bytes.data(), bytes.size(), &why));
}
BENCHMARK(JpegDecode)->Unit(benchmark::kMillisecond);

}  // namespace
