#include "core/image/chaincode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/image/bmp24.h"
#include "core/image/img.h"
#include "core/image/objfilter.h"
#include "core/image/pixelops.h"

namespace {

// First set link pixel at or after row fromRow, row-major.
bool FindStartFrom(const TImg& mask, int fromRow, int& x, int& y) {
  const int w = mask.GetWidth(), h = mask.GetHeight();
  unsigned char** rows = w > 0 && h > 0 ? mask.Rows() : nullptr;
  if (rows) {
    for (int r = std::max(0, fromRow); r < h; ++r) {
      const unsigned char* p = rows[r];
      for (int c = 0; c < w; ++c)
        if (p[c] && mask.IsLinkPixel(c, r)) {
          x = c;
          y = r;
          return true;
        }
    }
  }
  x = y = -1;
  return false;
}

// The link test on one bit per pixel, many pixels at once: a bit of the
// result is set when the pixel is set, at least 2 of its 8 neighbours are,
// and at most 2 of its 4 edge neighbours. Each argument holds, at the
// pixel's bit, the pixel or one of its neighbours.
inline std::uint64_t LinkOf(std::uint64_t self, std::uint64_t n, std::uint64_t s, std::uint64_t w, std::uint64_t e,
                            std::uint64_t nw, std::uint64_t ne, std::uint64_t sw, std::uint64_t se) {
  const std::uint64_t o1 = n | s, o2 = w | e, o3 = nw | ne, o4 = sw | se;
  const std::uint64_t two =
      (n & s) | (w & e) | (nw & ne) | (sw & se) | (o1 & o2) | (o3 & o4) | ((o1 | o2) & (o3 | o4));
  const std::uint64_t three = (n & s & o2) | (w & e & o1);
  return self & two & ~three;
}

// Set bits of a word (the build targets processors without a count
// instruction, and the library call costs more than these steps).
inline int PixelCount(std::uint64_t v) {
  v -= v >> 1 & 0x5555555555555555ULL;
  v = (v & 0x3333333333333333ULL) + (v >> 2 & 0x3333333333333333ULL);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

// The 5 x 5 pixels round a walk's pixel as one word: row k of the window
// (k = 0 two rows above) in bits 5k .. 5k + 4, the pixel two columns left
// lowest. Row k - 1 then lies 5 bits lower and column c - 1 one bit lower,
// so shifted copies of the word line up every neighbour of the 3 x 3
// middle pixels; the link bits of those land in bits 6 .. 18, and each
// code's neighbour at bit 12 + 5 dy + dx.
// The count goes by columns: the pixels above and below, and the three
// pixels of the columns left and right (counted once, then shifted).
inline std::uint64_t WindowLinks(std::uint64_t v) {
  const std::uint64_t up = v << 5, down = v >> 5;
  const std::uint64_t one = up | down, two = up & down;  // of the pixels above and below
  const std::uint64_t column1 = one | v, column2 = two | (v & one);  // of three in a column
  const std::uint64_t left1 = column1 << 1, right1 = column1 >> 1;
  const std::uint64_t atLeast2 = two | (one & (left1 | right1)) | (left1 & right1) | column2 << 1 | column2 >> 1;
  const std::uint64_t w = v << 1, e = v >> 1;
  const std::uint64_t atLeast3Edges = (two & (w | e)) | (w & e & one);
  return v & atLeast2 & ~atLeast3Edges;
}

// For bits 6 .. 18 of the window's link bits: the lowest code whose
// neighbour is a set link pixel, with its step (code | (dx + 1) << 3 |
// (dy + 1) << 5), or -1 when there is none.
constexpr auto kNextStep = [] {
  std::array<signed char, 8192> t{};
  for (int i = 0; i < 8192; ++i) {
    t[i] = -1;
    for (int d = 7; d >= 0; --d)
      if (i >> (6 + 5 * ChainCodeDy[d] + ChainCodeDx[d]) & 1)
        t[i] = static_cast<signed char>(d | (ChainCodeDx[d] + 1) << 3 | (ChainCodeDy[d] + 1) << 5);
  }
  return t;
}();
constexpr int StepCode(int v) { return v & 7; }
constexpr int StepDx(int v) { return (v >> 3 & 3) - 1; }
constexpr int StepDy(int v) { return (v >> 5) - 1; }
constexpr int StepOf(int d) { return d | (ChainCodeDx[d] + 1) << 3 | (ChainCodeDy[d] + 1) << 5; }

// The mask of one object while it is traced: one bit per pixel, row after
// row, Words words a row. Mask pixel (x, y) is bit x + 2 of row y + 2, so
// two clear columns and rows frame the mask on every side (and an extra
// word follows the last row): neighbours need no bounds test, and
// neighbours outside the mask count as clear, as they do for the image's
// own link-pixel tests. Clearing a pixel rewrites the whole word that the
// next step reads back, so the walk never waits on a partial store. The
// buffers keep their storage from one object to the next.
class TTraceMask {
 public:
  // The object's mask, its interior then removed.
  void Load(const TImg& mask) {
    Begin(mask.GetWidth(), mask.GetHeight());
    unsigned char** rows = mask.Rows();
    for (int y = 0; y < H; ++y) {
      const unsigned char* src = rows[y];
      std::uint64_t* dst = In() + static_cast<size_t>(y + 2) * Words;
      for (int x = 0; x < W; ++x)
        if (src[x]) dst[(x + 2) >> 6] |= std::uint64_t{1} << ((x + 2) & 63);
    }
    RemoveInterior();
  }

  // The mask of the runs runs[0 .. n - 1] of an object whose bounding box
  // is (left, top) .. (right, bottom), its interior then removed.
  void Load(const runlength_detail::TFlatRun* runs, int n, int left, int top, int right, int bottom) {
    Begin(right - left + 1, bottom - top + 1);
    std::uint64_t* in = In();
    for (int k = 0; k < n; ++k) {
      const runlength_detail::TFlatRun& r = runs[k];
      SetBits(in + static_cast<size_t>(r.Row - top + 2) * Words, r.First - left + 2, r.Last - left + 2);
    }
    RemoveInterior();
  }

  std::uint64_t* Px() { return px.data(); }
  const std::uint64_t* Px() const { return px.data(); }

  bool Get(int x, int y) const {
    return px[static_cast<size_t>(y + 2) * Words + ((x + 2) >> 6)] >> ((x + 2) & 63) & 1;
  }

  // The step that closes a walk round an outline: the outline's last pixel
  // lies next to the start, and since the start is already cleared it has
  // no set neighbour but pixel (x, y), so the link test refuses it. The
  // step to the lowest-coded such pixel, or -1.
  int Closing(int x, int y, int startX, int startY) const {
    for (int d = 0; d < 8; ++d) {
      const int jx = x + ChainCodeDx[d], jy = y + ChainCodeDy[d];
      if (!Get(jx, jy) || std::max(std::abs(jx - startX), std::abs(jy - startY)) != 1) continue;
      bool alone = true;
      for (int e = 0; e < 8 && alone; ++e) {
        const int kx = jx + ChainCodeDx[e], ky = jy + ChainCodeDy[e];
        if ((kx != x || ky != y) && Get(kx, ky)) alone = false;
      }
      if (alone) return StepOf(d);
    }
    return -1;
  }

  // First set link pixel in row-major order from row fromRow on; false
  // when there is none.
  bool FindStart(int fromRow, int& x, int& y) const {
    const std::uint64_t* p = px.data();
    const int sw = Words;
    if (sw == 1) {
      // The rows' frame bits carry nothing over from a row's neighbours.
      for (int r = std::max(fromRow, 0); r < H; ++r) {
        const std::uint64_t self = p[r + 2];
        if (!self) continue;
        const std::uint64_t n = p[r + 1], s = p[r + 3];
        const std::uint64_t link = LinkOf(self, n, s, self << 1, self >> 1, n << 1, n >> 1, s << 1, s >> 1);
        if (link) {
          x = __builtin_ctzll(link) - 2;
          y = r;
          return true;
        }
      }
      return false;
    }
    for (int r = std::max(fromRow, 0); r < H; ++r) {
      const std::uint64_t* c = p + static_cast<size_t>(r + 2) * sw;
      for (int k = 0; k < sw; ++k) {
        const std::uint64_t self = c[k];
        if (!self) continue;
        // The words before and after a row's own are frame at the bit a
        // shift carries over.
        const std::uint64_t* n = c - sw;
        const std::uint64_t* s = c + sw;
        const std::uint64_t link =
            LinkOf(self, n[k], s[k], self << 1 | c[k - 1] >> 63, self >> 1 | c[k + 1] << 63,
                   n[k] << 1 | n[k - 1] >> 63, n[k] >> 1 | n[k + 1] << 63, s[k] << 1 | s[k - 1] >> 63,
                   s[k] >> 1 | s[k + 1] << 63);
        if (link) {
          x = 64 * k + __builtin_ctzll(link) - 2;
          y = r;
          return true;
        }
      }
    }
    return false;
  }

  // Clears the mask pixels that are clear here.
  void WriteBack(TImg& mask) const {
    unsigned char** rows = mask.Rows();
    for (int y = 0; y < H; ++y) {
      unsigned char* dst = rows[y];
      for (int x = 0; x < W; ++x)
        if (!Get(x, y)) dst[x] = 0;
    }
  }

  int W = 0, H = 0, Words = 1;
  long long SetCount = 0;  // set pixels left by the interior removal

 private:
  std::uint64_t* In() { return in.data(); }

  // Sets bits a .. b of a row.
  static void SetBits(std::uint64_t* row, int a, int b) {
    const int ka = a >> 6, kb = b >> 6;
    const std::uint64_t first = ~std::uint64_t{0} << (a & 63), last = ~std::uint64_t{0} >> (63 - (b & 63));
    if (ka == kb) {
      row[ka] |= first & last;
      return;
    }
    row[ka] |= first;
    for (int k = ka + 1; k < kb; ++k) row[k] = ~std::uint64_t{0};
    row[kb] |= last;
  }

  // Sizes the buffers for a w x h mask; the loaded mask all clear.
  void Begin(int w, int h) {
    W = w;
    H = h;
    Words = (W + 4 + 63) / 64;
    const size_t words = static_cast<size_t>(Words) * (H + 4) + 1;
    if (in.size() < words) {
      in.resize(words);
      px.resize(words);
    }
    std::memset(in.data(), 0, words * sizeof(std::uint64_t));
  }

  // Clears every set pixel whose 4 edge neighbours are all set, judged on
  // the loaded mask. Pixels of the mask border have a frame neighbour, so
  // they stay without a test of their own.
  void RemoveInterior() {
    const std::uint64_t* p = in.data();
    std::uint64_t* q = px.data();
    const size_t sw = static_cast<size_t>(Words);
    const size_t begin = 2 * sw, end = sw * (H + 2), words = sw * (H + 4) + 1;
    std::memset(q, 0, begin * sizeof(std::uint64_t));
    std::memset(q + end, 0, (words - end) * sizeof(std::uint64_t));
    long long set = 0;
    for (size_t i = begin; i < end; ++i) {
      const std::uint64_t c = p[i];
      const std::uint64_t all = p[i - sw] & p[i + sw] & (c << 1 | p[i - 1] >> 63) & (c >> 1 | p[i + 1] << 63);
      const std::uint64_t kept = c & ~all;
      q[i] = kept;
      set += PixelCount(kept);
    }
    SetCount = set;
  }

  std::vector<std::uint64_t> in;  // the mask as loaded
  std::vector<std::uint64_t> px;  // the traced mask
};

// Contours traced but not yet in a list: the codes of all of them one
// after the other.
struct TTraced {
  int StartX, StartY;
  size_t First;
  int Count;
};
struct TTraceScratch {
  TTraceMask Mask;
  std::vector<int> Codes;  // Codes[0 .. Used - 1] hold codes, with gaps
  size_t Used = 0;
  std::vector<TTraced> Contours;
  // The second object of a pair traced side by side.
  TTraceMask Second;
  std::vector<TTraced> SecondContours;
};

// The window's row of five pixels from column x - 2 of a row of more than
// one word (the bits of the row's words from bit x on).
inline std::uint64_t WindowRow(const std::uint64_t* row, int x) {
  const int k = x >> 6, b = x & 63;
  // The next word's share, in two shifts so that b = 0 shifts by 64 never.
  return ((row[k] >> b) | ((row[k + 1] << 1) << (63 - b))) & 31;
}

// One walk over the contours of a loaded mask of more than one word a
// row, from the first set link pixel of the whole mask each time. The
// walk's state lives in locals of the tracing loop, where no store of the
// codes can touch it.
struct TWalk {
  int X, Y, StartX, StartY;
  int TopRow;  // the topmost row the walk has cleared a pixel of
  int* First;  // the contour's first code
  int* Out;
  bool More;  // a contour is being walked
};

// The step from (x, y) to the lowest-coded set link neighbour, or -1.
[[gnu::always_inline]] inline int NextStep(const std::uint64_t* px, size_t stride, int x, int y) {
  const std::uint64_t* r = px + static_cast<size_t>(y) * stride;  // two rows above (x, y)
  const std::uint64_t v = WindowRow(r, x) | WindowRow(r + stride, x) << 5 | WindowRow(r + 2 * stride, x) << 10 |
                          WindowRow(r + 3 * stride, x) << 15 | WindowRow(r + 4 * stride, x) << 20;
  return kNextStep[(WindowLinks(v) >> 6) & 0x1FFF];
}

[[gnu::always_inline]] inline void ClearPixel(std::uint64_t* px, size_t stride, int x, int y) {
  px[static_cast<size_t>(y + 2) * stride + ((x + 2) >> 6)] &= ~(std::uint64_t{1} << ((x + 2) & 63));
}

[[gnu::always_inline]] inline void TakeStep(TWalk& w, std::uint64_t* px, size_t stride, int step) {
  ClearPixel(px, stride, w.X, w.Y);
  *w.Out++ = StepCode(step);
  w.X += StepDx(step);
  w.Y += StepDy(step);
  w.TopRow = std::min(w.TopRow, w.Y);
}

// The walk's first contour; More false when the mask has none.
TWalk BeginWalk(const TTraceMask& m, int* out) {
  TWalk w{};
  w.Out = out;
  w.More = m.FindStart(0, w.X, w.Y);
  w.StartX = w.X;
  w.StartY = w.Y;
  w.TopRow = w.Y;
  w.First = out;
  return w;
}

// Where no link neighbour is left: the closing step if there is one, the
// walk's last pixel, the contour into the list (offsets from codes), and
// the next contour's start. Clearing a pixel changes the link test of its
// neighbours only, so rows above the topmost cleared one, less one, stay
// without a link pixel.
[[gnu::noinline]] TWalk EndContour(TWalk w, TTraceMask& m, const int* codes, int left, int top,
                                   std::vector<TTraced>& list) {
  std::uint64_t* px = m.Px();
  const size_t stride = static_cast<size_t>(m.Words);
  if (w.Out - w.First >= 2) {
    const int step = m.Closing(w.X, w.Y, w.StartX, w.StartY);
    if (step >= 0) TakeStep(w, px, stride, step);
  }
  ClearPixel(px, stride, w.X, w.Y);
  list.push_back({w.StartX + left, w.StartY + top, static_cast<size_t>(w.First - codes),
                  static_cast<int>(w.Out - w.First)});
  w.More = m.FindStart(w.TopRow - 1, w.X, w.Y);
  w.StartX = w.X;
  w.StartY = w.Y;
  w.TopRow = w.Y;
  w.First = w.Out;
  return w;
}

// Room for n more codes after the used ones.
int* CodesFor(TTraceScratch& s, size_t n) {
  const size_t need = s.Used + n;
  if (s.Codes.size() < need) s.Codes.resize(std::max(need, 2 * s.Codes.size()));
  return s.Codes.data();
}

// The walks of a mask of more than one word a row.
int* WalkWideMask(TTraceMask& m, int* codes, int* out, int left, int top, std::vector<TTraced>& list) {
  std::uint64_t* const px = m.Px();
  const size_t stride = static_cast<size_t>(m.Words);
  TWalk w = BeginWalk(m, out);
  while (w.More) {
    const int step = NextStep(px, stride, w.X, w.Y);
    if (step >= 0)
      TakeStep(w, px, stride, step);
    else
      w = EndContour(w, m, codes, left, top, list);
  }
  return w.Out;
}

// Masks of one word a row walk with the pixel's place as one number,
// pos = 64 y + x (x + 4 < 64), and a small table of whole steps: fewer
// values to carry from step to step, and a table that stays in the
// nearest cache. The window's link bits of the 8 neighbours (bits 6, 7, 8,
// 11, 13, 16, 17, 18) gathered into one byte, lowest first:
inline unsigned NeighbourLinks(std::uint64_t link) {
  return static_cast<unsigned>((link >> 6 & 7) | (link >> 8 & 8) | (link >> 9 & 16) | (link >> 11 & 0xE0));
}
// and for each such byte the lowest code with a set link neighbour, as
// code | (64 dy + dx) << 3; 0 for none.
constexpr auto kNextPlace = [] {
  constexpr int kBitAt[8] = {6, 7, 8, 11, 13, 16, 17, 18};
  std::array<std::int16_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    for (int d = 7; d >= 0; --d)
      for (int b = 0; b < 8; ++b)
        if (i >> b & 1 && kBitAt[b] == 12 + 5 * ChainCodeDy[d] + ChainCodeDx[d])
          t[i] = static_cast<std::int16_t>(d + 8 * (64 * ChainCodeDy[d] + ChainCodeDx[d]));
  return t;
}();

// The same walk on a mask of one word a row. Two of them stepped in turn
// overlap their two chains of dependent loads.
struct TPlaceWalk {
  int Pos, StartPos;
  int TopPos;  // the lowest place the walk has cleared
  int* First;
  int* Out;
  bool More;
  // Set pixels not yet cleared, less those of the contour being walked
  // (one a code and one for its last pixel).
  long long Left;
};

[[gnu::always_inline]] inline int NextPlaceStep(const std::uint64_t* px, int pos) {
  const std::uint64_t* r = px + (pos >> 6);  // two rows above the pixel
  const int s = pos & 63;
  const std::uint64_t v = (r[0] >> s & 31) | (r[1] >> s & 31) << 5 | (r[2] >> s & 31) << 10 |
                          (r[3] >> s & 31) << 15 | (r[4] >> s & 31) << 20;
  return kNextPlace[NeighbourLinks(WindowLinks(v))];
}

[[gnu::always_inline]] inline void TakePlaceStep(TPlaceWalk& w, std::uint64_t* px, int step) {
  px[(w.Pos >> 6) + 2] &= ~(std::uint64_t{4} << (w.Pos & 63));
  *w.Out++ = step & 7;
  w.Pos += step >> 3;
  w.TopPos = std::min(w.TopPos, w.Pos);
}

TPlaceWalk BeginPlaceWalk(const TTraceMask& m, int* out) {
  TPlaceWalk w{};
  int x = 0, y = 0;
  w.More = m.FindStart(0, x, y);
  w.Pos = w.StartPos = w.TopPos = 64 * y + x;
  w.First = w.Out = out;
  w.Left = m.SetCount;
  return w;
}

[[gnu::noinline]] TPlaceWalk EndPlaceContour(TPlaceWalk w, TTraceMask& m, const int* codes, int left, int top,
                                             std::vector<TTraced>& list) {
  std::uint64_t* px = m.Px();
  const int startX = w.StartPos & 63, startY = w.StartPos >> 6;
  if (w.Out - w.First >= 2) {
    const int step = m.Closing(w.Pos & 63, w.Pos >> 6, startX, startY);
    if (step >= 0) TakePlaceStep(w, px, StepCode(step) + 8 * (64 * StepDy(step) + StepDx(step)));
  }
  px[(w.Pos >> 6) + 2] &= ~(std::uint64_t{4} << (w.Pos & 63));
  list.push_back({startX + left, startY + top, static_cast<size_t>(w.First - codes),
                  static_cast<int>(w.Out - w.First)});
  // A link pixel has two set neighbours: with fewer than three set pixels
  // left there is none to look for.
  w.Left -= (w.Out - w.First) + 1;
  int x = 0, y = 0;
  w.More = w.Left >= 3 && m.FindStart((w.TopPos >> 6) - 1, x, y);
  w.Pos = w.StartPos = w.TopPos = 64 * y + x;
  w.First = w.Out;
  return w;
}

// Runs a walk to the end of its mask's contours.
[[gnu::always_inline]] inline void FinishPlaceWalk(TPlaceWalk& w, TTraceMask& m, const int* codes, int left,
                                                   int top, std::vector<TTraced>& list) {
  std::uint64_t* const px = m.Px();
  while (w.More) {
    const int step = NextPlaceStep(px, w.Pos);
    if (step != 0)
      TakePlaceStep(w, px, step);
    else
      w = EndPlaceContour(w, m, codes, left, top, list);
  }
}

int* WalkPlaces(TTraceMask& m, int* codes, int* out, int left, int top, std::vector<TTraced>& list) {
  TPlaceWalk w = BeginPlaceWalk(m, out);
  FinishPlaceWalk(w, m, codes, left, top, list);
  return w.Out;
}

// Traces the loaded mask of an object at (left, top) into the scratch;
// the number of contours.
int TraceLoaded(TTraceScratch& s, int left, int top) {
  TTraceMask& m = s.Mask;
  if (m.W - 1 <= 0 || m.H - 1 <= 0) return 0;
  // Every code clears a set pixel, so the set pixels bound the codes.
  int* const codes = CodesFor(s, static_cast<size_t>(m.SetCount));
  const size_t before = s.Contours.size();
  int* const end = m.Words == 1 ? WalkPlaces(m, codes, codes + s.Used, left, top, s.Contours)
                                : WalkWideMask(m, codes, codes + s.Used, left, top, s.Contours);
  s.Used = static_cast<size_t>(end - codes);
  return static_cast<int>(s.Contours.size() - before);
}

// Traces two loaded masks of one word a row, at least 2 x 2 pixels, side
// by side: the first's (s.Mask, at a) contours, then the second's (s.Second,
// at b).
void TracePair(TTraceScratch& s, int leftA, int topA, int leftB, int topB) {
  const size_t roomA = static_cast<size_t>(s.Mask.SetCount);
  int* const codes = CodesFor(s, roomA + static_cast<size_t>(s.Second.SetCount));
  s.SecondContours.clear();
  std::uint64_t* const pa = s.Mask.Px();
  std::uint64_t* const pb = s.Second.Px();
  TPlaceWalk a = BeginPlaceWalk(s.Mask, codes + s.Used);
  TPlaceWalk b = BeginPlaceWalk(s.Second, codes + s.Used + roomA);
  while (a.More && b.More) {
    const int stepA = NextPlaceStep(pa, a.Pos);
    const int stepB = NextPlaceStep(pb, b.Pos);
    if (stepA != 0) [[likely]]
      TakePlaceStep(a, pa, stepA);
    else
      a = EndPlaceContour(a, s.Mask, codes, leftA, topA, s.Contours);
    if (stepB != 0) [[likely]]
      TakePlaceStep(b, pb, stepB);
    else
      b = EndPlaceContour(b, s.Second, codes, leftB, topB, s.SecondContours);
  }
  FinishPlaceWalk(a, s.Mask, codes, leftA, topA, s.Contours);
  FinishPlaceWalk(b, s.Second, codes, leftB, topB, s.SecondContours);
  s.Contours.insert(s.Contours.end(), s.SecondContours.begin(), s.SecondContours.end());
  s.Used = static_cast<size_t>(b.Out - codes);
}

}  // namespace

// Fills contours in place, with the storage their codes need.
class TChainCodeWriter {
 public:
  // Room for n contours; the contours already in the list keep their codes
  // (moved, not copied). false when the storage cannot be had.
  static bool Reserve(TChainCodeObjects& list, long long n) {
    if (n <= list.FSize && list.FItems) return true;
    if (n > INT_MAX) return false;
    const int size = static_cast<int>(std::max(n, std::min<long long>(INT_MAX, 2LL * list.FSize)));
    TChainCodeObject* fresh = new (std::nothrow) TChainCodeObject[size];
    if (!fresh) {
      PError("Error in Add Arr. ");
      return false;
    }
    for (int k = 0; k < list.FCount && list.FItems; ++k) Move(list.FItems[k], fresh[k]);
    delete[] list.FItems;
    list.FItems = fresh;
    list.FSize = size;
    list.FGrow = size;
    return true;
  }

