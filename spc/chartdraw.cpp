/*
 * Turns computed chart data into lines, marks and labels on a world canvas. A chart function first
 * checks its lists, then derives the value range from limits and points and sets the view's world
 * box, because the later world coordinates, axes and screen conversions are read through that box.
 * Titles, limit labels and axes come next and the data path last, each point joined to the one
 * before. The two control charts share the axis drawing, which uses whatever pen the caller has
 * set. Text alignment is put back after each change, since the canvas keeps it between calls.
 */
#include "spc/chartdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/draw/pens.h"
#include "platform/strings/strings.h"
#include "platform/win32/dib.h"

namespace {

constexpr int AlignLeftTop = 0;       // TA_LEFT | TA_TOP
constexpr int AlignRightTop = 2;      // TA_RIGHT | TA_TOP
constexpr int AlignRightBottom = 10;  // TA_RIGHT | TA_BOTTOM
constexpr int AlignCentreBottom = 14; // TA_CENTER | TA_BOTTOM

const mTPen LinePen(RGB(0, 0, 255), 0, psDot);        // attributes limits and centre
const mTPen InsidePen(RGB(0, 128, 0), 0, psSolid);    // attributes segment, within limits
const mTPen OutsidePen(RGB(255, 0, 0), 0, psSolid);   // attributes segment, outside
const mTPen MarkPen(clBlack, 1, psSolid);             // markers within limits, variables
const mTPen OutsideMarkPen(RGB(255, 0, 0), 2, psSolid);
const mTPen LimitPen(RGB(255, 0, 0), 1, psDot);       // variables limit lines
const mTPen VarOutsidePen(RGB(255, 0, 0), 1, psSolid);
const mTPen AxisPen(clBlack, 0, psSolid);

// printf of one number into a text (the format is always ours).
std::string Num(const char* format, double v) {
  // The longest double printed with three decimals has a little over 310 characters, so 400 bytes
  // hold it with the words around it.
  char buf[400];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The value in the feature's format with one decimal more.
std::string FineValue(float v, const TFeature& feature) {
  // Works on a copy, so the extra decimal does not stick to the caller's feature.
  TFeature f = feature;
  f.Decimals = feature.Decimals + 1;
  return FormatTestValue(TTest(v), f);
}

// Takes canvas pixels and the text alignment set at the moment, unlike the canvas's TextOut, which
// is given a world point and an alignment.
void Text(TWorldCanvas& c, int x, int y, const std::string& text) {
  c.TabbedTextOut(x, y, text.c_str(), static_cast<int>(text.size()), 0, nullptr, 0);
}

// The result depends on the view's current world box, so call it only after SetWorldBox.
TPoint ScreenOf(const TWorldCanvas& c, TPoint2D p) {
  TPoint s(0, 0);
  c.ToScreen(p, s);
  return s;
}

// The smallest i from 1 at which every i-th of n labels lies more than
// minPixels apart on an extent of pixels (at most n).
int LabelStep(int n, int pixels, int minPixels) {
  // Divisions are whole numbers. With 100 labels on 300 pixels and a minimum of 20, step 6 gives
  // 300 / 16 = 18 and fails, step 7 gives 300 / 14 = 21 and is taken.
  int i = 1;
  while (i < n) {
    if (n / i > 0 && pixels / (n / i) > minPixels) break;
    ++i;
  }
  return std::max(1, i);
}

}  // namespace

std::string FormatShare(double percent) { return Num("(%.2f%%)", percent); }

float GetListMax(const TMapArr<float>& list) {
  float m = -1e10f;
  // With m as the first argument a NaN entry compares false and is passed over; swapping the
  // arguments would let it through.
  for (int i = 0; i < list.GetCount(); ++i) m = std::max(m, list.At(i));
  return m;
}

float GetListMin(const TMapArr<float>& list) {
  float m = 1e10f;
  for (int i = 0; i < list.GetCount(); ++i) m = std::min(m, list.At(i));
  return m;
}

void DrawCounterChart(TWorldCanvas& c, TG3DMat& view, TCounterChartData& data) {
  const int n = data.Points.GetCount();
  // Limits are read per sample below, so both limit lists must be at least as long as the points;
  // the centre needs just one entry.
  if (n < 1 || data.UpperList.GetCount() < n || data.LowerList.GetCount() < n ||
      data.CenterList.GetCount() < 1)
    return;
  // The labels and the margin use the first sample's limits, though the limits may differ from
  // sample to sample.
  const float u = data.UpperList.At(0), cl = data.CenterList.At(0), l = data.LowerList.At(0);
  // The minimum keeps a margin when both limits coincide. Limits of 0.08 and 0 give a span of 0.08
  // and, with the points inside, a box from -0.02 to 0.10.
  const float span = std::max(u - l, 0.00004f);
  // A point beyond its limits widens the range, so it stays on the chart.
  const float low = std::min(l - span / 4, GetListMin(data.Points));
  const float high = std::max(u + span / 4, GetListMax(data.Points));
  view.SetWorldBox(0, low, static_cast<float>(n), high);

  c.SetPen(AxisPen);
  // At x = n with left alignment the label starts at the right edge of the plot and runs outwards.
  c.TextOut(TPoint2D(n, u), Num("UCL(%.3f)", u).c_str(), AlignLeftTop);
  c.TextOut(TPoint2D(n, cl), Num("CL(%.3f)", cl).c_str(), AlignLeftTop);
  c.TextOut(TPoint2D(n, l), Num("LCL(%.3f)", l).c_str(), AlignLeftTop);
  c.TextOut(TPoint2D(n / 2.0f, high), data.GetTitle().c_str(), AlignCentreBottom);
  // The variables axes with three decimals: their label spacing follows the
  // font, so a long run of samples keeps its x labels apart on paper too.
  TFeature axis;
  axis.Unit = "mm";
  axis.Decimals = 3;
  DrawNumberAxes(c, n, 10, 3, axis);

  // Sample k lies at x = k, so the path needs a start at x = 0; it takes the centre line.
  TPoint2D previous(0, cl);
  for (int k = 1; k <= n; ++k) {
    const float p = data.Points.At(k - 1);
    const float uk = data.UpperList.At(k - 1), lk = data.LowerList.At(k - 1);
    // Set again for each sample, because the marker pen was the last one used.
    c.SetPen(LinePen);
    const float x0 = static_cast<float>(k - 1), x1 = static_cast<float>(k);
    // Each sample draws its own piece of the three lines from k - 1 to k, so changing limits
    // appear as steps.
    for (float y : {uk, cl, lk}) {
      c.MoveTo(TPoint2D(x0, y));
      c.LineTo(TPoint2D(x1, y));
    }
    // A point exactly on a limit counts as within.
    const bool outside = p > uk || p < lk;
    c.SetPen(outside ? OutsidePen : InsidePen);
    c.MoveTo(previous);
    previous = TPoint2D(x1, p);
    c.LineTo(previous);
    c.SetPen(outside ? OutsideMarkPen : MarkPen);
    c.EllipseAt(previous, 4, 4);
  }
}

void DrawParetoChart(TWorldCanvas& c, TG3DMat& view, TCounterChartData& data, TColor barColor,
                     TBrushStyle barStyle, bool textMarks, int penSize) {
  const int n = std::min(data.Categories.GetCount(), data.Points.GetCount());
  if (n < 1) return;
  double total = 0.0;
  for (int i = 0; i < n; ++i) total += data.Points.At(i);
  // The shares below divide by the total, so a total of practically zero draws nothing.
  if (std::fabs(total) < 1e-5) return;
  const float top = static_cast<float>(total);
  // Bar i is one unit wide and centred on x = i. With the total as the top, the cumulative line
  // ends in the upper right corner: counts 5, 3, 2 reach 5, 8 and 10 at x = 1.5, 2.5 and 3.5.
  view.SetWorldBox(0.5f, 0, n + 0.5f, top);
  c.SetPen(AxisPen);
  c.TextOut(TPoint2D((n + 1) / 2.0f, top), data.GetTitle().c_str(), AlignCentreBottom);

  // trunc(total), divided by 3 (dropping the fraction) while above 29;
  // taken in double so that no total overflows an int. A total below 1
  // still gets one division.
  double k = std::trunc(total);
  while (k > 29) k = std::trunc(k / 3);
  // A total of 100 goes to 33 and then 11, giving 11 divisions.
  const int divisions = k < 1 ? 1 : static_cast<int>(k);
  // The pointers lead into the category strings themselves, so the categories must not change
  // until the axes are drawn.
  std::vector<char*> labels(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) labels[static_cast<size_t>(i)] = data.Categories.At(i).data();
  c.SetPen(mTPen(clBlack, penSize / 2, psSolid));
  c.DrawPercentAxes(n, labels.data(), divisions, 6, 0, 0);

  TCanvas* canvas = c.Canvas;
  const int textHeight = canvas ? canvas->TextHeight("0") : 0;
  // The bars and marks change the brush; the charts drawn next expect the
  // canvas's own.
  TBrush saved;
  // A copy of the brush itself, since the loop changes the canvas's brush in place.
  if (canvas) saved = *canvas->Brush;
  const mTPen barPen(clBlack, penSize, psSolid);
  double s = 0.0;
  TPoint2D previous(0.5f, 0);
  for (int i = 1; i <= n; ++i) {
    const double v = data.Points.At(i - 1);
    s += v;
    const float x = static_cast<float>(i), fs = static_cast<float>(s);
    c.SetPen(barPen);
    c.SetBrush(TBrushSpec(barColor, barStyle));
    c.Rectangle(TPoint2D(x - 0.5f, 0), TPoint2D(x + 0.5f, static_cast<float>(v)), nullptr, nullptr);
    if (textMarks) {
      // Both labels are stacked upwards from the bar's foot in pixels: the share one text height
      // above it, the count two.
      const TPoint foot = ScreenOf(c, TPoint2D(x, 0));
      c.SetBrush(TBrushSpec(clWhite, bsClear));
      const int old = c.SetTextAlign(AlignCentreBottom);
      Text(c, foot.x, foot.y - 2 * textHeight, Num("%.0f", v));
      Text(c, foot.x, foot.y - textHeight, FormatShare(v * 100 / total));
      c.SetTextAlign(old);
      // The last bar gets no cumulative label; it would only repeat the total and 100%.
      if (i < n) {
        const TPoint at = ScreenOf(c, TPoint2D(x + 0.5f, fs));
        c.SetBrush(TBrushSpec(clWhite, barStyle));
        const int was = c.SetTextAlign(AlignRightBottom);
        Text(c, at.x, at.y - textHeight, Num("%.0f", s));
        Text(c, at.x, at.y, FormatShare(s * 100 / total));
        c.SetTextAlign(was);
      }
    }
    c.SetPen(barPen);
    c.MoveTo(previous);
    previous = TPoint2D(x + 0.5f, fs);
    c.LineTo(previous);
    if (canvas) {
      const TPoint p = ScreenOf(c, previous);
      canvas->Brush->Style = bsSolid;
      canvas->Brush->Color = clRed;
      // The square lies left of and below its point, which keeps the last one, in the upper right
      // corner, inside the frame.
      canvas->FillRect(TRect(p.x - 4, p.y, p.x, p.y + 4));
    }
  }
  if (canvas) *canvas->Brush = saved;
}

void DrawNumberChart(TWorldCanvas& c, TG3DMat& view, TNumberChartData& data, bool upper) {
  const TMapArr<float>& list = upper ? data.SubCenters : data.SubSpreads;
  const int n = list.GetCount();
  // A refused SetData leaves the subgroup lists empty, so this return also keeps the limits of
  // earlier data off the chart.
  if (n < 1) return;
  const int e = upper ? 0 : 1;
  float u = data.UpperList.At(e), cl = data.CenterList.At(e), l = data.LowerList.At(e);
  float span = u - l;
  // Equal limits, as from identical values, would leave no height. A centre of 10 with both limits
  // at 10 gives a span of 1, limits of 9.5 and 10.5 and a box from 9.25 to 10.75; a centre of 0
  // falls back to the tiny minimum.
  if (span < 2e-8f) {
    span = std::max(std::fabs(cl) * 0.1f, 2e-8f);
    l -= span / 2;
    u += span / 2;
  }
  const float low = std::min(l - span / 4, GetListMin(list));
  const float high = std::max(u + span / 4, GetListMax(list));
  view.SetWorldBox(0, low, static_cast<float>(n), high);

  const TFeature& f = data.Feature;
  c.SetPen(MarkPen);
  c.TextOut(TPoint2D(n, u), ("UCL(" + FineValue(u, f) + ")").c_str(), AlignLeftTop);
  c.TextOut(TPoint2D(n, cl), ("CL(" + FineValue(cl, f) + ")").c_str(), AlignLeftTop);
  c.TextOut(TPoint2D(n, l), ("LCL(" + FineValue(l, f) + ")").c_str(), AlignLeftTop);
  const std::string title = data.GetTitle() + (upper ? "X" : ":R") + LoadStr(9762);
  c.TextOut(TPoint2D(n / 2.0f, high), title.c_str(), AlignCentreBottom);
  DrawNumberAxes(c, n, 10, 3, f);

  c.SetPen(LimitPen);
  // One set of limits holds for all subgroups here, so each line crosses the whole plot at once.
  for (float y : {u, cl, l}) {
    c.MoveTo(TPoint2D(0, y));
    c.LineTo(TPoint2D(static_cast<float>(n), y));
  }
  TPoint2D previous(0, cl);
  for (int k = 1; k <= n; ++k) {
    const float v = list.At(k - 1);
    // The segment takes its colour from the point it leads to; the marker stays black either way.
    c.SetPen(v > u || v < l ? VarOutsidePen : MarkPen);
    c.MoveTo(previous);
    previous = TPoint2D(static_cast<float>(k), v);
    c.LineTo(previous);
    c.SetPen(MarkPen);
    c.EllipseAt(previous, 4, 4);
  }
}

void DrawNumberAxes(TWorldCanvas& c, int nx, int ny, int tick, const TFeature& feature) {
  // Both division counts are divisors below, so values under 1 are turned away.
  if (!c.View || !c.Canvas || nx < 1 || ny < 1) return;
  TPoint2D origin, size;
  c.GetWorld(origin, size);
  const TRect r = c.GetScreenRect();
  const float dx = size.x / nx, dy = size.y / ny;
  // Labels at least 20 and 16 pixels apart, and never closer than their
  // text: a printer's font is many pixels high.
  const int th = c.Canvas->TextHeight("0");
  // Measures the label at the right end, the longest when x counts up from 0, and adds half a text
  // height as a gap.
  const int wide = c.Canvas->TextWidth(Num("%.0f", origin.x + size.x)) + th / 2;
  const int i = LabelStep(nx, r.Right - r.Left, std::max(20, wide));
  const int j = LabelStep(ny, r.Bottom - r.Top, std::max(16, th + 2));

  for (int k = 0; k <= ny; ++k) {
    const float v = origin.y + k * dy;
    const TPoint p = ScreenOf(c, TPoint2D(origin.x, v));
    const bool labelled = k % j == 0;
    // Tick lengths are pixels from a converted screen point, so they do not stretch with the world
    // scale; labelled ticks are twice as long.
    const int length = labelled ? 2 * tick : tick;
    c.MoveTo(p);
    c.LineTo(p.x - length, p.y);
    if (labelled) {
      const int old = c.SetTextAlign(AlignRightTop);
      // Right alignment ends the text at the tick's outer end, so longer numbers grow away from
      // the plot.
      Text(c, p.x - length, p.y, FormatTestValue(TTest(v), feature));
      c.SetTextAlign(old);
    }
  }
  for (int k = 0; k <= nx; ++k) {
    const float x = origin.x + k * dx;
    const TPoint p = ScreenOf(c, TPoint2D(x, origin.y));
    const bool labelled = k % i == 0;
    c.MoveTo(p);
    c.LineTo(p.x, p.y + (labelled ? 2 * tick : tick));
    if (labelled) {
      const int old = c.SetTextAlign(AlignLeftTop);
      Text(c, p.x, p.y + tick, Num("%.0f", x));
      c.SetTextAlign(old);
    }
  }
  c.MoveTo(TPoint2D(origin.x, origin.y));
  c.LineTo(TPoint2D(origin.x + size.x, origin.y));
  c.LineTo(TPoint2D(origin.x + size.x, origin.y + size.y));
  c.LineTo(TPoint2D(origin.x, origin.y + size.y));
  c.LineTo(TPoint2D(origin.x, origin.y));
}
