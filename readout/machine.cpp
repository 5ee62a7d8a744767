/*
 * Runs the link to the current readout from one module-wide state. Selecting a kind copies its
 * handlers out of the kind table; connecting opens the port where the kind is serial, then lets
 * the kind open its axes, and only a full success sets the connected flag. After that each poll
 * cycle gives up an overdue request, runs the kind's poll, reads the foot switch and carries out a
 * waiting Z reset. Failures at connect and losses later end in the same shutdown, which closes
 * both ports, records the reason and tells the operator.
 */
#include "readout/machine.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <set>

#include "core/session/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/diag/diagnostics.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"
#include "readout/com.h"
#include "readout/kindops.h"
#include "readout/waits.h"

namespace {

// The value is never read; the initialiser runs for its effect, which is to hand
// ResetMachineModule to the session's layer resets at start-up.
[[maybe_unused]] const bool InSession = AddLayerReset(&ResetMachineModule);

struct TMachineState {
  uint8_t Kind = NOMACHINE;
  uint8_t Mode = kmDeviceSent;
  TMachinePoll Poll = nullptr;
  TMachineRequest Request = nullptr;
  TMachinePreset Preset = nullptr;
  // Nonzero while a reply is awaited. Set it through SetMachineWaiting when a request goes out,
  // since that also starts the time-out clock.
  int Waiting = 0;
  DWORD AskedAt = 0;  // when waiting began
  int PollPeriod = 300;
  bool AxisEnabled[3] = {true, true, true};
  // Only the entry of axis 2 is ever set: X and Y are zeroed at once, Z waits for a poll cycle
  // that can preset the device.
  int PendingReset[3] = {0, 0, 0};
  uint8_t FootSwitchKind = fsNone;
  TMachinePoll FootSwitch = nullptr;
  std::unique_ptr<TCOM> MainPort, FootPort;
  // Master copies of the port handlers. The ports get theirs from here when they are made and
  // again after a connect, which takes them off the main port for its duration.
  std::function<void(int)> Rx;
  std::function<void()> Tx;
  int PollRunning = 0;
  bool Connected = false;
  bool Lost = false;
  bool Connecting = false, AbortConnect = false;
  int Asked = 0, Answered = 0;  // devices asked at connect, and those that answered
  TProtocolState OwnProtocol;
  TProtocolState* Protocol = nullptr;  // installed by a component
  std::function<void(const std::string&)> OnLinkLost;
  TLengthUnitCallback LengthUnit = nullptr;
  void* LengthUnitController = nullptr;
  std::string LinkError;
  std::string NotReady;
  // Keeps a fault that recurs at every poll from filling the diagnostics. The kind number is part
  // of the key, so the same fault of another kind is still written once.
  std::set<std::string> Reported;  // "kind: what" already written
};

TMachineState& S() {
  static TMachineState s;
  return s;
}

// Dereferences without a test. This holds because Kind starts as NOMACHINE and SelectMachineKind
// changes it only after the table lookup succeeded.
const TMachineKindInfo& Current() { return *GetMachineKindInfo(S().Kind); }

void ShowLinkError(const std::string& text) {
  const std::string caption =
      QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString() : std::string();
  MessageBox(nullptr, text, caption, MB_OK | MB_ICONSTOP);
}

void CloseAll() {
  TMachineState& s = S();
  if (s.MainPort) s.MainPort->Close();
  if (s.FootPort) s.FootPort->Close();
}

// The link failed or went away: everything closed, the operator told.
void LinkDown(const std::string& text) {
  TMachineState& s = S();
  CloseAll();
  // A connect that failed by an exception left the main port without handlers, so they are put
  // back here.
  if (s.MainPort) {
    s.MainPort->OnRx = s.Rx;
    s.MainPort->OnTx = s.Tx;
  }
  // The state is settled before the message box, so code that runs while the box is open already
  // finds the link off and the reason recorded.
  s.Connected = false;
  s.LinkError = text;
  DiagWrite(text);
  ShowLinkError(text);
}

void LinkLost(const std::string& text) {
  TMachineState& s = S();
  // A loss reported twice, or during a connect that has not succeeded yet, stops here, so the
  // operator and the handler hear of each lost link once.
  if (!s.Connected) return;
  s.Lost = true;
  const std::string full = text + " The readout link is off; connect again when the device is back.";
  LinkDown(full);
  // A copy: the handler may set a new one.
  const std::function<void(const std::string&)> lost = s.OnLinkLost;
  if (lost) lost(full);
}

class TPollMark {
 public:
  // The count is tied to the object's life, so a poll that leaves by an exception also counts
  // itself out.
  TPollMark() { ++S().PollRunning; }
  ~TPollMark() { --S().PollRunning; }
};

}  // namespace

