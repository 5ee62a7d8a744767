/*
 * Checks how a picture is cut into horizontal runs of set pixels, how touching runs are joined
 * into 8-connected objects, and how those objects are measured, sorted, copied and painted.
 * Expected objects mostly come from a separate flood fill over a TBinary, which is also rendered
 * as a grey and a colour picture so that both kinds must give the same result. Lists are compared
 * index by index, so the row-major order of first pixels is part of what is checked. Generators
 * have fixed seeds, but each test draws from one stream, so an added draw changes the pictures
 * after it.
 */
#include "core/image/runlength.h"

#include "core/image/bmp24.h"
#include "core/image/img.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A binary picture as set flags, the form the reference labeller works on.
struct TBinary {
  int W = 0, H = 0;
  std::vector<char> px;
  TBinary(int w, int h) : W(w), H(h), px(static_cast<size_t>(w) * h, 0) {}
  // There is no bounds check here; callers keep x and y inside the picture, as Label does before
  // it looks at a neighbour.
  char& at(int x, int y) { return px[static_cast<size_t>(y) * W + x]; }
  char at(int x, int y) const { return px[static_cast<size_t>(y) * W + x]; }
};

TBinary FromRows(const std::vector<std::string>& rows) {
  // The width comes from the first row, so the other rows must be at least as long. An empty list
  // gives a 0 x 0 picture.
  TBinary b(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < b.H; ++y)
    for (int x = 0; x < b.W; ++x) b.at(x, y) = rows[y][x] == '#';
  return b;
}

// Random grey values: set pixels get any non-zero byte.
TImg ToGrey(const TBinary& b, std::mt19937& rng) {
  TImg img(b.W, b.H, 0);
  // rng() % 255 lies in 0 to 254, so adding 1 keeps a set pixel from turning clear.
  for (int y = 0; y < b.H; ++y)
    for (int x = 0; x < b.W; ++x) img.Rows()[y][x] = b.at(x, y) ? static_cast<unsigned char>(1 + rng() % 255) : 0;
  return img;
}

// Colours whose grey value sits on either side of 0: a clear pixel may
// have non-zero bytes that sum to 2, a set one bytes that sum to 3.
TBmp24 ToColour(const TBinary& b, std::mt19937& rng) {
  // Grey is the component sum divided by 3 and cut, so a sum of 2 is clear and a sum of 3 is set.
  static const TRGBPixel kClear[] = {TRGBPixel(0, 0, 0), TRGBPixel(2, 0, 0), TRGBPixel(0, 1, 1),
                                     TRGBPixel(0, 0, 2)};
  static const TRGBPixel kSet[] = {TRGBPixel(1, 1, 1), TRGBPixel(3, 0, 0), TRGBPixel(0, 0, 3),
                                   TRGBPixel(255, 255, 255), TRGBPixel(0, 200, 0)};
  TBmp24 img(b.W, b.H, 0);
  // The divisors 5 and 4 are the lengths of the two tables and must change with them.
  for (int y = 0; y < b.H; ++y)
    for (int x = 0; x < b.W; ++x) img.Rows()[y][x] = b.at(x, y) ? kSet[rng() % 5] : kClear[rng() % 4];
  return img;
}

TBinary RandomBinary(int w, int h, double density, std::mt19937& rng) {
  TBinary b(w, h);
  // The standard fixes the numbers of mt19937 but not how a distribution uses them. The same seed
  // may give other pictures with another standard library, so expected values must be computed
  // from the picture and not written down.
  std::bernoulli_distribution set(density);
  for (char& p : b.px) p = set(rng);
  return b;
}

// Independent labeller: breadth-first flood fill over the 8 neighbours,
// objects numbered in row-major order of their first pixel.
struct TRefObject {
  std::vector<std::pair<int, int>> pixels;  // (x, y)
  // The limits start reversed so that the first pixel sets both ends of each axis.
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  // These hold coordinate sums while the pixels are walked and become means only after the
  // division at the end of Label.
  double cx = 0, cy = 0;
};

