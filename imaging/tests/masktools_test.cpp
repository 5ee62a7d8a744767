#include "imaging/masktools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"

namespace {

// A tool picture of w x h white pixels, the way the video mask makes it.
struct TToolPicture {
  TImage Image;
  TToolPicture(int w, int h) {
    Image.Picture()->Bitmap()->SetSize(w, h);
    Image.Canvas()->Brush->Color = clWhite;
    Image.Canvas()->FillRect(Rect(0, 0, w, h));
  }
  HDC DC() { return Image.Canvas()->Handle(); }
  // '.' white, '#' black, 'o' any other colour.
  std::string Art() {
    TCanvas* c = Image.Canvas();
    const int w = Image.Picture()->Width(), h = Image.Picture()->Height();
    std::string s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const TColor p = c->Pixel(x, y);
        s += p == clWhite ? '.' : p == clBlack ? '#' : 'o';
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

// A tool with its corners set by a drag from (ax, ay) to (bx, by).
template <class Tool>
std::unique_ptr<Tool> Dragged(TImage* image, int ax, int ay, int bx, int by) {
  auto tool = std::make_unique<Tool>(image);
  tool->MouseDown(1, 0, ax, ay);
  tool->MouseMove(1, 0, (ax + bx) / 2, (ay + by) / 2);
  tool->MouseUp(1, 0, bx, by);
  return tool;
}

TEST(MaskTool, BoundingBoxOfTheCornersInAnyOrder) {
  struct {
    int ax, ay, bx, by;
    int left, top, width, height;
  } cases[] = {
      {10, 20, 4, 8, 4, 8, 6, 12},
      {4, 8, 10, 20, 4, 8, 6, 12},
      {3, 9, 12, 2, 3, 2, 9, 7},
      {-5, 2, 5, -2, -5, -2, 10, 4},
      {7, 7, 7, 7, 7, 7, 0, 0},
  };
  TImage image;
  for (const auto& c : cases) {
    const auto tool = Dragged<TMTool>(&image, c.ax, c.ay, c.bx, c.by);
    EXPECT_EQ(tool->Left(), c.left) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    EXPECT_EQ(tool->Top(), c.top) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    EXPECT_EQ(tool->Width(), c.width) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    EXPECT_EQ(tool->Height(), c.height) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
  }
  EXPECT_EQ(TMTool(&image).Image(), &image);
  const TMTool fresh(nullptr);
  EXPECT_EQ(fresh.Left(), 0);
  EXPECT_EQ(fresh.Width(), 0);
}

TEST(MaskTool, MouseCallsSetTheCornersAndIgnoreButtonAndShift) {
  TImage image;
  TMRectangle tool(&image);
  tool.MouseDown(0, 0, 10, 20);
  tool.MouseMove(2, 3, 30, 40);
  EXPECT_EQ(tool.Width(), 20);
  EXPECT_EQ(tool.Height(), 20);
  tool.MouseUp(9, 9, 4, 8);  // the release moves only the second corner
  EXPECT_EQ(tool.Left(), 4);
  EXPECT_EQ(tool.Top(), 8);
  EXPECT_EQ(tool.Width(), 6);
  tool.MouseDown(5, 5, 0, 0);  // a new press moves only the first corner
  EXPECT_EQ(tool.Left(), 0);
  EXPECT_EQ(tool.Width(), 4);
  EXPECT_EQ(tool.Height(), 8);
}

TEST(MaskTool, HitTestIncludesTheCornersAndOffsetsByTheFirstCorner) {
  TImage image;
  const auto tool = Dragged<TMRectangle>(&image, 10, 20, 4, 8);
  struct {
    int x, y;
    bool hit;
  } cases[] = {
      {4, 8, true},  {10, 20, true}, {10, 8, true},  {4, 20, true},  {7, 14, true},
      {3, 8, false}, {11, 20, false}, {4, 7, false}, {10, 21, false},
  };
  for (const auto& c : cases) {
    int ox = -1, oy = -1;
    EXPECT_EQ(tool->HitTest(c.x, c.y, ox, oy), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(ox, c.x + 10);
    EXPECT_EQ(oy, c.y + 20);
  }
}

TEST(MaskTool, DrawAtDrawsRelativeToTheBoundingBox) {
  // Corners (10, 20) and (4, 8): the line runs from (6, 12) towards (0, 0),
  // one pixel a row, the end left out; the frame (6, 12, 0, 0) is inverted
  // and its brush the null one, so it paints nothing.
  TToolPicture pic(8, 14);
  pic.Image.Canvas()->Pen->Color = clBlack;
  Dragged<TMRectanglePoint>(&pic.Image, 10, 20, 4, 8)->DrawAt(pic.DC());
  EXPECT_EQ(pic.Art(), Lines({
                           "........",
                           "#.......",
                           ".#......",
                           ".#......",
                           "..#.....",
                           "..#.....",
                           "...#....",
                           "...#....",
                           "....#...",
                           "....#...",
                           ".....#..",
                           ".....#..",
                           "......#.",
                           "........",
                       }));
}

TEST(MaskTool, RectangleFrameWithTheNullBrushLeavesThePixels) {
  // A drag from (2, 3) to (11, 8): DrawAt frames (0, 0, 9, 5). The null brush
  // paints nothing, so only the point tool's line, in the pen's colour,
  // shows; the canvas's own brush is untouched.
  for (bool withLine : {false, true}) {
    TToolPicture pic(11, 6);
    TCanvas* canvas = pic.Image.Canvas();
    canvas->Pen->Color = clRed;
    canvas->Brush->Color = clBlue;
    std::unique_ptr<TMTool> tool;
    if (withLine)
      tool = Dragged<TMRectanglePoint>(&pic.Image, 2, 3, 11, 8);
    else
      tool = Dragged<TMRectangle>(&pic.Image, 2, 3, 11, 8);
    tool->DrawAt(pic.DC());
    EXPECT_EQ(canvas->Brush->Color, clBlue);
    EXPECT_EQ(canvas->Brush->Style, bsSolid);
    if (!withLine) {
      EXPECT_EQ(pic.Art(), Lines({"...........", "...........", "...........", "...........",
                                  "...........", "..........."}));
      continue;
    }
    EXPECT_EQ(pic.Art(), Lines({"o..........", ".oo........", "...oo......", ".....oo....",
                                ".......oo..", "..........."}));
  }

  // The base tool draws nothing, and no tool fails on a context without a
  // canvas (the screen).
  TToolPicture pic(4, 4);
  Dragged<TMTool>(&pic.Image, 0, 0, 3, 3)->DrawAt(pic.DC());
  EXPECT_EQ(pic.Art(), Lines({"....", "....", "....", "...."}));
  HDC screen = GetDC(nullptr);
  Dragged<TMRectanglePoint>(&pic.Image, 0, 0, 3, 3)->DrawAt(screen);
  ReleaseDC(nullptr, screen);
}

}  // namespace
