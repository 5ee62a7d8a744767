#pragma once
// A progress dialog over the process-wide progress calls (core/progress.h):
// while a scope lives, ProgressBegin opens a QProgressDialog with the loop's
// name and count, ProgressStep moves it (and answers false once the operator
// pressed Cancel), ProgressEnd closes it. The hooks in place before are put
// back when the scope ends. A scope opened while another is active does
// nothing, so the outer one shows every loop. Without a widget application
// nothing is shown and nothing is cancelled.
#include <string>

#include "core/base/progress.h"

class QProgressDialog;
class QWidget;

class TProgressDialogScope {
 public:
  explicit TProgressDialogScope(QWidget* parent = nullptr);
  ~TProgressDialogScope();
  TProgressDialogScope(const TProgressDialogScope&) = delete;
  TProgressDialogScope& operator=(const TProgressDialogScope&) = delete;

  // The open dialog, null between loops.
  QProgressDialog* Dialog() const { return FDialog; }

  // What the last loop showed (kept after it closed).
  std::string LastName;
  int LastMaximum = 0;
  int LastValue = -1;
  int Loops = 0;

 private:
  int Begin(const char* name, int count);
  bool Step(int step);
  int End();

  bool FActive = false;
  QWidget* FParent;
  QProgressDialog* FDialog = nullptr;
  TProgressBeginFunc FOldBegin;
  TProgressStepFunc FOldStep;
  TProgressEndFunc FOldEnd;
};
