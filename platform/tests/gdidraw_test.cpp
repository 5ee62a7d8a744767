/*
 * Checks GDI-style frame and line drawing by painting on a small in-memory image and comparing it
 * with rows of characters. The device context comes from a canvas on that image, so the calls
 * share its pen and pen position and must leave its brush as it was. Calls that cannot draw report
 * zero or false and leave the image blank.
 */
#include "platform/gdi/gdidraw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/vcl/canvas.h"

namespace {

struct TPic {
  // Declared before Canvas because the canvas is constructed on its address; members are built in
  // declaration order.
  QImage Image;
  TCanvas Canvas;
  TPic(int w, int h) : Image(w, h, QImage::Format_RGB32), Canvas(&Image) { Image.fill(Qt::white); }
  HDC DC() { return Canvas.Handle(); }
  // '.' white, '#' black, 'o' any other colour.
  std::string Art() const {
    std::string s;
    for (int y = 0; y < Image.height(); ++y) {
      for (int x = 0; x < Image.width(); ++x) {
        // The mask drops the alpha byte, so that white compares as 0xFFFFFF and black as 0.
        const QRgb c = Image.pixel(x, y) & 0xFFFFFF;
        s += c == 0xFFFFFF ? '.' : c == 0 ? '#' : 'o';
      }
      s += '\n';
    }
    return s;
  }
};

std::string Lines(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) s += std::string(r) + "\n";
  return s;
}

TEST(GdiDraw, FrameRectPaintsTheBorderWithTheBrushGiven) {
  TPic p(8, 6);
  // Neither colour is black, so a frame drawn with the canvas's own brush or pen would show as
  // 'o'.
  p.Canvas.Brush->Color = clRed;
  p.Canvas.Pen->Color = clBlue;
  // Right and bottom lie outside the frame: it covers columns 1 to 5 and rows 1 to 4.
  const RECT r{1, 1, 6, 5};
  EXPECT_NE(FrameRect(p.DC(), &r, GetStockBrush(BLACK_BRUSH)), 0);
  EXPECT_EQ(p.Art(), Lines({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}));
  // The brush is selected for the call only.
  EXPECT_EQ(p.Canvas.Brush->Color, clRed);
  EXPECT_EQ(p.Canvas.Brush->Style, bsSolid);

  const RECT all{0, 0, 8, 6};
  FrameRect(p.DC(), &all, GetStockBrush(GRAY_BRUSH));
  EXPECT_EQ(p.Canvas.Pixel(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(p.Canvas.Pixel(7, 5), RGB(128, 128, 128));
  EXPECT_EQ(p.Canvas.Pixel(2, 2), clWhite);
}

TEST(GdiDraw, NullBrushEmptyRectanglesAndScreenDrawNothing) {
  TPic p(8, 6);
  const std::string blank = p.Art();
  const RECT r{1, 1, 6, 5};
  // A null brush counts as success although no pixel changes, unlike the failures below.
  EXPECT_NE(FrameRect(p.DC(), &r, GetStockBrush(NULL_BRUSH)), 0);
  EXPECT_EQ(GetStockBrush(HOLLOW_BRUSH), GetStockBrush(NULL_BRUSH));
  // Left past right, top past bottom, and zero width.
  for (const RECT& bad : {RECT{6, 1, 1, 5}, RECT{1, 5, 6, 1}, RECT{3, 1, 3, 5}})
    EXPECT_EQ(FrameRect(p.DC(), &bad, GetStockBrush(BLACK_BRUSH)), 0);
  EXPECT_EQ(FrameRect(p.DC(), &r, nullptr), 0);
  EXPECT_EQ(FrameRect(p.DC(), nullptr, GetStockBrush(BLACK_BRUSH)), 0);
  EXPECT_EQ(p.Art(), blank);

  EXPECT_EQ(GetStockBrush(-1), nullptr);
  EXPECT_EQ(GetStockBrush(6), nullptr);

  HDC screen = GetDC(nullptr);
  EXPECT_EQ(FrameRect(screen, &r, GetStockBrush(BLACK_BRUSH)), 0);
  EXPECT_FALSE(MoveToEx(screen, 1, 1, nullptr));
  EXPECT_FALSE(LineTo(screen, 5, 5));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(FrameRect(nullptr, &r, GetStockBrush(BLACK_BRUSH)), 0);
  EXPECT_FALSE(LineTo(nullptr, 5, 5));
}

TEST(GdiDraw, MoveToExAndLineToUseThePenAndLeaveOutTheEnd) {
  TPic p(6, 4);
  p.Canvas.Pen->Color = clBlack;
  p.Canvas.MoveTo(4, 3);
  POINT old{-1, -1};
  EXPECT_TRUE(MoveToEx(p.DC(), 1, 1, &old));
  EXPECT_EQ(old.x, 4);
  EXPECT_EQ(old.y, 3);
  // This paints x = 1 to 4 and moves the pen to (5,1). The next line starts there and paints y = 1
  // and 2, so the corner is filled but (5,3) stays white.
  EXPECT_TRUE(LineTo(p.DC(), 5, 1));
  EXPECT_TRUE(LineTo(p.DC(), 5, 3));
  EXPECT_EQ(p.Canvas.PenPos(), TPoint(5, 3));
  EXPECT_EQ(p.Art(), Lines({"......", ".#####", ".....#", "......"}));
  EXPECT_TRUE(MoveToEx(p.DC(), 0, 0, nullptr));
  EXPECT_EQ(p.Canvas.PenPos(), TPoint(0, 0));
}

}  // namespace
