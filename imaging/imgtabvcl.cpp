/*
 * Puts a list of calibration tables behind a component, together with the pixel size dialog and
 * the fit report dialog. Pictures enter through ReadImage, which creates or refills table 0; the
 * mapping and position calls then work on that table, while counting, saving and loading go to the
 * whole list. Calls that change the calibration mostly end in FireCountTab, after any progress
 * dialog has closed. The pixel size dialog keeps its texts in a state object apart from the
 * widgets: SetUp or KeyUp changes the state, Sync shows it and ReadBack collects it. The report
 * dialog gets its text through files, so the reports must be written before they are loaded.
 */
#include "imaging/imgtabvcl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "imaging/progressdlg.h"
#include "platform/ini/inifile.h"
#include "platform/strings/strings.h"
#include "platform/ui/buttonrow.h"
#include "platform/ui/cursor.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"
#include "platform/vcl/jpeg.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Empty text is refused before TextToFloat sees it, so a cleared field counts as no number.
bool ReadNumber(const std::string& text, double& v) { return !text.empty() && TextToFloat(text, v); }

// Reports are small text files; more than this is not shown.
constexpr std::size_t MaxReportBytes = 16u << 20;

// A file that cannot be opened gives an empty string. The buffer is allocated at the full limit
// and then cut to the bytes read, so a longer file is shown only up to the limit.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string data(MaxReportBytes, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

// The holder is a function-local static, so the dialog's creation and both ways of freeing it
// reach the same pointer.
std::unique_ptr<TResSetDlg>& ResSetInstance() {
  static std::unique_ptr<TResSetDlg> dlg;
  return dlg;
}

}  // namespace

// ---- pixel size by hand --------------------------------------------------------------

std::string TResSetState::Fixed5(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  return buf;
}

TResSetState::TResSetState() {
  Text[0][fRes] = Text[1][fRes] = "0.254";
  Text[0][fDpi] = Text[1][fDpi] = "100";
  Text[0][fMm] = "162.56";
  Text[1][fMm] = "121.92";
  // The picture size in inches of the default 162.56 x 121.92 mm.
  Text[0][fInch] = "6.4";
  Text[1][fInch] = "4.8";
}

// Index 0 is horizontal and 1 vertical. Everything follows from pixel count and pixel size: 640
// pixels at 0.254 give 162.56000 mm, 100.00000 dpi and 6.40000 inch. A pixel size of 0 shows 0 dpi
// instead of dividing by it.
void TResSetState::SetUp(int w, int h, double rx, double ry) {
  Pixels[0] = w;
  Pixels[1] = h;
  const double r[2] = {rx, ry};
  for (int c = 0; c < 2; ++c) {
    Text[c][fRes] = Fixed5(r[c]);
    Text[c][fMm] = Fixed5(Pixels[c] * r[c]);
    Text[c][fDpi] = Fixed5(r[c] != 0 ? MmPerInch / r[c] : 0);
    Text[c][fInch] = Fixed5(Pixels[c] * r[c] / MmPerInch);
  }
}

