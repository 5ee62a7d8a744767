/*
 * Drives TImgView through its public calls and checks the picture, the world window and the pick
 * map that result. The fixture supplies image tables in tab, a feature document in obj and a
 * camera mapping in cam. Tests link the first two to a view, which renders once both are set, so
 * features added before the second link are in the first picture. Expected positions go from
 * camera pixel to world to screen and are compared with pixels read back. World y grows upward
 * while screen rows grow downward, so vertical signs flip between the two. The resolution field
 * state is tested without a view.
 */
#include "imaging/imgview.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

#include "core/image/imgpic.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"
#include "imaging/tests/view_test_base.h"

namespace {

using namespace view_test;

TEST_F(ImgViewTest, CalibratedPictureInWorldUnitsWithTheCircleOnItsEdge) {
  // Added before the links are set, so the first render already draws it; a feature added later
  // needs ShowDoc, Draw or AppendDraw to appear.
  TSLeastCircle* circle = AddCircle();
  double ex, ey;
  cam.ToWorld(kCx, kCy, ex, ey);
  ASSERT_NEAR(circle->Centre.x, ex, 1e-3);
  ASSERT_NEAR(circle->Radius, kR * cam.Res, 1e-3);

  TImgView v;
  v.SetViewSize(800, 600);
  v.SetTabVcl(&tab);
  EXPECT_EQ(v.GetImg(), nullptr) << "nothing is rendered before both links are set";
  v.SetObjVcl(&obj);
  ASSERT_NE(v.GetImg(), nullptr);
  EXPECT_EQ(v.GetImg()->GetWidth(), 800);
  // The window is the tables' range, recentred to the view's proportions.
  const mTRect all = tab.GetImgTabs().WorldRange();
  EXPECT_LE(v.WorldMinX, all.left + 1e-3);
  EXPECT_GE(v.WorldMaxX, all.right - 1e-3);
  // World units per pixel must agree in x and y, otherwise the circle would be drawn as an
  // ellipse. Fitting the range to 800 by 600 can therefore only widen the window, never stretch
  // the picture.
  EXPECT_NEAR((v.WorldMaxX - v.WorldMinX) / 800, v.GetResolution(), 1e-6);
  EXPECT_NEAR((v.WorldMaxY - v.WorldMinY) / 600, v.GetResolution(), 1e-6);

  // Dark inside the disk, light outside, the circle's pen on its edge all
  // the way round (between the measured points, which are marked apart).
  const TPoint c = ScreenOfCamera(v, kCx, kCy);
  EXPECT_LT(Grey(Px(v, c.x, c.y)), 60);
  for (int k = 0; k < 36; ++k) {
    SCOPED_TRACE(k);
    // The half step samples at 5, 15, up to 355 degrees, midway between the multiples of 10.
    const double a = 2 * std::numbers::pi * (k + 0.5) / 36;
    const TPoint on = ScreenOfCamera(v, kCx + kR * std::cos(a), kCy + kR * std::sin(a));
    EXPECT_TRUE(NearColour(v, on.x, on.y, Blue(), 1));
    // Ten camera pixels to either side keep the grey samples clear of both the pen and the blurred
    // or rounded edge.
    const TPoint in = ScreenOfCamera(v, kCx + (kR - 10) * std::cos(a), kCy + (kR - 10) * std::sin(a));
    const TPoint out = ScreenOfCamera(v, kCx + (kR + 10) * std::cos(a), kCy + (kR + 10) * std::sin(a));
    EXPECT_LT(Grey(Px(v, in.x, in.y)), 60);
    EXPECT_GT(Grey(Px(v, out.x, out.y)), 180);
  }
}

TEST_F(ImgViewTest, ConversionsRoundToTheNearestPixelAndBack) {
  TImgView v;
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  const float res = v.GetResolution();
  // The offset moves right and down by a fraction of a pixel: y is subtracted because world y
  // grows upward. At 0.4 the point still rounds to (100, 200), at 0.6 it rounds to (101, 201).
  for (float f : {0.0f, 0.4f, 0.6f}) {
    SCOPED_TRACE(f);
    const TPoint2D w = v.TScrTo2D(TPoint(100, 200));
    const TPoint p = v.T2DToScr(TPoint2D(w.x + f * res, w.y - f * res));
    EXPECT_EQ(p.x, f > 0.5f ? 101 : 100);
    EXPECT_EQ(p.y, f > 0.5f ? 201 : 200);
    int sx = 0, sy = 0;
    v.T2DToScr(w.x, w.y, &sx, &sy);
    EXPECT_EQ(sx, 100);
    EXPECT_EQ(sy, 200);
  }
  float wx = 0, wy = 0;
  // In a view 480 high the bottom row is 479, so pixel (0, 479) is the corner that holds the
  // smallest world x and y.
  v.TScrTo2D(0, 479, &wx, &wy);
  EXPECT_NEAR(wx, v.WorldMinX, 1e-4);
  EXPECT_NEAR(wy, v.WorldMinY, 1e-4);
}

TEST_F(ImgViewTest, GetAllRangeOfTablesAndFeatures) {
  struct {
    const char* what;
    bool tables, background;
    std::vector<TSolid*> (*make)();
    // In these world rectangles top is the smallest y and bottom the largest. A range without
    // extent in one direction is widened to a square: the vertical line at x = 3 is 10 high,
    // giving 3 - 5 = -2 to 3 + 5 = 8. A single point gets 1 on each side. With nothing linked the
    // range falls back to 640 by 480.
    mTRect expect;
  } cases[] = {
      {"neither", false, true, nullptr, mTRect(0, 0, 640, 480)},
      {"vertical line without background", true, false,
       [] { return std::vector<TSolid*>{new TSLine(TSPoint(3, 1, 0), TSPoint(3, 11, 0))}; },
       mTRect(-2, 1, 8, 11)},
      {"horizontal line", false, true,
       [] { return std::vector<TSolid*>{new TSLine(TSPoint(0, 2, 0), TSPoint(20, 2, 0))}; },
       mTRect(0, -8, 20, 12)},
      {"single point", false, true, [] { return std::vector<TSolid*>{new TSPoint(4, 5, 0)}; },
       mTRect(3, 4, 5, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before t and o, so it is destroyed after them: the view must cope with linked
    // components that go away first.
    TImgView v;
    TImgTabVcl t(nullptr);
    TSolidObjVcl o(nullptr);
    if (c.tables) v.SetTabVcl(&t);
    if (c.make) {
      for (TSolid* s : c.make()) o.GetObj()->Add(s);
      v.SetObjVcl(&o);
    }
    v.GetImgDoc()->DrawBackground = c.background;
    const mTRect r = v.GetAllRange();
    EXPECT_NEAR(r.left, c.expect.left, 1e-4);
    EXPECT_NEAR(r.top, c.expect.top, 1e-4);
    EXPECT_NEAR(r.right, c.expect.right, 1e-4);
    EXPECT_NEAR(r.bottom, c.expect.bottom, 1e-4);
  }
  // With the background the features widen the tables' range.
  TImgView v;
  // A lone point at 500 counts as 499 to 501, which is where the 501 on the right and bottom comes
  // from; the left edge stays that of the tables.
  obj.GetObj()->Add(new TSPoint(500, 500, 0));
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  const mTRect tables = tab.GetImgTabs().WorldRange(), r = v.GetAllRange();
  EXPECT_FLOAT_EQ(r.left, tables.left);
  EXPECT_FLOAT_EQ(r.right, 501);
  EXPECT_FLOAT_EQ(r.bottom, 501);
}

TEST_F(ImgViewTest, RectangleIsCutToTheViewAndOnlyTheLastSavedIsRestored) {
  TImgView v;
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  // TColor keeps red in its lowest byte, so 255 is pure red.
  const TColor red = TColor(255);
  const TColor under = Px(v, 620, 450);
  // The view is 640 by 480, so from (600, 400) only 640 - 600 = 40 columns and 480 - 400 = 80 rows
  // remain. The frame closes at (639, 479), and the inside is not filled.
  v.DrawRect(600, 400, 100, 100, true);
  // Framed from (600, 400), 40 wide and 80 high.
  EXPECT_EQ(Px(v, 600, 400), red);
  EXPECT_EQ(Px(v, 639, 479), red);
  EXPECT_EQ(Px(v, 620, 479), red);
  EXPECT_EQ(Px(v, 620, 450), under);
  EXPECT_EQ(v.GetImgDoc()->SavedW, 40);
  EXPECT_EQ(v.GetImgDoc()->SavedH, 80);

  const TColor first = Px(v, 10, 10), second = Px(v, 100, 100);
  v.DrawRect(10, 10, 20, 20, true);
  v.DrawRect(100, 100, 20, 20, true);  // the first saved one is dropped
  // There is one save slot. The second DrawRect replaced its content, so the frame at (10, 10)
  // stays in the picture, and the restore empties the slot.
  v.RestoreRect();
  EXPECT_EQ(Px(v, 100, 100), second);
  EXPECT_EQ(Px(v, 10, 10), red);
  EXPECT_EQ(v.GetImgDoc()->Saved, nullptr);
  EXPECT_EQ(Px(v, 10, 10), red) << "restoring again changes nothing";
  v.RestoreRect();
  EXPECT_EQ(Px(v, 10, 10), red);
  (void)first;
  // Too small: nothing drawn.
  const TColor before = Px(v, 300, 300);
  v.DrawRect(300, 300, 1, 50, false);
  EXPECT_EQ(Px(v, 300, 300), before);
}

TEST_F(ImgViewTest, CursorIsItsOwnEraserAndMarksAreRed) {
  TImgView v;
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  // copy() makes a deep copy, so later drawing on the bitmap cannot alter the reference pictures.
  auto snapshot = [&] { return v.Bitmap()->Handle()->Image().copy(); };
  const QImage clean = snapshot();
  float wx, wy;
  v.TScrTo2D(200, 150, &wx, &wy);
  v.DrawCursor(wx, wy);
  EXPECT_TRUE(v.GetImgDoc()->CursorShown);
  const TColor onLine = Px(v, 10, 150);
  const QRgb picture = clean.pixel(10, 150);
  // not-xor of green: ~(pen ^ picture) in every channel.
  EXPECT_EQ(GetRValue(onLine), 255 - qRed(picture));
  EXPECT_EQ(GetGValue(onLine), 255 - (0x80 ^ qGreen(picture)));
  EXPECT_EQ(GetBValue(onLine), 255 - qBlue(picture));
  EXPECT_EQ(Px(v, 10, 151), FromQ(clean.pixel(10, 151))) << "the line is one pixel wide";
  EXPECT_NE(Px(v, 200, 10), FromQ(clean.pixel(200, 10)));
  // Moving the cursor removes the old one.
  v.TScrTo2D(300, 250, &wx, &wy);
  v.DrawCursor(wx, wy);
  v.RestoreCursor();
  EXPECT_EQ(snapshot(), clean);
  // A redraw keeps a shown cursor.
  v.DrawCursor(wx, wy);
  const QImage withCursor = snapshot();
  // Because a second pass erases, the redraw has to put the cursor on the fresh picture exactly
  // once; twice would make it vanish while CursorShown still held.
  v.ShowDoc();
  EXPECT_EQ(snapshot(), withCursor);
  v.RestoreCursor();
  EXPECT_EQ(snapshot(), clean);

  v.DrawMark(50, 60);
  // The arms run from 5 before the centre to 4 after it, 45 to 54 across and 55 to 64 down.
  for (const TPoint p : {TPoint(45, 60), TPoint(54, 60), TPoint(50, 55), TPoint(50, 64)})
    EXPECT_EQ(Px(v, p.x, p.y), TColor(255));
  EXPECT_NE(Px(v, 55, 60), TColor(255)) << "line ends are left out";
  // The cursor's pen mode must not leak out, or the next ordinary drawing would be inverted
  // against the picture.
  EXPECT_EQ(v.Bitmap()->Canvas()->Pen->Mode, pmCopy);
}

TEST_F(ImgViewTest, PickMapFindsTheFeatureUnderTheClick) {
  TSLeastCircle* circle = AddCircle();
  TImgView v;
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  // Between two measured points (which are picked as themselves).
  const double a = 2 * std::numbers::pi * 0.5 / 36;
  const TPoint on = ScreenOfCamera(v, kCx + kR * std::cos(a), kCy + kR * std::sin(a));
  const TPoint inside = ScreenOfCamera(v, kCx + kR / 2, kCy), far = ScreenOfCamera(v, 100, 100);
  EXPECT_EQ(v.Select(on.x, on.y), nullptr) << "no map unless asked for";
  v.SetUseMap(true);
  // The map is filled while rendering, so a view that already shows its picture renders again
  // after the switch. The view w further down turns the map on before linking and needs no extra
  // call.
  v.ShowDoc();
  ASSERT_NE(v.GetSolidMap(), nullptr);
  // At 5 degrees the edge is almost vertical, so a step in x leads almost straight outward.
  EXPECT_EQ(v.Select(on.x + 1, on.y), circle);
  EXPECT_EQ(v.Select(on.x + 2, on.y), circle);  // a miss of two pixels outward
  EXPECT_EQ(v.Select(inside.x, inside.y), nullptr);
  EXPECT_EQ(v.Select(-5, -5), nullptr);
  // An appended feature enters the map at once.
  float wx, wy;
  World(100, 100, wx, wy);
  TSPoint* p = new TSPoint(wx, wy, 0);
  obj.GetObj()->Add(p);
  // Adding to the document alone does not touch the map; AppendDraw enters the new feature without
  // a full redraw.
  EXPECT_EQ(v.Select(far.x, far.y), nullptr);
  v.AppendDraw();
  EXPECT_EQ(v.Select(far.x, far.y), p);
  // A feature deleted from the document leaves the map.
  obj.Detach(1);
  EXPECT_EQ(v.Select(far.x, far.y), nullptr);
  // The document's component goes away: so does the map.
  {
    TImgView w;
    // On the heap so that it can be deleted while w still refers to it.
    auto* o = new TSolidObjVcl(nullptr);
    o->GetObj()->Add(new TSPoint(circle->Centre.x, circle->Centre.y, 0));
    w.SetUseMap(true);
    w.SetTabVcl(&tab);
    w.SetObjVcl(o);
    const TPoint c = w.T2DToScr(TPoint2D(circle->Centre.x, circle->Centre.y));
    EXPECT_NE(w.Select(c.x, c.y), nullptr);
    delete o;
    EXPECT_EQ(w.GetObjVcl(), nullptr);
    EXPECT_EQ(w.Select(c.x, c.y), nullptr);
    w.ShowDoc();
  }
}

TEST_F(ImgViewTest, DrawOfAFeatureByIndexOrLookUp) {
  TImgView v;
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  v.SetUseMap(true);
  v.ShowDoc();
  TSLeastCircle* circle = AddCircle();  // in the document, not yet drawn
  // This is 185 degrees, again midway between two multiples of 10.
  const double a = std::numbers::pi * (1 + 1.0 / 36);
  const TPoint on = ScreenOfCamera(v, kCx + kR * std::cos(a), kCy + kR * std::sin(a));
  EXPECT_EQ(v.Select(on.x, on.y), nullptr);
  // An index of -1 makes Draw look the feature up in the document by its pointer; drawing also
  // enters it in the map.
  v.Draw(circle, -1);
  EXPECT_EQ(v.Select(on.x, on.y), circle);
  TSPoint stray(0, 0, 0);
  v.Draw(&stray, -1);  // not in the document: nothing
  v.Draw(nullptr, 0);
}

TEST(EdtResState, ResolutionAndDotsFollowEachOther) {
  TedtResState s;
  // Each field is the reciprocal of the other: 1 / 0.02 = 50.0 and 1 / 200 = 0.00500.
  s.edtResChange("0.02");
  EXPECT_EQ(s.Dpi, "50.0");
  EXPECT_FLOAT_EQ(s.Resolution, 0.02f);
  s.edtDpiChange("200");
  EXPECT_EQ(s.Res, "0.00500");
  s.edtDpiChange("1");  // not above 1: nothing
  EXPECT_EQ(s.Res, "0.00500");
  s.edtResChange("0.000001");  // below 1e-5: nothing
  // A rejected entry keeps its own text but leaves the other field alone, so Dpi still reads the
  // "1" typed before.
  EXPECT_EQ(s.Dpi, "1");
  s.SetWorld(1, 2, 3.5f, 4);
  float a, b, c, d;
  ASSERT_TRUE(s.GetWorld(a, b, c, d));
  EXPECT_EQ(s.Right, "3.50000");
  EXPECT_FLOAT_EQ(c, 3.5f);
  s.Top = "x";
  EXPECT_FALSE(s.GetWorld(a, b, c, d));
  // The failed read of Top leaves b at the value from the earlier successful call.
  EXPECT_FLOAT_EQ(b, 2);
}

TEST_F(ImgViewTest, ReportBitmapHasItsOwnProjectionAndLeavesTheView) {
  AddCircle();
  TImgView v;
  EXPECT_EQ(v.GetBitmap(mTRect(0, 0, 10, 10), 100, 100), nullptr);
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  const float res = v.GetResolution();
  const mTRect all = v.GetAllRange();
  // A height of -1 is derived from the range's proportions. A range 600 wide and 450 high at 300
  // pixels has 2 units per pixel and so 225 rows.
  auto b = v.GetBitmap(all, 300, -1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 300);
  EXPECT_EQ(b->Height(), static_cast<int>((all.bottom - all.top) / ((all.right - all.left) / 300)));
  EXPECT_EQ(v.GetResolution(), res);
  // The circle lies on the disk's edge in the report picture too.
  const float s = (all.right - all.left) / 300;
  double wx, wy;
  cam.ToWorld(kCx + kR * std::cos(0.1), kCy + kR * std::sin(0.1), wx, wy);
  // Row 0 is the top, so y is counted back from the last row. The search over the neighbouring
  // pixels absorbs the truncation here and the rounding of the drawn circle.
  const int x = static_cast<int>((wx - all.left) / s), y = b->Height() - 1 - static_cast<int>((wy - all.top) / s);
  bool found = false;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) found |= b->Canvas()->Pixel(x + i, y + j) == Blue();
  EXPECT_TRUE(found);
}

TEST_F(ImgViewTest, SavesBmpAndJpegByTheExtension) {
  AddCircle();
  TImgView v;
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct {
    const char* name;
    // Leading bytes of the file: "BM" for BMP, FF D8 for JPEG. The extension is matched without
    // regard to case, and .png still yields a BMP.
    const char* magic;
  } cases[] = {{"a.bmp", "BM"}, {"b.png", "BM"}, {"c.JPEG", "\xFF\xD8"}, {"d.jpg", "\xFF\xD8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.filePath(c.name).toStdString();
    ASSERT_TRUE(v.SavePictureToFile(path));
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    in.read(head, 2);
    EXPECT_EQ(std::string(head, 2), c.magic);
    // An independent reader sees the view's size.
    const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + path +
                            "'); print(im.size[0], im.size[1])\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    const bool got = fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    // Without Python or its PIL module there is no output, and the size check is skipped.
    if (got) {
      EXPECT_EQ(std::string(line), "640 480\n");
    }
  }
  // The failing save raises a message box, so the answer has to be scripted beforehand.
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(v.SavePictureToFile("/nonexistent/folder/x.bmp"));
}

TEST_F(ImgViewTest, UnitChangeScalesTheWindowAndSubImgCuts) {
  TImgView v;
  EXPECT_EQ(v.SubImg(0, 0, 10, 10), nullptr);
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  const mTRect before = v.GetRange();
  v.SetLengthUnit(0);  // mm -> inch
  EXPECT_EQ(v.GetLengthUnit(), 0);
  const mTRect after = v.GetRange();
  // The window is converted with the unit, so it still covers the same area: 254 mm becomes 10
  // inches.
  EXPECT_NEAR(after.left, before.left / 25.4f, 1e-4);
  EXPECT_NEAR(after.right, before.right / 25.4f, 1e-4);
  EXPECT_NEAR(v.WorldMaxY, before.bottom / 25.4f, 1e-4);
  // The caller owns the returned cut.
  std::unique_ptr<TImgPic> cut(v.SubImg(10, 20, 30, 40));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->GetWidth(), 30);
  EXPECT_EQ(cut->GetHeight(), 40);
}

TEST_F(ImgViewTest, ZoomPanAndFrame) {
  TImgView v;
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  const mTRect all = v.WorldWindow();
  const float res = v.GetResolution();
  // Zoom about a pixel: that pixel keeps its world point.
  const TPoint2D at = v.TScrTo2D(TPoint(200, 100));
  // A factor of 2 halves the world units per pixel. The fixed point may shift by up to one old
  // pixel through rounding.
  v.ZoomAt(200, 100, 2);
  EXPECT_NEAR(v.GetResolution(), res / 2, 1e-6);
  const TPoint2D now = v.TScrTo2D(TPoint(200, 100));
  EXPECT_NEAR(now.x, at.x, res);
  EXPECT_NEAR(now.y, at.y, res);
  // Pan: dragging 10 pixels right and 20 down moves the world under them.
  const float r2 = v.GetResolution();
  const TPoint2D before = v.TScrTo2D(TPoint(300, 300));
  v.PanPixels(10, 20);
  const TPoint2D moved = v.TScrTo2D(TPoint(310, 320));
  EXPECT_NEAR(moved.x, before.x, r2 * 1.01);
  EXPECT_NEAR(moved.y, before.y, r2 * 1.01);
  // Window: the screen rectangle becomes the window.
  const TPoint2D a = v.TScrTo2D(TPoint(100, 300)), b = v.TScrTo2D(TPoint(420, 60));
  // The corners come in reversed x order on purpose. The 320 by 240 rectangle has the view's 4:3
  // proportions, so its left and right edges are met without widening.
  v.ZoomToScreenRect(420, 300, 100, 60);
  EXPECT_NEAR(v.WorldMinX, a.x, 1e-3);
  EXPECT_NEAR(v.WorldMaxX, b.x, 1e-3);
  EXPECT_NEAR((v.WorldMinY + v.WorldMaxY) / 2, (a.y + b.y) / 2, 1e-3);
  v.ZoomToScreenRect(5, 5, 6, 6);  // a click, not a window
  EXPECT_NEAR(v.WorldMinX, a.x, 1e-3);
  // Frame: the whole range again.
  v.ZoomAll();
  EXPECT_FLOAT_EQ(v.WorldMinX, all.left);
  EXPECT_FLOAT_EQ(v.WorldMaxY, all.bottom);
  // Zooms that make no window change nothing.
  v.ZoomAt(10, 10, 0);
  // Comparisons with NaN are false, so a plain test for factor <= 0 would let it through and spoil
  // the window.
  v.ZoomAt(10, 10, NAN);
  EXPECT_FLOAT_EQ(v.WorldMinX, all.left);
}

TEST_F(ImgViewTest, WithoutTablesNothingIsRenderedAndEmptyWindowsAreIgnored) {
  TImgView v;
  v.SetObjVcl(&obj);
  mTRect r(0, 0, 10, 10);
  v.RestoreImgView(r, 640, 480);
  v.RestoreImgView1(r, 0.1f);
  EXPECT_EQ(v.GetImg(), nullptr);
  v.SetTabVcl(&tab);
  const TImgPic* shown = v.GetImg();
  ASSERT_NE(shown, nullptr);
  mTRect empty(5, 0, 5, 10);
  v.RestoreImgView(empty, 640, 480);
  // The same pointer shows that the zero-width window caused no new render.
  EXPECT_EQ(v.GetImg(), shown);
  // At a resolution the picture has its own size.
  mTRect part(0, 0, 8, 6);
  // The size follows from window and resolution, not from the view: 8 / 0.1 = 80 by 6 / 0.1 = 60.
  v.RestoreImgView1(part, 0.1f);
  ASSERT_NE(v.GetImg(), nullptr);
  EXPECT_EQ(v.GetImg()->GetWidth(), 80);
  EXPECT_EQ(v.GetImg()->GetHeight(), 60);
  EXPECT_FLOAT_EQ(v.GetResolution(), 0.1f);
  // The tables' component goes away: the view keeps its picture and renders no more.
  {
    TImgView w;
    auto* t = new TImgTabVcl(nullptr);
    t->GetImgTabs() = tab.GetImgTabs();
    w.SetObjVcl(&obj);
    w.SetTabVcl(t);
    const TImgPic* kept = w.GetImg();
    ASSERT_NE(kept, nullptr);
    delete t;
    EXPECT_EQ(w.GetTabVcl(), nullptr);
    EXPECT_EQ(w.GetImgDoc()->Tables, nullptr);
    mTRect again(0, 0, 10, 10);
    w.RestoreImgView(again, 640, 480);
    EXPECT_EQ(w.GetImg(), kept);
    EXPECT_EQ(w.GetBitmap(again, 100, 100), nullptr);
    // A linked document without features gives an empty range, unlike a view with no links, which
    // gives 640 by 480.
    const mTRect r = w.GetAllRange();  // the document alone: empty without features
    EXPECT_TRUE(r.IsEmpty());
  }
  // The background switch renders again, without the calibration picture.
  v.SetBackground(false);
  EXPECT_FALSE(v.GetBackground());
  // (40, 30) is the middle of the 80 by 60 picture.
  EXPECT_EQ(Px(v, 40, 30), clWhite);
}

}  // namespace
