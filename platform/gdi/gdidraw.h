#pragma once
// GDI line and frame calls on a device context: stock brushes, FrameRect,
// MoveToEx and LineTo. They draw through the context's canvas with its
// pixel rules (LineTo leaves out the end pixel; right and bottom edges are
// exclusive). A context without a canvas (the screen stand-in) draws
// nothing and the calls report failure.
#include "platform/raster/types.h"
#include "platform/vcl/canvas.h"
#include "platform/win32/dib.h"
#include "platform/win32/wintypes.h"

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct POINT {
  LONG x;
  LONG y;
};

// A brush as GDI selects it: a colour and a style (bsClear is the hollow
// brush, which paints nothing).
struct TGdiBrush {
  TColor Color;
  TBrushStyle Style;
};
using HBRUSH = const TGdiBrush*;

// The stock brushes, at their GetStockObject indices.
enum : int {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  HOLLOW_BRUSH = NULL_BRUSH,
};

// The stock brush of that index; null for any other index. Stock brushes
// live for the whole run and are never deleted.
HBRUSH GetStockBrush(int index);

// Paints the one-pixel border of rect with the brush, whatever the pen.
// The rectangle is taken as given: right <= left or bottom <= top draws
// nothing. The hollow brush paints nothing, as in GDI. 0 for a null dc,
// rect or brush, an empty rectangle or a dc without a canvas.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

// Moves the pen position; previous receives the old one when given.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// A line with the canvas's pen from the pen position up to, not including,
// (x, y), which becomes the pen position.
BOOL LineTo(HDC dc, int x, int y);
