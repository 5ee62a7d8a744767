#pragma once
// Telvit: the service dialog for the USB counter boxes. It shows which of
// the 32 box numbers are present, boots the selected box, clears its
// counters and shows its six counter values and its latch flag, once or
// continuously. It calls only the exports of libq417.
#include <QDialog>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tools/countertest/label.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTimer;

// Present or latched / absent or clear.
constexpr TColor kTelvitOnColor = 0xFF00FF, kTelvitOffColor = 0xFFFF00;
// The command of the about item in the window menu.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// The about box: icon, version line and OK.
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

class CTelvitDlg : public QDialog {
 public:
  // Control identifiers of the dialog.
  enum : int {
    IDC_OPEN_DEVICE = 1000, IDC_EXIST_COUNT = 1001, IDC_BOOT = 1002, IDC_PRESENCE_FIRST = 1003,
    IDC_ACTIVE = 1035, IDC_CODE_TRANSFER = 1036, IDC_IO_PORT = 1037, IDC_BOOT_HIDDEN = 1038,
    IDC_GET_PIPE = 1039, IDC_RESCAN_DEV = 1040, IDC_ZERO = 1041, IDC_SET = 1042, IDC_GET_DATA = 1043,
    IDC_EDIT_HIDDEN = 1044, IDC_CLEAR = 1045, IDC_LETCH = 1046, IDC_VALUES = 1047,
    IDC_CONTINUE_GET = 1048, IDC_LABEL_HIDDEN = 1049, IDC_EXIT = 2,
  };
  enum : int { kTimerZero = 1, kTimerPoll = 3 };

  explicit CTelvitDlg(QWidget* parent = nullptr);
  ~CTelvitDlg() override;

  // The control with this identifier (null for none).
  QWidget* GetDlgItem(int id) const;
  CLabel* PresenceLabel(int n) const { return FPresence.at(static_cast<size_t>(n)); }
  CLabel* LetchLabel() const { return FLetch; }

  uint16_t BoxCount() const { return FCount; }
  int32_t PresenceMask() const { return FMask; }
  uint16_t SelectedIndex() const { return FSelected; }
  bool PollTimerRunning() const;

  // Handlers, by the controls and timers (public so a caller can run them).
  void OnInitDialog();
  void OnSysCommand(unsigned id);
  void OnOpenDevice();
  void OnReScanDev();
  void OnBoot();
  void OnSet();
  void PollCounters();
  void OnClear();
  void OnContinueGet();
  void OnIoPort();
  void OnTimer(int id);
  void OnCancel();

  void setVisible(bool visible) override;
  void reject() override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ShowDevicePresence();
  void ShowPresence(uint16_t count, int32_t mask);
  void SelectBox(uint16_t index);
  void ShowValues();
  void ShowLetch();
  void ReadFailed(int16_t status);
  void SetDlgItemText(int id, const QString& text);

  std::map<int, QWidget*> FItems;
  std::array<CLabel*, 32> FPresence{};
  CLabel* FLetch = nullptr;
  QPlainTextEdit* FValuesEdit = nullptr;
  QLineEdit* FActive = nullptr;
  QCheckBox* FContinue = nullptr;
  QMenu* FSysMenu = nullptr;
  QTimer* FTimer1 = nullptr;
  QTimer* FTimer3 = nullptr;
  bool FInitialised = false, FEnded = false;

  uint16_t FCount = 0;
  int32_t FMask = 0;
  uint16_t FSelected = 0;
  const unsigned FZero = 0;  // what field 1041 shows
  // The values and latch flag last read from the selected box; empty until
  // a call gives them, and again when another box is selected.
  std::array<std::optional<int32_t>, 6> FValues{};
  std::optional<bool> FLatchValue;
  bool FValuesShown = false;
};

// The application object: runs the dialog as its main window.
class CTelvitApp {
 public:
  // Runs the dialog modally; false: the program ends when it closes.
  bool InitInstance();
  QWidget* m_pMainWnd = nullptr;
};

// The program's icon, drawn at the given size.
QIcon TelvitIcon();
