/*
 * Checks a drawing layer that turns world points into pixels, through a 3D view or a table, and
 * draws there on a canvas. The tests draw into pictures in memory, then either probe single pixels
 * and bounding boxes or compare the whole picture with one whose texts were put directly at the
 * expected pixels. In the unit view world (x, y) lands on pixel (x, 99 - y), which is where the
 * pixel numbers of the drawing tests come from. Canvas, view and table are held by pointer, so
 * they have to be alive whenever the layer uses them.
 */
#include "core/draw/worldcanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "core/tests/unit_view.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/dib.h"

namespace {

// A white picture with a canvas on it.
struct TPicture {
  explicit TPicture(int w = 120, int h = 100) : Image(w, h, QImage::Format_RGB32) {
    // A new QImage has uninitialised pixels; the white ground keeps stray colours out of BoxOf and
    // the pixel probes.
    Image.fill(Qt::white);
  }
  // Image is declared before Canvas because members are built in that order and Canvas takes its
  // address.
  QImage Image;
  TCanvas Canvas{&Image};

  TColor At(int x, int y) { return Canvas.Pixel(x, y); }
  // Bounding box of the pixels of one colour; Left > Right when there are none.
  TRect BoxOf(TColor c) {
    // The box starts inside out, so the first match sets all four sides. With no match Left stays
    // INT_MAX, which the tests read as nothing drawn. Right and Bottom are the last matching
    // pixels, not one past them.
    TRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (At(x, y) == c) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x);
          r.Bottom = std::max(r.Bottom, y);
        }
    return r;
  }
};

TEST(WorldCanvasMapping, ThroughAViewInTheCentrePlane) {
  TG3DMat v;
  v.SetScreenRect(0, 0, 299, 199);
  v.SetRange(TPoint3D(-5, -5, 2), TPoint3D(5, 5, 8));
  // In a turned view the depth of a point also moves its pixel, so a wrong depth for the 2D points
  // would show.
  v.SetRotation(30, 0, -60);
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, &v);
  const TPoint2D flat[] = {{0, 0}, {1.5f, -2.5f}, {-4, 3}};
  for (const auto& p : flat) {
    TPoint a, b;
    wc.ToScreen(p, a);
    v.ProjectPoint(TPoint3D(p.x, p.y, v.Center.z), b);  // 2D points lie at the centre's depth
    EXPECT_EQ(a, b);
    // A 3D point keeps its own depth, here 7, instead of taking the centre's.
    wc.ToScreen(TPoint3D(p.x, p.y, 7), a);
    v.ProjectPoint(TPoint3D(p.x, p.y, 7), b);
    EXPECT_EQ(a, b);
  }
}

struct TTableCase {
  float wx, wy;
  TPoint expected;
};

// Table px = wx + 0.9, py = 2*wy - 0.5: the pixels are truncated toward zero.
const TTableCase kTableCases[] = {
    {3.0f, 0.0f, {3, 0}},      // 3.9 -> 3, -0.5 -> 0
    {-1.0f, 2.0f, {0, 3}},     // -0.1 -> 0, 3.5 -> 3
    {-2.0f, -1.0f, {-1, -2}},  // -1.1 -> -1, -2.5 -> -2
    {10.0f, 10.0f, {10, 19}},
};

TEST(WorldCanvasMapping, ThroughATableTruncatesTowardZeroWhateverTheTableAnswers) {
  // The table's return value is varied because the mapping has to use the pixel it delivers
  // whether it answers 1 or 0.
  for (int result : {1, 0}) {
    // The first three numbers give px = 1 * wx + 0 * wy + 0.9, the next three give py = 0 * wx + 2
    // * wy - 0.5.
    TAffineImgTab table(1, 0, 0.9f, 0, 2, -0.5f, result);
    TWorldCanvas wc(nullptr, &table);
    for (const auto& c : kTableCases) {
      // 77 is none of the expected values, so a call that leaves its output alone cannot pass.
      TPoint a(77, 77), b(77, 77);
      wc.ToScreen(TPoint2D(c.wx, c.wy), a);
      // A table knows no depth: z = 123 must not change the pixel.
      wc.ToScreen(TPoint3D(c.wx, c.wy, 123), b);
      EXPECT_EQ(a, c.expected) << c.wx << "," << c.wy;
      EXPECT_EQ(b, c.expected) << c.wx << "," << c.wy;
    }
    // Four points through two overloads make 8, so each mapping asks the table exactly once.
    EXPECT_EQ(table.Calls, 8);
  }
}

