#include "app/datatool.h"

TDataToolDlg::TDataToolDlg(QWidget* parent) : QMainWindow(parent) {
  setObjectName("DataToolDlg");
  resize(1024, 768);
}

TDataToolDlg::~TDataToolDlg() = default;
