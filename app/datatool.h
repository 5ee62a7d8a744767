#pragma once
// The main window of the measuring program.
#include <QMainWindow>

class TDataToolDlg : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDataToolDlg(QWidget* parent = nullptr);
  ~TDataToolDlg() override;
};
