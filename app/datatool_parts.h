#pragma once
// What the main window is made of: its components, views, pages, bars and
// the operator-visible state the window keeps. The window's working parts
// (commands, status display, links) get a reference to this and nothing
// else of the window, so none of them needs the window's own header.
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QMainWindow;
class QScrollBar;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TBSLed;
class TCounterChartVCL;
class TImgTabVcl;
class TImgVcl;
class TLanguageVcl;
class TLogo;
class TMachineXYZ;
class TMapImgDocVCL;
class TObjTree;
class TOpenGLObj;
class TPrgListBox;
class TPrgSpcVcl;
class TPrgVcl;
class TSolidObjVcl;
class TSpcDataAnalysis;
class TSpcDataHorizontal;
class TSpcDataResult;
class TSpcDataSampled;
class TSpcDataVertical;
class TSpcFeatureVcl;
class TVideoVCL;

struct TDataToolParts {
  TDataToolParts();
  ~TDataToolParts();
  TDataToolParts(const TDataToolParts&) = delete;
  TDataToolParts& operator=(const TDataToolParts&) = delete;

  // The window itself, as a Qt main window (menus, bars, title, parent of
  // dialogs).
  QMainWindow* Window = nullptr;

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
  TImgTabVcl* ImgTab() const { return FImgTab.get(); }
  TImgTabVcl* VideoTab() const { return FVideoTab.get(); }
  TSolidObjVcl* SolidObjVcl1() const { return FSolidObjVcl1.get(); }
  TPrgVcl* PrgVcl() const { return FPrgVcl.get(); }
  TMachineXYZ* MachineXYZ1() const { return FMachineXYZ1.get(); }
  TPrgSpcVcl* PrgSpcVcl1() const { return FPrgSpcVcl1.get(); }
  TLanguageVcl* LanguageVcl1() const { return FLanguageVcl1.get(); }
  TLogo* Logo1() const { return FLogo1.get(); }
  TImgVcl* ImageMea = nullptr;
  TImgVcl* WholeImg = nullptr;
  TImgVcl* ImageTmp = nullptr;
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

 protected:
  // Destroyed in reverse order: the controller is taken down by the window
  // before these go.
  std::unique_ptr<TLanguageVcl> FLanguageVcl1;
  std::unique_ptr<TLogo> FLogo1;
  std::unique_ptr<TMapImgDocVCL> FDoc;
  std::unique_ptr<TImgTabVcl> FImgTab;
  std::unique_ptr<TImgTabVcl> FVideoTab;
  std::unique_ptr<TSolidObjVcl> FSolidObjVcl1;
  std::unique_ptr<TPrgVcl> FPrgVcl;
  std::unique_ptr<TMachineXYZ> FMachineXYZ1;
  std::unique_ptr<TPrgSpcVcl> FPrgSpcVcl1;
};
