/*
 * Turns a picture of a line grid, or of a grid of dark objects, into grid points with sub-pixel
 * coordinates. For lines, the binary picture is thinned once per direction to one-pixel centres,
 * and the fraction lost goes into an offset table. Occupied rows and columns become bands, stored
 * as start and end index pairs. The surroundings of the crossings are erased, sparse bands
 * dropped, one line is fitted per band left, and the intersections are the points. Adjust repeats
 * that search in a small window round each point. The object route uses centroids and borrows only
 * the band count.
 */
#include "imaging/gridpattern.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/image/bmp24.h"
#include "core/image/runlength.h"
#include "imaging/progressloop.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"

namespace {

void Show(const TImg& picture, TImage* image) {
  if (!image) return;
  TImg copy(picture);
  copy.ShowInImage(image);
}

// Shared by both thinnings: at(line, k) addresses pixel k of a line (a
// column for the horizontal thinning, a row for the vertical one), grey(line,
// k) the same pixel of the grey picture the binary one came from (null: none).
// The exact centre of a run is the moment of the grey values over the run
// and one pixel either side, less the ground two pixels out: the edge pixels
// that the binarisation cut off still pull by their share of the line.
template <class At, class Grey, class Index>
int Thin(int lines, int length, int level, const char* name, At at, Grey grey, float* offsets,
         Index offsetIndex) {
  // Each run above level is wiped and, if at least three pixels long, replaced by a single 255 at
  // the whole part of its weighted mean. Pixels 10 to 13 at 255 have mean 11.5, so pixel 11 is set
  // and, without a grey picture, its offset is 0.5. The result counts the centres set.
  int set = 0;
  TProgressLoop progress(name, lines);
  for (int line = 0; line < lines; ++line) {
    // A stop here leaves the remaining lines at their full thickness.
    if (!progress.Step(line)) break;
    int k = 0;
    while (k < length) {
      if (*at(line, k) <= level) {
        ++k;
        continue;
      }
      const int first = k;
      double sv = 0, svk = 0;
      while (k < length && *at(line, k) > level) {
        unsigned char* p = at(line, k);
        sv += *p;
        svk += static_cast<double>(*p) * k;
        *p = 0;
        ++k;
      }
      const int last = k - 1;
      if (last - first + 1 >= 3 && sv > 0) {
        double mean = svk / sv;
        // c lies in the part already cleared, behind k, so the new 255 is not read as another run.
        // It comes from the binary mean and stays put when the grey moment shifts mean, so an
        // offset can be negative.
        const int c = static_cast<int>(mean);
        *at(line, c) = 255;
        if (offsets && grey(line, 0)) {
          const int a = std::max(0, first - 1), b = std::min(length - 1, last + 1);
          const int ga = std::max(0, first - 2), gb = std::min(length - 1, last + 2);
          // For a run 10 to 13 the moment covers 9 to 14 and the ground is read at 8 and 15.
          // Taking the darker of the two keeps something bright on one side from raising the
          // ground.
          const double ground = std::min(*grey(line, ga), *grey(line, gb));
          double sw = 0, swk = 0;
          for (int i = a; i <= b; ++i) {
            const double w = *grey(line, i) - ground;
            // Only positive weights count, which keeps the moment inside [a, b]; if there are
            // none, the binary mean stands.
            if (w <= 0) continue;
            sw += w;
            swk += w * i;
          }
          if (sw > 0) mean = swk / sw;
        }
        if (offsets) offsets[offsetIndex(line, c)] = static_cast<float>(mean - c);
        ++set;
      }
    }
  }
  return set;
}

// Bounds are inclusive and not clamped, so the caller must keep them inside the picture; a
// reversed range counts 0.
int CountNonZeroIn(const TImg& p, int x0, int y0, int x1, int y1) {
  unsigned char** rows = p.Rows();
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (rows[y][x]) ++n;
  return n;
}

}  // namespace

