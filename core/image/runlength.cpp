#include "core/image/runlength.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/image/bmp24.h"

using runlength_detail::TFlatRun;
using runlength_detail::TFlatRuns;

namespace runlength_detail {
namespace {

// Bit i of the result: pixel i of the 64 at p is set (n <= 64 valid pixels;
// the bits beyond them are 0).
inline std::uint64_t SetBits64(const unsigned char* p, int n) {
  unsigned char tail[64];
  if (n < 64) {
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, p, static_cast<size_t>(n));
    p = tail;
  }
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  // Most blocks of a thresholded picture are clear: one test for them.
  const __m128i any = _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) return 0;
  auto clearOf = [&zero](__m128i v) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))));
  };
  const std::uint64_t clear = clearOf(v0) | clearOf(v1) << 16 | clearOf(v2) << 32 | clearOf(v3) << 48;
  std::uint64_t bits = ~clear;
#else
  std::uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) bits |= static_cast<std::uint64_t>(p[k] != 0) << k;
#endif
  return n < 64 ? bits & ((std::uint64_t{1} << n) - 1) : bits;
}

// Appends the runs of one grey row, 64 pixels at a time: the set pixels of
// a block become a bit mask, whose changes from clear to set and back are
// the runs' edges, found with bit scans and written without a branch per
// edge. edges holds room for width + 8 columns.
void GreyRowRuns(const unsigned char* p, int width, int row, int* edges, std::vector<TFlatRun>& out) {
  int count = 0;
  std::uint64_t carry = 0;  // the last pixel of the block before
  for (int base = 0; base < width; base += 64) {
    const int n = std::min(64, width - base);
    const std::uint64_t bits = SetBits64(p + base, n);
    std::uint64_t change = bits ^ (bits << 1 | carry);
    carry = bits >> 63;
    if (!change) continue;
    // Most blocks hold at most two runs' edges: four writes, of which the
    // ones past the last edge are overwritten later.
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    for (int k = 0; k < 4; ++k) {
      edges[count] = base + __builtin_ctzll(change | kTop);
      count += change != 0;
      change &= change - 1;
    }
    for (; change; change &= change - 1) edges[count++] = base + __builtin_ctzll(change);
  }
  // Edges alternate: a run's first column, then the column after its last.
  if (carry) edges[count++] = width;
  for (int k = 0; k + 1 < count; k += 2) out.push_back({edges[k], row, edges[k + 1] - 1});
}

inline bool ColourSet(const TRGBPixel& c) { return c.Blue + c.Green + c.Red >= 3; }

void ColourRowRuns(const TRGBPixel* p, int width, int row, std::vector<TFlatRun>& out) {
  int x = 0;
  while (x < width) {
    while (x < width && !ColourSet(p[x])) ++x;
    if (x >= width) break;
    const int first = x;
    while (x < width && ColourSet(p[x])) ++x;
    out.push_back({first, row, x - 1});
  }
}

inline int Root(std::vector<int>& parent, int i) {
  // Most runs are a root or point straight at one: both take the same way
  // here, so the branch is easy to foresee.
  const int p = parent[i];
  if (parent[p] == p) return p;
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];  // path halving
    i = parent[i];
  }
  return i;
}

inline void UniteRoots(std::vector<int>& parent, int a, int b) {
  a = Root(parent, a);
  b = Root(parent, b);
  if (a == b) return;
  if (a < b)
    parent[b] = a;
  else
    parent[a] = b;
}
}  // namespace

int FindRoot(std::vector<int>& parent, int i) { return Root(parent, i); }

// The smaller index becomes the root, so every root is the first run of
// its object in list order.
void Unite(std::vector<int>& parent, int a, int b) { UniteRoots(parent, a, b); }

