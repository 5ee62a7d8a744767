/*
 * Tests the splash window that a logo component shows when its loading finishes. ShowLogo sets it
 * off with BeginLoading and FinishLoading and copies the window's state from inside OnShown, since
 * the window is gone once FinishLoading returns. The tests cover a disabled logo, the choice
 * between an own picture and a picture file, and the copying and clearing of the picture.
 */
#include "app/logo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QTemporaryDir>
#include <set>

namespace {

struct TSeen {
  bool shown = false;
  QSize size;
  bool picture = false;
  bool verVisible = false, productVisible = false;
  QString ver;
  QPoint verPos;
  QPoint pos;
};

TSeen ShowLogo(TLogo& logo) {
  TSeen seen;
  logo.OnShown = [&](THeadDlg* dlg) {
    seen.shown = true;
    EXPECT_EQ(dlg, HeadDlg);
    seen.size = dlg->size();
    seen.picture = dlg->HasPicture();
    // isHidden asks about the label itself, whatever the state of its parent window.
    seen.verVisible = !dlg->txtVer->isHidden();
    seen.productVisible = !dlg->txtProductID->isHidden();
    seen.ver = dlg->txtVer->text();
    seen.verPos = dlg->txtVer->pos();
    seen.pos = dlg->pos();
  };
  logo.BeginLoading();
  logo.FinishLoading();
  // FinishLoading both shows the splash and ends it, so the global pointer must be null again
  // here.
  EXPECT_EQ(HeadDlg, nullptr);
  return seen;
}

// A picture file given relative to the program's folder, as FileName is.
std::string BesideProgram(const QString& path) {
  return QDir(QString::fromStdString(ProgramFolder())).relativeFilePath(path).toStdString();
}

TEST(Logo, DisabledShowsNoSplash) {
  // Enabled is left at its default, which is off.
  TLogo logo(nullptr);
  EXPECT_FALSE(ShowLogo(logo).shown);
}

TEST(Logo, OwnPictureComesBeforeThePictureFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("desktop.bmp");
  TBitmap onDisk;
  onDisk.SetSize(64, 48);
  onDisk.SaveToFile(file.toStdString());
  // The two pictures differ in size, so the window's size tells which one was used.
  TBitmap own;
  MakeSplashPicture(&own, 200, 120);

  struct Case {
    const char* what;
    bool ownPicture;
    std::string fileName;
    bool picture;
    QSize size;
  };
  const Case cases[] = {
      {"own picture and file", true, BesideProgram(file), true, QSize(200, 120)},
      {"file only", false, BesideProgram(file), true, QSize(64, 48)},
      {"missing file", false, BesideProgram(dir.filePath("none.bmp")), false, QSize()},
  };
  for (const Case& c : cases) {
    TLogo logo(nullptr);
    logo.Enabled = true;
    logo.FileName = c.fileName;
    logo.WavName = "Head.wav";
    logo.VerShow = true;
    logo.VerMsg = "2.5";
    logo.VerLeft = 12;
    logo.VerTop = 34;
    if (c.ownPicture) logo.SetPicture(&own);
    const TSeen seen = ShowLogo(logo);
    // Holds for the missing file as well: the splash still comes up with its version text, just
    // without a picture.
    ASSERT_TRUE(seen.shown) << c.what;
    EXPECT_EQ(seen.picture, c.picture) << c.what;
    if (c.picture) {
      EXPECT_EQ(seen.size, c.size) << c.what;
      // Centred on the screen, halves rounded towards zero.
      const QSize screen = QGuiApplication::primaryScreen()->size();
      // Integer division drops the half: on a screen 1025 wide, a picture 200 wide sits at 825 / 2
      // = 412.
      EXPECT_EQ(seen.pos, QPoint((screen.width() - c.size.width()) / 2,
                                 (screen.height() - c.size.height()) / 2))
          << c.what;
    }
    EXPECT_TRUE(seen.verVisible) << c.what;
    EXPECT_EQ(seen.ver, "2.5") << c.what;
    EXPECT_EQ(seen.verPos, QPoint(12, 34)) << c.what;
    EXPECT_FALSE(seen.productVisible) << c.what;
  }
}

TEST(Logo, PictureIsCopiedAndEmptiedByNone) {
  TLogo logo(nullptr);
  auto pic = std::make_unique<TBitmap>();
  MakeSplashPicture(pic.get());
  logo.SetPicture(pic.get());
  // The source is destroyed before the sizes are read, so the logo has to hold its own copy.
  pic.reset();
  EXPECT_EQ(logo.GetPicture()->Width(), 480);
  EXPECT_EQ(logo.GetPicture()->Height(), 300);
  // Our own picture is a picture, not a blank field.
  const QImage img = logo.GetPicture()->Handle()->Image();
  std::set<QRgb> colours;
  // Samples every third pixel, 160 by 100 points of the 480 by 300 picture, which is plenty to
  // find more than 20 colours.
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
  EXPECT_GT(colours.size(), 20u);
  logo.SetPicture(nullptr);
  EXPECT_EQ(logo.GetPicture()->Width(), 0);
}

}  // namespace