// Scans down each column, so a horizontal line shrinks to one pixel per column, while a vertical
// line collapses to about one point in each column it covers.
int ThiningHCenter(TImg& picture, int level, TCentreOffsets* offsets, const TImg* grey) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w <= 0 || h <= 0) return 0;
  // Both thinnings index this table as y * w + x, whichever way they scan, and the line fits read
  // it the same way.
  if (offsets) offsets->assign(static_cast<size_t>(w) * h, 0.0f);
  unsigned char** rows = picture.Rows();
  // A grey picture of another size is ignored, since it would be indexed with this picture's
  // coordinates; the centres then come from the binary values alone.
  unsigned char** g =
      (grey && grey->GetWidth() == w && grey->GetHeight() == h) ? grey->Rows() : nullptr;
  return Thin(
      w, h, level, "ThiningHCenter", [rows](int x, int y) { return &rows[y][x]; },
      [g](int x, int y) -> const unsigned char* { return g ? &g[y][x] : nullptr; },
      offsets ? offsets->data() : nullptr,
      [w](int x, int y) { return static_cast<size_t>(y) * w + x; });
}

// The same along rows: vertical lines shrink to one pixel per row. Thin's line is y here and its k
// is x.
int ThinningVCenter(TImg& picture, int level, TCentreOffsets* offsets, const TImg* grey) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w <= 0 || h <= 0) return 0;
  if (offsets) offsets->assign(static_cast<size_t>(w) * h, 0.0f);
  unsigned char** rows = picture.Rows();
  unsigned char** g =
      (grey && grey->GetWidth() == w && grey->GetHeight() == h) ? grey->Rows() : nullptr;
  return Thin(
      h, w, level, "ThinningVCenter", [rows](int y, int x) { return &rows[y][x]; },
      [g](int y, int x) -> const unsigned char* { return g ? &g[y][x] : nullptr; },
      offsets ? offsets->data() : nullptr,
      [w](int y, int x) { return static_cast<size_t>(y) * w + x; });
}

// Clears pixels with fewer than two bright neighbours among the eight around them, twice over. A
// straight one-pixel line loses both end pixels per pass, so a stretch of four goes to two and
// then to none, while a long line only gets a little shorter.
void DeNoise(TImg& picture, int level) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w <= 0 || h <= 0) return;
  TProgressLoop progress("DeNoise", 2);
  for (int pass = 0; pass < 2; ++pass) {
    if (!progress.Step(pass)) break;
    // Neighbours are counted in an untouched copy; counting in the picture being cleared would let
    // one removal set off the next along the scan.
    const TImg copy(picture);
    unsigned char** src = copy.Rows();
    unsigned char** dst = picture.Rows();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Clearing the border also keeps the 3 x 3 neighbourhood below inside the picture.
        if (y <= 2 || x <= 2 || y >= h - 2 || x >= w - 2 || src[y][x] <= level) {
          dst[y][x] = 0;
          continue;
        }
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && src[y + dy][x + dx] > level) ++n;
        if (n < 2) dst[y][x] = 0;
      }
    }
  }
}

// One mark per row, nonzero when the row holds any set pixel. On a picture thinned by
// ThiningHCenter the marked rows are those that horizontal lines pass through.
std::vector<unsigned char> CutHLine(const TImg& picture) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  std::vector<unsigned char> marks(static_cast<size_t>(std::max(h, 0)), 0);
  if (w <= 0 || h <= 0) return marks;
  TProgressLoop progress("CutHLine", h);
  unsigned char** rows = picture.Rows();
  for (int y = 0; y < h; ++y) {
    if (!progress.Step(y)) break;
    for (int x = 0; x < w; ++x)
      if (rows[y][x]) {
        // The later steps only test marks for nonzero; the value itself carries no meaning for
        // them.
        marks[y] = 122;
        break;
      }
  }
  return marks;
}

