#pragma once
// TImgTabVcl: the calibration-table component. It owns one TImgTabs and
// offers it to the program: calibration pictures are read into it, grid
// pictures and collected positions counted, the pixel size set by hand
// (TResSetDlg), pixels converted to world and back, the live-video table
// moved with the stage, the coordinate system handed to it, the
// calibration file saved and loaded, and the fit reports shown
// (TDlgErrorAnalysis). Counting, refitting, saving and loading show a
// progress dialog. The rules of both dialogs live in plain state classes.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/maths/matrix.h"
#include "imaging/imgtabs.h"
#include "imaging/overlaycentre.h"
#include "platform/component/component.h"
#include "platform/ui/dialogs.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCanvas;
class TIniFile;
class TImage;

// ---- pixel size by hand --------------------------------------------------------

// The rules of the pixel-size dialog: each edit's text, the picture size in
// pixels, and what a key released in an edit changes in the others. Values
// are written fixed with 5 decimals; a text that is not a number (yet)
// changes nothing.
class TResSetState {
 public:
  enum TField { fRes, fDpi, fMm, fInch, fCount };
  static constexpr double MmPerInch = 25.4;

  // [column 0 = X (horizontal), 1 = Y (vertical)][field]
  std::string Text[2][fCount];
  int Pixels[2] = {640, 480};

  TResSetState();
  // The size in pixels and the resolutions (mm per dot): every field shown.
  void SetUp(int w, int h, double rx, double ry);
  // A key was released in the edit of column c (0 X, 1 Y), field f.
  void KeyUp(int c, TField f);
  // The resolutions read back; false (and nothing set) when a field is not
  // a number above 1e-5.
  bool GetResolution(double& rx, double& ry) const;

  static std::string Fixed5(double v);
};

class TResSetDlg : public QDialog {
 public:
  TResSetDlg();
  TResSetState& State() { return FState; }
  // The edits from the state.
  void Sync();
  // The state from the edits (what was pasted or set without a key).
  void ReadBack();

  QLineEdit* Edit(int column, TResSetState::TField field) { return FEdits[column][field]; }
  QLineEdit* edtImgWidth;
  QLineEdit* edtImgHeight;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TResSetState FState;
  QLineEdit* FEdits[2][TResSetState::fCount];
};

// ---- the fit reports -------------------------------------------------------------

class TErrorAnalysisState {
 public:
  std::string ScreenToWorld;  // the ".S2W" report
  std::string WorldToScreen;  // the ".W2S" report
  // Reads path + ".S2W" and path + ".W2S"; a missing file leaves its text
  // empty.
  void Load(const std::string& path);
};

class TDlgErrorAnalysis : public QDialog {
 public:
  TDlgErrorAnalysis();
  TErrorAnalysisState& State() { return FState; }
  // The reports of path, shown in the memos.
  void LoadReports(const std::string& path);

  QPlainTextEdit* Memo1;  // image to space
  QPlainTextEdit* Memo2;  // space to image

 private:
  TErrorAnalysisState FState;
};

// ---- the component ----------------------------------------------------------

class TImgTabVcl : public TComponent {
 public:
  explicit TImgTabVcl(TComponent* owner);
  ~TImgTabVcl() override;

  // ---- properties
  TImgTabs& GetImgTabs() { return FTabs; }
  int GetItemNo() const { return FTabs.GetCount(); }
  double GetReslutionX() const { return FResolutionX; }
  double GetReslutionY() const { return FResolutionY; }
  void SetReslutionX(double v) { FResolutionX = v; }
  void SetReslutionY(double v) { FResolutionY = v; }
  int GetThreshold() const { return FTabs.Threshold; }
  void SetThreshold(int t) { FTabs.Threshold = static_cast<short>(t); }
  unsigned char GetLengthUnit() const { return FTabs.LengthUnit; }
  // Stores the unit, rescales the tables and fires OnCountTab.
  void SetLengthUnit(unsigned char unit);
  // The tables' unit without the event; gives the old unit.
  int SetUnitType(int unit);
  int GetLeastOrder() const { return FTabs.GetOrder(); }
  void SetLeastOrder(int order) { FTabs.SetOrder(order); }

  // Fired after the tables changed (not while the component is loading).
  std::function<void(TImgTabVcl* sender)> OnCountTab;

  // The overlay centre of the live video (borrowed; null: the picture's
  // centre is used).
  void SetOverlayCentre(TOverlayCentreProvider* provider) { FOverlay = provider; }

  // ---- tables
  // Stores both resolutions and makes the first table linear of them.
  int SetResolution(double rx, double ry);
  int Recount();
  void Flush() { FTabs.Flush(); }
  int SetUnitScale(float sx, float sy);
  int SetAxis(const TMatrix& axis) { return FTabs.SetAxis(axis); }
  // The tables, both resolutions and the unit of other; false for none.
  bool AssignTab(TImgTabVcl* other);

  // ---- pictures
  // A picture file (JPEG by ".jpg"/".jpeg", else a bitmap file) read as the
  // calibration picture; false (and a box) when it cannot be read.
  bool LoadPictureFile(const std::string& path);
  // The canvas as the calibration picture: with no table a new linear
  // table; with one the operator is asked whether to keep its calibration
  // (No opens the pixel-size dialog), and the overlay centre is put at
  // the current stage position. More than one table are dropped first.
  int ReadImage(TCanvas* canvas);
  int ReadImage(TImage* image);
  // The pixel-size dialog for a picture of w x h pixels (0: the first
  // table's picture). Gives the modal result.
  int DlgSetUnit(int w, int h);

  // ---- counting
  int CountTable(float cellSize, TImage* image, int invert);
  int CountTableCircle(float cellSize, TImage* image, int unused);
  int CountTable(TTabPoses& positions);
  // Why the last count was refused (0 from a count above), a sentence for
  // the operator: too few points, not evenly spaced, not on a smooth grid,
  // a grid turned too far to count (align the plate), positions that do not
  // surround their centre. Empty after a count that was taken. A refused
  // count keeps the previous tables.
  const std::string& LastError() const { return FTabs.LastError(); }

  // ---- the live table
  // Places the overlay centre at world (x, y) in table 0.
  int SetMapPos(float x, float y);
  int ClearMapPos() { return FTabs.ClearMapPos(0); }
  // The overlay centre in pixels of table 0's picture.
  void OverlayCentre(float& px, float& py);

  // ---- conversions through the first table (0 without one)
  int TScrTo2D(float px, float py, float& wx, float& wy);
  int TScrTo2D(int px, int py, float& wx, float& wy);
  int T2DToScr(float wx, float wy, float& px, float& py);
  int T2DToScr(float wx, float wy, int& px, int& py);

  // ---- files and reports
  int SaveTable(const char* path);
  // Fires OnCountTab also when the load failed.
  int LoadTable(const char* path);
  int PrintReport(const char* path) { return FTabs.PrintReport(path); }
  // Writes the reports to the settings folder and shows them.
  int DlgShowError();
  void SaveSetupIni(TIniFile* ini);
  void LoadSetupIni(TIniFile* ini);

  // The dialogs (made on first use).
  TResSetDlg* ResSetDlg();
  TDlgErrorAnalysis* DlgErrorAnalysis();

 private:
  void FireCountTab();

  TImgTabs FTabs;
  double FResolutionX = 1.0, FResolutionY = 1.0;
  TOverlayCentreProvider* FOverlay = nullptr;
  std::unique_ptr<TDlgErrorAnalysis> FErrorDlg;
};

// The pixel-size dialog is one for the program; this frees it (tests).
void FreeResSetDlg();
