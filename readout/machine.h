#pragma once
// Link control of the readout: the current kind, the readout and foot-switch
// ports, connect and disconnect, one poll cycle, the serial foot switch and
// the pending axis reset. One module-wide state, main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "readout/machinekinds.h"

class TCOM;

// Makes a kind 0 .. 85 current (another number keeps the current one),
// clears waiting; with apply, sets the readout port's line parameters from
// the kind's record (not for kind 0). False only when there is no port.
bool SelectMachineKind(uint8_t kind, bool apply);
uint8_t GetMachineKind();
uint8_t GetMachineMode();
uint8_t GetFootSwitchKind();
bool IsAxisEnabled(int axis);
void SetFootSwitchKind(uint8_t k);

bool SetMachinePortEvents(std::function<void(int count)> rx, std::function<void()> tx);

// Opens (on) or closes the link of the current kind. False when on equals
// the connected state, and when the link could not be made: the port could
// not be opened or the kind's device is not ready. Then everything is
// closed, the link stays off, the reason is in GetMachineLinkError and it
// was shown to the operator; a later connect tries again.
bool SetMachineConnected(bool on);
bool IsMachineConnected();
const std::string& GetMachineLinkError();
// The link went away while connected (a device unplugged, a peer gone):
// until a connect succeeds again it takes no points, forced ones included.
bool IsMachineLinkLost();
// Told once each time a connected link goes away (the link is closed and
// the operator told by then); the component drops its Enabled on it.
void SetMachineLinkLostEvent(std::function<void(const std::string& text)> lost);

// One poll cycle; a nested call (from inside a wait of the cycle) does nothing.
// A polled request not answered within the reply time-out is given up and
// asked again; what waits half-received that long is dropped.
void PollMachine();
// The pace of the polls (the component's interval); the reply time-out is
// a few of them.
void SetMachinePollPeriod(int ms);
int GetMachineReplyTimeout();
void ForceMachineRead();
bool ResetAxisCounter(int axis);
bool ClearMainPort();
void OpenAxes();

void CreateMachinePorts();
TCOM* GetMainPort();
TCOM* GetFootSwitchPort();
void ReadFootSwitchSerial();

bool ShowPortSetup(bool footSwitch);
bool ShowMachineMonitor();
// Sections "RS232" and "FootSwitchRS232"; the load also reads the port map
// (section "SerialPorts": COM1=/dev/ttyUSB0 ...).
bool LoadMachinePortsIni(const std::string& file);
bool SaveMachinePortsIni(const std::string& file);

using TLengthUnitCallback = void (*)(void* controller, bool metric);
void SetLengthUnitCallback(TLengthUnitCallback callback, void* controller);
// Protocols that learn the device's unit call this.
void CallLengthUnitCallback(bool metric);

// ---- for the kinds' operations ----

int GetMachineWaiting();
void SetMachineWaiting(int waiting);
void SetAxisEnabled(int axis, bool on);
bool IsAxisResetPending(int axis);
// An open operation whose device is absent calls this (and answers false):
// the connect then fails with "<kind>: <what> is not available".
void SetMachineNotReady(const std::string& what);
// A kind whose device stopped answering (a USB transfer failed) reports it
// here: handled like a serial device that went away.
void ReportMachineLinkLost(const std::string& text);
// An operation that cannot work in this build; reported once per kind.
void ReportMachineNotReady(const std::string& what);
// Why the current kind is not ready; empty when it is.
const std::string& GetMachineNotReady();

// An open operation that asks its device tells here whether it answered;
// a connect at which none of those asked answered fails ("did not answer").
void NoteDeviceAnswer(bool answered);
// Ends the waits of a connect under way; the connect then fails quietly.
void AbortMachineConnect();
bool IsMachineConnecting();

// Start-up state: kind 0, no ports, no handlers, disconnected.
void ResetMachineModule();

// Deletes the ports when the program ends.
class TComModule {
 public:
  TComModule();
  ~TComModule();
};