// One mark per column. The picture is still walked row by row, and there is no early exit because
// each pixel of a row belongs to a different column.
std::vector<unsigned char> CutVLine(const TImg& picture) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  std::vector<unsigned char> marks(static_cast<size_t>(std::max(w, 0)), 0);
  if (w <= 0 || h <= 0) return marks;
  TProgressLoop progress("CutVLine", h);
  unsigned char** rows = picture.Rows();
  for (int y = 0; y < h; ++y) {
    if (!progress.Step(y)) break;
    for (int x = 0; x < w; ++x)
      if (rows[y][x]) marks[x] = 122;
  }
  return marks;
}

// Spreads marks into nearby gaps so that a broken line gives one band. With reach 2 a mark at 10
// grows to cover 9 to 12; with another at 14, covering 13 to 16, the two join.
void WidenMarks(std::vector<unsigned char>& marks, int n, int reach) {
  n = std::min<int>(n, static_cast<int>(marks.size()));
  // Reading from the copy stops a freshly set mark from spreading further.
  const std::vector<unsigned char> copy(marks);
  for (int i = 0; i < n; ++i) {
    if (copy[i]) continue;
    for (int j = std::max(1, i - reach); j < i + reach && j < n; ++j)
      if (copy[j]) {
        marks[i] = copy[j];
        break;
      }
  }
}

// Lists the first and last index of each marked run, so entries 2k and 2k + 1 belong together.
// Marks 0 1 1 0 0 1 give 1, 2, 5, 5: a run of one entry adds its index twice, which keeps the
// pairs aligned.
TBands MarkEdges(const std::vector<unsigned char>& marks, int n) {
  n = std::min<int>(n, static_cast<int>(marks.size()));
  TBands bands(20, 0, 20);
  if (n <= 0) return bands;
  // A run from index 0 has no rise inside the list.
  if (marks[0]) bands.Add(0);
  for (int i = 0; i + 1 < n; ++i) {
    if (!marks[i] && marks[i + 1]) bands.Add(i + 1);
    if (marks[i] && !marks[i + 1]) bands.Add(i);
  }
  if (marks[n - 1]) bands.Add(n - 1);  // close a run that reaches the end
  return bands;
}

// Corners are inclusive and clipped to the picture; false means that nothing of the rectangle lay
// inside.
bool EraseRect(TImg& picture, int x0, int y0, int x1, int y1) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > w - 1) x1 = w - 1;
  if (y1 > h - 1) y1 = h - 1;
  if (x0 > x1 || y0 > y1) return false;
  unsigned char** rows = picture.Rows();
  for (int y = y0; y <= y1; ++y) std::fill(rows[y] + x0, rows[y] + x1 + 1, 0);
  return true;
}

// Erases a box, grown by margin, wherever a row band meets a column band. There the two lines
// merge into one long run when thinned, and its centre lies on neither line reliably, so those
// pixels must not reach the fits.
void EraseCenter(TImg& picture, const TBands& columnBands, const TBands& rowBands, int margin) {
  const int nr = rowBands.GetCount() / 2, nc = columnBands.GetCount() / 2;
  TProgressLoop progress("Erase Center", nr);
  for (int r = 0; r < nr; ++r) {
    if (!progress.Step(r)) break;
    const int y0 = rowBands.At(2 * r), y1 = rowBands.At(2 * r + 1);
    for (int c = 0; c < nc; ++c) {
      const int x0 = columnBands.At(2 * c), x1 = columnBands.At(2 * c + 1);
      EraseRect(picture, x0 - margin, y0 - margin, x1 + margin, y1 + margin);
    }
  }
}

// Drops bands with too few pixels left, such as those raised by specks. It is meant to run after
// EraseCenter, so that only the stretches between crossings count.
TBands KeepRowBands(const TImg& picture, const TBands& bands) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  TBands kept(20, 0, 20);
  for (int k = 0; k + 1 < bands.GetCount(); k += 2) {
    const int y0 = std::max(0, bands.At(k)), y1 = std::min(h - 1, bands.At(k + 1));
    if (y0 > y1 || w <= 0) continue;
    // At a width of 640 a band needs more than 32 pixels. Clamping serves the count only; the band
    // is kept with its own limits.
    if (CountNonZeroIn(picture, 0, y0, w - 1, y1) > w / 20) {
      kept.Add(bands.At(k));
      kept.Add(bands.At(k + 1));
    }
  }
  return kept;
}

