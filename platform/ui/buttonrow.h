#pragma once
// The OK / Cancel row at the foot of a dialog.
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QPushButton;

struct TOkCancelRow {
  QPushButton* Ok = nullptr;
  QPushButton* Cancel = nullptr;
  QHBoxLayout* Row = nullptr;  // for the caller to place
};

// "OK" (the default button, so Enter presses it) and "Cancel", children of
// the dialog named okName and cancelName, right-aligned in a row after the
// leading buttons. Cancel rejects the dialog. OK accepts it unless okAccepts
// is false: then the dialog's own OK handler decides.
TOkCancelRow MakeOkCancelRow(QDialog* dialog, const char* okName, const char* cancelName,
                             bool okAccepts = true, std::initializer_list<QPushButton*> leading = {});
