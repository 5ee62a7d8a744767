#include "imaging/threshold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/image/bmp24.h"
#include "core/image/img.h"

namespace {

using THist = std::array<int, GrayLevels>;

// ---- Reference definitions, each written from the method's own criterion
// ---- and computed class by class, without running sums.

struct TClassStats {
  double n = 0;    // pixels
  double sum = 0;  // sum of their levels
  double Mean() const { return n > 0 ? sum / n : 0.0; }
};

// Levels from .. to - 1.
TClassStats ClassOf(const THist& h, int from, int to) {
  TClassStats c;
  for (int k = from; k < to; ++k) {
    c.n += h[k];
    c.sum += double(k) * h[k];
  }
  return c;
}

long long Total(const THist& h) {
  long long n = 0;
  for (int v : h) n += v;
  return n;
}

// One isodata step: the truncated mean of the class means at or below t
// and above t (an empty class's mean being 0).
int IsodataStep(const THist& h, int t) {
  const double m1 = ClassOf(h, 0, t + 1).Mean(), m2 = ClassOf(h, t + 1, GrayLevels).Mean();
  return static_cast<int>((m1 + m2) / 2);
}

// The iteration from 128 as fixed points: below the brightest level the
// step is monotone in t, so the iteration ends at the nearest fixed point
// in the direction of its first move. From 128 at or above the brightest
// level (upper class empty) it first jumps to half the mean.
int RefIterative(const THist& h) {
  if (Total(h) == 0) return FallbackThreshold;
  int top = GrayLevels - 1;
  while (h[top] == 0) --top;
  int t = 128;
  if (t >= top) t = IsodataStep(h, t);
  const int g = IsodataStep(h, t);
  if (g == t) return t;
  if (g < t) {
    for (int f = t; f >= 0; --f)
      if (IsodataStep(h, f) == f) return f;
  } else {
    for (int f = t; f < top; ++f)
      if (IsodataStep(h, f) == f) return f;
  }
  ADD_FAILURE() << "no fixed point";
  return -1;
}

// The levels of 1 .. 254 whose criterion is within rounding of the
// greatest. Splits of a symmetric histogram can tie exactly, and then
// rounding decides between them, so any of the set is right.
using TLevels = std::vector<int>;
TLevels Maxima(const std::function<double(int)>& criterion) {
  std::vector<double> v(GrayLevels, 0.0);
  double best = -1e300;
  for (int k = 1; k <= 254; ++k) best = std::max(best, v[k] = criterion(k));
  const double tolerance = 1e-12 * std::max(1.0, std::fabs(best));
  TLevels levels;
  for (int k = 1; k <= 254; ++k)
    if (v[k] >= best - tolerance) levels.push_back(k);
  return levels;
}

::testing::AssertionResult IsAmong(int level, const TLevels& levels) {
  if (std::find(levels.begin(), levels.end(), level) != levels.end())
    return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << level << " is not among";
  for (int k : levels) failure << " " << k;
  return failure;
}

// Otsu: between-class variance w0 w1 (mu0 - mu1)^2 of the classes below k
// and from k on; 0 when a class is empty.
TLevels RefOtsu(const THist& h) {
  const double n = double(Total(h));
  if (n == 0) return {FallbackThreshold};
  return Maxima([&](int k) {
    const TClassStats a = ClassOf(h, 0, k), b = ClassOf(h, k, GrayLevels);
    if (a.n == 0 || b.n == 0) return 0.0;
    const double d = a.Mean() - b.Mean();
    return (a.n / n) * (b.n / n) * d * d;
  });
}

// Entropy in bits of the levels from .. to - 1 as a distribution of its own.
double ClassEntropy(const THist& h, int from, int to) {
  const double n = ClassOf(h, from, to).n;
  double e = 0;
  for (int k = from; k < to; ++k)
    if (h[k] > 0) {
      const double q = h[k] / n;
      e -= q * std::log2(q);
    }
  return e;
}

// Kapur: the sum of the entropies of the classes below k and from k on
// (an empty class contributing nothing).
TLevels RefKapur(const THist& h) {
  if (Total(h) == 0) return {FallbackThreshold};
  return Maxima(
      [&](int k) { return ClassEntropy(h, 0, k) + ClassEntropy(h, k, GrayLevels); });
}

// The smoothed histogram's falling peaks of at least a tenth of the top
// level's height: the one with the widest gap (20 or more) to the peak
// before it, the first of equal gaps; 0 when none qualifies.
int RefRoot(const THist& h) {
  if (Total(h) == 0) return FallbackThreshold;
  std::vector<long long> s(GrayLevels);
  for (int k = 0; k < GrayLevels; ++k) {
    const double sum = k == 0 ? 2.0 * h[0] + h[1]
                       : k == 255 ? 2.0 * h[255] + h[254]
                                  : double(h[k - 1]) + h[k] + h[k + 1];
    s[k] = static_cast<long long>(sum / 3 + 0.5);
  }
  const auto top = std::find_if(s.rbegin(), s.rend(), [](long long v) { return v >= 1; });
  if (top == s.rend()) return 0;
  const long long limit = static_cast<long long>(*top * 0.1 + 0.5);
  std::vector<int> peaks;
  for (int k = 1; k <= 254; ++k)
    if (s[k - 1] >= s[k] && s[k] > s[k + 1]) peaks.push_back(k);
  struct TCand { int gap, pos; };
  std::vector<TCand> cands;
  for (size_t i = 1; i < peaks.size(); ++i) {
    const int gap = peaks[i] - peaks[i - 1];
    if (s[peaks[i]] >= limit && gap >= 20) cands.push_back({gap, peaks[i]});
  }
  if (cands.empty()) return 0;
  return std::max_element(cands.begin(), cands.end(),
                          [](const TCand& a, const TCand& b) { return a.gap < b.gap; })
      ->pos;
}

// ---- Histograms.

void AddGauss(THist& h, double mean, double sd, double peak) {
  for (int k = 0; k < GrayLevels; ++k)
    h[k] += static_cast<int>(peak * std::exp(-0.5 * (k - mean) * (k - mean) / (sd * sd)));
}

struct TCase {
  std::string name;
  THist h;
};

std::vector<TCase> NamedHistograms() {
  std::vector<TCase> cases;
  auto add = [&](std::string name, const std::function<void(THist&)>& fill) {
    THist h{};
    fill(h);
    cases.push_back({std::move(name), h});
  };
  add("all at 200", [](THist& h) { h[200] = 1000; });
  add("all at 0", [](THist& h) { h[0] = 77; });
  add("all at 255", [](THist& h) { h[255] = 5; });
  add("one pixel", [](THist& h) { h[90] = 1; });
  add("two equal spikes", [](THist& h) { h[50] = h[200] = 400; });
  add("two unequal spikes", [](THist& h) { h[30] = 900; h[220] = 100; });
  add("spikes at the ends", [](THist& h) { h[0] = 10; h[255] = 30; });
  add("bimodal", [](THist& h) { AddGauss(h, 60, 10, 3000); AddGauss(h, 180, 25, 1500); });
  add("unimodal", [](THist& h) { AddGauss(h, 128, 30, 2000); });
  add("dark unimodal", [](THist& h) { AddGauss(h, 40, 8, 500); });
  add("uniform", [](THist& h) { h.fill(100); });
  add("ramp", [](THist& h) { for (int k = 0; k < GrayLevels; ++k) h[k] = k; });
  add("three modes", [](THist& h) {
    AddGauss(h, 30, 6, 800); AddGauss(h, 120, 12, 400); AddGauss(h, 210, 9, 1200);
  });
  add("few bright pixels", [](THist& h) { AddGauss(h, 70, 15, 5000); AddGauss(h, 230, 5, 120); });
  // 20 million pixels: the first moments pass the range of an int.
  add("large frame", [](THist& h) {
    AddGauss(h, 50, 12, 300000); AddGauss(h, 200, 20, 200000);
    long long n = 0;
    for (int v : h) n += v;
    h[230] += static_cast<int>(20000000LL - n);
  });
  add("mostly saturated", [](THist& h) { AddGauss(h, 100, 20, 300); h[255] = 400000; });
  return cases;
}

// Seeded mixtures of one to three modes, some with holes and noise.
std::vector<TCase> RandomHistograms(int count) {
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<TCase> cases;
  for (int i = 0; i < count; ++i) {
    THist h{};
    const int modes = 1 + static_cast<int>(rng() % 3);
    for (int m = 0; m < modes; ++m)
      AddGauss(h, 255 * u(rng), 2 + 40 * u(rng), 10 + 5000 * u(rng));
    if (rng() % 2)
      for (int& v : h) v += static_cast<int>(rng() % 20);
    if (rng() % 3 == 0)
      for (int k = 0; k < GrayLevels; ++k)
        if (rng() % 4 == 0) h[k] = 0;
    if (Total(h) == 0) h[rng() % 256] = 1;
    cases.push_back({"random " + std::to_string(i), h});
  }
  return cases;
}

// A picture whose histogram is h (levels in order, row by row).
TImg PictureOf(const THist& h, int width) {
  const long long n = Total(h);
  TImg img(width, static_cast<int>((n + width - 1) / width), 0);
  long long i = 0;
  for (int k = 0; k < GrayLevels; ++k)
    for (int j = 0; j < h[k]; ++j, ++i) img.Rows()[i / width][i % width] = static_cast<unsigned char>(k);
  return img;  // the rest of the last row stays 0
}

TRGBObject LineOf(const std::vector<int>& greys, int x0 = 0, int y0 = 0) {
  TRGBObject line;
  for (size_t i = 0; i < greys.size(); ++i)
    line.Add(TRGBPoint(TRGBPixel(static_cast<unsigned char>(greys[i])), x0 + int(i), y0));
  return line;
}

std::vector<int> Repeat(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> v;
  for (auto [grey, n] : runs) v.insert(v.end(), n, grey);
  return v;
}

// ---- Tests.

TEST(AutoThreshold, MethodsAgreeWithReferenceDefinitions) {
  std::vector<TCase> cases = NamedHistograms();
  for (TCase& c : RandomHistograms(400)) cases.push_back(std::move(c));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ThresholdIterative(c.h.data()), RefIterative(c.h));
    EXPECT_TRUE(IsAmong(ThresholdDisAna(c.h.data()), RefOtsu(c.h)));
    EXPECT_TRUE(IsAmong(ThresholdMaxEntropy(c.h.data()), RefKapur(c.h)));
    EXPECT_EQ(ThresholdRootHistogram(c.h.data()), RefRoot(c.h));
  }
}

