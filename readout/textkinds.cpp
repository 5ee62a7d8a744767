// Operations of the text-line readouts: requests, opens, presets and the
// poll that reads every complete reply and applies what its parser found.
#include <cstdio>
#include <string>

#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/diag/diagnostics.h"
#include "platform/win32/system.h"
#include "readout/com.h"
#include "readout/kindops.h"
#include "readout/machine.h"
#include "readout/replyparse.h"
#include "readout/waits.h"

namespace {

constexpr int kSendTimeout = 60000;
constexpr int kAnswerTimeout = 1800;
// After ten replies of one kind have been written, the eleventh produces a single closing notice
// and later ones are dropped silently.
constexpr int kLoggedPerKind = 10;

TReplyLogState& Log() { return ProtocolState().Log; }
TTextState& Text() { return ProtocolState().Text; }

void Enabled(bool en[3]) {
  for (int i = 0; i < 3; ++i) en[i] = IsAxisEnabled(i);
}

bool AnyEnabled() { return IsAxisEnabled(0) || IsAxisEnabled(1) || IsAxisEnabled(2); }

// Reads and drops everything waiting.
void DropInput(TCOM& port) {
  char buf[TCOM::kRingSize + 1];
  // The loop also ends when a read returns nothing, so a port that still reports a count cannot
  // hold it here.
  while (port.GetCount() > 0 && port.ReadChars(buf, TCOM::kRingSize) > 0) {
  }
}

bool IsNikonXY(int kind) {
  return kind == NIKON || kind == NIKON2 || kind == NIKONSC212NEW || kind == NIKONSC112NEW ||
         kind == NIKONSC112NEW2;
}

int MuxBase(int kind) { return kind == MUTUOYO34 ? 3 : 1; }
int MuxAxes(int kind) { return kind == MUTUOYO ? 3 : 2; }

void MuxRequest(int kind) {
  TCOM* port = GetMainPort();
  // Each multiplexer kind has its own turn counter, indexed by its distance from MUTUOYO, so those
  // kinds must keep consecutive values starting there.
  int& counter = Text().MuxRequests[kind - MUTUOYO];
  const int axis = counter % MuxAxes(kind);
  counter = (counter + 1) % 6;  // keeps both the mod 3 and the mod 2 turn
  if (kind != MUTUOYO) SetAxisEnabled(2, false);
  // The turn has already moved on, so a disabled axis costs one poll without a request, and the
  // next poll tries the next axis because nothing is being awaited.
  if (!IsAxisEnabled(axis)) return;
  char request[8];
  // The request is the channel number alone: axis 1 of MUTUOYO34 sends 3 + 1, "4\r".
  std::snprintf(request, sizeof request, "%d\r", MuxBase(kind) + axis);
  if (port->SendString(request, false, kSendTimeout) > 0) SetMachineWaiting(1);
}

}  // namespace

TTextState& TextProtocolState() { return Text(); }

void ResetReplyLog() { Log() = TReplyLogState(); }

void LogRejectedReply(const char* why, const char* bytes, std::size_t len) {
  TReplyLogState& log = Log();
  const int kind = GetMachineKind();
  // A change of readout restarts the count, so each newly selected kind gets its own ten lines.
  if (log.Kind != kind) log = TReplyLogState{kind, 0};
  if (log.Count > kLoggedPerKind) return;
  const char* name = GetMachineKindName(kind);
  std::string line = std::string(name ? name : "?") + ": ";
  if (++log.Count > kLoggedPerKind) {
    DiagWrite(line + "further rejected replies are not logged");
    return;
  }
  line += why;
  line += ": \"";
  // At most 64 bytes are shown. Quotes, backslashes and unprintable bytes become hex escapes, so a
  // carriage return appears as \x0D and the log entry stays on one line.
  for (std::size_t i = 0; i < len && i < 64; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      line += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    }
  }
  line += '"';
  DiagWrite(line);
}

// Carries out what the parser decided, in a fixed order: axis values go in first so that a point
// is taken from the new reading, and the point comes last because its handler may switch to
// another readout. Negative Metric and Waiting values mean the reply says nothing about them, and
// the current state stays.
void ApplyReply(const TReplyResult& r, const char* bytes, std::size_t len) {
  for (int i = 0; i < 3; ++i)
    if (r.Set[i]) SetAxisRawValue(i, r.Value[i]);
  if (r.Metric >= 0) CallLengthUnitCallback(r.Metric == 1);
  // The device trails its reading: let it finish (the window keeps running)
  // before its port is emptied.
  if (r.PauseMs > 0) ReadoutWait(static_cast<unsigned>(r.PauseMs));
  if (r.ClearInput) GetMainPort()->ClearInput();
  if (r.Waiting >= 0) SetMachineWaiting(r.Waiting);
  if (r.Rejected) LogRejectedReply(r.Rejected, bytes, len);
  if (r.Point) TakeMachinePoint();
}

