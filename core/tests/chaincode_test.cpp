#include "core/image/chaincode.h"

#include "core/image/bmp24.h"
#include "core/image/img.h"
#include "core/image/pixelops.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using TPixel = std::pair<int, int>;  // x, y

std::string Codes(const TChainCodeObject& c) {
  std::string s;
  for (int k = 0; k < c.GetCount(); ++k) s += static_cast<char>('0' + c.GetItems()[k]);
  return s;
}

std::string Repeat(char code, int n) { return n > 0 ? std::string(static_cast<size_t>(n), code) : ""; }

// The pixels a contour walks over, start first.
std::vector<TPixel> Walk(const TChainCodeObject& c) {
  std::vector<TPixel> p{{c.StartX, c.StartY}};
  for (int k = 0; k < c.GetCount(); ++k) {
    const int d = c.GetItems()[k];
    p.push_back({p.back().first + ChainCodeDx[d], p.back().second + ChainCodeDy[d]});
  }
  return p;
}

bool Adjacent(TPixel a, TPixel b) {
  return a != b && std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
}

void FillRect(TImg& img, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) img.Rows()[y][x] = 255;
}

TImg Disc(int r, int margin, int* centre) {
  const int n = 2 * (r + margin) + 1;
  *centre = r + margin;
  TImg img(n, n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int dx = x - *centre, dy = y - *centre;
      if (dx * dx + dy * dy <= r * r) img.Rows()[y][x] = 255;
    }
  return img;
}

bool IsSet(const TImg& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight() && img.Rows()[y][x] != 0;
}

// A set pixel with a clear (or missing) edge neighbour.
bool IsOutline(const TImg& img, int x, int y) {
  return IsSet(img, x, y) && (!IsSet(img, x + 1, y) || !IsSet(img, x - 1, y) || !IsSet(img, x, y + 1) ||
                              !IsSet(img, x, y - 1));
}

TChainCodeObject Contour(int n, int startX = 10, int startY = 20) {
  TChainCodeObject c;
  c.StartX = startX;
  c.StartY = startY;
  for (int k = 0; k < n; ++k) c.Add(k % 8);
  return c;
}

TEST(Contours, FilledRectangleGivesOneClosedContour) {
  // Along the top row east, down the right side, along the bottom west
  // and up the left side; the walk prefers the diagonal step at the two
  // lower corners, and ends next to the start.
  struct TCase {
    int x0, y0, w, h;
  };
  const TCase cases[] = {{0, 0, 3, 3}, {2, 1, 5, 4}, {1, 3, 4, 7}, {3, 2, 10, 3}, {0, 4, 3, 10}, {5, 5, 40, 30}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TImg img(c.x0 + c.w + 2, c.y0 + c.h + 1, 0);
    FillRect(img, c.x0, c.y0, c.w, c.h);
    TChainCodeObjects contours;
    ASSERT_EQ(TraceImageContours(&img, contours), 1);
    const TChainCodeObject& k = contours.At(0);
    EXPECT_EQ(k.StartX, c.x0);
    EXPECT_EQ(k.StartY, c.y0);
    EXPECT_EQ(Codes(k), Repeat('0', c.w - 1) + Repeat('6', c.h - 2) + "5" + Repeat('4', c.w - 3) + "3" +
                            Repeat('2', c.h - 3));
    const std::vector<TPixel> walk = Walk(k);
    EXPECT_EQ(walk.back(), (TPixel{c.x0, c.y0 + 1}));
  }
}

TEST(Contours, SmallDiscGivesItsOutlineCounterClockwise) {
  // Radius 3: the outline of 16 pixels from the single top pixel, first
  // south-west, every pixel once, ending next to the start.
  int c = 0;
  TImg img = Disc(3, 2, &c);
  TChainCodeObjects contours;
  ASSERT_EQ(TraceImageContours(&img, contours), 1);
  EXPECT_EQ(contours.At(0).StartX, c);
  EXPECT_EQ(contours.At(0).StartY, c - 3);
  EXPECT_EQ(Codes(contours.At(0)), "546576071021324");
}

