// The controller on the real video component: the panel's mouse reaches the
// live tools through the video link, and frames come from a test device.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include <memory>

#include "app/mapimgdoc.h"
#include "app/videolink.h"
#include "geometry/base/session.h"
#include "geometry/features/spoint.h"
#include "geometry/input/pointqueue.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/tests/view_fixture.h"
#include "platform/ui/dialogs.h"
#include "video/overlay.h"
#include "video/testvideo.h"
#include "video/videovcl.h"

namespace {

// sendEvent delivers the press before it returns, so the effects can be checked right after the
// call. No release follows.
void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers keys) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, Qt::LeftButton,
                keys);
  QCoreApplication::sendEvent(w, &e);
}

// Builds the whole path of a click: the video panel passes the mouse to the link, the link to the
// document, and the document turns the pixel into a point in obj by way of the calibrated table in
// videoTab. The input state and the live overlay are global, so they are reset before and after a
// test.
class LiveVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ResetInputPointState();
    LiveOverlay().Reset();
    // The maker has to be in place before the video connects, so that the device made is the 64 by
    // 48 test one. The former maker is kept for TearDown to put back.
    old = SetVideoDeviceMaker(ckPICOLO, [](TVideoScreen* panel, const std::string&, int) {
      return std::make_unique<TTestVideo>(panel, 64, 48);
    });
    video = std::make_unique<TVideoVCL>();
    video->SwitchDelayMs = 0;
    video->resize(64, 48);
    video->SetCard(ckPICOLO);
    video->SetConnected(true);
    link = std::make_unique<TVideoVclLink>(video.get());
    // H equals the frame height of 48. The same cam calibrates the table and later gives the
    // expected world position.
    cam.Res = 0.02f, cam.Deg = 0, cam.H = 48;
    videoTab = std::make_unique<TImgTabVcl>(nullptr);
    view_test::Calibrate(videoTab->GetImgTabs().AddTable(), TBmp24(64, 48, 255), cam);
    obj = std::make_unique<TSolidObjVcl>(nullptr);
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(obj.get());
    doc->SetVideoTabVcl(videoTab.get());
    doc->SetVideoVcl(link.get());
  }
  void TearDown() override {
    // Users go before what they use: the document was given the link, and the link points to the
    // video. The maker is put back once the video is gone.
    doc.reset();
    link.reset();
    video->Terminate();
    video.reset();
    SetVideoDeviceMaker(ckPICOLO, std::move(old));
    LiveOverlay().Reset();
    ResetInputPointState();
    ResetSession();
  }

  TScriptedDialogsScope script;
  view_test::TAffineCamera cam;
  TVideoDeviceMaker old;
  std::unique_ptr<TVideoVCL> video;
  std::unique_ptr<TVideoVclLink> link;
  std::unique_ptr<TImgTabVcl> videoTab;
  std::unique_ptr<TSolidObjVcl> obj;
  std::unique_ptr<TMapImgDocVCL> doc;
};

TEST_F(LiveVideoTest, APanelClickMeasuresAPointThroughTheVideoTable) {
  ASSERT_TRUE(video->GetConnected());
  EXPECT_EQ(link->VideoWidth(), 64);
  EXPECT_EQ(link->VideoHeight(), 48);
  doc->SetInputData(siPOINT);
  doc->SetInputMethod(imPoint);
  // Shift belongs to the panel (it moves the overlay centre): no point.
  Press(video.get(), QPoint(20, 10), Qt::ShiftModifier);
  EXPECT_EQ(obj->GetItemNo(), 0);
  Press(video.get(), QPoint(20, 10), Qt::NoModifier);
  ASSERT_EQ(obj->GetItemNo(), 1);
  auto* p = dynamic_cast<TSPoint*>(obj->GetObj()->GetItem(0));
  ASSERT_NE(p, nullptr);
  double wx = 0, wy = 0;
  cam.ToWorld(20, 10, wx, wy);
  // The tolerance leaves room for rounding, as Res is given as a float.
  EXPECT_NEAR(p->x, wx, 1e-4);
  EXPECT_NEAR(p->y, wy, 1e-4);
  EXPECT_TRUE(video->GetPreview()) << "the preview runs again after the click";
  // A frame of the device is grabbed, live or frozen.
  EXPECT_TRUE(doc->VideoGrab());
  video->SetPreview(false);
  EXPECT_TRUE(doc->VideoGrab());
  video->SetPreview(true);
  // Without the link the panel's mouse reaches nothing.
  doc->SetVideoVcl(nullptr);
  Press(video.get(), QPoint(30, 20), Qt::NoModifier);
  // Still the one point from before, so the second click was not measured.
  EXPECT_EQ(obj->GetItemNo(), 1);
}

}  // namespace
