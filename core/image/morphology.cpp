#include "core/image/morphology.h"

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
// emit(x, keys) receives output row x (0 <= x < outCount), the extremum of
// the input rows j in [x - 2r, x] that exist. Only three blocks of rows are
// held at a time, and every access runs along rows.
template <class K, class Op, class Src, class Emit>
void RunningExtremumRows(int n, int r, int lanes, int outCount, K identity, Op op, Src src,
                         Emit emit) {
  const int k = 2 * r + 1;
  const size_t L = static_cast<size_t>(lanes);
  std::vector<K> none(L, identity), preCur(k * L), preNext(k * L), suf(k * L), out(L);
  // Input row t of the sequence padded with 2r identity rows in front.
  auto input = [&](int t) -> const K* {
    const int j = t - 2 * r;
    return j >= 0 && j < n ? src(j) : none.data();
  };
  auto prefix = [&](int b0, std::vector<K>& pre) {
    std::memcpy(pre.data(), input(b0), sizeof(K) * L);
    for (int i = 1; i < k; ++i) {
      const K* a = input(b0 + i);
      const K* q = &pre[(i - 1) * L];
      K* p = &pre[i * L];
      for (size_t l = 0; l < L; ++l) p[l] = op(a[l], q[l]);
    }
  };
  prefix(0, preCur);
  for (int b0 = 0; b0 < outCount; b0 += k) {
    prefix(b0 + k, preNext);
    std::memcpy(&suf[(k - 1) * L], input(b0 + k - 1), sizeof(K) * L);
    for (int i = k - 2; i >= 0; --i) {
      const K* a = input(b0 + i);
      const K* q = &suf[(i + 1) * L];
      K* p = &suf[i * L];
      for (size_t l = 0; l < L; ++l) p[l] = op(a[l], q[l]);
    }
    // Output x = b0 + i covers the padded rows x .. x + 2r: the suffix from
    // row i of this block and the prefix up to row i - 1 of the next block
    // (for i = 0 the window is this block alone).
    for (int i = 0; i < k && b0 + i < outCount; ++i) {
      const K* a = &suf[i * L];
      if (i == 0) {
        emit(b0, &preCur[(k - 1) * L]);
        continue;
      }
      const K* b = &preNext[(i - 1) * L];
      for (size_t l = 0; l < L; ++l) out[l] = op(a[l], b[l]);
      emit(b0 + i, out.data());
    }
    std::swap(preCur, preNext);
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

template <class Op>
void GreyFilter(unsigned char* const* rows, int width, int height, int r, unsigned char identity,
                Op op) {
  const int nx = width - 2 * r;  // centre columns r .. width-1-r
  const int ny = height - 2 * r;  // centre rows r .. height-1-r
  TRowRing ring(2 * r + 1, static_cast<size_t>(width));
  std::vector<unsigned char> buf;
  // Horizontal pass on demand: per centre row, the extremum over the centre
  // columns within r of each column.
  auto horizontal = [&](int j) -> const unsigned char* {
    bool ready;
    unsigned char* out = ring.Slot(j, ready);
    if (!ready) RunningExtremum1<unsigned char>(rows[j + r] + r, nx, r, width, identity, op, out, buf);
    return out;
  };
  // Vertical pass, row by row; each output row is merged into the image.
  RunningExtremumRows<unsigned char>(
      ny, r, width, height, identity, op, horizontal, [&](int y, const unsigned char* q) {
        unsigned char* p = rows[y];
        for (int x = 0; x < width; ++x) p[x] = op(p[x], q[x]);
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
  std::vector<uint32_t> line(nx), out(width), buf;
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
      ny, r, width, height, identity, op, horizontal, [&](int y, const uint32_t* q) {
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

void GreyMaxMinFilter(unsigned char* const* rows, int width, int height, int radius, bool takeMax) {
  if (!rows || !HasCentres(width, height, radius)) return;
  if (takeMax)
    GreyFilter(rows, width, height, radius, 0, TMax());
  else
    GreyFilter(rows, width, height, radius, 255, TMin());
}

void RgbMaxMinFilter(TRGBPixel* const* rows, int width, int height, int radius, bool takeMax) {
  if (!rows || !HasCentres(width, height, radius)) return;
  // Positions must fit below the grey byte of a key.
  if (width > static_cast<int>(kPosMask) || height > static_cast<int>(kPosMask)) return;
  if (takeMax)
    RgbFilter<true>(rows, width, height, radius);
  else
    RgbFilter<false>(rows, width, height, radius);
}
