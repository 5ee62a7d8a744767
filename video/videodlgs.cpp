/*
 * Runs the dialogs that choose a capture card, tune the cursor overlay and set circle ratios. Each
 * dialog is split in two: a state object holds the values and rules, and a window turns widget
 * signals into calls on it. The state passes a change to the attached TVideoVCL or to the shared
 * LiveOverlay(), and Sync copies state back into the widgets with their signals blocked. SetVideo
 * must attach a component before card or cursor edits reach a device; until then they change the
 * state alone. TVideoVCL::Setup and SetupSensity create one window of each kind on first use and
 * re-attach it to whichever component asks next.
 */
#include "video/videodlgs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/numbers.h"
#include "video/picolokit.h"
#include "video/videocap.h"

namespace {

// Reads the bytes as UTF-8, the encoding toStdString produces on the way back from the edits.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Null until the first Setup or SetupSensity. The dialog's destructor clears its own pointer, so a
// dialog deleted elsewhere is rebuilt on the next request instead of being used after its end.
TVideoSetupDlg* gVideoSetupDlg = nullptr;
TSensityDlg* gSensityDlg = nullptr;

// Called once for every dialog created, so FreeVideoDialogs may be registered twice. That is
// harmless, because it nulls the pointers and deleting null does nothing.
void WatchExit() { FreeAtApplicationExit(FreeVideoDialogs); }

// Needs lo <= hi. With the range 0 to 255, 300 gives 255 and -5 gives 0.
int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
// A list's item index: -1 when the value has no item.
int ItemIndex(int v, int count) { return v >= 0 && v < count ? v : -1; }

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}
QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(name);
  return c;
}
QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}
QSlider* Track(QWidget* parent, const char* name, int lo, int hi, int position) {
  auto* t = new QSlider(Qt::Horizontal, parent);
  t->setObjectName(name);
  t->setRange(lo, hi);
  t->setValue(position);
  return t;
}
// The SetXxx helpers write state into a widget. Blocking signals keeps such a refresh from being
// mistaken for user input.
void SetChecked(QCheckBox* box, bool on) {
  QSignalBlocker block(box);
  box->setChecked(on);
}
void SetIndex(QComboBox* box, int index) {
  QSignalBlocker block(box);
  box->setCurrentIndex(index);
}
// The block matters most here: the sensitivity dialog listens to valueChanged, which fires for
// programmatic changes too. Without it, moving the first track bar in Sync would call the state
// handler with the second bar's stale value and overwrite what was just loaded.
void SetPosition(QSlider* track, int position) {
  QSignalBlocker block(track);
  track->setValue(position);
}
// Equal text is left alone because setText moves the caret to the end and drops the undo history.
void SetText(QLineEdit* edit, const std::string& text) {
  if (edit->text() == Q(text)) return;
  QSignalBlocker block(edit);
  edit->setText(Q(text));
}

}  // namespace

// Reports unreadable text to the user itself, so callers just skip the update on false and show no
// message of their own.
bool ReadVideoEditInteger(const std::string& text, int& value) {
  if (ParseInt(text, value)) return true;
  ShowApplicationError(FloatConvertErrorText(text));
  return false;
}

bool ReadVideoEditFloat(const std::string& text, double& value) {
  if (ParseNumber(text, value)) return true;
  ShowApplicationError(FloatConvertErrorText(text));
  return false;
}

// ---- card kinds -------------------------------------------------------------------

std::string VideoCardName(int index) {
  static const char* const names[VideoCardCount] = {"Camera (V4L2)", "TEK PV100", "IV-400", "Picolo",
                                                    "Picolo (MultiCam)"};
  // The position in names is also the tagCardKind value, since callers cast one to the other; keep
  // both in the same order. An index outside the list gives an empty name.
  return index >= 0 && index < VideoCardCount ? names[index] : std::string();
}

std::string VideoCardKitFile(tagCardKind kind) {
  switch (kind) {
    case ckTEKCARD: return "tekdci32.DLL";
    case ckIV400: return "IV4DLL95.DLL";
    case ckPICOLO: return "picolo32.DLL";
    case ckPICOLOEZ: return "MultiCam32.DLL";
    default: return {};
  }
}

// A kind without a kit file, such as ckVFW, needs no vendor library and counts as working.
bool VideoCardWorking(tagCardKind kind) {
  const std::string kit = VideoCardKitFile(kind);
  return kit.empty() || KitLibraryPresent(kit);
}

