/*
 * Runs the picture-options, curve-settings and report-header dialogs, each a pair of a plain state
 * object and a window. A user's change reaches the state through a widget signal, the state
 * applies its rule, and Sync copies the result back to the widgets with their signals blocked, so
 * a refresh is not taken for a new change. The curve dialog puts a typed unit area into force at
 * once, while its kind and smoothing, like the header's texts, wait for OK. The accessors at the
 * end create each window on first use, and FreeSolidObjDialogs deletes them.
 */
#include "geometry/vcl/solidobjdlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "geometry/features/curvenum.h"
#include "platform/text/big5.h"
#include "platform/text/numbers.h"
#include "platform/ui/buttonrow.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A number at the start of text (after blanks and an optional sign), read
// in the C locale whatever the process locale is. Returns the characters
// used, 0 when no number starts there.
std::size_t ReadNumber(const std::string& text, std::size_t at, double& value) {
  // The substr throws when at lies beyond the end of text, so callers keep at within its length.
  return ParseNumberPrefix(std::string_view(text).substr(at), value);
}

// A longer file is cut at 1048576 bytes, possibly in the middle of a line.
const std::size_t MaxUnitAreaFile = 1 << 20;  // bytes read of the unit-area list
const int MaxUnitAreaLines = 10000;

// The lines of a text file as the class library's string lists read them:
// CR LF or LF ends a line, a final line end adds no empty line. Big5 text
// is turned into UTF-8; false when the file cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  // Binary mode hands over the line ends as they stand, so the loop below is what deals with CR
  // and LF.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string data(MaxUnitAreaFile, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  // A file shorter than the buffer ends the read with the fail and end bits set. That is the
  // normal case, so the count read decides the size and bad() alone counts as a failure.
  data.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return false;
  // The caller's list is cleared after the read has succeeded, so a file that cannot be read
  // leaves it as it was.
  lines.clear();
  std::size_t start = 0;
  // For "1\n2\n" start reaches 4, the size of the data, after the second line, and the loop ends
  // without an empty third line.
  while (start < data.size() && static_cast<int>(lines.size()) < MaxUnitAreaLines) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each line is judged by itself, so one file may mix encodings. A line that is neither UTF-8
    // nor convertible from Big5 stays as an empty line, which keeps the later lines at their
    // positions.
    if (!IsValidUtf8(line)) {
      auto utf8 = Big5ToUtf8(line);
      line = utf8 ? *utf8 : std::string();
    }
    lines.push_back(line);
    start = end + 1;
  }
  return true;
}

// Fifteen significant digits show the widening of a float: 0.1f comes out as 0.100000001490116,
// not as 0.1.
std::string FloatToStr(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

// Takes the text as a whole, where ReadNumber is content with a number at its start.
bool TextToFloat(const std::string& text, double& value) { return ParseNumber(text, value); }

// Works on the printed digits. 0.25 is printed as "0.250000", trimmed to "0.25" and then loses its
// leading zero to become ".25"; 100 goes through "100." to "100".
std::string FormatUnitArea(double value) {
  // The largest double needs 309 digits, a point, six decimals and a sign, 317 characters, so it
  // fits.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.6f", value);
  std::string s = buf;
  // Zeros are trimmed only behind a point, and the point itself stops the loop, so the zeros of
  // 100 are kept.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // The sign is set aside so that the test for a leading "0." works for negative values too: -0.5
  // becomes "-.5".
  const bool negative = !s.empty() && s[0] == '-';
  std::string digits = negative ? s.substr(1) : s;
  if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);  // no placeholder for a leading zero
  // A negative value that rounds to nothing, such as -0.0000001, has been trimmed to "-0"; it is
  // returned without its sign.
  if (digits.empty() || digits == "0") return "0";
  return negative ? "-" + digits : digits;
}

// ---- picture options ------------------------------------------------------------

void TObjTranfState::TrackBar1Change(int position) {
  // A position of 30 is held at 50 and one of 1200 at 1000.
  if (position < MinWidth) position = MinWidth;
  if (position > MaxWidth) position = MaxWidth;
  // Position, selection end and label text change together; code that sets Position directly
  // leaves the other two behind.
  Position = position;
  SelEnd = position;
  WidthText = std::to_string(position);
}