TEST(WorldCanvasMapping, ANullViewFallsBackToTheTable) {
  TAffineImgTab table(1, 0, 5, 0, 1, 5);
  // The cast selects the constructor that takes a view; a bare nullptr could stand for a table
  // just as well.
  TWorldCanvas wc(nullptr, static_cast<TG3DMat*>(nullptr));
  // With no view the table decides: (1 + 5, 1 + 5) = (6, 6).
  wc.Table = &table;
  TPoint p;
  wc.ToScreen(TPoint2D(1, 1), p);
  EXPECT_EQ(p, TPoint(6, 6));
}

TEST(WorldCanvasMapping, WithoutAMappingPointsStayWhereTheCallerSetThem) {
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, static_cast<TG3DMat*>(nullptr));
  TPoint p(4, 5);
  wc.ToScreen(TPoint3D(30, 40, 0), p);
  EXPECT_EQ(p, TPoint(4, 5));
  wc.ToScreen(TPoint2D(30, 40), p);
  EXPECT_EQ(p, TPoint(4, 5));
  // Drawing operations preset (0, 0).
  wc.MoveTo(TPoint2D(30, 40));
  EXPECT_EQ(pic.Canvas.PenPos(), TPoint(0, 0));

  // Without a view the queries differ: GetRange leaves its arguments as they were, while GetWorld
  // overwrites them with zeros and GetCenter returns the origin.
  TPoint3D lo(1, 2, 3), hi(4, 5, 6);
  wc.GetRange(lo, hi);
  EXPECT_EQ(lo.x, 1);
  EXPECT_EQ(hi.z, 6);
  const TPoint3D c = wc.GetCenter();
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.z, 0);
  TPoint2D o(9, 9), s(9, 9);
  wc.GetWorld(o, s);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(wc.GetScreenRect(), TRect());
}

TEST(WorldCanvasMapping, ViewQueriesPassThrough) {
  TG3DMat v = UnitView();
  v.SetScreenRect(5, 6, 105, 106);
  v.SetWorldRect(0, 0, 100, 100);
  TWorldCanvas wc(nullptr, &v);
  EXPECT_EQ(wc.GetScreenRect(), TRect(5, 6, 105, 106));
  TPoint2D o, s;
  wc.GetWorld(o, s);
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(wc.GetCenter().x, 50);
  // A context on another's canvas.
  TPicture pic;
  TWorldCanvas first(&pic.Canvas, static_cast<TG3DMat*>(nullptr));
  TWorldCanvas second(first, &v);
  EXPECT_EQ(second.Canvas, &pic.Canvas);
  EXPECT_EQ(second.View, &v);
  TPicture other;
  // SetCanvas returns the object itself, so calls can be chained.
  EXPECT_EQ(&second.SetCanvas(&other.Canvas), &second);
  EXPECT_EQ(second.Canvas, &other.Canvas);
}

TEST(WorldCanvasDrawing, LinesGoThroughTheMapping) {
  TG3DMat v = UnitView();
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, &v);
  wc.SetPen(mTPen(clRed, 0, psSolid));
  wc.MoveTo(TPoint2D(10, 10));  // pixel (10, 89)
  wc.LineTo(TPoint3D(30, 10, 0));
  EXPECT_EQ(pic.Canvas.PenPos(), TPoint(30, 89));
  // The line stops one pixel short of its end: the pen rests at x = 30 but the last red pixel is
  // 29.
  EXPECT_EQ(pic.BoxOf(clRed), TRect(10, 89, 29, 89));
  // The TPoint and integer overloads take pixels and skip the mapping. Mapped as world points,
  // this line would run near the bottom, from y = 94 up to 84, and miss (50, 10).
  wc.MoveTo(TPoint(50, 5));
  wc.LineTo(50, 15);
  EXPECT_EQ(pic.At(50, 10), clRed);
}