std::vector<TRefObject> Label(const TBinary& b, std::vector<int>* labels = nullptr) {
  // -1 marks a pixel that no object has claimed; other values are indices into `objects`.
  std::vector<int> lab(b.px.size(), -1);
  std::vector<TRefObject> objects;
  for (int y = 0; y < b.H; ++y)
    for (int x = 0; x < b.W; ++x) {
      // The scan runs row by row, so the first unclaimed set pixel it meets is the row-major first
      // pixel of a new object. That gives the numbering without a sort.
      if (!b.at(x, y) || lab[static_cast<size_t>(y) * b.W + x] >= 0) continue;
      const int id = static_cast<int>(objects.size());
      objects.emplace_back();
      // The reference stays valid because `objects` does not grow again until the next object
      // starts.
      TRefObject& o = objects.back();
      std::deque<std::pair<int, int>> queue{{x, y}};
      // A pixel is labelled when it enters the queue, not when it leaves. Otherwise several
      // neighbours could queue it and it would be counted more than once.
      lab[static_cast<size_t>(y) * b.W + x] = id;
      while (!queue.empty()) {
        auto [px, py] = queue.front();
        queue.pop_front();
        o.pixels.push_back({px, py});
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // The centre, with dx and dy both 0, needs no special case: it already carries a label
            // and is passed over below.
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= b.W || ny >= b.H || !b.at(nx, ny)) continue;
            int& l = lab[static_cast<size_t>(ny) * b.W + nx];
            if (l < 0) {
              l = id;
              queue.push_back({nx, ny});
            }
          }
      }
      for (auto [px, py] : o.pixels) {
        o.minX = std::min(o.minX, px);
        o.maxX = std::max(o.maxX, px);
        o.minY = std::min(o.minY, py);
        o.maxY = std::max(o.maxY, py);
        o.cx += px;
        o.cy += py;
      }
      // The start pixel is in the list, so the divisor is at least 1.
      o.cx /= static_cast<double>(o.pixels.size());
      o.cy /= static_cast<double>(o.pixels.size());
    }
  if (labels) *labels = lab;
  return objects;
}

// The object's mask pixels in picture coordinates.
std::set<std::pair<int, int>> MaskPixels(const TImgObject& o) {
  std::set<std::pair<int, int>> s;
  // Mask coordinates count from the top left corner of the object's box: with a left edge of 10,
  // mask column 2 is picture column 12.
  const TImg& m = o.Mask();
  for (int r = 0; r < m.GetHeight(); ++r)
    for (int c = 0; c < m.GetWidth(); ++c)
      if (m.Rows()[r][c]) s.insert({c + o.GetLeft(), r + o.GetTop()});
  return s;
}

void ExpectSameObjects(PTImgObjects& got, const std::vector<TRefObject>& want, const std::string& what) {
  // A wrong count ends the comparison before the loop could index past the end of `want`. It
  // leaves only this function, so the calling test goes on with its next case.
  ASSERT_EQ(got.GetCount(), static_cast<int>(want.size())) << what;
  for (int k = 0; k < got.GetCount(); ++k) {
    TImgObject* o = got.GetItems()[k];
    const TRefObject& r = want[k];
    SCOPED_TRACE(what + " object " + std::to_string(k));
    // Right and bottom are the last pixels inside the object, not one past them, hence the + 1 in
    // the mask sizes below: columns 3 to 5 make a width of 3.
    EXPECT_EQ(o->GetBounds(), TRect(r.minX, r.minY, r.maxX, r.maxY));
    EXPECT_EQ(o->GetLeft(), r.minX);
    EXPECT_EQ(o->GetTop(), r.minY);
    EXPECT_EQ(o->Mask().GetWidth(), r.maxX - r.minX + 1);
    EXPECT_EQ(o->Mask().GetHeight(), r.maxY - r.minY + 1);
    // This set hides the parameter of the same name; `r` was bound to the parameter's entry
    // before. Sets are compared because the flood fill visits pixels in another order than the
    // mask scan.
    const std::set<std::pair<int, int>> want(r.pixels.begin(), r.pixels.end());
    EXPECT_EQ(MaskPixels(*o), want);
    EXPECT_EQ(o->GetArea(), static_cast<int>(r.pixels.size()));
    EXPECT_NEAR(o->GetCentroidX(), r.cx, 1e-9);
    EXPECT_NEAR(o->GetCentroidY(), r.cy, 1e-9);
  }
}

