/*
 * Builds and runs the splash. TLogo::Show fills the window's labels, picture and file names first
 * and only then shows it, because the show event runs FormShow, which loads the picture file,
 * centres the window and starts the sound from those fields. Show then blocks in a message loop
 * until the time is up and deletes the window. The window pointer is global, so it is valid just
 * for the length of that call. The last function paints a picture with canvas calls and depends on
 * nothing else here.
 */
#include "app/logo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <cmath>

#ifdef MESKORA_HAVE_QTMULTIMEDIA
#include <QSoundEffect>
#include <QUrl>
#endif

#include "platform/events/events.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/picture.h"
#include "platform/win32/system.h"

THeadDlg* HeadDlg = nullptr;

namespace {

constexpr DWORD SplashMs = 1500;

// A null image stands for "no picture" and is what SetPicture tests for. The copy keeps the result
// independent of the bitmap, which may change or go away afterwards.
QImage BitmapImage(const TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty() || bitmap->Width() <= 0) return QImage();
  return bitmap->Handle()->Image().copy();
}

void PlaceLabel(QLabel* label, const std::string& text, int left, int top, const TFont& font) {
  label->setText(QString::fromStdString(text));
  label->setFont(font.ToQFont());
  const TColor c = ColorToRGB(font.Color);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  label->setPalette(p);
  label->move(left, top);
  // Comes last because the size is worked out from the text and font set above; a label sized
  // earlier would cut off a longer text.
  label->adjustSize();
}

}  // namespace

std::string ProgramFolder() {
  std::string dir = QCoreApplication::applicationDirPath().toStdString();
  // The result can take a file name directly: "/opt/app" becomes "/opt/app/", while a program in
  // the root folder keeps its single "/".
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// ---- THeadDlg ---------------------------------------------------------------

THeadDlg::THeadDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("HeadDlg");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->move(0, 0);
  // The labels are created after Image1 with the same parent, so Qt stacks them above it, and
  // their translucent background lets the picture show through.
  for (QLabel** l : {&txtVer, &txtProductID, &txtDescript}) {
    *l = new QLabel(this);
    (*l)->setAttribute(Qt::WA_TranslucentBackground);
    (*l)->setAutoFillBackground(false);
  }
  txtVer->setObjectName("txtVer");
  txtProductID->setObjectName("txtProductID");
  txtDescript->setObjectName("txtDescript");
  resize(320, 200);
}

THeadDlg::~THeadDlg() = default;

bool THeadDlg::HasPicture() const {
  return !Image1->pixmap().isNull() && Image1->pixmap().width() > 0;
}

// An empty bitmap clears the label but leaves the window at its present size.
void THeadDlg::SetPicture(const TBitmap* bitmap) {
  const QImage image = BitmapImage(bitmap);
  if (image.isNull()) {
    Image1->clear();
    return;
  }
  Image1->setPixmap(QPixmap::fromImage(image));
  Image1->resize(image.size());
  resize(image.size());
}

// A picture already set wins, and the file is not opened then. Centring comes after loading
// because SetPicture resizes the window: a 480 x 300 picture on a 1920 x 1080 screen lands at
// (720, 390). Without a picture the window is not moved.
void THeadDlg::FormShow() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize s = screen ? screen->size() : QSize(width(), height());
  if (!HasPicture() && !FileName.empty() && QFileInfo::exists(QString::fromStdString(FileName))) {
    TPicture picture;
    try {
      picture.LoadFromFile(FileName);
      SetPicture(picture.Bitmap());
    } catch (const std::exception&) {
      // A damaged picture leaves the splash without one, as a missing file does.
    }
  }
  if (HasPicture()) move((s.width() - width()) / 2, (s.height() - height()) / 2);
  Image1->repaint();
  // Reset at each show, so the early returns below leave it false.
  FSoundStarted = false;
  if (WavName.empty()) return;
#ifdef MESKORA_HAVE_QTMULTIMEDIA
  // Played to its end whatever happens to the window; a file that is
  // missing or unreadable is skipped (there is no system default sound).
  if (!QFileInfo::exists(QString::fromStdString(WavName))) return;
  // Owned by the application and not by this window, which is deleted when the splash ends; the
  // two handlers below free it instead.
  auto* sound = new QSoundEffect(QCoreApplication::instance());
  // The signal also fires when playing begins, hence the test. deleteLater is needed because the
  // object is still emitting the signal.
  QObject::connect(sound, &QSoundEffect::playingChanged, sound, [sound] {
    if (!sound->isPlaying()) sound->deleteLater();
  });
  // A sound that fails to load may never start playing, so the handler above would not free it.
  QObject::connect(sound, &QSoundEffect::statusChanged, sound, [sound] {
    if (sound->status() == QSoundEffect::Error) sound->deleteLater();
  });
  sound->setSource(QUrl::fromLocalFile(QString::fromStdString(WavName)));
  sound->play();
  FSoundStarted = true;
#endif
}

void THeadDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

bool THeadDlg::event(QEvent* event) {
  // Closing only hides the window, as delete-on-close is not set here; HeadDlg stays valid until
  // TLogo::Show deletes it.
  if (event->type() == QEvent::WindowDeactivate) close();
  return QDialog::event(event);
}

// ---- TLogo ------------------------------------------------------------------

TLogo::TLogo(TComponent* owner) : TComponent(owner), FPicture(std::make_unique<TBitmap>()) {}

TLogo::~TLogo() = default;

void TLogo::SetPicture(const TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) {
    // The bitmap is emptied, not released, so FPicture is never null and Show can test it without
    // a check.
    FPicture->SetSize(0, 0);
    return;
  }
  FPicture->Assign(bitmap);
}