// The state is made first, so it outlives the module object at the end.
TComModule::TComModule() { S().LengthUnit = nullptr; }

TComModule::~TComModule() {
  S().MainPort.reset();
  S().FootPort.reset();
}

namespace {
// Built at start-up; deletes the ports at the program's end.
TComModule gComModule;
}  // namespace

void CreateMachinePorts() {
  TMachineState& s = S();
  if (!s.MainPort) {
    s.MainPort = std::make_unique<TCOM>();
    s.MainPort->OnRx = s.Rx;
    s.MainPort->OnTx = s.Tx;
    s.MainPort->OnLost = LinkLost;
  }
  if (!s.FootPort) {
    s.FootPort = std::make_unique<TCOM>();
    s.FootPort->OnRx = s.Rx;
    s.FootPort->OnTx = s.Tx;
    s.FootPort->OnLost = LinkLost;
  }
}

TCOM* GetMainPort() {
  if (!S().MainPort) CreateMachinePorts();
  return S().MainPort.get();
}

TCOM* GetFootSwitchPort() {
  if (!S().FootPort) CreateMachinePorts();
  return S().FootPort.get();
}

bool SelectMachineKind(uint8_t kind, bool apply) {
  TMachineState& s = S();
  if (const TMachineKindInfo* info = GetMachineKindInfo(kind)) {
    // A Z reset asked of one readout is not carried out by the next one.
    if (kind != s.Kind) s.PendingReset[0] = s.PendingReset[1] = s.PendingReset[2] = 0;
    s.Kind = kind;
    s.Mode = static_cast<uint8_t>(info->Mode);
    s.Poll = info->Poll;
    s.Request = info->Request;
    s.Preset = info->Preset;
    s.Waiting = 0;
    s.NotReady.clear();
  }
  TCOM* port = GetMainPort();
  if (!port) return false;
  if (apply && s.Kind != NOMACHINE) {
    const TMachineKindInfo& k = Current();
    // Keeps the port the operator chose and replaces only the line settings. SetParams takes stop
    // bits and handshake before data bits, unlike the order of the table's columns.
    port->SetParams(port->GetPort(), k.Baud, k.Parity, k.StopBits, k.Handshake, k.DataBits);
  }
  return true;
}

uint8_t GetMachineKind() { return S().Kind; }
uint8_t GetMachineMode() { return S().Mode; }
uint8_t GetFootSwitchKind() { return S().FootSwitchKind; }
bool IsAxisEnabled(int axis) { return axis >= 0 && axis < 3 && S().AxisEnabled[axis]; }

void SetAxisEnabled(int axis, bool on) {
  if (axis >= 0 && axis < 3) S().AxisEnabled[axis] = on;
}

bool IsAxisResetPending(int axis) { return axis >= 0 && axis < 3 && S().PendingReset[axis] != 0; }
int GetMachineWaiting() { return S().Waiting; }

void SetMachineWaiting(int waiting) {
  TMachineState& s = S();
  // The clock starts only on the change from zero. A kind that sets the value again while still
  // waiting does not push its time-out back.
  if (waiting && !s.Waiting) s.AskedAt = GetTickCount();
  s.Waiting = waiting;
}

void SetMachinePollPeriod(int ms) {
  // Zero and negative periods are ignored. The reply time-out follows from this value: 300 ms
  // gives 1500 ms, while 50 ms would give 250 and is raised to 500.
  if (ms > 0) S().PollPeriod = ms;
}

// A few poll periods, and never less than a slow device needs for a reply.
int GetMachineReplyTimeout() { return std::max(5 * S().PollPeriod, 500); }

void SetFootSwitchKind(uint8_t k) {
  TMachineState& s = S();
  s.FootSwitchKind = k;
  s.FootSwitch = GetFootSwitchReader(k);
}

bool SetMachinePortEvents(std::function<void(int)> rx, std::function<void()> tx) {
  TMachineState& s = S();
  s.Rx = std::move(rx);
  s.Tx = std::move(tx);
  CreateMachinePorts();
  s.MainPort->OnRx = s.Rx;
  s.MainPort->OnTx = s.Tx;
  s.FootPort->OnRx = s.Rx;
  s.FootPort->OnTx = s.Tx;
  return true;
}

bool ClearMainPort() {
  TMachineState& s = S();
  if (!s.MainPort) return false;
  s.MainPort->ClearInput();
  s.Waiting = 0;
  return true;
}