TEST(WorldCanvasDrawing, SetPenAndSetBrushCopyTheRecords) {
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, static_cast<TG3DMat*>(nullptr));
  // The record is a temporary that is gone after this statement, so the values read below must
  // have been copied into the canvas's pen.
  wc.SetPen(mTPen(0x123456, 3, psDot));
  EXPECT_EQ(pic.Canvas.Pen->Color, 0x123456);
  EXPECT_EQ(pic.Canvas.Pen->Width, 3);
  EXPECT_EQ(pic.Canvas.Pen->Style, psDot);
  wc.SetBrush(TBrushSpec(0x00AA00, bsCross));
  EXPECT_EQ(pic.Canvas.Brush->Color, 0x00AA00);
  EXPECT_EQ(pic.Canvas.Brush->Style, bsCross);
}

// Half the size is an integer division that drops the fraction. Centred, a width of 5 starts at 40
// - 2 = 38 and ends before 43; a width of 6 starts at 37 and also ends before 43. A negative size
// runs the other way from the point, so -5 from a corner at 40 covers 35 to 39.
struct TEllipseCase {
  bool centred;
  int w, h;
  TRect box;  // pixels covered, inclusive
};

// Centre (or corner) at world (40, 59) = pixel (40, 40).
const TEllipseCase kEllipses[] = {
    {true, 5, 5, {38, 38, 42, 42}},     // 40 - 2 .. 40 + 3, right edge left out
    {true, -5, -5, {37, 37, 41, 41}},   // 40 + 2 .. 40 - 3
    {true, 6, 4, {37, 38, 42, 41}},
    {false, 5, 5, {40, 40, 44, 44}},
    {false, -5, 5, {35, 40, 39, 44}},
};

TEST(WorldCanvasDrawing, EllipsesArePixelSizedAroundTheWorldPoint) {
  for (const auto& c : kEllipses) {
    TG3DMat v = UnitView();
    TPicture pic;
    TWorldCanvas wc(&pic.Canvas, &v);
    // Pen and brush share one colour so that the box takes in both outline and filling.
    pic.Canvas.Pen->Color = clBlue;
    pic.Canvas.Brush->Color = clBlue;
    if (c.centred)
      wc.EllipseAt(TPoint2D(40, 59), c.w, c.h);
    else
      wc.Ellipse(TPoint2D(40, 59), c.w, c.h);
    EXPECT_EQ(pic.BoxOf(clBlue), c.box) << c.centred << " " << c.w << "x" << c.h;
  }
}

TEST(WorldCanvasDrawing, RectangleTakesThePenAndBrushGivenAndKeepsThem) {
  TG3DMat v = UnitView();
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, &v);
  TPen pen;
  pen.Color = clRed;
  pen.Width = 1;
  pen.Style = psSolid;
  TBrush brush;
  brush.Color = clLime;
  brush.Style = bsSolid;
  wc.Rectangle(TPoint2D(10, 89), TPoint2D(30, 69), &brush, &pen);  // pixels (10,10)-(30,30)
  EXPECT_EQ(pic.At(10, 20), clRed);
  EXPECT_EQ(pic.At(20, 10), clRed);
  EXPECT_EQ(pic.At(30, 20), clRed);  // a polygon draws every vertex
  EXPECT_EQ(pic.At(20, 20), clLime);
  EXPECT_EQ(pic.At(40, 40), clWhite);
  // The pen and brush passed in stay set on the canvas, so later drawing uses them until they are
  // changed.
  EXPECT_EQ(pic.Canvas.Pen->Color, clRed);
  EXPECT_EQ(pic.Canvas.Brush->Color, clLime);

  // Null pen and brush: the canvas's current ones.
  pic.Canvas.Pen->Color = clBlue;
  pic.Canvas.Brush->Color = clYellow;
  wc.Rectangle(TPoint2D(50, 49), TPoint2D(70, 29), nullptr, nullptr);  // (50,50)-(70,70)
  EXPECT_EQ(pic.At(50, 60), clBlue);
  EXPECT_EQ(pic.At(60, 60), clYellow);
}

