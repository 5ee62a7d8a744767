/*
 * Lays out and draws the grid and axes behind a measurement document, on a 2D canvas or in OpenGL,
 * plus an origin mark and cross lines through the cursor position. Draw and DrawGL both take their
 * lines from LayoutGrid and their letters and arrows from LayoutAxes, so a layout change there
 * reaches both. Matrix, set by Transform, turns the grid about its own centre but moves the axes
 * in full. The document draws the cursor before its features and calls DrawOrigin or EndDrawGL
 * after them.
 */
#include "geometry/features/axiscursor.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/draw/gltext.h"
#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"

namespace {
TMatrix Identity4x4() {
  TMatrix m(4, 4);
  m.Identity();
  return m;
}

bool Is4x4(const TMatrix& m) { return !m.IsEmpty() && m.GetRows() == 4 && m.GetCols() == 4; }

// trunc(v) as a line count, held to what a drawing can take.
int LineCount(double v) {
  // The negated test also sends not-a-number to 0. The cap must come before the cast, because
  // converting a double beyond the int range is undefined.
  if (!(v >= 0)) return 0;
  if (v > MaxAxisGridLines) return MaxAxisGridLines;
  return static_cast<int>(v);
}
}  // namespace

// Scales x by b until one digit stands before the point, then returns 1 / b. For 64, b falls to
// 0.01 (0.64), then rises to 0.1 (6.4), giving 10. For 0.035 only the second search moves b, up to
// 100 (3.5), giving 0.01.
double PowerOfTenBelow(double x) {
  // The search below never ends for 0, not-a-number or infinity.
  if (!(x > 0) || !std::isfinite(x)) return 1;
  double b = 1;
  while (std::trunc(x * b) > 0) b = b * 0.1;
  if (std::trunc(x * b) == 0)
    while (std::trunc(x * b) == 0 && std::isfinite(b)) b = b * 10;
  return 1 / b;
}

// The zero GridSize makes DrawGL draw nothing until a window has been set.
TSAxisCursor::TSAxisCursor()
    : TSPoint(0, 0, 0), Matrix(Identity4x4()), GridOrigin(0, 0), GridSize(0, 0) {}

TSAxisCursor::~TSAxisCursor() = default;

bool TSAxisCursor::LayoutGrid(const TPoint2D& origin, const TPoint2D& size,
                              TAxisGrid& grid) const {
  const double w = size.x, h = size.y;
  if (!(w >= 1e-10) || !(h >= 1e-10)) return false;
  // The smaller step serves both directions, so the cells are square. A 640 by 480 window gives 64
  // and 48, hence step 10.
  const double s = std::min(PowerOfTenBelow(0.1 * w), PowerOfTenBelow(0.1 * h));
  grid.Step = s;
  // Snapping the window's middle to whole steps keeps unturned lines on multiples of s while the
  // window pans: 323 becomes 320 at step 10.
  const TPoint3D k(static_cast<float>(std::trunc((origin.x + w / 2) / s) * s),
                   static_cast<float>(std::trunc((origin.y + h / 2) / s) * s), 0);
  grid.Centre = k;
  // Half a window more than needed leaves a margin for the turned grid: 640 wide at step 10 gives
  // 97.
  grid.CountX = LineCount(1.5 * w / s + 1);
  grid.CountY = LineCount(1.5 * h / s + 1);
  // Integer halving keeps the corners whole steps from the centre: 97 / 2 is 48, so hx is 480.
  const float hx = static_cast<float>((grid.CountX / 2) * s);
  const float hy = static_cast<float>((grid.CountY / 2) * s);
  TPoint3D p0 = k - TPoint3D(hx, hy, 0);
  const TPoint3D p1 = k + TPoint3D(hx, hy, 0);
  TPoint3D q1(p0.x, p1.y, 0), q2(p1.x, p0.y, 0);

  // The cursor's rotation, about the grid's centre.
  TMatrix r = Is4x4(Matrix) ? Matrix : Identity4x4();
  // Row 3 holds the translation. Left in, it would push the grid away from the window's centre.
  r[3][0] = r[3][1] = r[3][2] = 0;
  const TMatrix g = MatrixTranslate(-k.x, -k.y, -k.z) * r * MatrixTranslate(k.x, k.y, k.z);
  p0 = TransformPoint(p0, g);
  q1 = TransformPoint(q1, g);
  q2 = TransformPoint(q2, g);
  grid.P0 = p0;
  grid.Q1 = q1;
  grid.Q2 = q2;
  const float step = static_cast<float>(s);
  // Only the direction comes from the turned corners, so the spacing stays s even if Matrix
  // scales.
  grid.StepX = Normalize(q2 - p0) * step;
  grid.StepY = Normalize(q1 - p0) * step;

  grid.From.clear();
  grid.To.clear();
  grid.From.reserve(static_cast<size_t>(grid.CountX) + grid.CountY + 2);
  grid.To.reserve(grid.From.capacity());
  for (int i = 0; i <= grid.CountX; ++i) {
    grid.From.push_back(p0 + static_cast<float>(i) * grid.StepX);
    grid.To.push_back(q1 + static_cast<float>(i) * grid.StepX);
  }
  for (int j = 0; j <= grid.CountY; ++j) {
    grid.From.push_back(p0 + static_cast<float>(j) * grid.StepY);
    grid.To.push_back(q2 + static_cast<float>(j) * grid.StepY);
  }
  return true;
}