TEST(AutoThreshold, KnownValues) {
  THist h{};
  // All pixels at 200: from 128 the lower class is empty, (0 + 200) / 2.
  h[200] = 1000;
  EXPECT_EQ(ThresholdIterative(h.data()), 100);
  // One level: no split has any between-class variance, nor any entropy
  // beyond level 1's, and the smoothed histogram has a single peak.
  EXPECT_EQ(ThresholdDisAna(h.data()), 1);
  EXPECT_EQ(ThresholdMaxEntropy(h.data()), 1);
  EXPECT_EQ(ThresholdRootHistogram(h.data()), 0);

  // Two separated spikes: Otsu splits just above the lower one; the root
  // method takes the falling side of the smoothed upper peak, 150 levels
  // from the lower one's.
  h = {};
  h[50] = 300;
  h[200] = 100;
  EXPECT_EQ(ThresholdIterative(h.data()), 125);
  EXPECT_EQ(ThresholdDisAna(h.data()), 51);
  EXPECT_EQ(ThresholdRootHistogram(h.data()), 201);
}

TEST(AutoThreshold, EmptyHistogramGivesTheFallbackLevel) {
  const THist none{};
  EXPECT_EQ(ThresholdIterative(none.data()), FallbackThreshold);
  EXPECT_EQ(ThresholdDisAna(none.data()), FallbackThreshold);
  EXPECT_EQ(ThresholdMaxEntropy(none.data()), FallbackThreshold);
  EXPECT_EQ(ThresholdRootHistogram(none.data()), FallbackThreshold);
  const TImg empty;
  for (tagAutoThreshold kind : {atIterative, atDisAna, atMaxEntropy, atRootHistogram})
    EXPECT_EQ(ComputeAutoThreshold(kind, empty), FallbackThreshold) << kind;
}

