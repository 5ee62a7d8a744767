#include "readout/pendingkinds.h"

#include "readout/machine.h"

namespace {
const char kText[] = "its serial protocol";
const char kFrame[] = "its frame protocol";
const char kCnc[] = "the CNC stage";
}  // namespace

void PendingTextPoll() { ReportMachineNotReady(kText); }
bool PendingTextOpen(int) { return ReportMachineNotReady(kText), SetMachineNotReady(kText), false; }
void PendingTextRequest() { ReportMachineNotReady(kText); }
bool PendingTextPreset(int) { return ReportMachineNotReady(kText), false; }

void PendingFramePoll() { ReportMachineNotReady(kFrame); }
void PendingFrameRequest() { ReportMachineNotReady(kFrame); }

void PendingCncPoll() { ReportMachineNotReady(kCnc); }
bool PendingCncOpen(int) { return SetMachineNotReady(kCnc), false; }
void PendingCncRequest() { ReportMachineNotReady(kCnc); }
bool PendingCncPreset(int) { return ReportMachineNotReady(kCnc), false; }
