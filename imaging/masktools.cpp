/*
 * Lets a mouse drag span a shape: the press stores one corner, moves and the release overwrite the
 * other, and drawing and hit testing work from those two points, kept in drag order.
 */
#include "imaging/masktools.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/gdidraw.h"

// Moves the bounding box to the origin without sorting the corners: a drag from (30, 10) to (10,
// 40) calls Draw with (20, 0, 0, 30), so left can exceed right.
void TMTool::DrawAt(HDC dc) {
  const int l = Left(), t = Top();
  Draw(dc, x1 - l, y1 - t, x2 - l, y2 - t);
}

void TMTool::MouseDown(int, int, int x, int y) {
  x1 = x;
  y1 = y;
}

void TMTool::MouseMove(int, int, int x, int y) {
  x2 = x;
  y2 = y;
}

void TMTool::MouseUp(int, int, int x, int y) {
  x2 = x;
  y2 = y;
}

bool TMTool::HitTest(int x, int y, int& ox, int& oy) {
  ox = x + x1;
  oy = y + y1;
  return Left() <= x && x <= std::max(x1, x2) && Top() <= y && y <= std::max(y1, y2);
}

int TMTool::Left() const { return std::min(x1, x2); }
int TMTool::Top() const { return std::min(y1, y2); }
int TMTool::Width() const { return std::abs(x2 - x1); }
int TMTool::Height() const { return std::abs(y2 - y1); }

void TMRectangle::Draw(HDC dc, int left, int top, int right, int bottom) {
  const RECT r{left, top, right, bottom};
  FrameRect(dc, &r, GetStockBrush(NULL_BRUSH));
}

void TMRectanglePoint::Draw(HDC dc, int left, int top, int right, int bottom) {
  TMRectangle::Draw(dc, left, top, right, bottom);
  MoveToEx(dc, left, top, nullptr);
  LineTo(dc, right, bottom);
}
