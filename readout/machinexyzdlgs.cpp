/*
 * Puts up the readout's windows: setup, typed position entry, scale compensation tables and the
 * large position display. The first three keep their values and rules in a state object; widget
 * signals write into the state, the state calls the machine or the readout functions, and Sync
 * copies the state back into the widgets. Sync must not trigger those signals in turn, which the
 * FSyncing flag and blocked signals see to. One instance of each window is made at first use by
 * the TMachineXYZ methods at the end, reused after that and freed by FreeReadoutDialogs. The modal
 * ones run inside a TPausedLink, while the large window stays open beside the polling and is fed
 * by the display step.
 */
#include "readout/machinexyzdlgs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>

#include "core/maths/matrix.h"
#include "core/maths/point.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/text/numbers.h"
#include "platform/vcl/fileio.h"
#include "readout/machine.h"
#include "readout/machinexyz.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Typed and held values that differ by no more than this count as equal and are not written.
constexpr float kThreshold = 1e-5f;
constexpr float kXYPlane = 1.5707964f;
constexpr double kDegToRad = (1.0 / 180) * 3.141592653589793;
// A .lut file is two small matrices of text; anything larger is not one.
constexpr std::size_t kMaxLutBytes = 1 << 20;

// Null until first shown. Each dialog's destructor clears its own pointer, because the owner may
// delete the dialog before FreeReadoutDialogs runs.
TPosSetupDlg* gPosSetupDlg = nullptr;
TNumDspDlg* gNumDspDlg = nullptr;
TMachineLookupDlg* gMachineLookupDlg = nullptr;
TMachineXYZDlg* gMachineXYZDlg = nullptr;

// Called at each creation. FreeReadoutDialogs can run more than once, as it leaves the pointers
// null.
void WatchExit() { FreeAtApplicationExit(FreeReadoutDialogs); }

void ReportNotANumber(const std::string& text) { ShowApplicationError(FloatConvertErrorText(text)); }

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

void SetTextQuietly(QLineEdit* edit, const std::string& text) {
  // Setting an equal text would still move the cursor to the end while the user types. The blocker
  // keeps textChanged from coming back into the state.
  if (edit->text() == Q(text)) return;
  const QSignalBlocker block(edit);
  edit->setText(Q(text));
}

// A table element as the grid shows it: the shortest text of at most 15
// significant digits, as the class library's FloatToStr.
// In the C locale whatever the process locale, as Apply reads it back.
std::string CellText(double v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // 0.1 + 0.2 shows as 0.3 and 1/3 as 0.333333333333333, so the last digits of a double can be
  // lost in a cell.
  out.precision(15);
  out << v;
  return out.str();
}

// Any axis other than 0 and 1 is taken as Z.
float Component(const TPoint3D& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
void SetComponent(TPoint3D& p, int axis, float v) { (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v; }

}  // namespace

// ---- number texts -------------------------------------------------------------------

std::string FormatFloatPicture(const std::string& picture, double value) {
  // Works on decimal digits as text: take 15 significant digits, round at the last decimal of the
  // picture, place the point, then trim or pad with zeros. With "0.0" the value 1.25 gives the
  // digits 125..., keeps two, rounds up on the 5 and shows 1.3.
  const std::size_t point = picture.find('.');
  const std::string whole = picture.substr(0, point);
  const std::string frac = point == std::string::npos ? std::string() : picture.substr(point + 1);
  // Before the point just the zeros count, as the least number of integer digits; "##0" and "0"
  // therefore mean the same.
  int minInt = 0;
  for (char c : whole) minInt += c == '0';
  // Decimals up to the last '0' are fixed, later '#' places show when needed: ".0##" gives
  // fixedDec 1 and maxDec 3.
  int fixedDec = 0, maxDec = 0;
  for (char c : frac) {
    if (c == '0') fixedDec = ++maxDec;
    else if (c == '#') ++maxDec;
  }
  if (!std::isfinite(value)) return value != value ? "NAN" : value > 0 ? "INF" : "-INF";
  // 15 significant digits, then rounded half away from zero at the last
  // decimal shown, as the class library does (1.25 shows as "1.3").
  std::string digits;
  // Zero keeps an empty digit string with one integer digit; the padding further down fills it.
  int intDigits = 1;
  if (value != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // Skips the point at buf[1], leaving 15 bare digits.
    digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
    // The number of digits before the point: 1234.5 has exponent 3 and gives 4. 0.05 has exponent
    // -2 and gives -1, one zero between the point and the first digit.
    intDigits = std::atoi(std::strchr(buf, 'e') + 1) + 1;
  }
  // How many digits survive the rounding. Below zero the value is too small to reach even the
  // rounding place: 0.00001 with three decimals gives -4 + 3 = -1.
  const int keep = intDigits + maxDec;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    // keep may be 0, when the first digit alone decides: at three decimals 0.0004 goes to 0.000
    // and 0.0006 to 0.001.
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      int i = keep - 1;
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // The carry ran through every digit kept: 9.9996 at three decimals turns 9999 into 0000,
        // and the new 1 in front makes it 10.000.
        digits.insert(digits.begin(), '1');
        ++intDigits;
      }
    }
  }
  // Placed around the point: zeros before short numbers, after long ones.
  if (intDigits < 0) {
    // 0.05 at three decimals holds "50" with intDigits -1; one zero in front gives "050", all of
    // it decimals.
    digits.insert(0, -intDigits, '0');
    intDigits = 0;
  }
  while (static_cast<int>(digits.size()) < intDigits + maxDec) digits += '0';
  // The padding above guarantees enough digits for both cuts; without it the second substr could
  // start past the end and throw.
  std::string intPart = digits.substr(0, intDigits);
  std::string decPart = digits.substr(intDigits, maxDec);
  while (static_cast<int>(decPart.size()) > fixedDec && decPart.back() == '0') decPart.pop_back();
  // Leading zeros only as many as the picture asks for.
  std::size_t lead = 0;
  while (lead + 1 <= intPart.size() && intPart[lead] == '0') ++lead;
  // The integer part may become empty here; the picture's zeros are then put back, so "0.000"
  // shows 0.050 and not .050.
  intPart.erase(0, lead);
  while (static_cast<int>(intPart.size()) < minInt) intPart.insert(intPart.begin(), '0');
  std::string out = intPart;
  if (!decPart.empty()) out += "." + decPart;
  // A picture without zeros can leave nothing at all for the value 0.
  if (out.empty()) out = "0";
  // A negative value that rounds to zero loses its sign: -0.0001 at three decimals shows 0.000.
  bool zero = true;
  for (char c : out)
    if (c >= '1' && c <= '9') zero = false;
  if (value < 0 && !zero) out.insert(out.begin(), '-');
  return out;
}

