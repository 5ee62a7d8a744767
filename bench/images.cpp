// Per-frame image work on camera-sized pictures: point operations, crops,
// morphology, grey/colour conversion and the picture files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/image/bmp24.h"
#include "core/image/img.h"

namespace {

// Times picture operations on synthetic frames at two camera sizes, for grey (TImg) and colour
// (TBmp24) pictures. Noise builds the same input on every run from a fixed seed, and the
// registrations at the end pass width, height and, for morphology, a radius through state.range.
// Pictures are built before the timed loop, so only the operation is measured, with pixel
// throughput set after it for all but the crop. The file benchmarks share one temporary name per
// extension and remove the file when their loop ends.
template <class Image>
Image Noise(int w, int h) {
  Image img(w, h, 0);
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Smooth shapes with a little noise, like a backlit part.
      const int v = ((x / 40 + y / 30) % 2) * 180 + static_cast<int>(rng() % 50);
      // v is 0 to 49 in dark blocks and 180 to 229 in bright ones, so no channel passes 255.
      img.SetPixel(x, y, TRGBPixel(v, (v * 3) / 4, v / 2));
    }
  return img;
}

// The large frame has 5,038,848 pixels against 307,200, so an operation linear in pixels should
// take about 16 times as long.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480});
  b->Args({2592, 1944});
}
// Six runs per picture type; the radius is the third argument, read as range(2).
void SizesAndRadii(benchmark::internal::Benchmark* b) {
  for (int r : {1, 5, 10}) {
    b->Args({640, 480, r});
    b->Args({2592, 1944, r});
  }
}