struct TRandomCase {
  int w, h;
  double density;
};
// Widths below, at and beyond a word of pixels; densities that give single
// pixels, chains, long runs and long gaps.
const TRandomCase kRandomCases[] = {
    {1, 1, 0.5},   {1, 9, 0.6},    {9, 1, 0.6},     {2, 2, 0.7},     {3, 5, 0.5},
    {13, 9, 0.45}, {16, 16, 0.55}, {61, 37, 0.3},   {64, 48, 0.62},  {97, 53, 0.97},
    {97, 53, 0.03}, {200, 150, 0.5}, {203, 41, 0.85}, {40, 300, 0.15},
};

TEST(ImageObjects, AgreeWithFloodFillOnRandomPictures) {
  std::mt19937 rng(20261218);
  for (const TRandomCase& c : kRandomCases)
    for (int rep = 0; rep < 3; ++rep) {
      const TBinary b = RandomBinary(c.w, c.h, c.density, rng);
      const std::vector<TRefObject> want = Label(b);
      const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " d=" +
                               std::to_string(c.density) + " rep " + std::to_string(rep);
      TImg grey = ToGrey(b, rng);
      // The two numbers are the smallest and largest area to keep. From 1 to INT_MAX nothing is
      // dropped, so the list must match the complete labelling.
      PTImgObjects fromGrey(&grey, 1, INT_MAX);
      ExpectSameObjects(fromGrey, want, "grey " + what);
      TBmp24 colour = ToColour(b, rng);
      PTImgObjects fromColour(&colour, 1, INT_MAX);
      ExpectSameObjects(fromColour, want, "colour " + what);
    }
}

TEST(ImageObjects, AreaRangeKeepsOnlyObjectsInsideIt) {
  std::mt19937 rng(7);
  const TBinary b = RandomBinary(120, 90, 0.4, rng);
  const std::vector<TRefObject> all = Label(b);
  TImg img = ToGrey(b, rng);
  // Both ends are inclusive, so 5 to 5 keeps objects of exactly five pixels. The reversed range 10
  // to 2 must give an empty list.
  for (auto [lo, hi] : {std::pair{1, 1}, {2, 3}, {4, INT_MAX}, {5, 5}, {10, 2}}) {
    std::vector<TRefObject> want;
    // Filtering in order keeps the numbering sequence, so the reduced list can still be compared
    // by index.
    for (const TRefObject& o : all) {
      const int a = static_cast<int>(o.pixels.size());
      if (a >= lo && a <= hi) want.push_back(o);
    }
    PTImgObjects got(&img, lo, hi);
    ExpectSameObjects(got, want, "range " + std::to_string(lo) + ".." + std::to_string(hi));
  }
}

// A pixel is one pixel of area, also at the right edge; a run stores its
// own last pixel.
TEST(ImageObjects, EdgePixelsAndSegmentsHaveTheirOwnArea) {
  struct TCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<int> areas;
  };
  const TCase cases[] = {
      {"all clear", {"......", "......"}, {}},
      {"single pixel", {"......", "..#...", "......"}, {1}},
      {"last column after a clear pixel", {".....#", "......"}, {1}},
      {"first column", {"#.....", "......"}, {1}},
      {"segment before the edge", {".###..", "......"}, {3}},
      {"segment at the edge", {"...###", "......"}, {3}},
      {"whole row", {"######"}, {6}},
      {"diagonal neighbours", {"#.....", ".#....", "......"}, {2}},
      {"anti-diagonal at the edge", {"....#.", ".....#"}, {2}},
      {"two columns apart", {"#.#...", "......"}, {1, 1}},
      {"rows two apart", {"..#...", "......", "..#..."}, {1, 1}},
      {"single column picture", {"#", ".", "#", "#"}, {1, 2}},
  };
  // The areas are written by hand and so do not rest on the flood fill; the comparison at the end
  // of the loop adds position, mask shape and centroid.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TBinary b = FromRows(c.rows);
    TImg img(b.W, b.H, 0);
    for (int y = 0; y < b.H; ++y)
      for (int x = 0; x < b.W; ++x) img.Rows()[y][x] = b.at(x, y) ? 255 : 0;
    PTImgObjects objects(&img, 1, INT_MAX);
    ASSERT_EQ(objects.GetCount(), static_cast<int>(c.areas.size()));
    for (int k = 0; k < objects.GetCount(); ++k) {
      TImgObject* o = objects.GetItems()[k];
      EXPECT_EQ(o->GetArea(), c.areas[k]);
      // The mask is counted as well, so the reported area and the stored pixels cannot drift apart
      // unnoticed.
      EXPECT_EQ(o->Mask().CountNonZero(), c.areas[k]);
    }
    ExpectSameObjects(objects, Label(b), c.name);
  }
}