std::string FixedText3(double value) { return FormatFloatPicture("0.000", value); }

bool ReadoutTextToFloat(const std::string& text, double& value) { return ParseNumber(text, value); }

// ---- readout setup ------------------------------------------------------------------

std::vector<std::string> TPosSetupState::KindNames() {
  std::vector<std::string> names;
  // Stops at the first number without a name. The position in the list is the kind number, which
  // KindChange relies on when it casts the index.
  for (int k = 0;; ++k) {
    const char* name = GetMachineKindName(k);
    if (!name) break;
    names.emplace_back(name);
  }
  return names;
}

void TPosSetupState::SetMachineXYZ(TMachineXYZ* machine) {
  Machine = machine;
  if (!Machine) return;
  KindIndex = Machine->GetKind();
  DigNo = Machine->DigNo();
  TPoint3D s;
  // Signs are held by the readout and not by the machine object, so they are read separately.
  GetAxisSigns(s);
  for (int i = 0; i < 3; ++i) Reversed[i] = !(Component(s, i) > 0);
  FootSwitch = Machine->GetFSKind();
  FSSetupEnabled = FootSwitch == fsRS232;
}

void TPosSetupState::FormShow() {
  TPoint3D s;
  GetAxisSigns(s);
  // Up to six decimals without trailing zeros: 1 shows as "1" and the float 0.1 as "0.1".
  for (int i = 0; i < 3; ++i) ScaleText[i] = FormatFloatPicture("####0.######", Component(s, i));
}

void TPosSetupState::KindChange(int index) {
  KindIndex = index;
  // An index of -1, a combo box without a selection, is kept in the state but not passed on.
  if (Machine && index >= 0) Machine->SetKind(static_cast<tagMachineKind>(index));
}

void TPosSetupState::DigNoChange(int position) {
  DigNo = position;
  if (Machine && position != Machine->DigNo()) Machine->SetDigNo(position);
}

void TPosSetupState::ReversedClick() {
  TPoint3D s;
  GetAxisSigns(s);
  for (int i = 0; i < 3; ++i) {
    const float a = std::fabs(Component(s, i));
    // Changes just the sign and keeps the size of the scale: -2.5 with the box cleared becomes
    // 2.5.
    SetComponent(s, i, Reversed[i] ? -a : a);
    // The additional '#' compared with FormShow makes no difference, as '#' before the point is
    // not counted.
    ScaleText[i] = FormatFloatPicture("#####0.######", Component(s, i));
  }
  SetAxisSigns(s);
}

void TPosSetupState::ScaleChange(int axis, const std::string& text) {
  if (axis < 0 || axis > 2) return;
  // The text is stored before it is tested, so Sync leaves a half-typed entry in place. Until it
  // reads as a number the scale in force stays.
  ScaleText[axis] = text;
  double v = 0;
  if (text.empty() || !ReadoutTextToFloat(text, v)) return;
  TPoint3D s;
  GetAxisSigns(s);
  const float f = static_cast<float>(v);
  if (!(std::fabs(f - Component(s, axis)) > kThreshold)) return;
  SetComponent(s, axis, f);
  SetAxisSigns(s);
  // Typing a minus sign ticks the reverse box as well.
  Reversed[axis] = f < 0;
}

void TPosSetupState::FootSwitchClick(int index) {
  if (index < 0 || index > 2) return;
  FootSwitch = index;
  // Goes straight to the readout, without the link cycle of TMachineXYZ::SetFSKind; Setup holds
  // the link off while this dialog runs.
  SetFootSwitchKind(static_cast<uint8_t>(index));
  FSSetupEnabled = index == fsRS232;
}

bool TPosSetupState::CanClose() const {
  // Asked by the OK button. The first unreadable scale is reported and keeps the dialog open.
  for (const std::string& t : ScaleText) {
    double v = 0;
    if (!ReadoutTextToFloat(t, v)) {
      ReportNotANumber(t);
      return false;
    }
  }
  return true;
}