TEST(Contours, DiscContourIsClosedAndFollowsTheOutline) {
  for (int r : {5, 10, 25, 60}) {
    SCOPED_TRACE("radius " + std::to_string(r));
    int c = 0;
    TImg img = Disc(r, 3, &c);
    const TImg original = img;
    std::set<TPixel> outline;
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x)
        if (IsOutline(original, x, y)) outline.insert({x, y});

    TChainCodeObjects contours;
    ASSERT_EQ(TraceImageContours(&img, contours), 1);
    const std::vector<TPixel> walk = Walk(contours.At(0));
    EXPECT_EQ(walk.front(), (TPixel{c, c - r}));  // the top row's only pixel
    EXPECT_TRUE(Adjacent(walk.back(), walk.front()));
    std::set<TPixel> seen;
    double area2 = 0;  // shoelace, y down
    for (size_t k = 0; k < walk.size(); ++k) {
      EXPECT_TRUE(outline.count(walk[k])) << walk[k].first << "," << walk[k].second;
      EXPECT_TRUE(seen.insert(walk[k]).second) << "visited twice";
      const double dist = std::hypot(walk[k].first - c, walk[k].second - c);
      EXPECT_LE(dist, r + 1e-9);
      EXPECT_GT(dist, r - 1.5);
      const TPixel& a = walk[k];
      const TPixel& b = walk[(k + 1) % walk.size()];
      area2 += static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second;
    }
    // Counter-clockwise on screen (y down) gives a negative shoelace sum;
    // the polygon through the outline centres is a little smaller than the disc.
    const double area = -area2 / 2;
    EXPECT_GT(area, std::numbers::pi * (r - 1.5) * (r - 1.5));
    EXPECT_LT(area, std::numbers::pi * r * r);
    EXPECT_GE(seen.size(), outline.size() * 9 / 10);
  }
}

TEST(Contours, FrameGivesOuterThenInnerContour) {
  // A 10 x 9 frame with walls 3 pixels wide round a 4 x 3 hole.
  TImg img(12, 11, 0);
  FillRect(img, 1, 1, 10, 9);
  for (int y = 4; y <= 6; ++y)
    for (int x = 4; x <= 7; ++x) img.Rows()[y][x] = 0;
  TChainCodeObjects contours;
  ASSERT_EQ(TraceImageContours(&img, contours), 2);
  EXPECT_EQ(Codes(contours.At(0)), "0000000006666666544444443222222");
  // The inner outline: the pixels along the hole, every one of them.
  EXPECT_EQ(contours.At(1).StartX, 4);
  EXPECT_EQ(contours.At(1).StartY, 3);
  EXPECT_EQ(Codes(contours.At(1)), "0007665444322");
  for (int k = 0; k < 2; ++k) {
    const std::vector<TPixel> walk = Walk(contours.At(k));
    EXPECT_TRUE(Adjacent(walk.back(), walk.front())) << "contour " << k;
  }
}

TEST(Contours, ThinAndSmallObjectsGiveNoContour) {
  struct TCase {
    const char* name;
    int x0, y0, w, h;
  };
  const TCase cases[] = {
      {"horizontal line", 1, 2, 12, 1},
      {"vertical line", 3, 0, 1, 9},
      {"three pixels", 2, 2, 3, 1},
  };
  for (const TCase& c : cases) {
    TImg img(16, 10, 0);
    FillRect(img, c.x0, c.y0, c.w, c.h);
    TChainCodeObjects contours;
    EXPECT_EQ(TraceImageContours(&img, contours), 0) << c.name;
  }
  // Below the minimum area an object is not traced even when it is not thin.
  TImg l(6, 6, 0);
  l.Rows()[1][1] = l.Rows()[2][1] = l.Rows()[2][2] = 255;
  TChainCodeObjects contours;
  EXPECT_EQ(TraceImageContours(&l, contours), 0);
}

