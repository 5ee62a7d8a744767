/*
 * Rewrites or converts pictures row by row through tables of row pointers. Loops marked
 * PIXEL_LOOPS leave the choice of vector width to the loader, while the gain and grey-to-colour
 * conversions have hand-written vector paths chosen at run time from the shared level gLevel and
 * the processor. Such a path handles whole blocks and returns the column it reached, and a scalar
 * loop finishes the row with the same results. GainFloatMatches has to approve a factor and offset
 * before GainRowsFloat is used with them.
 */
#include "core/image/pixelops.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/image/pixelloops.h"

namespace pixelops {

namespace {
// Read anew on each call of a function with a hand-written path, so a change takes effect from the
// next call; the PIXEL_LOOPS clones do not consult it.
TVectorLevel gLevel = TVectorLevel::Best;
#if defined(__x86_64__)
bool Has(const char* what) {
  if (gLevel == TVectorLevel::Plain) return false;
  if (gLevel == TVectorLevel::Baseline) return false;
  // Only the first letter counts: 'a' asks for AVX2, any other name for SSSE3. Both go beyond the
  // x86-64 baseline, which is why Baseline refuses them above.
  return what[0] == 'a' ? __builtin_cpu_supports("avx2") : __builtin_cpu_supports("ssse3");
}
#endif
}  // namespace

void SetVectorLevel(TVectorLevel level) { gLevel = level; }
TVectorLevel VectorLevel() { return gLevel; }
#if defined(__x86_64__)
bool UseAvx2() { return Has("avx2"); }
#else
bool UseAvx2() { return false; }
#endif

namespace {
// v < level as a byte comparison the vector units have: v <= level - 1.
// Levels at or below 0 hold for no byte, levels above 255 for every byte.
enum class TBelow { None, All, Some };
TBelow Classify(int level) {
  if (level <= 0) return TBelow::None;
  if (level > 255) return TBelow::All;
  return TBelow::Some;
}
}  // namespace

PIXEL_LOOPS void ThresholdRows(unsigned char* const* rows, int width, int height, int level,
                               unsigned char low, unsigned char high) {
  const TBelow kind = Classify(level);
  // Used only for TBelow::Some, where level - 1 lies in 0 .. 254. Level 100 gives top 99, so 99
  // becomes low and 100 becomes high. Level 300 would wrap to 43, but then the row is filled
  // without reading top.
  const unsigned char top = static_cast<unsigned char>(level - 1);
  for (int y = 0; y < height; ++y) {
    unsigned char* __restrict p = rows[y];
    if (kind != TBelow::Some) {
      std::memset(p, kind == TBelow::All ? low : high, static_cast<std::size_t>(width));
      continue;
    }
    for (int x = 0; x < width; ++x) p[x] = p[x] <= top ? low : high;
  }
}

// n counts bytes, not pixels, so a colour row needs three times its width.
PIXEL_LOOPS void InvertRows(unsigned char* const* rows, int n, int height) {
  for (int y = 0; y < height; ++y) {
    unsigned char* __restrict p = rows[y];
#pragma GCC unroll 4
    for (int x = 0; x < n; ++x) p[x] = static_cast<unsigned char>(255 - p[x]);
  }
}

void MapRows(unsigned char* const* rows, int width, int height, const unsigned char (&table)[256]) {
  for (int y = 0; y < height; ++y) {
    unsigned char* __restrict p = rows[y];
    // The pixel's byte is the index, and the 256 entries cover every value it can have, so no
    // range check is needed.
    for (int x = 0; x < width; ++x) p[x] = table[p[x]];
  }
}

namespace {
// The one formula of the float gain, shared by the check and the loop. The
// limits are taken on the integer, where the vector units have exact
// minimum and maximum; the check keeps |v| far below the int range.
inline unsigned char GainFloat(unsigned char p, float factor, float offset) {
  const float v = static_cast<float>(p) * factor + offset;
  // The cast drops the fraction towards zero: 10 x 1.5 + 0.7 = 15.7 gives 15. It comes before the
  // limits, so v must fit an int, since converting a larger float is undefined.
  int i = static_cast<int>(v);
  i = i > 0 ? i : 0;
  i = i < 255 ? i : 255;
  return static_cast<unsigned char>(i);
}
}  // namespace

bool GainFloatMatches(float factor, float offset, const unsigned char (&table)[256]) {
  // NaN, infinities and values beyond the int range stay with the table.
  const float bound = 1.0e9f;
  // Written as a negated "less than" because comparisons with NaN are false, so NaN is refused
  // too. The two bounds keep |p x factor + offset| below 2.0e9, which is inside int.
  if (!(std::fabs(factor) < bound / 256 && std::fabs(offset) < bound)) return false;
  // All 256 possible pixels are tried, so a match here holds for any picture.
  for (int p = 0; p < 256; ++p)
    if (GainFloat(static_cast<unsigned char>(p), factor, offset) != table[p]) return false;
  return true;
}

// The compiler vectorises the plain gain loop, but with masks around every
// conversion: about twice the instructions of the saturating packs, which
// give exactly the limits 0 and 255 of GainFloat (cvttps2dq truncates as the
// cast does, and the checked range keeps every value inside int).
#if defined(__x86_64__)
namespace {
// Gives the number of pixels done, a multiple of 32: a width of 70 returns 64 and leaves 6 to the
// caller. It may run only after Has("avx2") has said yes, as the instructions fault on other
// processors.
__attribute__((target("avx2"))) int GainAvx2(unsigned char* p, int width, float factor,
                                              float offset) {
  const __m256 f = _mm256_set1_ps(factor), o = _mm256_set1_ps(offset);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
    const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
    __m256i q[4];
    // The widening below reads just the low 8 bytes of its input, so the upper half of each 16 is
    // shifted down first.
    const __m128i parts[4] = {lo, _mm_srli_si128(lo, 8), hi, _mm_srli_si128(hi, 8)};
    for (int k = 0; k < 4; ++k) {
      const __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(parts[k]));
      // Multiply and add stay two steps, as in GainFloat. A fused step would round once instead of
      // twice and could differ from the values that were checked against the table.
      q[k] = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, f), o));
    }
    // packs work per 128-bit lane: put the 32 results back in order.
    const __m256i w01 = _mm256_packs_epi32(q[0], q[1]), w23 = _mm256_packs_epi32(q[2], q[3]);
    // Two saturating packs do the limiting: 70000 becomes 32767 and then 255, while -5 stays -5
    // and then becomes 0.
    const __m256i b = _mm256_packus_epi16(w01, w23);
    // After the packs the groups of four pixels start at 0, 8, 16, 24, 4, 12, 20, 28; this index
    // order brings them back to 0, 4, 8 and so on.
    const __m256i ordered = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x), ordered);
  }
  return x;
}

