#pragma once
// The main window of the measuring program: hosts every component, and reads
// and writes the settings file as a whole (section "Desktop" and the three
// work files it names). Its working parts are objects of their own, each
// with its state: the commands (app/datatool_actions.h), the status display
// (app/datatool_status.h) and the links between the components
// (app/datatool_links.h); what the window is made of is in
// app/datatool_parts.h. The window's own code is the settings file and its
// life cycle; the handlers below hand on to the part that does the work.
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/datatool_parts.h"

class QAction;
class TDataToolCommands;
class TDataToolLinks;
class TDataToolStatus;

class TDataToolDlg : public QMainWindow, public TDataToolParts {
  Q_OBJECT
 public:
  // splash: shows the start-up splash while the components are built (the
  // program's start does, app/startup.h).
  explicit TDataToolDlg(QWidget* parent = nullptr, bool splash = false);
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

  // The settings commands of menu "設定" and the language menu "語言".
  void actLoadSetupExecute();
  void actSaveSetupExecute();
  void actSaveDefaultDesktopExecute();
  void actLanguageExecute(int tag);

  // The parts.
  TDataToolCommands& Commands() const { return *FCommands; }
  TDataToolStatus& Status() const { return *FStatus; }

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

  // The window's command of that name (an action, or the button handler's
  // name), and a button of the tool bars; null when there is none. The
  // handlers of the commands are the commands part's (Commands()).
  QAction* Action(const std::string& name) const;
  QToolButton* Button(const std::string& name) const;
  std::vector<QAction*> Actions() const;
  // Every text of the window from the current string table.
  void Retranslate();

  // Pointer, status display and readout events (the status part's).
  void ShowCursorPosition(double x, double y);
  void PressToolButton(int code);
  void DrawCursors(double x, double y);
  void ImageMeaMouseMove(unsigned shift, int x, int y);
  void MachineXYZ1PositionSet(float x, float y, float z, float r, float a, const std::string& fmt);
  void MachineXYZ1Connected(bool connected);
  void LampTraffic(bool received);

  // Bars' wanted visibility (kept apart from isVisible, which is false
  // while the window itself is hidden).
  bool StatusBarShown() const;
  bool MacroBarShown() const;
  bool ToolObjBarShown() const;
  bool MachineDisplayShown() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildPages();
  std::unique_ptr<TDataToolCommands> FCommands;
  std::unique_ptr<TDataToolStatus> FStatus;
  std::unique_ptr<TDataToolLinks> FLinks;
};