// The widgets are children of the dialog and are deleted with it.
TObjTranfDlg::TObjTranfDlg() {
  setObjectName("ObjTranfDlg");
  setWindowTitle("圖形轉換");
  CheckBox1 = new QCheckBox("圖形一併轉換", this);
  CheckBox1->setObjectName("CheckBox1");
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(TObjTranfState::MinWidth, TObjTranfState::MaxWidth);
  TrackBar1->setPageStep(TObjTranfState::PageSize);
  TrackBar1->setSingleStep(1);
  TrackBar1->setTickInterval(TObjTranfState::TickFrequency);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  StaticText1 = new QLabel("圖形大小", this);
  StaticText1->setObjectName("StaticText1");
  StaticText2 = new QLabel("Pixels", this);
  StaticText2->setObjectName("StaticText2");
  txtBmpWidth = new QLabel(this);
  txtBmpWidth->setObjectName("txtBmpWidth");
  txtBmpWidth->setStyleSheet("color: red");
  const TOkCancelRow row = MakeOkCancelRow(this, "BitBtn1", "BitBtn2");
  BitBtn1 = row.Ok;
  BitBtn2 = row.Cancel;

  auto* size = new QHBoxLayout;
  size->addWidget(StaticText1);
  size->addWidget(txtBmpWidth);
  size->addWidget(StaticText2);
  size->addStretch();
  auto* buttons = row.Row;
  auto* all = new QVBoxLayout(this);
  all->addWidget(CheckBox1);
  all->addLayout(size);
  all->addWidget(TrackBar1);
  all->addLayout(buttons);

  // The connections come after setRange. Raising the minimum to 50 moves the slider from its
  // initial 0, and a connected slot would have written that 50 over the state's 640.
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { FState.UseBmp = on; });
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) {
    FState.TrackBar1Change(v);
    Sync();
  });
  Sync();
}

void TObjTranfDlg::Sync() {
  // The blockers last until the end of the function. Without them setValue would call the slider's
  // slot, which calls Sync again.
  const QSignalBlocker a(CheckBox1), b(TrackBar1);
  CheckBox1->setChecked(FState.UseBmp);
  TrackBar1->setValue(FState.Position);
  txtBmpWidth->setText(Q(FState.WidthText));
}

// ---- curve settings ------------------------------------------------------------------

void TBSplineSetupState::FormCreate(const std::string& programDir) {
  // "/opt/app" and "/opt/app/" both give "/opt/app/BSPline.Txt"; an empty directory gives a path
  // relative to the working directory.
  UnitAreaPath = programDir;
  if (!UnitAreaPath.empty() && UnitAreaPath.back() != '/') UnitAreaPath += '/';
  UnitAreaPath += "BSPline.Txt";
  // Cleared first, so a second call does not list the kinds twice.
  KindNames.clear();
  for (int k = 0; k < SplineKindCount; ++k) KindNames.push_back(SplineKindNames[k]);
  // The kind's number is also its row in the list, and BitBtn1Click passes the row back as the
  // kind. The order of SplineKindNames must therefore follow the kind numbers.
  KindIndex = GetSplineKind();
  // Goes through the change method, so the stored smoothing is limited to 0 .. 100 and its label
  // is set with it.
  trkSmoothChange(GetSplineSmooth());
  // Sets the text directly rather than through edtUnitAreaChange, so showing the current unit area
  // does not write it back.
  UnitAreaText = FloatToStr(GetSplineUnitArea());
  UnitAreaHint = "Use " + UnitAreaPath + " as the database of the area.";
}

void TBSplineSetupState::trkSmoothChange(int position) {
  Smooth = position < 0 ? 0 : position > 100 ? 100 : position;
  SmoothText = std::to_string(Smooth);
}

bool TBSplineSetupState::edtUnitAreaChange(const std::string& text) {
  // The text is kept even when it is no number, so Sync does not replace what the user is typing.
  UnitAreaText = text;
  // An emptied edit is a step on the way to a new number: no error, and the unit area in force
  // stays.
  if (text.empty()) return true;
  double v = 0;
  if (!TextToFloat(text, v)) {
    ShowApplicationError(FloatConvertErrorText(text));
    return false;
  }
  // Compared as a float because the double 0.1 differs from 0.1f, and the same number typed again
  // would otherwise look like a change.
  if (static_cast<float>(v) != GetSplineUnitArea()) SetSplineUnitArea(static_cast<float>(v));
  return true;
}