TEST(WorldCanvasDrawing, PolygonFillsThroughEveryVertex) {
  TG3DMat v = UnitView();
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, &v);
  pic.Canvas.Pen->Color = clBlack;
  pic.Canvas.Brush->Color = clAqua;
  TMapArr<TPoint2D> pts;
  pts.Add(TPoint2D(10, 89));
  pts.Add(TPoint2D(60, 89));
  pts.Add(TPoint2D(10, 39));
  wc.Polygon(pts);
  // The corners are pixels (10, 10), (60, 10) and (10, 60), so the slanted side runs along x + y =
  // 70: (20, 20) lies inside and (50, 50) outside. The outline closes without repeating the first
  // point.
  EXPECT_EQ(pic.At(20, 20), clAqua);
  EXPECT_EQ(pic.At(60, 10), clBlack);
  EXPECT_EQ(pic.At(10, 60), clBlack);
  EXPECT_EQ(pic.At(50, 50), clWhite);
  // An empty list draws nothing.
  TPicture empty;
  TWorldCanvas wc2(&empty.Canvas, &v);
  TMapArr<TPoint2D> none;
  wc2.Polygon(none);
  EXPECT_EQ(empty.BoxOf(clBlack).Left, INT_MAX);
}

TEST(WorldCanvasText, TemporaryAlignmentIsRestored) {
  TG3DMat v = UnitView();
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, &v);
  // SetTextAlign returns the flags that were in force before, so the first call reports the
  // default and the second what the first one set.
  EXPECT_EQ(wc.SetTextAlign(TA_RIGHT), static_cast<int>(TA_LEFT | TA_TOP));
  EXPECT_EQ(wc.SetTextAlign(TA_CENTER), static_cast<int>(TA_RIGHT));
  pic.Canvas.Font->Color = clBlack;
  pic.Canvas.Brush->Style = bsClear;
  wc.TextOut(TPoint2D(50, 50), "Ab", TA_LEFT | TA_TOP);
  // The alignment passed to TextOut holds for that one text; the canvas is back at TA_CENTER
  // afterwards.
  EXPECT_EQ(pic.Canvas.TextAlign(), static_cast<unsigned>(TA_CENTER));
  // Left-top alignment: the text lies right of and below the point.
  const TRect box = pic.BoxOf(clBlack);
  // The point is pixel (50, 49), so the left bound allows one pixel of glyph overhang.
  EXPECT_GE(box.Left, 49);
  EXPECT_GE(box.Top, 49);
  EXPECT_LE(box.Right, 99);
}

TEST(WorldCanvasText, TextAtA3DPointUsesTheCanvasAlignment) {
  TG3DMat v = UnitView();
  TPicture a, b;
  TWorldCanvas wc(&a.Canvas, &v);
  for (TPicture* p : {&a, &b}) {
    p->Canvas.Font->Color = clBlack;
    p->Canvas.Brush->Style = bsClear;
    // Both canvases get a non-default alignment, so a TextOut that fell back to left-top would
    // give a different picture.
    p->Canvas.SetTextAlign(TA_RIGHT);
  }
  wc.TextOut(TPoint3D(60, 40, 0), "X1");
  ::TabbedTextOut(b.Canvas.Handle(), 60, 59, "X1", -1, 0, nullptr, 0);
  EXPECT_EQ(a.Image, b.Image);
  // Two blank pictures would also compare equal, so this makes sure a text was drawn.
  EXPECT_NE(a.BoxOf(clBlack).Left, INT_MAX);
}