TEST(AutoThreshold, PictureThresholdUsesTheKindsMethodOnTheHistogram) {
  THist h{};
  AddGauss(h, 70, 12, 400);
  AddGauss(h, 190, 20, 200);
  const TImg img = PictureOf(h, 64);
  THist counts{};
  GrayHistogram(img, counts.data());
  EXPECT_EQ(ComputeAutoThreshold(atIterative, img), ThresholdIterative(counts.data()));
  EXPECT_EQ(ComputeAutoThreshold(atDisAna, img), ThresholdDisAna(counts.data()));
  EXPECT_EQ(ComputeAutoThreshold(atMaxEntropy, img), ThresholdMaxEntropy(counts.data()));
  EXPECT_EQ(ComputeAutoThreshold(atRootHistogram, img), ThresholdRootHistogram(counts.data()));
  // The four methods do differ on this picture, so a mixed-up kind shows.
  EXPECT_NE(ComputeAutoThreshold(atIterative, img), ComputeAutoThreshold(atDisAna, img));
  EXPECT_NE(ComputeAutoThreshold(atDisAna, img), ComputeAutoThreshold(atMaxEntropy, img));
  EXPECT_NE(ComputeAutoThreshold(atMaxEntropy, img), ComputeAutoThreshold(atRootHistogram, img));

  for (int kind : {int(atNone), int(atMaxKind), 99, -1}) {
    EXPECT_EQ(ComputeAutoThreshold(tagAutoThreshold(kind), img), FallbackThreshold) << kind;
    TImg copy(img);
    EXPECT_EQ(ComputePictureThreshold(tagAutoThreshold(kind), &copy), FallbackThreshold) << kind;
  }
  EXPECT_EQ(ComputePictureThreshold(atIterative, nullptr), FallbackThreshold);
  TImg copy(img);
  EXPECT_EQ(ComputePictureThreshold(atDisAna, &copy), ComputeAutoThreshold(atDisAna, img));
}