void OpenAxes() {
  TMachineState& s = S();
  const TMachineKindInfo& k = Current();
  s.Asked = s.Answered = 0;
  // A kind without an open operation counts an axis as enabled once the port's input is cleared.
  // An axis that fails is only disabled; the connect as a whole fails through NotReady.
  for (int axis = 0; axis < 3; ++axis) s.AxisEnabled[axis] = k.Open ? k.Open(axis) : ClearMainPort();
  // A device asked at connect that never answered is not there.
  if (s.Asked > 0 && s.Answered == 0 && s.NotReady.empty()) {
    const char* name = GetMachineKindName(s.Kind);
    s.NotReady = std::string(name ? name : "") + ": the device did not answer.";
  }
}

void NoteDeviceAnswer(bool answered) {
  // With three axes asked and one answer the connect goes on; with three asked and none it fails.
  // A kind that never calls this leaves Asked at 0 and is not judged by answers.
  ++S().Asked;
  if (answered) ++S().Answered;
}

void AbortMachineConnect() {
  TMachineState& s = S();
  if (!s.Connecting) return;
  // Only flags the connect and ends its wait. SetMachineConnected sees the flag when the wait
  // returns and does the closing itself.
  s.AbortConnect = true;
  if (s.MainPort) s.MainPort->AbortWaits();
}

bool IsMachineConnecting() { return S().Connecting; }

bool SetMachineConnected(bool on) {
  TMachineState& s = S();
  if (on == s.Connected) return false;
  s.LinkError.clear();
  if (on && s.Kind != NOMACHINE) {
    CreateMachinePorts();
    const TMachineKindInfo& k = Current();
    TCOM& main = *s.MainPort;
    s.NotReady.clear();
    try {
      // While the axes are opened, the replies belong to the open operations, so the component's
      // handlers must not be called for them.
      main.OnRx = nullptr;
      main.OnTx = nullptr;
      s.Connecting = true;
      s.AbortConnect = false;
      // A link starts with no counters, no move and no log of an earlier one.
      ResetProtocolState();
      // Clears Connecting on every way out of the block, the early returns and exceptions
      // included.
      struct TConnecting {
        ~TConnecting() { S().Connecting = false; }
      } connecting;
      // Card, USB and library kinds do not talk through the readout port.
      if (k.Link == lkSerial) {
        main.Open();
        ReadoutWait(500);
      }
      if (!s.AbortConnect && !IsReadoutQuitting()) OpenAxes();
      main.OnRx = s.Rx;
      main.OnTx = s.Tx;
      if (s.AbortConnect || IsReadoutQuitting()) {
        // Given up by the operator or by the application quitting: nobody
        // to tell, and no box to wait on.
        CloseAll();
        s.LinkError = "The connect was given up.";
        return false;
      }
      if (!s.NotReady.empty()) {
        LinkDown(s.NotReady);
        return false;
      }
      if (s.FootSwitchKind == fsRS232) {
        s.FootPort->OnRx = s.Rx;
        s.FootPort->OnTx = s.Tx;
        // Opened last. If it fails, the handler below closes the main port as well, so no
        // half-made link remains.
        s.FootPort->Open();
      }
    } catch (const EComPort& e) {
      LinkDown(e.what());
      return false;
    }
  } else if (!on && s.Kind != NOMACHINE) {
    CloseAll();
  }
  // For kind 0 this flag is all that changes, since there is no device to open or close.
  s.Connected = on;
  if (on) s.Lost = false;
  return true;
}

TProtocolState& ProtocolState() {
  TMachineState& s = S();
  return s.Protocol ? *s.Protocol : s.OwnProtocol;
}

// The pointer is not owned: whoever installed a state must install null or another one before
// deleting it.
void InstallProtocolState(TProtocolState* state) { S().Protocol = state; }
TProtocolState* InstalledProtocolState() { return S().Protocol; }

bool IsMachineConnected() { return S().Connected; }
bool IsMachineLinkLost() { return S().Lost; }
void SetMachineLinkLostEvent(std::function<void(const std::string&)> lost) { S().OnLinkLost = std::move(lost); }
void ReportMachineLinkLost(const std::string& text) { LinkLost(text); }
const std::string& GetMachineLinkError() { return S().LinkError; }