TBands KeepColumnBands(const TImg& picture, const TBands& bands) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  TBands kept(20, 0, 20);
  for (int k = 0; k + 1 < bands.GetCount(); k += 2) {
    const int x0 = std::max(0, bands.At(k)), x1 = std::min(w - 1, bands.At(k + 1));
    if (x0 > x1 || h <= 0) continue;
    if (CountNonZeroIn(picture, x0, 0, x1, h - 1) > h / 20) {
      kept.Add(bands.At(k));
      kept.Add(bands.At(k + 1));
    }
  }
  return kept;
}

namespace {
// Least squares of p u + q v = 1 over the points (u, v) = (x, y) / scale;
// false when singular. The line is then (p, q, scale).
struct TLineSums {
  // The products feed the normal equations, while sx and sy stay in pixels for the mean position
  // used when the fit fails. Dividing by the picture size keeps the products moderate.
  double suu = 0, suv = 0, svv = 0, su = 0, sv = 0, sx = 0, sy = 0;
  long long n = 0;
  void Add(double x, double y, double scale) {
    const double u = x / scale, v = y / scale;
    suu += u * u;
    suv += u * v;
    svv += v * v;
    su += u;
    sv += v;
    sx += x;
    sy += y;
    ++n;
  }
  // The result reads p x + q y = scale in pixels. A form with 1 on the right cannot describe a
  // line through the origin: its points make det vanish, and the caller must fall back. The test
  // is relative to suu * svv, so it does not depend on the number of points.
  bool Solve(double scale, double line[3]) const {
    const double det = suu * svv - suv * suv;
    if (!(std::fabs(det) > 1e-12 * std::fabs(suu * svv)) || det == 0) return false;
    // (p, q) = b A^-1 with A symmetric.
    const double p = (su * svv - sv * suv) / det;
    const double q = (sv * suu - su * suv) / det;
    if (!std::isfinite(p) || !std::isfinite(q)) return false;
    line[0] = p;
    line[1] = q;
    line[2] = scale;
    return true;
  }
};
}  // namespace

// Fits every set pixel of rows y0 to y1, moved by its offset in y. For y = 100 in a picture 640
// wide the line is (0, 6.4, 640).
void FitHLine(const TImg& picture, int y0, int y1, double line[3], const TCentreOffsets* offsets) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  const int a = std::max(0, y0), b = std::min(h - 1, y1);
  TLineSums s;
  const bool useOffsets = offsets && offsets->size() == static_cast<size_t>(w) * h;
  if (w > 0) {
    unsigned char** rows = picture.Rows();
    for (int y = a; y <= b; ++y)
      for (int x = 0; x < w; ++x)
        if (rows[y][x])
          s.Add(x, y + (useOffsets ? (*offsets)[static_cast<size_t>(y) * w + x] : 0.0), w);
  }
  // The fallback is a level line in the same form, y = line[2]: the mean row of the points, or the
  // middle of the band with fewer than two. The pixels of row 0 end up here and correctly give y =
  // 0.
  if (s.n >= 2 && s.Solve(w, line)) return;
  line[0] = 0;
  line[1] = 1;
  line[2] = s.n < 2 ? static_cast<double>((y0 + y1) / 2) : s.sy / s.n;
}

