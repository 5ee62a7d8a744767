/*
 * Turns world coordinates into pixels and hands the drawing to the canvas, or for text to GDI
 * through the canvas's handle. World points go through ToScreen, which prefers the view, then the
 * calibration table, and leaves its output alone when there is neither. The chart axes are built
 * on the same calls: LabelStep picks the divisions that get a label, AxisTick draws one tick and
 * WindowFrame finishes the chart. Pen and brush changes stay on the canvas, while the aligned
 * TextOut and AxisTick put the old text alignment back.
 */
#include "core/draw/worldcanvas.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/dib.h"

namespace {
// A fixed-point label with the given decimals.
std::string FixedLabel(double v, int decimals, const char* suffix = "") {
  // A negative precision would make printf fall back to six decimals. With at most 30, the longest
  // double needs 309 digits, a sign, a point and 30 decimals, 341 characters, so 58 are left for
  // the suffix before the terminator.
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, suffix);
  return buf;
}

// The pixel of a world point (0, 0 where the canvas has neither a view
// nor a table).
template <class P>
TPoint ScreenOf(const TWorldCanvas& c, P p) {
  // ToScreen may leave its output untouched, so the start value is what the caller gets without a
  // mapping.
  TPoint s(0, 0);
  c.ToScreen(p, s);
  return s;
}
}  // namespace

// ------------------------------------------------------------------ mapping

void TWorldCanvas::ToScreen(TPoint3D p, TPoint& out) const {
  if (View) {
    View->ProjectPoint(p, out);
  } else if (Table) {
    // The table is two-dimensional: z is dropped, and the float results are truncated as for a
    // view.
    float px = 0, py = 0;
    Table->T2DToScr(p.x, p.y, px, py);
    out = TPoint(TruncPixel(px), TruncPixel(py));
  }
}

void TWorldCanvas::ToScreen(TPoint2D p, TPoint& out) const {
  if (View) {
    // The 2D point borrows the z of the view's centre and goes through the combined matrix here
    // instead of through ProjectPoint; only x and y of the result are used.
    TPoint3D q = TransformPoint(TPoint3D(p.x, p.y, View->Center.z), View->Combined);
    out = TPoint(TruncPixel(q.x), TruncPixel(q.y));
  } else if (Table) {
    float px = 0, py = 0;
    Table->T2DToScr(p.x, p.y, px, py);
    out = TPoint(TruncPixel(px), TruncPixel(py));
  }
}

void TWorldCanvas::GetRange(TPoint3D& min, TPoint3D& max) const {
  if (View) View->GetRange(min, max);
}

TPoint3D TWorldCanvas::GetCenter() const { return View ? View->Center : TPoint3D(0, 0, 0); }

void TWorldCanvas::GetWorld(TPoint2D& origin, TPoint2D& size) const {
  if (View) {
    View->GetWorld(origin, size);
  } else {
    origin = TPoint2D(0, 0);
    size = TPoint2D(0, 0);
  }
}

TRect TWorldCanvas::GetScreenRect() const { return View ? View->Screen : TRect(); }

// ---------------------------------------------------------- lines and shapes

void TWorldCanvas::MoveTo(TPoint3D p) { MoveTo(ScreenOf(*this, p)); }
// ScreenOf returns a TPoint, so this picks the pixel overload and does not call itself. The chain
// ends in the (int, int) form, whose null test therefore covers all four overloads.
void TWorldCanvas::LineTo(TPoint3D p) { LineTo(ScreenOf(*this, p)); }
void TWorldCanvas::MoveTo(TPoint2D p) { MoveTo(ScreenOf(*this, p)); }
void TWorldCanvas::LineTo(TPoint2D p) { LineTo(ScreenOf(*this, p)); }

void TWorldCanvas::MoveTo(int x, int y) {
  if (Canvas) Canvas->MoveTo(x, y);
}

void TWorldCanvas::LineTo(int x, int y) {
  if (Canvas) Canvas->LineTo(x, y);
}

void TWorldCanvas::MoveTo(TPoint p) { MoveTo(p.x, p.y); }
void TWorldCanvas::LineTo(TPoint p) { LineTo(p.x, p.y); }