std::vector<TVideoDriverItem> VideoDriverList() {
  std::vector<TVideoDriverItem> out;
  // Tries ten device indexes with a temporary TVideoCap that has no screen. An index without a
  // description is skipped, so list position and device index can differ: devices 0 and 2 land at
  // positions 0 and 1. That is why the item stores its Index.
  for (int i = 0; i <= 9; ++i) {
    TVideoCap probe(nullptr, std::string(), i);
    if (!probe.DriverDescription().empty())
      out.push_back({i, probe.DriverDescription() + "[" + std::to_string(i) + "]"});
  }
  return out;
}

// ---- card dialog: rules -------------------------------------------------------------

TVideoSetupState::TVideoSetupState() : TComponent(nullptr) {
  // Filled here as well as in SetVideo, because the window's constructor calls Sync before any
  // component is attached.
  for (int i = 0; i < VideoCardCount; ++i) CardWorking[std::size_t(i)] = VideoCardWorking(tagCardKind(i));
}

TVideoSetupState::~TVideoSetupState() {
  if (FVideoComponent) RemoveFreeNotification(FVideoComponent);
}

// Drops the pointers when the attached component goes away. The handlers test FVideo, so a dialog
// still open afterwards keeps working on its own values without touching the dead component.
void TVideoSetupState::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FVideoComponent) {
    FVideo = nullptr;
    FVideoComponent = nullptr;
  }
}

void TVideoSetupState::SetVideo(TVideoVCL* video) {
  // The old component must be released before the pointer is overwritten, or its notification
  // could no longer be withdrawn.
  if (FVideoComponent) RemoveFreeNotification(FVideoComponent);
  FVideo = video;
  FVideoComponent = video;
  // Detaching with null leaves the displayed values as they were.
  if (!FVideo) return;
  FreeNotification(FVideoComponent);
  // Kits are looked up again on every attach, so the list reflects the libraries present now.
  for (int i = 0; i < VideoCardCount; ++i) CardWorking[std::size_t(i)] = VideoCardWorking(tagCardKind(i));
  CardIndex = ItemIndex(FVideo->GetCard(), VideoCardCount);
  // The index equals the component's current card, so this does not switch the card; it is called
  // to fill the driver list and the button flags.
  cmbCardChange(CardIndex);
  Preview = FVideo->GetPreview();
  Overlay = FVideo->GetOverlay();
  Scaled = FVideo->GetScaled();
  Connected = FVideo->GetConnected();
  RateText = std::to_string(FVideo->GetRate());
}

void TVideoSetupState::cmbCardChange(int index) {
  CardIndex = index;
  if (!FVideo) return;
  // No choice (a kind the list does not hold) leaves the component's card.
  if (index >= 0 && index < VideoCardCount && index != FVideo->GetCard()) FVideo->SetCard(tagCardKind(index));
  // Read back because switching the card can change the connection.
  Connected = FVideo->GetConnected();
  FillDrivers();
  EnableButtons();
}

// Needs a non-null FVideo; cmbCardChange returns earlier without one. The defaults suit kinds with
// a single driver entry, which is then the selected one.
void TVideoSetupState::FillDrivers() {
  Drivers.clear();
  DriverIndex = 0;
  RateEnabled = false;
  switch (FVideo->GetCard()) {
    case ckVFW: {
      // Nothing is selected until a listed device matches the component's index. With devices 0
      // and 2 listed and GetIndex() at 2, DriverIndex becomes 1.
      DriverIndex = -1;
      for (const TVideoDriverItem& d : VideoDriverList()) {
        // Taken before push_back, when the size is the position this entry is about to get.
        if (d.Index == FVideo->GetIndex()) DriverIndex = int(Drivers.size());
        Drivers.push_back(d.Text);
      }
      RateEnabled = true;
      PreviewEnabled = true;
      break;
    }
    case ckTEKCARD:
      Drivers.push_back("tekdci32.dll");
      PreviewEnabled = true;
      break;
    case ckIV400:
      // The file the board's binding loads here.
      Drivers.push_back(VideoCardKitFile(ckIV400));
      PreviewEnabled = false;
      break;
    case ckPICOLO:
      Drivers.push_back(VideoCardName(ckPICOLO));
      PreviewEnabled = true;
      break;
    case ckPICOLOEZ:
      Drivers.push_back(VideoCardName(ckPICOLOEZ));
      PreviewEnabled = false;
      break;
    default:
      // A kind without a case of its own shows the file name its device reports, or an empty entry
      // while there is no device.
      Drivers.push_back(FVideo->GetVideo() ? FVideo->GetVideo()->GetDriverFileName() : std::string());
      break;
  }
}

