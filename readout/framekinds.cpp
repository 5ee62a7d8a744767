// Operations of the frame readouts (SW 3000, DC 3000, Fiber Computer) and
// of the two CNC stages.
#include "geometry/input/posbuf.h"
#include "platform/win32/system.h"
#include "readout/com.h"
#include "readout/kindops.h"
#include "readout/machine.h"
#include "readout/replyparse.h"
#include "readout/waits.h"

namespace {

constexpr int kSendTimeout = 60000;
constexpr int kAnswerTimeout = 1800;
constexpr DWORD kCncAnswerMs = 2000;
constexpr DWORD kCncMoveMs = 10000;
constexpr DWORD kFiberSettleMs = 40;

TCncState& Cnc() { return ProtocolState().Cnc; }

bool AnyEnabled() { return IsAxisEnabled(0) || IsAxisEnabled(1) || IsAxisEnabled(2); }

void Enabled(bool en[3]) {
  for (int i = 0; i < 3; ++i) en[i] = IsAxisEnabled(i);
}

void CncMove(int axis, float target) {
  const float current[3] = {GetAxisRawValue(0), GetAxisRawValue(1), GetAxisRawValue(2)};
  char command[32];
  if (FormatCncMove(axis, target, current, command, sizeof command) == 0) return;
  // Moving only once the command is out: a move nobody was told of never ends.
  if (GetMainPort()->SendString(command, false, kSendTimeout) <= 0) return;
  Cnc().Moving = true;
  SetMachineWaiting(1);
}

}  // namespace

void ResetProtocolState() { ProtocolState() = TProtocolState(); }

// ---- SW 3000 / DC 3000 ----

void BcdRequest() {
  if (!AnyEnabled()) return;
  if (GetMainPort()->SendChar('R', false, kSendTimeout) != 0) SetMachineWaiting(1);
}

void BcdPoll() {
  if (GetMachineMode() == kmPolled && GetMachineWaiting() == 0) {
    BcdRequest();
    return;
  }
  // Every whole frame that has come, in order: the newest is shown, and a
  // device that sends faster than the polls never falls behind. The frame
  // read takes a frame only once all 17 bytes are in.
  const int kind = GetMachineKind();
  char frame[kBcdFrameSize + 1];
  int n;
  while ((n = GetMainPort()->WaitReply(frame, kBcdFrameSize, kBcdMarker, 0)) == kBcdFrameSize) {
    ApplyReply(ParseBcdFrame(kind, reinterpret_cast<const unsigned char*>(frame), static_cast<std::size_t>(n)),
               frame, static_cast<std::size_t>(n));
    if (GetMachineKind() != kind) break;  // a point's handler changed the readout
  }
}

// ---- Fiber Computer ----

void FiberRequest() {
  // The device sends by itself: its request text is empty, nothing goes out.
  if (!IsAxisEnabled(0) && !IsAxisEnabled(1)) return;
  if (GetMainPort()->SendString("", false, kSendTimeout) > 0) SetMachineWaiting(1);
}

void FiberPoll() {
  const DWORD start = GetTickCount();
  TCOM* port = GetMainPort();
  if (port->GetCount() == 0) {
    FiberRequest();
    return;
  }
  if (port->ReadChar() != kDC1) return;  // anything else between blocks is dropped
  const DWORD spent = GetTickCount() - start;
  if (spent < kFiberSettleMs) ReadoutWait(kFiberSettleMs - spent);
  char next[2];
  if (port->ReadBlock(next, 1, true) != 1) {
    LogRejectedReply("nothing after DC1", "\x11", 1);
    return;
  }
  char block[kFiberBlockSize + 1];
  const bool point = static_cast<unsigned char>(next[0]) == 0xCC;
  bool whole;
  if (point) {
    whole = port->ReadBlock(block, kFiberBlockSize, true) == kFiberBlockSize;
  } else {
    block[0] = next[0];
    whole = port->ReadBlock(block + 1, kFiberBlockSize - 1, true) == kFiberBlockSize - 1;
  }
  // A block that did not arrive whole is never decoded.
  if (!whole) {
    LogRejectedReply("block did not arrive whole", next, 1);
    return;
  }
  ApplyReply(ParseFiberBlock(block, kFiberBlockSize, point), block, kFiberBlockSize);
}