// Takes field f of column c as the source and derives the other three from it and the fixed pixel
// count. The typed field itself is not rewritten, and the other column is untouched. Text that is
// empty, no number or too small changes nothing, so a half-typed value does not disturb the rest.
void TResSetState::KeyUp(int c, TField f) {
  if (c < 0 || c > 1 || Text[c][f].empty()) return;
  double v = 0;
  if (!ReadNumber(Text[c][f], v)) return;
  const double n = Pixels[c];
  // NAN marks a field that cannot be read; put relies on it.
  auto cur = [&](TField g) {
    double x = 0;
    return ReadNumber(Text[c][g], x) ? x : NAN;
  };
  // Writes field g when its value differs from v by more than tol (or by
  // tol or more when atLeast is set); a field that is no number is written.
  auto put = [&](TField g, double value, double tol, bool atLeast) {
    const double old = cur(g);
    const double d = std::fabs(old - value);
    // Both comparisons are false for NAN, so without the isnan test an unreadable field would
    // never be replaced.
    if (std::isnan(old) || (atLeast ? d >= tol : d > tol)) Text[c][g] = Fixed5(value);
  };
  switch (f) {
    case fRes:
      if (v <= 1e-5) return;
      // The dpi text moves only for a difference of 1 or more: at 100 dpi, typing 0.2545 gives
      // about 99.80 and leaves it, while 0.25 gives 101.6 and writes it.
      put(fDpi, MmPerInch / v, 1, true);
      Text[c][fMm] = Fixed5(n * v);
      put(fInch, n * v / MmPerInch, 1e-5, false);
      break;
    case fDpi: {
      if (v <= 0) return;
      // The sizes are worked out from the unrounded r, not from the five-decimal text: 300 dpi
      // over 640 pixels shows 0.08467 mm per dot but 54.18667 mm.
      const double r = MmPerInch / v;
      put(fRes, r, 0.0001, false);
      Text[c][fMm] = Fixed5(n * r);
      put(fInch, n * r / MmPerInch, 1e-5, false);
      break;
    }
    case fMm: {
      // The size is divided by the pixel count, so without a picture (n of 0) there is no pixel
      // size to derive.
      if (v <= 1e-5 || n <= 0) return;
      const double r = v / n;
      put(fDpi, MmPerInch / r, 1, true);
      put(fRes, r, 1e-5, false);
      put(fInch, v / MmPerInch, 1e-5, false);
      break;
    }
    case fInch: {
      if (v <= 1e-5 || n <= 0) return;
      // For example, 6.4 inch over 640 pixels is 25.4 * 6.4 / 640 = 0.254 mm per dot.
      const double r = MmPerInch * v / n;
      put(fDpi, MmPerInch / r, 1, true);
      put(fRes, r, 1e-5, false);
      put(fMm, v * MmPerInch, 1e-5, false);
      break;
    }
    default:
      break;
  }
}

// Reads the mm-per-dot texts alone; the other fields count only through what KeyUp derived from
// them. The outputs are written when both values are good, otherwise neither.
bool TResSetState::GetResolution(double& rx, double& ry) const {
  double x = 0, y = 0;
  if (!ReadNumber(Text[0][fRes], x) || !ReadNumber(Text[1][fRes], y)) return false;
  // Written as a negated comparison so that a NaN is refused too.
  if (!(x > 1e-5) || !(y > 1e-5)) return false;
  rx = x;
  ry = y;
  return true;
}

TResSetDlg::TResSetDlg() {
  setObjectName("ResSetDlg");
  setWindowTitle("手動設定點大小");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("水平", this), 0, 1);
  grid->addWidget(new QLabel("垂直", this), 0, 2);
  // Labels and object names are indexed by the same f as the state's texts, so their order must
  // follow TField.
  const char* rows[] = {"點大小(mm/dot)", "DPI(dots/inch)", "影像大小(mm)", "影像大小(inch)"};
  const char* names[2][TResSetState::fCount] = {
      {"edtXRes", "edtXDpi", "edtWidth", "edtWidthInch"},
      {"edtYRes", "edtYDpi", "edtHeight", "edtHeightInch"}};
  for (int f = 0; f < TResSetState::fCount; ++f) {
    grid->addWidget(new QLabel(rows[f], this), f + 1, 0);
    for (int c = 0; c < 2; ++c) {
      FEdits[c][f] = new QLineEdit(this);
      FEdits[c][f]->setObjectName(names[c][f]);
      // The dialog watches each edit's key releases through eventFilter; without this the other
      // fields would not follow the typing.
      FEdits[c][f]->installEventFilter(this);
      grid->addWidget(FEdits[c][f], f + 1, c + 1);
    }
  }
  grid->addWidget(new QLabel("影像大小(pixels)", this), 5, 0);
  edtImgWidth = new QLineEdit(this);
  edtImgWidth->setObjectName("edtImgWidth");
  edtImgWidth->setReadOnly(true);
  edtImgHeight = new QLineEdit(this);
  edtImgHeight->setObjectName("edtImgHeight");
  edtImgHeight->setReadOnly(true);
  grid->addWidget(edtImgWidth, 5, 1);
  grid->addWidget(edtImgHeight, 5, 2);
  const TOkCancelRow row = MakeOkCancelRow(this, "btnOK", "btnCancel");
  btnOK = row.Ok;
  btnCancel = row.Cancel;
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(row.Row);
  Sync();
}