// Also needs a non-null FVideo. It runs after a card or connection change, since the setup pages
// on offer can depend on either.
void TVideoSetupState::EnableButtons() {
  FormatEnabled = FVideo->HasSetupFormat();
  SourceEnabled = FVideo->HasSetupSource();
  DisplayEnabled = FVideo->HasSetupDisplay();
  CompressionEnabled = FVideo->HasSetupCompression();
}

void TVideoSetupState::chkConnectedClick(bool checked) {
  Connected = checked;
  if (!FVideo) return;
  FVideo->SetConnected(checked);
  // A device that did not connect leaves the box clear.
  Connected = FVideo->GetConnected();
  EnableButtons();
}

void TVideoSetupState::chkPreviewClick(bool checked) {
  Preview = checked;
  if (FVideo) FVideo->SetPreview(checked);
}
void TVideoSetupState::chkOverlayClick(bool checked) {
  Overlay = checked;
  if (FVideo) FVideo->SetOverlay(checked);
}
void TVideoSetupState::chkScaledClick(bool checked) {
  Scaled = checked;
  if (FVideo) FVideo->SetScaled(checked);
}

void TVideoSetupState::edtRateChange(const std::string& text) {
  // Stored before parsing, so text that does not read as a number stays in the state while the
  // component keeps its previous rate.
  RateText = text;
  if (!FVideo) return;
  int rate = 0;
  if (ReadVideoEditInteger(text, rate)) FVideo->SetRate(rate);
}

// The four setup calls return 0 without a component. The window ignores the results.
int TVideoSetupState::BitBtn1Click() { return FVideo ? FVideo->SetupFormat() : 0; }
int TVideoSetupState::BitBtn2Click() { return FVideo ? FVideo->SetupSource() : 0; }
int TVideoSetupState::BitBtn3Click() { return FVideo ? FVideo->SetupDisplay() : 0; }
int TVideoSetupState::BitBtn5Click() { return FVideo ? FVideo->SetupCompression() : 0; }

// ---- card dialog: window -------------------------------------------------------------