// Built without a Qt parent; its lifetime belongs to the component owner and FreeReadoutDialogs.
TPosSetupDlg::TPosSetupDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("PosSetupDlg");
  setWindowTitle("座標輸入設備");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  for (const std::string& n : TPosSetupState::KindNames()) ComboBox1->addItem(Q(n));
  trkDigNo = new QSlider(Qt::Horizontal, this);
  trkDigNo->setObjectName("trkDigNo");
  trkDigNo->setRange(0, 10);
  trkDigNo->setPageStep(1);
  trkDigNo->setTickPosition(QSlider::TicksBelow);
  lblDigNo = new QLabel(this);
  lblDigNo->setObjectName("lblDigNo");
  chkX = new QCheckBox("X反向", this);
  chkY = new QCheckBox("Y反向", this);
  chkZ = new QCheckBox("Z反向", this);
  edtX = new QLineEdit(this);
  edtY = new QLineEdit(this);
  edtZ = new QLineEdit(this);
  QCheckBox* boxes[3] = {chkX, chkY, chkZ};
  QLineEdit* edits[3] = {edtX, edtY, edtZ};
  for (int i = 0; i < 3; ++i) {
    boxes[i]->setObjectName(QString("chk%1").arg(QChar('X' + i)));
    edits[i]->setObjectName(QString("edt%1").arg(QChar('X' + i)));
  }
  auto* fsGroup = new QGroupBox("FootSwitch", this);
  fsGroup->setObjectName("radFootSwitch");
  auto* fsLayout = new QVBoxLayout(fsGroup);
  const char* fsItems[3] = {"None", "使用介面卡(IO Port 0X287)", "使用RS232外加腳踏開關"};
  for (int i = 0; i < 3; ++i) {
    radFootSwitch[i] = new QRadioButton(fsItems[i], fsGroup);
    radFootSwitch[i]->setObjectName(QString("radFootSwitch%1").arg(i));
    fsLayout->addWidget(radFootSwitch[i]);
  }
  spdFSSetup = Button(this, "spdFSSetup", "Setup");
  Button1 = Button(this, "Button1", "通訊設定");
  BitBtn1 = Button(this, "BitBtn1", "OK");
  BitBtn1->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(ComboBox1, 0, 0, 1, 3);
  grid->addWidget(Button1, 0, 3);
  grid->addWidget(new QLabel("小數位數", this), 1, 0);
  grid->addWidget(trkDigNo, 1, 1);
  grid->addWidget(lblDigNo, 1, 2);
  grid->addWidget(new QLabel("位", this), 1, 3);
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(boxes[i], 2 + i, 0);
    grid->addWidget(edits[i], 2 + i, 1, 1, 3);
  }
  auto* fsRow = new QHBoxLayout;
  fsRow->addWidget(fsGroup, 1);
  fsRow->addWidget(spdFSSetup, 0, Qt::AlignBottom);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(fsRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  all->addLayout(buttons);

  // Connected after the names were added, because adding the first item makes it current and fires
  // this signal. The guard keeps Sync from selecting the kind again on the machine.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FSyncing) return;
    FState.KindChange(index);
  });
  connect(trkDigNo, &QSlider::valueChanged, this, [this](int position) {
    if (FSyncing) return;
    FState.DigNoChange(position);
    lblDigNo->setNum(position);
  });
  for (int i = 0; i < 3; ++i) {
    // clicked comes from the user and not from setChecked, so Sync needs no guard here. The edits
    // are covered by SetTextQuietly.
    connect(boxes[i], &QCheckBox::clicked, this, [this, i](bool on) {
      FState.Reversed[i] = on;
      FState.ReversedClick();
      Sync();
    });
    connect(edits[i], &QLineEdit::textChanged, this, [this, i](const QString& t) {
      FState.ScaleChange(i, t.toStdString());
      Sync();
    });
    connect(radFootSwitch[i], &QRadioButton::clicked, this, [this, i] {
      FState.FootSwitchClick(i);
      Sync();
    });
  }
  connect(Button1, &QPushButton::clicked, this, [] { ShowPortSetup(false); });
  connect(spdFSSetup, &QPushButton::clicked, this, [] { ShowPortSetup(true); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    if (FState.CanClose()) accept();
  });
  Sync();
}

TPosSetupDlg::~TPosSetupDlg() {
  if (gPosSetupDlg == this) gPosSetupDlg = nullptr;
  // Otherwise the machine would later notify a dialog that no longer exists.
  if (FState.Machine) RemoveFreeNotification(FState.Machine);
}

void TPosSetupDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The machine went away first; the state methods then skip their machine calls.
  if (operation == opRemove && component == FState.Machine) FState.Machine = nullptr;
}

void TPosSetupDlg::SetMachineXYZ(TMachineXYZ* machine) {
  // The notification on the old machine is given up just when another takes its place.
  if (FState.Machine && FState.Machine != machine) RemoveFreeNotification(FState.Machine);
  if (machine) FreeNotification(machine);
  FState.SetMachineXYZ(machine);
  Sync();
}

