#pragma once
// TWorldCanvas: the drawing context every feature's Draw receives. A canvas
// together with one world-to-pixel mapping: a view (TG3DMat) or, when there
// is no view, an image calibration table. Features draw in world
// coordinates; the context turns them into pixels (truncated toward zero)
// and calls the canvas with its current pen and brush. The context borrows
// everything and lives for one drawing pass.
//
// The same context draws the value axes of the printed control charts.
#include "core/base/arrays.h"
#include "core/draw/imgtab.h"
#include "core/draw/pens.h"
#include "core/maths/point.h"
#include "core/draw/projection.h"
#include "platform/vcl/canvas.h"
#include "platform/raster/types.h"

// A brush colour and style, used when charts are printed.
class TBrushSpec {
 public:
  TBrushSpec(TColor color, TBrushStyle style) : Color(color), Style(style) {}
  TColor Color;
  TBrushStyle Style;
};

class TWorldCanvas {
 public:
  TWorldCanvas(TCanvas* canvas, TG3DMat* view) : Canvas(canvas), View(view), Table(nullptr) {}
  // The canvas of another context, on a view.
  TWorldCanvas(const TWorldCanvas& other, TG3DMat* view)
      : Canvas(other.Canvas), View(view), Table(nullptr) {}
  TWorldCanvas(TCanvas* canvas, TImgTabSeam* table) : Canvas(canvas), View(nullptr), Table(table) {}

  TWorldCanvas& SetCanvas(TCanvas* canvas) {
    Canvas = canvas;
    return *this;
  }

  // World to pixel. With neither a view nor a table, out keeps what the
  // caller set.
  void ToScreen(TPoint3D p, TPoint& out) const;
  // 2D points lie in the plane of the view's centre.
  void ToScreen(TPoint2D p, TPoint& out) const;

  // The view's range, centre, window and screen rectangle. Without a view:
  // the range is left as it was, the centre is (0, 0, 0), the window and
  // the rectangle are empty.
  void GetRange(TPoint3D& min, TPoint3D& max) const;
  TPoint3D GetCenter() const;
  void GetWorld(TPoint2D& origin, TPoint2D& size) const;
  TRect GetScreenRect() const;

  void MoveTo(TPoint3D p);
  void LineTo(TPoint3D p);
  void MoveTo(TPoint2D p);
  void LineTo(TPoint2D p);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void MoveTo(TPoint p);
  void LineTo(TPoint p);

  // One filled polygon through every vertex (the canvas closes it).
  void Polygon(TMapArr<TPoint2D>& points);
  // The polygon of the world rectangle with corners a and b. A pen or brush
  // given is set on the canvas first and stays set afterwards.
  void Rectangle(TPoint2D a, TPoint2D b, TBrush* brush, TPen* pen);
  // Ellipse of w x h pixels whose first corner is the world point.
  void Ellipse(TPoint2D corner, int w, int h);
  // Ellipse of w x h pixels centred on the world point.
  void EllipseAt(TPoint2D centre, int w, int h);

  void SetBrush(const TBrushSpec& brush);
  void RestoreBrush() {}
  void SetPen(const mTPen& pen);
  void RestorePen() {}

  // Text (UTF-8) at a pixel with the canvas's text alignment. Every caller
  // passes no tab stops.
  int TabbedTextOut(int x, int y, const char* text, int count, int tabCount,
                    const int* tabStops, int tabOrigin);
  void TextOut(TPoint3D p, const char* text);
  // With the alignment align for this text only.
  void TextOut(TPoint2D p, const char* text, int align);
  // Returns the previous alignment flags.
  int SetTextAlign(int align);

  // Value axes of the view's window: nx and ny divisions, ticks of tick
  // pixels, labels with the given decimals, then the frame.
  void DrawAxes(int nx, int ny, int tick, int xDecimals, int yDecimals);
  // A histogram frame: value axis on the left, percent on the right, one
  // labelled tick per category (at world x = 1, 2, ...) along the bottom.
  void DrawPercentAxes(int nCategories, char** labels, int ny, int tick, int labelChars,
                       int yDecimals);

  TCanvas* Canvas;  // borrowed
  TG3DMat* View;    // borrowed, may be null
  TImgTabSeam* Table;   // borrowed, used only when View is null
};