TEST(RunLengths, PictureRunsCoverEachStretchOfSetPixels) {
  struct TCase {
    std::string row;
    std::vector<std::pair<int, int>> runs;  // first, last
  };
  const TCase cases[] = {
      {"......", {}},
      {"..#...", {{2, 2}}},
      {".....#", {{5, 5}}},
      {"#.....", {{0, 0}}},
      {"..###.", {{2, 4}}},
      {"...###", {{3, 5}}},
      {"######", {{0, 5}}},
      {"#.#.##", {{0, 0}, {2, 2}, {4, 5}}},
      {"..........#########.", {{10, 18}}},
      {"#########.........##########.#", {{0, 8}, {18, 27}, {29, 29}}},
      {"................................#", {{32, 32}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.row);
    const int w = static_cast<int>(c.row.size());
    // Row 1 holds the pattern, rows 0 and 2 its mirror image.
    TImg grey(w, 3, 0);
    TBmp24 colour(w, 3, 0);
    for (int x = 0; x < w; ++x) {
      // With a pattern such as ...### the mirrored row above ends clear, while row 1 ends set and
      // the row below starts set. A scan that let a run continue over the row end would join the
      // two.
      const bool set = c.row[x] == '#', mirrored = c.row[w - 1 - x] == '#';
      grey.Rows()[1][x] = set ? 7 : 0;
      grey.Rows()[0][x] = grey.Rows()[2][x] = mirrored ? 200 : 0;
      // (0, 1, 2) sums to 3 and is just set; (1, 0, 1) sums to 2 and counts as clear although two
      // bytes are not zero.
      colour.Rows()[1][x] = set ? TRGBPixel(0, 1, 2) : TRGBPixel(1, 0, 1);
      colour.Rows()[0][x] = colour.Rows()[2][x] = mirrored ? TRGBPixel(9, 9, 9) : TRGBPixel(0, 0, 0);
    }
    // Mirroring swaps the ends of a run: in a row of width 6, columns 2 to 4 become 6 - 1 - 4 = 1
    // to 6 - 1 - 2 = 3.
    std::vector<std::tuple<int, int, int>> want;  // row, first, last
    for (int row : {0, 1, 2})
      for (auto [f, l] : c.runs) {
        if (row == 1)
          want.push_back({1, f, l});
        else
          want.push_back({row, w - 1 - l, w - 1 - f});
      }
    // Mirrored runs were added from right to left, so they need sorting to match the left to right
    // order of the picture scan.
    std::sort(want.begin(), want.end());
    // Both lists are created before the first turn and each is deleted at the end of its own. The
    // checks inside are EXPECT ones because an ASSERT would return before the delete.
    for (PTRunLengths* runs : {new PTRunLengths(&grey), new PTRunLengths(&colour)}) {
      std::vector<std::tuple<int, int, int>> got;
      for (int k = 0; k < runs->GetCount(); ++k) {
        const TRunLength* r = runs->GetItems()[k];
        got.push_back({r->Row, r->First, r->Last});
        EXPECT_EQ(r->GetLength(), r->Last - r->First + 1);
      }
      EXPECT_EQ(got, want);  // row-major order
      delete runs;
    }
  }
}

TEST(RunLengths, TouchingIsEightNeighbourhood) {
  struct TCase {
    TRunLength a, b;
    bool touches;
  };
  // Runs touch when their rows differ by at most one and their column ranges meet or lie side by
  // side. For columns 2 to 4, a run in the next row may start at 5, a diagonal contact, but not at
  // 6.
  const TCase cases[] = {
      {{5, 2, 4}, {5, 2, 4}, true},    // a run touches itself
      {{5, 2, 4}, {6, 4, 9}, true},    // shares a column
      {{5, 2, 4}, {6, 5, 9}, true},    // diagonal at the right end
      {{5, 2, 4}, {4, 0, 1}, true},    // diagonal at the left end
      {{5, 2, 4}, {6, 6, 9}, false},   // one clear column between
      {{5, 2, 4}, {4, 0, 0}, false},
      {{5, 2, 4}, {7, 2, 4}, false},   // rows two apart
      {{5, 2, 4}, {5, 6, 8}, false},   // same row, gap
      {{5, 3, 3}, {6, 0, 9}, true},    // contained
      {{5, 4, 2}, {6, 5, 5}, true},    // ends given in either order
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.a.Touches(c.b), c.touches) << c.a.Row << ":" << c.a.First << "-" << c.a.Last << " vs "
                                           << c.b.Row << ":" << c.b.First << "-" << c.b.Last;
    // The relation must hold in both directions, as a search may ask either run about the other.
    EXPECT_EQ(c.b.Touches(c.a), c.touches);
  }
  PTRunLengths list(true);
  list.Add(new TRunLength(0, 0, 1));
  list.Add(new TRunLength(2, 5, 6));
  list.Add(new TRunLength(3, 7, 7));
  // The run in row 0 is too far away. The one in row 2 starts at column 5, diagonally next to
  // column 4, so index 1 is the first match.
  EXPECT_EQ(list.FindTouching(TRunLength(3, 4, 4)), 1);
  EXPECT_EQ(list.FindTouching(TRunLength(4, 6, 8)), 2);
  EXPECT_EQ(list.FindTouching(TRunLength(9, 0, 9)), -1);
  // The lengths 2, 2 and 1 add up to 5; gaps between the runs do not count.
  EXPECT_EQ(list.GetArea(), 5);
  EXPECT_EQ(list.GetBounds(), TRect(0, 0, 7, 3));
}