// ------------------------------------------------------------- chart axes

// The chart view of the tests: window (0, 0, nx, 10) over the screen
// (20, 10, 20 + W, 110).
TG3DMat ChartView(int W, float w, float h) {
  TG3DMat v;
  // The plot is W pixels wide and 100 high, so one division measures W / nx across and 100 / ny
  // up.
  v.SetScreenRect(20, 10, 20 + W, 110);
  v.SetWorldBox(0, 0, w, h);
  return v;
}

// Ticks of the X axis that are labelled: their tick is twice as long.
std::set<int> LongXTicks(TPicture& pic, TWorldCanvas& wc, int nx, int tick) {
  std::set<int> out;
  TPoint2D o, s;
  wc.GetWorld(o, s);
  for (int k = 0; k <= nx; ++k) {
    TPoint p;
    wc.ToScreen(TPoint2D(o.x + k * (s.x / nx), o.y), p);
    // A short tick ends at tick pixels and a labelled one at twice that. With tick = 3 the probe 4
    // pixels below the axis is red only on a long one. The labels must have another colour, or
    // their pixels could count as ticks.
    if (pic.At(p.x, p.y + tick + 1) == clRed) out.insert(k);
  }
  return out;
}

// Label steps count from tick 0, so the last tick is labelled only when the step divides nx: for
// nx = 10 a step of 4 gives 0, 4 and 8. The number of divisions per step is an integer division,
// 10 / 4 = 2.
struct TAxisCase {
  int W, nx;
  std::set<int> labelled;
};