TVideoSetupDlg::TVideoSetupDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("VideoSetupDlg");
  setWindowTitle(QString::fromUtf8("影像介面卡設定"));
  // The dialog is modeless, so without this hint it could slip behind the window whose picture is
  // being adjusted.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Label1 = Label(this, "Label1", "影像介面卡");
  Label2 = Label(this, "Label2", "驅動程式");
  Label3 = Label(this, "Label3", "顯示速度");
  cmbCard = new QComboBox(this);
  cmbCard->setObjectName("cmbCard");
  cmbDriver = new QComboBox(this);
  cmbDriver->setObjectName("cmbDriver");
  chkConnected = Check(this, "chkConnected", "連線");
  chkPreview = Check(this, "chkPreview", "預覽");
  chkScaled = Check(this, "chkScaled", "自動縮放");
  chkOverlay = Check(this, "chkOverlay", "硬體加速");
  edtRate = new QLineEdit("30", this);
  edtRate->setObjectName("edtRate");
  BitBtn1 = Button(this, "BitBtn1", "解析度");
  BitBtn2 = Button(this, "BitBtn2", "來源");
  BitBtn3 = Button(this, "BitBtn3", "顯示");
  BitBtn5 = Button(this, "BitBtn5", "壓縮");
  BitBtn4 = Button(this, "BitBtn4", "OK");
  BitBtn4->setDefault(true);
  // These three widgets are hidden but still created, connected and filled by Sync, so their
  // pointers stay valid.
  chkOverlay->hide();
  edtRate->hide();
  Label3->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(cmbCard, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(cmbDriver, 1, 1);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(edtRate, 2, 1);
  grid->setColumnStretch(1, 1);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* c : {chkConnected, chkPreview, chkScaled, chkOverlay}) checks->addWidget(c);
  checks->addStretch();
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn5}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(BitBtn4);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(checks);
  all->addLayout(buttons);

  for (int i = 0; i < VideoCardCount; ++i) cmbCard->addItem(Q(VideoCardName(i)));

  // activated fires for a user's choice and not for setCurrentIndex. A new card can change
  // drivers, connection and enabled buttons, hence the full Sync afterwards.
  connect(cmbCard, &QComboBox::activated, this, [this](int i) {
    FState.cmbCardChange(i);
    Sync();
  });
  connect(chkConnected, &QCheckBox::clicked, this, [this](bool on) {
    FState.chkConnectedClick(on);
    Sync();
  });
  // No Sync is needed for these boxes: the click has already set the widget, and no other control
  // depends on the value.
  connect(chkPreview, &QCheckBox::clicked, this, [this](bool on) { FState.chkPreviewClick(on); });
  connect(chkOverlay, &QCheckBox::clicked, this, [this](bool on) { FState.chkOverlayClick(on); });
  connect(chkScaled, &QCheckBox::clicked, this, [this](bool on) { FState.chkScaledClick(on); });
  connect(edtRate, &QLineEdit::textEdited, this, [this](const QString& t) { FState.edtRateChange(t.toStdString()); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { FState.BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { FState.BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { FState.BitBtn3Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { FState.BitBtn5Click(); });
  // close() just hides the window here, as WA_DeleteOnClose is not set; the same instance is shown
  // again by the next Setup.
  connect(BitBtn4, &QPushButton::clicked, this, &QDialog::close);
  Sync();
}

TVideoSetupDlg::~TVideoSetupDlg() {
  if (gVideoSetupDlg == this) gVideoSetupDlg = nullptr;
}

void TVideoSetupDlg::SetVideo(TVideoVCL* video) {
  FState.SetVideo(video);
  Sync();
}

void TVideoSetupDlg::Sync() {
  // A combo box uses a QStandardItemModel by default, and that model allows single items to be
  // disabled. The constructor has already added VideoCardCount items, so item(i) exists.
  if (auto* model = qobject_cast<QStandardItemModel*>(cmbCard->model())) {
    for (int i = 0; i < VideoCardCount; ++i) {
      // A board whose kit does not load is listed but not offered.
      QStandardItem* item = model->item(i);
      const bool working = FState.CardWorking[std::size_t(i)];
      std::string text = VideoCardName(i);
      if (!working) text += " - Load Library failed ! (" + VideoCardKitFile(tagCardKind(i)) + ")";
      item->setText(Q(text));
      item->setEnabled(working);
    }
  }
  SetIndex(cmbCard, FState.CardIndex);
  {
    QSignalBlocker block(cmbDriver);
    cmbDriver->clear();
    for (const std::string& d : FState.Drivers) cmbDriver->addItem(Q(d));
    // The index is checked against the list just built; one that does not fit, or an empty list,
    // shows no selection.
    cmbDriver->setCurrentIndex(ItemIndex(FState.DriverIndex, int(FState.Drivers.size())));
  }
  SetChecked(chkConnected, FState.Connected);
  SetChecked(chkPreview, FState.Preview);
  SetChecked(chkScaled, FState.Scaled);
  SetChecked(chkOverlay, FState.Overlay);
  SetText(edtRate, FState.RateText);
  chkPreview->setEnabled(FState.PreviewEnabled);
  edtRate->setEnabled(FState.RateEnabled);
  BitBtn1->setEnabled(FState.FormatEnabled);
  BitBtn2->setEnabled(FState.SourceEnabled);
  BitBtn3->setEnabled(FState.DisplayEnabled);
  BitBtn5->setEnabled(FState.CompressionEnabled);
}

// ---- circle ratios ---------------------------------------------------------------------

void TRatioSetState::MaskEditChange(int n, const std::string& text) {
  // n counts from 1 like the edit names, while Texts and the overlay's ratios count from 0: n = 3
  // stores Texts[2] and sets ratio 2. Unreadable text is kept but leaves the ratio unchanged.
  if (n < 1 || n > int(Texts.size())) return;
  Texts[std::size_t(n - 1)] = text;
  double ratio = 0;
  if (ReadVideoEditFloat(text, ratio)) LiveOverlay().SetCircleRatio(n - 1, ratio);
}

TRatioSetDlg::TRatioSetDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("RatioSetDlg");
  setWindowTitle("Ratio Setup");
  auto* grid = new QGridLayout;
  for (int i = 0; i < 10; ++i) {
    auto* label = new QLabel(QString::number(i), this);
    label->setObjectName(QString("Label%1").arg(i + 1));
    QLineEdit* edit = new QLineEdit(this);
    edit->setObjectName(QString("MaskEdit%1").arg(i + 1));
    // Each '#' accepts an optional digit or sign and the space is the blank character, so at most
    // one character before the point and four after it: six in all.
    edit->setInputMask("#.####; ");
    edit->setMaxLength(6);
    MaskEdit[std::size_t(i)] = edit;
    // Two blocks of five rows, each a label column and an edit column: i = 7 goes to row 2,
    // columns 2 and 3.
    grid->addWidget(label, i % 5, (i / 5) * 2);
    grid->addWidget(edit, i % 5, (i / 5) * 2 + 1);
    connect(edit, &QLineEdit::textEdited, this,
            [this, i](const QString& t) { FState.MaskEditChange(i + 1, t.toStdString()); });
  }
  BitBtn1 = Button(this, "BitBtn1", "OK");
  BitBtn1->setDefault(true);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(BitBtn1);
  all->addLayout(row);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  Sync();
}

void TRatioSetDlg::Sync() {
  for (std::size_t i = 0; i < MaskEdit.size(); ++i) {
    QSignalBlocker block(MaskEdit[i]);
    MaskEdit[i]->setText(Q(FState.Texts[i]));
  }
}

TModalResult TRatioSetDlg::Execute() {
  return ShowModalDialog("TRatioSetDlg", this);
}

// ---- cursor sensitivity: rules ----------------------------------------------------------

TSensityState::~TSensityState() {
  if (FVideoComponent) RemoveFreeNotification(FVideoComponent);
}

void TSensityState::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FVideoComponent) {
    FVideo = nullptr;
    FVideoComponent = nullptr;
  }
}