void TBSplineSetupState::cmbUnitAreaDropDown() {
  std::vector<std::string> lines;
  // The file is read at each opening, so an edited list shows without a restart. The four defaults
  // stand in when it cannot be read; a readable empty file gives an empty list.
  if (ReadLines(UnitAreaPath, lines))
    UnitAreaItems = lines;
  else
    UnitAreaItems = {"1", "2", "3", "4"};
}

// The edit's present text must be a number before a line is taken, because a blank line falls back
// on it. The result goes through edtUnitAreaChange, so the text and the unit area in force change
// together.
void TBSplineSetupState::cmbUnitAreaChange(const std::string& line) {
  double own = 0;
  if (!TextToFloat(UnitAreaText, own)) {
    ShowApplicationError(FloatConvertErrorText(UnitAreaText));
    return;
  }
  bool blank = true;
  for (char c : line) blank = blank && IsBlank(c);
  // A blank line keeps the edit's own value but rewrites it in the list's format: "1.0" becomes
  // "1".
  double v = own;
  if (!blank) {
    double read = 0;
    // A line that starts with no number, such as a heading, changes nothing. "2.5 cm" is read as
    // 2.5.
    if (ReadNumber(line, 0, read) == 0) return;
    v = static_cast<float>(read);  // read as a float, as "%f" does
  }
  // Infinite, NaN and tiny values are passed over. With six decimals 0.0000004 would be written as
  // "0".
  if (!std::isfinite(v) || !(std::fabs(v) > 1e-6)) return;
  // Formatting also removes the float's tail: 2.1 read as a float is 2.0999999046 and is written
  // as "2.1".
  edtUnitAreaChange(FormatUnitArea(v));
}

// The unit area is missing here because edtUnitAreaChange has already set it; Cancel does not take
// it back.
void TBSplineSetupState::BitBtn1Click() {
  SetSplineKind(KindIndex);
  SetSplineSmooth(Smooth);
}

TUnitAreaCombo::TUnitAreaCombo(TBSplineSetupDlg* dlg) : QComboBox(dlg), FDlg(dlg) {}

void TUnitAreaCombo::showPopup() {
  // The state is filled first, Sync then rebuilds the rows, and the base class opens the list
  // last, so the popup shows the new lines.
  FDlg->FState.cmbUnitAreaDropDown();
  FDlg->Sync();
  QComboBox::showPopup();
}