  // Appends one contour to a list with room for it.
  static bool Append(TChainCodeObjects& list, const TTraceScratch& s, const TTraced& t) {
    TChainCodeObject& c = list.FItems[list.FCount];
    c.StartX = t.StartX;
    c.StartY = t.StartY;
    if (t.Count > c.FSize || !c.FItems) {
      c.ReInit(t.Count, 0, t.Count, false);
      if (!c.FItems) return false;
    }
    if (t.Count > 0) std::memcpy(c.FItems, s.Codes.data() + t.First, sizeof(int) * static_cast<size_t>(t.Count));
    c.FCount = t.Count;
    ++list.FCount;
    return true;
  }

  // Appends every contour of the scratch; how many went in.
  static int AppendAll(TChainCodeObjects& list, const TTraceScratch& s) {
    const int n = static_cast<int>(s.Contours.size());
    if (n == 0 || !Reserve(list, static_cast<long long>(list.FCount) + n)) return 0;
    int added = 0;
    for (const TTraced& t : s.Contours) {
      if (!Append(list, s, t)) break;
      ++added;
    }
    return added;
  }

  // The slot becomes a new contour.
  static void Reset(TChainCodeObject& c) {
    c.StartX = c.StartY = -1;
    if (!c.FItems || c.FSize != TChainCodes::InitialCapacity) {
      c.ReInit(TChainCodes::InitialCapacity, 0, 0, false);
    }
    c.FCount = 0;
    c.FBase = 0;
    c.FGrow = TChainCodes::GrowStep;
  }