const TAxisCase kAxisCases[] = {
    {300, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // 300 / 10 = 30 > 20
    {150, 10, {0, 2, 4, 6, 8, 10}},                 // 15, then 150 / 5 = 30
    {300, 1, {0, 1}},
    {60, 10, {0, 4, 8}},  // 6, 12, 20 (not above), then 60 / (10 / 4) = 30
};

TEST(DrawAxes, LabelsEveryIthTickSoLabelsStandMoreThan20PixelsApart) {
  for (const auto& c : kAxisCases) {
    TG3DMat v = ChartView(c.W, static_cast<float>(c.nx), 10);
    // The extra 60 pixels leave room around the plot for ticks and labels; it starts at x = 20,
    // which leaves 40 on the right.
    TPicture pic(c.W + 60, 160);
    TWorldCanvas wc(&pic.Canvas, &v);
    pic.Canvas.Pen->Color = clRed;
    pic.Canvas.Font->Color = clBlue;
    pic.Canvas.Brush->Style = bsClear;
    wc.DrawAxes(c.nx, 5, 3, 0, 1);
    EXPECT_EQ(LongXTicks(pic, wc, c.nx, 3), c.labelled) << "W " << c.W << " nx " << c.nx;
    // The frame closes on the window's corners.
    TPoint lo, hi;
    wc.ToScreen(TPoint2D(0, 0), lo);
    wc.ToScreen(TPoint2D(static_cast<float>(c.nx), 10), hi);
    EXPECT_EQ(pic.At((lo.x + hi.x) / 2, lo.y), clRed);
    EXPECT_EQ(pic.At((lo.x + hi.x) / 2, hi.y), clRed);
    EXPECT_EQ(pic.At(hi.x, (lo.y + hi.y) / 2), clRed);
    EXPECT_EQ(pic.At(lo.x, (lo.y + hi.y) / 2), clRed);
  }
}

// Draws the expected texts alone, at pixels, for comparison.
void DrawTexts(TCanvas& c, const std::vector<std::pair<TPoint, std::string>>& texts,
               unsigned align) {
  // The alignment is set on the device context itself and put back afterwards, so one batch of
  // texts does not affect the next.
  const unsigned old = ::SetTextAlign(c.Handle(), align);
  for (const auto& t : texts) ::TabbedTextOut(c.Handle(), t.first.x, t.first.y, t.second.c_str(), -1, 0, nullptr, 0);
  ::SetTextAlign(c.Handle(), old);
}

TEST(DrawAxes, LabelsAreFixedPointValuesAtTheTickEnds) {
  // Window (0, 0, 2, 10) on 300 x 100 pixels; nx = 2, ny = 5, tick 4.
  TG3DMat v = ChartView(300, 2, 10);
  TPicture got(400, 160), want(400, 160);
  for (TPicture* p : {&got, &want}) {
    p->Canvas.Pen->Style = psClear;  // texts only
    p->Canvas.Font->Color = clBlack;
    p->Canvas.Brush->Style = bsClear;
  }
  TWorldCanvas wc(&got.Canvas, &v);
  // The last two arguments are the decimals of the X and the Y labels: one gives "1.0", two give
  // "2.00".
  wc.DrawAxes(2, 5, 4, 1, 2);

  std::vector<std::pair<TPoint, std::string>> left, bottom;
  // 100 / 5 = 20 > 16: every Y tick labelled, at 2 * tick left of the axis.
  const char* ys[] = {"0.00", "2.00", "4.00", "6.00", "8.00", "10.00"};
  for (int k = 0; k <= 5; ++k) {
    TPoint p;
    wc.ToScreen(TPoint2D(0, 2.0f * k), p);
    left.push_back({TPoint(p.x - 8, p.y), ys[k]});
  }
  const char* xs[] = {"0.0", "1.0", "2.0"};
  for (int k = 0; k <= 2; ++k) {
    TPoint p;
    wc.ToScreen(TPoint2D(1.0f * k, 0), p);
    // X labels begin at the tick's own x and only one tick length below the axis, so they stand
    // beside the long tick, not under it.
    bottom.push_back({TPoint(p.x, p.y + 4), xs[k]});
  }
  DrawTexts(want.Canvas, left, TA_RIGHT | TA_TOP);
  DrawTexts(want.Canvas, bottom, TA_LEFT | TA_TOP);
  EXPECT_TRUE(got.Image == want.Image);
  // The axes set their own alignments for the labels and must put the canvas's back.
  EXPECT_EQ(got.Canvas.TextAlign(), static_cast<unsigned>(TA_LEFT | TA_TOP));
}

TEST(DrawPercentAxes, RightAxisRunsFrom0To100PercentAndCategoriesAreCentred) {
  // Three categories in the box (0.5, 0, 3.5, 40), four divisions of 10.
  TG3DMat v;
  v.SetScreenRect(40, 10, 340, 110);
  // Limits half a unit outside 1 and 3 put each category in the middle of a slot one unit wide.
  v.SetWorldBox(0.5f, 0, 3.5f, 40);
  TPicture got(420, 160), want(420, 160);
  for (TPicture* p : {&got, &want}) {
    p->Canvas.Pen->Style = psClear;
    p->Canvas.Font->Color = clBlack;
    p->Canvas.Brush->Style = bsClear;
  }
  TWorldCanvas wc(&got.Canvas, &v);
  std::string names[] = {"A", "B", "C"};
  // The labels are pointers into the strings of names, which must stay alive and unchanged until
  // the axes are drawn.
  char* labels[] = {names[0].data(), names[1].data(), names[2].data()};
  wc.DrawPercentAxes(3, labels, 4, 6, 0, 0);

  std::vector<std::pair<TPoint, std::string>> left, right, bottom;
  const char* counts[] = {"0", "10", "20", "30", "40"};
  const char* percents[] = {"0%", "25%", "50%", "75%", "100%"};
  for (int k = 0; k <= 4; ++k) {
    TPoint p, q;
    wc.ToScreen(TPoint2D(0.5f, 10.0f * k), p);
    wc.ToScreen(TPoint2D(3.5f, 10.0f * k), q);
    // Labels of both vertical axes stand two tick lengths, 2 * 6 = 12, outside the frame. One
    // division is 40 / 4 = 10 on the left and 100 / 4 = 25% on the right.
    left.push_back({TPoint(p.x - 12, p.y), counts[k]});
    right.push_back({TPoint(q.x + 12, q.y), percents[k]});
  }
  // 300 / 3 = 100 > 16: every category labelled.
  for (int k = 0; k < 3; ++k) {
    TPoint p;
    wc.ToScreen(TPoint2D(k + 1.0f, 0), p);
    bottom.push_back({TPoint(p.x, p.y + 6), names[k]});
  }
  DrawTexts(want.Canvas, left, TA_RIGHT | TA_TOP);
  DrawTexts(want.Canvas, right, TA_LEFT | TA_TOP);
  DrawTexts(want.Canvas, bottom, TA_CENTER | TA_TOP);
  EXPECT_TRUE(got.Image == want.Image);
}

TEST(DrawPercentAxes, WideLabelsThinTheCategoryLabels) {
  // 10 categories on 300 pixels with 3-character labels: 300 / 10 = 30 is not
  // above 64, 300 / 5 = 60 neither, 300 / 3 = 100 is: every third is labelled.
  TG3DMat v;
  v.SetScreenRect(40, 10, 340, 110);
  v.SetWorldBox(0.5f, 0, 10.5f, 100);
  TPicture pic(420, 160);
  pic.Canvas.Pen->Color = clRed;
  pic.Canvas.Font->Color = clBlue;
  pic.Canvas.Brush->Style = bsClear;
  TWorldCanvas wc(&pic.Canvas, &v);
  std::vector<std::string> names(10, "abc");
  std::vector<char*> labels;
  // The pointers are taken only after names has its final size, since growing the vector would
  // move the strings.
  for (auto& n : names) labels.push_back(n.data());
  wc.DrawPercentAxes(10, labels.data(), 5, 4, 3, 0);
  std::set<int> labelled;
  for (int k = 0; k < 10; ++k) {
    TPoint p;
    wc.ToScreen(TPoint2D(k + 1.0f, 0), p);
    // With tick = 4 the probe at 5 lies beyond a short tick but within a long one. Category k sits
    // at world x = k + 1.
    if (pic.At(p.x, p.y + 5) == clRed) labelled.insert(k);
  }
  EXPECT_EQ(labelled, (std::set<int>{0, 3, 6, 9}));
}

}  // namespace

