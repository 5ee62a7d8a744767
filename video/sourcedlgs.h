#pragma once
// The boards' source dialogs, shown modal from the devices' SetupSource:
// TPicoloDlg (the Picolo and the TEK card), TPicoloMultiDlg (the MultiCam
// boards) and TIV400SrcDlg. Each talks to the device it is bound to; the
// rules live in plain state classes that tests drive without a screen.
// Each window is made once, on first use and without owner, and kept for
// the run. A device is bound only while its dialog runs, so no window keeps
// a device that is later freed.
#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"
#include "video/videodev.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QScrollBar;

// ---- channel, format, colour and picture controls ----------------------------------

class TPicoloSourceState {
 public:
  TVideo* Device() const { return FDevice; }
  // Binds; the choices take the device's channel, input source and colour
  // format, the brightness and contrast bars its values (saturation and hue
  // keep their positions).
  void SetVideo(TVideo* device);
  void RadioGroup1Click(int index);  // channel
  void RadioGroup2Click(int index);  // input source
  void RadioGroup3Click(int index);  // colour format
  // A bar moved: the device takes a position that differs from its value.
  void scrBrightnessChange(int position);
  void scrContrastChange(int position);
  void scrSaturationChange(int position);
  void scrHueChange(int position);

  int ChannelCount = 8;  // items of the channel choice
  int Channel = -1, InputSource = -1, ColorFormat = -1;  // -1: no item chosen
  int Brightness = 0, Contrast = 0, Saturation = 0, Hue = 0;

 private:
  TVideo* FDevice = nullptr;
};

class TPicoloDlg : public QDialog {
 public:
  TPicoloDlg();
  ~TPicoloDlg() override;
  TPicoloSourceState& State() { return FState; }
  void SetVideo(TVideo* device);
  void Sync();

  QGroupBox* RadioGroup1;
  QGroupBox* RadioGroup2;
  QGroupBox* RadioGroup3;
  QButtonGroup* Channels;
  QButtonGroup* Formats;
  QButtonGroup* Colors;
  QScrollBar* scrBrightness;
  QScrollBar* scrContrast;
  QScrollBar* scrSaturation;
  QScrollBar* scrHue;
  QLabel* lblBrightness;
  QLabel* lblContrast;
  QLabel* lblSaturation;
  QLabel* lblHue;
  QPushButton* BitBtn1;

 protected:
  // 'channels' are the channel choice's items.
  TPicoloDlg(const char* name, const char* caption, const std::vector<std::string>& channels);

 private:
  TPicoloSourceState FState;
};

// The MultiCam boards' window: the same controls, channels "channel 0" ...
class TPicoloMultiDlg : public TPicoloDlg {
 public:
  TPicoloMultiDlg();
  ~TPicoloMultiDlg() override;
};

// ---- IV-400 channel ---------------------------------------------------------------------

class TIV400SourceState {
 public:
  TVideo* Device() const { return FDevice; }
  // Binds; the channel choice takes the device's channel.
  void SetVideo(TVideo* device);
  void RadioGroup1Click(int index);

  static constexpr int ChannelCount = 6;
  int Channel = -1;

 private:
  TVideo* FDevice = nullptr;
};

class TIV400SrcDlg : public QDialog {
 public:
  TIV400SrcDlg();
  ~TIV400SrcDlg() override;
  TIV400SourceState& State() { return FState; }
  void SetVideo(TVideo* device);
  void Sync();

  QGroupBox* RadioGroup1;
  QButtonGroup* Channels;
  QPushButton* BitBtn1;

 private:
  TIV400SourceState FState;
};

// What the devices' SetupSource run: the dialog made on first use, bound to
// the device, shown modal through the dialog service ("TPicoloDlg",
// "TPicoloMultiDlg", "TIV400SrcDlg"); the modal result.
int ShowPicoloSourceDlg(TVideo* device);
int ShowPicoloMultiSourceDlg(TVideo* device);
int ShowIV400SourceDlg(TVideo* device);

// The program's instances (null before first use) and their release.
TPicoloDlg* PicoloDlg();
TPicoloMultiDlg* PicoloMultiDlg();
TIV400SrcDlg* IV400SrcDlg();
void FreeSourceDialogs();
