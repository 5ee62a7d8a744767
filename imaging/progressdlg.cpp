/*
 * Shows loops reported through the shared progress record in a modal dialog. The active scope
 * swaps its own handlers into the record; they drive one dialog per loop through Begin, Step and
 * End until the destructor puts the old handlers back.
 */
#include "imaging/progressdlg.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
bool ScopeActive = false;
}  // namespace

TProgressDialogScope::TProgressDialogScope(QWidget* parent) : FParent(parent) {
  if (ScopeActive) return;
  ScopeActive = FActive = true;
  TProgressRecord& r = ProgressRecord();
  FOldBegin = r.BeginHook;
  FOldStep = r.StepHook;
  FOldEnd = r.EndHook;
  // The handlers capture this, so they must leave the record before the scope dies.
  r.BeginHook = [this](const char* name, int count, int) { return Begin(name, count); };
  r.StepHook = [this](int step, const char*) { return Step(step); };
  r.EndHook = [this]() { return End(); };
}

TProgressDialogScope::~TProgressDialogScope() {
  if (!FActive) return;
  ScopeActive = false;
  End();
  TProgressRecord& r = ProgressRecord();
  r.BeginHook = FOldBegin;
  r.StepHook = FOldStep;
  r.EndHook = FOldEnd;
}

int TProgressDialogScope::Begin(const char* name, int count) {
  // FDialog holds a single dialog, so one still open from an unfinished loop is closed first.
  End();
  LastName = name ? name : "";
  LastMaximum = count > 0 ? count : 0;
  LastValue = -1;
  ++Loops;
  if (!HaveWidgets()) return 1;
  FDialog = new QProgressDialog(QString::fromStdString(LastName), QStringLiteral("Cancel"), 0,
                                LastMaximum, FParent);
  FDialog->setWindowTitle(QString::fromStdString(LastName));
  FDialog->setWindowModality(Qt::ApplicationModal);
  // Reaching the maximum must neither hide nor reset the dialog; End closes it.
  FDialog->setAutoClose(false);
  FDialog->setAutoReset(false);
  // Short loops end before the dialog would appear.
  FDialog->setMinimumDuration(400);
  FDialog->setValue(0);
  return 1;
}

bool TProgressDialogScope::Step(int step) {
  // Stored unclamped: with a maximum of 10, step 12 is kept as 12 but shown as 10.
  LastValue = step;
  if (!FDialog) return true;
  if (FDialog->wasCanceled()) return false;
  // A modal progress dialog processes events in setValue, so Cancel is seen.
  FDialog->setValue(step < 0 ? 0 : (step > LastMaximum ? LastMaximum : step));
  return !FDialog->wasCanceled();
}

int TProgressDialogScope::End() {
  if (!FDialog) return 1;
  FDialog->hide();
  delete FDialog;
  FDialog = nullptr;
  return 1;
}