TEST(Contours, ObjectsAreTracedInTheirOrderAndTheListIsRefilled) {
  // The lower square starts further left, the upper one comes first.
  TImg img(30, 20, 0);
  FillRect(img, 15, 2, 4, 4);
  FillRect(img, 1, 10, 5, 5);
  TChainCodeObjects contours;
  contours.Add(TChainCodeObject());
  ASSERT_EQ(TraceImageContours(&img, contours), 2);
  EXPECT_EQ(contours.At(0).StartX, 15);
  EXPECT_EQ(contours.At(0).StartY, 2);
  EXPECT_EQ(contours.At(1).StartX, 1);
  EXPECT_EQ(contours.At(1).StartY, 10);

  TBmp24 colour(30, 20, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      colour.Rows()[y][x] = img.Rows()[y][x] ? TRGBPixel(1, 1, 1) : TRGBPixel(2, 0, 0);
  TChainCodeObjects fromColour;
  ASSERT_EQ(TraceImageContours(&colour, fromColour), 2);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Codes(fromColour.At(k)), Codes(contours.At(k)));
}

// The tracer as its rule reads: interior removed, each contour from the
// first set link pixel of the whole mask, the lowest link direction at each
// step, and the closing step onto the outline's last pixel.
std::vector<std::pair<TPixel, std::string>> ReferenceTrace(TImgObject& o) {
  std::vector<std::pair<TPixel, std::string>> out;
  TImg& m = o.Mask();
  m.RemoveInterior();
  if (m.GetWidth() < 2 || m.GetHeight() < 2) return out;
  int x, y;
  while (TImgObject::FindContourStart(m, x, y)) {
    const int sx = x, sy = y;
    std::string codes;
    for (;;) {
      int d = m.NextLinkDirection(x, y);
      bool closing = false;
      if (d < 0 && codes.size() >= 2) {
        for (int e = 0; e < 8 && d < 0; ++e) {
          const int nx = x + ChainCodeDx[e], ny = y + ChainCodeDy[e];
          if (!IsSet(m, nx, ny) || !Adjacent({nx, ny}, {sx, sy})) continue;
          int others = 0;
          for (int f = 0; f < 8; ++f) {
            const int mx = nx + ChainCodeDx[f], my = ny + ChainCodeDy[f];
            if ((mx != x || my != y) && IsSet(m, mx, my)) ++others;
          }
          if (others == 0) d = e;
        }
        closing = d >= 0;
      }
      if (d < 0) break;
      m.Rows()[y][x] = 0;
      codes += static_cast<char>('0' + d);
      x += ChainCodeDx[d];
      y += ChainCodeDy[d];
      if (closing) break;
    }
    m.Rows()[y][x] = 0;
    out.push_back({{sx + o.GetLeft(), sy + o.GetTop()}, codes});
  }
  return out;
}

// The reference contours of every object of a picture (area 4 or more),
// object after object, traced on a copy.
std::vector<std::pair<TPixel, std::string>> ReferenceContours(const TImg& img) {
  std::vector<std::pair<TPixel, std::string>> want;
  TImg copy = img;
  PTImgObjects objects(&copy, 4, INT_MAX);
  for (int k = 0; k < objects.GetCount(); ++k) {
    auto part = ReferenceTrace(*objects.GetItems()[k]);
    want.insert(want.end(), part.begin(), part.end());
  }
  return want;
}

TEST(Contours, NoisyPicturesTraceAsTheRuleReadsAndNeverRepeatAPixel) {
  std::mt19937 rng(5150);
  for (int rep = 0; rep < 12; ++rep) {
    const int w = 20 + static_cast<int>(rng() % 60), h = 10 + static_cast<int>(rng() % 40);
    TImg img(w, h, 0);
    // Blobs with ragged edges and holes.
    for (int b = 0; b < 6; ++b) {
      const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
      const int r = 2 + static_cast<int>(rng() % 8);
      for (int y = std::max(0, cy - r); y < std::min(h, cy + r + 1); ++y)
        for (int x = std::max(0, cx - r); x < std::min(w, cx + r + 1); ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && rng() % 7 != 0) img.Rows()[y][x] = 255;
    }
    const TImg original = img;

    const std::vector<std::pair<TPixel, std::string>> want = ReferenceContours(img);
    TChainCodeObjects contours;
    ASSERT_EQ(TraceImageContours(&img, contours), static_cast<int>(want.size())) << "rep " << rep;
    std::set<TPixel> seen;
    for (int k = 0; k < contours.GetCount(); ++k) {
      const TChainCodeObject& c = contours.At(k);
      EXPECT_EQ((TPixel{c.StartX, c.StartY}), want[k].first) << "rep " << rep << " contour " << k;
      EXPECT_EQ(Codes(c), want[k].second) << "rep " << rep << " contour " << k;
      for (const TPixel& p : Walk(c)) {
        EXPECT_TRUE(IsOutline(original, p.first, p.second)) << p.first << "," << p.second;
        EXPECT_TRUE(seen.insert(p).second) << "pixel traced twice " << p.first << "," << p.second;
      }
    }
  }
}