void TLogo::Loaded() {
  TComponent::Loaded();
  // The component's properties are read only after the base class has finished loading. Show
  // blocks here, so loading goes on once the splash is gone.
  if (!ComponentState().Contains(csDesigning) && Enabled) Show();
}

void TLogo::Show() {
  if (!HeadDlg) HeadDlg = new THeadDlg();
  const std::string dir = ProgramFolder();
  // An empty name must stay empty: with the folder put in front, FormShow would take the folder
  // itself for a sound file.
  HeadDlg->WavName = WavName.empty() ? std::string() : dir + WavName;
  HeadDlg->txtVer->setVisible(VerShow);
  PlaceLabel(HeadDlg->txtVer, VerMsg, VerLeft, VerTop, FVerFont);
  PlaceLabel(HeadDlg->txtProductID, ProductID, ProductIDLeft, ProductIDTop, FProductIDFont);
  HeadDlg->txtProductID->setVisible(!ProductID.empty());
  PlaceLabel(HeadDlg->txtDescript, Description, DescriptionLeft, DescriptionTop,
             FDescriptionFont);
  HeadDlg->txtDescript->setVisible(!Description.empty());
  if (!FPicture->Empty() && FPicture->Width() > 0)
    HeadDlg->SetPicture(FPicture.get());
  else
    HeadDlg->FileName = FileName.empty() ? std::string() : dir + FileName;
  HeadDlg->show();
  HeadDlg->repaint();
  if (OnShown) OnShown(HeadDlg);
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
  // it gives 512. The short sleep keeps the loop from using a whole processor core.
  while (GetTickCount() - start < SplashMs) {
    ProcessMessages();
    Sleep(5);
  }
  delete HeadDlg;
  HeadDlg = nullptr;
}

// ---- the program's own picture -------------------------------------------------

void MakeSplashPicture(TBitmap* bitmap, int width, int height) {
  bitmap->SetSize(width, height);
  TCanvas* c = bitmap->Canvas();
  // A vertical gradient from deep blue to teal.
  for (int y = 0; y < height; ++y) {
    // t runs from 0 at the top to 255 at the bottom row, so the colour goes from (10, 40, 110) to
    // (35, 125, 173) and no channel overflows its byte. A height of 1 would divide by zero without
    // the test.
    const int t = height > 1 ? y * 255 / (height - 1) : 0;
    c->Pen->Color = RGB(static_cast<uint8_t>(10 + t / 10), static_cast<uint8_t>(40 + t / 3),
                        static_cast<uint8_t>(110 + t / 4));
    c->MoveTo(0, y);
    c->LineTo(width, y);
  }
  // A measuring table seen from the front: the stage plate and its grid.
  const int left = width / 10, right = width * 9 / 10;
  // At 480 x 300 the plate spans x 48 to 432 and y 150 to 250; its grid lines start 20 pixels in,
  // at x 68 and y 170, and stop one pixel short of the frame so as not to paint over it.
  const int top = height / 2, bottom = height * 5 / 6;
  c->Pen->Color = RGB(200, 210, 220);
  c->Brush->Color = RGB(60, 80, 110);
  c->Rectangle(left, top, right, bottom);
  c->Pen->Color = RGB(90, 120, 150);
  for (int x = left + 20; x < right; x += 20) {
    c->MoveTo(x, top + 1);
    c->LineTo(x, bottom - 1);
  }
  for (int y = top + 20; y < bottom; y += 20) {
    c->MoveTo(left + 1, y);
    c->LineTo(right - 1, y);
  }
  // A workpiece hole with its probed edge points and the fitted circle.
  const int cx = width / 2, cy = (top + bottom) / 2, r = (bottom - top) / 3;
  // A clear brush leaves the plate and grid visible inside the circle.
  c->Brush->Style = bsClear;
  c->Pen->Color = RGB(255, 200, 40);
  c->Pen->Width = 2;
  c->Ellipse(cx - r, cy - r, cx + r, cy + r);
  c->Pen->Width = 1;
  c->Brush->Style = bsSolid;
  c->Brush->Color = RGB(255, 80, 60);
  c->Pen->Color = RGB(255, 80, 60);
  for (int k = 0; k < 8; ++k) {
    const double a = k * 3.14159265358979 / 4.0;
    // Points sit every 45 degrees. With centre (240, 200) and radius 33, k = 1 gives an offset of
    // 23.3, rounded to 23, and so the pixel (263, 223).
    const int px = cx + static_cast<int>(std::lround(r * std::cos(a)));
    const int py = cy + static_cast<int>(std::lround(r * std::sin(a)));
    c->Ellipse(px - 3, py - 3, px + 4, py + 4);
  }
  // Cross hairs through the centre.
  c->Pen->Color = RGB(120, 255, 160);
  c->MoveTo(cx - r - 10, cy);
  c->LineTo(cx + r + 11, cy);
  c->MoveTo(cx, cy - r - 10);
  c->LineTo(cx, cy + r + 11);
  // The name.
  c->Brush->Style = bsClear;
  c->Font->Name = "DejaVu Sans";
  c->Font->Color = clWhite;
  c->Font->SetSize(28);
  c->Font->Style = TFontStyles() << fsBold;
  c->TextOut(left, height / 10, "Meskora");
  c->Font->SetSize(11);
  c->Font->Style = TFontStyles();
  c->TextOut(left, height / 10 + 48, "Image-based coordinate measurement");
  // Puts back the solid brush that the text drawing had switched off.
  c->Brush->Style = bsSolid;
}