void TSensityState::SetVideo(TVideoVCL* video) {
  if (FVideoComponent) RemoveFreeNotification(FVideoComponent);
  FVideo = video;
  FVideoComponent = video;
  if (!FVideo) return;
  FreeNotification(FVideoComponent);
  // The cursor values come from the shared live overlay, not from the component, so they are the
  // same whichever component is attached. Working from one copy keeps them consistent with each
  // other.
  const TOverlaySettings s = LiveOverlay().Snapshot();
  // The track bars hold their values within their ranges, as the controls do.
  Sensity = Clamp(s.SensityGray, 0, 255);
  SensityLen = Clamp(s.SensityLen, 1, 30);
  SensityNo = Clamp(s.SensityCount, 1, 8);
  // The overlay's mask counts points from 1, Checks from 0: Checks[0] is SensityMask[1].
  for (int i = 0; i < 8; ++i) Checks[std::size_t(i)] = s.SensityMask[std::size_t(i + 1)];
  // The list ends at opCROSS; a pattern beyond it shows as no selection.
  Pattern = ItemIndex(s.Pattern, opCROSS + 1);
  Width = Clamp(s.PenWidth, 0, 10);
  TPen pen = FVideo->OverlayPen();
  // The component's pen takes the overlay's width unclamped: for a width of 12 the track bar shows
  // 10 but the pen gets 12.
  pen.Width = s.PenWidth;
  pen.Color = s.PenColor;
  FVideo->SetOverlayPen(pen);
  Color = s.PenColor;
  // Items start at one circle: a count of 1 is item 0 and 9 is item 8, while 0 or 10 selects
  // nothing.
  nCir = ItemIndex(s.CircleCount - 1, 9);
  char angle[64];
  // Prints without trailing zeros, so 45 appears as "45" and 22.5 as "22.5".
  std::snprintf(angle, sizeof angle, "%.15g", s.Angle);
  AngleText = angle;
  Focus = ItemIndex(FVideo->GetFocusKind(), fkSobel + 1);
  ImageOverlay = FVideo->GetImageOverlay();
}

// Gray and length travel together because SetOverlaySensity takes both; moving either track bar
// resends the pair.
void TSensityState::trkSensityChange(int gray, int length) {
  Sensity = gray;
  SensityLen = length;
  if (FVideo) FVideo->SetOverlaySensity(gray, length);
}

void TSensityState::trkSensityNoChange(int position) {
  SensityNo = position;
  if (FVideo) LiveOverlay().SetSensityCount(position);
}

void TSensityState::trkWidthChange(int position) {
  Width = position;
  if (!FVideo) return;
  // SetOverlayPens sets width, style and colour at once, so the current style and colour are read
  // first and passed back unchanged. The component's own pen is then given the same width.
  const TOverlaySettings s = LiveOverlay().Snapshot();
  LiveOverlay().SetOverlayPens(position, s.PenStyle, s.PenColor);
  TPen pen = FVideo->OverlayPen();
  pen.Width = position;
  FVideo->SetOverlayPen(pen);
}

void TSensityState::spdColorClick(bool confirmed, TColor color) {
  // A cancelled colour dialog changes nothing, not even the stored colour.
  if (!confirmed || !FVideo) return;
  Color = color;
  TPen pen = FVideo->OverlayPen();
  pen.Color = color;
  pen.Width = Width;
  FVideo->SetOverlayPen(pen);
}

