/*
 * Builds the dialogs that choose a device's channel, format, colour and picture controls. Each
 * dialog keeps a state object: SetVideo reads the device into it, user input goes through it to
 * the device at once, and Sync shows it in the widgets. The Show functions create a dialog on
 * first use, keep it for later calls and bind the device only while the dialog runs.
 * FreeSourceDialogs deletes them at exit.
 */
#include "video/sourcedlgs.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// One dialog of each kind, null until first shown; the destructors reset these.
TPicoloDlg* gPicoloDlg = nullptr;
TPicoloMultiDlg* gPicoloMultiDlg = nullptr;
TIV400SrcDlg* gIV400SrcDlg = nullptr;

void WatchExit() { FreeAtApplicationExit(FreeSourceDialogs); }

// Turns a value outside 0 .. count - 1 into -1, which Choose shows as no choice: with a count of
// 8, 7 stays 7 and 8 becomes -1.
int ItemIndex(int v, int count) { return v >= 0 && v < count ? v : -1; }

// A radio group: a titled box of one column of choices, ids 0 .. n - 1.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* caption,
                      const std::vector<std::string>& items, QButtonGroup*& group) {
  // The box belongs to 'parent' and the group and buttons to the box, so Qt deletes them all with
  // the dialog.
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  group = new QButtonGroup(box);
  auto* column = new QVBoxLayout(box);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(QString::fromStdString(items[i]), box);
    group->addButton(b, int(i));
    column->addWidget(b);
  }
  column->addStretch();
  return box;
}

// Shows 'index' as the chosen item; -1 clears the choice.
void Choose(QButtonGroup* group, int index) {
  QSignalBlocker block(group);
  if (QAbstractButton* b = group->button(index)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group does not let its checked button be cleared, so exclusivity is lifted for
  // the loop.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

void SetPosition(QScrollBar* bar, int position) {
  // Without the block, setValue would emit valueChanged and run the bar's handler as if the user
  // had moved it.
  QSignalBlocker block(bar);
  bar->setValue(position);
}

QScrollBar* Bar(QWidget* parent, const char* name) {
  auto* s = new QScrollBar(Qt::Horizontal, parent);
  s->setObjectName(name);
  // The same scale the device setters take: TPicoloCard sends a brightness of 255 as 1.0.
  s->setRange(0, 255);
  s->setMinimumWidth(200);
  return s;
}

// Only closes the dialog; every change has already gone to the device when it was made.
QPushButton* OkButton(QDialog* dialog) {
  auto* b = new QPushButton("OK", dialog);
  b->setObjectName("BitBtn1");
  b->setDefault(true);
  QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::accept);
  return b;
}

// A picture control: the device takes the position when it differs from
// the device's current value.
void ChangeControl(TVideo* device, int position, int (TVideo::*get)(), int (TVideo::*set)(int)) {
  // With no device nothing is sent. Skipping an equal value avoids a needless write: a device that
  // reports 127 is not set to 127 again.
  if (device && position != (device->*get)()) (device->*set)(position);
}

}  // namespace

// ---- channel, format, colour and picture controls ----------------------------------

void TPicoloSourceState::SetVideo(TVideo* device) {
  // A null device unbinds the state and leaves the last values in place.
  FDevice = device;
  if (!FDevice) return;
  Channel = ItemIndex(FDevice->GetChannel(), ChannelCount);
  // The 3 is the number of buttons in the format group, as it is for the colour group below.
  InputSource = ItemIndex(FDevice->GetInputSource(), 3);
  ColorFormat = ItemIndex(FDevice->GetColorFormat(), 3);
  Brightness = FDevice->GetBrightness();
  Contrast = FDevice->GetContrast();
}

// The choice is stored even without a device; -1 is stored but never sent.
void TPicoloSourceState::RadioGroup1Click(int index) {
  Channel = index;
  if (FDevice && index >= 0) FDevice->SetChannel(index);
}
void TPicoloSourceState::RadioGroup2Click(int index) {
  InputSource = index;
  // The button's position is cast straight to the enum, so the captions in the TPicoloDlg
  // constructor must keep the order of tagInputSource. The colour group depends on tagColorFormat
  // in the same way.
  if (FDevice && index >= 0) FDevice->SetInputSource(tagInputSource(index));
}
void TPicoloSourceState::RadioGroup3Click(int index) {
  ColorFormat = index;
  if (FDevice && index >= 0) FDevice->SetColorFormat(tagColorFormat(index));
}
// The position is stored first, so the Sync that follows shows it even when no device is bound.
void TPicoloSourceState::scrBrightnessChange(int position) {
  Brightness = position;
  ChangeControl(FDevice, position, &TVideo::GetBrightness, &TVideo::SetBrightness);
}
void TPicoloSourceState::scrContrastChange(int position) {
  Contrast = position;
  ChangeControl(FDevice, position, &TVideo::GetContrast, &TVideo::SetContrast);
}
void TPicoloSourceState::scrSaturationChange(int position) {
  Saturation = position;
  ChangeControl(FDevice, position, &TVideo::GetSaturation, &TVideo::SetSaturation);
}
void TPicoloSourceState::scrHueChange(int position) {
  Hue = position;
  ChangeControl(FDevice, position, &TVideo::GetHue, &TVideo::SetHue);
}

