/*
 * Each dialog is split in two: a state object holds the texts and does the reading and converting,
 * and the window mirrors it. Where there is an edit, Sync writes the state into it, textChanged
 * writes each change back, and Execute syncs and runs the window modally; the number is read from
 * the text only when it is asked for or OK is clicked. The hint window is shown without blocking
 * and reaches the calibration through its owner. The accessor functions at the end create one
 * instance of each on first use, and FreeInputDialogs deletes them at application exit.
 */
#include "app/inputdialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "geometry/base/solid.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "platform/ui/buttonrow.h"
#include "platform/vcl/canvas.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr double Pi = 3.141592653589793;

// Padded with spaces to 10 characters: 12.5 gives two spaces and 12.50000. A number too long for
// buf is cut off, not overrun.
std::string Fixed5(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10.5f", v);
  return buf;
}

// A number typed into an edit; a text that is not one is reported as the
// application reports the conversion error.
bool ReadEdit(const std::string& text, double& value) {
  if (TextToFloat(text, value)) return true;
  ShowApplicationError(FloatConvertErrorText(text));
  return false;
}

// Each points to the one live instance or is null. The dialog's destructor clears it, so an
// instance deleted from elsewhere is not used again.
TGridUnitDlg* gGridUnitDlg = nullptr;
TCorrectSetHDlg* gCorrectSetHDlg = nullptr;
TAngleInputDlg* gAngleInputDlg = nullptr;
TfmtAngel* gfmtAngel = nullptr;

// Called again for each new instance; FreeInputDialogs may run more than once, as it nulls what it
// deletes.
void WatchExit() { FreeAtApplicationExit(FreeInputDialogs); }

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

}  // namespace

// ---- grid cell size ---------------------------------------------------------------

bool TGridUnitState::GetGridUnit(double& size) const {
  double v = 0;
  if (!ReadEdit(GridUnitText, v)) return false;
  // Written as a negation so that NaN, for which v > 0 is false, is refused too. The caller's size
  // is written only on success.
  if (!(v > 0)) {
    ShowApplicationError("The grid cell size must be greater than 0");
    return false;
  }
  size = v;
  return true;
}

TGridUnitDlg::TGridUnitDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("GridUnitDlg");
  setWindowTitle("GridUnitDlg");
  Label1 = new QLabel("單位格子大小", this);
  Label1->setObjectName("Label1");
  edtGridUnit = new QLineEdit(this);
  edtGridUnit->setObjectName("edtGridUnit");
  const TOkCancelRow row = MakeOkCancelRow(this, "BitBtn1", "BitBtn2");
  BitBtn1 = row.Ok;
  BitBtn2 = row.Cancel;
  auto* all = new QVBoxLayout(this);
  auto* field = new QHBoxLayout;
  field->addWidget(Label1);
  field->addWidget(edtGridUnit);
  all->addLayout(field);
  all->addLayout(row.Row);
  connect(edtGridUnit, &QLineEdit::textChanged, this,
          [this](const QString& t) { FState.GridUnitText = t.toStdString(); });
  Sync();
}

TGridUnitDlg::~TGridUnitDlg() {
  if (gGridUnitDlg == this) gGridUnitDlg = nullptr;
}

void TGridUnitDlg::Sync() { edtGridUnit->setText(Q(FState.GridUnitText)); }

TModalResult TGridUnitDlg::Execute() {
  Sync();
  return ShowModalDialog("TGridUnitDlg", this);
}

// ---- true length ------------------------------------------------------------------------

void TCorrectSetHState::SetOldLength(double length) {
  OldLength = length;
  LenText = Fixed5(length);
  NewText = LenText;
}

bool TCorrectSetHState::GetNewLength(double& length) const {
  // An untouched text returns the exact length, not the rounded display: 1.23456789 is shown as
  // 1.23457 but comes back as 1.23456789, for a ratio of exactly 1. The second test keeps two
  // empty texts from passing as an unchanged length.
  if (NewText == LenText && !LenText.empty()) {
    length = OldLength;
    return true;
  }
  return ReadEdit(NewText, length);
}