void ScanRuns(const TImg& picture, TFlatRuns& out) {
  out.Runs.clear();
  out.RowStart.clear();
  const int w = picture.GetWidth(), h = picture.GetHeight();
  out.RowStart.assign(static_cast<size_t>(h > 0 ? h : 0) + 1, 0);
  if (w <= 0 || h <= 0) return;
  unsigned char** rows = picture.Rows();
  if (!rows) return;
  out.Runs.reserve(static_cast<size_t>(h) * 5);
  std::vector<int> edges(static_cast<size_t>(w) + 8);
  for (int y = 0; y < h; ++y) {
    out.RowStart[y] = static_cast<int>(out.Runs.size());
    if (rows[y]) GreyRowRuns(rows[y], w, y, edges.data(), out.Runs);
  }
  out.RowStart[h] = static_cast<int>(out.Runs.size());
}

void ScanRuns(const TBmp24& picture, TFlatRuns& out) {
  out.Runs.clear();
  out.RowStart.clear();
  const int w = picture.GetWidth(), h = picture.GetHeight();
  out.RowStart.assign(static_cast<size_t>(h > 0 ? h : 0) + 1, 0);
  if (w <= 0 || h <= 0) return;
  TRGBPixel** rows = picture.Rows();
  if (!rows) return;
  out.Runs.reserve(static_cast<size_t>(h) * 5);
  for (int y = 0; y < h; ++y) {
    out.RowStart[y] = static_cast<int>(out.Runs.size());
    if (rows[y]) ColourRowRuns(rows[y], w, y, out.Runs);
  }
  out.RowStart[h] = static_cast<int>(out.Runs.size());
}

int LabelRuns(const TFlatRuns& runs, std::vector<int>& label) {
  const int n = static_cast<int>(runs.Runs.size());
  const TFlatRun* r = runs.Runs.data();
  // The labels' storage serves as the union-find's parents first.
  label.resize(static_cast<size_t>(n));
  std::vector<int>& parent = label;
  for (int i = 0; i < n; ++i) parent[i] = i;
  const int h = static_cast<int>(runs.RowStart.size()) - 1;
  for (int y = 1; y < h; ++y) {
    // Runs of one row are disjoint and ordered: the runs above that touch
    // a run are consecutive, and those left of its reach are left of the
    // reach of every later run of the row too.
    int i = runs.RowStart[y - 1];
    const int iEnd = runs.RowStart[y];
    for (int j = iEnd; j < runs.RowStart[y + 1]; ++j) {
      const TFlatRun& b = r[j];
      while (i < iEnd && r[i].Last + 1 < b.First) ++i;
      int k = i;
      if (k < iEnd && r[k].First <= b.Last + 1) {
        // The first run above gives the root; only further ones can merge
        // two objects.
        parent[j] = Root(parent, k);
        for (++k; k < iEnd && r[k].First <= b.Last + 1; ++k) UniteRoots(parent, k, j);
      }
    }
  }
  // Every link points to a smaller index, so the run a link points to is
  // labelled already, with the label of its root; a run's own parent is
  // read before its label replaces it.
  int objects = 0;
  for (int i = 0; i < n; ++i) {
    const bool root = parent[i] == i;
    label[i] = root ? objects : label[parent[i]];
    objects += root;
  }
  return objects;
}

// start[k] .. start[k + 1] - 1: the positions in order of object k's runs,
// each object's runs in list order.
void GroupRuns(const TFlatRuns& runs, const std::vector<int>& label, int objects,
               std::vector<int>& start, std::vector<int>& order) {
  const int n = static_cast<int>(runs.Runs.size());
  start.assign(static_cast<size_t>(objects) + 1, 0);
  for (int i = 0; i < n; ++i) ++start[label[i] + 1];
  for (int k = 0; k < objects; ++k) start[k + 1] += start[k];
  order.assign(static_cast<size_t>(n), 0);
  std::vector<int> next(start.begin(), start.end() - 1);
  for (int i = 0; i < n; ++i) order[next[label[i]]++] = i;
}

}  // namespace runlength_detail

