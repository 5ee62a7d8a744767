#include "geometry/base/solidmap.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/draw/imgtab.h"
#include "core/draw/projection.h"
#include "core/draw/worldcanvas.h"
#include "geometry/features/sbisector.h"
#include "geometry/features/scircle.h"
#include "geometry/features/skeycircle.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics.h"
#include "geometry/tests/feature_fixture.h"

namespace {

// World (x, y) is pixel (x, y): cells can be named directly.
struct PickMap : public ::testing::Test {
  void SetUp() override { ResetSession(); }
  TAffineImgTab table{1, 0, 0, 0, 1, 0};
  TSolid a, b, c;

  std::unique_ptr<TSolidMap> Map(int rows, int columns) {
    auto map = std::make_unique<TSolidMap>(rows, columns, &table);
    map->Clear();
    return map;
  }
  static int Filled(TSolidMap& map) {
    int n = 0;
    for (int r = 0; r < map.GetRows(); ++r)
      for (int k = 0; k < map.GetCols(); ++k) n += map[r][k] != nullptr;
    return n;
  }
};

TEST_F(PickMap, FindsWithinTwoCellsNearestFirst) {
  struct {
    int x, y;
    bool found;
  } clicks[] = {
      {12, 10, true}, {14, 10, true}, {10, 12, true}, {12, 8, true},
      {15, 10, false}, {12, 13, false}, {14, 12, true}, {-1, 10, false}, {40, 10, false},
  };
  auto map = Map(30, 30);
  map->SetCell(TPoint(12, 10), &a);  // row 10, column 12
  for (const auto& c : clicks)
    EXPECT_EQ(map->FindSolid(TPoint(c.x, c.y)), c.found ? &a : nullptr) << c.x << "," << c.y;
}

TEST_F(PickMap, PrefersRightColumnThenLowerRow) {
  auto map = Map(20, 20);
  map->SetCell(TPoint(4, 5), &a);
  map->SetCell(TPoint(6, 5), &b);
  EXPECT_EQ(map->FindSolid(TPoint(5, 5)), &b);

  auto rows = Map(20, 20);
  rows->SetCell(TPoint(5, 6), &a);
  rows->SetCell(TPoint(5, 4), &b);
  EXPECT_EQ(rows->FindSolid(TPoint(5, 5)), &a);

  // A nearer cell in the upper row wins over a farther one in the lower row.
  auto near = Map(20, 20);
  near->SetCell(TPoint(5, 4), &a);
  near->SetCell(TPoint(7, 7), &b);
  EXPECT_EQ(near->FindSolid(TPoint(5, 5)), &a);
}

TEST_F(PickMap, ScansEndAtTheEdges) {
  // Right edge: the row scan stops at column 100 before it looks left.
  auto map = Map(20, 100);
  map->SetCell(TPoint(98, 5), &a);
  EXPECT_EQ(map->FindSolid(TPoint(99, 5)), nullptr);
  map->SetCell(TPoint(99, 6), &b);
  EXPECT_EQ(map->FindSolid(TPoint(99, 5)), &b);

  // Bottom edge: the search ends at row 50, before the rows above.
  auto bottom = Map(50, 20);
  bottom->SetCell(TPoint(5, 48), &a);
  EXPECT_EQ(bottom->FindSolid(TPoint(5, 49)), nullptr);
  bottom->SetCell(TPoint(6, 49), &b);
  EXPECT_EQ(bottom->FindSolid(TPoint(5, 49)), &b);
}

TEST_F(PickMap, MarksAreClippedToTheMap) {
  auto map = Map(40, 40);
  map->MarkCross(TPoint(0, 0), &a);
  EXPECT_EQ(Filled(*map), 2);
  EXPECT_EQ(map->GetCell(TPoint(0, 0)), &a);
  EXPECT_EQ(map->GetCell(TPoint(1, 1)), &a);

  map->Clear();
  map->MarkSquare(TPoint3D(0, 0, 0), 5, &a);
  EXPECT_EQ(Filled(*map), 25);
  EXPECT_EQ(map->GetCell(TPoint(4, 4)), &a);
  EXPECT_EQ(map->GetCell(TPoint(5, 5)), nullptr);

  map->Clear();
  map->MarkSquare(TPoint3D(10, 20, 0), 5, &b);  // one more cell on the low side
  EXPECT_EQ(Filled(*map), 100);
  EXPECT_EQ(map->GetCell(TPoint(5, 15)), &b);
  EXPECT_EQ(map->GetCell(TPoint(14, 24)), &b);
  EXPECT_EQ(map->GetCell(TPoint(15, 25)), nullptr);

  map->Clear();
  map->MarkSquare(TPoint3D(1e9f, -1e9f, 0), 1000000, &b);  // far off: nothing, at once
  EXPECT_EQ(Filled(*map), 0);
  map->MarkSquare(TPoint3D(20, 20, 0), 1000000000, &b);  // no overflow of the bounds
  EXPECT_EQ(Filled(*map), 40 * 40);
  EXPECT_EQ(map->Clear(), 40);
  EXPECT_EQ(Filled(*map), 0);
}

TEST_F(PickMap, PixelsThroughTableTruncateAndThroughViewProject) {
  auto map = Map(40, 40);
  map->MarkPoint(3.9f, -0.5f, 0, &a);  // pixel (3, 0)
  EXPECT_EQ(map->GetCell(TPoint(3, 0)), &a);
  EXPECT_EQ(map->GetCell(TPoint(4, 1)), &a);
  EXPECT_EQ(map->GetCell(TPoint(2, 1)), &a);
  EXPECT_EQ(Filled(*map), 3);
  EXPECT_GT(table.Calls, 0);

  TG3DMat view;
  view.SetScreenRect(0, 0, 99, 99);
  view.SetWorldRect(0, 0, 100, 100);
  TSolidMap viewed(100, 100, &view);
  viewed.Clear();
  TPoint expected;
  view.ProjectPoint(TPoint3D(30, 40, 0), expected);
  EXPECT_EQ(viewed.PixelOf(30, 40, 0), expected);
  viewed.MarkPoint(30, 40, 0, &b);
  EXPECT_EQ(viewed.GetCell(expected), &b);

  TSolidMap none(10, 10, static_cast<TG3DMat*>(nullptr));
  EXPECT_EQ(none.PixelOf(5, 5, 5), TPoint(0, 0));
}

TEST_F(PickMap, ForgottenFeaturesLeaveEveryLiveMap) {
  auto one = Map(10, 10);
  auto two = Map(10, 10);
  one->SetCell(TPoint(1, 1), &a);
  one->SetCell(TPoint(2, 2), &b);
  two->SetCell(TPoint(3, 3), &a);
  {
    auto gone = Map(10, 10);  // destroyed before the forgetting: never touched again
    gone->SetCell(TPoint(1, 1), &a);
  }
  ForgetSolids({&a});
  EXPECT_EQ(one->GetCell(TPoint(1, 1)), nullptr);
  EXPECT_EQ(one->FindSolid(TPoint(1, 1)), &b);  // the neighbour that stays
  EXPECT_EQ(two->FindSolid(TPoint(3, 3)), nullptr);
}

// A fitted feature's measured points, centre and end points cover its
// outline; beside each cell the map names the feature whose parts they are,
// so that a pick there can mean the feature. Cells a feature enters as
// itself name no owner, also when they were a part's before.
TEST_F(PickMap, CellsOfAFeaturesPartsNameTheFeature) {
  auto map = Map(100, 100);
  using feature_test::FittedCircle;
  using feature_test::Seg;
  TSLeastCircle circle = FittedCircle(TPoint3D(50, 50, 0), 20);  // points at 0, 120, 240 degrees
  TSLine line = Seg(TPoint3D(10, 90, 0), TPoint3D(90, 90, 0));
  circle.DrawMap(map.get());
  line.DrawMap(map.get());
  const TSolid* firstPoint = &circle.Points.GetItems()[0];
  struct Pick {
    TPoint at;
    const TSolid* found;
    const TSolid* owner;
  };
  const Pick picks[] = {
      {TPoint(70, 50), firstPoint, &circle},  // a measured point on the outline
      {TPoint(71, 52), firstPoint, &circle},  // within the point's square
      {TPoint(50, 50), &circle.Centre, &circle},
      {TPoint(50, 70), &circle, nullptr},  // the outline between the points
      {TPoint(10, 90), &line.Start, &line},
      {TPoint(50, 90), &line, nullptr},
      {TPoint(50, 80), nullptr, nullptr},  // nothing near
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(testing::Message() << "(" << p.at.x << ", " << p.at.y << ")");
    EXPECT_EQ(map->FindSolid(p.at), p.found);
    EXPECT_EQ(map->FindOwner(p.at), p.owner);
  }

  // A point feature entered over the measured point takes its cells as itself.
  TSPoint over(TPoint3D(70, 50, 0));
  over.DrawMap(map.get());
  EXPECT_EQ(map->FindSolid(TPoint(70, 50)), &over);
  EXPECT_EQ(map->FindOwner(TPoint(70, 50)), nullptr);
  EXPECT_EQ(map->FindOwner(TPoint(50, 50)), &circle) << "the rest stays";

  // A construction's input is the owner of its own parts.
  TSLeastCircle other = FittedCircle(TPoint3D(20, 20, 0), 8);
  AddToSolidMemory(&circle);
  AddToSolidMemory(&other);
  TSCirCirL centres;
  ASSERT_EQ(centres.Calculate(), 1);
  map->Clear();
  EXPECT_EQ(map->FindOwner(TPoint(50, 50)), nullptr) << "cleared with the cells";
  centres.DrawMap(map.get());
  TSolid* owner = map->FindOwner(TPoint(70, 50));
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner, static_cast<TSolid*>(&centres.Circles.GetItems()[0]));
  EXPECT_GT(centres.IndexOfChild(owner), 0) << "recalled through the construction";