// A frame of many small ragged objects with wide ones (more than one
// machine word across) and thin ones between them: contours as the rule
// reads them, object after object, in the objects' order.
TEST(Contours, ManySmallAndSomeWideObjectsTraceInTheirOrder) {
  std::mt19937 rng(31337);
  for (int rep = 0; rep < 3; ++rep) {
    const int w = 400 + 37 * rep, h = 150;
    TImg img(w, h, 0);
    for (int b = 0; b < 90 + rep; ++b) {
      const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
      const int r = 1 + static_cast<int>(rng() % 7);
      for (int y = std::max(0, cy - r); y < std::min(h, cy + r + 1); ++y)
        for (int x = std::max(0, cx - r); x < std::min(w, cx + r + 1); ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && rng() % 5 != 0) img.Rows()[y][x] = 255;
    }
    // Wide bars (61 to 200 columns, some with notches) and one-pixel lines.
    for (int b = 0; b < 4; ++b) {
      const int x0 = static_cast<int>(rng() % (w - 200)), y0 = static_cast<int>(rng() % (h - 6));
      const int len = 61 + static_cast<int>(rng() % 140);
      FillRect(img, x0, y0, len, 2 + b);
      if (b % 2) img.Rows()[y0][x0 + len / 2] = 0;
    }
    for (int x = 10; x < 90; ++x) img.Rows()[h - 1][x] = 255;
    for (int y = 0; y < 30; ++y) img.Rows()[y][w - 1] = 255;

    const std::vector<std::pair<TPixel, std::string>> want = ReferenceContours(img);
    ASSERT_GT(want.size(), 60u);
    TChainCodeObjects contours;
    for (int pass = 0; pass < 2; ++pass) {  // a refilled list gives the same
      ASSERT_EQ(TraceImageContours(&img, contours), static_cast<int>(want.size())) << "rep " << rep;
      for (int k = 0; k < contours.GetCount(); ++k) {
        const TChainCodeObject& c = contours.At(k);
        ASSERT_EQ((TPixel{c.StartX, c.StartY}), want[k].first) << "rep " << rep << " contour " << k;
        ASSERT_EQ(Codes(c), want[k].second) << "rep " << rep << " contour " << k;
      }
    }
  }
}

// Objects traced one by one from their own masks, whose set pixels hold
// any non-zero grey value, give the reference's contours and leave the
// reference's pixels, with their values, in the masks.
TEST(Contours, ObjectMasksOfAnyGreyTraceAsTheRuleReads) {
  std::mt19937 rng(8128);
  for (int rep = 0; rep < 10; ++rep) {
    const int w = 12 + static_cast<int>(rng() % 90), h = 8 + static_cast<int>(rng() % 50);
    TImg img(w, h, 0);
    for (int b = 0; b < 7; ++b) {
      const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
      const int r = 1 + static_cast<int>(rng() % 14);
      for (int y = std::max(0, cy - r); y < std::min(h, cy + r + 1); ++y)
        for (int x = std::max(0, cx - r); x < std::min(w, cx + r + 1); ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && rng() % 6 != 0) img.Rows()[y][x] = 255;
    }
    PTImgObjects reference(&img, 1, INT_MAX);
    PTImgObjects traced(&img, 1, INT_MAX);
    ASSERT_EQ(reference.GetCount(), traced.GetCount());
    TChainCodeObjects contours;
    std::vector<std::pair<TPixel, std::string>> want;
    for (int k = 0; k < traced.GetCount(); ++k) {
      TImg& a = reference.GetItems()[k]->Mask();
      TImg& b = traced.GetItems()[k]->Mask();
      for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
          if (a.Rows()[y][x]) a.Rows()[y][x] = b.Rows()[y][x] = static_cast<unsigned char>(1 + rng() % 255);
      auto part = ReferenceTrace(*reference.GetItems()[k]);
      want.insert(want.end(), part.begin(), part.end());
      const int before = contours.GetCount();
      EXPECT_EQ(TraceObjectContours(traced.GetItems()[k], contours), static_cast<int>(part.size()));
      EXPECT_EQ(contours.GetCount(), before + static_cast<int>(part.size()));
      for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
          ASSERT_EQ(b.Rows()[y][x], a.Rows()[y][x]) << "rep " << rep << " object " << k << " at " << x << "," << y;
    }
    // Appended one object after the other, the earlier contours intact.
    ASSERT_EQ(contours.GetCount(), static_cast<int>(want.size())) << "rep " << rep;
    for (int k = 0; k < contours.GetCount(); ++k) {
      EXPECT_EQ((TPixel{contours.At(k).StartX, contours.At(k).StartY}), want[k].first) << "rep " << rep;
      EXPECT_EQ(Codes(contours.At(k)), want[k].second) << "rep " << rep << " contour " << k;
    }
  }
}

