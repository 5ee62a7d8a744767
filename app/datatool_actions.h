#pragma once
// The main window's commands: one table names every menu item, tool button
// and shortcut with its texts (numbers of the string table) and what it
// runs. This object builds the menus, bars and tool pages from it, re-reads
// their texts after a language switch, and holds the commands' own state
// (the bars' wanted visibility, the texts set outside the table) and the
// work-file commands.
#include <QObject>
#include <Qt>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QToolButton;
class QWidget;
struct TDataToolParts;

// A file dialog's starting folder: dir where it exists, else the current one.
std::string ExistingFolder(const std::string& dir);

class TDataToolCommands {
 public:
  explicit TDataToolCommands(TDataToolParts& parts);
  ~TDataToolCommands();

  // What the window itself does for the settings menu and the language
  // switch (it reads and writes the settings file).
  struct THooks {
    std::function<void()> LoadSetup, SaveSetup, SaveDefaultDesktop;
    std::function<void(int)> Language;
  };
  THooks Hooks;

  // Builds the menus, tool bars and tool pages; the readout display must
  // exist (its buttons join it).
  void Build();
  // Fills the button tables and shows the controller's starting state.
  void ShowStartState();

  QAction* Action(const std::string& name) const;
  QToolButton* Button(const std::string& name) const;
  std::vector<QAction*> Actions() const;
  // A text of the window set from the string table: kind 0 text, 1 tool
  // tip, 2 tab title (index extra), 3 menu title.
  void AddText(QObject* o, int kind, int id, int extra = 0);
  void Retranslate();

  // Bars: status bar, macro bar, tool panel, readout display.
  void SetBars(bool status, bool macro, bool tool, bool machine);
  void ToggleBar(int bar);
  bool BarShown(int bar) const { return FBars[bar]; }

  // Work files; each returns true on success.
  bool LoadCalibrationTable(const std::string& name);
  bool SaveCalibrationTable(const std::string& name);
  bool OpenObjectFile(const std::string& name);
  bool SaveObjectFile(const std::string& name);
  bool OpenMacroFile(const std::string& name);
  bool SaveMacroFile(const std::string& name);
  void RefreshMacroList();
  void RefreshObjectsAndSpc();
  void RefreshSpcViews();

  // The unit button shows the picture of the length unit (0 inch, 1 mm,
  // 2 mil, 3 micrometre), the automatic-threshold button that of its kind
  // (0 none .. 4).
  void ShowLengthUnit(int unit);
  void ShowAutoThresholdKind(int kind);

  bool SetupAllowed();
  void SetupAxisCountKind();
  void ShowAxisKind();
  void ObjOpenExecute();
  void ObjSaveExecute();
  void ObjClearExecute();
  void AutOpenExecute();
  void AutSaveExecute();
  void actSaveTabExecute();
  void spdTabLoadClick();
  void CalibrationSlot(int n, bool doubleClick);
  void spdLoadPicClick();
  void spdGrabClick();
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
  void actMachineConnectExecute();
  void ShowVideoPage();
  void spdNewSprClick();
  void spdOpenSprClick();
  void spdSaveSprClick();
  void spdClearSprClick();

  TDataToolParts& P;

 private:
  struct TCommand {
    QAction* Action;
    int Caption, Hint;
  };
  struct TText {
    QObject* Object;
    int Kind;
    int Id;
    int Extra;
  };
  void FitToolButtons();
  std::vector<TCommand> FCommands;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, QToolButton*> FButtons;
  std::vector<TText> FTexts;
  QWidget* FBarPages[4] = {};
  bool FBars[4] = {false, true, true, true};
};