bool TCorrectSetHState::GetRatio(double& ratio) const {
  double t = 0;
  if (!GetNewLength(t)) return false;
  // Zero, negative and NaN lengths fail here, as does a quotient that overflows. With 10 as old
  // and 12 as new length the ratio is 1.2.
  if (!(t > 0) || !(OldLength > 0) || !std::isfinite(t / OldLength)) {
    ShowApplicationError("A length must be greater than 0");
    return false;
  }
  ratio = t / OldLength;
  return true;
}

TCorrectSetHDlg::TCorrectSetHDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("CorrectSetHDlg");
  setWindowTitle("CorrectSetHDlg");
  lblMsg = new QLabel("原來長度為", this);
  lblMsg->setObjectName("lblMsg");
  lblLen = new QLabel(this);
  lblLen->setObjectName("lblLen");
  Label2 = new QLabel("新設定為", this);
  Label2->setObjectName("Label2");
  edtNew = new QLineEdit(this);
  edtNew->setObjectName("edtNew");
  const TOkCancelRow row = MakeOkCancelRow(this, "BitBtn1", "BitBtn2");
  BitBtn1 = row.Ok;
  BitBtn2 = row.Cancel;
  auto* grid = new QGridLayout;
  grid->addWidget(lblMsg, 0, 0);
  grid->addWidget(lblLen, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(edtNew, 1, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(row.Row);
  connect(edtNew, &QLineEdit::textChanged, this,
          [this](const QString& t) { FState.NewText = t.toStdString(); });
  Sync();
}

TCorrectSetHDlg::~TCorrectSetHDlg() {
  if (gCorrectSetHDlg == this) gCorrectSetHDlg = nullptr;
}

void TCorrectSetHDlg::Sync() {
  lblLen->setText(Q(FState.LenText));
  edtNew->setText(Q(FState.NewText));
}

TModalResult TCorrectSetHDlg::Execute(double length) {
  // Set before Sync: this drops what was typed in an earlier run and offers the given length.
  FState.SetOldLength(length);
  Sync();
  return ShowModalDialog("TCorrectSetHDlg", this);
}

// ---- input angle ----------------------------------------------------------------------------

std::string InputAngleText(float radians) {
  // The angle is stored as a float, so printing all digits of its degrees would show rounding
  // noise. The loop takes the fewest digits that convert back to the same float: pi/4 gives about
  // 45.00000125, one digit reads as 50 and fails, two read as 45 and fit.
  const double degrees = static_cast<double>(radians) / Pi * 180;
  char buf[64];
  for (int digits = 1; digits <= 15; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, degrees);
    double back = 0;
    // A right angle first prints as 9e+01 and fits; the second print turns it into 90.
    if (!TextToFloat(buf, back) || static_cast<float>(back / 180 * Pi) != radians) continue;
    // Shown in the general form of the class library: no exponent below
    // 15 digits.
    std::snprintf(buf, sizeof buf, "%.15g", back);
    return buf;
  }
  // Reached when nothing converts back, as with NaN, which equals nothing.
  std::snprintf(buf, sizeof buf, "%.15g", degrees);
  return buf;
}

void TAngleInputState::FormShow() { AngleText = InputAngleText(GetInputAngle()); }

bool TAngleInputState::BitBtn1Click() {
  // An empty edit leaves the input angle as it is and counts as accepted.
  if (AngleText.empty()) return true;
  double degrees = 0;
  if (!ReadEdit(AngleText, degrees)) return false;
  SetInputAngle(static_cast<float>(degrees / 180 * Pi));
  return true;
}

TAngleInputDlg::TAngleInputDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("AngleInputDlg");
  setWindowTitle("AngleInput");
  Label1 = new QLabel("Angle Input :", this);
  Label1->setObjectName("Label1");
  edtAngle = new QLineEdit(this);
  edtAngle->setObjectName("edtAngle");
  BitBtn1 = Button(this, "BitBtn1", "OK");
  BitBtn1->setDefault(true);
  auto* all = new QVBoxLayout(this);
  auto* field = new QHBoxLayout;
  field->addWidget(Label1);
  field->addWidget(edtAngle);
  all->addLayout(field);
  all->addLayout(ButtonRow({BitBtn1}));
  connect(edtAngle, &QLineEdit::textChanged, this,
          [this](const QString& t) { FState.AngleText = t.toStdString(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    FState.BitBtn1Click();
    accept();
  });
  Sync();
}

