// The counter test program on a real X server: a booted simulated box read
// once, the dialog photographed from the screen with ImageMagick and its
// colour fields looked at. The photograph stays in the build folder
// (tools_countertest_telvit_screenshot.png).
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <string>

#include "tools/countertest/tests/telvit_fixture.h"
#include "tests/support/screenshot.h"

MESKORA_DEFINE_USB_TEST_BUS

namespace {

using D = CTelvitDlg;

// The share of a widget's inner pixels that have the colour.
double Share(const QImage& shot, QWidget* w, TColor c) {
  const QRect r = w->geometry().adjusted(3, 3, -3, -3);
  const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  int hits = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) hits += (shot.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
  return double(hits) / (r.width() * r.height());
}

using TelvitScreen = telvit_test::TelvitFixture;

TEST_F(TelvitScreen, BootedBoxReadOnce) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xvfb-run)";
  Plug(1);
  CTelvitDlg& d = Start();
  d.move(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  Click(D::IDC_BOOT);
  Click(D::IDC_GET_DATA);
  ASSERT_EQ(Text(D::IDC_VALUES), telvit_test::kReadingText);
  d.repaint();
  QApplication::processEvents();
  QTest::qWait(150);

  const std::string path = std::string(MESKORA_BINARY_DIR) + "/tools_countertest_telvit_screenshot.png";
  const QImage shot = Photograph(d, path);
  ASSERT_EQ(shot.size(), d.size());
  // Box 0 present (magenta behind its "ON"), the others absent (cyan), the
  // latch flag set.
  EXPECT_GT(Share(shot, d.PresenceLabel(0), kTelvitOnColor), 0.25);
  EXPECT_EQ(Share(shot, d.PresenceLabel(0), kTelvitOffColor), 0.0);
  for (int n : {1, 15, 16, 31}) {
    SCOPED_TRACE(n);
    EXPECT_GT(Share(shot, d.PresenceLabel(n), kTelvitOffColor), 0.9);
  }
  EXPECT_GT(Share(shot, d.LetchLabel(), kTelvitOnColor), 0.5);
  // The values field is not a colour field: neither colour fills it.
  EXPECT_LT(Share(shot, d.GetDlgItem(D::IDC_VALUES), kTelvitOffColor), 0.01);
  EXPECT_LT(Share(shot, d.GetDlgItem(D::IDC_VALUES), kTelvitOnColor), 0.01);
}

}  // namespace