void TSensityState::CheckBoxClick(int tag, bool checked) {
  // Tags run from 1 to 8, matching the overlay's mask numbering, so the tag is passed on as it is
  // and reduced by one for Checks.
  if (tag < 1 || tag > 8) return;
  Checks[std::size_t(tag - 1)] = checked;
  if (FVideo) LiveOverlay().SetSensityMask(tag, checked);
}

void TSensityState::cmbPatternChange(int index) {
  Pattern = index;
  // An index of -1 means no selection: it is stored, but must not be cast to a pattern.
  if (FVideo && index >= 0) FVideo->SetOverlayPattern(tagOverlayPattern(index));
}

void TSensityState::cmbnCirChange(int index) {
  nCir = index;
  // The call sets radius and count together, so the present RectX is passed back to change the
  // count alone. Index 2 asks for 3 circles.
  if (FVideo && index >= 0) FVideo->SetOverlayCircle(LiveOverlay().Snapshot().RectX, index + 1);
}

void TSensityState::edtAngleChange(const std::string& text) {
  AngleText = text;
  // An empty field is normal halfway through retyping, so it raises no error and keeps the present
  // angle.
  if (!FVideo || text.empty()) return;
  double a = 0;
  if (!ReadVideoEditFloat(text, a)) return;
  // Into [0, 90): the cross repeats every quarter turn.
  a = std::fmod(a, 90.0);
  // fmod keeps the sign of its input, so negatives are shifted up: 100 becomes 10, and -30 stays
  // -30 and then becomes 60. A tiny negative such as -1e-20 rounds to exactly 90 here, which the
  // next line turns into 0.
  if (a < 0) a += 90.0;
  // The negated comparison is also true for NaN, which fmod yields for an infinite input, so that
  // ends as 0 too.
  if (!(a > 0.0) || a >= 90.0) a = 0.0;  // also -0 and what rounds up to 90
  // AngleText keeps what was typed: entering 100 applies 10 while the field still reads 100.
  if (a != FVideo->GetAngle()) FVideo->SetAngle(a);
}

void TSensityState::cmbFocusChange(int index) {
  Focus = index;
  // Choosing the kind already in use does not set it again.
  if (FVideo && index >= 0 && index != FVideo->GetFocusKind()) FVideo->SetFocusKind(tagFocusKind(index));
}

void TSensityState::chkImageOverlayClick(bool checked) {
  ImageOverlay = checked;
  if (FVideo) FVideo->SetImageOverlay(checked);
}

// ---- cursor sensitivity: window ----------------------------------------------------------

namespace {
// One track bar row: caption, low end, bar, high end, value.
void AddTrack(QGridLayout* grid, int row, QWidget* parent, const char* caption, const char* low,
              QSlider* track, const char* high, QLabel* value) {
  // The caption labels belong to the parent widget, which deletes them; no pointer is kept because
  // their text does not change.
  grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, 0);
  grid->addWidget(new QLabel(QString::fromUtf8(low), parent), row, 1);
  grid->addWidget(track, row, 2);
  grid->addWidget(new QLabel(QString::fromUtf8(high), parent), row, 3);
  grid->addWidget(value, row, 4);
}
}  // namespace