// Builds objects from flat runs; a friend of TImgObject.
class TImgObjectBuilder {
 public:
  // Fills a new object from runs[idx[0 .. n - 1]], n > 0.
  static void Fill(TImgObject& o, const std::vector<TFlatRun>& runs, const int* idx, int n) {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (int k = 0; k < n; ++k) {
      const TFlatRun& r = runs[idx[k]];
      minX = std::min(minX, r.First);
      minY = std::min(minY, r.Row);
      maxX = std::max(maxX, r.Last);
      maxY = std::max(maxY, r.Row);
    }
    o.FBounds = TRect(minX, minY, maxX, maxY);
    o.FLeft = minX;
    o.FTop = minY;
    o.FMask.Create(maxX - minX + 1, maxY - minY + 1, 0);
    unsigned char** rows = o.FMask.GetHeight() > 0 ? o.FMask.Rows() : nullptr;
    if (!rows) return;
    for (int k = 0; k < n; ++k) {
      const TFlatRun& r = runs[idx[k]];
      std::memset(rows[r.Row - minY] + (r.First - minX), 255, static_cast<size_t>(r.Last - r.First + 1));
    }
  }

  static TImgObject* Build(const std::vector<TFlatRun>& runs, const int* idx, int n) {
    TImgObject* o = new TImgObject();
    Fill(*o, runs, idx, n);
    return o;
  }

  static void FromRunList(TImgObject& o, const PTRunLengths& list) {
    const int n = list.GetCount();
    if (n <= 0 || !list.GetItems()) return;
    std::vector<TFlatRun> runs;
    runs.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      if (const TRunLength* r = list.GetItems()[k]) runs.push_back({r->First, r->Row, r->Last});
    if (runs.empty()) return;
    std::vector<int> idx(runs.size());
    for (size_t k = 0; k < idx.size(); ++k) idx[k] = static_cast<int>(k);
    Fill(o, runs, idx.data(), static_cast<int>(idx.size()));
  }
};

namespace {

template <class Picture>
void BuildObjects(PTImgObjects& list, Picture* picture, int minArea, int maxArea) {
  if (!picture) return;
  TFlatRuns runs;
  runlength_detail::ScanRuns(*picture, runs);
  std::vector<int> label, start, order;
  const int objects = runlength_detail::LabelRuns(runs, label);
  runlength_detail::GroupRuns(runs, label, objects, start, order);
  for (int k = 0; k < objects; ++k) {
    long long area = 0;
    for (int m = start[k]; m < start[k + 1]; ++m) {
      const TFlatRun& r = runs.Runs[order[m]];
      area += r.Last - r.First + 1;
    }
    if (area < minArea || area > maxArea) continue;
    TImgObject* o = TImgObjectBuilder::Build(runs.Runs, order.data() + start[k], start[k + 1] - start[k]);
    if (list.Add(o) == 0) delete o;
  }
}

// The runs of the object that holds pixel (x, y), in row-major order.
template <class Picture>
void CollectObjectAt(TRunLengthObject& target, Picture* picture, int x, int y) {
  if (!picture || x < 0 || y < 0 || x >= picture->GetWidth() || y >= picture->GetHeight()) return;
  TFlatRuns runs;
  runlength_detail::ScanRuns(*picture, runs);
  int hit = -1;
  for (int i = runs.RowStart[y]; i < runs.RowStart[y + 1]; ++i)
    if (runs.Runs[i].First <= x && x <= runs.Runs[i].Last) {
      hit = i;
      break;
    }
  if (hit < 0) return;
  std::vector<int> label;
  runlength_detail::LabelRuns(runs, label);
  const int want = label[hit];
  for (size_t i = 0; i < runs.Runs.size(); ++i) {
    if (label[i] != want) continue;
    const TFlatRun& r = runs.Runs[i];
    TRunLength* run = new TRunLength(r.Row, r.First, r.Last);
    if (target.Add(run) == 0) delete run;
  }
}

template <class Picture>
void FillRuns(PTRunLengths& list, Picture* picture) {
  if (!picture) return;
  TFlatRuns runs;
  runlength_detail::ScanRuns(*picture, runs);
  for (const TFlatRun& r : runs.Runs) {
    TRunLength* run = new TRunLength(r.Row, r.First, r.Last);
    if (list.Add(run) == 0) {
      delete run;
      return;
    }
  }
}

int GrowOf(int height) { return height > 0 ? (height > INT_MAX / 5 ? INT_MAX / 5 : 5 * height) : 0; }

}  // namespace

