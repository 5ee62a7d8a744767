#include "imaging/gridcrossing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A line seen along its own length: along is the pixel row of a near-vertical
// line (the column of a near-horizontal one), across the other coordinate.
// Profiles are taken across the line in whole pixel rows (columns), so no
// grey value is interpolated: a straight line with a symmetric profile is
// point-symmetric about each point of its centre line, and so is its row
// through that point, pixels, blur and all.
struct TLineView {
  const TImg& Picture;
  bool Vertical;

  int AlongSize() const { return Vertical ? Picture.GetHeight() : Picture.GetWidth(); }
  int AcrossSize() const { return Vertical ? Picture.GetWidth() : Picture.GetHeight(); }
  double Grey(int along, int across) const {
    return Vertical ? Picture.Rows()[along][across] : Picture.Rows()[across][along];
  }
};

// How the line through a crossing is to be followed.
struct TLineSearch {
  double Along = 0, Across = 0;  // the crossing
  double Slope = 0;              // first guess: across per along
  double Before = 0, After = 0;  // distances to the next crossings along the line
  double Clear = 0;              // profiles start this far from a crossing
};

struct TProfile {
  int along = 0;
  double t = 0;       // along, from the crossing
  double centre = 0;  // across
  double area = 0;    // grey above the ground, summed across the line
};

constexpr double MinArea = 20;        // grey levels x pixels: below this there is no line
constexpr int MinPerSide = 3;         // profiles on each side of the crossing
constexpr double MaxRms = 0.5;        // pixels: a scattered set of centres is no straight line
constexpr double MaxCourseRms = 1.5;  // the same for the wide window's centres, noisier
constexpr double MaxMove = 1.0;       // pixels: farther off is another line or no line

// The centre of the line in one profile: the moment of grey less ground over
// [c - h, c + h], each pixel taken as constant over its width, recentred
// until it settles. The ground is the mean of the two end pixels each side;
// with the window symmetric about c it only scales the step, not where the
// centre settles. false when the window leaves the picture, holds no line,
// or the centre runs off.
bool ProfileCentre(const TLineView& view, int along, double start, double h, double& centre, double& area) {
  const int size = view.AcrossSize();
  double c = start;
  for (int pass = 0; pass < 30; ++pass) {
    const double lo = c - h, hi = c + h;
    if (lo < -0.5 || hi > size - 0.5) return false;
    const int i0 = static_cast<int>(std::floor(lo + 0.5));
    const int i1 = std::min(size - 1, static_cast<int>(std::floor(hi + 0.5)));
    if (i1 - i0 < 4) return false;
    const double ground =
        (view.Grey(along, i0) + view.Grey(along, i0 + 1) + view.Grey(along, i1 - 1) + view.Grey(along, i1)) /
        4;
    double n = 0, d = 0;
    for (int i = i0; i <= i1; ++i) {
      const double a = std::max(lo, i - 0.5), b = std::min(hi, i + 0.5);
      if (!(b > a)) continue;
      const double v = view.Grey(along, i) - ground;
      n += v * (b - a) * ((a + b) / 2 - c);
      d += v * (b - a);
    }
    if (!(d >= MinArea)) return false;
    const double step = std::clamp(n / d, -h / 2, h / 2);
    c += step;
    if (std::fabs(c - start) > h) return false;
    area = d;
    if (std::fabs(step) < 1e-3) break;
  }
  centre = c;
  return true;
}

// The profiles of a line on both sides of its crossing, clear of the
// crossing lines, each started from the guess centre + slope * t.
std::vector<TProfile> Profiles(const TLineView& view, const TLineSearch& s, double centre, double slope,
                               double h) {
  std::vector<TProfile> out;
  const int size = view.AlongSize();
  const int first = std::max(0, static_cast<int>(std::ceil(s.Along - s.Before + s.Clear)));
  const int last = std::min(size - 1, static_cast<int>(std::floor(s.Along + s.After - s.Clear)));
  for (int a = first; a <= last; ++a) {
    const double t = a - s.Along;
    if (std::fabs(t) < s.Clear) continue;
    TProfile p;
    p.along = a;
    p.t = t;
    if (ProfileCentre(view, a, centre + slope * t, h, p.centre, p.area)) out.push_back(p);
  }
  return out;
}