// A list refilled picture after picture holds exactly what a new list
// would, whatever it held before: fewer or more contours, shorter or longer.
TEST(Contours, RefilledListHoldsOnlyTheNewPicturesContours) {
  int c = 0;
  TImg large = Disc(60, 2, &c);
  for (int k = 0; k < 12; ++k) FillRect(large, 2 + 10 * k, 1, 4 + k % 3, 3 + k % 4);
  TImg small(30, 20, 0);
  FillRect(small, 15, 2, 4, 4);
  FillRect(small, 1, 10, 5, 5);
  TImg frame(12, 11, 0);
  FillRect(frame, 1, 1, 10, 9);
  FillRect(frame, 4, 4, 4, 3);
  for (int y = 4; y <= 6; ++y)
    for (int x = 4; x <= 7; ++x) frame.Rows()[y][x] = 0;

  TChainCodeObjects reused;
  for (TImg* picture : {&large, &small, &frame, &large, &small}) {
    TImg a = *picture, b = *picture;
    TChainCodeObjects fresh;
    const int n = TraceImageContours(&a, fresh);
    ASSERT_EQ(TraceImageContours(&b, reused), n);
    ASSERT_EQ(reused.GetCount(), n);
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(reused.At(k).StartX, fresh.At(k).StartX) << "contour " << k;
      EXPECT_EQ(reused.At(k).StartY, fresh.At(k).StartY) << "contour " << k;
      EXPECT_EQ(Codes(reused.At(k)), Codes(fresh.At(k))) << "contour " << k;
    }
  }
  // Emptied, the list takes contours as a new one does.
  reused.Clear();
  EXPECT_EQ(reused.GetCount(), 0);
  reused.Add(Contour(3, 7, 8));
  ASSERT_EQ(reused.GetCount(), 1);
  EXPECT_EQ(Codes(reused.At(0)), "012");
  EXPECT_EQ(reused.At(0).StartX, 7);
}

TEST(Contours, TracingConsumesTheMask) {
  TImg img(12, 10, 0);
  FillRect(img, 2, 2, 6, 5);
  PTImgObjects objects(&img, 4, INT_MAX);
  ASSERT_EQ(objects.GetCount(), 1);
  TImgObject* o = objects.GetItems()[0];
  EXPECT_EQ(o->GetArea(), 30);  // asked before tracing, kept after
  TChainCodeObjects contours;
  contours.Add(TChainCodeObject());
  EXPECT_EQ(TraceObjectContours(o, contours), 1);
  EXPECT_EQ(contours.GetCount(), 2);  // appended
  // Only the two lower corners, cut by the walk, are left.
  EXPECT_EQ(o->Mask().CountNonZero(), 2);
  EXPECT_NE(o->Mask().Rows()[4][0], 0);
  EXPECT_NE(o->Mask().Rows()[4][5], 0);
  EXPECT_EQ(o->GetArea(), 30);
  int x = 0, y = 0;
  EXPECT_FALSE(TImgObject::FindContourStart(o->Mask(), x, y));
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
}