TPicoloDlg::TPicoloDlg(const char* name, const char* caption, const std::vector<std::string>& channels)
    : QDialog(nullptr) {
  setObjectName(name);
  setWindowTitle(QString::fromUtf8(caption));
  // SetVideo checks the device's channel against this count, so it must match the number of
  // buttons.
  FState.ChannelCount = int(channels.size());
  RadioGroup1 = RadioGroup(this, "RadioGroup1", "Channel", channels, Channels);
  RadioGroup2 = RadioGroup(this, "RadioGroup2", "Format", {"RS170", "NTSC", "PAL"}, Formats);
  RadioGroup3 = RadioGroup(this, "RadioGroup3", "Color", {"Gray", "RGB24", "RGB32"}, Colors);
  scrBrightness = Bar(this, "scrBrightness");
  scrContrast = Bar(this, "scrContrast");
  scrSaturation = Bar(this, "scrSaturation");
  scrHue = Bar(this, "scrHue");
  lblBrightness = new QLabel("0", this);
  lblContrast = new QLabel("0", this);
  lblSaturation = new QLabel("0", this);
  lblHue = new QLabel("0", this);
  BitBtn1 = OkButton(this);

  auto* groups = new QHBoxLayout;
  groups->addWidget(RadioGroup1);
  auto* right = new QVBoxLayout;
  right->addWidget(RadioGroup2);
  right->addWidget(RadioGroup3);
  groups->addLayout(right);
  auto* bars = new QGridLayout;
  const char* captions[] = {"Brightness", "Contrast", "Saturation", "Hue"};
  QScrollBar* scrolls[] = {scrBrightness, scrContrast, scrSaturation, scrHue};
  QLabel* values[] = {lblBrightness, lblContrast, lblSaturation, lblHue};
  // One grid row for each control: the three arrays are matched by position and must keep the same
  // order.
  for (int i = 0; i < 4; ++i) {
    bars->addWidget(new QLabel(captions[i], this), i, 0);
    bars->addWidget(scrolls[i], i, 1);
    bars->addWidget(values[i], i, 2);
  }
  auto* all = new QVBoxLayout(this);
  all->addLayout(groups);
  all->addLayout(bars);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(BitBtn1);
  all->addLayout(row);

  // idClicked comes from clicks, not from setChecked, so Sync cannot send a choice back to the
  // device.
  connect(Channels, &QButtonGroup::idClicked, this, [this](int i) { FState.RadioGroup1Click(i); });
  connect(Formats, &QButtonGroup::idClicked, this, [this](int i) { FState.RadioGroup2Click(i); });
  connect(Colors, &QButtonGroup::idClicked, this, [this](int i) { FState.RadioGroup3Click(i); });
  // Connects a bar to its state method, then calls Sync to refresh the number beside it. The inner
  // lambda copies 'change', since this helper is gone by the time the signal arrives.
  auto bar = [this](QScrollBar* s, void (TPicoloSourceState::*change)(int)) {
    connect(s, &QScrollBar::valueChanged, this, [this, change](int p) {
      (FState.*change)(p);
      Sync();
    });
  };
  bar(scrBrightness, &TPicoloSourceState::scrBrightnessChange);
  bar(scrContrast, &TPicoloSourceState::scrContrastChange);
  bar(scrSaturation, &TPicoloSourceState::scrSaturationChange);
  bar(scrHue, &TPicoloSourceState::scrHueChange);
  Sync();
}

// The place in the list is the channel number sent to the device, so the "None" entries at 0 and 6
// must stay to keep the later ones in step.
TPicoloDlg::TPicoloDlg()
    : TPicoloDlg("PicoloDlg", "頻道設定",
                 {"None   0", "SVideo MiniDin4 1", "BNC 2", "Video 2 DB9    3", "Video 3 DB9    4",
                  "SVideo DB9   5", "None           6", "Luma MiniDin4 7"}) {}

TPicoloDlg::~TPicoloDlg() {
  // Clears the shared pointer when this is the shared dialog, so the next show creates a new one.
  if (gPicoloDlg == this) gPicoloDlg = nullptr;
}

namespace {
std::vector<std::string> MultiChannels() {
  std::vector<std::string> channels;
  for (int i = 0; i < 8; ++i) channels.push_back("channel " + std::to_string(i));
  return channels;
}
}  // namespace