// The window that holds the line's profile with its tails: from the mean
// profile about the centres found with a wide window, where it falls to a
// tenth of its height above the ground, and half a pixel more. What the
// window cuts off is cut off on both sides alike; a wider one only adds
// noise, weighted by its distance from the centre. 0 when there is no
// clear line.
double LineWindow(const TLineView& view, const std::vector<TProfile>& profiles, double wide) {
  const int k = static_cast<int>(std::floor(wide));
  if (k < 3) return 0;
  std::vector<double> mean(2 * k + 1, 0.0);
  int count = 0;
  const int size = view.AcrossSize();
  for (const TProfile& p : profiles) {
    const int c = static_cast<int>(std::lround(p.centre));
    if (c - k < 0 || c + k >= size) continue;
    for (int j = -k; j <= k; ++j) mean[j + k] += view.Grey(p.along, c + j);
    ++count;
  }
  if (count == 0) return 0;
  for (double& m : mean) m /= count;
  const double ground = (mean[0] + mean[1] + mean[2 * k - 1] + mean[2 * k]) / 4;
  double peak = ground;
  for (int j = -k / 2; j <= k / 2; ++j) peak = std::max(peak, mean[j + k]);
  const double height = peak - ground;
  if (!(height >= 10)) return 0;
  double reach = 0;
  for (int side = -1; side <= 1; side += 2) {
    int j = 1;
    while (j < k && mean[side * j + k] - ground >= height / 10) ++j;
    const double inner = mean[side * (j - 1) + k] - ground, outer = mean[side * j + k] - ground;
    double e = j;
    if (inner > outer) e = (j - 1) + std::clamp((inner - height / 10) / (inner - outer), 0.0, 1.0);
    reach = std::max(reach, e);
  }
  return std::clamp(reach + 0.5, 3.0, wide);
}

struct TLineFit {
  double Centre = 0, Slope = 0;  // across at the crossing, across per along
};

// Least squares centre = a + b t, once more without the centres far off the
// first fit; false with too few centres on either side or a scattered fit.
bool FitLine(std::vector<TProfile> profiles, TLineFit& fit, double maxRms = MaxRms) {
  if (profiles.size() < 2 * MinPerSide) return false;
  // Profiles that caught only part of a line (its end, a gap) hold less grey.
  std::vector<double> areas;
  for (const TProfile& p : profiles) areas.push_back(p.area);
  std::nth_element(areas.begin(), areas.begin() + areas.size() / 2, areas.end());
  const double typical = areas[areas.size() / 2];
  std::erase_if(profiles, [&](const TProfile& p) { return p.area < typical / 2; });
  double limit = 1e30;
  for (int round = 0; round < 2; ++round) {
    double n = 0, st = 0, sc = 0, stt = 0, stc = 0;
    int before = 0, after = 0;
    for (const TProfile& p : profiles) {
      if (std::fabs(p.centre - (fit.Centre + fit.Slope * p.t)) > limit) continue;
      ++n;
      st += p.t, sc += p.centre, stt += p.t * p.t, stc += p.t * p.centre;
      (p.t < 0 ? before : after) += 1;
    }
    if (before < MinPerSide || after < MinPerSide) return false;
    const double det = n * stt - st * st;
    if (!(det > 1e-9)) return false;
    const double b = (n * stc - st * sc) / det, a = (sc - b * st) / n;
    double sr = 0;
    for (const TProfile& p : profiles) {
      if (std::fabs(p.centre - (fit.Centre + fit.Slope * p.t)) > limit) continue;
      const double r = p.centre - (a + b * p.t);
      sr += r * r;
    }
    fit.Centre = a, fit.Slope = b;
    const double rms = std::sqrt(sr / n);
    if (round == 1 && !(rms <= maxRms)) return false;
    limit = std::max(3 * rms, 0.3);
  }
  return true;
}

// A line's course and width: its centres with a wide window, started from
// the guessed course, kept clear of the crossing line's widest extent.
bool LineCourse(const TLineView& view, TLineSearch& s, double wide, double otherWide, TLineFit& fit,
                double& window) {
  s.Clear = 1.2 * otherWide + 2;
  const std::vector<TProfile> first = Profiles(view, s, s.Across, s.Slope, wide);
  if (!FitLine(first, fit, MaxCourseRms)) return false;
  window = LineWindow(view, first, wide);
  return window > 0;
}

}  // namespace