TEST(AutoThreshold, ColourPictureIsThresholdedOnItsGreyValues) {
  // Half pure red (grey 85), half dark blue (grey 20): on the mean of the
  // three components the iterative threshold is 52; weighted luminance
  // (76 and 7) would give another level.
  TBmp24 colour(10, 6, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      colour.SetPixel(x, y, x < 5 ? TRGBPixel(255, 0, 0) : TRGBPixel(0, 0, 60));
  EXPECT_EQ(ComputePictureThreshold(atIterative, &colour), 52);
  const TImg grey = RgbToGray(colour);
  for (tagAutoThreshold kind : {atDisAna, atMaxEntropy, atRootHistogram})
    EXPECT_EQ(ComputePictureThreshold(kind, &colour), ComputeAutoThreshold(kind, grey)) << kind;
}

TEST(GrayHistogram, CountsTheVisiblePixelsOnly) {
  // Width 5: each row has 3 filler bytes, here 9 like the fill.
  TImg img(5, 3, 9);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.Rows()[y][x] = static_cast<unsigned char>(x == 4 ? 255 : 7);
  THist counts;
  counts.fill(-1);
  GrayHistogram(img, counts.data());
  THist expected{};
  expected[7] = 12;
  expected[255] = 3;
  EXPECT_EQ(counts, expected);

  const TImg empty;
  GrayHistogram(empty, counts.data());
  EXPECT_EQ(counts, THist{});
}

TEST(LineEdges, LineThresholdIsTheIterativeThresholdOfItsGreyValues) {
  EXPECT_EQ(LineGrayThreshold(LineOf({0, 0, 0, 255, 0, 255, 255, 255, 255, 255})), 127);
  EXPECT_EQ(LineGrayThreshold(LineOf(Repeat({{0, 6}, {120, 3}, {200, 9}}))), 120);
  EXPECT_EQ(LineGrayThreshold(TRGBObject()), FallbackThreshold);
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    std::vector<int> greys(3 + rng() % 60);
    const int lo = int(rng() % 200), hi = lo + int(rng() % (256 - lo));
    for (int& g : greys) g = lo + int(rng() % (hi - lo + 1));
    THist h{};
    for (int g : greys) ++h[g];
    EXPECT_EQ(LineGrayThreshold(LineOf(greys)), RefIterative(h)) << i;
  }
}