void TPosSetupDlg::Sync() {
  FSyncing = true;
  ComboBox1->setCurrentIndex(FState.KindIndex);
  trkDigNo->setValue(FState.DigNo);
  lblDigNo->setNum(FState.DigNo);
  QCheckBox* boxes[3] = {chkX, chkY, chkZ};
  QLineEdit* edits[3] = {edtX, edtY, edtZ};
  for (int i = 0; i < 3; ++i) {
    boxes[i]->setChecked(FState.Reversed[i]);
    SetTextQuietly(edits[i], FState.ScaleText[i]);
  }
  // A foot switch number outside the three buttons leaves the selection as it is.
  if (FState.FootSwitch >= 0 && FState.FootSwitch <= 2) radFootSwitch[FState.FootSwitch]->setChecked(true);
  spdFSSetup->setEnabled(FState.FSSetupEnabled);
  FSyncing = false;
}

TModalResult TPosSetupDlg::Execute() {
  // SetMachineXYZ does not fill the scale texts, so they are fetched here each time the dialog
  // opens.
  FState.FormShow();
  Sync();
  return ShowModalDialog("TPosSetupDlg", this);
}

// ---- manual coordinate entry ---------------------------------------------------------

bool TNumDspState::SetMachineXYZ(TMachineXYZ* machine) {
  Machine = machine;
  return SetPosText();
}

bool TNumDspState::SetPosText() {
  if (!Machine) return false;
  const float v[3] = {Machine->GetX(), Machine->GetY(), Machine->GetZ()};
  for (int i = 0; i < 3; ++i) {
    // An axis that has not moved since the last call keeps its text, and with it what the user
    // typed.
    if (v[i] == Last[i]) continue;
    Text[i] = FixedText3(v[i]);
    Last[i] = v[i];
  }
  return true;
}

void TNumDspState::XYZChange() {
  double v[3];
  // All three must read as numbers before one is written, so a half-typed entry moves no axis.
  for (int i = 0; i < 3; ++i)
    if (Text[i].empty() || !ReadoutTextToFloat(Text[i], v[i])) return;
  if (!Machine) return;
  const float f[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  if (std::fabs(f[0] - Machine->GetX()) > kThreshold) Machine->SetX(f[0]);
  if (std::fabs(f[1] - Machine->GetY()) > kThreshold) Machine->SetY(f[1]);
  if (std::fabs(f[2] - Machine->GetZ()) > kThreshold) Machine->SetZ(f[2]);
  // Set while RAKeyUp fills X and Y; rewriting R and A then would change the text the user is
  // typing.
  if (WritingRA) return;
  const float ra[2] = {Machine->GetR(), Machine->GetA()};
  for (int i = 0; i < 2; ++i) {
    double shown = 0;
    // A text that already stands for the value is left alone, so a typed "5" does not turn into
    // "5.000".
    if (!ReadoutTextToFloat(Text[eR + i], shown) || std::fabs(static_cast<float>(shown) - ra[i]) > kThreshold)
      Text[eR + i] = FixedText3(ra[i]);
  }
}

void TNumDspState::RAKeyUp() {
  double r = 0, a = 0;
  if (Text[eR].empty() || Text[eA].empty()) return;
  if (!ReadoutTextToFloat(Text[eR], r) || !ReadoutTextToFloat(Text[eA], a)) return;
  if (!Machine) return;
  // Both targets are computed before the first write, so the change of X does not disturb Y. For R
  // 10 and A 30 they are 8.660 and 5.000. Z is not touched.
  const TPoint3D p = FromSpherical(
      TPoint3D(static_cast<float>(r), static_cast<float>(a * kDegToRad), kXYPlane));
  WritingRA = true;
  if (std::fabs(p.x - Machine->GetX()) > kThreshold) {
    // The value reaches the machine through the text, so it arrives rounded to three decimals:
    // 8.660254 is preset as 8.66.
    Text[eX] = FixedText3(p.x);
    XYZChange();
  }
  if (std::fabs(p.y - Machine->GetY()) > kThreshold) {
    Text[eY] = FixedText3(p.y);
    XYZChange();
  }
  WritingRA = false;
}

// Serves the Enter key, with X, Y, Z as 0 to 2 and R, A as 3 and 4. An empty field is accepted
// without effect; an unreadable one is reported and refused.
bool TNumDspState::ApplyEdit(int which) {
  if (which < 0 || which > 4) return false;
  double v = 0;
  if (Text[which].empty()) return true;
  if (!ReadoutTextToFloat(Text[which], v)) {
    ReportNotANumber(Text[which]);
    return false;
  }
  if (which <= eZ) XYZChange();
  else RAKeyUp();
  return true;
}

bool TNumDspState::ForceRead() {
  if (Text[eX].empty() || Text[eY].empty() || Text[eZ].empty()) return false;
  double v[3];
  for (int i = 0; i < 3; ++i) {
    if (!ReadoutTextToFloat(Text[i], v[i])) {
      ReportNotANumber(Text[i]);
      return false;
    }
  }
  if (!Machine) return false;
  // The position must be in place before the point is taken from it.
  Machine->SetPosition(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
  TakeMachinePoint();
  return true;
}

TNumDspDlg::TNumDspDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("NumDspDlg");
  setWindowTitle("手動輸入");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The order is that of the texts in FState, so one index serves the widget and its text in the
  // handlers below.
  QLineEdit** edits[5] = {&edtX, &edtY, &edtZ, &edtR, &edtA};
  const char* names[5] = {"X", "Y", "Z", "R", "A"};
  auto* grid = new QGridLayout;
  QFont big = font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  for (int i = 0; i < 5; ++i) {
    auto* e = new QLineEdit("0.00", this);
    e->setObjectName(QString("edt") + names[i]);
    e->setStyleSheet("QLineEdit { color: lime; background: black; }");
    e->setFont(big);
    e->setAlignment(Qt::AlignRight);
    *edits[i] = e;
    auto* l = new QLabel(names[i], this);
    l->setFont(big);
    grid->addWidget(l, i, 0);
    grid->addWidget(e, i, 1);
  }
  spdForceRead = Button(this, "spdForceRead", "輸入");
  spdForceRead->setToolTip("將座標值輸入");
  BitBtn1 = Button(this, "BitBtn1", "EXIT");
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  auto* row = new QHBoxLayout;
  row->addWidget(spdForceRead);
  row->addStretch();
  row->addWidget(BitBtn1);
  all->addLayout(row);

  for (int i = 0; i < 5; ++i) {
    QLineEdit* e = Edit(i);
    // Runs at every keystroke and reports no bad numbers; the messages wait for Enter or the input
    // button.
    connect(e, &QLineEdit::textChanged, this, [this, i](const QString& t) {
      FState.Text[i] = t.toStdString();
      if (i <= TNumDspState::eZ) FState.XYZChange();
      else FState.RAKeyUp();
      Sync();
    });
    connect(e, &QLineEdit::returnPressed, this, [this, i] {
      FState.ApplyEdit(i);
      Sync();
    });
  }
  connect(spdForceRead, &QPushButton::clicked, this, [this] {
    FState.ForceRead();
    Sync();
  });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TNumDspDlg::~TNumDspDlg() {
  if (gNumDspDlg == this) gNumDspDlg = nullptr;
  if (FState.Machine) RemoveFreeNotification(FState.Machine);
}

void TNumDspDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FState.Machine) FState.Machine = nullptr;
}