  static void ClearList(TChainCodeObjects& list) {
    for (int k = 0; k < list.FSize; ++k) Reset(list.FItems[k]);
    list.FCount = 0;
    list.FGrow = list.FSize;
  }

 private:
  static void Move(TChainCodeObject& from, TChainCodeObject& to) {
    std::swap(from.FItems, to.FItems);
    std::swap(from.FSize, to.FSize);
    std::swap(from.FBase, to.FBase);
    std::swap(from.FGrow, to.FGrow);
    std::swap(from.FCount, to.FCount);
    to.StartX = from.StartX;
    to.StartY = from.StartY;
  }
};

namespace {

struct TFrameScratch {
  runlength_detail::TFlatRuns Runs;
  std::vector<int> Label, Start, Next;
  std::vector<runlength_detail::TFlatRun> Grouped;  // the runs, object after object
  struct TSpan {
    int Left, Right;
    long long Area;
  };
  std::vector<TSpan> Spans;  // of each object
};

// Groups the labelled runs by object and traces the objects of area
// MinObjectArea and more into the scratch, in the objects' order.
void TraceLabelled(TFrameScratch& frame, TTraceScratch& s, int objects) {
  const runlength_detail::TFlatRuns& runs = frame.Runs;
  // Each object's runs side by side, in list order (so its first run lies
  // in its top row and its last in its bottom row), and its columns and
  // area, in one pass over the runs.
  const int n = static_cast<int>(runs.Runs.size());
  const int* label = frame.Label.data();
  frame.Start.assign(static_cast<size_t>(objects) + 1, 0);
  int* start = frame.Start.data();
  for (int i = 0; i < n; ++i) ++start[label[i] + 1];
  for (int k = 0; k < objects; ++k) start[k + 1] += start[k];
  frame.Next.assign(start, start + objects);
  frame.Spans.assign(static_cast<size_t>(objects), {INT_MAX, INT_MIN, 0});
  frame.Grouped.resize(static_cast<size_t>(n));
  int* next = frame.Next.data();
  TFrameScratch::TSpan* spans = frame.Spans.data();
  runlength_detail::TFlatRun* grouped = frame.Grouped.data();
  const runlength_detail::TFlatRun* all = runs.Runs.data();
  for (int i = 0; i < n; ++i) {
    const runlength_detail::TFlatRun r = all[i];
    const int k = label[i];
    grouped[next[k]++] = r;
    TFrameScratch::TSpan& b = spans[k];
    b.Left = std::min(b.Left, r.First);
    b.Right = std::max(b.Right, r.Last);
    b.Area += r.Last - r.First + 1;
  }
  s.Used = 0;
  s.Contours.clear();
  // Objects of one word a row go in pairs; one waits in s.Mask for the
  // next.
  bool waiting = false;
  int waitLeft = 0, waitTop = 0;
  for (int k = 0; k < objects; ++k) {
    const TFrameScratch::TSpan& b = spans[k];
    if (b.Area < MinObjectArea) continue;
    const runlength_detail::TFlatRun* first = grouped + start[k];
    const int count = start[k + 1] - start[k];
    const int top = first->Row, bottom = first[count - 1].Row;
    // An object one pixel wide or high has no contour.
    if (b.Right <= b.Left || bottom <= top) continue;
    if (b.Right - b.Left + 1 + 4 > 64) {
      if (waiting) TraceLoaded(s, waitLeft, waitTop);
      waiting = false;
      s.Mask.Load(first, count, b.Left, top, b.Right, bottom);
      TraceLoaded(s, b.Left, top);
    } else if (!waiting) {
      s.Mask.Load(first, count, b.Left, top, b.Right, bottom);
      waiting = true;
      waitLeft = b.Left;
      waitTop = top;
    } else {
      s.Second.Load(first, count, b.Left, top, b.Right, bottom);
      TracePair(s, waitLeft, waitTop, b.Left, top);
      waiting = false;
    }
  }
  if (waiting) TraceLoaded(s, waitLeft, waitTop);
}

// The contours of the picture's objects of area MinObjectArea and more, in
// the order of the objects. The objects are the ones PTImgObjects would
// build, but their masks go straight into the tracer's buffer: an object
// made only to be traced needs no mask of its own.
template <class Picture>
int TraceAll(Picture* picture, TChainCodeObjects& contours) {
  contours.Clear();
  if (!picture) return 0;
  // Pictures come one after the other at the camera's rate: the buffers of
  // one serve the next.
  thread_local TFrameScratch frame;
  thread_local TTraceScratch s;
  runlength_detail::ScanRuns(*picture, frame.Runs);
  const int objects = runlength_detail::LabelRuns(frame.Runs, frame.Label);
  TraceLabelled(frame, s, objects);
  TChainCodeWriter::AppendAll(contours, s);
  return contours.GetCount();
}

}  // namespace

void TChainCodeObjects::Clear() {
  if (!FItems || FSize <= 0) {
    TMapArr<TChainCodeObject>::Clear();
    return;
  }
  TChainCodeWriter::ClearList(*this);
}

bool TImgObject::FindContourStart(const TImg& mask, int& x, int& y) { return FindStartFrom(mask, 0, x, y); }

int TraceObjectContours(TImgObject* object, TChainCodeObjects& contours) {
  if (!object) return 0;
  TImg& mask = object->Mask();
  const int w = mask.GetWidth(), h = mask.GetHeight();
  if (w <= 0 || h <= 0 || !mask.Rows()) return 0;
  TTraceScratch s;
  s.Mask.Load(mask);
  TraceLoaded(s, object->GetLeft(), object->GetTop());
  s.Mask.WriteBack(mask);
  return TChainCodeWriter::AppendAll(contours, s);
}

int TraceImageContours(TImg* picture, TChainCodeObjects& contours) { return TraceAll(picture, contours); }

int TraceImageContours(TBmp24* picture, TChainCodeObjects& contours) { return TraceAll(picture, contours); }

int ClearShortContours(TChainCodeObjects& contours, int maximum) {
  for (int k = 0; k < contours.GetCount() && contours.GetItems(); ++k) {
    TChainCodeObject& c = contours.GetItems()[k];
    if (c.GetCount() <= maximum) c.Clear();
  }
  return 0;
}

namespace {

// The step for sampling: at least 1, lowered until the n codes give at
// least 3 steps.
int SampleStep(int n, int step) {
  if (step <= 1) return 1;
  while (n / step < 3 && step > 1) --step;
  return step;
}

// Points of n codes sampled every step-th (a division only when it is
// needed: sampling runs once per contour and frame).
int SampleCount(int n, int step) { return step == 1 ? n + 1 : 1 + n / step; }

// Hands put the start, then the position after every step-th code, in
// order. A code outside 0 .. 7 moves nowhere.
template <class Put>
inline void WalkSamples(const int* codes, int n, int step, int x, int y, Put put) {
  put(x, y);
  if (step == 1) {
    for (int i = 0; i < n; ++i) {
      const unsigned d = static_cast<unsigned>(codes[i]);
      if (d < 8) [[likely]] {
        x += ChainCodeDx[d];
        y += ChainCodeDy[d];
      }
      put(x, y);
    }
    return;
  }
  const int* c = codes;
  for (int k = n / step; k > 0; --k) {
    for (const int* end = c + step; c < end; ++c) {
      const unsigned d = static_cast<unsigned>(*c);
      if (d < 8) [[likely]] {
        x += ChainCodeDx[d];
        y += ChainCodeDy[d];
      }
    }
    put(x, y);
  }
}

static_assert(sizeof(TPoint3D) == 3 * sizeof(float), "points are three floats");

#if defined(__SSE2__)
// Four points (x, y, 0) from four x and four y into 12 floats at f.
[[gnu::always_inline]] inline void StoreFourPoints(float* f, __m128 fx, __m128 fy) {
  const __m128 keep013 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, -1));
  const __m128 keep023 = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, -1));
  const __m128 keep12 = _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, 0));
  const __m128 lo = _mm_unpacklo_ps(fx, fy);  // x0 y0 x1 y1
  const __m128 hi = _mm_unpackhi_ps(fx, fy);  // x2 y2 x3 y3
  _mm_storeu_ps(f, _mm_and_ps(_mm_shuffle_ps(lo, lo, _MM_SHUFFLE(2, 0, 1, 0)), keep013));     // x0 y0 0 x1
  _mm_storeu_ps(f + 4, _mm_and_ps(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 0, 3)), keep023));  // y1 0 x2 y2
  _mm_storeu_ps(f + 8, _mm_and_ps(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(0, 3, 2, 0)), keep12));   // 0 x3 y3 0
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Running sums across the eight lanes.
[[gnu::target("avx2")]] inline __m256i RunningSum8(__m256i v) {
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
  // The upper four lanes also take the sum of the lower four.
  return _mm256_add_epi32(
      v, _mm256_blend_epi32(_mm256_setzero_si256(), _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(3)), 0xF0));
}