// ---- the CNC library stage: no stage object exists in this build ----

void CncLibraryPoll() {}

bool CncLibraryOpen(int) {
  SetMachineNotReady("the CNC stage library");
  return false;
}

void CncLibraryRequest() {}

bool CncLibraryPreset(int) { return false; }

// ---- the serial CNC stage ----

void RequestCncMove(int axis, float target) {
  TCncState& c = Cnc();
  c.MoveAxis = axis;
  c.MoveTarget = target;
  c.MoveRequested = true;
}

bool IsCncMoving() { return Cnc().Moving; }

bool CncOpen(int axis) {
  if (axis == 1) return true;
  if (axis != 0 && axis != 2) return false;
  TCOM* port = GetMainPort();
  if (!port) return false;
  const char command[] = {kDC1, static_cast<char>(axis == 0 ? 1 : 2), kDC3, 0};
  const char want = axis == 0 ? 'P' : 'Q';
  port->ClearInput();
  port->SendString(command, true, kSendTimeout);
  bool enabled = false;
  char buf[kMaxReplyText + 1];
  const char terminator[] = {kDC3, 0};
  int n;
  while (!enabled && (n = port->ReadReply(buf, sizeof buf, terminator, 1, kAnswerTimeout)) > 0)
    enabled = n >= 2 && buf[1] == want;
  NoteDeviceAnswer(enabled);
  port->ClearInput();
  SetMachineWaiting(0);
  return enabled;
}

void CncRequest() {
  if (!AnyEnabled()) return;
  const char command[] = {kDC1, 5, kDC3, 0};
  TCOM* port = GetMainPort();
  // Sent without waiting here: the poll that follows keeps the send's wait.
  if (port->SendString(command, false, kSendTimeout) <= 0) return;
  SetMachineWaiting(1);
  TCncState& c = Cnc();
  c.SendWaiting = true;
  c.SentAt = GetTickCount();
  c.ReceivedAtSend = port->ReceivedCount();
}

bool CncPreset(int axis) {
  if (axis == 0 || axis == 2) {
    const char command[] = {kDC1, static_cast<char>(axis == 0 ? 3 : 4), kDC3, 0};
    GetMainPort()->SendString(command, true, kSendTimeout);
  }
  return true;
}

void CncPoll() {
  TCncState& c = Cnc();
  if (!c.Started) {
    c.Started = true;
    c.LastActivity = GetTickCount();
  }
  if (GetMachineWaiting() == 0) {
    if (c.MoveRequested) {
      c.MoveRequested = false;
      CncMove(c.MoveAxis, c.MoveTarget);
    } else {
      CncRequest();
    }
    c.LastActivity = GetTickCount();
    return;
  }
  TCOM* port = GetMainPort();
  if (c.SendWaiting) {
    const bool answering = port->ReceivedCount() != c.ReceivedAtSend &&
                           (!port->Port() || port->Port()->OutputCount() == 0);
    if (!answering && GetTickCount() - c.SentAt < static_cast<DWORD>(kSendTimeout)) return;
    c.SendWaiting = false;
    c.LastActivity = GetTickCount();
  }
  const DWORD idle = GetTickCount() - c.LastActivity;
  if (c.Moving ? idle >= kCncMoveMs : idle >= kCncAnswerMs) {
    SetMachineWaiting(0);
    c.Moving = false;
    return;
  }
  char buf[kMaxReplyText + 1];
  const char terminator[] = {kDC3, 0};
  int n;
  while ((n = GetMainPort()->ReadReply(buf, sizeof buf, terminator, 1, 0)) > 0) {
    bool en[3];
    Enabled(en);
    const TReplyResult r = ParseCncReply(buf, static_cast<std::size_t>(n), en, c.MoveAxis, c.MoveTarget);
    if (r.MoveEnded) c.Moving = false;
    ApplyReply(r, buf, static_cast<std::size_t>(n));
    c.LastActivity = GetTickCount();
    if (GetMachineKind() != CNCTOLVARRS232) break;
  }
}
