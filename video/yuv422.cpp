#include "video/yuv422.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define YUV422_X86 1
#endif

namespace {

inline std::uint8_t Clip(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// One row of pixel pairs from pair 'first' on: the formula as it stands.
inline void PlainRow(const std::uint8_t* s, std::uint8_t* d, int pairs, int first, TYuv422Order order) {
  const int y0 = order == TYuv422Order::YUYV ? 0 : 1, c = 1 - y0;
  for (int i = first; i < pairs; ++i) {
    const std::uint8_t* p = s + 4 * i;
    std::uint8_t* o = d + 6 * i;
    const int u = p[c] - 128, v = p[c + 2] - 128;
    const int u1 = ((u << 7) + u) >> 6;
    const int rg = ((u << 1) + u + (v << 2) + (v << 1)) >> 3;
    const int v1 = ((v << 1) + v) >> 1;
    const int ya = p[y0], yb = p[y0 + 2];
    o[0] = Clip(ya + u1), o[1] = Clip(ya - rg), o[2] = Clip(ya + v1);
    o[3] = Clip(yb + u1), o[4] = Clip(yb - rg), o[5] = Clip(yb + v1);
  }
}

#ifdef YUV422_X86
struct alignas(16) TMasks {
  std::uint8_t m[3][3][16];
};

// 16 pixels a step in 16-bit lanes: every term fits (|129u| <= 16512), the
// shifts are the formula's arithmetic ones, and the unsigned saturating pack
// is its cut to 0..255. Then three byte shuffles per output vector
// interleave B, G and R.
__attribute__((target("ssse3"))) int Ssse3Row(const std::uint8_t* s, std::uint8_t* d, int pairs,
                                              TYuv422Order order) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF), bias = _mm_set1_epi16(128);
  const bool yuyv = order == TYuv422Order::YUYV;
  // Colours of 8 pixels from 16 source bytes, as 16-bit lanes.
  auto colours = [&](__m128i in, __m128i& b, __m128i& g, __m128i& r) {
    const __m128i y = yuyv ? _mm_and_si128(in, lowBytes) : _mm_srli_epi16(in, 8);
    const __m128i uv = _mm_sub_epi16(yuyv ? _mm_srli_epi16(in, 8) : _mm_and_si128(in, lowBytes), bias);
    // uv holds u0 v0 u1 v1 ...; each pixel of a pair takes its pair's u, v.
    const __m128i u = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, 0xA0), 0xA0);
    const __m128i v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, 0xF5), 0xF5);
    const __m128i u1 = _mm_srai_epi16(_mm_add_epi16(_mm_slli_epi16(u, 7), u), 6);
    const __m128i u3 = _mm_add_epi16(_mm_slli_epi16(u, 1), u);
    const __m128i v6 = _mm_add_epi16(_mm_slli_epi16(v, 2), _mm_slli_epi16(v, 1));
    const __m128i rg = _mm_srai_epi16(_mm_add_epi16(u3, v6), 3);
    const __m128i v1 = _mm_srai_epi16(_mm_add_epi16(_mm_slli_epi16(v, 1), v), 1);
    b = _mm_add_epi16(y, u1);
    g = _mm_sub_epi16(y, rg);
    r = _mm_add_epi16(y, v1);
  };
  // Byte k of output vector j takes channel (16j + k) % 3 of pixel
  // (16j + k) / 3; the other channels' shuffles put zero there (0x80).
  static const TMasks masks = [] {
    TMasks t{};
    for (int j = 0; j < 3; ++j)
      for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 16; ++k) {
          const int n = 16 * j + k;
          t.m[j][ch][k] = n % 3 == ch ? std::uint8_t(n / 3) : 0x80;
        }
    return t;
  }();
  int i = 0;
  for (; i + 8 <= pairs; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i + 16));
    __m128i ba, ga, ra, bc, gc, rc;
    colours(a, ba, ga, ra);
    colours(c, bc, gc, rc);
    const __m128i ch[3] = {_mm_packus_epi16(ba, bc), _mm_packus_epi16(ga, gc), _mm_packus_epi16(ra, rc)};
    for (int j = 0; j < 3; ++j) {
      __m128i out = _mm_setzero_si128();
      for (int k = 0; k < 3; ++k)
        out = _mm_or_si128(out, _mm_shuffle_epi8(ch[k], _mm_load_si128(reinterpret_cast<const __m128i*>(masks.m[j][k]))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 6 * i + 16 * j), out);
    }
  }
  return i;
}

// Four pixels a step: 12 bytes spread to 16, the fourth byte set. Each load
// reads 16 bytes, so the loop stops while 4 bytes past the step remain.
__attribute__((target("ssse3"))) int Ssse3Xrgb(const std::uint8_t* s, std::uint32_t* d, int width) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 6 <= width; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_shuffle_epi8(in, spread), alpha));
  }
  return x;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void Bgr24ToXrgb32(const std::uint8_t* src, std::uint32_t* dst, int width) {
  int x = 0;
#ifdef YUV422_X86
  if (HasSsse3()) x = Ssse3Xrgb(src, dst, width);
#endif
  for (const std::uint8_t* p = src + 3 * x; x < width; ++x, p += 3)
    dst[x] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

void Yuv422ToBgr24Plain(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, int width,
                        int height, TYuv422Order order) {
  for (int y = 0; y < height; ++y)
    PlainRow(src + srcStride * std::size_t(y), dst + std::size_t(width) * 3 * std::size_t(y), width / 2, 0, order);
}

bool Yuv422ToBgr24(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, int width, int height,
                   TYuv422Order order) {
  if (!src || !dst || width <= 0 || height <= 0 || width % 2 || srcStride < std::size_t(width) * 2) return false;
  const int pairs = width / 2;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = src + srcStride * std::size_t(y);
    std::uint8_t* d = dst + std::size_t(width) * 3 * std::size_t(y);
    int done = 0;
#ifdef YUV422_X86
    if (HasSsse3()) done = Ssse3Row(s, d, pairs, order);
#endif
    PlainRow(s, d, pairs, done, order);
  }
  return true;
}