// The same steps for 16 pixels at a time. The registers have a single 128-bit lane, so the packs
// already leave the pixels in order.
int GainSse2(unsigned char* p, int width, float factor, float offset) {
  const __m128 f = _mm_set1_ps(factor), o = _mm_set1_ps(offset);
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    // Interleaving with zero bytes widens without sign, so 200 stays 200; the 16-bit step below
    // does the same.
    const __m128i w0 = _mm_unpacklo_epi8(bytes, zero), w1 = _mm_unpackhi_epi8(bytes, zero);
    const __m128i d[4] = {_mm_unpacklo_epi16(w0, zero), _mm_unpackhi_epi16(w0, zero),
                          _mm_unpacklo_epi16(w1, zero), _mm_unpackhi_epi16(w1, zero)};
    __m128i q[4];
    for (int k = 0; k < 4; ++k)
      q[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(d[k]), f), o));
    const __m128i b = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), b);
  }
  return x;
}
}  // namespace
#endif

void GainRowsFloat(unsigned char* const* rows, int width, int height, float factor, float offset) {
#if defined(__x86_64__)
  // SSE2 is part of x86-64 and needs no processor check, only a level above Plain.
  const bool avx2 = Has("avx2"), sse2 = gLevel != TVectorLevel::Plain;
#endif
  for (int y = 0; y < height; ++y) {
    unsigned char* __restrict p = rows[y];
    int x = 0;
#if defined(__x86_64__)
    if (avx2)
      x = GainAvx2(p, width, factor, offset);
    else if (sse2)
      x = GainSse2(p, width, factor, offset);
#endif
    // Finishes what the vector path left, or does the whole row when none ran.
    for (; x < width; ++x) p[x] = GainFloat(p[x], factor, offset);
  }
}