// An edit is set only when its text differs, because setText moves the cursor to the end and would
// disturb typing in the middle of a number.
void TResSetDlg::Sync() {
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < TResSetState::fCount; ++f)
      if (FEdits[c][f]->text().toStdString() != FState.Text[c][f]) FEdits[c][f]->setText(Q(FState.Text[c][f]));
  edtImgWidth->setText(QString::number(FState.Pixels[0]));
  edtImgHeight->setText(QString::number(FState.Pixels[1]));
}

// Also picks up text that arrived without a key release, such as a paste by mouse. It copies only
// and derives no other field.
void TResSetDlg::ReadBack() {
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < TResSetState::fCount; ++f) FState.Text[c][f] = FEdits[c][f]->text().toStdString();
}

bool TResSetDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    for (int c = 0; c < 2; ++c)
      for (int f = 0; f < TResSetState::fCount; ++f)
        if (watched == FEdits[c][f]) {
          // The text must be in the state before KeyUp, which reads it from there; Sync then shows
          // the derived fields.
          FState.Text[c][f] = FEdits[c][f]->text().toStdString();
          FState.KeyUp(c, static_cast<TResSetState::TField>(f));
          Sync();
        }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- the fit reports --------------------------------------------------------------

void TErrorAnalysisState::Load(const std::string& path) {
  // The path comes without an extension. A report that cannot be opened leaves its text empty, so
  // nothing from an earlier load remains.
  ScreenToWorld = ReadText(path + ".S2W");
  WorldToScreen = ReadText(path + ".W2S");
}

TDlgErrorAnalysis::TDlgErrorAnalysis() {
  setObjectName("DlgErrorAnalysis");
  setWindowTitle("ErrorAnalysis");
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  for (QPlainTextEdit* m : {Memo1, Memo2}) {
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel("影像轉空間誤差分析(mm,inch...)", this));
  top->addWidget(Memo1);
  top->addWidget(new QLabel("空間轉影像誤差分析(pixel)", this));
  top->addWidget(Memo2);
  resize(560, 480);
}

void TDlgErrorAnalysis::LoadReports(const std::string& path) {
  FState.Load(path);
  Memo1->setPlainText(Q(FState.ScreenToWorld));
  Memo2->setPlainText(Q(FState.WorldToScreen));
}

// ---- the component -------------------------------------------------------------

TImgTabVcl::TImgTabVcl(TComponent* owner) : TComponent(owner) {}
TImgTabVcl::~TImgTabVcl() = default;

// Silent while the component is being loaded, so that setting properties then does not call the
// handler.
void TImgTabVcl::FireCountTab() {
  if (OnCountTab && !ComponentState().Contains(csLoading)) OnCountTab(this);
}

void TImgTabVcl::SetLengthUnit(unsigned char unit) {
  FTabs.SetLengthUnit(unit);
  FireCountTab();
}

// Unlike SetLengthUnit this does not fire the event, and it passes on the list's result. The cast
// keeps the low 8 bits, so 256 becomes 0.
int TImgTabVcl::SetUnitType(int unit) { return FTabs.SetLengthUnit(static_cast<unsigned char>(unit)); }

// The values are kept in double precision whatever table 0 answers; ReadImage uses them for the
// next table it creates. No event is fired here, so callers that need one fire it themselves.
int TImgTabVcl::SetResolution(double rx, double ry) {
  FResolutionX = rx;
  FResolutionY = ry;
  return FTabs.SetResolution(static_cast<float>(rx), static_cast<float>(ry), 0);
}

int TImgTabVcl::Recount() {
  TProgressDialogScope progress;
  return FTabs.Recount();
}

int TImgTabVcl::SetUnitScale(float sx, float sy) {
  const int r = FTabs.SetUnitScale(sx, sy);
  FireCountTab();
  return r;
}

// The list assignment copies every table, so the two components share none. Handler and overlay
// are not taken over, and no event is fired.
bool TImgTabVcl::AssignTab(TImgTabVcl* other) {
  if (!other) return false;
  if (other == this) return true;
  FTabs = other->FTabs;
  FResolutionX = other->FResolutionX;
  FResolutionY = other->FResolutionY;
  return true;
}

