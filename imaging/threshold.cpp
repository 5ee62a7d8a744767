#include "imaging/threshold.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/image/bmp24.h"
#include "core/image/img.h"

namespace {

// Class sums over the levels 0 .. k: counts and first moments, kept as
// integers so that an empty class is recognised exactly.
struct TPrefix {
  long long Count[GrayLevels];
  long long Moment[GrayLevels];
  long long Total() const { return Count[GrayLevels - 1]; }
};

void BuildPrefix(const int counts[GrayLevels], TPrefix& s) {
  long long c = 0, m = 0;
  for (int k = 0; k < GrayLevels; ++k) {
    c += counts[k];
    m += static_cast<long long>(k) * counts[k];
    s.Count[k] = c;
    s.Moment[k] = m;
  }
}

long long TotalCount(const int counts[GrayLevels]) {
  long long n = 0;
  for (int k = 0; k < GrayLevels; ++k) n += counts[k];
  return n;
}

int IterativeOf(const TPrefix& s) {
  const long long n = s.Total();
  const long long w = s.Moment[GrayLevels - 1];
  int t = 128;
  // After its first move the sequence is monotone (both class means grow
  // with t while the upper class is not empty, and it never becomes empty
  // again), so it settles within one pass over the levels; the bound only
  // guards.
  for (int round = 0; round < 2 * GrayLevels; ++round) {
    const long long c1 = s.Count[t], c2 = n - s.Count[t];
    const double m1 = double(s.Moment[t]) / (c1 ? double(c1) : 1.0);
    const double m2 = double(w - s.Moment[t]) / (c2 ? double(c2) : 1.0);
    const int next = static_cast<int>((m1 + m2) / 2);
    if (next == t) break;
    t = next;
  }
  return t;
}

unsigned char GrayOf(const TRGBPoint& p) { return p.Color.GetGray(); }

// Length of the run of equal values starting at c.
int RunLength(const unsigned char* b, int c, int n) {
  int e = c + 1;
  while (e < n && b[e] == b[c]) ++e;
  return e - c;
}

// Flips the d values from c to the other binary value.
void FillRun(unsigned char* b, int c, int d) {
  const unsigned char v = b[c] ? 0 : 255;
  std::memset(b + c, v, static_cast<std::size_t>(d));
}

}  // namespace

void GrayHistogram(const TImg& picture, int counts[GrayLevels]) {
  // Four partial histograms so that runs of equal pixels do not wait on
  // the same counter.
  std::vector<int> part(4 * GrayLevels, 0);
  int* h0 = part.data();
  int* h1 = h0 + GrayLevels;
  int* h2 = h1 + GrayLevels;
  int* h3 = h2 + GrayLevels;
  const int w = picture.GetWidth(), h = picture.GetHeight();
  unsigned char** rows = w > 0 && h > 0 ? picture.Rows() : nullptr;
  for (int y = 0; rows && y < h; ++y) {
    const unsigned char* r = rows[y];
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      ++h0[r[x]];
      ++h1[r[x + 1]];
      ++h2[r[x + 2]];
      ++h3[r[x + 3]];
    }
    for (; x < w; ++x) ++h0[r[x]];
  }
  for (int k = 0; k < GrayLevels; ++k) counts[k] = h0[k] + h1[k] + h2[k] + h3[k];
}

int ThresholdIterative(const int counts[GrayLevels]) {
  TPrefix s;
  BuildPrefix(counts, s);
  if (s.Total() <= 0) return FallbackThreshold;
  return IterativeOf(s);
}

int ThresholdDisAna(const int counts[GrayLevels]) {
  TPrefix s;
  BuildPrefix(counts, s);
  const long long n = s.Total();
  if (n <= 0) return FallbackThreshold;
  const double total = double(n);
  const double muT = double(s.Moment[GrayLevels - 1]) / total;
  // sigma[k] over the levels below k: the sums up to k - 1.
  auto sigma = [&](int k) {
    const long long c = s.Count[k - 1];
    if (c == 0 || c == n) return 0.0;
    const double omega = double(c) / total;
    const double rest = double(n - c) / total;
    const double mu = double(s.Moment[k - 1]) / total;
    const double d = muT * omega - mu;
    return d * d / (omega * rest);
  };
  int best = 1;
  double bestValue = sigma(1);
  for (int k = 2; k <= GrayLevels - 2; ++k) {
    const double v = sigma(k);
    if (v > bestValue) {
      bestValue = v;
      best = k;
    }
  }
  return best;
}

int ThresholdMaxEntropy(const int counts[GrayLevels]) {
  const long long n = TotalCount(counts);
  if (n <= 0) return FallbackThreshold;
  const double total = double(n);
  const double ln2 = std::log(2.0);
  double pLnP[GrayLevels];
  double all = 0;
  for (int k = 0; k < GrayLevels; ++k) {
    const double p = counts[k] / total;
    pLnP[k] = p > 0 ? p * std::log(p) : 0.0;
    all += pLnP[k];
  }
  const double hT = -all / ln2;
  // phi[k] with the sums over the levels below k. P and Q come from the
  // integer counts so that an empty class is exactly 0: a rounded P just
  // short of 1 would make log2(P * Q) a large negative value and end the
  // scan at the first level above the picture's brightest.
  long long below = 0;
  double hs = 0;
  int best = 1;
  double bestValue = 0;
  for (int k = 0; k <= GrayLevels - 2; ++k) {
    if (k >= 1) {
      const double P = double(below) / total;
      const double Q = double(n - below) / total;
      const double hsBits = hs / ln2;
      double phi;
      if (P != 0 && Q != 0) {
        // log2(P Q) - Hs/P + (Hs + HT)/Q as the sum of the two class
        // entropies, each at least 0: for classes of one level each the
        // terms cancel, and a rounding just below 0 must not count as a
        // negative value and end the scan.
        if (P * Q > 0)
          phi = std::max(0.0, std::log2(P) - hsBits / P) +
                std::max(0.0, std::log2(Q) + (hsBits + hT) / Q);
        else
          phi = 0;
      } else if (P == 0 && Q != 0)
        phi = (hsBits + hT) / Q;
      else if (Q == 0 && P != 0)
        phi = -hsBits / P;
      else
        phi = -1;
      if (k == 1) {
        bestValue = phi;
      } else {
        if (phi < 0) return k;
        if (phi > bestValue) {
          bestValue = phi;
          best = k;
        }
      }
    }
    below += counts[k];
    hs += pLnP[k];
  }
  return best;
}