void TWorldCanvas::Polygon(TMapArr<TPoint2D>& points) {
  const int n = points.GetCount();
  const TPoint2D* items = points.GetItems();
  // The count is tested before the cast below: a negative one would turn into an enormous vector
  // size.
  if (!Canvas || n <= 0 || !items) return;
  std::vector<TPoint> screen(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ToScreen(items[i], screen[static_cast<size_t>(i)]);
  Canvas->Polygon(screen.data(), n);
}

void TWorldCanvas::Rectangle(TPoint2D a, TPoint2D b, TBrush* brush, TPen* pen) {
  if (!Canvas) return;
  // The fields are copied into the canvas's own pen, so the caller keeps its object and may free
  // it afterwards.
  if (pen) {
    Canvas->Pen->Style = pen->Style;
    Canvas->Pen->Width = pen->Width;
    Canvas->Pen->Color = pen->Color;
  }
  if (brush) {
    Canvas->Brush->Style = brush->Style;
    Canvas->Brush->Color = brush->Color;
  }
  // The corners run round the rectangle; swapping two neighbours would draw a bow tie. Each is
  // mapped on its own, so a rotated view gives a rotated four-sided shape and not an upright box.
  const TPoint2D corners[4] = {TPoint2D(a.x, a.y), TPoint2D(a.x, b.y), TPoint2D(b.x, b.y),
                               TPoint2D(b.x, a.y)};
  TPoint screen[4];
  for (int i = 0; i < 4; ++i) ToScreen(corners[i], screen[i]);
  Canvas->Polygon(screen, 4);
}

void TWorldCanvas::Ellipse(TPoint2D corner, int w, int h) {
  if (!Canvas) return;
  const TPoint p = ScreenOf(*this, corner);
  // w and h are added after the mapping, so the size on screen does not change with the view's
  // scale.
  Canvas->Ellipse(p.x, p.y, p.x + w, p.y + h);
}

void TWorldCanvas::EllipseAt(TPoint2D centre, int w, int h) {
  if (!Canvas) return;
  const TPoint p = ScreenOf(*this, centre);
  // The second corner is the first plus the full size, which keeps odd sizes exact: w = 5 at p.x =
  // 100 gives 98 to 103, where adding half again would stop at 102.
  const int x1 = p.x - w / 2, y1 = p.y - h / 2;
  Canvas->Ellipse(x1, y1, x1 + w, y1 + h);
}

void TWorldCanvas::SetBrush(const TBrushSpec& brush) {
  if (!Canvas) return;
  Canvas->Brush->Style = brush.Style;
  Canvas->Brush->Color = brush.Color;
}

void TWorldCanvas::SetPen(const mTPen& pen) {
  if (!Canvas) return;
  Canvas->Pen->Style = pen.Style;
  Canvas->Pen->Width = pen.Width;
  Canvas->Pen->Color = pen.Color;
}

// --------------------------------------------------------------------- text

int TWorldCanvas::TabbedTextOut(int x, int y, const char* text, int count, int tabCount,
                                const int* tabStops, int tabOrigin) {
  if (!Canvas || !text) return 0;
  // The :: picks the GDI function, not this method. GDI packs the text's height into the high word
  // and its width into the low word of the result.
  return static_cast<int>(
      ::TabbedTextOut(Canvas->Handle(), x, y, text, count, tabCount, tabStops, tabOrigin));
}

void TWorldCanvas::TextOut(TPoint3D p, const char* text) {
  if (!text) return;
  const TPoint s = ScreenOf(*this, p);
  TabbedTextOut(s.x, s.y, text, static_cast<int>(std::strlen(text)), 0, nullptr, 0);
}

void TWorldCanvas::TextOut(TPoint2D p, const char* text, int align) {
  if (!text) return;
  const int old = SetTextAlign(align);
  const TPoint s = ScreenOf(*this, p);
  TabbedTextOut(s.x, s.y, text, static_cast<int>(std::strlen(text)), 0, nullptr, 0);
  SetTextAlign(old);
}

int TWorldCanvas::SetTextAlign(int align) {
  if (!Canvas) return 0;
  return static_cast<int>(::SetTextAlign(Canvas->Handle(), static_cast<unsigned>(align)));
}

// --------------------------------------------------------------- chart axes

namespace {
// The label step: the smallest i (from 1, below n) for which labelled
// divisions lie more than minPixels apart on an extent of pixels.
int LabelStep(int n, int pixels, int minPixels) {
  int i = 1;
  // With n = 10, pixels = 100 and minPixels = 20, step 1 gives 10 pixels and step 2 exactly 20,
  // which is not enough; step 3 gives 100 / 3 = 33 and is taken. Since i < n, n / i is at least 1
  // and never a zero divisor. If no step is wide enough the result is n, which labels just the two
  // ends.
  while (i < n) {
    if (pixels / (n / i) > minPixels) break;
    ++i;
  }
  return i;
}

// One tick of an axis at a world point, 'tick' pixels long in the screen
// direction (sx, sy); a labelled tick is twice as long. Its text (none for
// null) stands 'labelAt' ticks out from the axis.
void AxisTick(TWorldCanvas& c, TPoint2D at, int sx, int sy, int tick, bool labelled,
              const char* text, int labelAt, int align) {
  const TPoint p = ScreenOf(c, at);
  c.MoveTo(p);
  if (labelled && text) {
    const int old = c.SetTextAlign(align);
    // With tick = 5 and labelAt = 2 on the left axis the text is anchored 10 pixels out, where the
    // labelled tick ends; labelAt = 1 below the bottom axis puts it 5 pixels down, beside the
    // tick.
    c.TabbedTextOut(p.x + sx * labelAt * tick, p.y + sy * labelAt * tick, text,
                    static_cast<int>(std::strlen(text)), 0, nullptr, 0);
    c.SetTextAlign(old);
  }
  // The length depends on labelled alone, so a labelled tick with null text is still the long one.
  const int length = labelled ? 2 * tick : tick;
  c.LineTo(TPoint(p.x + sx * length, p.y + sy * length));
}

// The frame around the window at (ox, oy) of size w x h.
void WindowFrame(TWorldCanvas& c, float ox, float oy, float w, float h) {
  c.MoveTo(TPoint2D(ox, oy));
  c.LineTo(TPoint2D(ox + w, oy));
  c.LineTo(TPoint2D(ox + w, oy + h));
  c.LineTo(TPoint2D(ox, oy + h));
  c.LineTo(TPoint2D(ox, oy));
}
}  // namespace

void TWorldCanvas::DrawAxes(int nx, int ny, int tick, int xDecimals, int yDecimals) {
  if (!View || !Canvas) return;
  TPoint2D origin, size;
  GetWorld(origin, size);
  const float ox = origin.x, oy = origin.y, w = size.x, h = size.y;
  const TRect r = GetScreenRect();
  const int W = r.Right - r.Left, H = r.Bottom - r.Top;
  const float dx = w / nx, dy = h / ny;
  // Labels along x need more than 20 pixels each, those along y more than 16.
  const int i = LabelStep(nx, W, 20);
  const int j = LabelStep(ny, H, 16);

  float v = oy;
  // The integer k ends the loop, so ny + 1 ticks are drawn whatever rounding error v gathers. The
  // label's temporary string lives until AxisTick returns, so its c_str() stays valid for the
  // call.
  for (int k = 0; k <= ny; ++k, v += dy)
    AxisTick(*this, TPoint2D(ox, v), -1, 0, tick, k % j == 0,
             FixedLabel(v, yDecimals).c_str(), 2, TA_RIGHT | TA_TOP);
  float u = ox;
  for (int k = 0; k <= nx; ++k, u += dx)
    AxisTick(*this, TPoint2D(u, oy), 0, 1, tick, k % i == 0,
             FixedLabel(u, xDecimals).c_str(), 1, TA_LEFT | TA_TOP);
  WindowFrame(*this, ox, oy, w, h);
}

void TWorldCanvas::DrawPercentAxes(int nCategories, char** labels, int ny, int tick,
                                   int labelChars, int yDecimals) {
  if (!View || !Canvas) return;
  TPoint2D origin, size;
  GetWorld(origin, size);
  const float ox = origin.x, oy = origin.y, w = size.x, h = size.y;
  const TRect r = GetScreenRect();
  const int W = r.Right - r.Left, H = r.Bottom - r.Top;
  const float dy = h / ny;
  // Each label is given 16 pixels per character and one character to spare: labelChars = 4 asks
  // for more than 80 pixels between labels.
  const int i = LabelStep(nCategories, W, (labelChars + 1) * 16);
  const int j = LabelStep(ny, H, 16);

  // Left: the values of the window.
  float v = oy;
  for (int k = 0; k <= ny; ++k, v += dy)
    AxisTick(*this, TPoint2D(ox, v), -1, 0, tick, k % j == 0,
             FixedLabel(v, yDecimals).c_str(), 2, TA_RIGHT | TA_TOP);
  // Right: percent of the window's height, from world height 0.
  v = 0;
  // With h = 50 and ny = 5, dy is 10 and the labels run 0%, 20%, up to 100%.
  for (int k = 0; k <= ny; ++k, v += dy)
    AxisTick(*this, TPoint2D(ox + w, v), 1, 0, tick, k % j == 0,
             FixedLabel(v / h * 100, 0, "%").c_str(), 2, TA_LEFT | TA_TOP);
  // Bottom: one tick per category at x = 1, 2, ...
  float x = 1.0f;
  // Categories sit one world unit apart whatever the window's width. Without labels the ticks are
  // still drawn, long ones included, but carry no text.
  for (int k = 0; k < nCategories; ++k, x += 1.0f)
    AxisTick(*this, TPoint2D(x, oy), 0, 1, tick, k % i == 0, labels ? labels[k] : nullptr, 1,
             TA_CENTER | TA_TOP);
  WindowFrame(*this, ox, oy, w, h);
}