TEST(Contours, ClearShortContoursEmptiesUpToTheMaximum) {
  TChainCodeObjects contours;
  for (int n : {0, 3, 16, 17, 40}) contours.Add(Contour(n, n, 1));
  EXPECT_EQ(ClearShortContours(contours, 16), 0);
  ASSERT_EQ(contours.GetCount(), 5);
  const int want[] = {0, 0, 0, 17, 40};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(contours.At(k).GetCount(), want[k]);
    EXPECT_EQ(contours.At(k).StartX, contours.At(k).StartX);
  }
  EXPECT_EQ(contours.At(2).StartX, 16);  // start kept
}

TEST(Contours, SamplePointsEveryStepAlongTheCodes) {
  struct TCase {
    int codes, step, points;
  };
  const TCase cases[] = {
      {8, 5, 5},    // lowered to step 2
      {8, 1, 9},    // n + 1
      {8, 0, 9},    // a step below 1 is 1
      {9, 3, 4},    // 9 / 3 = 3 steps: kept
      {20, 7, 4},   // lowered to 6: 1 + 20 / 6
      {24, 8, 4},
      {100, 10, 11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.codes) + " codes, step " + std::to_string(c.step));
    const TChainCodeObject contour = Contour(c.codes);
    TRGBPoints out;
    out.Add(TRGBPoint(TRGBPixel(1, 2, 3), -5, -5));
    ASSERT_EQ(SampleContourPoints(contour, out, c.step), c.points);
    ASSERT_EQ(out.GetCount(), c.points);
    const std::vector<TPixel> walk = Walk(contour);
    int step = std::max(1, c.step);
    while (c.codes / step < 3 && step > 1) --step;
    for (int k = 0; k < c.points; ++k) {
      const TRGBPoint& p = out.At(k);
      EXPECT_EQ((TPixel{p.x, p.y}), walk[static_cast<size_t>(k * step)]) << "point " << k;
      EXPECT_EQ(p.Color, TRGBPixel(255, 255, 255));
    }
  }
  // Fewer than 8 codes: nothing, the points untouched.
  TRGBPoints out;
  out.Add(TRGBPoint(TRGBPixel(1, 2, 3), -5, -5));
  EXPECT_EQ(SampleContourPoints(Contour(7), out, 1), 0);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out.At(0).x, -5);
}

// One list refilled for contour after contour, as every frame does: the
// points, the count and the storage (capacity and growth) as Clear and Add
// leave them, whether the points fit the storage or make it grow.
TEST(Contours, SampledPointsRefillTheListAsClearAndAddDo) {
  TRGBPoints fast, plain;
  const int lengths[] = {700, 100, 8, 1500, 20, 3000, 511, 512};
  for (int codes : lengths)
    for (int step : {1, 3}) {
      SCOPED_TRACE(std::to_string(codes) + " codes, step " + std::to_string(step));
      const TChainCodeObject contour = Contour(codes);
      const std::vector<TPixel> walk = Walk(contour);
      int every = step;  // lowered until the contour gives 3 steps
      while (codes / every < 3 && every > 1) --every;
      plain.Clear();
      for (int k = 0; k * every <= codes; ++k) {
        const TPixel& at = walk[static_cast<size_t>(k * every)];
        plain.Add(TRGBPoint(TRGBPixel(255, 255, 255), at.first, at.second));
      }
      ASSERT_EQ(SampleContourPoints(contour, fast, step), plain.GetCount());
      ASSERT_EQ(fast.GetCount(), plain.GetCount());
      ASSERT_EQ(fast.GetSize(), plain.GetSize());
      for (int k = 0; k < plain.GetCount(); ++k) {
        ASSERT_EQ(fast.At(k).x, plain.At(k).x) << k;
        ASSERT_EQ(fast.At(k).y, plain.At(k).y) << k;
        ASSERT_EQ(fast.At(k).Color, plain.At(k).Color) << k;
      }
      // The grow step too: both grow alike when filled past their capacity.
      const int size = plain.GetSize();
      while (plain.GetSize() == size) {
        plain.Add(TRGBPoint());
        fast.Add(TRGBPoint());
      }
      ASSERT_EQ(fast.GetSize(), plain.GetSize());
    }
}

