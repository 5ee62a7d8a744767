#pragma once
// The readout component's four windows: the readout setup (TPosSetupDlg),
// the manual coordinate entry (TNumDspDlg), the scale compensation tables
// (TMachineLookupDlg) and the large position window (TMachineXYZDlg).
//
// Each is made once on first use by TMachineXYZ (machinexyzdlgs.cpp) and
// kept; the rules of the first three live in plain state classes that
// tests drive without a screen, and the QDialog only mirrors them. Modal
// showing goes through the dialog service under the class name.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/component/component.h"
#include "platform/ui/dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTableWidget;
class QToolButton;
class TMachineXYZ;
class TMatrix;

// A number in a picture of the class library's FormatFloat: '0' a digit
// always shown, '#' one shown only when significant. Before the point the
// zeros give the least number of digits; after it the zeros are fixed
// decimals and the '#' more decimals shown when not zero. No decimals, no
// point ("##0." shows 12.7 as "13").
std::string FormatFloatPicture(const std::string& picture, double value);
// Fixed notation with 3 decimals (FloatToStrF ffFixed, precision 10).
std::string FixedText3(double value);
// A whole text as a number (blanks around allowed, C locale).
bool ReadoutTextToFloat(const std::string& text, double& value);

// ---- readout setup ------------------------------------------------------------------

class TPosSetupState {
 public:
  TMachineXYZ* Machine = nullptr;
  int KindIndex = 0;                          // ComboBox1
  int DigNo = 4;                              // trkDigNo 0..10, lblDigNo
  bool Reversed[3] = {false, false, false};   // chkX, chkY, chkZ
  std::string ScaleText[3] = {"1.0", "1.0", "1.0"};  // edtX, edtY, edtZ
  int FootSwitch = 0;                         // radFootSwitch
  bool FSSetupEnabled = false;                // spdFSSetup

  // The kind names, one item per kind of the table.
  static std::vector<std::string> KindNames();

  // Binds and takes the component's kind, decimals, axis directions and
  // foot switch.
  void SetMachineXYZ(TMachineXYZ* machine);
  // The scale edits show the factors.
  void FormShow();
  void KindChange(int index);
  void DigNoChange(int position);
  // A reversed box clicked: each factor takes the sign its box asks for.
  void ReversedClick();
  // A scale edit changed: a number replaces the factor (and sets the box);
  // an empty text or one still being typed ("-", ".") changes nothing.
  void ScaleChange(int axis, const std::string& text);
  void FootSwitchClick(int index);
  // OK: a scale text that is not a number is reported and keeps the
  // dialog open (false).
  bool CanClose() const;
};

class TPosSetupDlg : public QDialog, public TComponent {
 public:
  explicit TPosSetupDlg(TComponent* owner);
  ~TPosSetupDlg() override;
  TPosSetupState& State() { return FState; }
  void SetMachineXYZ(TMachineXYZ* machine);
  // Mirrors the state into the controls.
  void Sync();
  // FormShow, then shown modally: mrOk or mrCancel.
  TModalResult Execute();

  QComboBox* ComboBox1;
  QSlider* trkDigNo;
  QLabel* lblDigNo;
  QCheckBox *chkX, *chkY, *chkZ;
  QLineEdit *edtX, *edtY, *edtZ;
  QRadioButton* radFootSwitch[3];
  QPushButton* spdFSSetup;
  QPushButton* Button1;  // 通訊設定
  QPushButton* BitBtn1;  // OK

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TPosSetupState FState;
  bool FSyncing = false;
};

// ---- manual coordinate entry ---------------------------------------------------------

class TNumDspState {
 public:
  enum { eX, eY, eZ, eR, eA };
  TMachineXYZ* Machine = nullptr;
  std::string Text[5] = {"0.00", "0.00", "0.00", "0.00", "0.00"};
  bool WritingRA = false;
  float Last[3] = {0, 0, 0};  // X, Y, Z last written into the edits

