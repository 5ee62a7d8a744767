#include "core/image/morphology.h"

#include "core/image/pixelloops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// Running extremum of van Herk and Gil-Werman over windows of k = 2r + 1
// positions: per block of k positions one prefix and one suffix extremum;
// every window is then covered by the suffix of one block and the prefix of
// the next, so each output costs about three operations whatever r is.
//
// This form runs down the rows of a picture: a position is a whole row of
// 'lanes' keys, src(j) gives row j of the input (0 <= j < n), and
// emit(x, a, b) receives output row x (0 <= x < outCount), the extremum of
// the input rows j in [x - 2r, x] that exist, as op(a, b) lane by lane, or
// a alone when b is null (the caller merges them where it stores the row).
// Every input row is read once, before any output row of a lower block is
// emitted, so src may serve rows of the picture that emit is overwriting
// above them. Only four blocks of rows are held at a time, and every access
// runs along rows.
template <class K, class Op, class Src, class Emit>
void RunningExtremumRows(int n, int r, int lanes, int outCount, K identity, Op op, Src src,
                         Emit emit) {
  const int k = 2 * r + 1;
  const size_t L = static_cast<size_t>(lanes);
  std::vector<K> none(L, identity), preCur(k * L), sufCur(k * L), preNext(k * L), sufNext(k * L);
  std::vector<const K*> in(static_cast<size_t>(k));
  // Input row t of the sequence padded with 2r identity rows in front.
  auto input = [&](int t) -> const K* {
    const int j = t - 2 * r;
    return j >= 0 && j < n ? src(j) : none.data();
  };
  // The prefix and suffix extrema of the block of padded rows b0 .. b0+k-1.
  // Its rows are read here only, one block ahead of the output rows.
  auto block = [&](int b0, std::vector<K>& pre, std::vector<K>& suf) {
    for (int i = 0; i < k; ++i) in[i] = input(b0 + i);
    std::memcpy(pre.data(), in[0], sizeof(K) * L);
    for (int i = 1; i < k; ++i) {
      const K* __restrict a = in[i];
      const K* __restrict q = &pre[(i - 1) * L];
      K* __restrict p = &pre[i * L];
      for (size_t l = 0; l < L; ++l) p[l] = op(a[l], q[l]);
    }
    std::memcpy(&suf[(k - 1) * L], in[k - 1], sizeof(K) * L);
    for (int i = k - 2; i >= 0; --i) {
      const K* __restrict a = in[i];
      const K* __restrict q = &suf[(i + 1) * L];
      K* __restrict p = &suf[i * L];
      for (size_t l = 0; l < L; ++l) p[l] = op(a[l], q[l]);
    }
  };
  block(0, preCur, sufCur);
  for (int b0 = 0; b0 < outCount; b0 += k) {
    block(b0 + k, preNext, sufNext);
    // Output x = b0 + i covers the padded rows x .. x + 2r: the suffix from
    // row i of this block and the prefix up to row i - 1 of the next block
    // (for i = 0 the window is this block alone).
    emit(b0, &preCur[(k - 1) * L], static_cast<const K*>(nullptr));
    for (int i = 1; i < k && b0 + i < outCount; ++i)
      emit(b0 + i, static_cast<const K*>(&sufCur[i * L]), static_cast<const K*>(&preNext[(i - 1) * L]));
    std::swap(preCur, preNext);
    std::swap(sufCur, sufNext);
  }
}

// The same for one key per position, on a padded copy of the input: the
// tight form the horizontal passes run for every row.
template <class K, class Op>
void RunningExtremum1(const K* in, int n, int r, int outCount, K identity, Op op, K* out,
                      std::vector<K>& buf) {
  const int k = 2 * r + 1;
  const int total = n + 4 * r;
  const int padded = (total + k - 1) / k * k;
  buf.resize(static_cast<size_t>(padded) * 3);
  K* a = buf.data();
  K* pre = a + padded;
  K* suf = pre + padded;
  std::fill(a, a + 2 * r, identity);
  std::memcpy(a + 2 * r, in, sizeof(K) * n);
  std::fill(a + 2 * r + n, a + padded, identity);
  for (int b0 = 0; b0 < padded; b0 += k) {
    K m = a[b0];
    pre[b0] = m;
    for (int t = b0 + 1; t < b0 + k; ++t) pre[t] = m = op(a[t], m);
    m = a[b0 + k - 1];
    suf[b0 + k - 1] = m;
    for (int t = b0 + k - 2; t >= b0; --t) suf[t] = m = op(a[t], m);
  }
  const K* pre2 = pre + 2 * r;
  for (int x = 0; x < outCount; ++x) out[x] = op(suf[x], pre2[x]);
}

struct TMax {
  template <class K>
  K operator()(K a, K b) const { return a < b ? b : a; }
};
struct TMin {
  template <class K>
  K operator()(K a, K b) const { return b < a ? b : a; }
};