// Hand-made lists need not be ordered and may hold runs of one row that
// overlap; the closure must still be exactly the runs reachable from the
// seed, moved in list order.
TEST(RunLengths, CollectConnectedMovesExactlyTheReachableRuns) {
  std::mt19937 rng(99);
  for (int rep = 0; rep < 300; ++rep) {
    const int n = 1 + static_cast<int>(rng() % 40);
    PTRunLengths list(true);
    std::vector<TRunLength*> all;
    for (int k = 0; k < n; ++k) {
      // Eight rows and thirty start columns for up to 40 runs of one to four pixels make overlaps,
      // chains and isolated runs all possible.
      const int row = static_cast<int>(rng() % 8), a = static_cast<int>(rng() % 30);
      auto* r = new TRunLength(row, a, a + static_cast<int>(rng() % 4));
      list.Add(r);
      // The pointers are kept in list order, so the lists can be compared by identity after the
      // call.
      all.push_back(r);
    }
    const int sa = static_cast<int>(rng() % 30);
    const TRunLength seed(static_cast<int>(rng() % 8), sa, sa + static_cast<int>(rng() % 3));

    // Reference: grow the set until no run of the list touches it.
    std::vector<bool> in(all.size(), false);
    // Passes repeat until one adds nothing. A single pass would miss a run that is linked to the
    // seed only through a run later in the list.
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < all.size(); ++i) {
        if (in[i]) continue;
        // The seed is not in the list, so contact with it is tested apart from contact with runs
        // already reached.
        bool t = all[i]->Touches(seed);
        for (size_t j = 0; j < all.size() && !t; ++j) t = in[j] && all[i]->Touches(*all[j]);
        if (t) in[i] = grew = true;
      }
    }
    std::vector<TRunLength*> wantMoved, wantKept;
    for (size_t i = 0; i < all.size(); ++i) (in[i] ? wantMoved : wantKept).push_back(all[i]);

    TRunLengthObject target;
    const int got = list.CollectConnected(seed, &target);
    EXPECT_EQ(got, static_cast<int>(wantMoved.size()));
    // Comparing pointers shows that the runs were moved and not cloned, and that both lists keep
    // the original relative order.
    EXPECT_EQ(std::vector<TRunLength*>(target.GetItems(), target.GetItems() + target.GetCount()), wantMoved);
    EXPECT_EQ(std::vector<TRunLength*>(list.GetItems(), list.GetItems() + list.GetCount()), wantKept);
  }
}