void TSAxisCursor::LayoutAxes(const TPoint2D& size, TPoint3D& xLetter, TPoint3D& yLetter,
                              TPoint3D (&xArrow)[5], TPoint3D (&yArrow)[5]) const {
  const float ax = 0.05f * size.x, ay = 0.05f * size.y;
  // Unlike the grid, the axes keep the translation, so they meet at the transformed origin.
  const TMatrix m = Is4x4(Matrix) ? Matrix : Identity4x4();
  auto M = [&m](float px, float py) { return TransformPoint(TPoint3D(px, py, 0), m); };
  xLetter = M(ax, 0);
  yLetter = M(0, ay);
  // One stroke draws each arrow: tail, tip, both barbs, and back to the tip.
  xArrow[0] = M(-ax / 2, 0);
  xArrow[1] = M(ax, 0);
  xArrow[2] = M(ax - ax / 15, ay / 15);
  xArrow[3] = M(ax - ax / 15, -ay / 15);
  xArrow[4] = M(ax, 0);
  yArrow[0] = M(0, -ay / 2);
  yArrow[1] = M(0, ay);
  yArrow[2] = M(ax / 15, ay - ay / 15);
  yArrow[3] = M(-ax / 15, ay - ay / 15);
  yArrow[4] = M(0, ay);
}

void TSAxisCursor::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  TPoint2D origin(0, 0), size(0, 0);
  canvas->GetWorld(origin, size);
  TAxisGrid grid;
  if (!LayoutGrid(origin, size, grid)) return;
  canvas->SetPen(*SolidPens[spGrey]);
  for (size_t k = 0; k < grid.From.size(); ++k) {
    canvas->MoveTo(grid.From[k]);
    canvas->LineTo(grid.To[k]);
  }
  canvas->RestorePen();

  TPoint3D xLetter, yLetter, xArrow[5], yArrow[5];
  LayoutAxes(size, xLetter, yLetter, xArrow, yArrow);
  canvas->SetPen(*SolidPens[spBlack]);
  canvas->TextOut(xLetter, "X");
  canvas->TextOut(yLetter, "Y");
  for (const auto* arrow : {&xArrow, &yArrow}) {
    canvas->MoveTo((*arrow)[0]);
    for (int k = 1; k < 5; ++k) canvas->LineTo((*arrow)[k]);
  }
  canvas->RestorePen();
}

void TSAxisCursor::DrawGL() {
  TAxisGrid grid;
  if (!LayoutGrid(GridOrigin, GridSize, grid)) return;
  GLPenColor(*SolidPens[spGrey]);
  for (size_t k = 0; k < grid.From.size(); ++k) {
    glBegin(GL_LINE_STRIP);
    glVertex3fv(AsVertex(grid.From[k]));
    glVertex3fv(AsVertex(grid.To[k]));
    glEnd();
  }
  TPoint3D xLetter, yLetter, xArrow[5], yArrow[5];
  LayoutAxes(GridSize, xLetter, yLetter, xArrow, yArrow);
  GLPenColor(*SolidPens[spBlack]);
  GLPrintAt(xLetter.x, xLetter.y, xLetter.z, "X");
  GLPrintAt(yLetter.x, yLetter.y, yLetter.z, "Y");
  for (const auto* arrow : {&xArrow, &yArrow}) {
    glBegin(GL_LINE_STRIP);
    for (const TPoint3D& p : *arrow) glVertex3fv(AsVertex(p));
    glEnd();
  }
}

void TSAxisCursor::Transform(const TMatrix& m) {
  TSPoint::Transform(m);
  // Replaced, not multiplied: the document passes its whole new matrix here, while its features
  // get only the step from the old one.
  Matrix = m;
}

TSolid* TSAxisCursor::Clone() { return new TSAxisCursor(*this); }

void TSAxisCursor::DrawOrigin(TWorldCanvas* canvas) {
  if (!canvas) return;
  TPoint p(0, 0);
  canvas->ToScreen(TPoint3D(0, 0, 0), p);
  // Must precede SetPen, which reads the spNormal entry named here.
  TSolidPenSwap swap(spNormal, SolidPens[spGreen]);
  canvas->SetPen(*SolidPens[spNormal]);
  canvas->TabbedTextOut(p.x + 30, p.y, "x", 1, 0, nullptr, 0);
  canvas->TabbedTextOut(p.x, p.y - 30, "y", 1, 0, nullptr, 0);
  canvas->MoveTo(p.x - 15, p.y);
  canvas->LineTo(p.x + 30, p.y);
  canvas->LineTo(p.x + 25, p.y + 5);
  canvas->LineTo(p.x + 25, p.y - 5);
  canvas->LineTo(p.x + 30, p.y);
  canvas->MoveTo(p.x, p.y + 15);
  canvas->LineTo(p.x, p.y - 30);
  canvas->LineTo(p.x - 5, p.y - 25);
  canvas->LineTo(p.x + 5, p.y - 25);
  canvas->LineTo(p.x, p.y - 30);
  canvas->RestorePen();
}

void TSAxisCursor::DrawCrossLines(TWorldCanvas* canvas) {
  if (!canvas) return;
  // Without a view the range stays at the cursor: nothing but a dot.
  TPoint3D lo = Coords(), hi = Coords();
  canvas->GetRange(lo, hi);
  const mTPen& white = *SolidPens[spWhite];
  canvas->SetPen(white);
  canvas->MoveTo(TPoint3D(lo.x, y, z));
  canvas->LineTo(TPoint3D(hi.x, y, z));
  canvas->SetPen(white);
  canvas->MoveTo(TPoint3D(x, lo.y, z));
  canvas->LineTo(TPoint3D(x, hi.y, z));
  canvas->SetPen(white);
  canvas->MoveTo(TPoint3D(x, y, lo.z));
  canvas->LineTo(TPoint3D(x, y, hi.z));
  canvas->RestorePen();
}

// Called by the document after its features, where the canvas drawing calls DrawOrigin; it adds
// nothing in OpenGL.
void TSAxisCursor::EndDrawGL() {}