// Eight codes at a time for processors with AVX2: the steps by table
// lookups across the lanes, the positions as running sums. Returns how
// many codes it took (a multiple of 8); x and y move on past them.
[[gnu::target("avx2")]] int SampleEightAtATime(const int* codes, int n, int& x, int& y, float* f) {
  const __m256i dxOf = _mm256_setr_epi32(1, 1, 0, -1, -1, -1, 0, 1);
  const __m256i dyOf = _mm256_setr_epi32(0, -1, -1, -1, 0, 1, 1, 1);
  const __m256i high = _mm256_set1_epi32(~7), zero = _mm256_setzero_si256();
  const __m256i last = _mm256_set1_epi32(7);
  __m256i xs = _mm256_set1_epi32(x), ys = _mm256_set1_epi32(y);
  int i = 0;
  for (; i + 8 <= n; i += 8, f += 24) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i));
    // A code outside 0 .. 7 moves nowhere.
    const __m256i valid = _mm256_cmpeq_epi32(_mm256_and_si256(d, high), zero);
    const __m256i dx = _mm256_and_si256(_mm256_permutevar8x32_epi32(dxOf, d), valid);
    const __m256i dy = _mm256_and_si256(_mm256_permutevar8x32_epi32(dyOf, d), valid);
    xs = _mm256_add_epi32(_mm256_permutevar8x32_epi32(xs, last), RunningSum8(dx));
    ys = _mm256_add_epi32(_mm256_permutevar8x32_epi32(ys, last), RunningSum8(dy));
    const __m256 fx = _mm256_cvtepi32_ps(xs), fy = _mm256_cvtepi32_ps(ys);
    StoreFourPoints(f, _mm256_castps256_ps128(fx), _mm256_castps256_ps128(fy));
    StoreFourPoints(f + 12, _mm256_extractf128_ps(fx, 1), _mm256_extractf128_ps(fy, 1));
  }
  x = _mm_cvtsi128_si32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(xs, last)));
  y = _mm_cvtsi128_si32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(ys, last)));
  return i;
}
#endif