void TextRequest() {
  const int kind = GetMachineKind();
  const TTextKind* k = GetTextKind(kind);
  if (!k) return;
  if (k->Family == tfMultiplexer) {
    MuxRequest(kind);
    return;
  }
  // For these kinds an enabled Z alone is no reason to ask.
  const bool wanted = IsNikonXY(kind) ? IsAxisEnabled(0) || IsAxisEnabled(1) : AnyEnabled();
  if (!wanted) return;
  TCOM* port = GetMainPort();
  // A request that never left cannot be answered: only a sent one is awaited.
  bool sent = false;
  if (k->Request) sent = port->SendString(k->Request, false, kSendTimeout) > 0;
  else if (k->RequestChar) sent = port->SendChar(k->RequestChar, false, kSendTimeout) != 0;
  if (sent) SetMachineWaiting(1);
}

void TextPoll() {
  const int kind = GetMachineKind();
  const TTextKind* k = GetTextKind(kind);
  if (!k) return;
  // A polled readout with no request outstanding only gets its request sent here; the answer is
  // picked up by a later call, once the waiting flag is set.
  if (GetMachineMode() == kmPolled && GetMachineWaiting() == 0) {
    TextRequest();
    return;
  }
  char buf[kMaxReplyText + 1];
  int n;
  // The zero timeout takes only replies that are already complete, so this poll does not wait for
  // the device.
  while ((n = GetMainPort()->ReadReply(buf, sizeof buf, k->Terminators, k->TerminatorCount, 0)) > 0) {
    bool en[3];
    Enabled(en);
    ApplyReply(ParseTextReply(kind, buf, static_cast<std::size_t>(n), en, Text()), buf,
               static_cast<std::size_t>(n));
    if (GetMachineKind() != kind) break;  // a point's handler changed the readout
  }
}

// Asks for one channel and enables the axis only if an 'A' reading comes back for that same
// channel. Reading goes on until no further reply arrives within kAnswerTimeout, so even a good
// answer is followed by one last wait.
bool MuxOpen(int axis) {
  const int kind = GetMachineKind();
  if (kind != MUTUOYO && axis == 2) return false;
  if (axis < 0 || axis >= MuxAxes(kind)) return false;
  TCOM* port = GetMainPort();
  const int channel = MuxBase(kind) + axis;
  port->ClearInput();
  char request[8];
  std::snprintf(request, sizeof request, "%d\r", channel);
  port->SendString(request, true, kSendTimeout);
  bool enabled = false;
  char buf[kMaxReplyText + 1];
  int n;
  while ((n = port->ReadReply(buf, sizeof buf, "\r", 1, kAnswerTimeout)) > 0) {
    if (buf[0] == '9') continue;  // the device's error form: never an answer
    const TMuxReading m = ParseMuxReading(buf, static_cast<std::size_t>(n));
    if (m.Letter == 'A' && m.Channel == channel) enabled = true;
  }
  NoteDeviceAnswer(enabled);
  port->ClearInput();
  SetMachineWaiting(0);
  return enabled;
}

// Both axes come from one query, so only axis 0 talks to the device and the others succeed at
// once. Any reply counts as an answer; its content is not parsed here.
bool NikonQueryOpen(int axis) {
  if (axis != 0) return true;
  const TTextKind* k = GetTextKind(GetMachineKind());
  if (!k || !k->Request) return false;
  TCOM* port = GetMainPort();
  port->ClearInput();
  port->SendString(k->Request, true, kSendTimeout);
  int replies = 0;
  char buf[kMaxReplyText + 1];
  while (port->ReadReply(buf, sizeof buf, "\r\n", 2, kAnswerTimeout) > 0) ++replies;
  NoteDeviceAnswer(replies > 0);
  port->ClearInput();
  SetMachineWaiting(0);
  return replies > 0;
}

// Sends the start command once, for axis 0, after dropping old input. Success does not depend on
// an answer, unlike in NikonQueryOpen.
bool NikonStartOpen(int axis) {
  if (axis != 0) return true;
  const int kind = GetMachineKind();
  const bool threeAxes = kind == NIKONSC213NEW2;
  TCOM* port = GetMainPort();
  ReadoutWait(100);
  DropInput(*port);
  port->SendString(threeAxes ? "SXYZ\r\n" : "SXY\r\n", false, kSendTimeout);
  if (!threeAxes) ReadoutWait(800);
  SetMachineWaiting(1);
  return true;
}

// Zeroes one enabled axis on the device itself, then drops the waiting input, because readings
// taken before the zero would otherwise be applied after it.
bool TMarkedPreset(int axis) {
  static const char* const kZero[3] = {"0X\r\n", "0Y\r\n", "0Z\r\n"};
  if (axis < 0 || axis > 2 || !IsAxisEnabled(axis)) return false;
  TCOM* port = GetMainPort();
  if (!port) return false;
  port->SendString(kZero[axis], true, kSendTimeout);
  DropInput(*port);
  return true;
}
