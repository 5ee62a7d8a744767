#pragma once
// The main window of the measuring program: hosts every component, and reads
// and writes the settings file as a whole (section "Desktop" and the three
// work files it names).
#include <QMainWindow>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTabWidget;
class QStatusBar;
class QToolBar;
class QWidget;
class TMapImgDocVCL;
class TImgVcl;
class TImgTabVcl;
class TSolidObjVcl;
class TPrgVcl;
class TPrgListBox;
class TObjTree;
class TMachineXYZ;
class TVideoVCL;
class TObjTreeAdapter;
class TPrgSpcVcl;
class TSpcFeatureVcl;
class TCounterChartVCL;
class TSpcDataVertical;
class TSpcDataHorizontal;
class TSpcDataAnalysis;
class TSpcDataSampled;
class TSpcDataResult;
class TSolid;
class TBSLed;
class TOpenGLObj;
class TLanguageVcl;
class TVideoVclLink;
class TMachineXYZLink;
class TSpcPrgLinkAdapter;
class QAction;
class QActionGroup;
class QToolButton;
class QLineEdit;
class QLabel;
class QScrollBar;
class QSlider;
class QSpinBox;
class QMenu;

class TDataToolDlg : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDataToolDlg(QWidget* parent = nullptr);
  ~TDataToolDlg() override;


  // Reads the settings file; a missing file gives every key its default.
  // Work files named there that are missing or damaged are reported by name
  // in one message, and the others still load.
  bool LoadDesktopSettings(const std::string& fileName);
  // Writes the settings file as a whole, through a copy in the same folder
  // renamed over it: a failed write is reported and the previous file stays.
  bool SaveDesktopSettings(const std::string& fileName, bool keepLinksOff);
  // The idle handler's work: restores what the loaded settings name.
  void RestoreOnFirstIdle();

  // The settings commands of menu "設定".
  void actLoadSetupExecute();
  void actSaveSetupExecute();
  void actSaveDefaultDesktopExecute();

  // Work-file helpers; each returns true on success.
  bool LoadCalibrationTable(const std::string& name);
  bool SaveCalibrationTable(const std::string& name);
  bool OpenObjectFile(const std::string& name);
  bool SaveObjectFile(const std::string& name);
  bool OpenMacroFile(const std::string& name);
  bool SaveMacroFile(const std::string& name);
  void RefreshMacroList();
  void RefreshObjectsAndSpc();
  void RefreshSpcViews();

  // ---- commands (datatool_actions.cpp)
  // The window's command of that name (an action, or the button handler's
  // name), and a button of the tool bars; null when there is none.
  QAction* Action(const std::string& name) const;
  QToolButton* Button(const std::string& name) const;
  // Every command, in the order of the window's command table.
  std::vector<QAction*> Actions() const;
  // Every text of the window from the current string table.
  void Retranslate();
  // A locked command may run: the lock is off or the password was given.
  bool SetupAllowed();
  // Swaps the axis a measured reference line gives (X or Y) and shows it.
  void SetupAxisCountKind();
  void ShowAxisKind();
  void actLanguageExecute(int tag);

  void ObjOpenExecute();
  void ObjSaveExecute();
  void ObjClearExecute();
  void AutOpenExecute();
  void AutSaveExecute();
  void actSaveTabExecute();
  void spdTabLoadClick();
  // Calibration slot n (1..5): a click loads the slot's table (asking for
  // one when it has none), a double click always asks.
  void CalibrationSlot(int n, bool doubleClick);
  void spdLoadPicClick();
  void spdGrabClick();
  // "Save picture as" of the overview (false) or of the live video (true).
  void SavePictureOf(bool video);
  void ExportOffice(bool excel);
  void TranDxfExecute();
  void spdPrintClick();
  void AutRecordingExecute();
  void AutStopExecute();
  void AutPlayExecute(bool cycle);
  void AutClearExecute();
  void AutDeleteExecute();
  void AutDemoExecute();
  void AxisOringeExecute();
  void actImgInverseExecute();
  void actImgAutoThresholdExecute();
  void ViewTool(int method, Qt::CursorShape cursor);
  void CorrectAuto(int points);
  void ToggleBar(int bar);
  void actMachineConnectExecute();
  void ShowVideoPage();
  void spdNewSprClick();
  void spdOpenSprClick();
  void spdSaveSprClick();
  void spdClearSprClick();

  // ---- pointer, status display and component events (datatool_status.cpp)
  void ShowCursorPosition(double x, double y);
  void PressToolButton(int code);
  void DrawCursors(double x, double y);
  void ImageMeaMouseMove(unsigned shift, int x, int y);
  void MachineXYZ1PositionSet(float x, float y, float z, float r, float a, const std::string& fmt);
  void MachineXYZ1Connected(bool connected);
  void LampTraffic(bool received);

  bool MouseXYShow = true;
  int CurInputMethod = 0;
  // Buttons of a coordinate-system type (low byte), a feature type and an
  // input method; null where none.
  QToolButton* AxisButtons[40] = {};
  QToolButton* FeatureButtons[40] = {};
  QToolButton* MethodButtons[40] = {};

  std::string IniFileName;
  bool DesktopLoaded = false;
  bool IsUseSetupPasswd = true;
  bool FirstIdleDone = true;
  std::string ProgramName;
  std::string TableName[5];

  // Components (owned by the window).
  TMapImgDocVCL* Doc() const { return FDoc.get(); }
  TImgVcl* ImageMea = nullptr;
  TImgVcl* WholeImg = nullptr;
  TImgVcl* ImageTmp = nullptr;
  TImgTabVcl* ImgTab() const { return FImgTab.get(); }
  TImgTabVcl* VideoTab() const { return FVideoTab.get(); }
  TSolidObjVcl* SolidObjVcl1() const { return FSolidObjVcl1.get(); }
  TPrgVcl* PrgVcl() const { return FPrgVcl.get(); }
  TMachineXYZ* MachineXYZ1() const { return FMachineXYZ1.get(); }
  TPrgSpcVcl* PrgSpcVcl1() const { return FPrgSpcVcl1.get(); }
  TPrgListBox* ListBox1 = nullptr;
  TVideoVCL* Video = nullptr;
  TObjTree* ObjTree1 = nullptr;
  TSpcFeatureVcl* SpcFeatureVcl1 = nullptr;
  TCounterChartVCL* SpcChart = nullptr;
  TSpcDataVertical* SpcData = nullptr;
  TSpcDataHorizontal* SpcDataAllHor = nullptr;
  TSpcDataAnalysis* SpcAnalysis = nullptr;
  TSpcDataSampled* SpcDataAll = nullptr;
  TSpcDataResult* SpcResult = nullptr;
  TOpenGLObj* OpenGLObj1 = nullptr;
  TLanguageVcl* LanguageVcl1() const { return FLanguageVcl1.get(); }

  // Readout display and the image page's controls.
  QLineEdit* edtX = nullptr;
  QLineEdit* edtY = nullptr;
  QLineEdit* edtZ = nullptr;
  QLineEdit* edtR = nullptr;
  QLineEdit* edtA = nullptr;
  QLineEdit* edtDlgNo = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText5 = nullptr;
  TBSLed* spdMachineConnect = nullptr;
  QSpinBox* edtLeast = nullptr;
  QScrollBar* scrThreshold = nullptr;
  QScrollBar* scrDilateErode = nullptr;
  QScrollBar* scrImgSample = nullptr;
  QLineEdit* edtThreshold = nullptr;
  QLineEdit* edtDilateErode = nullptr;
  QLineEdit* edtImgSample = nullptr;
  QLineEdit* edtImgDataNo = nullptr;
  QSlider* trkSpcDemo = nullptr;
  QSlider* trkDemoDelay = nullptr;
  QLabel* lblSpcDemo = nullptr;

  // Pages and bars.
  QTabWidget* PageControlLeft = nullptr;
  QTabWidget* PageControlRight = nullptr;
  QWidget* tabMea = nullptr;
  QWidget* tabCapVideo = nullptr;
  QWidget* tabSpc = nullptr;
  QWidget* Tab3D = nullptr;
  QWidget* tabResult = nullptr;
  QWidget* tabMacro = nullptr;
  QWidget* tabZoomAll = nullptr;
  QWidget* tabImageTmp = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QToolBar* toolAut = nullptr;
  QWidget* panTool = nullptr;
  QWidget* panMachineDisplay = nullptr;

  // Bars' wanted visibility (kept apart from isVisible, which is false
  // while the window itself is hidden).
  bool StatusBarShown() const { return FBars[0]; }
  bool MacroBarShown() const { return FBars[1]; }
  bool ToolObjBarShown() const { return FBars[2]; }
  bool MachineDisplayShown() const { return FBars[3]; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetBars(bool status, bool macro, bool tool, bool machine);
  void BuildCommands();
  void ShowThresholdControls();
  void BuildStatus();
  void LinkEvents();
  void AddSpcTestFromResult(TSolid* feature);
  struct TCommand {
    QAction* Action;
    int Caption, Hint;
  };
  std::vector<TCommand> FCommands;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, QToolButton*> FButtons;
  // Texts set from the string table outside the command table: the
  // object, its property and the text's number.
  struct TText {
    QObject* Object;
    int Kind;  // 0 text, 1 tool tip, 2 tab title (index in Extra), 3 menu title
    int Id;
    int Extra;
  };
  std::vector<TText> FTexts;
  void AddText(QObject* o, int kind, int id, int extra = 0);
  QWidget* FBarPages[4] = {};
  float FShown[5] = {0, 0, 0, 0, 0};
  std::string FDigitFormat = "##0.0000";
  std::unique_ptr<TLanguageVcl> FLanguageVcl1;
  std::unique_ptr<TVideoVclLink> FVideoLink;
  std::unique_ptr<TMachineXYZLink> FMachineLink;
  std::unique_ptr<TSpcPrgLinkAdapter> FSpcLink;
  std::unique_ptr<TMapImgDocVCL> FDoc;
  std::unique_ptr<TImgTabVcl> FImgTab;
  std::unique_ptr<TImgTabVcl> FVideoTab;
  std::unique_ptr<TSolidObjVcl> FSolidObjVcl1;
  std::unique_ptr<TPrgVcl> FPrgVcl;
  std::unique_ptr<TMachineXYZ> FMachineXYZ1;
  std::unique_ptr<TPrgSpcVcl> FPrgSpcVcl1;
  std::unique_ptr<TObjTreeAdapter> FTreeLink;
  bool FBars[4] = {false, true, true, true};
};
