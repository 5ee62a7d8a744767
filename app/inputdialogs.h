#pragma once
// The small windows the measuring controller opens while the operator
// measures or calibrates: the grid cell size of a calibration pattern
// (TGridUnitDlg), the true length of a scale calibration (TCorrectSetHDlg),
// the angle of the inclination tool (TAngleInputDlg) and the picture hint
// of the automatic pixel calibration (TfmtAngel).
//
// The rules of each live in a plain state class that tests drive without a
// screen; the QDialog only mirrors it. Each window is one instance for the
// run, made on first use with the controller as its component owner (no Qt
// parent), so an edit keeps its text from one use to the next. An instance
// that its owner destroys is forgotten, and the next use makes a new one.
#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

#include "platform/component/component.h"
#include "platform/ui/dialogs.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// What the hint window needs of its owner, the measuring controller: the
// number of positions the automatic calibration collects, and the two ways
// to end it early. An owner without this interface counts as a four-point
// calibration.
class TAutoCorrectHost {
 public:
  virtual ~TAutoCorrectHost() = default;
  virtual int GetImgAutoCorrectPointNo() = 0;
  // Calibrates from the positions collected so far.
  virtual int ICorrectAutoCount() = 0;
  // Drops the collected positions.
  virtual int ICorrectAutoCancel() = 0;
};

// ---- grid cell size ------------------------------------------------------------

class TGridUnitState {
 public:
  std::string GridUnitText = "1.0";  // edtGridUnit

  // The cell size typed in. A text that is not a number, or a size not
  // above 0 (no grid can be counted with it), is reported and gives false.
  bool GetGridUnit(double& size) const;
};

class TGridUnitDlg : public QDialog, public TComponent {
 public:
  explicit TGridUnitDlg(TComponent* owner);
  ~TGridUnitDlg() override;
  TGridUnitState& State() { return FState; }
  void Sync();
  // Shown modally through the dialog service: mrOk or mrCancel.
  TModalResult Execute();

  QLabel* Label1;
  QLineEdit* edtGridUnit;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel

 private:
  TGridUnitState FState;
};

// ---- true length of a scale calibration ----------------------------------------

class TCorrectSetHState {
 public:
  std::string LenText;          // lblLen: the measured length
  std::string NewText = "1.0";  // edtNew
  double OldLength = 0;

  // The measured length L into lblLen and edtNew, fixed notation of width
  // 10 with 5 decimals.
  void SetOldLength(double length);
  // The new length T typed in. An edit left as it was shown gives L itself,
  // not its rounded text, so confirming without a change keeps the scale.
  // A text that is not a number is reported and gives false.
  bool GetNewLength(double& length) const;
  // T / L. False (reported) when T is no number, or when T or L is not
  // above 0: such a ratio would collapse or mirror the calibration.
  bool GetRatio(double& ratio) const;
};

class TCorrectSetHDlg : public QDialog, public TComponent {
 public:
  explicit TCorrectSetHDlg(TComponent* owner);
  ~TCorrectSetHDlg() override;
  TCorrectSetHState& State() { return FState; }
  void Sync();
  // Puts the measured length into the dialog and shows it modally.
  TModalResult Execute(double length);

  QLabel* lblMsg;
  QLabel* lblLen;
  QLabel* Label2;
  QLineEdit* edtNew;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel

 private:
  TCorrectSetHState FState;
};

// ---- input angle ---------------------------------------------------------------------

// The degrees shown for an input angle kept in radians: the shortest general
// decimal text (at most 15 digits) that OK turns back into the same stored
// angle, so 90 degrees shows as "90" and not as the float's rounding.
std::string InputAngleText(float radians);

class TAngleInputState {
 public:
  std::string AngleText;  // edtAngle

  // The current input angle (GetInputAngle) in degrees.
  void FormShow();
  // OK: a number of degrees D becomes the input angle D / 180 * pi; an empty
  // edit changes nothing. A text that is not a number is reported and
  // changes nothing (false).
  bool BitBtn1Click();
};

class TAngleInputDlg : public QDialog, public TComponent {
 public:
  explicit TAngleInputDlg(TComponent* owner);
  ~TAngleInputDlg() override;
  TAngleInputState& State() { return FState; }
  void Sync();
  // FormShow, then shown modally; the dialog closes by OK in every case.
  TModalResult Execute();

  QLabel* Label1;
  QLineEdit* edtAngle;
  QPushButton* BitBtn1;  // OK

 private:
  TAngleInputState FState;
};

// ---- calibration hint -------------------------------------------------------------------

// The pictures of the hint list, drawn here: 0..3 the four positions of a
// four-point calibration (a corner of the field marked), 4 finished, 5
// wait, 6 cancelled. All HintPictureSize square.
inline constexpr int HintPictureSize = 64;
inline constexpr int HintPictureCount = 7;
std::vector<QImage> MakeHintPictures();

class TfmtAngelState {
 public:
  TfmtAngelState();

  std::vector<QImage> ImageList;  // ImageList1
  QImage Picture;                 // what Image1 shows
  TAutoCorrectHost* Host = nullptr;

  // A four-point calibration: no host, or a host collecting 4 positions.
  bool IsFourPoint() const;
  // Four points: picture n of the list (a blank one of the list's size for
  // an n outside it); else a 64 x 64 picture with "n/N" in blue at (5, 25),
  // N the positions the host collects.
  void ShowHint(int n);
  void ShowHintWait() { ListPicture(5); }
  void ShowHintCancel() { ListPicture(6); }
  void ShowHintFinish() { ListPicture(4); }
  // The operator closes the window: asks "Stop"; false on No (the window
  // stays); on Yes ends the calibration through the host (four points:
  // cancelled, with the cancel picture; else counted from the positions so
  // far) and gives true.
  bool FormCloseQuery(HWND owner);

 private:
  void ListPicture(int index);
};

class TfmtAngel : public QDialog, public TComponent {
 public:
  explicit TfmtAngel(TComponent* owner);
  ~TfmtAngel() override;
  TfmtAngelState& State() { return FState; }

  // Each puts its picture into Image1, sizes the window to it, centres it
  // on the main window, shows it (not modal) and paints it at once.
  void ShowHint(int n);
  void ShowHintWait();
  void ShowHintCancel();
  void ShowHintFinish();

  // The window the hint is centred on; null: the active window, else the
  // screen.
  QWidget* CentreOn = nullptr;

  QLabel* Image1;

  // Escape closes the window the same way, asking first.
  void reject() override { close(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Present();
  TfmtAngelState FState;
};

// ---- the one instance of each -------------------------------------------------------------

// Made on first use with owner as component owner; later calls return the
// same window whatever owner they name.
TGridUnitDlg* GridUnitDlg(TComponent* owner);
TCorrectSetHDlg* CorrectSetHDlg(TComponent* owner);
TAngleInputDlg* AngleInputDlg(TComponent* owner);
TfmtAngel* fmtAngel(TComponent* owner);
// Deletes the instances, so the next use makes fresh ones (tests, exit).
void FreeInputDialogs();
