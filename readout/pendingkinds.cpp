/*
 * Maps each operation to a not-ready message that names the device; the open operations go through
 * SetMachineNotReady, the others through ReportMachineNotReady, and no state is kept here.
 */
#include "readout/pendingkinds.h"

#include "readout/machine.h"

namespace {
const char kCard[] = "the counter card";
const char kUsb[] = "the USB scale interface";
}  // namespace

void PendingCardPoll() { ReportMachineNotReady(kCard); }
// The comma operator makes the call first and then yields false.
bool PendingCardOpen(int) { return SetMachineNotReady(kCard), false; }
void PendingCardRequest() { ReportMachineNotReady(kCard); }
bool PendingCardPreset(int) { return ReportMachineNotReady(kCard), false; }
void PendingCardFootSwitch() { ReportMachineNotReady("the foot switch of the counter card"); }

void PendingUsbPoll() { ReportMachineNotReady(kUsb); }
bool PendingUsbOpen(int) { return SetMachineNotReady(kUsb), false; }
