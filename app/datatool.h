#pragma once
// The main window of the measuring program: hosts every component, and reads
// and writes the settings file as a whole (section "Desktop" and the three
// work files it names).
#include <QMainWindow>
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

class TDataToolDlg : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDataToolDlg(QWidget* parent = nullptr);
  ~TDataToolDlg() override;

  // The settings file beside the program (its path with ".INI"), or the
  // user's folder when the program's folder cannot be written.
  static std::string DefaultIniFileName();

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

 private:
  void SetBars(bool status, bool macro, bool tool, bool machine);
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