// ---------------------------------------------------------------- runs

PTRunLengths::PTRunLengths(int size, int grow, bool owns)
    : TPMapArr<TRunLength*>(size, 0, grow, false, owns) {}

PTRunLengths::PTRunLengths(bool owns) : PTRunLengths(1024, 1024, owns) {}

PTRunLengths::PTRunLengths(TImg* picture)
    : PTRunLengths(GrowOf(picture ? picture->GetHeight() : 0), GrowOf(picture ? picture->GetHeight() : 0),
                   true) {
  FillRuns(*this, picture);
}

PTRunLengths::PTRunLengths(TBmp24* picture)
    : PTRunLengths(GrowOf(picture ? picture->GetHeight() : 0), GrowOf(picture ? picture->GetHeight() : 0),
                   true) {
  FillRuns(*this, picture);
}

int PTRunLengths::FindTouching(const TRunLength& run) const {
  for (int k = 0; k < FCount && FItems; ++k)
    if (FItems[k] && FItems[k]->Touches(run)) return FBase + k;
  return -1;
}

int PTRunLengths::CollectConnected(const TRunLength& seed, TRunLengthObject* target) {
  if (!target) return 0;
  const int n = FCount;
  if (n <= 0 || !FItems) return target->GetCount();

  // Order the runs by row, then first column (a picture's list already is).
  std::vector<int> idx(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) idx[k] = k;
  auto before = [this](int a, int b) {
    const TRunLength* p = FItems[a];
    const TRunLength* q = FItems[b];
    if (!p || !q) return q != nullptr && p == nullptr;
    return p->Row != q->Row ? p->Row < q->Row : p->First < q->First;
  };
  if (!std::is_sorted(idx.begin(), idx.end(), before)) std::sort(idx.begin(), idx.end(), before);

  std::vector<int> parent(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) parent[k] = k;
  // Runs of a row that touch each other (possible in a hand-made list) are
  // joined into segments first; segments of one row are then disjoint with
  // a gap, so a sweep over two adjacent rows finds every touching pair.
  struct TSegment {
    int Row, First, Last, Rep;
  };
  std::vector<TSegment> segs;
  for (int k = 0; k < n; ++k) {
    const TRunLength* r = FItems[idx[k]];
    if (!r) continue;
    if (!segs.empty() && segs.back().Row == r->Row && r->First <= segs.back().Last + 1LL) {
      runlength_detail::Unite(parent, segs.back().Rep, idx[k]);
      segs.back().Last = std::max(segs.back().Last, r->Last);
    } else {
      segs.push_back({r->Row, r->First, r->Last, idx[k]});
    }
  }
  size_t rowBegin = 0;
  size_t prevBegin = 0, prevEnd = 0;
  bool havePrev = false;
  int prevRow = 0;
  while (rowBegin < segs.size()) {
    size_t rowEnd = rowBegin;
    while (rowEnd < segs.size() && segs[rowEnd].Row == segs[rowBegin].Row) ++rowEnd;
    const int row = segs[rowBegin].Row;
    if (havePrev && static_cast<long long>(row) - prevRow == 1) {
      size_t i = prevBegin, j = rowBegin;
      while (i < prevEnd && j < rowEnd) {
        const TSegment& a = segs[i];
        const TSegment& b = segs[j];
        if (b.First <= a.Last + 1LL && a.First <= b.Last + 1LL) runlength_detail::Unite(parent, a.Rep, b.Rep);
        if (a.Last < b.Last)
          ++i;
        else
          ++j;
      }
    }
    prevBegin = rowBegin;
    prevEnd = rowEnd;
    prevRow = row;
    havePrev = true;
    rowBegin = rowEnd;
  }

  // Every object the seed touches is connected through the seed.
  std::vector<char> wanted(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; ++k)
    if (FItems[k] && FItems[k]->Touches(seed)) wanted[runlength_detail::FindRoot(parent, k)] = 1;

  int kept = 0;
  for (int k = 0; k < n; ++k) {
    TRunLength* r = FItems[k];
    if (r && wanted[runlength_detail::FindRoot(parent, k)] && target->Add(r) != 0) continue;
    FItems[kept++] = r;
  }
  FCount = kept;
  return target->GetCount();
}

