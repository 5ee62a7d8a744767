#pragma once
// Mask tools: small shapes spanned by two corners that follow the mouse
// (the press sets the first corner, moves and the release the second) and
// draw themselves on a device context. The live-video mask keeps one over
// its tool picture.
#include "platform/win32/dib.h"

class TImage;

class TMTool {
 public:
  // The image the tool belongs to; not owned.
  explicit TMTool(TImage* image) : FImage(image) {}
  virtual ~TMTool() {}
  TMTool(const TMTool&) = delete;
  TMTool& operator=(const TMTool&) = delete;

  // The shape in the rectangle given; nothing for the base tool.
  virtual void Draw(HDC /*dc*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
  // Draw with the corners relative to the bounding box's top left.
  virtual void DrawAt(HDC dc);
  // The first two arguments (button and shift state) are not used.
  virtual void MouseDown(int, int, int x, int y);
  virtual void MouseMove(int, int, int x, int y);
  virtual void MouseUp(int, int, int x, int y);
  // ox, oy = (x + x1, y + y1); true when Left <= x <= the larger corner x
  // and Top <= y <= the larger corner y.
  virtual bool HitTest(int x, int y, int& ox, int& oy);
  virtual int Left() const;
  virtual int Top() const;
  virtual int Width() const;
  virtual int Height() const;

  TImage* Image() const { return FImage; }

 protected:
  int x1 = 0, y1 = 0;  // first corner
  int x2 = 0, y2 = 0;  // second corner
  TImage* FImage;
};

// Frames the rectangle with the stock null brush, as the original tool
// does: GDI's FrameRect paints nothing with that brush, so the frame stays
// invisible and the rectangle tool leaves the pixels as they are.
class TMRectangle : public TMTool {
 public:
  using TMTool::TMTool;
  void Draw(HDC dc, int left, int top, int right, int bottom) override;
};

// The rectangle and a line with the current pen from (left, top) towards
// (right, bottom), the end pixel left out.
class TMRectanglePoint : public TMRectangle {
 public:
  using TMRectangle::TMRectangle;
  void Draw(HDC dc, int left, int top, int right, int bottom) override;
};