  // Forgetting a feature forgets its parts' cells with it.
  ForgetSolids({&centres});
  EXPECT_EQ(map->FindSolid(TPoint(70, 50)), nullptr);
  EXPECT_EQ(map->FindOwner(TPoint(70, 50)), nullptr);
}

// Where a number was written: the box of the pixels that are not white.
struct TInk {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
TInk InkOf(TBitmap& bitmap) {
  TInk ink;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Canvas()->Pixel(x, y) != clWhite) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x);
        ink.bottom = std::max(ink.bottom, y);
        ++ink.count;
      }
  return ink;
}

class TTwoPlaces : public TSolid {};

TEST(FeatureNumbers, WrittenAtThePlaceOfTheFeaturesClass) {
  // World (x, y) is pixel (x, 199 - y).
  TG3DMat view;
  view.SetScreenRect(0, 0, 199, 199);
  view.SetWorldRect(0, 0, 200, 200);

  TSPoint point(50, 60, 0);
  TSLine line(TSPoint(20, 100, 0), TSPoint(80, 100, 0));
  TSLeastCircle circle(4);
  for (const auto& p : {TPoint3D(150, 50, 0), TPoint3D(100, 100, 0), TPoint3D(50, 50, 0)})
    circle.Points.Add(TSPoint(p));
  TSCircle keyed;
  keyed.Centre = TSPoint(100, 100, 0);
  TTwoPlaces other;
  RegisterSolidNumberPlacer(5, [](TWorldCanvas* canvas, TSolid* s, int number) {
    if (!dynamic_cast<TTwoPlaces*>(s)) return false;
    canvas->TextOut(TPoint3D(150, 150, 0), std::to_string(number).c_str());
    return true;
  });
  struct {
    const char* what;
    TSolid* feature;
    int x, y;  // expected pixel; -1: nothing written
  } cases[] = {
      {"point", &point, 50, 139},   {"line midpoint", &line, 50, 99},
      {"second point of a fitted circle", &circle, 100, 99},
      {"keyed circle", &keyed, -1, -1}, {"registered class", &other, 150, 49},
      {"null", nullptr, -1, -1},
  };
  for (const auto& c : cases) {
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    TWorldCanvas canvas(bitmap.Canvas(), &view);
    DrawSolidNumber(&canvas, c.feature, 7);
    const TInk ink = InkOf(bitmap);
    if (c.x < 0) {
      EXPECT_EQ(ink.count, 0) << c.what;
      continue;
    }
    ASSERT_GT(ink.count, 0) << c.what;
    // Left and top aligned text starts at the pixel of the place.
    EXPECT_GE(ink.left, c.x) << c.what;
    EXPECT_LE(ink.left, c.x + 4) << c.what;
    EXPECT_GE(ink.top, c.y) << c.what;
    EXPECT_LE(ink.bottom, c.y + 20) << c.what;
    EXPECT_LE(ink.right, c.x + 12) << c.what;  // one digit
  }
}

TEST_F(PickMap, NumberSwitch) {
  EXPECT_EQ(GetSolidDrawText(), 1);
  SetSolidDrawText(0);
  EXPECT_EQ(ShowNumbersSwitch, 0);
  SetSolidDrawText(1);
  EXPECT_EQ(GetSolidDrawText(), 1);
}

}  // namespace
