#include "readout/pendingkinds.h"

#include "readout/machine.h"

namespace {
const char kText[] = "its serial protocol";
const char kFrame[] = "its frame protocol";
const char kCnc[] = "the CNC stage";
const char kCard[] = "the counter card";
const char kUsb[] = "the USB scale interface";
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

void PendingCardPoll() { ReportMachineNotReady(kCard); }
bool PendingCardOpen(int) { return SetMachineNotReady(kCard), false; }
void PendingCardRequest() { ReportMachineNotReady(kCard); }
bool PendingCardPreset(int) { return ReportMachineNotReady(kCard), false; }
void PendingCardFootSwitch() { ReportMachineNotReady("the foot switch of the counter card"); }

void PendingUsbPoll() { ReportMachineNotReady(kUsb); }
bool PendingUsbOpen(int) { return SetMachineNotReady(kUsb), false; }
