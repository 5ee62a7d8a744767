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

#include "core/image/bmp24.h"
#include "core/image/img.h"
#include "core/image/objfilter.h"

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

// Eight pixels at a time as the bytes of one word, the first pixel in the
// lowest byte.
static_assert(std::endian::native == std::endian::little, "pixel words assume little-endian bytes");
inline std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store8(unsigned char* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
// Each byte 1 when it is non-zero, else 0 (no carry crosses a byte).
inline std::uint64_t NonZero8(std::uint64_t v) { return ((((v & kLow7) + kLow7) | v) >> 7) & kOnes; }

// Link test of eight pixels of 0 or 1 at once: the top bit of a byte (and
// no other bit) is set when the pixel is set, at least 2 of its 8
// neighbours are, and at most 2 of its 4 edge neighbours. edge and diagonal
// hold the per-byte neighbour counts (at most 4 each, so no sum crosses a
// byte).
inline std::uint64_t LinkBits(std::uint64_t self, std::uint64_t edge, std::uint64_t diagonal) {
  return (self << 7) & (edge + diagonal + 0x7E7E7E7E7E7E7E7EULL) & ~(edge + 0x7D7D7D7D7D7D7D7DULL);
}
// Each byte the sum of the bytes beside it.
inline std::uint64_t Sides(std::uint64_t v) { return (v << 8) + (v >> 8); }
// The link bits of bytes 1, 2, 3 as bits 0, 1, 2 (the multiply moves three
// single bits next to each other without a carry).
inline unsigned Three(std::uint64_t link) {
  return static_cast<unsigned>(((((link >> 15) & 0x10101) * 0x4081) >> 14) & 7);
}
// Bit of each code in the 3 x 3 index (above, row, below; columns x - 1,
// x, x + 1 in each), and for each index the lowest code whose bit is set.
constexpr int kCodeBit[8] = {5, 2, 1, 0, 3, 6, 7, 8};
constexpr auto kLowestCode = [] {
  std::array<signed char, 512> t{};
  for (int i = 0; i < 512; ++i) {
    t[i] = -1;
    for (int d = 7; d >= 0; --d)
      if (i >> kCodeBit[d] & 1) t[i] = static_cast<signed char>(d);
  }
  return t;
}();

// Sets n > 0 bytes to 1 without touching the bytes after them (the 8
// bytes from the last word's start must be in the buffer).
inline void SetRun(unsigned char* p, int n) {
  for (; n > 8; n -= 8, p += 8) Store8(p, kOnes);
  Store8(p, Load8(p) | (kOnes & (~std::uint64_t{0} >> (64 - 8 * n))));
}

// The mask of one object while it is traced: one byte per pixel (1 set),
// framed by clear pixels (two rows above and below, a column on the left,
// on the right up to a row length of whole words, and slack before and
// after) so that neighbours need no bounds test and pixels go a word at a
// time. Neighbours outside the mask count as clear, as they do for the
// image's own link-pixel tests. The buffers keep their storage from one
// object to the next.
class TTraceMask {
 public:
  // The object's mask, its interior then removed.
  void Load(const TImg& mask) {
    Begin(mask.GetWidth(), mask.GetHeight());
    unsigned char** rows = mask.Rows();
    unsigned char* in = In();
    for (int y = 0; y < H; ++y) {
      const unsigned char* src = rows[y];
      unsigned char* dst = in + Index(0, y);
      int x = 0;
      for (; x + 8 <= W; x += 8) Store8(dst + x, NonZero8(Load8(src + x)));
      for (; x < W; ++x) dst[x] = src[x] != 0;
    }
    RemoveInterior();
  }

  // The mask of the runs idx[0 .. n - 1] of an object whose bounding box
  // is (left, top) .. (right, bottom), its interior then removed.
  void Load(const std::vector<runlength_detail::TFlatRun>& runs, const int* idx, int n, int left, int top,
            int right, int bottom) {
    Begin(right - left + 1, bottom - top + 1);
    unsigned char* in = In();
    for (int k = 0; k < n; ++k) {
      const runlength_detail::TFlatRun& r = runs[idx[k]];
      SetRun(in + Index(r.First - left, r.Row - top), r.Last - r.First + 1);
    }
    RemoveInterior();
  }

  // Offset of mask pixel (x, y) from Px().
  int Index(int x, int y) const { return (y + 2) * S + (x + 1); }
  unsigned char* Px() { return px.data() + kSlack; }
  const unsigned char* Px() const { return px.data() + kSlack; }

  // The lowest code whose neighbour of pixel i is a set link pixel, -1
  // when none is. The link tests of all 8 neighbours come from five row
  // words, without a branch per neighbour. Static on the buffer and row
  // length, so the walk can keep both in registers.
  static int NextLink(const unsigned char* px, int i, int s) {
    const unsigned char* c = px + i - 2;  // bytes 1, 2, 3: columns x - 1, x, x + 1
    const std::uint64_t r0 = Load8(c - 2 * s), r1 = Load8(c - s), r2 = Load8(c), r3 = Load8(c + s),
                        r4 = Load8(c + 2 * s);
    const std::uint64_t h0 = Sides(r0), h1 = Sides(r1), h2 = Sides(r2), h3 = Sides(r3), h4 = Sides(r4);
    const std::uint64_t above = LinkBits(r1, h1 + r0 + r2, h0 + h2);
    const std::uint64_t row = LinkBits(r2, h2 + r1 + r3, h1 + h3);
    const std::uint64_t below = LinkBits(r3, h3 + r2 + r4, h2 + h4);
    return kLowestCode[Three(above) | Three(row) << 3 | Three(below) << 6];
  }

  // The step that closes a walk round an outline: the outline's last pixel
  // lies next to the start, and since the start is already cleared it has
  // no set neighbour but pixel i, so the link test refuses it. The lowest
  // code of such a pixel, or -1.
  int Closing(int i, int start) const {
    const unsigned char* p = Px();
    for (int d = 0; d < 8; ++d) {
      const int j = i + Off[d];
      if (!p[j] || !Neighbours(j, start)) continue;
      bool alone = true;
      for (int e = 0; e < 8 && alone; ++e)
        if (j + Off[e] != i && p[j + Off[e]]) alone = false;
      if (alone) return d;
    }
    return -1;
  }

  // First set link pixel at or after offset from, row-major (the frame is
  // clear, so it is passed over); -1 when there is none.
  int FindStart(int from) const {
    const int end = S * (H + 2);
    const unsigned char* p = Px();
    for (int i = std::max(from, 2 * S); i < end; i += 8) {
      const unsigned char* q = p + i;
      const std::uint64_t self = Load8(q);
      if (self == 0) continue;
      const std::uint64_t edge = Load8(q - 1) + Load8(q + 1) + Load8(q - S) + Load8(q + S);
      const std::uint64_t diagonal = Load8(q - S - 1) + Load8(q - S + 1) + Load8(q + S - 1) + Load8(q + S + 1);
      // Pixels from end on are frame, never set.
      if (const std::uint64_t link = LinkBits(self, edge, diagonal)) return i + __builtin_ctzll(link) / 8;
    }
    return -1;
  }

  // Clears the mask pixels that are clear here.
  void WriteBack(TImg& mask) const {
    unsigned char** rows = mask.Rows();
    for (int y = 0; y < H; ++y) {
      unsigned char* dst = rows[y];
      const unsigned char* src = Px() + Index(0, y);
      int x = 0;
      // Bytes of 0 or 1 times 0xFF stay within their byte.
      for (; x + 8 <= W; x += 8) Store8(dst + x, Load8(dst + x) & (Load8(src + x) * 0xFF));
      for (; x < W; ++x) dst[x] &= static_cast<unsigned char>(-src[x]);
    }
  }

  int W = 0, H = 0, S = 8;
  int Off[8] = {};
  long long SetCount = 0;  // set pixels left by the interior removal

 private:
  static constexpr int kSlack = 16;

  unsigned char* In() { return in.data() + kSlack; }

  // Sizes the buffers for a w x h mask; the loaded mask all clear.
  void Begin(int w, int h) {
    W = w;
    H = h;
    S = (W + 2 + 7) / 8 * 8;
    const size_t bytes = static_cast<size_t>(S) * (H + 4) + 2 * kSlack;
    if (in.size() < bytes) {
      in.resize(bytes);
      px.resize(bytes);
    }
    std::memset(in.data(), 0, bytes);
    const int off[8] = {1, 1 - S, -S, -S - 1, -1, S - 1, S, S + 1};
    std::copy(off, off + 8, Off);
  }

  // Clears every set pixel whose 4 edge neighbours are all set, judged on
  // the loaded mask. Pixels of the mask border have a frame neighbour, so
  // they stay without a test of their own.
  void RemoveInterior() {
    const unsigned char* p = In();
    unsigned char* q = Px();
    const int begin = 2 * S, end = S * (H + 2);
    std::memset(px.data(), 0, static_cast<size_t>(kSlack + begin));
    std::memset(q + end, 0, static_cast<size_t>(2 * S + kSlack));
    long long set = 0;
    for (int i = begin; i < end; i += 8) {
      const std::uint64_t all = Load8(p + i - 1) & Load8(p + i + 1) & Load8(p + i - S) & Load8(p + i + S);
      const std::uint64_t kept = Load8(p + i) & ~all;
      Store8(q + i, kept);
      set += static_cast<long long>((kept * kOnes) >> 56);  // the byte sum lands in the top byte
    }
    SetCount = set;
  }

  bool Neighbours(int a, int b) const {
    const int ay = a / S, by = b / S;
    const int dx = std::abs((a - ay * S) - (b - by * S)), dy = std::abs(ay - by);
    return std::max(dx, dy) == 1;
  }

  std::vector<unsigned char> in;  // the mask as loaded
  std::vector<unsigned char> px;  // the traced mask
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
  std::vector<int> Codes;  // Codes[0 .. Used - 1] hold codes
  size_t Used = 0;
  std::vector<TTraced> Contours;
};

// Traces the loaded mask of an object at (left, top) into the scratch;
// the number of contours.
int TraceLoaded(TTraceScratch& s, int left, int top) {
  TTraceMask& m = s.Mask;
  if (m.W - 1 <= 0 || m.H - 1 <= 0) return 0;
  // Every code clears a set pixel, so the set pixels bound the codes.
  const size_t need = s.Used + static_cast<size_t>(m.SetCount);
  if (s.Codes.size() < need) s.Codes.resize(std::max(need, 2 * s.Codes.size()));
  int* const codes = s.Codes.data();
  int* out = codes + s.Used;
  unsigned char* const p = m.Px();
  const int stride = m.S;
  int off[8];
  std::copy(m.Off, m.Off + 8, off);
  int count = 0;
  int start = m.FindStart(0);
  while (start >= 0) {
    int* const first = out;
    int i = start;
    // Clearing a pixel changes the link test of its neighbours only; the
    // lowest of them is its north-west one.
    int changed = start;
    for (;;) {
      int d = TTraceMask::NextLink(p, i, stride);
      const bool closing = d < 0;
      if (closing && out - first >= 2) d = m.Closing(i, start);
      if (d < 0) break;
      p[i] = 0;
      changed = std::min(changed, i);
      *out++ = d;
      i += off[d];
      if (closing) break;
    }
    p[i] = 0;
    changed = std::min(changed, i);
    s.Contours.push_back({start % stride - 1 + left, start / stride - 2 + top, static_cast<size_t>(first - codes),
                          static_cast<int>(out - first)});
    ++count;
    // Every pixel before the last start was no set link pixel, and only
    // the neighbours of cleared pixels can have become one.
    start = m.FindStart(changed - stride - 1);
  }
  const size_t used = static_cast<size_t>(out - codes);
  s.Used = used;
  return count;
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

// The contours of the picture's objects of area MinObjectArea and more, in
// the order of the objects. The objects are the ones PTImgObjects would
// build, but their masks go straight into the tracer's buffer: an object
// made only to be traced needs no mask of its own.
template <class Picture>
int TraceAll(Picture* picture, TChainCodeObjects& contours) {
  contours.Clear();
  if (!picture) return 0;
  runlength_detail::TFlatRuns runs;
  runlength_detail::ScanRuns(*picture, runs);
  std::vector<int> label, start, order;
  const int objects = runlength_detail::LabelRuns(runs, label);
  runlength_detail::GroupRuns(runs, label, objects, start, order);
  TTraceScratch s;
  for (int k = 0; k < objects; ++k) {
    const int* idx = order.data() + start[k];
    const int n = start[k + 1] - start[k];
    long long area = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int m = 0; m < n; ++m) {
      const runlength_detail::TFlatRun& r = runs.Runs[idx[m]];
      area += r.Last - r.First + 1;
      left = std::min(left, r.First);
      right = std::max(right, r.Last);
      top = std::min(top, r.Row);
      bottom = std::max(bottom, r.Row);
    }
    if (area < MinObjectArea) continue;
    s.Mask.Load(runs.Runs, idx, n, left, top, right, bottom);
    TraceLoaded(s, left, top);
  }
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

int SampleContourPoints(const TChainCodeObject& contour, TRGBPoints& out, int step) {
  const int n = contour.GetCount();
  if (n < 8 || !contour.GetItems()) return 0;
  if (step < 1) step = 1;
  while (n / step < 3 && step > 1) --step;
  const TRGBPixel white(255, 255, 255);
  int x = contour.StartX, y = contour.StartY;
  const int* codes = contour.GetItems();
  // The start and one point per step: written in place when the list's
  // storage holds them all, as a contour's points are sampled every frame.
  if (out.RefillCount(1 + n / step)) {
    TRGBPoint* p = out.GetItems();
    *p++ = TRGBPoint(white, x, y);
    for (int i = 0, left = step; i < n; ++i) {
      const int d = codes[i];
      if (d >= 0 && d < 8) {
        x += ChainCodeDx[d];
        y += ChainCodeDy[d];
      }
      if (--left == 0) {
        p->Color = white;
        p->x = x;
        p->y = y;
        ++p;
        left = step;
      }
    }
    return out.GetCount();
  }
  out.Clear();
  out.Add(TRGBPoint(white, x, y));
  for (int i = 0; i < n; ++i) {
    const int d = codes[i];
    if (d >= 0 && d < 8) {
      x += ChainCodeDx[d];
      y += ChainCodeDy[d];
    }
    if ((i + 1) % step == 0) out.Add(TRGBPoint(white, x, y));
  }
  return out.GetCount();
}