// The same dialog with plain captions, "channel 0" to "channel 7".
TPicoloMultiDlg::TPicoloMultiDlg() : TPicoloDlg("PicoloMultiDlg", "Channel", MultiChannels()) {}

TPicoloMultiDlg::~TPicoloMultiDlg() {
  if (gPicoloMultiDlg == this) gPicoloMultiDlg = nullptr;
}

void TPicoloDlg::SetVideo(TVideo* device) {
  FState.SetVideo(device);
  Sync();
}

// Goes one way, from the state to the widgets, and never writes to the device.
void TPicoloDlg::Sync() {
  Choose(Channels, FState.Channel);
  Choose(Formats, FState.InputSource);
  Choose(Colors, FState.ColorFormat);
  SetPosition(scrBrightness, FState.Brightness);
  SetPosition(scrContrast, FState.Contrast);
  SetPosition(scrSaturation, FState.Saturation);
  SetPosition(scrHue, FState.Hue);
  lblBrightness->setText(QString::number(FState.Brightness));
  lblContrast->setText(QString::number(FState.Contrast));
  lblSaturation->setText(QString::number(FState.Saturation));
  lblHue->setText(QString::number(FState.Hue));
}

// ---- IV-400 channel ---------------------------------------------------------------------

void TIV400SourceState::SetVideo(TVideo* device) {
  // Unbinding with null keeps the last channel.
  FDevice = device;
  if (FDevice) Channel = ItemIndex(FDevice->GetChannel(), ChannelCount);
}

void TIV400SourceState::RadioGroup1Click(int index) {
  Channel = index;
  if (FDevice && index >= 0) FDevice->SetChannel(index);
}

TIV400SrcDlg::TIV400SrcDlg() : QDialog(nullptr) {
  setObjectName("IV400SrcDlg");
  setWindowTitle(QString::fromUtf8("頻道設定"));
  // As in TPicoloDlg, a caption's place is the channel number: choosing "SVideo" sends 3.
  RadioGroup1 = RadioGroup(this, "RadioGroup1", "Channel",
                           {"Red         0", "Green      1", "Blue        2", "SVideo     3", "Current     4",
                            "SVideo2   5"},
                           Channels);
  BitBtn1 = OkButton(this);
  auto* all = new QVBoxLayout(this);
  all->addWidget(RadioGroup1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(BitBtn1);
  all->addLayout(row);
  connect(Channels, &QButtonGroup::idClicked, this, [this](int i) { FState.RadioGroup1Click(i); });
  Sync();
}

TIV400SrcDlg::~TIV400SrcDlg() {
  if (gIV400SrcDlg == this) gIV400SrcDlg = nullptr;
}

void TIV400SrcDlg::SetVideo(TVideo* device) {
  FState.SetVideo(device);
  Sync();
}

void TIV400SrcDlg::Sync() { Choose(Channels, FState.Channel); }

// ---- shown by the devices -----------------------------------------------------------------

namespace {
// Binds the device, runs the dialog until it closes, then unbinds. The dialog outlives the call,
// so a pointer left in it could refer to a device that has since been destroyed.
template <class D>
int RunBound(D* dialog, const char* name, TVideo* device) {
  dialog->SetVideo(device);
  const int r = ShowModalDialog(name, dialog);
  dialog->SetVideo(nullptr);
  return r;
}
}  // namespace

// The exit hook is set up only when the dialog is created; later calls reuse it and read the new
// device's values.
int ShowPicoloSourceDlg(TVideo* device) {
  if (!gPicoloDlg) {
    gPicoloDlg = new TPicoloDlg;
    WatchExit();
  }
  return RunBound(gPicoloDlg, "TPicoloDlg", device);
}

int ShowPicoloMultiSourceDlg(TVideo* device) {
  if (!gPicoloMultiDlg) {
    gPicoloMultiDlg = new TPicoloMultiDlg;
    WatchExit();
  }
  return RunBound(gPicoloMultiDlg, "TPicoloMultiDlg", device);
}

int ShowIV400SourceDlg(TVideo* device) {
  if (!gIV400SrcDlg) {
    gIV400SrcDlg = new TIV400SrcDlg;
    WatchExit();
  }
  return RunBound(gIV400SrcDlg, "TIV400SrcDlg", device);
}

// Null before the first show and after FreeSourceDialogs.
TPicoloDlg* PicoloDlg() { return gPicoloDlg; }
TPicoloMultiDlg* PicoloMultiDlg() { return gPicoloMultiDlg; }
TIV400SrcDlg* IV400SrcDlg() { return gIV400SrcDlg; }

// Deleting null does nothing, so this works when some dialogs were never shown and when it runs
// more than once.
void FreeSourceDialogs() {
  delete gPicoloDlg;
  delete gPicoloMultiDlg;
  delete gIV400SrcDlg;
  gPicoloDlg = nullptr;
  gPicoloMultiDlg = nullptr;
  gIV400SrcDlg = nullptr;
}