// The counterpart for upright lines: offsets move x, the scale is the height, and the fallback is
// x = line[2].
void FitVLine(const TImg& picture, int x0, int x1, double line[3], const TCentreOffsets* offsets) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  const int a = std::max(0, x0), b = std::min(w - 1, x1);
  TLineSums s;
  const bool useOffsets = offsets && offsets->size() == static_cast<size_t>(w) * h;
  if (h > 0) {
    unsigned char** rows = picture.Rows();
    for (int y = 0; y < h; ++y)
      for (int x = a; x <= b; ++x)
        if (rows[y][x])
          s.Add(x + (useOffsets ? (*offsets)[static_cast<size_t>(y) * w + x] : 0.0), y, h);
  }
  if (s.n >= 2 && s.Solve(h, line)) return;
  line[0] = 1;
  line[1] = 0;
  line[2] = s.n < 2 ? static_cast<double>((x0 + x1) / 2) : s.sx / s.n;
}

// One row (p, q, scale) per band, in band order, which later becomes the order of points within a
// column.
TMatrix GetHEqu(const TImg& picture, const TBands& rowBands, const TCentreOffsets* offsets) {
  const int n = rowBands.GetCount() / 2;
  TMatrix lines(n > 0 ? n : 1, 3);
  double line[3];
  if (n == 0) {
    FitHLine(picture, 0, std::min(picture.GetWidth(), picture.GetHeight() - 1), line, offsets);
    for (int k = 0; k < 3; ++k) lines[0][k] = line[k];
    return lines;
  }
  TProgressLoop progress("GetHEqu", n);
  for (int i = 0; i < n; ++i) {
    if (!progress.Step(i)) break;
    FitHLine(picture, rowBands.At(2 * i), rowBands.At(2 * i + 1), line, offsets);
    for (int k = 0; k < 3; ++k) lines[i][k] = line[k];
  }
  return lines;
}

TMatrix GetVEqu(const TImg& picture, const TBands& columnBands, const TCentreOffsets* offsets) {
  const int n = columnBands.GetCount() / 2;
  TMatrix lines(n > 0 ? n : 1, 3);
  double line[3];
  if (n == 0) {
    FitVLine(picture, 0, std::min(picture.GetHeight(), picture.GetWidth() - 1), line, offsets);
    for (int k = 0; k < 3; ++k) lines[0][k] = line[k];
    return lines;
  }
  TProgressLoop progress("GetVEqu", n);
  for (int i = 0; i < n; ++i) {
    if (!progress.Step(i)) break;
    FitVLine(picture, columnBands.At(2 * i), columnBands.At(2 * i + 1), line, offsets);
    for (int k = 0; k < 3; ++k) lines[i][k] = line[k];
  }
  return lines;
}