  bool SetMachineXYZ(TMachineXYZ* machine);
  // Each of X, Y, Z that moved since it was last written goes into its
  // edit; false when not bound.
  bool SetPosText();
  // An X, Y or Z edit changed: the three numbers preset the component, and
  // R and A follow. Nothing while a text is empty or not yet a number.
  void XYZChange();
  // R or A typed: X and Y move to that point in the XY plane.
  void RAKeyUp();
  // Enter in an edit: a text that is not a number is reported (false).
  bool ApplyEdit(int which);
  // "輸入": the typed position is preset, shown and taken as a point. A
  // text that is not a number is reported and nothing changes (false).
  bool ForceRead();
};

class TNumDspDlg : public QDialog, public TComponent {
 public:
  explicit TNumDspDlg(TComponent* owner);
  ~TNumDspDlg() override;
  TNumDspState& State() { return FState; }
  void SetMachineXYZ(TMachineXYZ* machine);
  void Sync();
  TModalResult Execute();

  QLineEdit *edtX, *edtY, *edtZ, *edtR, *edtA;
  QPushButton* spdForceRead;
  QPushButton* BitBtn1;  // EXIT

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  QLineEdit* Edit(int which) const;
  TNumDspState FState;
  bool FSyncing = false;
};

// ---- scale compensation tables ---------------------------------------------------------

class TMachineLookupState {
 public:
  static constexpr int MinCols = 200;   // table points always offered
  static constexpr int MaxCols = 1000;  // the most a table may have
  static constexpr int Rows = 4;        // header row, then X, Y, Z

  TMachineLookupState();
  // Grid 0 grdRuler (readings), 1 grdNewPos (corrected values); cell
  // [row][column], row 0 and column 0 the headers.
  std::vector<std::vector<std::string>> Cells[2];
  int ColCount() const { return static_cast<int>(Cells[0][0].size()); }
  std::string& Cell(int grid, int col, int row) { return Cells[grid][row][col]; }

  bool GetRowCol(int* rows, int* cols) const;
  void Clear();
  void ReadNow();
  void Apply();
  void Save();
  void Load();
  // The .lut file as text: the readings, then the corrected values.
  // A damaged file is refused with a message and the grids unchanged.
  bool LoadFromFile(const std::string& name);

 private:
  // Grid columns for cols table points (at least MinCols).
  void EnsureCols(int cols);
  void Fill(const TMatrix& readings, const TMatrix& corrected);
  // Both matrices rows x cols from the cells; a cell that is not a number
  // is reported (false).
  bool ReadCells(int rows, int cols, TMatrix& readings, TMatrix& corrected) const;
};

class TMachineLookupDlg : public QDialog, public TComponent {
 public:
  explicit TMachineLookupDlg(TComponent* owner);
  ~TMachineLookupDlg() override;
  TMachineLookupState& State() { return FState; }
  void Sync();
  TModalResult Execute();

  QTableWidget *grdRuler, *grdNewPos;
  QPushButton *spdLoad, *spdSave, *spdApply, *spdClear, *spdReadNow, *BitBtn1;

 private:
  void Run(void (TMachineLookupState::*action)());
  TMachineLookupState FState;
  bool FSyncing = false;
};

// ---- large position window -------------------------------------------------------------

class TMachineXYZDlg : public QDialog, public TComponent {
 public:
  explicit TMachineXYZDlg(TComponent* owner);
  ~TMachineXYZDlg() override;
  // Rewrites the texts whose values changed; false when not visible.
  bool PositionSet(float x, float y, float z, float r, float a, const std::string& fmt);

  QLabel *edtX, *edtY, *edtZ, *edtR, *edtA;
};

// The form variables (null until first use).
TPosSetupDlg* PosSetupDlg();
TNumDspDlg* NumDspDlg();
TMachineLookupDlg* MachineLookupDlg();
TMachineXYZDlg* MachineXYZDlg();
// Frees the four windows (also done at exit).
void FreeReadoutDialogs();