TSensityDlg::TSensityDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("SensityDlg");
  setWindowTitle(QString::fromUtf8("游標感應設定"));
  setWindowFlag(Qt::WindowStaysOnTopHint);

  auto* motion = new QGroupBox(QString::fromUtf8("動態感應"), this);
  // The ranges of the four track bars must agree with the clamps in TSensityState::SetVideo, or a
  // bar would show another value than the state holds.
  trkSensity = Track(motion, "trkSensity", 0, 255, 30);
  trkSensityLen = Track(motion, "trkSensityLen", 1, 30, 3);
  trkSensityNo = Track(motion, "trkSensityNo", 1, 8, 3);
  trkWidth = Track(motion, "trkWidth", 0, 10, 0);
  lblSensityGray = Label(motion, "lblSensityGray", "30");
  lblSensityLen = Label(motion, "lblSensityLen", "3");
  lblSensityNo = Label(motion, "lblSensityNo", "3");
  lblLineWidth = Label(motion, "lblLineWidth", "0");
  cmbFocus = new QComboBox(motion);
  cmbFocus->setObjectName("cmbFocus");
  // The item order must follow tagFocusKind, as the chosen index is cast to it; the pattern list
  // below depends on tagOverlayPattern in the same way.
  cmbFocus->addItems({"None", "Variance", "Sobel"});
  auto* mg = new QGridLayout(motion);
  AddTrack(mg, 0, motion, "尋邊感應度", "強", trkSensity, "弱", lblSensityGray);
  AddTrack(mg, 1, motion, "感應範圍", "小", trkSensityLen, "大", lblSensityLen);
  AddTrack(mg, 2, motion, "感應點數", "強", trkSensityNo, "弱", lblSensityNo);
  AddTrack(mg, 3, motion, "線寬", "細", trkWidth, "粗", lblLineWidth);
  mg->addWidget(new QLabel(QString::fromUtf8("輔助對焦"), motion), 4, 0);
  mg->addWidget(cmbFocus, 4, 2);

  auto* points = new QGroupBox(QString::fromUtf8("檢查點"), this);
  auto* pg = new QGridLayout(points);
  for (int i = 0; i < 8; ++i) {
    // The temporary strings live until Check returns, and Check copies both into QStrings.
    QCheckBox* box = Check(points, ("CheckBox" + std::to_string(i + 1)).c_str(), std::to_string(i + 1).c_str());
    box->setChecked(true);
    CheckBox[std::size_t(i)] = box;
    // Four boxes to a row: i = 5 goes to row 1, column 1.
    pg->addWidget(box, i / 4, i % 4);
    connect(box, &QCheckBox::clicked, this, [this, i](bool on) { FState.CheckBoxClick(i + 1, on); });
  }

  auto* cursor = new QGroupBox(QString::fromUtf8("游標"), this);
  cmbPattern = new QComboBox(cursor);
  cmbPattern->setObjectName("cmbPattern");
  cmbPattern->addItems({"No", "Cross", "CrossDot", "CrossMix", "Rectangle", "Circle", "XCross"});
  spdColor = Button(cursor, "spdColor", "");
  spdColor->setFixedWidth(40);
  cmbnCir = new QComboBox(cursor);
  cmbnCir->setObjectName("cmbnCir");
  for (int i = 1; i <= 9; ++i) cmbnCir->addItem(QString::number(i));
  Button1 = Button(cursor, "Button1", "比率設定");
  edtAngle = new QLineEdit("0", cursor);
  edtAngle->setObjectName("edtAngle");
  chkImageOverlay = Check(cursor, "chkImageOverlay", "游標取像");
  auto* cg = new QGridLayout(cursor);
  cg->addWidget(new QLabel(QString::fromUtf8("種類"), cursor), 0, 0);
  cg->addWidget(cmbPattern, 0, 1);
  cg->addWidget(spdColor, 0, 2);
  cg->addWidget(new QLabel(QString::fromUtf8("圈"), cursor), 1, 0);
  cg->addWidget(cmbnCir, 1, 1);
  cg->addWidget(Button1, 1, 2);
  cg->addWidget(new QLabel(QString::fromUtf8("角度"), cursor), 2, 0);
  cg->addWidget(edtAngle, 2, 1);
  cg->addWidget(chkImageOverlay, 3, 0, 1, 3);

  BitBtn1 = Button(this, "BitBtn1", "OK");
  BitBtn1->setDefault(true);
  auto* all = new QVBoxLayout(this);
  all->addWidget(motion);
  all->addWidget(points);
  all->addWidget(cursor);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(BitBtn1);
  all->addLayout(row);

  // Shared by both bars, so it reads their positions instead of using the signal's argument. Sync
  // then refreshes the value labels; its blocked signals keep this from calling itself again.
  auto sensity = [this](int) {
    FState.trkSensityChange(trkSensity->value(), trkSensityLen->value());
    Sync();
  };
  connect(trkSensity, &QSlider::valueChanged, this, sensity);
  connect(trkSensityLen, &QSlider::valueChanged, this, sensity);
  connect(trkSensityNo, &QSlider::valueChanged, this, [this](int p) {
    FState.trkSensityNoChange(p);
    Sync();
  });
  connect(trkWidth, &QSlider::valueChanged, this, [this](int p) {
    FState.trkWidthChange(p);
    Sync();
  });
  connect(spdColor, &QPushButton::clicked, this, [this] { ChooseColor(); });
  connect(cmbPattern, &QComboBox::activated, this, [this](int i) { FState.cmbPatternChange(i); });
  connect(cmbnCir, &QComboBox::activated, this, [this](int i) { FState.cmbnCirChange(i); });
  connect(edtAngle, &QLineEdit::textEdited, this, [this](const QString& t) { FState.edtAngleChange(t.toStdString()); });
  connect(cmbFocus, &QComboBox::activated, this, [this](int i) { FState.cmbFocusChange(i); });
  connect(chkImageOverlay, &QCheckBox::clicked, this, [this](bool on) { FState.chkImageOverlayClick(on); });
  // This opens modally, so the sensitivity dialog waits until the ratios are accepted or
  // dismissed.
  connect(Button1, &QPushButton::clicked, this, [this] { RatioSetDlg()->Execute(); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::hide);
  Sync();
}

