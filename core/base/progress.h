#pragma once
// Process-wide progress calls of the long loops (calibration tables,
// calibration-pattern analysis). The hooks stay at defaults that show
// nothing and never cancel unless a display is attached through the record.
//
// Calling pattern of a loop:
//   ProgressBegin(name, steps, 0);
//   for (int i = 0; i < steps; ++i) { if (!ProgressStep(i, nullptr)) break; ... }
//   ProgressEnd();
#include <functional>

using TProgressBeginFunc = std::function<int(const char* name, int count, int flags)>;
using TProgressStepFunc = std::function<bool(int step, const char* text)>;
using TProgressEndFunc = std::function<int()>;

enum { ProgressTextSize = 1024 };

struct TProgressRecord {
  bool InPump = false;      // ProgressPump is processing messages
  bool Enabled = true;      // when false the calls do nothing
  bool Cancelled = false;   // once set, every ProgressStep answers false
  bool PumpOnStep = false;  // each ProgressStep also runs ProgressPump
  TProgressBeginFunc BeginHook;
  TProgressStepFunc StepHook;
  TProgressEndFunc EndHook;
  char StatusText[ProgressTextSize] = {};
  char SavedStatusText[ProgressTextSize] = {};
};

// The default hooks: they do nothing.
int ProgressBeginHook(const char* name, int count, int flags);
bool ProgressStepHook(int step, const char* text);
int ProgressEndHook();

// The one record of the process.
TProgressRecord& ProgressRecord();
// Back to the state at load (default hooks, switches, empty texts).
void ResetProgressRecord();

int ProgressBegin(const char* name, int count, int flags);
// False asks the loop to stop.
bool ProgressStep(int step, const char* text);
int ProgressEnd();
// Sets the enabled switch; returns its previous value.
bool ProgressEnable(bool on);
// Lets the application process its pending messages, with text appended to
// the status text meanwhile. Does not nest.
void ProgressPump(const char* text);

void SaveStatusText();
void RestoreStatusText();
// Appends text (null: nothing); what does not fit the buffer is cut off.
void AppendStatusText(const char* text);