// Counts width times height per pass, whatever the pixel type, so grey and colour rates compare
// pixel for pixel, not byte for byte.
template <class Image>
void SetPixelsProcessed(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

template <class Image>
void BM_Threshold(benchmark::State& state) {
  Image img = Noise<Image>(state.range(0), state.range(1));
  for (auto _ : state) {
    img.Threshold(128, TRGBPixel(0), TRGBPixel(255));
    // Makes the compiler treat the written pixels as observed, so it can't drop the work.
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed<Image>(state);
}

template <class Image>
void BM_ThresholdInto(benchmark::State& state) {
  Image img = Noise<Image>(state.range(0), state.range(1));
  // Declared outside the loop, so every pass writes into the same target object.
  TImg target;
  for (auto _ : state) {
    img.ThresholdInto(128, &target, 0);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed<Image>(state);
}

template <class Image>
void BM_Invert(benchmark::State& state) {
  Image img = Noise<Image>(state.range(0), state.range(1));
  for (auto _ : state) {
    img.Invert();
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed<Image>(state);
}

template <class Image>
void BM_Gain(benchmark::State& state) {
  const Image src = Noise<Image>(state.range(0), state.range(1));
  // The first pass needs this copy, since the reset in the loop comes after the gain.
  Image img = src;
  for (auto _ : state) {
    img.Gain(1.2, 10);
    state.PauseTiming();
    img = src;  // keep the values from saturating
    state.ResumeTiming();
  }
  SetPixelsProcessed<Image>(state);
}

template <class Image>
void BM_Crop(benchmark::State& state) {
  Image img = Noise<Image>(state.range(0), state.range(1));
  // Takes the middle quarter of the area: for 640x480, a 320x240 part from (160, 120).
  const int w = state.range(0) / 2, h = state.range(1) / 2;
  for (auto _ : state) {
    // The caller owns the cropped picture; freeing it at the end of each pass is part of the
    // measured time.
    std::unique_ptr<TImgPic> part(img.Crop(w / 2, h / 2, w, h));
    benchmark::DoNotOptimize(part.get());
  }
}

// Max picks dilation or erosion at compile time. Needs a third argument, so register it with
// SizesAndRadii, not Sizes.
template <class Image, bool Max>
void BM_Morphology(benchmark::State& state) {
  const Image src = Noise<Image>(state.range(0), state.range(1));
  Image img = src;
  for (auto _ : state) {
    if (Max)
      img.Dilate(static_cast<int>(state.range(2)));
    else
      img.Erode(static_cast<int>(state.range(2)));
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed<Image>(state);
}

void BM_RgbToGray(benchmark::State& state) {
  const TBmp24 src = Noise<TBmp24>(state.range(0), state.range(1));
  for (auto _ : state) {
    // The grey result is created and destroyed in every pass, unlike the colour target of
    // BM_GrayToRgb, which is kept between passes.
    TImg grey = RgbToGray(src);
    benchmark::DoNotOptimize(grey.Rows());
  }
  SetPixelsProcessed<TImg>(state);
}

void BM_GrayToRgb(benchmark::State& state) {
  const TImg src = Noise<TImg>(state.range(0), state.range(1));
  TBmp24 colour;
  for (auto _ : state) {
    GrayToRgb(colour, src);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed<TImg>(state);
}

// The process id keeps benchmark runs going on at the same time from sharing a file. ext includes
// the dot.
std::string BenchFile(const char* ext) {
  return (std::filesystem::temp_directory_path() /
          ("meskora_bench_" + std::to_string(getpid()) + ext))
      .string();
}

template <class Image>
void BM_Save(benchmark::State& state, const char* ext) {
  Image img = Noise<Image>(state.range(0), state.range(1));
  const std::string name = BenchFile(ext);
  for (auto _ : state) {
    // Each pass writes to the same name, so passes after the first replace an existing file.
    if (!img.SaveToFile(name)) state.SkipWithError("save failed");
  }
  std::filesystem::remove(name);
  SetPixelsProcessed<Image>(state);
}

template <class Image>
void BM_Load(benchmark::State& state, const char* ext) {
  const std::string name = BenchFile(ext);
  {
    Image img = Noise<Image>(state.range(0), state.range(1));
    if (!img.SaveToFile(name)) {
      state.SkipWithError("save failed");
      return;
    }
  }
  Image img;
  for (auto _ : state) {
    if (!img.LoadFromFile(name)) state.SkipWithError("load failed");
  }
  std::filesystem::remove(name);
  SetPixelsProcessed<Image>(state);
}

// Plain functions that fix the picture type and extension, because a registered benchmark here
// receives only the state.
void BM_SaveBmp_TImg(benchmark::State& s) { BM_Save<TImg>(s, ".bmp"); }
void BM_SaveBmp_TBmp24(benchmark::State& s) { BM_Save<TBmp24>(s, ".bmp"); }
void BM_LoadBmp_TImg(benchmark::State& s) { BM_Load<TImg>(s, ".bmp"); }
void BM_LoadBmp_TBmp24(benchmark::State& s) { BM_Load<TBmp24>(s, ".bmp"); }
void BM_SaveJpeg_TImg(benchmark::State& s) { BM_Save<TImg>(s, ".jpg"); }
void BM_SaveJpeg_TBmp24(benchmark::State& s) { BM_Save<TBmp24>(s, ".jpg"); }
void BM_LoadJpeg_TImg(benchmark::State& s) { BM_Load<TImg>(s, ".jpg"); }
void BM_LoadJpeg_TBmp24(benchmark::State& s) { BM_Load<TBmp24>(s, ".jpg"); }

}  // namespace

BENCHMARK_TEMPLATE(BM_Threshold, TImg)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Threshold, TBmp24)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_ThresholdInto, TImg)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_ThresholdInto, TBmp24)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Invert, TImg)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Invert, TBmp24)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Gain, TImg)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Gain, TBmp24)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Crop, TImg)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Crop, TBmp24)->Apply(Sizes);
// The explicit name replaces one that would show only true or false for the operation.
BENCHMARK_TEMPLATE(BM_Morphology, TImg, true)->Apply(SizesAndRadii)->Name("BM_Dilate<TImg>");
BENCHMARK_TEMPLATE(BM_Morphology, TImg, false)->Apply(SizesAndRadii)->Name("BM_Erode<TImg>");
BENCHMARK_TEMPLATE(BM_Morphology, TBmp24, true)->Apply(SizesAndRadii)->Name("BM_Dilate<TBmp24>");
BENCHMARK_TEMPLATE(BM_Morphology, TBmp24, false)->Apply(SizesAndRadii)->Name("BM_Erode<TBmp24>");
BENCHMARK(BM_RgbToGray)->Apply(Sizes);
BENCHMARK(BM_GrayToRgb)->Apply(Sizes);
// File runs are reported in milliseconds; the in-memory ones above keep the library's default of
// nanoseconds.
BENCHMARK(BM_SaveBmp_TImg)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBmp_TBmp24)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBmp_TImg)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBmp_TBmp24)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJpeg_TImg)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJpeg_TBmp24)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg_TImg)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg_TBmp24)->Apply(Sizes)->Unit(benchmark::kMillisecond);