TEST(RunLengthObject, ObjectAtAPointIsTheComponentOfThatPixel) {
  std::mt19937 rng(3);
  for (int rep = 0; rep < 20; ++rep) {
    const TBinary b = RandomBinary(37, 29, 0.5, rng);
    std::vector<int> labels;
    const std::vector<TRefObject> ref = Label(b, &labels);
    TImg grey = ToGrey(b, rng);
    TBmp24 colour = ToColour(b, rng);
    for (int probe = 0; probe < 10; ++probe) {
      const int x = static_cast<int>(rng() % b.W), y = static_cast<int>(rng() % b.H);
      std::set<std::pair<int, int>> want;
      // A clear pixel belongs to no object. `want` then stays empty and the collected object must
      // have no runs; only for a set pixel is the label sure to be a valid index.
      if (b.at(x, y)) {
        const TRefObject& o = ref[labels[static_cast<size_t>(y) * b.W + x]];
        want.insert(o.pixels.begin(), o.pixels.end());
      }
      for (TRunLengthObject* obj : {new TRunLengthObject(&grey, x, y), new TRunLengthObject(&colour, x, y)}) {
        std::set<std::pair<int, int>> got;
        for (int k = 0; k < obj->GetCount(); ++k) {
          const TRunLength* r = obj->GetItems()[k];
          // Runs are spread into single pixels because the reference knows only pixels. First and
          // Last are both part of the run.
          for (int c = r->First; c <= r->Last; ++c) got.insert({c, r->Row});
        }
        EXPECT_EQ(got, want) << "at " << x << "," << y;
        if (obj->GetCount() > 0) {
          TImgObject o(*obj);
          EXPECT_EQ(MaskPixels(o), want);
          EXPECT_EQ(o.GetArea(), static_cast<int>(want.size()));
        }
        delete obj;
      }
    }
  }
  // The picture is set everywhere, so an empty result can only come from the point lying outside.
  // 4 is the first column or row beyond the edge.
  TImg img(4, 4, 255);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {INT_MAX, INT_MIN}})
    EXPECT_EQ(TRunLengthObject(&img, x, y).GetCount(), 0) << x << "," << y;
}

TEST(ImageObjects, CheckerboardOfACameraFrameIsOneObject) {
  const int w = 2592, h = 1944;
  TImg img(w, h, 0);
  // Set pixels touch only at their corners, so each is a run of its own and all 2,519,424 must be
  // joined. Comparing every run with every other would take over six trillion steps.
  for (int y = 0; y < h; ++y)
    for (int x = y % 2; x < w; x += 2) img.Rows()[y][x] = 255;
  PTImgObjects objects(&img, 1, INT_MAX);
  ASSERT_EQ(objects.GetCount(), 1);
  TImgObject* o = objects.GetItems()[0];
  EXPECT_EQ(o->GetArea(), w * h / 2);
  EXPECT_EQ(o->GetBounds(), TRect(0, 0, w - 1, h - 1));
  // Even rows average column 1295 and odd rows 1296. There are equally many of both, so the mean
  // is 1295.5.
  EXPECT_DOUBLE_EQ(o->GetCentroidX(), (w - 1) / 2.0);
  EXPECT_DOUBLE_EQ(o->GetCentroidY(), (h - 1) / 2.0);
}

// Squares of distinct sizes in a picture, objects from its rows.
TImg Squares(const std::vector<std::tuple<int, int, int>>& squares, int w, int h) {
  // The caller must keep the squares inside the picture, as nothing is clipped here, and at least
  // one clear pixel apart, or they merge into one object.
  TImg img(w, h, 0);
  for (auto [x0, y0, s] : squares)
    for (int y = y0; y < y0 + s; ++y)
      for (int x = x0; x < x0 + s; ++x) img.Rows()[y][x] = 255;
  return img;
}

TEST(ImageObjects, SortByAreaPutsTheLargestFirst) {
  TImg img = Squares({{1, 1, 2}, {10, 1, 4}, {20, 1, 3}, {1, 10, 4}, {10, 10, 1}}, 30, 20);
  PTImgObjects objects(&img, 1, INT_MAX);
  // Sides 2, 4, 3, 4 and 1 give areas 4, 16, 9, 16 and 1. The left edge tells the two squares of
  // area 16 apart.
  objects.SortByArea();
  std::vector<std::pair<int, int>> got;  // area, left
  for (int k = 0; k < objects.GetCount(); ++k)
    got.push_back({objects.GetItems()[k]->GetArea(), objects.GetItems()[k]->GetLeft()});
  // The two of area 16 keep their row-major order.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{16, 10}, {16, 1}, {9, 20}, {4, 1}, {1, 10}}));
}

