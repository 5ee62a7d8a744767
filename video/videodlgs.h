#pragma once
// The live video's setup windows: the card dialog (TVideoSetupDlg), the
// cursor sensitivity dialog (TSensityDlg) and the circle ratios
// (TRatioSetDlg). The component opens the first two modeless from Setup and
// SetupSensity; the ratio dialog is opened modal from the sensitivity one.
//
// The rules of each live in a plain state class that tests drive without a
// screen; the QDialog only mirrors it and forwards its controls' changes.
// A state bound to a component that is freed forgets it, and an unbound
// state does nothing. Each window is made once, on first use, and kept for
// the run.
#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "platform/component/component.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/graphics.h"
#include "video/videovcl.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// A text typed into an edit, read as the class library reads numbers
// (blanks around it allowed, C locale). A text that is not one is reported
// in the application's error box and gives false; the value is untouched.
bool ReadVideoEditInteger(const std::string& text, int& value);
bool ReadVideoEditFloat(const std::string& text, double& value);

// ---- card kinds ----------------------------------------------------------------

// The kinds the card list offers, in its order (ckVFW .. ckPICOLOEZ).
constexpr int VideoCardCount = 5;
std::string VideoCardName(int index);
// The kit library a board kind loads; empty for the camera kind.
std::string VideoCardKitFile(tagCardKind kind);
// Whether a kind can work here: cameras always, a board only when its kit
// loads.
bool VideoCardWorking(tagCardKind kind);
// The camera drivers that answer among indexes 0-9, as the card dialog lists
// them: "name(version)[index]".
struct TVideoDriverItem {
  int Index = 0;
  std::string Text;
};
std::vector<TVideoDriverItem> VideoDriverList();

// ---- card dialog ---------------------------------------------------------------

class TVideoSetupState : public TComponent {
 public:
  TVideoSetupState();
  ~TVideoSetupState() override;

  TVideoVCL* Video() const { return FVideo; }
  // Binds and shows the component's settings (the card list's choice is
  // applied as cmbCardChange does).
  void SetVideo(TVideoVCL* video);
  // A card chosen in the list: a kind other than the component's becomes its
  // Card (used at the next connect); the driver list follows the card.
  void cmbCardChange(int index);
  void chkConnectedClick(bool checked);
  void chkPreviewClick(bool checked);
  void chkOverlayClick(bool checked);
  void chkScaledClick(bool checked);
  void edtRateChange(const std::string& text);
  int BitBtn1Click();  // format
  int BitBtn2Click();  // source
  int BitBtn3Click();  // display
  int BitBtn5Click();  // compression

  // What the controls show.
  int CardIndex = 0;  // -1: none
  std::array<bool, VideoCardCount> CardWorking{};
  std::vector<std::string> Drivers;
  int DriverIndex = -1;
  bool Connected = false, Preview = false, Overlay = false, Scaled = false;
  std::string RateText = "30";
  bool PreviewEnabled = true, RateEnabled = true;
  bool FormatEnabled = false, SourceEnabled = false, DisplayEnabled = false,
       CompressionEnabled = false;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void FillDrivers();
  void EnableButtons();
  TVideoVCL* FVideo = nullptr;
  TComponent* FVideoComponent = nullptr;  // the same object, for its free notice
};

class TVideoSetupDlg : public QDialog, public TComponent {
 public:
  explicit TVideoSetupDlg(TComponent* owner);
  ~TVideoSetupDlg() override;
  TVideoSetupState& State() { return FState; }
  void SetVideo(TVideoVCL* video);
  // The controls take the state's values (no handler runs).
  void Sync();

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QComboBox* cmbCard;
  QComboBox* cmbDriver;
  QCheckBox* chkConnected;
  QCheckBox* chkPreview;
  QCheckBox* chkScaled;
  QCheckBox* chkOverlay;
  QLineEdit* edtRate;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn5;
  QPushButton* BitBtn4;

 private:
  TVideoSetupState FState;
};

// ---- circle ratios -------------------------------------------------------------

class TRatioSetState {
 public:
  // The edits' texts; they start as the form has them, not from the
  // overlay's current ratios.
  std::array<std::string, 10> Texts{"1.00  ", "0.90  ", "0.8   ", "0.7   ", "0.6   ",
                                    "0.5   ", "0.4   ", "0.3   ", "0.2   ", "0.1   "};
  // Edit n (1 .. 10) changed: the live overlay's ratio n - 1 takes the number.
  void MaskEditChange(int n, const std::string& text);
};

class TRatioSetDlg : public QDialog {
 public:
  explicit TRatioSetDlg(QWidget* parent);
  TRatioSetState& State() { return FState; }
  void Sync();
  TModalResult Execute();

  std::array<QLineEdit*, 10> MaskEdit{};
  QPushButton* BitBtn1;

 private:
  TRatioSetState FState;
};

// ---- cursor sensitivity --------------------------------------------------------

class TSensityState : public TComponent {
 public:
  TSensityState() : TComponent(nullptr) {}
  ~TSensityState() override;

  TVideoVCL* Video() const { return FVideo; }
  void SetVideo(TVideoVCL* video);
  // trkSensity or trkSensityLen moved.
  void trkSensityChange(int gray, int length);
  void trkSensityNoChange(int position);
  void trkWidthChange(int position);
  // The colour dialog closed; 'confirmed' when it was accepted with 'color'.
  void spdColorClick(bool confirmed, TColor color);
  // Check box 1 .. 8 (its tag) clicked.
  void CheckBoxClick(int tag, bool checked);
  void cmbPatternChange(int index);
  void cmbnCirChange(int index);
  void edtAngleChange(const std::string& text);
  void cmbFocusChange(int index);
  void chkImageOverlayClick(bool checked);

  int Sensity = 30, SensityLen = 3, SensityNo = 3, Width = 0;
  std::array<bool, 8> Checks{true, true, true, true, true, true, true, true};
  int Pattern = 0;
  int nCir = 0;
  std::string AngleText = "0";
  int Focus = 0;
  bool ImageOverlay = false;
  TColor Color = 0x0000FF;  // the colour button

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TVideoVCL* FVideo = nullptr;
  TComponent* FVideoComponent = nullptr;
};

class TSensityDlg : public QDialog, public TComponent {
 public:
  explicit TSensityDlg(TComponent* owner);
  ~TSensityDlg() override;
  TSensityState& State() { return FState; }
  void SetVideo(TVideoVCL* video);
  void Sync();
  // The circle ratio dialog, made on first use and kept by this dialog.
  TRatioSetDlg* RatioSetDlg();

  QSlider* trkSensity;
  QSlider* trkSensityLen;
  QSlider* trkSensityNo;
  QSlider* trkWidth;
  QLabel* lblSensityGray;
  QLabel* lblSensityLen;
  QLabel* lblSensityNo;
  QLabel* lblLineWidth;
  QComboBox* cmbFocus;
  std::array<QCheckBox*, 8> CheckBox{};
  QComboBox* cmbPattern;
  QPushButton* spdColor;
  QComboBox* cmbnCir;
  QPushButton* Button1;
  QLineEdit* edtAngle;
  QCheckBox* chkImageOverlay;
  QPushButton* BitBtn1;

 private:
  void ChooseColor();
  TSensityState FState;
  TRatioSetDlg* FRatioSetDlg = nullptr;
};

// The program's instances (null before first use).
TVideoSetupDlg* VideoSetupDlg();
TSensityDlg* SensityDlg();
// Frees them (at the end of the program; tests).
void FreeVideoDialogs();