namespace {
// A point far outside a zoomed view gives a pixel that the drawing code can
// still offset without overflow.
TEST(WorldCanvasDrawing, FarPointsAreHeldInRange) {
  TG3DMat v = UnitView();
  v.SetWorldRect(0, 0, 1e-3f, 1e-3f);  // 100,000 pixels per unit
  TPicture pic;
  TWorldCanvas wc(&pic.Canvas, &v);
  pic.Canvas.Pen->Color = clRed;
  // 1e9 units at 100,000 pixels each make 1e14, far beyond an int, so both coordinates are held at
  // the limit. Pixel y grows downwards, so the negative world y ends at the positive limit.
  wc.MoveTo(TPoint2D(1e9f, -1e9f));
  EXPECT_EQ(pic.Canvas.PenPos(), TPoint(MaxPixelCoord, MaxPixelCoord));
  wc.MoveTo(TPoint3D(-1e9f, 1e9f, 0));
  EXPECT_EQ(pic.Canvas.PenPos(), TPoint(-MaxPixelCoord, -MaxPixelCoord));
  // The ellipses add their size to the held coordinate, so the limit has to leave room below
  // INT_MAX.
  wc.EllipseAt(TPoint2D(1e9f, 1e9f), 5, 5);
  wc.Ellipse(TPoint2D(1e9f, -1e9f), 5, 5);
  EXPECT_EQ(pic.BoxOf(clRed).Left, INT_MAX);  // nothing on the picture
}
}  // namespace