QLineEdit* TNumDspDlg::Edit(int which) const {
  // The index is not checked and must be 0 to 4.
  QLineEdit* const edits[5] = {edtX, edtY, edtZ, edtR, edtA};
  return edits[which];
}

void TNumDspDlg::SetMachineXYZ(TMachineXYZ* machine) {
  if (FState.Machine && FState.Machine != machine) RemoveFreeNotification(FState.Machine);
  if (machine) FreeNotification(machine);
  FState.SetMachineXYZ(machine);
  Sync();
}

void TNumDspDlg::Sync() {
  for (int i = 0; i < 5; ++i) SetTextQuietly(Edit(i), FState.Text[i]);
}

TModalResult TNumDspDlg::Execute() {
  Sync();
  return ShowModalDialog("TNumDspDlg", this);
}

// ---- scale compensation tables ---------------------------------------------------------

TMachineLookupState::TMachineLookupState() {
  // Grid 0 holds the readings, grid 1 the corrected values. Row 0 and column 0 are headings, so
  // element (i, j) of a table sits in cell (i + 1, j + 1).
  for (auto& grid : Cells) grid.assign(Rows, std::vector<std::string>(1));
  for (auto& grid : Cells) {
    grid[1][0] = "X";
    grid[2][0] = "Y";
    grid[3][0] = "Z";
  }
  EnsureCols(MinCols);
}

void TMachineLookupState::EnsureCols(int cols) {
  // One more than the number of points, for the column of axis names. The grids grow but do not
  // shrink, and new cells start empty.
  const int want = std::max(cols, MinCols) + 1;
  if (ColCount() >= want) return;
  for (auto& grid : Cells) {
    for (auto& row : grid) row.resize(want);
    for (int j = 1; j < want; ++j) grid[0][j] = std::to_string(j);
  }
}

// Measures the table by the readings grid alone: down the first point for the axes, along X for
// the points, stopping at the first empty cell. Five filled X cells, a gap and two more count as
// 5. An empty X row hides a filled Y row. The result says whether there is an axis with at least
// two points.
bool TMachineLookupState::GetRowCol(int* rows, int* cols) const {
  const auto& g = Cells[0];
  int r = 0;
  while (r < 3 && !g[r + 1][1].empty()) ++r;
  int c = 0;
  while (c < MaxCols && c + 1 < ColCount() && !g[1][c + 1].empty()) ++c;
  *rows = r;
  *cols = c;
  return r > 0 && c > 1;
}

void TMachineLookupState::Clear() {
  // Headings and the number of columns stay.
  for (auto& grid : Cells)
    for (int i = 1; i < Rows; ++i)
      for (int j = 1; j < ColCount(); ++j) grid[i][j].clear();
}

void TMachineLookupState::Fill(const TMatrix& readings, const TMatrix& corrected) {
  // A smaller table would otherwise leave cells of the previous one behind it.
  Clear();
  EnsureCols(std::max(readings.GetCols(), corrected.GetCols()));
  const TMatrix* m[2] = {&readings, &corrected};
  for (int g = 0; g < 2; ++g) {
    // Rows beyond the three axes are dropped.
    const int rows = std::min(m[g]->GetRows(), Rows - 1);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < m[g]->GetCols() && j + 1 < ColCount(); ++j)
        Cells[g][i + 1][j + 1] = CellText((*m[g])[i][j]);
  }
}