TEST(LineEdges, FindEdgeOnLine) {
  struct {
    const char* name;
    std::vector<int> greys;
    int minStep, skip, expected;
  } cases[] = {
      {"noise samples before the bright run", {0, 0, 0, 255, 0, 255, 255, 255, 255, 255}, 30, 0, 3},
      {"rising step", Repeat({{0, 5}, {255, 5}}), 30, 0, 5},
      {"falling step", Repeat({{255, 5}, {0, 5}}), 30, 0, 5},
      {"first of two steps", Repeat({{0, 4}, {255, 4}, {0, 4}}), 30, 0, 4},
      {"second of two steps", Repeat({{0, 4}, {255, 4}, {0, 4}}), 30, 1, 8},
      {"no third step", Repeat({{0, 4}, {255, 4}, {0, 4}}), 30, 2, NoLineEdge},
      {"step between the last two samples", Repeat({{0, 9}, {255, 1}}), 30, 0, NoLineEdge},
      {"two bright samples at the end are noise", Repeat({{0, 7}, {255, 2}}), 30, 0, NoLineEdge},
      {"three bright samples at the end", Repeat({{0, 6}, {255, 3}}), 30, 0, 6},
      {"one-sample spike removed", Repeat({{0, 4}, {255, 1}, {0, 4}, {255, 4}}), 30, 0, 9},
      {"two-sample spike removed", Repeat({{0, 4}, {255, 2}, {0, 4}, {255, 4}}), 30, 0, 10},
      {"three-sample run kept", Repeat({{0, 4}, {255, 3}, {0, 4}, {255, 4}}), 30, 1, 7},
      {"three-sample run kept, last step", Repeat({{0, 4}, {255, 3}, {0, 4}, {255, 4}}), 30, 2, 11},
      {"steps are 255: minStep 254 finds it", Repeat({{0, 5}, {255, 5}}), 254, 0, 5},
      {"steps are 255: minStep 255 does not", Repeat({{0, 5}, {255, 5}}), 255, 0, NoLineEdge},
      {"uniform line", Repeat({{100, 8}}), 30, 0, NoLineEdge},
      {"black line", Repeat({{0, 8}}), 30, 0, NoLineEdge},
      {"grey levels split at the line threshold", Repeat({{40, 3}, {200, 3}}), 30, 0, 3},
      // Threshold (40 + 200) / 2 = 120: samples at it count as dark.
      {"samples at the line threshold are dark", Repeat({{0, 6}, {120, 3}, {200, 9}}), 30, 0, 9},
      // Both levels below 128: the iterative threshold drops to half their
      // mean, below both, so the line is all bright.
      {"weak contrast in the dark", Repeat({{90, 3}, {110, 3}}), 30, 0, NoLineEdge},
      {"empty line", {}, 30, 0, NoLineEdge},
      {"one sample", {0}, 30, 0, NoLineEdge},
      {"two samples", {0, 255}, 30, 0, NoLineEdge},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindEdgeOnLine(LineOf(c.greys), c.minStep, c.skip), c.expected) << c.name;

  // The grey of a colour sample is the mean of its components: pure red is
  // 85 and stands out from black (its blue component alone would not).
  TRGBObject colour;
  for (int i = 0; i < 8; ++i)
    colour.Add(TRGBPoint(i < 4 ? TRGBPixel(0, 0, 0) : TRGBPixel(255, 0, 0), i, 0));
  EXPECT_EQ(FindEdgeOnLine(colour, 30, 0), 4);
}