TBSplineSetupDlg::TBSplineSetupDlg() {
  setObjectName("BSplineSetupDlg");
  setWindowTitle("曲線參數設定");
  StaticText1 = new QLabel("曲線種類", this);
  StaticText1->setObjectName("StaticText1");
  cmbKind = new QComboBox(this);
  cmbKind->setObjectName("cmbKind");
  StaticText2 = new QLabel("平滑度", this);
  StaticText2->setObjectName("StaticText2");
  trkSmooth = new QSlider(Qt::Horizontal, this);
  trkSmooth->setObjectName("trkSmooth");
  trkSmooth->setRange(0, 100);
  trkSmooth->setTickInterval(10);
  trkSmooth->setTickPosition(QSlider::TicksBelow);
  txtSmooth = new QLabel(this);
  txtSmooth->setObjectName("txtSmooth");
  txtSmooth->setStyleSheet("color: red");
  StaticText3 = new QLabel("%", this);
  StaticText3->setObjectName("StaticText3");
  StaticText4 = new QLabel("單位面積", this);
  StaticText4->setObjectName("StaticText4");
  cmbUnitArea = new TUnitAreaCombo(this);
  cmbUnitArea->setObjectName("cmbUnitArea");
  edtUnitArea = new QLineEdit(this);
  edtUnitArea->setObjectName("edtUnitArea");
  const TOkCancelRow row = MakeOkCancelRow(this, "BitBtn1", "BitBtn2", false);
  BitBtn1 = row.Ok;
  BitBtn2 = row.Cancel;

  auto* grid = new QGridLayout;
  grid->addWidget(StaticText1, 0, 0);
  grid->addWidget(cmbKind, 0, 1, 1, 3);
  grid->addWidget(StaticText2, 1, 0);
  grid->addWidget(trkSmooth, 1, 1);
  grid->addWidget(txtSmooth, 1, 2);
  grid->addWidget(StaticText3, 1, 3);
  grid->addWidget(StaticText4, 2, 0);
  grid->addWidget(cmbUnitArea, 2, 1);
  grid->addWidget(edtUnitArea, 2, 2, 1, 2);
  auto* buttons = row.Row;
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(buttons);

  // Without an application object there is no program directory, and the list is then looked up in
  // the working directory.
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  // The state is loaded before the signals are connected; the Sync at the end shows it.
  FState.FormCreate(dir.toStdString());

  connect(cmbKind, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int i) { FState.KindIndex = i; });
  connect(trkSmooth, &QSlider::valueChanged, this, [this](int v) {
    FState.trkSmoothChange(v);
    Sync();
  });
  // textEdited reports the user's typing and not setText. No Sync follows, so the text and cursor
  // stay as the user left them.
  connect(edtUnitArea, &QLineEdit::textEdited, this, [this](const QString& t) {
    FState.edtUnitAreaChange(t.toStdString());
  });
  // activated is sent even when the user picks the row that is already current, so the same line
  // can be applied again.
  connect(cmbUnitArea, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    // The row is looked up in the state's list, which must match the rows Sync put into the
    // widget.
    if (i < 0 || i >= static_cast<int>(FState.UnitAreaItems.size())) return;
    FState.cmbUnitAreaChange(FState.UnitAreaItems[static_cast<std::size_t>(i)]);
    Sync();
  });
  // The settings are applied before accept closes the dialog, so the caller finds them in force.
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    FState.BitBtn1Click();
    accept();
  });
  Sync();
}

void TBSplineSetupDlg::Sync() {
  // Clearing cmbKind reports row -1; unblocked, that would overwrite KindIndex before it is shown
  // below.
  const QSignalBlocker a(cmbKind), b(trkSmooth), c(edtUnitArea), d(cmbUnitArea);
  // Only the count is compared, which is enough while the names are filled once, by FormCreate.
  if (cmbKind->count() != static_cast<int>(FState.KindNames.size())) {
    cmbKind->clear();
    for (const std::string& n : FState.KindNames) cmbKind->addItem(Q(n));
  }
  cmbKind->setCurrentIndex(FState.KindIndex);
  trkSmooth->setValue(FState.Smooth);
  txtSmooth->setText(Q(FState.SmoothText));
  // setText moves the cursor to the end, so an unchanged text is left alone.
  if (edtUnitArea->text().toStdString() != FState.UnitAreaText) edtUnitArea->setText(Q(FState.UnitAreaText));
  QStringList items;
  for (const std::string& s : FState.UnitAreaItems) items << Q(s);
  QStringList shown;
  for (int i = 0; i < cmbUnitArea->count(); ++i) shown << cmbUnitArea->itemText(i);
  // Refilling puts the current row back to the first, so the rows are rebuilt only when the lines
  // differ.
  if (items != shown) {
    cmbUnitArea->clear();
    cmbUnitArea->addItems(items);
  }
  cmbUnitArea->setToolTip(Q(FState.UnitAreaHint));
}

// ---- report header ---------------------------------------------------------------------

void TFmtDataState::SetFormData(TFormData* header, std::time_t now) {
  // The header is remembered, not owned, and must live until OK. A null header is stored too,
  // which makes a later OK do nothing; the edits then keep their earlier texts.
  Header = header;
  if (!header) return;
  for (int i = 0; i < TFormData::fdCount; ++i) Edits[i] = *header->GetField(i);
  std::tm t{};
  localtime_r(&now, &t);
  char buf[64];
  if (Edits[TFormData::fdInspectDate].empty()) {
    // tm_year counts from 1900 and tm_mon from 0: 5 June 2024 arrives as 124 and 5 and is written
    // "2024-06-05". The text goes into the edit; the header gets it on OK.
    std::snprintf(buf, sizeof buf, "20%02d-%02d-%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday);
    Edits[TFormData::fdInspectDate] = buf;
  }
  if (Edits[TFormData::fdInspectTime].empty()) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    Edits[TFormData::fdInspectTime] = buf;
  }
}

