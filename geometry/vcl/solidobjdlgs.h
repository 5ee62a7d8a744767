#pragma once
// The three dialogs of the measured-object component: the options of the
// exported picture (TObjTranfDlg), the settings for new curves
// (TBSplineSetupDlg) and the report header (TFmtDataDlg). The state and the
// rules of each live in a plain class that tests drive without a screen;
// the QDialog only mirrors it. Each dialog is one instance for the whole
// run, made on first use.
#include <QComboBox>
#include <QDialog>
#include <ctime>
#include <string>
#include <vector>

#include "geometry/document/docfiles.h"
#include "platform/ui/dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// Reads a whole text as a number as the class library's StrToFloat does
// (blanks around it allowed, C locale); false when it is not one.
// The error of a text that is not one: FloatConvertErrorText and
// ShowApplicationError (platform/ui/dialogs.h).
bool TextToFloat(const std::string& text, double& value);
// A number in the picture "######.######": up to six decimals, no
// trailing zeros, no point without decimals, no zero before the point.
std::string FormatUnitArea(double value);

// ---- picture options ------------------------------------------------------

class TObjTranfState {
 public:
  static constexpr int MinWidth = 50, MaxWidth = 1000, PageSize = 50, TickFrequency = 50;

  bool UseBmp = true;           // CheckBox1
  int Position = 640;           // TrackBar1
  int SelStart = 50;            // the track bar's selection
  int SelEnd = 600;
  std::string WidthText = "640";  // txtBmpWidth

  // The track bar moved (held inside its range): the selection end follows
  // the position and the value label shows it.
  void TrackBar1Change(int position);

  bool IsUseBmp() const { return UseBmp; }
  int BmpWidth() const { return Position; }
};

class TObjTranfDlg : public QDialog {
 public:
  TObjTranfDlg();
  TObjTranfState& State() { return FState; }
  bool IsUseBmp() const { return FState.IsUseBmp(); }
  int BmpWidth() const { return FState.BmpWidth(); }
  // Refreshes the controls from the state.
  void Sync();

  QCheckBox* CheckBox1;
  QSlider* TrackBar1;
  QLabel* StaticText1;
  QLabel* StaticText2;
  QLabel* txtBmpWidth;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 private:
  TObjTranfState FState;
};

// ---- curve settings ------------------------------------------------------------

class TBSplineSetupState {
 public:
  std::vector<std::string> KindNames;  // cmbKind
  int KindIndex = 0;
  int Smooth = 0;                      // trkSmooth, 0 .. 100
  std::string SmoothText;              // txtSmooth
  std::string UnitAreaText = "1.0";    // edtUnitArea
  std::vector<std::string> UnitAreaItems;  // cmbUnitArea
  std::string UnitAreaHint;
  std::string UnitAreaPath;            // the list of unit areas, one a line

  // Fills the controls from the curve settings; the list of unit areas is
  // "BSPline.Txt" in programDir.
  void FormCreate(const std::string& programDir);
  void trkSmoothChange(int position);
  // The edit's text changed: a number other than the current unit area
  // becomes the unit area at once. A text that is not a number is reported
  // and changes nothing (false).
  bool edtUnitAreaChange(const std::string& text);
  // The list opens: the lines of the unit-area file, or "1" .. "4".
  void cmbUnitAreaDropDown();
  // A line was chosen from the list.
  void cmbUnitAreaChange(const std::string& line);
  // OK: the method and the smoothing for new curves.
  void BitBtn1Click();
};

class TBSplineSetupDlg;

// The unit-area list, which fills itself each time it opens.
class TUnitAreaCombo : public QComboBox {
 public:
  explicit TUnitAreaCombo(TBSplineSetupDlg* dlg);
  void showPopup() override;

 private:
  TBSplineSetupDlg* FDlg;
};

class TBSplineSetupDlg : public QDialog {
 public:
  TBSplineSetupDlg();
  TBSplineSetupState& State() { return FState; }
  void Sync();

  QLabel* StaticText1;
  QComboBox* cmbKind;
  QLabel* StaticText2;
  QSlider* trkSmooth;
  QLabel* txtSmooth;
  QLabel* StaticText3;
  QLabel* StaticText4;
  TUnitAreaCombo* cmbUnitArea;
  QLineEdit* edtUnitArea;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 private:
  friend class TUnitAreaCombo;
  TBSplineSetupState FState;
};

// ---- report header -----------------------------------------------------------------

class TFmtDataState {
 public:
  // The edit texts in the order of the header's fields.
  std::string Edits[TFormData::fdCount];
  TFormData* Header = nullptr;

  // Remembers the header and fills the edits; an empty date or time shows
  // the date or time of now.
  void SetFormData(TFormData* header, std::time_t now);
  // OK: the edits back into the header, each cut to what its field holds.
  void BitBtnID1Click();
};

class TFmtDataDlg : public QDialog {
 public:
  TFmtDataDlg();
  TFmtDataState& State() { return FState; }
  void SetFormData(TFormData* header);
  void Sync();

  QLineEdit* Edit(int field) { return FEdits[field]; }
  QPushButton* BitBtnID1;

 private:
  TFmtDataState FState;
  QLineEdit* FEdits[TFormData::fdCount];
};

// ---- the one instance of each ------------------------------------------------------

TObjTranfDlg* ObjTranfDlg();
TBSplineSetupDlg* BSplineSetupDlg();
TFmtDataDlg* FmtDataDlg();
// Deletes the instances, so the next use makes fresh ones (tests).
void FreeSolidObjDialogs();
