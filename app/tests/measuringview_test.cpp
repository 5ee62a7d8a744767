// The measuring view and the overview shown by the controller: each fits
// the whole range to its own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/mapimgdoc.h"
#include "geometry/base/session.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "imaging/imgview.h"
#include "imaging/tests/view_fixture.h"
#include "imaging/tests/view_test_base.h"
#include "platform/ui/dialogs.h"

namespace {

// The camera picture: dark (60) left half, light (180) right half, a
// black column and row along its border so the picture's edges show.
TBmp24 HalvesPicture() {
  TBmp24 p(320, 240, 180);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      int g = x < 160 ? 60 : 180;
      if (x == 0 || y == 0 || x == 319 || y == 239) g = 0;
      p.Rows()[y][x] = TRGBPixel(g, g, g);
    }
  return p;
}

TEST(MeasuringView, ShowsTheWholeRangeAtItsOwnSizeBesideATallOverview) {
  ResetSession();
  TScriptedDialogsScope script;
  view_test::TAffineCamera cam;
  cam.Deg = 0;
  cam.H = 240;
  TImgTabVcl tab(nullptr);
  TSolidObjVcl obj(nullptr);
  const TBmp24 picture = HalvesPicture();
  view_test::Calibrate(tab.GetImgTabs().AddTable(), picture, cam);
  // The views' proportions differ from each other and from the picture's.
  TImgView mea, whole;
  mea.SetViewSize(480, 300);
  whole.SetViewSize(100, 400);
  for (TImgView* v : {&mea, &whole}) {
    v->SetTabVcl(&tab);
    v->SetObjVcl(&obj);
  }
  {
    TMapImgDocVCL doc(nullptr);
    doc.SetObjVcl(&obj);
    doc.SetImgTabVcl(&tab);
    doc.SetIMEAVcl(&mea);
    doc.SetImgWholeVcl(&whole);
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(step == 0 ? "RestoreImage" : "ZoomAll");
      ASSERT_EQ(step == 0 ? doc.RestoreImage() : doc.ZoomAll(), 1);
      // The picture fills the measuring view's height (240 rows on 300
      // pixels), its halves meeting at the middle column.
      using view_test::Grey;
      using view_test::Px;
      EXPECT_EQ(Grey(Px(mea, 240 - 30, 150)), 60);
      EXPECT_EQ(Grey(Px(mea, 240 + 30, 150)), 180);
      EXPECT_EQ(Grey(Px(mea, 240 - 180, 150)), 60) << "the dark half reaches the left of the view";
      EXPECT_EQ(Grey(Px(mea, 240 + 180, 150)), 180);
      EXPECT_EQ(Grey(Px(mea, 100, 3)), 60) << "the top rows are near the picture's top";
      EXPECT_EQ(Grey(Px(mea, 100, 296)), 60);
      // World units per pixel: the range's height over the view's.
      EXPECT_NEAR(mea.GetResolution(), 239 * cam.Res / 300, 1e-3 * cam.Res);
      // The overview fits the picture's width.
      EXPECT_NEAR(whole.GetResolution(), 319 * cam.Res / 100, 1e-3 * cam.Res);
    }

    // A frame of the measuring view's window dragged on the overview and
    // let go: the window, of the same size, is where the frame was.
    const mTRect before = mea.GetRange();
    const TPoint at(20, 150), to(40, 170);
    doc.MouseDown1(mbLeft, ssLeft, at.x, at.y);
    doc.MouseMove1(ssLeft, 30, 160);
    doc.MouseUp1(mbLeft, 0, to.x, to.y);
    const TPoint2D corner = whole.TScrTo2D(to);
    const mTRect after = mea.GetRange();
    EXPECT_NEAR(after.right - after.left, before.right - before.left, whole.GetResolution() * 2);
    EXPECT_NEAR(after.left, corner.x, whole.GetResolution() * 2);
    EXPECT_NEAR(std::max(after.top, after.bottom), corner.y, whole.GetResolution() * 2);
    // Only a left button drags; the band is closed after the release.
    doc.MouseDown1(mbRight, 0, 50, 50);
    doc.MouseUp1(mbRight, 0, 60, 60);
    EXPECT_NEAR(mea.GetRange().left, after.left, 1e-6);
  }
  ResetSession();
}

}  // namespace