// Solves each pair of line equations by Cramer's rule. Points run column by column, nh per column,
// so point (column i, row j) sits at i * nh + j. The differing scales of the two sets do not
// matter, as each equation may be multiplied by any factor.
TMatrix GetLineCrossPoint(const TMatrix& hLines, const TMatrix& vLines) {
  const int nh = hLines.GetRows(), nv = vLines.GetRows();
  TMatrix points(nh * nv, 2);
  TProgressLoop progress("GetLineCrossPoint", nv);
  for (int i = 0; i < nv; ++i) {
    if (!progress.Step(i)) break;
    const double* V = vLines[i];
    for (int j = 0; j < nh; ++j) {
      const double* H = hLines[j];
      const double d = V[0] * H[1] - H[0] * V[1];
      double* out = points[i * nh + j];
      // Parallel lines keep their slot as NaN so that the indexing holds; users of the points must
      // test for finite values.
      if (d == 0) {
        out[0] = out[1] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      // With H = (0, 6.4, 640) and V = (8, 0, 480), d is 51.2 and the point is (60, 100).
      out[0] = (V[2] * H[1] - H[2] * V[1]) / d;
      out[1] = -(V[2] * H[0] - H[2] * V[0]) / d;
    }
  }
  return points;
}

namespace {

// The offsets stay valid after cleaning and erasing, because those steps only clear pixels and an
// offset is read only where a pixel is still set.
struct TGridStructure {
  TImg horizontal, vertical;
  TCentreOffsets hOffsets, vOffsets;
  TBands rowBands, columnBands;
};

// Steps shared by the line grid and the band count: the two thinned and
// cleaned pictures and their bands.
void GridStructure(const TImg& binary, const TImg* grey, TGridStructure& g, TImage* image) {
  // Thinning overwrites its picture, so each direction starts from its own copy of binary. Lines
  // must be brighter than the fixed level 200 to be seen.
  g.horizontal = binary;
  ThiningHCenter(g.horizontal, 200, &g.hOffsets, grey);
  Show(g.horizontal, image);
  DeNoise(g.horizontal, 200);
  Show(g.horizontal, image);
  std::vector<unsigned char> rowMarks = CutHLine(g.horizontal);
  // Widening has to come before MarkEdges: otherwise a small gap in the marks would split one line
  // into two bands.
  WidenMarks(rowMarks, static_cast<int>(rowMarks.size()), 2);
  g.rowBands = MarkEdges(rowMarks, static_cast<int>(rowMarks.size()));

  g.vertical = binary;
  ThinningVCenter(g.vertical, 200, &g.vOffsets, grey);
  DeNoise(g.vertical, 200);
  Show(g.vertical, image);
  std::vector<unsigned char> colMarks = CutVLine(g.vertical);
  WidenMarks(colMarks, static_cast<int>(colMarks.size()), 2);
  g.columnBands = MarkEdges(colMarks, static_cast<int>(colMarks.size()));
}

// Bands start in green and end in red for columns, in blue for rows.
void DrawBands(const TImg& mean, const TBands& columns, const TBands& rows, TImage* image) {
  TBmp24 view;
  GrayToRgb(view, mean);
  const int w = view.GetWidth(), h = view.GetHeight();
  const TRGBPixel green(0, 0x80, 0), red(0, 0, 255), blue(255, 0, 0);  // blue, green, red
  for (int k = 0; k + 1 < columns.GetCount(); k += 2) {
    view.DrawLine(columns.At(k), 0, columns.At(k), h - 1, green);
    view.DrawLine(columns.At(k + 1), 0, columns.At(k + 1), h - 1, red);
  }
  for (int k = 0; k + 1 < rows.GetCount(); k += 2) {
    view.DrawLine(0, rows.At(k), w - 1, rows.At(k), green);
    view.DrawLine(0, rows.At(k + 1), w - 1, rows.At(k + 1), blue);
  }
  view.ShowInImage(image);
}

}  // namespace

// picture must be the grey original with bright lines: binary only finds the lines, while the grey
// values refine their centres. An empty result means that no crossing could be formed.
void FindGridPoints(TMatrix& result, const TImg& picture, int threshold, int* columns, int* rows,
                    TImage* image) {
  TImg binary(picture);
  binary.Binarize(threshold);
  Show(binary, image);
  TGridStructure g;
  GridStructure(binary, &picture, g, image);
  // With bands in just one direction the search goes on, so the count for that direction is still
  // reported although the result ends up empty.
  if (g.rowBands.GetCount() < 2 && g.columnBands.GetCount() < 2) {
    if (columns) *columns = 0;
    if (rows) *rows = 0;
    result = TMatrix();
    return;
  }
  const int W = picture.GetWidth(), H = picture.GetHeight();
  const int nc = g.columnBands.GetCount(), nr = g.rowBands.GetCount();
  // The counts are band edges, two per band. For 640 x 480 with nc = 16 and nr = 12, mH is 7 and
  // mV is 13, so the margin is 7.
  const int mH = nc >= 2 ? static_cast<int>((H / nc) * 0.25) : 0;
  const int mV = nr >= 2 ? static_cast<int>((W / nr) * 0.25) : 0;
  const int margin = std::min(mH, mV);
  // Both pictures lose the same boxes, taken from the unfiltered bands, before the bands are
  // judged by what remains.
  EraseCenter(g.horizontal, g.columnBands, g.rowBands, margin);
  EraseCenter(g.vertical, g.columnBands, g.rowBands, margin);
  const TBands colBands = KeepColumnBands(g.vertical, g.columnBands);
  const TBands rowBands = KeepRowBands(g.horizontal, g.rowBands);
  if (image) DrawBands(AverageImages(g.horizontal, g.vertical), colBands, rowBands, image);
  const int c = colBands.GetCount() / 2, r = rowBands.GetCount() / 2;
  if (columns) *columns = c;
  if (rows) *rows = r;
  if (c == 0 || r == 0) {
    result = TMatrix();
    return;
  }
  const TMatrix v = GetVEqu(g.vertical, colBands, &g.vOffsets);
  const TMatrix h = GetHEqu(g.horizontal, rowBands, &g.hOffsets);
  result = GetLineCrossPoint(h, v);
}

// Points without a convincing match in their window keep their old place. The window size rests on
// the first two points alone, taken as neighbours in one column.
TMatrix Adjust(const TImg& picture, int threshold, const TMatrix& points) {
  TMatrix out(points);
  if (points.GetRows() < 2 || points.GetCols() < 2) return out;
  const double fx = std::fabs(points[0][0] - points[1][0]);
  const double fy = std::fabs(points[0][1] - points[1][1]);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return out;
  const int dx = static_cast<int>(fx), dy = static_cast<int>(fy);
  if (dx == 0 || dy == 0) return out;
  // A spacing of 60 gives half = 40, an 80-pixel window: the neighbouring crossings, 60 away, stay
  // outside while a good length of both lines stays in.
  const int half = std::max(dx, dy) * 2 / 3;
  if (half <= 0) return out;
  TProgressLoop progress("Adjust", points.GetRows());
  for (int k = 0; k < points.GetRows(); ++k) {
    if (!progress.Step(k)) break;
    if (!std::isfinite(points[k][0]) || !std::isfinite(points[k][1])) continue;
    // The corner is cut to whole pixels, and the same x and y are added back to the result, so the
    // rounding costs no accuracy.
    const int x = std::max(0, static_cast<int>(points[k][0] - half));
    const int y = std::max(0, static_cast<int>(points[k][1] - half));
    std::unique_ptr<TImgPic> cut(const_cast<TImg&>(picture).Crop(x, y, 2 * half, 2 * half));
    auto* window = dynamic_cast<TImg*>(cut.get());
    if (!window || window->GetWidth() <= 0 || window->GetHeight() <= 0) continue;
    TMatrix found;
    int c = 0, r = 0;
    {
      // The inner braces end off right after the nested search, before the outer loop calls Step
      // again.
      TProgressOff off;
      FindGridPoints(found, *window, threshold, &c, &r, nullptr);
    }
    // A window the picture's edge cut short is not centred on its point and
    // may hold a neighbouring crossing: only a crossing near the point counts.
    if (c == 1 && r == 1 && found.GetRows() == 1 && std::isfinite(found[0][0]) &&
        std::isfinite(found[0][1]) && std::fabs(found[0][0] + x - points[k][0]) < half / 2.0 &&
        std::fabs(found[0][1] + y - points[k][1]) < half / 2.0) {
      // For a point at x = 100.4 with half = 40 the window starts at 60; a crossing found at 40.7
      // becomes 100.7.
      out[k][0] = found[0][0] + x;
      out[k][1] = found[0][1] + y;
    }
  }
  return out;
}

// Works on a copy, so the caller's picture stays as it was. With invert the threshold applies to
// the inverted grey values, in Adjust as well, which is given the same copy.
void LocateGridPoints(TMatrix& result, const TImg& picture, int threshold, int* columns,
                      int* rows, bool adjust, TImage* image, bool invert) {
  TImg copy(picture);
  if (invert) copy.Invert();
  FindGridPoints(result, copy, threshold, columns, rows, image);
  if (adjust && result.GetRows() > 1) result = Adjust(copy, threshold, result);
}

// Counts bands before any erasing or filtering, so weak ones are included. It expects a picture
// that is already binary, and the result is 1 whatever was found.
int CountGridLines(const TImg& picture, int* rows, int* columns, TImage* image) {
  TGridStructure g;
  GridStructure(picture, nullptr, g, image);
  if (rows) *rows = g.rowBands.GetCount() / 2;
  if (columns) *columns = g.columnBands.GetCount() / 2;
  return 1;
}

namespace {
// The centre of a dark object from the grey picture: the moment of how far
// each pixel of its box (and two pixels round it) lies below the ground,
// the ground being the median of the frame round the box. The binary
// centroid is only as good as the pixels its edge happens to cut.
void GreyCentroid(const TImg& picture, const TRect& box, double& cx, double& cy) {
  // cx and cy come in holding the binary centroid and are left alone when the box is too small or
  // nothing in it is darker than the ground.
  const int w = picture.GetWidth(), h = picture.GetHeight();
  const int x0 = std::max(0, box.Left - 2), y0 = std::max(0, box.Top - 2);
  const int x1 = std::min(w - 1, box.Right + 2), y1 = std::min(h - 1, box.Bottom + 2);
  if (x0 >= x1 || y0 >= y1) return;
  unsigned char** rows = picture.Rows();
  std::vector<unsigned char> frame;
  // The corners enter with the top and bottom rows, and the side columns skip them. A median
  // ignores a neighbouring object that touches less than half of the frame.
  for (int x = x0; x <= x1; ++x) frame.push_back(rows[y0][x]), frame.push_back(rows[y1][x]);
  for (int y = y0 + 1; y < y1; ++y) frame.push_back(rows[y][x0]), frame.push_back(rows[y][x1]);
  std::nth_element(frame.begin(), frame.begin() + frame.size() / 2, frame.end());
  const double ground = frame[frame.size() / 2];
  double sw = 0, sx = 0, sy = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // With ground 200, a pixel at 50 weighs 150 and an edge pixel at 125 weighs 75, so a
      // half-covered pixel pulls half as much.
      const double v = ground - rows[y][x];
      if (v <= 0) continue;
      sw += v;
      sx += v * x;
      sy += v * y;
    }
  if (sw <= 0) return;
  cx = sx / sw;
  cy = sy / sw;
}
}  // namespace