bool HasCentres(int width, int height, int radius) {
  return radius >= 1 && width - 1 - radius >= radius && height - 1 - radius >= radius;
}

// The horizontal results of centre row j are needed by the output rows
// j .. j + 2r only, and the vertical pass asks for them in order, so a ring
// of 2k rows holds all that is live. A centre row (picture row j + r) is
// read before any output row at or below it is written: the vertical pass
// computes its next block of inputs before it emits the current block.
class TRowRing {
 public:
  TRowRing(int k, size_t rowBytes) : FSlots(2 * k), FRowBytes(rowBytes),
        FTag(static_cast<size_t>(FSlots), -1), FData(new unsigned char[FSlots * rowBytes]) {}
  // The slot of row j, and whether it holds row j already.
  unsigned char* Slot(int j, bool& ready) {
    const int s = j % FSlots;
    ready = FTag[s] == j;
    FTag[s] = j;
    return FData.get() + static_cast<size_t>(s) * FRowBytes;
  }
  unsigned char* Row(int j) { return FData.get() + static_cast<size_t>(j % FSlots) * FRowBytes; }

 private:
  int FSlots;
  size_t FRowBytes;
  std::vector<int> FTag;
  std::unique_ptr<unsigned char[]> FData;
};

// Window extremum of k = 2r + 1 positions by doubling: level L holds the
// extremum of L neighbours, the next level of 2L, and the window is then two
// overlapping pieces of the largest level. Every level is one plain pass the
// compiler vectorises, so a row costs about log2(k) + 2 passes.
//
// b holds n + 2r keys (the row padded with identities on both sides) and is
// used up; out[x] = op(out[x], extremum of b[x .. x + 2r]) for x < n.
template <class Op>
void MergeWindowRow(unsigned char* __restrict b, unsigned char* __restrict t, int n, int r,
                    unsigned char* __restrict out, Op op) {
  const int k = 2 * r + 1;
  if (k == 3) {  // the smallest window in one pass
    for (int x = 0; x < n; ++x) out[x] = op(out[x], op(op(b[x], b[x + 1]), b[x + 2]));
    return;
  }
  const int len = n + 2 * r;
  int level = 1;
  while (2 * level <= k) {
    const int m = len - 2 * level + 1;  // positions whose doubled piece fits
    for (int i = 0; i < m; ++i) t[i] = op(b[i], b[i + level]);
    std::swap(b, t);
    level *= 2;
  }
  const int shift = k - level;
  for (int x = 0; x < n; ++x) out[x] = op(out[x], op(b[x], b[x + shift]));
}

template <class Op>
void GreyFilter(unsigned char* const* rows, int width, int height, int r, unsigned char identity,
                Op op) {
  const int nx = width - 2 * r;  // centre columns r .. width-1-r
  const int ny = height - 2 * r;  // centre rows r .. height-1-r
  const size_t padded = static_cast<size_t>(width) + 2 * static_cast<size_t>(r);
  std::vector<unsigned char> b(padded), t(padded);
  if (r == 1) {
    // Three rows are cheaper taken directly than through the running
    // extremum. Row y is kept before it is overwritten: output row y + 1
    // needs it as it was.
    std::vector<unsigned char> kept(static_cast<size_t>(width)), next(static_cast<size_t>(width));
    unsigned char* pb = b.data();
    for (int y = 0; y < height; ++y) {
      const unsigned char* in[3];
      int m = 0;
      if (y - 1 >= 1 && y - 1 <= height - 2) in[m++] = kept.data() + 1;
      if (y >= 1 && y <= height - 2) in[m++] = rows[y] + 1;
      if (y + 1 <= height - 2) in[m++] = rows[y + 1] + 1;
      unsigned char* __restrict v = pb + 2;
      if (m == 3) {
        const unsigned char *__restrict a = in[0], *__restrict c = in[1], *__restrict d = in[2];
        for (int x = 0; x < nx; ++x) v[x] = op(op(a[x], c[x]), d[x]);
      } else if (m == 2) {
        const unsigned char *__restrict a = in[0], *__restrict c = in[1];
        for (int x = 0; x < nx; ++x) v[x] = op(a[x], c[x]);
      } else if (m == 1) {
        std::memcpy(v, in[0], static_cast<size_t>(nx));
      } else {
        std::memset(v, identity, static_cast<size_t>(nx));
      }
      pb[0] = pb[1] = identity;
      pb[width] = pb[width + 1] = identity;
      std::memcpy(next.data(), rows[y], static_cast<size_t>(width));
      std::swap(kept, next);
      MergeWindowRow(pb, t.data(), width, 1, rows[y], op);
    }
    return;
  }
  // Vertical pass first, straight from the picture's centre rows (each is
  // read before any output row at or below it is written, see
  // RunningExtremumRows); then per output row the horizontal window over
  // the centre columns, merged into the row.
  RunningExtremumRows<unsigned char>(
      ny, r, nx, height, identity, op, [&](int j) -> const unsigned char* { return rows[j + r] + r; },
      [&](int y, const unsigned char* __restrict va, const unsigned char* __restrict vb) {
        // b[c + r] holds centre column c; the columns outside take the identity.
        unsigned char* pb = b.data();
        std::memset(pb, identity, 2 * static_cast<size_t>(r));
        unsigned char* __restrict v = pb + 2 * r;
        if (vb)
          for (int x = 0; x < nx; ++x) v[x] = op(va[x], vb[x]);
        else
          std::memcpy(v, va, static_cast<size_t>(nx));
        std::memset(pb + width, identity, 2 * static_cast<size_t>(r));
        MergeWindowRow(pb, t.data(), width, r, rows[y], op);
      });
}

