// The video page of the main window as main builds it: without a camera the
// panel says which cameras answer and where to pick one, keeps its hint in
// view, and Ctrl-drag takes it out of the page and back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/datatool.h"
#include "platform/ui/dialogs.h"
#include "video/tests/fakev4l2.h"
#include "video/videodock.h"
#include "video/videovcl.h"

namespace {
void Mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::KeyboardModifiers keys) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, keys);
  QCoreApplication::sendEvent(w, &e);
  QCoreApplication::processEvents();
}
}  // namespace

TEST(VideoPage, WithoutACameraThePanelSaysWhatToDoAndDocksOutAndBack) {
  TFakeV4L2 fake;
  fake.Path = "/dev/video2";  // a camera, but not where the settings look
  TFakeV4L2Scope scope(fake);
  TScriptedDialogsScope dialogs;
  QTemporaryDir dir;
  TDataToolDlg dlg;
  ASSERT_TRUE(dlg.LoadDesktopSettings(dir.filePath("none.ini").toStdString()));
  dlg.resize(1000, 700);
  dlg.show();
  dlg.PageControlLeft->setCurrentWidget(dlg.tabCapVideo);
  QCoreApplication::processEvents();
  TVideoVCL* video = dlg.Video;
  auto* site = dlg.findChild<TVideoDockSite*>("ScrollBox4");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(VideoDockSiteOf(video), site);
  EXPECT_TRUE(site->isVisible());

  ASSERT_EQ(video->CameraHint().size(), 2u);
  EXPECT_EQ(video->CameraHint()[0], "Not connected. Camera here: /dev/video2 Fake Camera(5.10.7).");
  // The panel paints the lines and its hint over the fuchsia ground.
  const QImage panel = video->PanelPicture();
  int text = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < panel.width(); ++x) text += panel.pixel(x, y) != qRgb(255, 0, 255);
  EXPECT_GT(text, 200);

  // Ctrl-drag: out of the page as a floating window, and back.
  const QPoint grab = video->mapToGlobal(QPoint(40, 40));
  Mouse(video, QEvent::MouseButtonPress, grab, Qt::ControlModifier);
  ASSERT_TRUE(site->Floating());
  EXPECT_NE(video->window(), &dlg);
  Mouse(video, QEvent::MouseMove, grab + QPoint(900, 600), Qt::ControlModifier);
  Mouse(video, QEvent::MouseButtonRelease, grab + QPoint(900, 600), Qt::ControlModifier);
  EXPECT_TRUE(site->Floating());
  const QPoint again = video->mapToGlobal(QPoint(20, 20));
  Mouse(video, QEvent::MouseButtonPress, again, Qt::ControlModifier);
  const QPoint overPage = site->mapToGlobal(site->rect().center());
  Mouse(video, QEvent::MouseMove, overPage, Qt::ControlModifier);
  Mouse(video, QEvent::MouseButtonRelease, overPage, Qt::ControlModifier);
  EXPECT_FALSE(site->Floating());
  EXPECT_EQ(video->window(), &dlg);
}