bool PTRunLengths::GetFirst(TRunLength*& run) const {
  if (FCount <= 0 || !FItems) return false;
  run = FItems[0];
  return true;
}

int PTRunLengths::GetArea() const {
  long long area = 0;
  for (int k = 0; k < FCount && FItems; ++k)
    if (FItems[k]) area += FItems[k]->GetLength();
  return area > INT_MAX ? INT_MAX : static_cast<int>(area);
}

TRect PTRunLengths::GetBounds() const {
  TRect b;
  bool seeded = false;
  for (int k = 0; k < FCount && FItems; ++k) {
    const TRunLength* r = FItems[k];
    if (!r) continue;
    if (!seeded) {
      b = TRect(r->First, r->Row, r->Last, r->Row);
      seeded = true;
      continue;
    }
    b.Left = std::min(b.Left, r->First);
    b.Top = std::min(b.Top, r->Row);
    b.Right = std::max(b.Right, r->Last);
    b.Bottom = std::max(b.Bottom, r->Row);
  }
  return b;
}

TRunLengthObject::TRunLengthObject() : PTRunLengths(1024, 1024, true) {}

TRunLengthObject::TRunLengthObject(TImg* picture, int x, int y) : PTRunLengths(1024, 1024, true) {
  CollectObjectAt(*this, picture, x, y);
}

TRunLengthObject::TRunLengthObject(TBmp24* picture, int x, int y) : PTRunLengths(1024, 1024, true) {
  CollectObjectAt(*this, picture, x, y);
}

// ---------------------------------------------------------------- objects

TImgObject::TImgObject(TRunLengthObject& runs) { TImgObjectBuilder::FromRunList(*this, runs); }

int TImgObject::GetArea() {
  if (FArea < 0) FArea = FMask.CountNonZero();
  return FArea;
}

double TImgObject::GetCentroidX() {
  if (FCentroidX < 0) ComputeObjectCentroid(*this);
  return FCentroidX;
}

double TImgObject::GetCentroidY() {
  if (FCentroidY < 0) ComputeObjectCentroid(*this);
  return FCentroidY;
}

void ComputeObjectCentroid(TImgObject& object) {
  const TImg& m = object.FMask;
  const int w = m.GetWidth(), h = m.GetHeight();
  if (w <= 0 || h <= 0) return;
  unsigned char** rows = m.Rows();
  if (!rows) return;
  double sx = 0, sy = 0;
  long long count = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if (rows[r][c]) {
        sx += c + object.FLeft;
        sy += r + object.FTop;
        ++count;
      }
  if (count == 0) return;
  object.FCentroidX = sx / static_cast<double>(count);
  object.FCentroidY = sy / static_cast<double>(count);
}

namespace {
template <class Picture, class Put>
void PaintMaskPixels(const TImg& mask, int left, int top, Picture* picture, Put put) {
  if (!picture) return;
  const int w = mask.GetWidth(), h = mask.GetHeight();
  const int pw = picture->GetWidth(), ph = picture->GetHeight();
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return;
  unsigned char** src = mask.Rows();
  auto** dst = picture->Rows();
  if (!src || !dst) return;
  // Only the part of the mask that lies on the picture is painted.
  const int r0 = std::max(0, -top), r1 = std::min(h, ph - top);
  const int c0 = std::max(0, -left), c1 = std::min(w, pw - left);
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c)
      if (src[r][c]) put(dst[r + top][c + left]);
}
}  // namespace