bool TImgTabVcl::LoadPictureFile(const std::string& path) {
  TBitmap bitmap;
  try {
    if (IsJpegFileName(path)) {
      TPicture picture;
      picture.LoadFromFile(path);
      // The bitmap needs its size before the drawing, or there would be no pixels to receive the
      // JPEG.
      bitmap.SetSize(picture.Width(), picture.Height());
      bitmap.Canvas()->Draw(0, 0, picture.Graphic());
    } else {
      bitmap.LoadFromFile(path);
    }
  } catch (const std::exception& e) {
    ShowApplicationError(e.what());
    return false;
  }
  // The result is not passed on: true means the file was read, not that a table was fitted.
  ReadImage(bitmap.Canvas());
  return true;
}

int TImgTabVcl::ReadImage(TImage* image) { return image ? ReadImage(image->Canvas()) : 0; }

// With several tables the list is emptied and treated as new. An empty list gets one table, fitted
// at the stored pixel size. A single table keeps its calibration and takes the new picture, after
// which the operator may change the pixel size and the position is set again.
int TImgTabVcl::ReadImage(TCanvas* canvas) {
  if (!canvas) return 0;
  if (FTabs.GetCount() > 1) Flush();
  if (FTabs.GetCount() == 0) {
    TImgTab* t = FTabs.AddTable();
    // A canvas without pixels makes no table (a table without a picture
    // would later be offered as a calibration to keep).
    if (!t->LoadCanvas(canvas)) {
      // The list was empty before, so index 0 is the table just added.
      FTabs.Delete(0);
      return 0;
    }
    return SetResolution(FResolutionX, FResolutionY);
  }
  if (!FTabs.Table(0)->LoadCanvas(canvas)) return 0;
  if (MessageBox(nullptr, LoadStr(9786), LoadStr(9785), MB_YESNO) == IDNO) DlgSetUnit(0, 0);
  float x = 0, y = 0, z = 0;
  GetWorkpiecePosition(&x, &y, &z);
  // Comes after the dialog because a new fit can clear the map position. The overlay centre is
  // placed at the workpiece's x and y; z is not used.
  SetMapPos(x, y);
  return 1;
}

// One dialog serves all components and is built at first use. After FreeResSetDlg the next call
// builds a new one and registers the routine again; the repeated reset then finds an empty
// pointer, which does no harm.
TResSetDlg* TImgTabVcl::ResSetDlg() {
  auto& dlg = ResSetInstance();
  if (!dlg) {
    dlg = std::make_unique<TResSetDlg>();
    // Freed with the application: a widget must not outlive it.
    qAddPostRoutine([] { ResSetInstance().reset(); });
  }
  return dlg.get();
}

void FreeResSetDlg() { ResSetInstance().reset(); }

int TImgTabVcl::DlgSetUnit(int w, int h) {
  TImgTab* first = FTabs.Table(0);
  // A width or height of 0 asks for that of the first table's picture, and stays 0 without a
  // table.
  if (w == 0) w = first ? first->GetWidth() : 0;
  if (h == 0) h = first ? first->GetHeight() : 0;
  TResSetDlg* dlg = ResSetDlg();
  dlg->State().SetUp(w, h, FResolutionX, FResolutionY);
  dlg->Sync();
  const int result = ShowModalDialog("TResSetDlg", dlg);
  if (result != mrOk) return result;
  dlg->ReadBack();
  double rx = 0, ry = 0;
  if (!dlg->State().GetResolution(rx, ry)) {
    // Nothing is changed by a size that is not a number.
    ShowApplicationError(FloatConvertErrorText(dlg->State().Text[0][TResSetState::fRes]));
    return mrCancel;
  }
  SetResolution(rx, ry);
  FireCountTab();
  return result;
}

// The cell size is stored first because the list's count takes it from there, and it stays stored
// when the count is refused. The inner block closes the progress dialog and restores the cursor
// before the handler runs, which happens after a refused count as well.
int TImgTabVcl::CountTable(float cellSize, TImage* image, int invert) {
  FTabs.GridCellSize = cellSize;
  int r;
  {
    TProgressDialogScope progress;
    TWaitCursor wait;
    r = FTabs.CountTable(image, invert);
  }
  FireCountTab();
  return r;
}

