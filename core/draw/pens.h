#pragma once
// The pen palette of the feature drawing (SolidPens), its two switches and a
// few point helpers of the drawing code.
//
// SolidPens[12] .. SolidPens[18] are the seven pens of the palette,
// SolidPens[19] .. [21] the feature pens (the normal, construction and
// selected pen), which point at pens 14, 12 and 13. A drawing that shows its
// inputs in the construction colour puts SolidPens[12] into entry 19 for
// the duration and then puts the saved pointer back (TSolidPenSwap does
// both). Entries 22 and 23 are the switches.
//
// Main thread only: entry 19 is changed during a drawing.
#include "core/maths/point.h"
#include "platform/vcl/canvas.h"
#include "platform/raster/types.h"

class mTPen {
 public:
  constexpr mTPen(TColor color = clBlack, int width = 0, TPenStyle style = psSolid)
      : Color(color), Width(width), Style(style) {}

  TColor Color;     // 0x00BBGGRR
  int Width;        // pixels, 0 = thinnest
  TPenStyle Style;  // 0 = solid
};

// Entry numbers of the palette.
enum : int {
  spGreen = 12,          // construction colour
  spRed = 13,            // selection colour
  spBlue = 14,           // normal colour
  spBlack = 15,          // axis arrows and letters of the axis cursor
  spGrey = 16,           // grid of the axis cursor
  spWhite = 17,          // cross lines of the axis cursor
  spMagenta = 18,        // extension segments of constructions
  spNormal = 19,         // pen of every feature that is not selected
  spConstruction = 20,   // pen of the inputs of constructed features
  spSelected = 21,       // pen of selected features
  spConstituents = 22,   // switch: constructed features draw their inputs
  spDrawMark = 23,       // switch: points draw their marks
};

class TSolidPenTable {
 public:
  // The start-up state over the seven pens of entries 12 .. 18.
  explicit constexpr TSolidPenTable(mTPen (&pens)[7])
      : FPens{&pens[0], &pens[1], &pens[2], &pens[3], &pens[4], &pens[5], &pens[6],
              &pens[2], &pens[0], &pens[1]} {}

  // Pen entries 12 .. 21. Any other number is a programming error: it is
  // reported and gives entry 19.
  mTPen*& operator[](int entry);
  mTPen* operator[](int entry) const;

  // Entry 22 (Constituents) and entry 23 (DrawMark): non-zero = on.
  int& Switch(int entry);
  int Switch(int entry) const;

 private:
  friend void InitSolidPens();
  mTPen* FPens[10] = {};  // entries 12 .. 21
  int FConstituents = 1;  // entry 22
  int FDrawMark = 1;      // entry 23
};

extern TSolidPenTable SolidPens;

// Builds the start-up palette: the seven pens (width 0, solid), entries 19
// to 21 pointing at pens 14, 12 and 13, both switches 1. Done once before
// anything draws; calling it again puts the palette back to that state.
void InitSolidPens();

// Entry 23, the draw-mark switch.
void SetSolidDrawMark(int flag);
int GetSolidDrawMark();

// Entry 22, the constituent switch.
int GetSolidDrawConstituents();

// Replaces a pen entry for the life of the object and puts the previous
// pointer back at the end (nested swaps restore in reverse order).
class TSolidPenSwap {
 public:
  TSolidPenSwap(int entry, mTPen* pen);
  ~TSolidPenSwap();
  TSolidPenSwap(const TSolidPenSwap&) = delete;
  TSolidPenSwap& operator=(const TSolidPenSwap&) = delete;

 private:
  int FEntry;
  mTPen* FSaved;
};

// The three coordinates of a point as an array, for OpenGL vertex calls.
// Points into p: valid while p lives.
const float* AsVertex(const TPoint3D& p);

// glColor3ub of a pen's colour (red = Color & 0xFF, green = bits 8..15,
// blue = bits 16..23); a current OpenGL context is needed.
void GLPenColor(const mTPen& pen);

// Difference and sum of integer points.
constexpr TPoint PointDiff(TPoint a, TPoint b) { return TPoint(a.x - b.x, a.y - b.y); }
constexpr TPoint PointSum(TPoint a, TPoint b) { return TPoint(a.x + b.x, a.y + b.y); }