PIXEL_LOOPS void MarkBelowRows(const unsigned char* const* src, unsigned char* const* dst,
                               int width, int height, int stride, int border, int level,
                               unsigned char set) {
  // A negative border would start the columns left of the row.
  if (border < 0) border = 0;
  const TBelow kind = Classify(level);
  const unsigned char top = static_cast<unsigned char>(level - 1);
  const unsigned char all = kind == TBelow::All ? set : 0;
  const int x0 = border, x1 = width - border;  // the frame's columns x0 .. x1-1
  for (int y = 0; y < height; ++y) {
    unsigned char* __restrict t = dst[y];
    // Rows of the frame are cleared whole and their source is not read. The same happens when the
    // side frames meet: width 10 with border 5 gives x0 = x1 = 5.
    if (y < border || y >= height - border || x0 >= x1) {
      std::memset(t, 0, static_cast<std::size_t>(stride));
      continue;
    }
    const unsigned char* __restrict s = src[y];
    if (x0 > 0) std::memset(t, 0, static_cast<std::size_t>(x0));
    if (kind == TBelow::Some) {
      for (int x = x0; x < x1; ++x) t[x] = s[x] <= top ? set : 0;
    } else {
      std::memset(t + x0, all, static_cast<std::size_t>(x1 - x0));
    }
    // Clears the right frame and the filler in one go: width 10, border 2 and stride 12 clear
    // columns 8 .. 11.
    if (stride > x1) std::memset(t + x1, 0, static_cast<std::size_t>(stride - x1));
  }
}

// Widening one byte to three is a byte shuffle the compiler does not find
// (it builds the rows from many permutes); with SSSE3 it is three shuffles
// per 16 pixels.
#if defined(__x86_64__)
namespace {
__attribute__((target("ssse3"))) int GreyToColourSsse3(const unsigned char* s, unsigned char* d,
                                                       int width) {
  // Each entry names the grey byte to copy, three times per pixel. Pixels 5 and 10 straddle two
  // registers: m0 ends with one copy of 5 and m1 starts with the other two.
  const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i m2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int x = 0;
  // A block is taken only when 16 pixels remain, so the 48 bytes written end at or before 3 x
  // width.
  for (; x + 16 <= width; x += 16) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    __m128i* out = reinterpret_cast<__m128i*>(d + 3 * x);
    _mm_storeu_si128(out, _mm_shuffle_epi8(g, m0));
    _mm_storeu_si128(out + 1, _mm_shuffle_epi8(g, m1));
    _mm_storeu_si128(out + 2, _mm_shuffle_epi8(g, m2));
  }
  return x;
}
}  // namespace
#endif

void GreyToColourRows(const unsigned char* const* src, unsigned char* const* dst, int width,
                      int height, int stride, unsigned char filler) {
#if defined(__x86_64__)
  const bool ssse3 = Has("ssse3");
#endif
  for (int y = 0; y < height; ++y) {
    const unsigned char* __restrict s = src[y];
    unsigned char* __restrict d = dst[y];
    int x = 0;
#if defined(__x86_64__)
    if (ssse3) x = GreyToColourSsse3(s, d, width);
#endif
    for (; x < width; ++x) {
      const unsigned char v = s[x];
      d[3 * x] = v;
      d[3 * x + 1] = v;
      d[3 * x + 2] = v;
    }
    if (stride > width)
      std::memset(d + 3 * static_cast<std::size_t>(width), filler,
                  3 * static_cast<std::size_t>(stride - width));
  }
}

PIXEL_LOOPS void ColourToGreyRows(const unsigned char* const* src, unsigned char* const* dst,
                                  int width, int height, int stride, unsigned char filler) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* __restrict s = src[y];
    unsigned char* __restrict d = dst[y];
    for (int x = 0; x < width; ++x) {
      // The sum reaches 765 and so is formed wider than a byte. The division truncates as
      // TRGBPixel::GetGray does: 10 + 10 + 12 = 32 gives 10.
      const unsigned sum = static_cast<unsigned>(s[3 * x]) + s[3 * x + 1] + s[3 * x + 2];
      d[x] = static_cast<unsigned char>(sum / 3);
    }
    if (stride > width) std::memset(d + width, filler, static_cast<std::size_t>(stride - width));
  }
}

// n must not exceed rowBytes: the difference is unsigned and would wrap to a huge fill length.
// Source and target bytes must not overlap, as memcpy requires.
void CopyRows(const unsigned char* const* src, std::size_t offset, unsigned char* const* dst,
              std::size_t n, std::size_t rowBytes, int height, unsigned char filler) {
  for (int y = 0; y < height; ++y) {
    std::memcpy(dst[y], src[y] + offset, n);
    std::memset(dst[y] + n, filler, rowBytes - n);
  }
}

}  // namespace pixelops