// Colour keys: the grey value in the top byte, a position below it chosen
// so that the wanted extremum also picks the first position among equal
// grey values (for the maximum the position is stored complemented).
constexpr uint32_t kPosMask = 0xFFFFFFu;

template <bool TakeMax>
uint32_t MakeKey(unsigned grey, int pos) {
  const uint32_t p = TakeMax ? kPosMask - static_cast<uint32_t>(pos) : static_cast<uint32_t>(pos);
  return (static_cast<uint32_t>(grey) << 24) | p;
}
template <bool TakeMax>
int KeyPos(uint32_t key) {
  const uint32_t p = key & kPosMask;
  return static_cast<int>(TakeMax ? kPosMask - p : p);
}

template <bool TakeMax>
void RgbFilter(TRGBPixel* const* rows, int width, int height, int r) {
  using Op = std::conditional_t<TakeMax, TMax, TMin>;
  const Op op;
  const uint32_t identity = TakeMax ? 0u : 0xFFFFFFFFu;
  const int nx = width - 2 * r;
  const int ny = height - 2 * r;
  const int k = 2 * r + 1;
  // Per centre row j and column x: the key of the vertical pass (the grey
  // value of the horizontal winner and the row j, ties to the topmost) and
  // the winner's colour (ties to the leftmost column).
  TRowRing keys(k, sizeof(uint32_t) * width);
  TRowRing colours(k, sizeof(TRGBPixel) * width);
  std::vector<uint32_t> line(nx), out(width), merged(width), buf;
  auto horizontal = [&](int j) -> const uint32_t* {
    bool ready;
    uint32_t* vk = reinterpret_cast<uint32_t*>(keys.Slot(j, ready));
    if (ready) return vk;
    const TRGBPixel* row = rows[j + r];
    for (int i = 0; i < nx; ++i) line[i] = MakeKey<TakeMax>(row[i + r].GetGray(), i + r);
    RunningExtremum1<uint32_t>(line.data(), nx, r, width, identity, op, out.data(), buf);
    TRGBPixel* c = reinterpret_cast<TRGBPixel*>(colours.Row(j));
    for (int x = 0; x < width; ++x) {
      c[x] = row[KeyPos<TakeMax>(out[x])];
      vk[x] = MakeKey<TakeMax>(out[x] >> 24, j);
    }
    return vk;
  };
  RunningExtremumRows<uint32_t>(
      ny, r, width, height, identity, op, horizontal,
      [&](int y, const uint32_t* __restrict a, const uint32_t* __restrict b) {
        const uint32_t* q = a;
        if (b) {
          uint32_t* __restrict m = merged.data();
          for (int x = 0; x < width; ++x) m[x] = op(a[x], b[x]);
          q = m;
        }
        TRGBPixel* p = rows[y];
        for (int x = 0; x < width; ++x) {
          const unsigned best = q[x] >> 24;
          const unsigned own = p[x].GetGray();
          if (TakeMax ? own < best : own > best)
            p[x] = reinterpret_cast<const TRGBPixel*>(colours.Row(KeyPos<TakeMax>(q[x])))[x];
        }
      });
}

}  // namespace

PIXEL_LOOPS void GreyMaxMinFilter(unsigned char* const* rows, int width, int height, int radius,
                                  bool takeMax) {
  if (!rows || !HasCentres(width, height, radius)) return;
  if (takeMax)
    GreyFilter(rows, width, height, radius, 0, TMax());
  else
    GreyFilter(rows, width, height, radius, 255, TMin());
}

PIXEL_LOOPS void RgbMaxMinFilter(TRGBPixel* const* rows, int width, int height, int radius,
                                 bool takeMax) {
  if (!rows || !HasCentres(width, height, radius)) return;
  // Positions must fit below the grey byte of a key.
  if (width > static_cast<int>(kPosMask) || height > static_cast<int>(kPosMask)) return;
  if (takeMax)
    RgbFilter<true>(rows, width, height, radius);
  else
    RgbFilter<false>(rows, width, height, radius);
}