TAngleInputDlg::~TAngleInputDlg() {
  if (gAngleInputDlg == this) gAngleInputDlg = nullptr;
}

void TAngleInputDlg::Sync() { edtAngle->setText(Q(FState.AngleText)); }

TModalResult TAngleInputDlg::Execute() {
  // Reads the current input angle afresh, so Sync does not show a text left from an earlier run.
  FState.FormShow();
  Sync();
  return ShowModalDialog("TAngleInputDlg", this);
}

// ---- calibration hint -------------------------------------------------------------------------

std::vector<QImage> MakeHintPictures() {
  // The position in the list is the picture's meaning, so the order of the blocks below must stay.
  const int s = HintPictureSize;
  std::vector<QImage> list;
  auto blank = [s] {
    QImage image(s, s, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  };
  // 0..3: the field of view with the corner to go to, clockwise from the
  // top left, and its number.
  const TPoint corners[4] = {{10, 10}, {s - 11, 10}, {s - 11, s - 11}, {10, s - 11}};
  for (int k = 0; k < 4; ++k) {
    QImage image = blank();
    TCanvas c(&image);
    c.Pen->Color = clGray;
    c.Brush->Style = bsClear;
    c.Rectangle(4, 4, s - 4, s - 4);
    c.Pen->Color = clRed;
    c.Brush->Style = bsSolid;
    c.Brush->Color = clRed;
    // With exclusive right and bottom edges, 5 before and 6 after make a spot 11 pixels wide
    // centred on the corner pixel.
    c.Ellipse(corners[k].x - 5, corners[k].y - 5, corners[k].x + 6, corners[k].y + 6);
    c.Brush->Style = bsClear;
    c.Font->Color = clBlue;
    const std::string number = std::to_string(k + 1);
    c.TextOut((s - c.TextWidth(number)) / 2, (s - c.TextHeight(number)) / 2, number);
    list.push_back(image);
  }
  // 4: finished, a green tick.
  {
    QImage image = blank();
    TCanvas c(&image);
    c.Pen->Color = clGreen;
    c.Pen->Width = 5;
    c.MoveTo(14, 34);
    c.LineTo(27, 47);
    c.LineTo(50, 17);
    list.push_back(image);
  }
  // 5: wait, an hourglass.
  {
    QImage image = blank();
    TCanvas c(&image);
    c.Pen->Color = clBlack;
    c.Brush->Color = clGray;
    const std::vector<TPoint> glass = {{16, 10}, {s - 17, 10}, {33, 32}, {s - 17, s - 11},
                                       {16, s - 11}, {31, 32}};
    c.Polygon(glass);
    list.push_back(image);
  }
  // 6: cancelled, a red cross.
  {
    QImage image = blank();
    TCanvas c(&image);
    c.Pen->Color = clRed;
    c.Pen->Width = 5;
    c.MoveTo(15, 15);
    c.LineTo(s - 15, s - 15);
    c.MoveTo(s - 15, 15);
    c.LineTo(15, s - 15);
    list.push_back(image);
  }
  return list;
}

TfmtAngelState::TfmtAngelState() : ImageList(MakeHintPictures()) {}

// No host counts as four points. Where this is false Host is therefore set, which ShowHint and
// FormCloseQuery rely on when they use it unchecked.
bool TfmtAngelState::IsFourPoint() const { return !Host || Host->GetImgAutoCorrectPointNo() == 4; }

void TfmtAngelState::ListPicture(int index) {
  if (index >= 0 && index < static_cast<int>(ImageList.size())) {
    Picture = ImageList[static_cast<std::size_t>(index)];
    return;
  }
  // An index out of range gives a white picture of the list's size, so the window keeps its
  // dimensions.
  const QSize size = ImageList.empty() ? QSize(HintPictureSize, HintPictureSize) : ImageList[0].size();
  Picture = QImage(size, QImage::Format_RGB32);
  Picture.fill(Qt::white);
}

void TfmtAngelState::ShowHint(int n) {
  // In four-point mode n is an index from 0, so n = 0 shows the corner numbered 1; otherwise it is
  // printed as a count, 2 of 9 points as 2/9.
  if (IsFourPoint()) {
    ListPicture(n);
    return;
  }
  QImage image(HintPictureSize, HintPictureSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas c(&image);
    c.Brush->Style = bsClear;
    c.Font->Color = clBlue;
    c.TextOut(5, 25, std::to_string(n) + "/" + std::to_string(Host->GetImgAutoCorrectPointNo()));
  }
  Picture = image;
}

bool TfmtAngelState::FormCloseQuery(HWND owner) {
  if (MessageBox(owner, "Stop", "Stop ?", MB_YESNO) != IDYES) return false;
  if (IsFourPoint()) {
    ShowHintCancel();
    if (Host) Host->ICorrectAutoCancel();
  } else {
    Host->ICorrectAutoCount();
  }
  return true;
}

TfmtAngel::TfmtAngel(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("fmtAngel");
  setWindowTitle("Hint");
  // The window is not modal, so it needs the flag to stay on top while the operator works in
  // others.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addWidget(Image1);
}

TfmtAngel::~TfmtAngel() {
  if (gfmtAngel == this) gfmtAngel = nullptr;
}

void TfmtAngel::ShowHint(int n) {
  // Looked up on each call; an owner that is no TAutoCorrectHost gives null, and the hint then
  // works in four-point mode.
  FState.Host = dynamic_cast<TAutoCorrectHost*>(Owner());
  FState.ShowHint(n);
  Present();
}

void TfmtAngel::ShowHintWait() {
  FState.ShowHintWait();
  Present();
}

void TfmtAngel::ShowHintCancel() {
  FState.ShowHintCancel();
  Present();
}

void TfmtAngel::ShowHintFinish() {
  FState.ShowHintFinish();
  Present();
}

void TfmtAngel::Present() {
  const QSize size = FState.Picture.size();
  Image1->setPixmap(QPixmap::fromImage(FState.Picture));
  Image1->setFixedSize(size);
  setFixedSize(size);
  QRect around;
  // Centred on CentreOn, else on the active window, else on the primary screen. The test against
  // this keeps the window from centring on itself once it is active.
  QWidget* centre = CentreOn ? CentreOn : QApplication::activeWindow();
  if (centre && centre != this)
    around = centre->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    around = screen->availableGeometry();
  if (around.isValid()) move(around.center() - QPoint(size.width() / 2, size.height() / 2));
  show();
  // Paints at once instead of waiting for the event loop, so the hint appears even if the caller
  // goes on working.
  repaint();
}

void TfmtAngel::closeEvent(QCloseEvent* event) {
  // Refreshed here too, as the window may be closed without ShowHint having run.
  FState.Host = dynamic_cast<TAutoCorrectHost*>(Owner());
  if (!FState.FormCloseQuery(this)) {
    event->ignore();
    return;
  }
  // The cancel picture may have been put in on the way out.
  Image1->setPixmap(QPixmap::fromImage(FState.Picture));
  event->accept();
}

// ---- the one instance of each -------------------------------------------------------------------

TGridUnitDlg* GridUnitDlg(TComponent* owner) {
  // The owner counts only on the call that creates the dialog; later calls return the same
  // instance whatever they pass.
  if (!gGridUnitDlg) {
    WatchExit();
    gGridUnitDlg = new TGridUnitDlg(owner);
  }
  return gGridUnitDlg;
}

TCorrectSetHDlg* CorrectSetHDlg(TComponent* owner) {
  if (!gCorrectSetHDlg) {
    WatchExit();
    gCorrectSetHDlg = new TCorrectSetHDlg(owner);
  }
  return gCorrectSetHDlg;
}

TAngleInputDlg* AngleInputDlg(TComponent* owner) {
  if (!gAngleInputDlg) {
    WatchExit();
    gAngleInputDlg = new TAngleInputDlg(owner);
  }
  return gAngleInputDlg;
}

TfmtAngel* fmtAngel(TComponent* owner) {
  // The first owner also decides which host the hints talk to, since ShowHint and closeEvent cast
  // Owner().
  if (!gfmtAngel) {
    WatchExit();
    gfmtAngel = new TfmtAngel(owner);
  }
  return gfmtAngel;
}

void FreeInputDialogs() {
  delete gGridUnitDlg;
  delete gCorrectSetHDlg;
  delete gAngleInputDlg;
  delete gfmtAngel;
  gGridUnitDlg = nullptr;
  gCorrectSetHDlg = nullptr;
  gAngleInputDlg = nullptr;
  gfmtAngel = nullptr;
}