TEST(ImageObjects, SortAsGridOrdersColumnsThenRows) {
  // A 3 x 4 grid of dots, rows slanting so that row-major order differs
  // from column order; jitter keeps every key distinct.
  std::vector<std::tuple<int, int, int>> dots;
  // The tops of the first row are 4, 8, 6 and 10, so a row-major scan finds the third dot before
  // the second. Left edges within a column differ by one pixel, while columns are 20 apart, so
  // sorting by x still separates the columns.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) dots.push_back({5 + 20 * c + r, 4 + 15 * r + (c % 2) * 3 + c, 2});
  TImg img = Squares(dots, 100, 60);
  auto keyOf = [](TImgObject* o) { return std::pair{o->GetLeft(), o->GetTop()}; };
  {
    PTImgObjects objects(&img, 1, INT_MAX);
    ASSERT_EQ(objects.GetCount(), 12);
    ASSERT_TRUE(objects.SortAsGrid(3, 4));
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) {
        // `dots` is filled row by row but the sorted list runs column by column. Column 1, row 2
        // is dots[9], at (27, 38), and must be item 5 of the list.
        auto [x, y, s] = dots[r * 4 + c];
        EXPECT_EQ(keyOf(objects.GetItems()[c * 3 + r]), (std::pair{x, y})) << "column " << c << " row " << r;
      }
  }
  {
    // One dot short of the grid: nothing changes.
    PTImgObjects objects(&img, 1, INT_MAX);
    // Detach gives up the slot without deleting what it points to, so the object is deleted here
    // first. Until the next line has run, the slot must not be used.
    delete objects.GetItems()[11];
    objects.Detach(11);
    std::vector<TImgObject*> before(objects.GetItems(), objects.GetItems() + 11);
    EXPECT_FALSE(objects.SortAsGrid(3, 4));
    EXPECT_EQ(std::vector<TImgObject*>(objects.GetItems(), objects.GetItems() + 11), before);
  }
  {
    // Beyond the grid the objects keep their x order.
    PTImgObjects objects(&img, 1, INT_MAX);
    ASSERT_TRUE(objects.SortAsGrid(2, 3));
    // With two rows to a column, the pairs 0-1, 2-3 and 4-5 must each go downwards. Items 6 to 11
    // are outside the 2 x 3 grid and are checked for rising x only.
    for (int k = 1; k < 6; k += 2)
      EXPECT_LT(objects.GetItems()[k - 1]->GetCentroidY(), objects.GetItems()[k]->GetCentroidY());
    for (int k = 7; k < 12; ++k)
      EXPECT_LT(objects.GetItems()[k - 1]->GetCentroidX(), objects.GetItems()[k]->GetCentroidX());
  }
}

TEST(ImageObjects, CentroidsComeInListOrder) {
  TImg empty(8, 8, 0);
  PTImgObjects none(&empty, 1, INT_MAX);
  TMapArr<TPoint2D> points(4, 0, 4, false);
  // This point is a marker: a list without objects returns 0 and leaves the caller's array as it
  // was.
  points.Add(TPoint2D(7, 7));
  EXPECT_EQ(none.GetCentroids(points), 0);
  ASSERT_EQ(points.GetCount(), 1);
  EXPECT_EQ(points.At(0).x, 7.0f);

  TImg img = Squares({{2, 1, 3}, {10, 4, 2}}, 16, 8);
  img.Rows()[7][15] = 255;  // a pixel in the corner counts too
  PTImgObjects objects(&img, 1, INT_MAX);
  ASSERT_EQ(objects.GetCentroids(points), 3);
  // The marker is gone, so a list with objects replaces the old content instead of adding to it.
  // The first square covers columns 2 to 4 and rows 1 to 3, which gives (3, 2); an even side gives
  // a half, as in 10.5.
  ASSERT_EQ(points.GetCount(), 3);
  EXPECT_FLOAT_EQ(points.At(0).x, 3.0f);
  EXPECT_FLOAT_EQ(points.At(0).y, 2.0f);
  EXPECT_FLOAT_EQ(points.At(1).x, 10.5f);
  EXPECT_FLOAT_EQ(points.At(1).y, 4.5f);
  EXPECT_FLOAT_EQ(points.At(2).x, 15.0f);
  EXPECT_FLOAT_EQ(points.At(2).y, 7.0f);
}