void PollMachine() {
  TMachineState& s = S();
  if (s.PollRunning) return;
  TPollMark mark;
  const TMachineKindInfo& k = Current();
  TCOM* port = k.Link == lkSerial && s.Connected ? s.MainPort.get() : nullptr;
  const DWORD timeout = static_cast<DWORD>(GetMachineReplyTimeout());
  // The unsigned difference stays right when the tick counter wraps: asked at 0xFFFFFF00 and now
  // at 0x00000500 gives 1536 ms.
  if (s.Mode == kmPolled && s.Waiting && GetTickCount() - s.AskedAt >= timeout) {
    // The reply is lost or will never be whole: give it up and ask again.
    s.Waiting = 0;
    if (port) port->DropIdleInput(0);
    const std::string key = std::to_string(s.Kind) + ":no reply";
    if (s.Reported.insert(key).second)
      DiagWrite(std::string(k.Name) + ": no whole reply within " + std::to_string(timeout) + " ms; asked again");
  }
  if (s.Poll) s.Poll();
  // Whatever is left half-received after the kind read every whole reply,
  // and got no character for as long, is never glued to the next one.
  if (port && S().MainPort.get() == port) port->DropIdleInput(timeout);
  if (s.FootSwitch) s.FootSwitch();
  // A polled kind is preset only between replies, so that the preset does not cross an answer
  // under way. Without a preset operation the request stays pending.
  if (s.Preset && (s.Mode == kmDeviceSent || s.Waiting == 0) && s.PendingReset[2]) {
    s.Preset(2);
    s.PendingReset[2] = 0;
    SetAxisRawValue(2, 0.0f);
    ZeroAxisHere(2);
  }
}

void ForceMachineRead() {
  TMachineState& s = S();
  // A position read before the link went away is no reading now.
  if (s.Lost) return;
  // With a request operation the point comes later, from the reply; otherwise the position already
  // held is taken now.
  if (s.Mode == kmDeviceSent && s.Request) s.Request();
  else TakeMachinePoint();
}

bool ResetAxisCounter(int axis) {
  if (axis == 0 || axis == 1) ZeroAxisHere(axis);
  else if (axis == 2) S().PendingReset[2] = 1;
  return true;
}

void ReadFootSwitchSerial() {
  TCOM* port = S().FootPort.get();
  if (!port) return;
  while (port->GetCount() > 0) {
    // Each carriage return is one press and other characters are dropped, so "A\rB\r" forces two
    // readings.
    if (port->ReadChar() == '\r') ForceMachineRead();
    port = S().FootPort.get();  // a point's handler may have reset the module
    if (!port) return;
  }
}

bool ShowPortSetup(bool footSwitch) {
  TCOM* port = footSwitch ? GetFootSwitchPort() : GetMainPort();
  return port->ShowSetupDialog();
}

bool ShowMachineMonitor() { return GetMainPort()->ShowMonitor(); }

bool LoadMachinePortsIni(const std::string& file) {
  LoadComPortMap(file, "SerialPorts");
  GetMainPort()->LoadPortSettings(file, "RS232");
  GetFootSwitchPort()->LoadPortSettings(file, "FootSwitchRS232");
  return true;
}

bool SaveMachinePortsIni(const std::string& file) {
  GetMainPort()->SavePortSettings(file, "RS232");
  GetFootSwitchPort()->SavePortSettings(file, "FootSwitchRS232");
  return true;
}

void SetLengthUnitCallback(TLengthUnitCallback callback, void* controller) {
  S().LengthUnit = callback;
  // Removing the callback also drops the controller, so no pointer to a deleted object is kept.
  S().LengthUnitController = callback ? controller : nullptr;
}

void CallLengthUnitCallback(bool metric) {
  if (S().LengthUnit) S().LengthUnit(S().LengthUnitController, metric);
}

void SetMachineNotReady(const std::string& what) {
  TMachineState& s = S();
  const char* name = GetMachineKindName(s.Kind);
  s.NotReady = std::string(name ? name : "") + ": " + what + " is not available.";
}

void ReportMachineNotReady(const std::string& what) {
  TMachineState& s = S();
  SetMachineNotReady(what);
  const std::string key = std::to_string(s.Kind) + ":" + what;
  // NotReady is set on every call, but the line is written only the first time for this kind and
  // cause.
  if (s.Reported.insert(key).second) DiagWrite(s.NotReady);
}

const std::string& GetMachineNotReady() { return S().NotReady; }

void ResetMachineModule() {
  TMachineState& s = S();
  // The ports go first, while the rest of the state still exists. The assignment then also drops
  // the handlers, the installed protocol state and the list of reported faults, so a component has
  // to install its own again.
  s.MainPort.reset();
  s.FootPort.reset();
  s = TMachineState();
  ResetReadoutQuitting();
}