void TFmtDataState::BitBtnID1Click() {
  if (!Header) return;
  for (int i = 0; i < TFormData::fdCount; ++i) Header->SetField(i, Edits[i]);
}

TFmtDataDlg::TFmtDataDlg() {
  setObjectName("FmtDataDlg");
  setWindowTitle("抬頭資料");
  // A frame with the system menu only: no minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Labels, object names, edits and state texts share one index, so both tables must keep the
  // order of the TFormData fields.
  static const char* const labels[TFormData::fdCount] = {"公司名稱", "檢查日期", "檢查時間",
                                                         "量測儀器", "檢驗者",   "工件編號",
                                                         "工件名稱", "單位",     "確認者"};
  static const char* const names[TFormData::fdCount] = {"edtCompany", "edtDay",      "edtTime",
                                                        "edtDevice",  "edtUser",     "edtPartNo",
                                                        "edtPartName", "edtUnit",    "edtConfirm"};
  auto* grid = new QGridLayout;
  for (int i = 0; i < TFormData::fdCount; ++i) {
    auto* label = new QLabel(labels[i], this);
    FEdits[i] = new QLineEdit(this);
    FEdits[i]->setObjectName(names[i]);
    grid->addWidget(label, i, 0);
    grid->addWidget(FEdits[i], i, 1);
    // textChanged also answers setText, which is why Sync blocks each edit while it fills it.
    connect(FEdits[i], &QLineEdit::textChanged, this,
            [this, i](const QString& t) { FState.Edits[i] = t.toStdString(); });
  }
  BitBtnID1 = new QPushButton("OK", this);
  BitBtnID1->setObjectName("BitBtnID1");
  BitBtnID1->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtnID1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(buttons);
  // The header is written before the dialog closes. There is no Cancel button; closing the window
  // leaves the header untouched.
  connect(BitBtnID1, &QPushButton::clicked, this, [this] {
    FState.BitBtnID1Click();
    accept();
  });
  FEdits[TFormData::fdCompany]->setFocus();
}

void TFmtDataDlg::SetFormData(TFormData* header) {
  FState.SetFormData(header, std::time(nullptr));
  Sync();
  // The same window is shown again and again, so the focus is put back on the first edit each
  // time.
  FEdits[TFormData::fdCompany]->setFocus();
}

void TFmtDataDlg::Sync() {
  for (int i = 0; i < TFormData::fdCount; ++i) {
    const QSignalBlocker b(FEdits[i]);
    FEdits[i]->setText(Q(FState.Edits[i]));
  }
}

// ---- the one instance of each -------------------------------------------------------------

namespace {
// Null means not yet made; the accessors below test for it.
TObjTranfDlg* gObjTranfDlg = nullptr;
TBSplineSetupDlg* gBSplineSetupDlg = nullptr;
TFmtDataDlg* gFmtDataDlg = nullptr;

// The dialogs go before the application object takes the widget system down.
void WatchExit() { FreeAtApplicationExit(FreeSolidObjDialogs); }
}  // namespace

TObjTranfDlg* ObjTranfDlg() {
  if (!gObjTranfDlg) {
    WatchExit();
    gObjTranfDlg = new TObjTranfDlg();
  }
  return gObjTranfDlg;
}

TBSplineSetupDlg* BSplineSetupDlg() {
  if (!gBSplineSetupDlg) {
    WatchExit();
    gBSplineSetupDlg = new TBSplineSetupDlg();
  }
  return gBSplineSetupDlg;
}

TFmtDataDlg* FmtDataDlg() {
  if (!gFmtDataDlg) {
    WatchExit();
    gFmtDataDlg = new TFmtDataDlg();
  }
  return gFmtDataDlg;
}

// Deleting null does nothing, so this may run when some or none of the dialogs exist, and more
// than once. Pointers obtained from the accessors earlier are invalid afterwards.
void FreeSolidObjDialogs() {
  delete gObjTranfDlg;
  gObjTranfDlg = nullptr;
  delete gBSplineSetupDlg;
  gBSplineSetupDlg = nullptr;
  delete gFmtDataDlg;
  gFmtDataDlg = nullptr;
}