// The last argument is ignored, since the circle count has no inverted form.
int TImgTabVcl::CountTableCircle(float cellSize, TImage* image, int) {
  FTabs.GridCellSize = cellSize;
  int r;
  {
    TProgressDialogScope progress;
    TWaitCursor wait;
    r = FTabs.CountTableCircle(image);
  }
  FireCountTab();
  return r;
}

int TImgTabVcl::CountTable(TTabPoses& positions) {
  int r;
  {
    TProgressDialogScope progress;
    r = FTabs.CountTable(positions);
  }
  FireCountTab();
  return r;
}

// Without an overlay centre the middle of the first picture is used, by integer division: a width
// of 641 gives 320. Without a table it is 0, 0.
void TImgTabVcl::OverlayCentre(float& px, float& py) {
  if (FOverlay && FOverlay->GetOverlayCentre(px, py)) return;
  const TImgTab* t = FTabs.Table(0);
  px = t ? static_cast<float>(t->GetWidth() / 2) : 0;
  py = t ? static_cast<float>(t->GetHeight() / 2) : 0;
}

// Ties the overlay centre's pixel to world (x, y) through table 0's world offset.
int TImgTabVcl::SetMapPos(float x, float y) {
  if (FTabs.GetCount() == 0) return 0;
  float px = 0, py = 0;
  OverlayCentre(px, py);
  return FTabs.SetMapPos(px, py, x, y, 0);
}

int TImgTabVcl::TScrTo2D(float px, float py, float& wx, float& wy) { return FTabs.TScrTo2D(px, py, wx, wy, 0); }
int TImgTabVcl::TScrTo2D(int px, int py, float& wx, float& wy) {
  return FTabs.TScrTo2D(static_cast<float>(px), static_cast<float>(py), wx, wy, 0);
}
int TImgTabVcl::T2DToScr(float wx, float wy, float& px, float& py) { return FTabs.T2DToScr(wx, wy, px, py, 0); }
int TImgTabVcl::T2DToScr(float wx, float wy, int& px, int& py) { return FTabs.T2DToScr(wx, wy, px, py, 0); }

int TImgTabVcl::SaveTable(const char* path) {
  TProgressDialogScope progress;
  TWaitCursor wait;
  return FTabs.SaveTable(path);
}

// The event is fired after a refused file too. The stored pixel size is not taken from the loaded
// tables.
int TImgTabVcl::LoadTable(const char* path) {
  int r;
  {
    TProgressDialogScope progress;
    TWaitCursor wait;
    r = FTabs.LoadTable(path);
  }
  FireCountTab();
  return r;
}

// Built at first use, then kept and reused until the component goes.
TDlgErrorAnalysis* TImgTabVcl::DlgErrorAnalysis() {
  if (!FErrorDlg) FErrorDlg = std::make_unique<TDlgErrorAnalysis>();
  return FErrorDlg.get();
}

int TImgTabVcl::DlgShowError() {
  const std::string path = MapReportPath();
  // Writes the files that LoadReports reads back from the same path, so the order matters.
  PrintReport(path.c_str());
  TDlgErrorAnalysis* dlg = DlgErrorAnalysis();
  dlg->LoadReports(path);
  ShowModalDialog("TDlgErrorAnalysis", dlg);
  return 1;
}

void TImgTabVcl::SaveSetupIni(TIniFile* ini) {
  if (!ini) return;
  ini->WriteFloat("DeskTop", "ResolutionX", FResolutionX);
  ini->WriteFloat("DeskTop", "ResolutionY", FResolutionY);
}

// Sets just the stored pixel size; tables already held are not refitted.
void TImgTabVcl::LoadSetupIni(TIniFile* ini) {
  if (!ini) return;
  // A pixel size of 0 or less makes no table, and so does one that is 0 or
  // infinite as the single-precision value the tables hold: such a value
  // keeps the default.
  auto pixelSize = [](double v) {
    // The test is made on the float but the double is returned: 1e-50 becomes 0 as a float and so
    // gives 1.0, while 0.254 keeps its full precision.
    const float f = static_cast<float>(v);
    return std::isfinite(f) && f > 0 ? v : 1.0;
  };
  FResolutionX = pixelSize(ini->ReadFloat("DeskTop", "ResolutionX", 1.0));
  FResolutionY = pixelSize(ini->ReadFloat("DeskTop", "ResolutionY", 1.0));
}