// The start and the position after every code into p[0 .. n]: eight codes
// at a time where the processor has AVX2, else four at a time (each
// code's step from compares, the positions as running sums across the
// lanes), then one by one.
void SampleEveryCode(const int* codes, int n, int x, int y, TPoint3D* p) {
  *p++ = TPoint3D(static_cast<float>(x), static_cast<float>(y), 0.f);
  int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (pixelops::UseAvx2()) {
    i = SampleEightAtATime(codes, n, x, y, &p->x);
    p += i;
  }
#endif
#if defined(__SSE2__)
  if (pixelops::VectorLevel() != pixelops::TVectorLevel::Plain) {
    const __m128i one = _mm_set1_epi32(1), seven = _mm_set1_epi32(7), three = _mm_set1_epi32(3);
    const __m128i four = _mm_set1_epi32(4), high = _mm_set1_epi32(~7);
    // With t a code plus 1 (mod 8), dx is +1 for t < 3 and -1 for
    // 3 < t < 7, that is (t ^ 4) < 3; dy of a code is minus dx of the code
    // two lower. The compares give -1 for true.
    auto plusOf = [&](__m128i t) { return _mm_cmpgt_epi32(three, t); };
    auto minusOf = [&](__m128i t) { return _mm_cmpgt_epi32(three, _mm_xor_si128(t, four)); };
    auto runningSum = [](__m128i v) {
      v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
      return _mm_add_epi32(v, _mm_slli_si128(v, 8));
    };
    __m128i xs = _mm_set1_epi32(x), ys = _mm_set1_epi32(y);
    float* f = &p->x;
    const int from = i;
    for (; i + 4 <= n; i += 4, f += 12) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
      // A code outside 0 .. 7 moves nowhere.
      const __m128i valid = _mm_cmpeq_epi32(_mm_and_si128(d, high), _mm_setzero_si128());
      const __m128i t = _mm_and_si128(_mm_add_epi32(d, one), seven);
      const __m128i u = _mm_and_si128(_mm_add_epi32(d, seven), seven);
      const __m128i dx = _mm_and_si128(_mm_sub_epi32(minusOf(t), plusOf(t)), valid);
      const __m128i dy = _mm_and_si128(_mm_sub_epi32(plusOf(u), minusOf(u)), valid);
      xs = _mm_add_epi32(_mm_shuffle_epi32(xs, 0xFF), runningSum(dx));
      ys = _mm_add_epi32(_mm_shuffle_epi32(ys, 0xFF), runningSum(dy));
      StoreFourPoints(f, _mm_cvtepi32_ps(xs), _mm_cvtepi32_ps(ys));
    }
    p += i - from;
    x = _mm_cvtsi128_si32(_mm_shuffle_epi32(xs, 0xFF));
    y = _mm_cvtsi128_si32(_mm_shuffle_epi32(ys, 0xFF));
  }