// All or nothing: the outputs are assigned after the last cell has been read, so a bad text,
// reported once, leaves them as they were. Both tables take the same size, measured on the
// readings grid.
bool TMachineLookupState::ReadCells(int rows, int cols, TMatrix& readings, TMatrix& corrected) const {
  TMatrix m[2] = {TMatrix(rows, cols), TMatrix(rows, cols)};
  for (int g = 0; g < 2; ++g)
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        const std::string& t = Cells[g][i + 1][j + 1];
        double v = 0;
        if (!ReadoutTextToFloat(t, v)) {
          ReportNotANumber(t);
          return false;
        }
        m[g][i][j] = v;
      }
  readings = std::move(m[0]);
  corrected = std::move(m[1]);
  return true;
}

void TMachineLookupState::ReadNow() {
  TMatrix readings, corrected;
  GetCompensationTables(readings, corrected);
  // With no table installed the grids keep what they show.
  if (readings.GetRows() > 0 && readings.GetCols() > 0) Fill(readings, corrected);
  else ShowMessage("No Lookup Table !");
}

void TMachineLookupState::Apply() {
  int rows = 0, cols = 0;
  GetRowCol(&rows, &cols);
  TMatrix readings, corrected;
  if (!ReadCells(rows, cols, readings, corrected)) return;
  // Fewer than two points do not make a usable table, so the user must say yes before they replace
  // the one in force.
  if (corrected.GetCols() > 1 ||
      MessageBox(nullptr, "Clear Lookup Table ?", "Warning", MB_YESNO | MB_ICONWARNING) == IDYES)
    SetCompensationTables(readings, corrected);
}

namespace {

void SetupLutDialog(TFileDialogBase& dlg) {
  dlg.DefaultExt = "lut";
  dlg.Filter = "光學尺補正檔(*.lut)|*.lut";
  dlg.InitialDir = "lut";
}

}  // namespace

