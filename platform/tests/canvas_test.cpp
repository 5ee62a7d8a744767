/*
 * Draws on small in-memory pictures through TCanvas and compares the resulting pixels with what is
 * expected. The usual path is to build a TPic, set up pen, brush, font or clip, draw, and read the
 * picture back: as text through Art and Lines, as a count and bounding box through CountNotWhite,
 * or pixel by pixel. Rectangles are half-open, so right and bottom lie one past the last pixel.
 * The draw-twice test starts from Gradient, as a uniform background could hide a wrong pixel. Each
 * test makes its own pictures, so no drawing state passes between them.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics.h"

namespace {

// A white RGB32 picture with a canvas on it.
struct TPic {
  // Must stay declared before Canvas: members are built in this order, and Canvas is given the
  // address of Image.
  QImage Image;
  TCanvas Canvas;
  // A new QImage has undefined contents, so the fill is what makes the counts and text pictures
  // start from a known white.
  TPic(int w, int h) : Image(w, h, QImage::Format_RGB32), Canvas(&Image) { Image.fill(Qt::white); }
};

// The picture as text: '.' white, '#' black, 'o' any other colour.
std::string Art(const QImage& img) {
  std::string s;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      // The mask drops the top byte, which is 0xFF for RGB32 pixels and would make both
      // comparisons fail.
      const QRgb c = img.pixel(x, y) & 0xFFFFFF;
      s += c == 0xFFFFFF ? '.' : c == 0 ? '#' : 'o';
    }
    s += '\n';
  }
  return s;
}

// Ends each row with a newline, the last one too, exactly as Art does, so the two strings can be
// compared directly.
std::string Lines(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) s += std::string(r) + "\n";
  return s;
}

// Counts the pixels that are not white and, on request, gives their bounding box with exclusive
// right and bottom. For a white picture the result is 0 and the box stays inverted, so check the
// count before relying on the box.
int CountNotWhite(const QImage& img, TRect* bounds = nullptr) {
  int n = 0;
  // Starts inside out so that the first pixel found sets all four sides. A single pixel at (3, 4)
  // gives (3, 4, 4, 5).
  TRect b(img.width(), img.height(), -1, -1);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        ++n;
        b = TRect(std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1),
                  std::max(b.Bottom, y + 1));
      }
  if (bounds) *bounds = b;
  return n;
}

// A picture with every pixel different, so that a lost or doubled write shows.
QImage Gradient(int w, int h) {
  // 37 and 53 are odd, so x * 37 and y * 53 modulo 256 do not repeat below 256. Red then
  // identifies the column and green the row, for pictures up to 256 x 256.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y) & 255));
  return img;
}

}  // namespace

// The cases cover both directions of horizontal, vertical, diagonal and shallow lines, plus one
// steep line, since the end pixel must be left out whichever way the line runs.
TEST(CanvasLines, LineToLeavesOutEndPixelAndMovesPen) {
  struct { int x0, y0, x1, y1; } cases[] = {
      {1, 1, 8, 1}, {8, 1, 1, 1}, {2, 0, 2, 6}, {2, 6, 2, 0}, {0, 0, 6, 6}, {6, 6, 0, 0},
      {0, 5, 9, 2}, {9, 2, 0, 5}, {1, 0, 3, 6},
  };
  for (const auto& c : cases) {
    TPic p(10, 7);
    p.Canvas.MoveTo(c.x0, c.y0);
    p.Canvas.LineTo(c.x1, c.y1);
    // One pixel per step along the longer axis, without the end pixel: (0,5) to (9,2) gives max(9,
    // 3) = 9.
    const int expected = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(CountNotWhite(p.Image), expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_EQ(p.Canvas.Pixel(c.x0, c.y0), clBlack);
    EXPECT_EQ(p.Canvas.Pixel(c.x1, c.y1), clWhite);
    EXPECT_EQ(p.Canvas.PenPos(), TPoint(c.x1, c.y1));
  }
}

// The joint at (4, 0) is drawn, since it starts the second segment, and just the final point (4,
// 3) stays white: 4 + 3 = 7 pixels. The pen is parked at (5, 4) beforehand to show that Polyline
// neither starts from it nor moves it.
TEST(CanvasLines, PolylineLeavesOutLastPointAndKeepsPenPos) {
  TPic p(6, 5);
  p.Canvas.MoveTo(5, 4);
  const TPoint pts[] = {{0, 0}, {4, 0}, {4, 3}};
  p.Canvas.Polyline(pts, 3);
  EXPECT_EQ(Art(p.Image), Lines({"#####.", "....#.", "....#.", "......", "......"}));
  EXPECT_EQ(p.Canvas.PenPos(), TPoint(5, 4));
}

// The dot pattern is three pixels on and three off. Over the 13 pixels from x = 0 to 12 that makes
// two full periods and the first pixel of a third, with x = 13 left out as the end point. A clear
// brush leaves the gaps alone, while a solid one paints them in its own colour.
TEST(CanvasLines, DotsFollowPenStyleAndGapsTakeSolidBrush) {
  TPic p(14, 2);
  p.Canvas.Pen->Style = psDot;
  p.Canvas.Brush->Style = bsClear;
  p.Canvas.MoveTo(0, 0);
  p.Canvas.LineTo(13, 0);
  p.Canvas.Brush->Style = bsSolid;
  p.Canvas.Brush->Color = clRed;
  p.Canvas.MoveTo(0, 1);
  p.Canvas.LineTo(13, 1);
  EXPECT_EQ(Art(p.Image), Lines({"###...###...#.", "###ooo###ooo#."}));
  EXPECT_EQ(p.Canvas.Pixel(4, 1), clRed);
}

TEST(CanvasLines, WidePenCoversAroundTheLine) {
  TPic p(20, 12);
  p.Canvas.Pen->Width = 5;
  p.Canvas.MoveTo(4, 6);
  p.Canvas.LineTo(15, 6);
  TRect b;
  CountNotWhite(p.Image, &b);
  // Five rows centred on y = 6 are rows 4 to 8, so the exclusive bottom is 9.
  EXPECT_EQ(b.Top, 4);
  EXPECT_EQ(b.Bottom, 9);
  // Left and right are checked as limits because the shape of the line ends is left open; they
  // need only cover x = 4 to 15.
  EXPECT_LE(b.Left, 4);
  EXPECT_GE(b.Right, 16);
  // A clear pen draws nothing, yet LineTo must still move the pen position.
  p.Canvas.Pen->Style = psClear;
  const QImage before = p.Image.copy();
  p.Canvas.LineTo(0, 0);
  EXPECT_EQ(p.Image, before);
  EXPECT_EQ(p.Canvas.PenPos(), TPoint(0, 0));
}

// Rectangle(1, 1, 6, 5) covers columns 1 to 5 and rows 1 to 4, with the pen on the border and the
// brush inside.
TEST(CanvasShapes, RectangleFrameAndFillUseExclusiveRightAndBottom) {
  TPic p(8, 6);
  p.Canvas.Brush->Color = clRed;
  p.Canvas.Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Art(p.Image), Lines({"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"}));

  TPic f(8, 6);
  // FrameRect takes its colour from the brush, not the pen, so the brush is black for the frame
  // and turns red for the fill. The fill ends before column 4, which leaves a white gap inside the
  // right edge.
  f.Canvas.Brush->Color = clBlack;
  f.Canvas.FrameRect(Rect(1, 1, 6, 5));
  f.Canvas.Brush->Color = clRed;
  f.Canvas.FillRect(Rect(2, 2, 4, 4));
  EXPECT_EQ(Art(f.Image), Lines({"........", ".#####..", ".#oo.#..", ".#oo.#..", ".#####..", "........"}));

  // Corners in any order give the same rectangle; a clear brush leaves the inside.
  TPic r(8, 6);
  r.Canvas.Brush->Style = bsClear;
  r.Canvas.Rectangle(6, 5, 1, 1);
  EXPECT_EQ(Art(r.Image), Lines({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}));
}

TEST(CanvasShapes, EllipseStaysInsideItsBoxAndTouchesEveryEdge) {
  // The boxes mix odd and even sizes with flat ones, down to a single column, where rounding
  // errors in an ellipse show first.
  struct { int l, t, r, b; } boxes[] = {{2, 2, 12, 9}, {1, 1, 4, 4}, {3, 0, 19, 3}, {0, 0, 1, 6}, {5, 5, 16, 16}};
  for (const auto& c : boxes) {
    TPic p(20, 17);
    p.Canvas.Brush->Color = clRed;
    p.Canvas.Ellipse(c.l, c.t, c.r, c.b);
    TRect bounds;
    CountNotWhite(p.Image, &bounds);
    EXPECT_EQ(bounds, Rect(c.l, c.t, c.r, c.b)) << c.l << "," << c.t << "," << c.r << "," << c.b;
    // Mirror symmetric in both directions.
    for (int y = c.t; y < c.b; ++y)
      for (int x = c.l; x < c.r; ++x) {
        // With exclusive edges the mirror of x is l + r - 1 - x: for l = 2 and r = 12, column 2
        // pairs with column 11.
        EXPECT_EQ(p.Image.pixel(x, y), p.Image.pixel(c.l + c.r - 1 - x, y));
        EXPECT_EQ(p.Image.pixel(x, y), p.Image.pixel(x, c.t + c.b - 1 - y));
      }
  }
  TPic big(20, 17);
  big.Canvas.Brush->Color = clRed;
  big.Canvas.Ellipse(5, 5, 16, 16);
  EXPECT_EQ(big.Canvas.Pixel(10, 10), clRed);   // inside: brush
  EXPECT_EQ(big.Canvas.Pixel(5, 10), clBlack);  // left edge: pen
  EXPECT_EQ(big.Canvas.Pixel(5, 5), clWhite);   // corner of the box: outside
}

// The box is 21 wide, so its centre is pixel (10, 10). The last two points of Arc give directions
// from that centre, and swapping them selects the other part of the ellipse.
TEST(CanvasShapes, ArcRunsCounterClockwiseFromStartToEndRadial) {
  TPic p(21, 21);
  // From the radial towards +x (east) to the one towards -y (north): the upper right quarter.
  p.Canvas.Arc(0, 0, 21, 21, 20, 10, 10, 0);
  TRect b;
  ASSERT_GT(CountNotWhite(p.Image, &b), 10);
  EXPECT_GE(b.Left, 10);
  EXPECT_LE(b.Bottom, 11);
  EXPECT_EQ(p.Canvas.Pixel(20, 10), clBlack);
  EXPECT_EQ(p.Canvas.Pixel(10, 0), clBlack);
  // The other way round is the remaining three quarters, and nothing is filled.
  TPic q(21, 21);
  q.Canvas.Arc(0, 0, 21, 21, 10, 0, 20, 10);
  EXPECT_EQ(q.Canvas.Pixel(0, 10), clBlack);
  EXPECT_EQ(q.Canvas.Pixel(10, 20), clBlack);
  // (17, 3) lies about 9.9 from the centre, so it is on the circle but in the quarter that this
  // arc must leave out.
  EXPECT_EQ(q.Canvas.Pixel(17, 3), clWhite);
  EXPECT_EQ(q.Canvas.Pixel(10, 10), clWhite);
}

// Vertices are real points here, so column 5 and row 4 are drawn, unlike the right and bottom of
// Rectangle. The list does not repeat its first point; the closing edge on the left comes from
// Polygon itself.
TEST(CanvasShapes, PolygonIsClosedFilledAndDrawsEveryVertex) {
  TPic p(7, 6);
  p.Canvas.Brush->Color = clRed;
  const TPoint pts[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  p.Canvas.Polygon(pts, 4);
  EXPECT_EQ(Art(p.Image), Lines({".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}));
}

// Both modes undo themselves when the same figure is drawn again: (d ^ p) ^ p is d, and the two
// inversions of not-xor cancel. For d = 53 and p = 255, xor gives 202 and then 53 again. This
// needs both passes to touch the same pixels, so a shape that draws lines by LineTo begins with
// its own MoveTo.
TEST(CanvasPenModes, NotXorAndXorTwiceRestoreThePicture) {
  struct TShape {
    const char* Name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*Draw)(TCanvas&);
  } shapes[] = {
      {"lines", [](TCanvas& c) { c.MoveTo(1, 1); c.LineTo(30, 17); c.LineTo(3, 20); c.LineTo(3, 2); }},
      {"polyline", [](TCanvas& c) { const TPoint p[] = {{0, 0}, {20, 5}, {20, 20}, {0, 0}}; c.Polyline(p, 4); }},
      {"rectangle", [](TCanvas& c) { c.Rectangle(2, 3, 25, 19); }},
      {"thin rectangle", [](TCanvas& c) { c.Rectangle(2, 3, 3, 19); }},
      {"ellipse", [](TCanvas& c) { c.Ellipse(1, 1, 30, 22); }},
      {"arc", [](TCanvas& c) { c.Arc(1, 1, 30, 22, 30, 0, 0, 22); }},
      {"polygon", [](TCanvas& c) { const TPoint p[] = {{3, 3}, {28, 6}, {10, 20}}; c.Polygon(p, 3); }},
      {"wide line", [](TCanvas& c) { c.Pen->Width = 4; c.MoveTo(2, 2); c.LineTo(25, 18); }},
      {"dashed", [](TCanvas& c) { c.Pen->Style = psDashDot; c.MoveTo(0, 10); c.LineTo(31, 12); }},
  };
  for (TPenMode mode : {pmNotXor, pmXor}) {
    for (const TShape& s : shapes) {
      QImage img = Gradient(32, 24);
      const QImage original = img.copy();
      // A new canvas for each shape keeps the pen width or style that one shape sets from reaching
      // the next.
      TCanvas canvas(&img);
      canvas.Pen->Mode = mode;
      canvas.Pen->Color = clLime;
      canvas.Brush->Color = clBlue;
      s.Draw(canvas);
      // Without this check a figure that drew nothing at all would pass the restore test.
      EXPECT_NE(img, original) << s.Name;
      s.Draw(canvas);
      EXPECT_EQ(img, original) << s.Name << " mode " << int(mode);
    }
  }
}

// White is level 255, and not-xor with black gives ~(255 ^ 0) = 0; the second pass gives ~(0 ^ 0)
// = 255. The line runs to x = 16, one past the picture, so that the last column is included.
TEST(CanvasPenModes, NotXorOnAGreyBitmapWorksOnLevels) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf8bit);
  bmp.SetSize(16, 8);
  TCanvas* c = bmp.Canvas();
  c->Pen->Mode = pmNotXor;
  c->Pen->Color = clBlack;  // not-xor with black inverts
  c->MoveTo(0, 3);
  c->LineTo(16, 3);
  EXPECT_EQ(c->Pixel(5, 3), clBlack);
  EXPECT_EQ(c->Pixel(5, 2), clWhite);
  c->MoveTo(0, 3);
  c->LineTo(16, 3);
  EXPECT_EQ(c->Pixel(5, 3), clWhite);
}

TEST(CanvasText, CjkTextLandsInItsCellWithRealGlyphs) {
  TPic p(120, 60);
  // A negative height gives the character height in pixels without the extra leading, so the text
  // cell is at least 24 high.
  p.Canvas.Font->SetHeight(-24);
  p.Canvas.Brush->Style = bsClear;
  const std::string text = "中文";
  const int w = p.Canvas.TextWidth(text), h = p.Canvas.TextHeight(text);
  ASSERT_GT(w, 30);
  ASSERT_GE(h, 24);
  p.Canvas.TextOut(10, 12, text);
  TRect b;
  ASSERT_GT(CountNotWhite(p.Image, &b), 40);
  EXPECT_GE(b.Left, 10);
  EXPECT_GE(b.Top, 12);
  EXPECT_LE(b.Right, 10 + w);
  EXPECT_LE(b.Bottom, 12 + h);
  // TextOut leaves the pen at the right end of the text, at the same y as the start.
  EXPECT_EQ(p.Canvas.PenPos(), TPoint(10 + w, 12));

  // Two different characters give different pictures (no missing-glyph boxes).
  TPic a(40, 40), c(40, 40);
  for (TPic* q : {&a, &c}) q->Canvas.Font->SetHeight(-24);
  a.Canvas.TextOut(4, 4, "中");
  c.Canvas.TextOut(4, 4, "文");
  EXPECT_NE(a.Image, c.Image);
}

TEST(CanvasText, AlignmentFlagsPlaceTheCellAroundThePoint) {
  // The four numbers are multiples of the text width and height. For TA_RIGHT | TA_BOTTOM, the
  // values -1, 0, -1, 0 give a cell from (100 - w, 50 - h) to (100, 50).
  struct { unsigned Align; int DxMin, DxMax, DyMin, DyMax; } cases[] = {
      // Offsets of the drawn pixels from the reference point, in text widths / heights.
      {TA_LEFT | TA_TOP, 0, 1, 0, 1},
      {TA_RIGHT | TA_TOP, -1, 0, 0, 1},
      {TA_RIGHT | TA_BOTTOM, -1, 0, -1, 0},
  };
  for (const auto& c : cases) {
    TPic p(200, 100);
    p.Canvas.Font->SetHeight(-16);
    p.Canvas.SetTextAlign(c.Align);
    const int w = p.Canvas.TextWidth("Meskora"), h = p.Canvas.TextHeight("Meskora");
    p.Canvas.Brush->Color = clRed;  // solid brush: the whole cell is painted
    p.Canvas.TextOut(100, 50, "Meskora");
    TRect b;
    CountNotWhite(p.Image, &b);
    EXPECT_EQ(b, Rect(100 + c.DxMin * w, 50 + c.DyMin * h, 100 + c.DxMax * w, 50 + c.DyMax * h))
        << c.Align;
  }
  TPic centred(200, 100);
  centred.Canvas.SetTextAlign(TA_CENTER | TA_BASELINE);
  centred.Canvas.Brush->Style = bsClear;
  centred.Canvas.TextOut(100, 50, "HH");
  TRect b;
  CountNotWhite(centred.Image, &b);
  EXPECT_LE(b.Bottom, 51);  // capitals sit on the baseline
  // The middle of the ink can differ a little from the middle of the cell, hence the tolerance of
  // 2.
  EXPECT_NEAR((b.Left + b.Right) / 2.0, 100, 2);
}

TEST(CanvasPixels, OutsideThePictureOrClipNothingHappens) {
  TPic p(10, 10);
  p.Canvas.SetPixel(3, 4, clRed);
  EXPECT_EQ(p.Canvas.Pixel(3, 4), clRed);
  p.Canvas.SetPixel(-1, 4, clRed);
  // x = 10 is one past the row; an unchecked write could land in the next row, which the count of
  // 1 below would reveal.
  p.Canvas.SetPixel(10, 0, clRed);
  EXPECT_EQ(p.Canvas.Pixel(-1, 4), CLR_INVALID);
  EXPECT_EQ(p.Canvas.Pixel(10, 0), CLR_INVALID);
  EXPECT_EQ(CountNotWhite(p.Image), 1);

  EXPECT_EQ(p.Canvas.ClipRect(), Rect(0, 0, 10, 10));
  p.Canvas.SetClipRect(Rect(2, 2, 20, 5));
  // The clip is cut to the picture, so a right edge of 20 becomes 10.
  EXPECT_EQ(p.Canvas.ClipRect(), Rect(2, 2, 10, 5));
  p.Canvas.Brush->Color = clBlack;
  p.Canvas.FillRect(Rect(-5, -5, 50, 50));
  TRect b;
  // The clip is 8 columns by 3 rows, or 24 pixels. The red pixel at (3, 4) lies inside it and is
  // painted over, so it adds nothing to the count.
  EXPECT_EQ(CountNotWhite(p.Image, &b), 8 * 3);
  EXPECT_EQ(b, Rect(2, 2, 10, 5));

  // A canvas without a picture accepts drawing calls and ignores them.
  TCanvas unbound;
  unbound.Rectangle(0, 0, 5, 5);
  unbound.TextOut(0, 0, "x");
  EXPECT_EQ(unbound.Pixel(0, 0), CLR_INVALID);
}

TEST(CanvasPixels, HugeFiguresAreClippedNotWalked) {
  // Figures reaching far outside the picture draw only their visible part.
  TPic p(20, 10);
  // The distance is 4,000,000,000, more than a 32-bit int can hold, so the differences need wider
  // arithmetic as well as clipping.
  p.Canvas.MoveTo(-2000000000, 5);
  p.Canvas.LineTo(2000000000, 5);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(p.Canvas.Pixel(x, 5), clBlack) << x;
  EXPECT_EQ(CountNotWhite(p.Image), 20);
  p.Canvas.MoveTo(2000000000, -2000000000);
  p.Canvas.LineTo(-2000000000, 2000000000);  // passes through (0, 0)
  EXPECT_EQ(p.Canvas.Pixel(0, 0), clBlack);
  EXPECT_EQ(p.Canvas.Pixel(1, 1), clWhite);

  TPic q(20, 10);
  q.Canvas.Brush->Color = clRed;
  q.Canvas.Ellipse(-1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_EQ(q.Canvas.Pixel(3, 3), clRed);
  q.Canvas.Brush->Color = clBlue;
  q.Canvas.Rectangle(-1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_EQ(q.Canvas.Pixel(3, 3), clBlue);
  q.Canvas.Brush->Color = clBlack;
  // All four sides of this frame lie outside the picture, so the black brush must not change a
  // visible pixel.
  q.Canvas.FrameRect(Rect(-1000000000, -1000000000, 1000000000, 1000000000));
  // Equal start and end points mean the whole ellipse. Its top is at x = 0, y = 0, and it is so
  // wide that it is still in row 0 at x = 10.
  q.Canvas.Arc(-1000000000, 0, 1000000000, 5000, 0, 0, 0, 0);
  EXPECT_EQ(q.Canvas.Pixel(3, 3), clBlue);
  EXPECT_EQ(q.Canvas.Pixel(10, 0), clBlack);  // top of the arc
}

TEST(CanvasCopy, CopyRectStretchesAndCopiesWithinOnePicture) {
  TPic src(2, 2);
  src.Canvas.SetPixel(0, 0, clRed);
  src.Canvas.SetPixel(1, 1, clBlue);
  TPic dst(6, 4);
  // A 2 x 2 source on a 4 x 4 target turns each pixel into a 2 x 2 block, with no blending between
  // neighbours.
  dst.Canvas.CopyRect(Rect(1, 0, 5, 4), &src.Canvas, Rect(0, 0, 2, 2));
  EXPECT_EQ(Art(dst.Image), Lines({".oo...", ".oo...", "...oo.", "...oo."}));
  EXPECT_EQ(dst.Canvas.Pixel(2, 1), clRed);
  EXPECT_EQ(dst.Canvas.Pixel(4, 3), clBlue);

  // Overlapping copy inside one picture reads the picture as it was.
  TPic row(6, 1);
  for (int x = 0; x < 3; ++x) row.Canvas.SetPixel(x, 0, RGB(std::uint8_t(x + 1), 0, 0));
  // The values 1, 2, 3 move one pixel to the right. Copying from left to right straight from the
  // live picture would spread the 1 over all three targets.
  row.Canvas.CopyRect(Rect(1, 0, 4, 1), &row.Canvas, Rect(0, 0, 3, 1));
  EXPECT_EQ(row.Canvas.Pixel(1, 0), RGB(1, 0, 0));
  EXPECT_EQ(row.Canvas.Pixel(2, 0), RGB(2, 0, 0));
  EXPECT_EQ(row.Canvas.Pixel(3, 0), RGB(3, 0, 0));
}

TEST(CanvasCopy, DrawAndStretchDrawABitmap) {
  TBitmap bmp;
  bmp.SetSize(2, 1);
  bmp.Canvas()->SetPixel(0, 0, clRed);
  bmp.Canvas()->SetPixel(1, 0, clBlack);
  TPic p(8, 4);
  p.Canvas.Draw(3, 2, &bmp);
  EXPECT_EQ(p.Canvas.Pixel(3, 2), clRed);
  EXPECT_EQ(p.Canvas.Pixel(4, 2), clBlack);
  EXPECT_EQ(CountNotWhite(p.Image), 2);
  TPic s(8, 4);
  // Each of the two source pixels covers 8 / 2 = 4 columns and all four rows.
  s.Canvas.StretchDraw(Rect(0, 0, 8, 4), &bmp);
  EXPECT_EQ(Art(s.Image), Lines({"oooo####", "oooo####", "oooo####", "oooo####"}));
}

// Size is in points and height in pixels at 96 per inch, with the opposite sign: 12 * 96 / 72 = 16
// gives -16, and 20 * 72 / 96 gives 15. The default of 8 points is 10.67 pixels, rounded to 11.
TEST(CanvasFont, SizeAndHeightFollowEachOther) {
  TFont f;
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  f.SetHeight(-20);
  EXPECT_EQ(f.Size(), 15);
  f.Style << fsBold << fsItalic;
  EXPECT_TRUE(f.ToQFont().bold());
  EXPECT_TRUE(f.ToQFont().italic());
  EXPECT_EQ(f.ToQFont().pixelSize(), 20);
}
