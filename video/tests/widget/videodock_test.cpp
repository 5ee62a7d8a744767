#include "video/videodock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "geometry/base/session.h"
#include "video/videovcl.h"

namespace {
// A mouse event at a screen point, as the panel would get it.
void Mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::KeyboardModifiers keys) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, keys);
  QCoreApplication::sendEvent(w, &e);
  QCoreApplication::processEvents();
}

class VideoDockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    page.resize(400, 300);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    site = new TVideoDockSite(&page);
    layout->addWidget(site);
    video = new TVideoVCL;
    video->SwitchDelayMs = 0;
    site->SetVideo(video);
    page.show();
    QCoreApplication::processEvents();
  }
  void TearDown() override { ResetSession(); }
  QWidget page;
  TVideoDockSite* site = nullptr;
  TVideoVCL* video = nullptr;
};
}  // namespace

TEST_F(VideoDockTest, DockedThePanelFillsItsPageWithoutATitle) {
  EXPECT_FALSE(site->Floating());
  EXPECT_EQ(video->window(), &page);
  EXPECT_EQ(VideoDockSiteOf(video), site);
  EXPECT_GE(video->width(), 390);
  EXPECT_GE(video->height(), 290);
  // Plain and Shift clicks leave it where it is (Shift moves the centre).
  const QPoint at = video->mapToGlobal(QPoint(50, 40));
  for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    Mouse(video, QEvent::MouseButtonPress, at, keys);
    Mouse(video, QEvent::MouseMove, at + QPoint(300, 200), keys);
    Mouse(video, QEvent::MouseButtonRelease, at + QPoint(300, 200), keys);
    EXPECT_FALSE(site->Floating());
  }
  EXPECT_EQ(video->GetOverlayCentX(), 200);  // the Shift-drag: halfway to the move
}

TEST_F(VideoDockTest, CtrlDragFloatsThePanelAndLettingGoOverItsPageDocksItBack) {
  int downs = 0;
  video->OnMouseDown = [&](int, unsigned shift, int, int) { downs += shift == 4; };
  const QPoint grab = video->mapToGlobal(QPoint(20, 30));
  Mouse(video, QEvent::MouseButtonPress, grab, Qt::ControlModifier);
  EXPECT_EQ(downs, 1);  // its users still hear of the button
  ASSERT_TRUE(site->Floating());
  EXPECT_NE(video->window(), &page);
  EXPECT_EQ(video->window(), site->Dock());
  // The floating window follows the mouse, held where it was taken.
  const QPoint far = grab + QPoint(700, 500);
  Mouse(video, QEvent::MouseMove, far, Qt::ControlModifier);
  EXPECT_EQ(video->mapToGlobal(QPoint(20, 30)), far);
  Mouse(video, QEvent::MouseButtonRelease, far, Qt::ControlModifier);
  EXPECT_TRUE(site->Floating()) << "let go away from the page, it floats";
  EXPECT_TRUE(video->isVisible());
  // Taken again and let go over the page: docked back, filling it.
  const QPoint again = video->mapToGlobal(QPoint(10, 10));
  Mouse(video, QEvent::MouseButtonPress, again, Qt::ControlModifier);
  const QPoint overPage = page.mapToGlobal(QPoint(200, 150));
  Mouse(video, QEvent::MouseMove, overPage, Qt::ControlModifier);
  Mouse(video, QEvent::MouseButtonRelease, overPage, Qt::ControlModifier);
  EXPECT_FALSE(site->Floating());
  EXPECT_EQ(video->window(), &page);
  EXPECT_GE(video->width(), 390);
  // After the drag the mouse is the panel's own again: a move draws nothing.
  Mouse(video, QEvent::MouseMove, overPage + QPoint(30, 0), Qt::ControlModifier);
  EXPECT_FALSE(site->Floating());
  // The floating window can also be sent home directly.
  site->Float(QPoint(600, 600));
  ASSERT_TRUE(site->Floating());
  site->DockBack();
  EXPECT_EQ(video->window(), &page);
}

TEST_F(VideoDockTest, OnlyAVideoComponentIsTakenIn) {
  QLabel label;
  QDockWidget otherDock;
  struct {
    const QObject* dragged;
    bool accepted;
  } cases[] = {{video, true}, {&label, false}, {&otherDock, false}, {site, false}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(TVideoDockSite::AcceptsDragOver(c.dragged), c.accepted);
  // A panel that is in no site is not taken out by Ctrl.
  TVideoVCL loose;
  loose.resize(100, 100);
  loose.show();
  Mouse(&loose, QEvent::MouseButtonPress, loose.mapToGlobal(QPoint(10, 10)), Qt::ControlModifier);
  Mouse(&loose, QEvent::MouseButtonRelease, loose.mapToGlobal(QPoint(10, 10)), Qt::ControlModifier);
  EXPECT_EQ(VideoDockSiteOf(&loose), nullptr);
  EXPECT_EQ(loose.window(), &loose);
}