TSensityDlg::~TSensityDlg() {
  if (gSensityDlg == this) gSensityDlg = nullptr;
}

// Built on first use and then reused, so the entered texts survive between openings. This dialog
// is its Qt parent and deletes it.
TRatioSetDlg* TSensityDlg::RatioSetDlg() {
  if (!FRatioSetDlg) FRatioSetDlg = new TRatioSetDlg(this);
  return FRatioSetDlg;
}

void TSensityDlg::SetVideo(TVideoVCL* video) {
  FState.SetVideo(video);
  Sync();
}

void TSensityDlg::Sync() {
  SetPosition(trkSensity, FState.Sensity);
  SetPosition(trkSensityLen, FState.SensityLen);
  SetPosition(trkSensityNo, FState.SensityNo);
  SetPosition(trkWidth, FState.Width);
  lblSensityGray->setText(QString::number(FState.Sensity));
  lblSensityLen->setText(QString::number(FState.SensityLen));
  lblSensityNo->setText(QString::number(FState.SensityNo));
  lblLineWidth->setText(QString::number(FState.Width));
  for (std::size_t i = 0; i < CheckBox.size(); ++i) SetChecked(CheckBox[i], FState.Checks[i]);
  SetIndex(cmbPattern, FState.Pattern);
  SetIndex(cmbnCir, FState.nCir);
  SetIndex(cmbFocus, FState.Focus);
  SetText(edtAngle, FState.AngleText);
  SetChecked(chkImageOverlay, FState.ImageOverlay);
  // The button has no caption; its background shows the chosen colour.
  const TColor c = FState.Color;
  spdColor->setStyleSheet(QString("background-color: rgb(%1, %2, %3)")
                              .arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
}

void TSensityDlg::ChooseColor() {
  const TColor c = FState.Color;
  QColorDialog dialog(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), this);
  dialog.setObjectName("ColorDialog1");
  const TModalResult r = ShowModalDialog("TColorDialog", &dialog);
  // The colour is read after the dialog has ended but while the object still exists on the stack.
  // On cancel it is passed along too, and spdColorClick ignores it.
  const QColor chosen = dialog.currentColor();
  FState.spdColorClick(r == mrOk, RGB(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()),
                                      std::uint8_t(chosen.blue())));
  Sync();
}

// ---- the program's instances --------------------------------------------------------------

TVideoSetupDlg* VideoSetupDlg() { return gVideoSetupDlg; }
// Null when the dialog has not been created or has been freed, so callers must check.
TSensityDlg* SensityDlg() { return gSensityDlg; }

// Each destructor already clears its own pointer; the assignments leave both null in any case, so
// a second call does nothing.
void FreeVideoDialogs() {
  delete gVideoSetupDlg;
  delete gSensityDlg;
  gVideoSetupDlg = nullptr;
  gSensityDlg = nullptr;
}

namespace {
// show() alone does not bring forward a window that is already open behind others, so it is also
// raised and activated.
void ShowModeless(QDialog* dialog) {
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}
}  // namespace

int TVideoVCL::Setup() {
  if (!gVideoSetupDlg) {
    // The dialog takes the owner of the component that asked first and keeps it, even when other
    // components use the dialog later.
    gVideoSetupDlg = new TVideoSetupDlg(Owner());
    WatchExit();
  }
  RefreshCameraHint();
  // Attached before showing, so the window appears with this component's values and not those of
  // the previous one.
  gVideoSetupDlg->SetVideo(this);
  ShowModeless(gVideoSetupDlg);
  // Returns at once with the dialog still open; changes apply as they are made, so there is no
  // result to wait for.
  return 0;
}

int TVideoVCL::SetupSensity() {
  if (!gSensityDlg) {
    gSensityDlg = new TSensityDlg(Owner());
    WatchExit();
  }
  // Runs on every call, not just the first, because the window may still be attached to another
  // component and the overlay may have changed since.
  gSensityDlg->SetVideo(this);
  ShowModeless(gSensityDlg);
  return 0;
}