#endif
  for (; i < n; ++i) {
    const unsigned d = static_cast<unsigned>(codes[i]);
    if (d < 8) {
      x += ChainCodeDx[d];
      y += ChainCodeDy[d];
    }
    *p++ = TPoint3D(static_cast<float>(x), static_cast<float>(y), 0.f);
  }
}

}  // namespace

int SampleContourPoints(const TChainCodeObject& contour, TRGBPoints& out, int step) {
  const int n = contour.GetCount();
  if (n < 8 || !contour.GetItems()) return 0;
  step = SampleStep(n, step);
  const TRGBPixel white(255, 255, 255);
  // Written in place when the list's storage holds them all, as a
  // contour's points are sampled every frame.
  if (out.RefillCount(SampleCount(n, step))) {
    TRGBPoint* p = out.GetItems();
    WalkSamples(contour.GetItems(), n, step, contour.StartX, contour.StartY, [&p, white](int x, int y) {
      p->Color = white;
      p->x = x;
      p->y = y;
      ++p;
    });
    return out.GetCount();
  }
  out.Clear();
  WalkSamples(contour.GetItems(), n, step, contour.StartX, contour.StartY,
              [&out, white](int x, int y) { out.Add(TRGBPoint(white, x, y)); });
  return out.GetCount();
}

int SampleContourPoints(const TChainCodeObject& contour, std::vector<TPoint3D>& out, int step) {
  const int n = contour.GetCount();
  if (n < 8 || !contour.GetItems()) return 0;
  step = SampleStep(n, step);
  out.resize(static_cast<size_t>(SampleCount(n, step)));
  TPoint3D* p = out.data();
  if (step == 1) {
    SampleEveryCode(contour.GetItems(), n, contour.StartX, contour.StartY, p);
    return static_cast<int>(out.size());
  }
  WalkSamples(contour.GetItems(), n, step, contour.StartX, contour.StartY, [&p](int x, int y) {
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->z = 0.f;
    ++p;
  });
  return static_cast<int>(out.size());
}
