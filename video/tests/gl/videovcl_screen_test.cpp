// The video component on a real X server: the fake camera's pattern under a
// cross-hair and circles, grabbed from the window to a PNG in the build
// folder (video/video_panel.png) for a look by eye.
#include "video/videovcl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <thread>

#include "geometry/base/session.h"
#include "platform/ui/dialogs.h"
#include "video/tests/fakev4l2.h"

TEST(VideoVCLScreen, LivePictureWithOverlayOnScreen) {
  ResetSession();
  TFakeV4L2 fake;
  fake.Width = 320;
  fake.Height = 240;
  fake.Formats = {V4L2_PIX_FMT_MJPEG};
  TFakeV4L2Scope scope(fake);
  {
    TVideoVCL video;
    video.SwitchDelayMs = 0;
    TPen pen;
    pen.Color = clLime;
    video.SetOverlayPen(pen);
    video.SetOverlayPattern(opCIRCLE);
    video.SetOverlayCircle(60, 3);
    video.SetConnected(true);
    ASSERT_TRUE(video.GetConnected());
    video.show();
    QElapsedTimer t;
    t.start();
    QImage shot;
    while (t.elapsed() < 3000) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      shot = video.grab().toImage().convertToFormat(QImage::Format_RGB32);
      if (t.elapsed() > 300 && qRed(shot.pixel(4, 4)) > 200) break;
    }
    ASSERT_EQ(shot.size(), QSize(320, 240));
    const std::string png = std::string(MESKORA_BINARY_DIR) + "/video/video_panel.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png)));
    // The camera's red corner, its grey blocks and green circle pixels.
    EXPECT_GT(qRed(shot.pixel(4, 4)), 200);
    const QRgb grey = shot.pixel(300, 230);
    EXPECT_LE(std::abs(qRed(grey) - qBlue(grey)), 8);
    int green = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) green += shot.pixel(x, y) == qRgb(0, 255, 0);
    EXPECT_GT(green, 100);
  }
  EXPECT_EQ(fake.OpenFds(), 0);
  ResetSession();
}
