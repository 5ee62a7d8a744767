/*
 * Routes the progress calls of long loops to replaceable hooks, kept with the switches and status
 * texts in one shared record. Begin, step and end reach their hook only while the record is
 * enabled. A step may also pump Qt's event queue, which shows its text by saving the status text,
 * appending to it and restoring it afterwards.
 */
#include "core/base/progress.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

namespace {
TProgressRecord MakeRecord() {
  TProgressRecord r;
  r.BeginHook = ProgressBeginHook;
  r.StepHook = ProgressStepHook;
  r.EndHook = ProgressEndHook;
  return r;
}

// Made on first use, so static initialisers elsewhere may call in.
TProgressRecord& Rec() {
  static TProgressRecord record = MakeRecord();
  return record;
}

// Clears the guard however the message processing is left.
struct TPumpGuard {
  TPumpGuard() { Rec().InPump = true; }
  ~TPumpGuard() { Rec().InPump = false; }
};
}  // namespace

int ProgressBeginHook(const char*, int, int) { return 1; }
bool ProgressStepHook(int, const char*) { return true; }
int ProgressEndHook() { return 1; }

TProgressRecord& ProgressRecord() { return Rec(); }

void ResetProgressRecord() { Rec() = MakeRecord(); }

int ProgressBegin(const char* name, int count, int flags) {
  if (!Rec().Enabled) return 0;
  return Rec().BeginHook ? Rec().BeginHook(name, count, flags) : 0;
}

bool ProgressStep(int step, const char* text) {
  // Tested before Enabled, so a cancelled loop stops even while progress is switched off.
  if (Rec().Cancelled) return false;
  if (!Rec().Enabled) return true;
  // The answer is fixed before the pump runs; a cancel set while pumping takes effect at the next
  // step.
  const bool go = Rec().StepHook ? Rec().StepHook(step, text) : true;
  if (Rec().PumpOnStep) ProgressPump(text);
  return go;
}

int ProgressEnd() {
  if (!Rec().Enabled) return 0;
  return Rec().EndHook ? Rec().EndHook() : 0;
}

bool ProgressEnable(bool on) {
  const bool was = Rec().Enabled;
  Rec().Enabled = on;
  return was;
}

void ProgressPump(const char* text) {
  // Event handlers may call back in here. A nested pump would overwrite the single saved text.
  if (Rec().InPump) return;
  TPumpGuard guard;
  if (text) {
    SaveStatusText();
    AppendStatusText(text);
  }
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  if (text) RestoreStatusText();
}

void SaveStatusText() {
  std::memcpy(Rec().SavedStatusText, Rec().StatusText, ProgressTextSize);
}

void RestoreStatusText() {
  std::memcpy(Rec().StatusText, Rec().SavedStatusText, ProgressTextSize);
}

void AppendStatusText(const char* text) {
  if (!text) return;
  const size_t used = std::strlen(Rec().StatusText);
  // One byte stays reserved for the terminator: with 1020 used, 3 more fit.
  const size_t room = ProgressTextSize - 1 - used;
  const size_t n = std::min(room, std::strlen(text));
  std::memcpy(Rec().StatusText + used, text, n);
  Rec().StatusText[used + n] = '\0';
}