int RefineGridCrossings(const TImg& picture, TMatrix& points, int rows) {
  const int n = points.GetRows();
  if (rows <= 0 || n < 1 || points.GetCols() < 2 || n % rows != 0) return 0;
  if (picture.GetWidth() < 8 || picture.GetHeight() < 8) return 0;
  const int columns = n / rows;
  const TMatrix found(points);
  auto usable = [&](int k) { return std::isfinite(found[k][0]) && std::isfinite(found[k][1]); };
  const TLineView vertical{picture, true}, horizontal{picture, false};
  int moved = 0;
  for (int k = 0; k < n; ++k) {
    if (!usable(k)) continue;
    const double px = found[k][0], py = found[k][1];
    const int col = k / rows, row = k % rows;
    const int up = row > 0 && usable(k - 1) ? k - 1 : -1;
    const int down = row + 1 < rows && usable(k + 1) ? k + 1 : -1;
    const int left = col > 0 && usable(k - rows) ? k - rows : -1;
    const int right = col + 1 < columns && usable(k + rows) ? k + rows : -1;
    // The grid is turned a few degrees at most: a column's neighbours lie
    // above and below, a row's left and right.
    bool layout = true;
    auto neighbour = [&](int j, bool inColumn, double& along, double& across) {
      if (j < 0) return false;
      const double dx = found[j][0] - px, dy = found[j][1] - py;
      along = inColumn ? dy : dx, across = inColumn ? dx : dy;
      if (!(std::fabs(along) > 2 * std::fabs(across)) || !(std::fabs(along) >= 6)) layout = false;
      return layout;
    };
    TLineSearch v, h;
    v.Along = py, v.Across = px;
    h.Along = px, h.Across = py;
    // The reach and first course of a line from its neighbours before and
    // after the crossing.
    auto follow = [&](TLineSearch& s, int before, int after, bool inColumn) {
      double a1 = 0, c1 = 0, a2 = 0, c2 = 0;
      const bool hasBefore = neighbour(before, inColumn, a1, c1), hasAfter = neighbour(after, inColumn, a2, c2);
      if (hasBefore) s.Before = -a1;
      if (hasAfter) s.After = a2;
      if (hasBefore && hasAfter)
        s.Slope = (c2 - c1) / (a2 - a1);
      else if (hasBefore)
        s.Slope = c1 / a1;
      else if (hasAfter)
        s.Slope = c2 / a2;
    };
    follow(v, up, down, true);
    follow(h, left, right, false);
    if (!layout) continue;
    // A side without a crossing is followed as far as the other side's.
    auto complete = [](TLineSearch& s, double fallback) {
      if (!(s.Before > 0)) s.Before = s.After > 0 ? s.After : fallback;
      if (!(s.After > 0)) s.After = s.Before;
    };
    const double vSpan = std::max(v.Before, v.After), hSpan = std::max(h.Before, h.After);
    complete(v, hSpan > 0 ? hSpan : 40);
    complete(h, vSpan > 0 ? vSpan : 40);
    // The wide window reaches a quarter of the way to the parallel lines.
    const double vWide = std::clamp(std::min(h.Before, h.After) / 4, 3.0, 10.0);
    const double hWide = std::clamp(std::min(v.Before, v.After) / 4, 3.0, 10.0);
    TLineFit vFit, hFit;
    double vWindow = 0, hWindow = 0;
    if (!LineCourse(vertical, v, vWide, hWide, vFit, vWindow)) continue;
    if (!LineCourse(horizontal, h, hWide, vWide, hFit, hWindow)) continue;
    // Then each with the window that holds it, clear of the other.
    v.Clear = hWindow + std::fabs(hFit.Slope) * (vWindow + 1) + 2;
    h.Clear = vWindow + std::fabs(vFit.Slope) * (hWindow + 1) + 2;
    if (!FitLine(Profiles(vertical, v, vFit.Centre, vFit.Slope, vWindow), vFit)) continue;
    if (!FitLine(Profiles(horizontal, h, hFit.Centre, hFit.Slope, hWindow), hFit)) continue;
    // x = vc + vs (y - py), y = hc + hs (x - px).
    const double det = 1 - vFit.Slope * hFit.Slope;
    if (!(std::fabs(det) > 0.5)) continue;
    const double u = ((vFit.Centre - px) + vFit.Slope * (hFit.Centre - py)) / det;
    const double x = px + u, y = hFit.Centre + hFit.Slope * u;
    if (!std::isfinite(x) || !std::isfinite(y) || std::hypot(x - px, y - py) > MaxMove) continue;
    points[k][0] = x;
    points[k][1] = y;
    ++moved;
  }
  return moved;
}