TEST(ImageObjects, EmptyObjectHasNoAreaAndNoCentroid) {
  TRunLengthObject none;
  TImgObject o(none);
  EXPECT_EQ(o.GetArea(), 0);
  // -1 stands for "no centroid", since a division by the area is not possible here. Callers must
  // test for it before using the position.
  EXPECT_EQ(o.GetCentroidX(), -1.0);
  EXPECT_EQ(o.GetCentroidY(), -1.0);
  TImg img(3, 3, 9);
  o.PaintTo(&img, 0);
  // All nine pixels are still set; painting with 0 would have lowered the count had the empty
  // object touched any of them.
  EXPECT_EQ(img.CountNonZero(), 9);
}

TEST(ImageObjects, PaintingWritesTheObjectsPixelsOnly) {
  std::mt19937 rng(11);
  const TBinary b = RandomBinary(50, 40, 0.45, rng);
  const std::vector<TRefObject> ref = Label(b);
  TImg img = ToGrey(b, rng);
  PTImgObjects objects(&img, 1, INT_MAX);

  // The wrong size and the value 77 are deliberate: PaintMask must resize the picture and leave 0
  // wherever no object of 2 to 6 pixels lies.
  TImg mask(3, 3, 77);
  ASSERT_TRUE(objects.PaintMask(mask, b.W, b.H, 2, 6));
  ASSERT_EQ(mask.GetWidth(), b.W);
  ASSERT_EQ(mask.GetHeight(), b.H);
  TBinary want(b.W, b.H);
  for (const TRefObject& o : ref)
    if (o.pixels.size() >= 2 && o.pixels.size() <= 6)
      for (auto [x, y] : o.pixels) want.at(x, y) = 1;
  for (int y = 0; y < b.H; ++y)
    for (int x = 0; x < b.W; ++x) ASSERT_EQ(mask.Rows()[y][x], want.at(x, y) ? 255 : 0) << x << "," << y;

  // Colour bytes: lowest to blue, then green, then red.
  TBmp24 colour(b.W, b.H, 0);
  // Object 0 and ref[0] are the same component because both lists are in row-major order of first
  // pixels.
  objects.GetItems()[0]->PaintTo(&colour, 0x00123456);
  for (auto [x, y] : ref[0].pixels) {
    const TRGBPixel p = colour.Rows()[y][x];
    EXPECT_EQ(p.Blue, 0x56);
    EXPECT_EQ(p.Green, 0x34);
    EXPECT_EQ(p.Red, 0x12);
  }
  // The loop above looks only at the object's own pixels; the equal count shows that nothing
  // outside them was painted.
  EXPECT_EQ(colour.CountNonZero(), static_cast<int>(ref[0].pixels.size()));

  // A smaller picture gets the part of each object that lies on it.
  TImg small(10, 7, 0);
  // The objects together cover every set pixel, so the painted corner must equal the top left 10 x
  // 7 part of the picture, including objects cut by its edge.
  for (int k = 0; k < objects.GetCount(); ++k) objects.GetItems()[k]->PaintTo(&small, 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(small.Rows()[y][x], b.at(x, y) ? 1 : 0);
}

TEST(ImageObjects, ClonesOwnTheirMasks) {
  TImg img = Squares({{1, 1, 3}, {6, 1, 2}}, 10, 6);
  PTImgObjects objects(&img, 1, INT_MAX);
  PTImgObjects* copy = objects.Clone();
  ASSERT_EQ(copy->GetCount(), 2);
  // Clearing a mask in the copy must not reach the source, whose 3 x 3 square still reports 9. The
  // caller owns the list that Clone returns and deletes it.
  copy->GetItems()[0]->Mask().Fill(0);
  EXPECT_EQ(objects.GetItems()[0]->GetArea(), 9);
  EXPECT_EQ(copy->GetItems()[1]->GetArea(), 4);
  delete copy;

  PTRunLengths runs(&img);
  PTRunLengths* runsCopy = runs.Clone();
  ASSERT_EQ(runsCopy->GetCount(), runs.GetCount());
  EXPECT_NE(runsCopy->GetItems()[0], runs.GetItems()[0]);
  // The squares contribute 9 and 4 pixels, spread over five runs.
  EXPECT_EQ(runsCopy->GetArea(), 13);
  delete runsCopy;
}

}  // namespace