// Points for fitting are the picture points' coordinates, for traced
// contours of every length and step and for stray codes that move nowhere;
// a short contour leaves the run as it was.
TEST(Contours, SampledCoordinatesAreThePicturePoints) {
  TImg img(120, 90, 0);
  std::mt19937 rng(2718);
  for (int b = 0; b < 25; ++b) {
    const int cx = static_cast<int>(rng() % 120), cy = static_cast<int>(rng() % 90);
    const int r = 1 + static_cast<int>(rng() % 12);
    for (int y = std::max(0, cy - r); y < std::min(90, cy + r + 1); ++y)
      for (int x = std::max(0, cx - r); x < std::min(120, cx + r + 1); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && rng() % 9 != 0) img.Rows()[y][x] = 255;
  }
  TChainCodeObjects contours;
  ASSERT_GT(TraceImageContours(&img, contours), 10);
  // Stray codes, and every length from 8 to 19 past a multiple of four.
  TChainCodeObject stray = Contour(13, 40, 50);
  stray.GetItems()[2] = 8;
  stray.GetItems()[5] = -1;
  stray.GetItems()[12] = 1000;
  contours.Add(stray);
  for (int n = 8; n < 20; ++n) contours.Add(Contour(n, n, 2 * n));
  TRGBPoints points;
  std::vector<TPoint3D> xyz;
  int compared = 0;
  // Every instruction set the processor offers, and the plain loop.
  using pixelops::TVectorLevel;
  for (TVectorLevel level : {TVectorLevel::Best, TVectorLevel::Baseline, TVectorLevel::Plain}) {
  pixelops::SetVectorLevel(level);
  for (int k = 0; k < contours.GetCount(); ++k)
    for (int step : {1, 2, 5}) {
      SCOPED_TRACE("level " + std::to_string(static_cast<int>(level)) + ", contour " + std::to_string(k) +
                   ", step " + std::to_string(step));
      const TChainCodeObject& c = contours.At(k);
      xyz.assign(3, TPoint3D(-7.f, -7.f, -7.f));
      const int n = SampleContourPoints(c, points, step);
      ASSERT_EQ(SampleContourPoints(c, xyz, step), n);
      if (n == 0) {
        ASSERT_EQ(xyz.size(), 3u);
        EXPECT_EQ(xyz[0].x, -7.f);
        continue;
      }
      ASSERT_EQ(xyz.size(), static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(xyz[i].x, static_cast<float>(points.At(i).x)) << "point " << i;
        ASSERT_EQ(xyz[i].y, static_cast<float>(points.At(i).y)) << "point " << i;
        ASSERT_EQ(xyz[i].z, 0.f) << "point " << i;
      }
      ++compared;
    }
  }
  pixelops::SetVectorLevel(TVectorLevel::Best);
  EXPECT_GT(compared, 90);
  // The stray codes stand still: codes 0, 1, 8 (nowhere), 3, 4, -1 (nowhere).
  SampleContourPoints(stray, xyz, 1);
  EXPECT_EQ(xyz[3].x, xyz[2].x);
  EXPECT_EQ(xyz[3].y, xyz[2].y);
  EXPECT_EQ(xyz[6].x, xyz[5].x);
  EXPECT_EQ(xyz[2].x, 42.f);
  EXPECT_EQ(xyz[2].y, 49.f);
}

TEST(Contours, ListsCopyWholeContours) {
  TChainCodeObjects contours;
  for (int k = 0; k < 12; ++k) contours.Add(Contour(k + 1, k, -k));  // grows past its 5 slots
  TChainCodeObjects* copy = contours.Clone();
  contours.At(3).Clear();
  ASSERT_EQ(copy->GetCount(), 12);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(copy->At(k).GetCount(), k + 1);
    EXPECT_EQ(copy->At(k).StartX, k);
    EXPECT_EQ(copy->At(k).StartY, -k);
  }
  EXPECT_EQ(Codes(copy->At(9)), "0123456701");
  delete copy;
}

}  // namespace