void TMachineLookupState::Save() {
  int rows = 0, cols = 0;
  GetRowCol(&rows, &cols);
  TMatrix readings, corrected;
  if (!ReadCells(rows, cols, readings, corrected)) return;
  // Tested after the read, which succeeds trivially for an empty grid.
  if (rows == 0 || cols == 0) {
    ShowMessage("No Lookup Table !");
    return;
  }
  TSaveDialog dlg;
  SetupLutDialog(dlg);
  dlg.Options |= ofOverwritePrompt;
  if (!dlg.Execute()) return;
  std::ostringstream out;
  // The classic locale keeps the decimal point a period whatever the language of the system.
  out.imbue(std::locale::classic());
  // Readings first, then corrected values: LoadFromFile reads them back in this order.
  WriteMatrixText(out, readings);
  WriteMatrixText(out, corrected);
  const std::string text = out.str();
  try {
    WriteFileReplacing(dlg.FileName, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  } catch (const std::exception& e) {
    MessageBox(nullptr, "Cannot save " + dlg.FileName + ": " + e.what(), "Error", MB_OK | MB_ICONSTOP);
  }
}

bool TMachineLookupState::LoadFromFile(const std::string& name) {
  // Shows the reason and returns false, so that each failed test below can leave in one statement.
  auto refuse = [&name](const std::string& why) {
    MessageBox(nullptr, "Cannot read the lookup table " + name + ": " + why, "Error", MB_OK | MB_ICONSTOP);
    return false;
  };
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(name, kMaxLutBytes);
  } catch (const std::exception& e) {
    return refuse(e.what());
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  TMatrix readings, corrected;
  if (!ReadMatrixText(in, readings) || !ReadMatrixText(in, corrected))
    return refuse("the file is damaged or not a lookup table");
  // A well-formed file with an empty first table is not damaged, so it gets the plain message.
  if (readings.GetRows() <= 0 || readings.GetCols() <= 0) {
    ShowMessage("No Lookup Table !");
    return false;
  }
  if (readings.GetRows() > Rows - 1 || corrected.GetRows() > Rows - 1 || readings.GetCols() > MaxCols ||
      corrected.GetCols() > MaxCols)
    return refuse("a table has more than 3 axes or " + std::to_string(MaxCols) + " points");
  // The matrix text form keeps "inf" and "nan" words; a table of a scale
  // holds numbers only (the grids could not save them back either).
  for (const TMatrix* m : {&readings, &corrected})
    for (int i = 0; i < m->GetRows(); ++i)
      for (int j = 0; j < m->GetCols(); ++j)
        if (!std::isfinite((*m)[i][j])) return refuse("a table holds a value that is not a number");
  // Reached when every test has passed, so a refused file leaves the grids alone. Loading fills
  // just the grids; Apply puts the tables into force.
  Fill(readings, corrected);
  return true;
}

void TMachineLookupState::Load() {
  TOpenDialog dlg;
  SetupLutDialog(dlg);
  dlg.Options |= ofFileMustExist;
  if (!dlg.Execute()) return;
  LoadFromFile(dlg.FileName);
}

TMachineLookupDlg::TMachineLookupDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("MachineLookupDlg");
  setWindowTitle("儀器補正");
  auto makeGrid = [this](const char* name) {
    // The headings are the widget's own, so its grid has just the three axis rows, and widget cell
    // (0, 0) is state cell (1, 1).
    auto* g = new QTableWidget(TMachineLookupState::Rows - 1, 0, this);
    g->setObjectName(name);
    g->setVerticalHeaderLabels({"X", "Y", "Z"});
    g->horizontalHeader()->setDefaultSectionSize(72);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 10);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return g;
  };
  grdRuler = makeGrid("grdRuler");
  grdNewPos = makeGrid("grdNewPos");
  spdLoad = Button(this, "spdLoad", "Load");
  spdSave = Button(this, "spdSave", "Save");
  spdApply = Button(this, "spdApply", "Apply");
  spdClear = Button(this, "spdClear", "Clear");
  spdReadNow = Button(this, "spdReadNow", "ReadNow");
  BitBtn1 = Button(this, "BitBtn1", "OK");
  auto* all = new QVBoxLayout(this);
  all->addWidget(new QLabel("光學尺讀數", this));
  all->addWidget(grdRuler);
  all->addWidget(new QLabel("補正後校正值", this));
  all->addWidget(grdNewPos);
  auto* row = new QHBoxLayout;
  for (QPushButton* b : {spdLoad, spdSave, spdApply, spdClear, spdReadNow}) row->addWidget(b);
  row->addStretch();
  row->addWidget(BitBtn1);
  all->addLayout(row);
  resize(760, sizeHint().height());

  QTableWidget* grids[2] = {grdRuler, grdNewPos};
  for (int g = 0; g < 2; ++g)
    connect(grids[g], &QTableWidget::cellChanged, this, [this, g, grids](int row, int col) {
      // Filling the grid from Sync fires cellChanged as well. The array of grids is captured by
      // copy, since the local one ends with the constructor.
      if (FSyncing) return;
      const QTableWidgetItem* item = grids[g]->item(row, col);
      // The column comes first in Cell, and a cell without an item stands for an empty text.
      FState.Cell(g, col + 1, row + 1) = item ? item->text().toStdString() : std::string();
    });
  connect(spdLoad, &QPushButton::clicked, this, [this] { Run(&TMachineLookupState::Load); });
  connect(spdSave, &QPushButton::clicked, this, [this] { Run(&TMachineLookupState::Save); });
  connect(spdApply, &QPushButton::clicked, this, [this] { Run(&TMachineLookupState::Apply); });
  connect(spdClear, &QPushButton::clicked, this, [this] { Run(&TMachineLookupState::Clear); });
  connect(spdReadNow, &QPushButton::clicked, this, [this] { Run(&TMachineLookupState::ReadNow); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  Sync();
}

TMachineLookupDlg::~TMachineLookupDlg() {
  if (gMachineLookupDlg == this) gMachineLookupDlg = nullptr;
}

void TMachineLookupDlg::Run(void (TMachineLookupState::*action)()) {
  (FState.*action)();
  // Runs whether or not the action succeeded, so the widgets follow the state in either case.
  Sync();
}

void TMachineLookupDlg::Sync() {
  FSyncing = true;
  QTableWidget* grids[2] = {grdRuler, grdNewPos};
  const int cols = FState.ColCount() - 1;
  for (int g = 0; g < 2; ++g) {
    QTableWidget* t = grids[g];
    // Headings and height depend on the column count alone, so they are rebuilt just when it
    // changes.
    if (t->columnCount() != cols) {
      t->setColumnCount(cols);
      QStringList heads;
      for (int j = 1; j <= cols; ++j) heads << Q(FState.Cell(g, j, 0));
      t->setHorizontalHeaderLabels(heads);
      // Just the three axis rows and the scroll bar.
      t->setFixedHeight(t->horizontalHeader()->sizeHint().height() + 3 * t->verticalHeader()->defaultSectionSize() +
                        t->horizontalScrollBar()->sizeHint().height() + 2 * t->frameWidth() + 2);
    }
    for (int i = 1; i < TMachineLookupState::Rows; ++i)
      for (int j = 1; j <= cols; ++j) {
        const QString text = Q(FState.Cell(g, j, i));
        QTableWidgetItem* item = t->item(i - 1, j - 1);
        if (!item) {
          // Empty cells get no item, which keeps a wide, mostly empty table light; an existing
          // item is emptied by its text instead.
          if (text.isEmpty()) continue;
          t->setItem(i - 1, j - 1, new QTableWidgetItem(text));
        } else if (item->text() != text) {
          item->setText(text);
        }
      }
  }
  FSyncing = false;
}

TModalResult TMachineLookupDlg::Execute() {
  Sync();
  return ShowModalDialog("TMachineLookupDlg", this);
}

// ---- large position window -------------------------------------------------------------

namespace {
// The values last shown by the large window (0 at start).
float gShown[5] = {0, 0, 0, 0, 0};
}  // namespace

TMachineXYZDlg::TMachineXYZDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("MachineXYZDlg");
  setWindowTitle("MachineXYZDlg");
  setStyleSheet("QDialog { background: black; } QLabel { color: lime; background: black; }");
  QFont big = font();
  big.setPointSize(36);
  big.setBold(true);
  QLabel** texts[5] = {&edtX, &edtY, &edtZ, &edtR, &edtA};
  const char* names[5] = {"X", "Y", "Z", "R", "A"};
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 5; ++i) {
    auto* l = new QLabel(names[i], this);
    l->setFont(big);
    auto* t = new QLabel("000.000", this);
    t->setObjectName(QString("edt") + names[i]);
    t->setFont(big);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for a sign, five integer digits and ten decimals, the most SetDigNo allows, so the
    // window does not change width as the numbers move.
    t->setMinimumWidth(QFontMetrics(big).horizontalAdvance("-00000.0000000000"));
    *texts[i] = t;
    grid->addWidget(l, i, 0);
    grid->addWidget(t, i, 1);
  }
  adjustSize();
  // There may be no screen, in which case the window stays where it is placed by default.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TMachineXYZDlg::~TMachineXYZDlg() {
  if (gMachineXYZDlg == this) gMachineXYZDlg = nullptr;
}

