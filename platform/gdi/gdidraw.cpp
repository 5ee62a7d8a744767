/*
 * Forwards frame and line drawing to the canvas behind a device context, ending early with 0 or
 * FALSE when there is none. The pen position lives in the canvas, so a move followed by several
 * LineTo calls chains their segments.
 */
#include "platform/gdi/gdidraw.h"

#include <iterator>

namespace {
// GetStockBrush indexes this table directly, so its order has to match the values WHITE_BRUSH to
// HOLLOW_BRUSH.
constexpr TGdiBrush StockBrushes[] = {
    {RGB(255, 255, 255), bsSolid}, {RGB(192, 192, 192), bsSolid}, {RGB(128, 128, 128), bsSolid},
    {RGB(64, 64, 64), bsSolid},    {RGB(0, 0, 0), bsSolid},       {RGB(0, 0, 0), bsClear},
};

TCanvas* CanvasOf(HDC dc) { return dc ? dc->Canvas : nullptr; }
}  // namespace

HBRUSH GetStockBrush(int index) {
  if (index < 0 || index >= int(std::size(StockBrushes))) return nullptr;
  return &StockBrushes[index];
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  TCanvas* canvas = CanvasOf(dc);
  if (!canvas || !rect || !brush) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 0;
  // GDI selects the brush for the call only; the canvas keeps its own.
  const TBrush saved = *canvas->Brush;
  canvas->Brush->Color = brush->Color;
  canvas->Brush->Style = brush->Style;
  canvas->FrameRect(TRect(rect->left, rect->top, rect->right, rect->bottom));
  *canvas->Brush = saved;
  return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  TCanvas* canvas = CanvasOf(dc);
  if (!canvas) return FALSE;
  if (previous) {
    // Read before MoveTo below, which replaces the position.
    const TPoint p = canvas->PenPos();
    previous->x = p.x;
    previous->y = p.y;
  }
  canvas->MoveTo(x, y);
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  TCanvas* canvas = CanvasOf(dc);
  if (!canvas) return FALSE;
  canvas->LineTo(x, y);
  return TRUE;
}