TEST(LineEdges, CollectLineEdgesTakesEachLinesEdgeSample) {
  TRGBObjects lines;
  lines.Add(LineOf(Repeat({{10, 3}, {240, 5}}), 100, 7));   // edge at index 3
  lines.Add(LineOf(Repeat({{60, 8}}), 0, 8));               // none
  lines.Add(LineOf(Repeat({{250, 5}, {20, 4}}), 300, 9));   // edge at index 5
  lines.Add(TRGBObject());                                  // none
  TRGBObject out = LineOf({1, 2, 3});
  ASSERT_EQ(CollectLineEdges(lines, out, 30, 0), 2);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_EQ(out.At(0).x, 103);
  EXPECT_EQ(out.At(0).y, 7);
  EXPECT_EQ(out.At(0).Color.GetGray(), 240);
  EXPECT_EQ(out.At(1).x, 305);
  EXPECT_EQ(out.At(1).y, 9);
  EXPECT_EQ(out.At(1).Color.GetGray(), 20);

  // The skip count applies to every line; a line without a second step adds nothing.
  EXPECT_EQ(CollectLineEdges(lines, out, 30, 1), 0);
  EXPECT_EQ(out.GetCount(), 0);
}

TEST(LineEdges, DropBorderPointsKeepsTheInnerPointsInOrder) {
  struct {
    int x, y;
    bool kept;
  } points[] = {
      {2, 100, false}, {3, 100, true},   {636, 100, true}, {637, 100, false},
      {320, 2, false}, {320, 3, true},   {320, 476, true}, {320, 477, false},
      {-5, 100, false}, {100, 900, false}, {4, 4, true},   {635, 475, true},
  };
  TRGBObject line;
  std::vector<std::pair<int, int>> expected;
  for (const auto& p : points) {
    line.Add(TRGBPoint(TRGBPixel(static_cast<unsigned char>(p.x & 0xFF)), p.x, p.y));
    if (p.kept) expected.push_back({p.x, p.y});
  }
  const TRGBObject original = line;
  ASSERT_EQ(line.DropBorderPoints(640, 480, 3, 3), int(expected.size()));
  for (int i = 0; i < line.GetCount(); ++i) {
    EXPECT_EQ(line.At(i).x, expected[i].first) << i;
    EXPECT_EQ(line.At(i).y, expected[i].second) << i;
    EXPECT_EQ(line.At(i).Color.Blue, expected[i].first & 0xFF) << i;
  }

  // The margins apply per axis; margins wider than half the picture leave nothing.
  TRGBObject wide = original;
  EXPECT_EQ(wide.DropBorderPoints(640, 480, 320, 0), 0);
  TRGBObject tall = original;
  EXPECT_EQ(tall.DropBorderPoints(640, 480, 0, 100), 4);

  // On a list: every line, the point total follows, and the result is 1.
  TRGBObjects lines;
  lines.Add(original);
  lines.Add(TRGBObject());
  lines.Add(original);
  EXPECT_EQ(CountObjectPoints(lines), 24);
  EXPECT_EQ(DropBorderPoints(lines, 640, 480, 3, 3), 1);
  EXPECT_EQ(lines.At(0).GetCount(), int(expected.size()));
  EXPECT_EQ(lines.At(2).GetCount(), int(expected.size()));
  EXPECT_EQ(CountObjectPoints(lines), 2 * int(expected.size()));
  EXPECT_EQ(CountObjectPoints(TRGBObjects()), 0);
}

}  // namespace
