#pragma once
// The traffic monitor window of one serial port: a thin view of TRS232Monitor.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TRS232Monitor;

class TRS232MonitorDlg : public QDialog {
 public:
  explicit TRS232MonitorDlg(TRS232Monitor* monitor, QWidget* owner = nullptr);
  ~TRS232MonitorDlg() override;

  void ShowMonitor();
  void Refresh();

  QPlainTextEdit* memHistory;
  QPushButton *Button1, *Button2, *Button3, *btnSendOut, *btnSendIn;
  QLineEdit *edtInput, *edtOutput;
  QCheckBox *chkCROut, *chkLFOut, *chkCRIn, *chkLFIn;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  TRS232Monitor* FMonitor;
  bool FRefreshing = false;
};

// The history line as shown: control characters as <CR>, <LF>, <xx>.
QString MonitorLineText(const std::string& line);