int ThresholdRootHistogram(const int counts[GrayLevels]) {
  if (TotalCount(counts) <= 0) return FallbackThreshold;
  const int last = GrayLevels - 1;
  long long smooth[GrayLevels];
  auto toInt = [](double v) { return static_cast<long long>(v + 0.5); };
  smooth[0] = toInt((2.0 * counts[0] + counts[1]) / 3);
  smooth[last] = toInt((2.0 * counts[last] + counts[last - 1]) / 3);
  for (int k = 1; k < last; ++k)
    smooth[k] = toInt((double(counts[k - 1]) + counts[k] + counts[k + 1]) / 3);

  int top = last;
  while (top >= 0 && smooth[top] < 1) --top;
  // Without a level of height 1 there is no falling peak either.
  if (top < 0) return 0;
  const long long limit = static_cast<long long>(smooth[top] * 0.1 + 0.5);

  int result = 0, bestGap = 0;
  bool found = false;
  int previous = -1;  // position of the previous marked level
  for (int k = 1; k < last; ++k) {
    if (!(smooth[k - 1] >= smooth[k] && smooth[k] > smooth[k + 1])) continue;
    if (previous >= 0) {
      const int gap = k - previous;
      if (smooth[k] >= limit && gap >= 20 && (!found || gap > bestGap)) {
        found = true;
        bestGap = gap;
        result = k;
      }
    }
    previous = k;
  }
  return result;
}

int ComputeAutoThreshold(tagAutoThreshold kind, const TImg& picture) {
  int (*method)(const int*) = nullptr;
  switch (kind) {
    case atIterative: method = ThresholdIterative; break;
    case atDisAna: method = ThresholdDisAna; break;
    case atMaxEntropy: method = ThresholdMaxEntropy; break;
    case atRootHistogram: method = ThresholdRootHistogram; break;
    default: return FallbackThreshold;
  }
  int counts[GrayLevels];
  GrayHistogram(picture, counts);
  return method(counts);
}

int ComputePictureThreshold(tagAutoThreshold kind, TImgPic* picture) {
  if (auto* grey = dynamic_cast<TImg*>(picture)) return ComputeAutoThreshold(kind, *grey);
  if (auto* colour = dynamic_cast<TBmp24*>(picture))
    return ComputeAutoThreshold(kind, RgbToGray(*colour));
  return FallbackThreshold;
}

int LineGrayThreshold(const TRGBObject& line) {
  int counts[GrayLevels] = {};
  const TRGBPoint* p = line.GetItems();
  for (int i = 0; p && i < line.GetCount(); ++i) ++counts[GrayOf(p[i])];
  return ThresholdIterative(counts);
}

int FindEdgeOnLine(const TRGBObject& line, int minStep, int skip) {
  const int n = line.GetCount();
  const TRGBPoint* p = line.GetItems();
  if (n - 1 <= 1 || !p) return NoLineEdge;
  std::vector<unsigned char> b(static_cast<std::size_t>(n));
  int counts[GrayLevels] = {};
  for (int i = 0; i < n; ++i) ++counts[b[i] = GrayOf(p[i])];
  const int t = ThresholdIterative(counts);  // the line threshold
  for (int i = 0; i < n; ++i) b[i] = b[i] > t ? 255 : 0;

  // A flipped run joins its neighbours, so each new measure from c is
  // longer than the last and the cleaning ends.
  for (int c = 0; c <= n - 1;) {
    const int d = RunLength(b.data(), c, n);
    if (d > 2) {
      c += d;
      continue;
    }
    FillRun(b.data(), c, d);
    if (c + d >= n - 1) break;
  }

  int steps = 0;
  for (int i = 1; i <= n - 2; ++i) {
    if (std::abs(int(b[i]) - int(b[i - 1])) > minStep) {
      ++steps;
      if (steps > skip) return i;
    }
  }
  return NoLineEdge;
}

int CollectLineEdges(const TMapArr<TRGBObject>& lines, TRGBObject& out, int minStep, int skip) {
  out.Clear();
  for (int i = 0; i < lines.GetCount(); ++i) {
    const TRGBObject& line = lines.At(i);
    const int edge = FindEdgeOnLine(line, minStep, skip);
    if (edge != NoLineEdge) out.Add(line.At(edge));
  }
  return out.GetCount();
}

int DropBorderPoints(TMapArr<TRGBObject>& lines, int width, int height, int marginX, int marginY) {
  for (int i = 0; i < lines.GetCount(); ++i)
    lines.At(i).DropBorderPoints(width, height, marginX, marginY);
  return 1;
}

int CountObjectPoints(const TMapArr<TRGBObject>& lines) {
  long long n = 0;
  for (int i = 0; i < lines.GetCount(); ++i) n += lines.At(i).GetCount();
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}