void TImgObject::PaintTo(TImg* picture, unsigned char value) const {
  PaintMaskPixels(FMask, FLeft, FTop, picture, [value](unsigned char& p) { p = value; });
}

void TImgObject::PaintTo(TBmp24* picture, int colour) const {
  const auto u = static_cast<unsigned>(colour);
  const TRGBPixel c(static_cast<unsigned char>((u >> 16) & 0xFF), static_cast<unsigned char>((u >> 8) & 0xFF),
                    static_cast<unsigned char>(u & 0xFF));
  PaintMaskPixels(FMask, FLeft, FTop, picture, [c](TRGBPixel& p) { p = c; });
}

// ---------------------------------------------------------------- object lists

PTImgObjects::PTImgObjects(TImg* picture, int minArea, int maxArea)
    : TPMapArr<TImgObject*>(picture ? picture->GetHeight() : 0, 0, picture ? picture->GetHeight() : 0, false,
                            true) {
  BuildImageObjects(*this, picture, minArea, maxArea);
}

PTImgObjects::PTImgObjects(TBmp24* picture, int minArea, int maxArea)
    : TPMapArr<TImgObject*>(picture ? picture->GetHeight() : 0, 0, picture ? picture->GetHeight() : 0, false,
                            true) {
  BuildImageObjects(*this, picture, minArea, maxArea);
}

int BuildImageObjects(PTImgObjects& list, TImg* picture, int minArea, int maxArea) {
  BuildObjects(list, picture, minArea, maxArea);
  return 0;
}

int BuildImageObjects(PTImgObjects& list, TBmp24* picture, int minArea, int maxArea) {
  BuildObjects(list, picture, minArea, maxArea);
  return 0;
}

bool CompareArea(TImgObject* a, TImgObject* b) { return a->GetArea() > b->GetArea(); }
bool CompareCentroidX(TImgObject* a, TImgObject* b) { return a->GetCentroidX() < b->GetCentroidX(); }
bool CompareCentroidY(TImgObject* a, TImgObject* b) { return a->GetCentroidY() < b->GetCentroidY(); }

void PTImgObjects::SortByArea() {
  if (FCount > 1 && FItems) std::stable_sort(FItems, FItems + FCount, CompareArea);
}

bool PTImgObjects::SortAsGrid(int rows, int columns) {
  const long long cells = static_cast<long long>(rows) * columns;
  if (FCount < cells) return false;
  if (FCount <= 0 || !FItems) return true;
  std::stable_sort(FItems, FItems + FCount, CompareCentroidX);
  if (rows <= 0 || columns <= 0) return true;
  for (int i = 0; i < columns; ++i) {
    TImgObject** block = FItems + static_cast<long long>(rows) * i;
    std::stable_sort(block, block + rows, CompareCentroidY);
  }
  return true;
}

bool PTImgObjects::PaintMask(TImg& picture, int width, int height, int minArea, int maxArea) {
  picture.Create(width, height, 0);
  for (int k = 0; k < FCount && FItems; ++k) {
    TImgObject* o = FItems[k];
    if (!o) continue;
    const int a = o->GetArea();
    if (a >= minArea && a <= maxArea) o->PaintTo(&picture, 255);
  }
  return true;
}

int PTImgObjects::GetCentroids(TMapArr<TPoint2D>& points) {
  if (FCount <= 0 || !FItems) return 0;
  points.ReInit(FCount, 0, FCount, false);
  for (int k = 0; k < FCount; ++k) {
    TImgObject* o = FItems[k];
    if (!o) continue;
    points.Add(TPoint2D(static_cast<float>(o->GetCentroidX()), static_cast<float>(o->GetCentroidY())));
  }
  return points.GetCount();
}
