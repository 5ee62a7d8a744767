// The card dialog on a real X server: opened by the component's Setup over a
// fake camera, photographed from the screen with ImageMagick and compared
// with what the dialog paints itself. The photograph stays in the build
// folder (video_card_dialog_screenshot.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "video/tests/fakev4l2.h"
#include "video/videodlgs.h"
#include "tests/support/screenshot.h"

namespace {

// Runs the event loop for about ms milliseconds, or until 'done'.
template <class F>
bool WaitFor(F done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Pixels clearly darker than the window's background inside a control.
int DarkPixels(const QImage& shot, const QRect& r, QRgb background) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(shot.pixel(x, y)) + 80 < qGray(background)) ++n;
  return n;
}

}  // namespace

TEST(VideoCardDialogScreen, TheCardDialogIsOnTheScreenAsItPaintsItself) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xvfb-run)";
  TFakeV4L2 fake;
  TFakeV4L2Scope scope(fake);
  LiveOverlay().Reset();
  TVideoVCL video;
  video.SwitchDelayMs = 0;
  video.SetCard(ckVFW);
  video.Setup();
  TVideoSetupDlg* dlg = VideoSetupDlg();
  ASSERT_NE(dlg, nullptr);
  dlg->move(0, 0);
  ASSERT_TRUE(WaitFor([dlg] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }, 5000));
  WaitFor([] { return false; }, 300);  // painted and flushed
  ASSERT_EQ(dlg->cmbDriver->currentText().toStdString(), "Fake Camera(5.10.7)[0]");

  const std::string path = std::string(MESKORA_BINARY_DIR) + "/video_card_dialog_screenshot.png";
  const QImage shot = Photograph(*dlg, path);
  ASSERT_EQ(shot.width(), dlg->width());
  ASSERT_EQ(shot.height(), dlg->height());

  // The screen holds what the dialog paints (a few pixels may differ where
  // the focus frame or a caret blinks).
  const QImage own = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(own.size(), shot.size());
  int same = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) same += shot.pixel(x, y) == own.pixel(x, y);
  EXPECT_GT(same, shot.width() * shot.height() * 95 / 100);

  // The captions are drawn: the Chinese labels, the driver's name and the
  // OK button's text leave dark glyph pixels on the light background.
  const QRgb background = shot.pixel(1, 1);
  EXPECT_GT(qGray(background), 150);
  const QWidget* controls[] = {dlg->Label1, dlg->Label2, dlg->cmbDriver, dlg->BitBtn4, dlg->chkConnected};
  for (const QWidget* w : controls) {
    SCOPED_TRACE(w->objectName().toStdString());
    const QRect r(w->mapTo(dlg, QPoint(0, 0)), w->size());
    EXPECT_GT(DarkPixels(shot, r, background), 15);
  }
  // Between the rows there is only background.
  const QRect gap(dlg->Label1->mapTo(dlg, QPoint(0, 0)) + QPoint(0, dlg->Label1->height() + 1), QSize(4, 2));
  EXPECT_EQ(DarkPixels(shot, gap, background), 0);

  FreeVideoDialogs();
  LiveOverlay().Reset();
}
