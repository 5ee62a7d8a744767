#pragma once
// TSAxisCursor: the background grid and coordinate axes that every
// measurement document draws behind its features, plus a small origin mark
// on top. The grid spacing is a power of ten fitted to the shown window;
// grid and arrows turn with the document's coordinate transform.
#include <vector>

#include "core/maths/matrix.h"
#include "core/maths/point.h"
#include "geometry/features/spoint.h"

// Drawing of the cursor as a whole: on (1) at start.
extern int& AxisCursorSwitch;  // in the measuring session

// The largest power of ten not above x, for x > 0; 1 for any other x
// (where the search would never end).
double PowerOfTenBelow(double x);

// The grid of a window, as both drawings lay it out.
struct TAxisGrid {
  double Step = 0;           // s
  TPoint3D Centre{0, 0, 0};  // K, the snapped centre
  int CountX = 0, CountY = 0;
  // Corners after the turn: P0 (first), Q1 (P0 upwards), Q2 (P0 rightwards).
  TPoint3D P0{0, 0, 0}, Q1{0, 0, 0}, Q2{0, 0, 0};
  TPoint3D StepX{0, 0, 0}, StepY{0, 0, 0};  // ex, ey
  // The lines, vertical ones first: CountX + 1 of them, then CountY + 1.
  std::vector<TPoint3D> From, To;
};

// Most lines a grid draws in either direction: a window far wider than it
// is high would otherwise ask for billions.
inline constexpr int MaxAxisGridLines = 5000;

class TSAxisCursor : public TSPoint {
 public:
  TSAxisCursor();
  TSAxisCursor(const TSAxisCursor&) = default;
  TSAxisCursor& operator=(const TSAxisCursor&) = default;
  ~TSAxisCursor() override;

  // Grid and axes on a 2D canvas, in the canvas's view window.
  void Draw(TWorldCanvas* canvas) override;
  // Grid and axes in OpenGL, in the window GridOrigin, GridSize.
  void DrawGL() override;
  // The position is moved by m; Matrix becomes m.
  void Transform(const TMatrix& m) override;
  TSolid* Clone() override;

  // The origin mark, of a fixed size in pixels.
  virtual void DrawOrigin(TWorldCanvas* canvas);
  // Three lines through the cursor position across the view's range.
  virtual void DrawCrossLines(TWorldCanvas* canvas);
  virtual void EndDrawGL();

  // The grid of the window (ox, oy, w, h) under Matrix; false (nothing to
  // draw) when w or h is below 1e-10.
  bool LayoutGrid(const TPoint2D& origin, const TPoint2D& size, TAxisGrid& grid) const;
  // The letters' places and the two five-point arrows of the axes.
  void LayoutAxes(const TPoint2D& size, TPoint3D& xLetter, TPoint3D& yLetter,
                  TPoint3D (&xArrow)[5], TPoint3D (&yArrow)[5]) const;

  TMatrix Matrix;      // the transform last given to Transform
  TPoint2D GridOrigin;  // lower left corner of the OpenGL grid's window
  TPoint2D GridSize;    // its width and height
};
