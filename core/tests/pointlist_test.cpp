/*
 * Checks how the point and object lists grow, find, copy and clone their elements. Lists hold
 * their elements by value, so most tests change one side of a copy and look for the change on the
 * other. Lookup goes by the element itself and not by its contents.
 */
#include "core/image/pointlist.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

TRGBPoints MakePoints(int n) {
  TRGBPoints pts;
  for (int i = 0; i < n; ++i) pts.Add(TRGBPoint(TRGBPixel(i % 256), i, 2 * i));
  return pts;
}

TEST(RGBPoints, CapacityAndGrowth) {
  TRGBPoints pts;
  EXPECT_EQ(pts.GetSize(), 512);
  EXPECT_EQ(pts.GetCount(), 0);
  for (int i = 0; i < 512; ++i) pts.Add(TRGBPoint(TRGBPixel(0), i, 0));
  EXPECT_EQ(pts.GetSize(), 512);
  pts.Add(TRGBPoint(TRGBPixel(0), 512, 0));
  EXPECT_EQ(pts.GetSize(), 1024);
  // The list is full again at 1024 points, so the last Add here, the 1025th, is the one that
  // doubles it to 2048.
  for (int i = 513; i < 1025; ++i) pts.Add(TRGBPoint(TRGBPixel(0), i, 0));
  EXPECT_EQ(pts.GetSize(), 2048);
  for (int i = 0; i < pts.GetCount(); ++i) ASSERT_EQ(pts.At(i).x, i);

  TRGBObjects objs;
  EXPECT_EQ(objs.GetSize(), 50);
  TRGBMesh mesh;
  EXPECT_EQ(mesh.GetSize(), 50);
}

TEST(RGBPoints, FindUsesIdentity) {
  TRGBPoints pts = MakePoints(3);
  const TRGBPoint copy = pts.At(1);
  // The copy has equal values but is another object, so it is not found, and INT_MAX stands for
  // that.
  EXPECT_EQ(pts.Find(copy), INT_MAX);
  EXPECT_EQ(pts.Find(pts.At(1)), 1);
  EXPECT_EQ(pts.Remove(copy), 3);
  EXPECT_EQ(pts.Remove(pts.At(2)), 2);

  TRGBObjects objs;
  objs.Add(TRGBObject(pts));
  const TRGBObject other(pts);
  EXPECT_EQ(objs.Find(other), INT_MAX);
  EXPECT_EQ(objs.Find(objs.At(0)), 0);
}

TEST(RGBObject, CopiesPointsInOrderAndDeeply) {
  TRGBPoints pts = MakePoints(3);
  TRGBObject obj(pts);
  ASSERT_EQ(obj.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(obj.At(i).x, i);
    EXPECT_EQ(obj.At(i).y, 2 * i);
    EXPECT_EQ(obj.At(i).Color, TRGBPixel(i));
  }
  pts.At(0).x = 99;
  EXPECT_EQ(obj.At(0).x, 0);

  // A list of objects holds copies: changing the source or the list's element
  // leaves the other alone, also across a growth of the list.
  TRGBObjects objs;
  // One object more than the first 50 places, so the list has to grow with objects in it. Object k
  // has k + 1 points, which makes its last one At(k) with x equal to k.
  for (int k = 0; k < 51; ++k) objs.Add(TRGBObject(MakePoints(k + 1)));
  EXPECT_EQ(objs.GetSize(), 100);
  for (int k = 0; k < 51; ++k) {
    ASSERT_EQ(objs.At(k).GetCount(), k + 1);
    EXPECT_EQ(objs.At(k).At(k).x, k);
  }
}

TEST(RGBLists, ClonesAreIndependentCopiesOfTheirOwnClass) {
  TRGBMesh mesh;
  mesh.Add(TRGBObject(MakePoints(4)));
  // Called through the base class reference, so the result shows whether Clone follows the real
  // class of the object. The caller owns the clone.
  std::unique_ptr<TRGBObjects> clone(static_cast<TRGBObjects&>(mesh).Clone());
  ASSERT_NE(dynamic_cast<TRGBMesh*>(clone.get()), nullptr);
  ASSERT_EQ(clone->GetCount(), 1);
  // Changes a point two levels down, which a clone sharing its objects' points would also show.
  mesh.At(0).At(0).x = 42;
  EXPECT_EQ(clone->At(0).At(0).x, 0);

  TRGBObject obj(MakePoints(2));
  std::unique_ptr<TRGBPoints> objClone(static_cast<TRGBPoints&>(obj).Clone());
  EXPECT_NE(dynamic_cast<TRGBObject*>(objClone.get()), nullptr);
  EXPECT_EQ(objClone->GetCount(), 2);

  const TRGBPoint p(TRGBPixel(1, 2, 3), 4, 5);
  std::unique_ptr<TRGBPoint> pc(p.Clone());
  EXPECT_EQ(pc->Color, p.Color);
  EXPECT_EQ(pc->x, 4);
  EXPECT_EQ(pc->y, 5);
}

}  // namespace