bool TMachineXYZDlg::PositionSet(float x, float y, float z, float r, float a, const std::string& fmt) {
  if (!isVisible()) return false;
  const float v[5] = {x, y, z, r, a};
  QLabel* texts[5] = {edtX, edtY, edtZ, edtR, edtA};
  for (int i = 0; i < 5; ++i) {
    // Labels whose value has not moved are not set again; this runs at every display step.
    if (v[i] == gShown[i]) continue;
    texts[i]->setText(Q(FormatFloatPicture(fmt, v[i])));
    gShown[i] = v[i];
  }
  return true;
}

// ---- form variables and the component's operations --------------------------------

TPosSetupDlg* PosSetupDlg() { return gPosSetupDlg; }
TNumDspDlg* NumDspDlg() { return gNumDspDlg; }
TMachineLookupDlg* MachineLookupDlg() { return gMachineLookupDlg; }
TMachineXYZDlg* MachineXYZDlg() { return gMachineXYZDlg; }

void FeedMachineXYZDlg(float x, float y, float z, float r, float a, const std::string& fmt) {
  if (gMachineXYZDlg && gMachineXYZDlg->isVisible()) gMachineXYZDlg->PositionSet(x, y, z, r, a, fmt);
}

void FreeReadoutDialogs() {
  delete gPosSetupDlg;
  delete gNumDspDlg;
  delete gMachineLookupDlg;
  delete gMachineXYZDlg;
  gPosSetupDlg = nullptr;
  gNumDspDlg = nullptr;
  gMachineLookupDlg = nullptr;
  gMachineXYZDlg = nullptr;
  // The labels of a new window start at 000.000, so the remembered values must start at 0 too. A
  // leftover value equal to the next position would be skipped and the label would stay at zero.
  for (float& v : gShown) v = 0;
}

namespace {

// The link off and polling paused for the length of a modal setup step;
// the link comes back as it was.
class TPausedLink {
 public:
  // Lives for the length of the modal call. Without linkOff the link stays open and just the polls
  // skip.
  TPausedLink(TMachineXYZ* m, bool linkOff) : FMachine(m), FWasOn(linkOff && m->Enabled()) {
    if (FWasOn) FMachine->SetEnabled(false);
    // Raised after the link is down and lowered before it comes back, so the bracket does not
    // overlap the connect sequence, which raises Working itself.
    FMachine->SetWorking(true);
  }
  ~TPausedLink() {
    FMachine->SetWorking(false);
    if (FWasOn) FMachine->SetEnabled(true);
  }

 private:
  TMachineXYZ* FMachine;
  bool FWasOn;
};

// Windows need the widget application; a program without one (a service,
// a non-GUI test) gets no window and a cancel.
bool CanShowWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

int TMachineXYZ::Setup() {
  if (!CanShowWindows()) return mrCancel;
  // With the link off, each kind the user tries in the list is selected without a reconnect; one
  // connect follows when the dialog closes.
  TPausedLink pause(this, true);
  if (!gPosSetupDlg) {
    WatchExit();
    gPosSetupDlg = new TPosSetupDlg(Owner());
  }
  // The dialog is shared by all machines, so it is pointed at this one on every call.
  gPosSetupDlg->SetMachineXYZ(this);
  return gPosSetupDlg->Execute();
}

int TMachineXYZ::KeyInShow() {
  if (!CanShowWindows()) return mrCancel;
  // Polling would overwrite the typed position, so the link is off while the dialog is open.
  TPausedLink pause(this, true);
  if (!gNumDspDlg) {
    WatchExit();
    gNumDspDlg = new TNumDspDlg(Owner());
  }
  gNumDspDlg->SetMachineXYZ(this);
  return gNumDspDlg->Execute();
}

int TMachineXYZ::SetLookupTableDlg() {
  if (!CanShowWindows()) return mrCancel;
  // The link may stay open here, as the tables are installed without touching the port. The grids
  // still hold what they had at the last closing; ReadNow fetches the tables in force.
  TPausedLink pause(this, false);
  if (!gMachineLookupDlg) {
    WatchExit();
    gMachineLookupDlg = new TMachineLookupDlg(Owner());
  }
  return gMachineLookupDlg->Execute();
}

bool TMachineXYZ::LargeDlgShow() {
  if (!CanShowWindows()) return false;
  if (!gMachineXYZDlg) {
    WatchExit();
    gMachineXYZDlg = new TMachineXYZDlg(Owner());
  }
  // Not modal and without a pause of the link: the display step keeps feeding the window while it
  // is visible.
  gMachineXYZDlg->show();
  gMachineXYZDlg->raise();
  return true;
}