// With no objects in the area range the result is empty and columns and rows are not written.
// Otherwise the result can hold fewer than rows x columns points.
void LocateCircleGridPoints(TMatrix& result, const TImg& picture, int threshold, int* columns,
                            int* rows, TImage* image, int minArea, int maxArea) {
  TImg copy(picture);
  copy.Binarize(threshold);
  // Dark objects must become bright here, because the band count looks for values above 200.
  copy.Invert();
  PTImgObjects objects(&copy, minArea, maxArea);
  if (objects.GetCount() == 0) {
    result = TMatrix();
    return;
  }
  objects.PaintMask(copy, copy.GetWidth(), copy.GetHeight(), minArea, maxArea);
  int r = 0, c = 0;
  // The mask is counted as if it were a line grid: thinned, the objects of one row leave short
  // centre strokes at about the same height, which merge into one band. The sort below needs these
  // counts, so this must come first.
  CountGridLines(copy, &r, &c, nullptr);
  Show(copy, image);
  objects.SortAsGrid(r, c);
  if (columns) *columns = c;
  if (rows) *rows = r;
  const long long want = static_cast<long long>(r) * c;
  // Stops at the smaller number, so surplus objects are dropped and At is not asked for an object
  // that does not exist. The product is formed in 64 bits to avoid overflow.
  const int n = static_cast<int>(std::min<long long>(objects.GetCount(), want));
  TMatrix points(n, 2);
  for (int k = 0; k < n; ++k) {
    TImgObject* o = objects.At(k);
    // The binary centroid is stored first as the value to keep if GreyCentroid returns early.
    points[k][0] = o->GetCentroidX();
    points[k][1] = o->GetCentroidY();
    GreyCentroid(picture, o->GetBounds(), points[k][0], points[k][1]);
  }
  result = std::move(points);
}
