/*
 * Received bytes go from the port's OnRxChar closure through Receive into a fixed ring, and the
 * reading methods take whole replies, frames or blocks out of it. Characters that find the ring
 * full are logged as losses by position, so a reader can drop a reply that was cut instead of
 * returning two halves joined. Sends write straight to the port and then pump events until an
 * answer starts or time runs out. Those waits re-enter this code, so busy flags turn nested calls
 * away. The handlers a port had before Attach are kept and called after a finished read or send.
 * Open has to come before any waiting, since it clears the abort flag.
 */
#include "readout/com.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "platform/diag/diagnostics.h"
#include "platform/events/events.h"
#include "platform/ini/inifile.h"
#include "platform/win32/system.h"
#include "readout/rs232monitor.h"
#include "readout/rs232monitordlg.h"
#include "readout/waits.h"

#include <QCoreApplication>
#include <set>

namespace {

// The ports whose monitor window is open. The windows are freed with the
// application (a widget must not outlive it); a port that goes first
// takes itself off the list.
std::set<TCOM*>& PortsWithMonitor() {
  // Never deleted, so a port destroyed during static destruction can still take itself off the
  // set.
  static auto* ports = new std::set<TCOM*>;
  return *ports;
}

// Runs as a Qt post routine, while the application object is being destroyed. It works on a copy
// with the shared set already emptied, so a second run finds nothing to do.
void FreeMonitorDialogs() {
  const std::set<TCOM*> ports = PortsWithMonitor();
  PortsWithMonitor().clear();
  for (TCOM* c : ports) c->FreeMonitorDialog();
}

}  // namespace

namespace {

// Holds a flag true for one scope and clears it on every way out, including an exception from a
// pumped event. It clears without looking at the earlier value, so callers test the flag before
// making one; a nested guard would release the outer one too early.
class TBusy {
 public:
  explicit TBusy(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TBusy() { FFlag = false; }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  bool& FFlag;
};

// The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
// present count of 0x10 give 32 ms.
DWORD Elapsed(DWORD start) { return GetTickCount() - start; }

bool FileExists(const std::string& file) {
  struct stat st;
  return !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A dot before the last slash belongs to a directory, so "/a.ini/port" has no extension here. Case
// does not matter: "x.INI" counts.
bool HasIniExtension(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = file.substr(dot);
  return ext.size() == 4 && std::tolower(static_cast<unsigned char>(ext[1])) == 'i' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'n' &&
         std::tolower(static_cast<unsigned char>(ext[3])) == 'i';
}

}  // namespace

unsigned BusyWaitMs(unsigned ms) {
  const DWORD start = GetTickCount();
  while (Elapsed(start) < ms) {
  }
  return Elapsed(start);
}

TCOM::TCOM(TComPort* port) {
  if (port) Attach(port, false);
  else Attach(new TComPort, true);
}

// The port is closed while this object is still whole, because its closures capture this object
// and closing may call them. The window goes before the monitor it shows. A borrowed port outlives
// this object, so it gets its former handlers back; otherwise its next event would call into freed
// memory.
TCOM::~TCOM() {
  if (FPort && FPort->Connected()) FPort->Close();
  PortsWithMonitor().erase(this);
  FMonitorDlg.reset();
  FMonitor.reset();
  if (FPort && FOwnsPort) {
    delete FPort;
  } else if (FPort) {
    FPort->OnRxChar = FSavedRx;
    FPort->OnTxEmpty = FSavedTxEmpty;
    FPort->OnOpen = FSavedOpen;
    FPort->OnClose = FSavedClose;
    FPort->OnLost = nullptr;
  }
}

void TCOM::Attach(TComPort* port, bool owns) {
  // Attaching the same port again must do nothing: going on would delete an owned port still in
  // use, or save this object's own closures as the former handlers and make them call themselves.
  if (port == FPort) return;
  if (FPort && FOwnsPort) {
    delete FPort;
  } else if (FPort) {
    FPort->OnRxChar = FSavedRx;
    FPort->OnTxEmpty = FSavedTxEmpty;
    FPort->OnOpen = FSavedOpen;
    FPort->OnClose = FSavedClose;
    FPort->OnLost = nullptr;
  }
  FPort = port;
  FOwnsPort = owns && port;
  ClearInput();
  if (!FPort) return;
  FSavedRx = FPort->OnRxChar;
  FSavedTxEmpty = FPort->OnTxEmpty;
  FSavedOpen = FPort->OnOpen;
  FSavedClose = FPort->OnClose;
  // The former OnRxChar is not called on arrival. AfterRead calls it once a reader has taken its
  // data, and AfterSend does the same for the former OnTxEmpty, which is why the port's own
  // OnTxEmpty becomes an empty closure.
  FPort->OnRxChar = [this](int count) { Receive(count); };
  FPort->OnTxEmpty = [] {};
  FPort->OnOpen = [this] {
    if (FSavedOpen) FSavedOpen();
  };
  FPort->OnClose = [this] {
    if (FSavedClose) FSavedClose();
  };
  FPort->OnLost = [this](const std::string& text) {
    if (OnLost) OnLost(text);
  };
}

bool TCOM::IsOpen() const { return FPort && FPort->Connected(); }

bool TCOM::Open() {
  // Without this reset an earlier AbortWaits would end every later wait on its first check.
  FAbort = false;
  FReadCancelled = false;
  ClearInput();
  if (FMonitor) FMonitor->ClearHistory();
  if (!FPort) return false;
  if (FPort->Connected()) FPort->Close();
  FPort->SyncMethod = smWindowSync;
  FPort->Open();
  return true;
}

bool TCOM::Close() {
  if (!FPort) return false;
  FPort->Close();
  return true;
}

bool TCOM::ShowSetupDialog() {
  if (FPort) FPort->ShowPropForm();
  return true;
}

// ---- receiving ----

void TCOM::Receive(int count) {
  if (count <= 0 || !FPort) return;
  // While this is set, ReadChar, PeekChar, FindAnyOf and ReadChars answer as if nothing waited, so
  // they do not see a half-updated ring.
  FReading = 1;
  int n;
  while ((n = FPort->Read(FScratch, kRingSize)) > 0) {
    FScratch[n] = 0;
    FReceived += static_cast<unsigned long>(n);
    FLastReceived = GetTickCount();
    int dropped = 0;
    for (int i = 0; i < n; ++i) {
      // A full ring keeps its old characters and loses the new ones. The loss is noted at the
      // present FStored, which places the gap just before the next character stored. With 2048
      // stored, none taken and 5 more arriving, one entry has At 2048 and the fifth character as
      // Last.
      if (FWaiting >= kRingSize) {
        ++dropped;
        // One loss for a run of lost characters; readers resynchronise there.
        if (FLosses.empty() || FLosses.back().At != FStored) FLosses.push_back({FStored, FScratch[i]});
        else FLosses.back().Last = FScratch[i];
        continue;
      }
      FRing[FWritePos] = FScratch[i];
      if (++FWritePos >= kRingSize) {
        FWritePos = 0;
        ++FWraps;
      }
      ++FWaiting;
      ++FStored;
    }
    // In a full ring the write position equals the read position, so a NUL there would overwrite
    // the oldest unread character.
    if (FWaiting < kRingSize) FRing[FWritePos] = 0;
    if (dropped > 0) {
      FDropped += dropped;
      if (!FOverrunReported)
        DiagWrite(ComPortName(FPort->Port) + ": receive buffer full, characters dropped");
      FOverrunReported = true;
    }
    if (FMonitor && FMonitor->Visible()) FMonitor->AddIncoming(FScratch, n);
    // A read shorter than the scratch buffer means the port had no more to give; a full one may
    // have left some behind.
    if (n < kRingSize) break;
  }
  FReading = 0;
}

// The caller makes sure that n is not above FWaiting; nothing is checked here. FTaken moves with
// FReadPos, which keeps FStored minus FTaken equal to FWaiting, and the loss offsets depend on
// that.
void TCOM::RingTake(char* buf, int n) {
  for (int i = 0; i < n; ++i) {
    buf[i] = FRing[FReadPos];
    if (++FReadPos >= kRingSize) FReadPos = 0;
  }
  FWaiting -= n;
  FTaken += static_cast<uint64_t>(n);
  ForgetPassedLosses();
  // The overrun message is armed again only once fewer than 1024 characters wait, so a ring
  // hovering near full does not write one message per burst.
  if (FWaiting < kRingSize / 2) FOverrunReported = false;
}

void TCOM::Drop(int n) {
  n = std::max(0, std::min(n, FWaiting));
  FReadPos = (FReadPos + n) % kRingSize;
  FWaiting -= n;
  FTaken += static_cast<uint64_t>(n);
  ForgetPassedLosses();
  if (FWaiting < kRingSize / 2) FOverrunReported = false;
}

// A loss exactly at FTaken is kept, because StartsAfterLoss still needs it to judge the reply that
// begins there.
void TCOM::ForgetPassedLosses() {
  while (!FLosses.empty() && FLosses.front().At < FTaken) FLosses.pop_front();
}

// A loss at offset k lies between characters k - 1 and k, so both ends are excluded. For a reply
// of 10 characters, LossInside(0, 10) is true for offsets 1 to 9; offset 0 is a gap before the
// reply and 10 one after it.
bool TCOM::LossInside(int from, int to) const {
  for (const TLoss& loss : FLosses) {
    const uint64_t at = loss.At - FTaken;
    if (at > static_cast<uint64_t>(from) && at < static_cast<uint64_t>(to)) return true;
  }
  return false;
}

// If the last lost character was a terminator, the gap ended on a reply boundary and the waiting
// data starts a whole reply. Otherwise its beginning is missing.
bool TCOM::StartsAfterLoss(const char* terminators, int n) const {
  if (FLosses.empty() || FLosses.front().At != FTaken) return false;
  for (int i = 0; i < n; ++i)
    if (terminators[i] == FLosses.front().Last) return false;
  return true;
}

void TCOM::AfterRead(int count) {
  if (FSavedRx) FSavedRx(count);
  if (OnRx) OnRx(count);
}

// When ReadoutPump answers false no time is spent here, and the calling loop decides through
// WaitsEnded whether to go on.
void TCOM::Pump(int ms) {
  if (!ReadoutPump()) return;
  if (ms < 1) ms = 1;
  if (FPort && FPort->Connected()) FPort->WaitForInput(ms);
  else ReadoutWait(static_cast<unsigned>(ms));
}

bool TCOM::WaitsEnded() const { return FAbort || IsReadoutQuitting() || !IsOpen(); }

char TCOM::ReadChar() {
  if (FReading || FWaiting == 0) return 0;
  char c;
  RingTake(&c, 1);
  return c;
}

bool TCOM::PeekChar(int i, char* out) const {
  if (FReading || FWaiting == 0 || i < 0 || i >= FWaiting || !out) return false;
  *out = FRing[(FReadPos + i) % kRingSize];
  return true;
}

// The order of the set wins over the order of arrival. With CR then LF in the set and "A LF B CR"
// waiting (four characters), the answer is 4, the CR, although the LF stands at 2.
int TCOM::FindAnyOf(const char* set, int n) const {
  if (FReading || FWaiting == 0 || n <= 0 || !set) return 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < FWaiting; ++j)
      if (FRing[(FReadPos + j) % kRingSize] == set[k]) return j + 1;
  return 0;
}

int TCOM::ReadChars(char* buf, int n) {
  if (!buf) return 0;
  buf[0] = 0;
  if (FReading || n <= 0) return 0;
  const int m = std::min(n, FWaiting);
  RingTake(buf, m);
  buf[m] = 0;
  return m;
}

int TCOM::ReadReply(char* buf, int size, const char* terminators, int n, int timeout_ms) {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  // An empty ring answers 0 at once whatever the timeout. The timeout covers only the rest of a
  // reply that has begun to arrive.
  if (FReplyBusy || FWaiting == 0) return 0;
  int place = 0;
  {
    // The guard's scope closes before AfterRead, so a handler called from there can read the next
    // reply.
    TBusy busy(FReplyBusy);
    const DWORD start = GetTickCount();
    // The parity error mark is looked for only when the port is not set to eight data bits.
    const bool sevenBits = FPort && FPort->DataBits != dbEight;
    for (;;) {
      // FSkipLine outlasts the call, so an oversized reply is still discarded up to its terminator
      // when that comes during a later call.
      if (FSkipLine) {
        const int end = FindAnyOf(terminators, n);
        if (end) {
          Drop(end);
          FSkipLine = false;
        } else {
          Drop(FWaiting);
        }
      }
      if (!FSkipLine) {
        place = FindAnyOf(terminators, n);
        if (place) {
          // Characters lost inside the reply, or just before it, make it a
          // glue of two frames: never a reading.
          bool bad = place > size - 1 || LossInside(0, place) || StartsAfterLoss(terminators, n);
          for (int i = 0; i < place && !bad && sevenBits; ++i)
            bad = FRing[(FReadPos + i) % kRingSize] == TComPort::kParityErrorChar;
          if (!bad) break;
          Drop(place);
          ++FDroppedReplies;
          place = 0;
          // Going round again without looking at the clock lets a good reply behind a bad one be
          // returned even with a timeout of 0. It cannot loop forever, as each such pass has
          // dropped at least one character.
          continue;
        }
        // With a size of 80 and 79 characters waiting without a terminator, the shortest possible
        // reply is 80 characters, one more than fits beside the closing NUL.
        if (FWaiting >= size - 1) {
          // The line cannot fit the reader's buffer whatever comes: drop it to its end.
          Drop(FWaiting);
          FSkipLine = true;
          ++FDroppedReplies;
        }
      }
      const DWORD spent = Elapsed(start);
      // A timeout of 0 or less makes a single pass over what already waits.
      if (timeout_ms <= 0 || spent >= static_cast<DWORD>(timeout_ms) || WaitsEnded()) break;
      Pump(std::min<int>(10, timeout_ms - static_cast<int>(spent)));
    }
    if (place) ReadChars(buf, place);
  }
  if (place) AfterRead(place);
  return place;
}

// Answers 0 at once when fewer than len characters wait. The timeout matters when enough wait but
// the marker is not at the front, so the frame's tail is still to come.
int TCOM::WaitReply(char* buf, int len, char marker, int timeout_ms) {
  if (!buf || len <= 0) return 0;
  buf[0] = 0;
  if (FFrameBusy || FWaiting < len) return 0;
  int place = 0, read = 0;
  {
    TBusy busy(FFrameBusy);
    const DWORD start = GetTickCount();
    bool complete = false;
    for (;;) {
      place = FindAnyOf(&marker, 1);
      // With the marker at place 3 and a len of 5, the frame fills places 3 to 7, so 7 characters
      // must wait. The loss check then covers offsets 2 to 7, and a gap just before the marker
      // does no harm.
      complete = place && FWaiting >= place + len - 1;
      if (complete && LossInside(place - 1, place - 1 + len)) {
        // Cut by lost characters: this marker starts no whole frame.
        Drop(place);
        ++FDroppedReplies;
        complete = false;
        continue;
      }
      const DWORD spent = Elapsed(start);
      if (complete || timeout_ms <= 0 || spent >= static_cast<DWORD>(timeout_ms) || WaitsEnded()) break;
      Pump(std::min<int>(10, timeout_ms - static_cast<int>(spent)));
    }
    if (complete) {
      // Removes what stands before the marker, so the frame starts at the read position.
      Drop(place - 1);
      read = ReadChars(buf, len);
    }
  }
  if (read) AfterRead(place);
  return read;
}

// A waiting call has a fixed limit of 2000 ms. When the block is still short after that, nothing
// is taken and the characters stay for a later read.
int TCOM::ReadBlock(char* buf, int count, bool wait) {
  if (!buf || count <= 0) return 0;
  buf[0] = 0;
  if (FBlockWaiting) return 0;
  if (FWaiting == 0 && !wait) return 0;
  if (wait && FWaiting < count) {
    FBlockWaiting = true;
    const DWORD start = GetTickCount();
    while (FWaiting < count && Elapsed(start) < 2000 && !WaitsEnded()) Pump(50);
    FBlockWaiting = false;
  }
  if (FWaiting < count) return 0;
  if (LossInside(0, count)) {
    Drop(count);
    ++FDroppedReplies;
    return 0;
  }
  RingTake(buf, count);
  buf[count] = 0;
  AfterRead(count);
  return count;
}

// ---- sending ----

void TCOM::AfterSend(const char* text, int n, bool wait, int timeout_ms, bool isString) {
  // The transmit ring is filled whether or not a monitor exists, since ReceiveRing and
  // TransmitRing are what the monitor saves from.
  for (int i = 0; i < n; ++i) {
    FTxRing[FTxPos] = text[i];
    if (++FTxPos >= kRingSize) FTxPos = 0;
  }
  FTxRing[FTxPos] = 0;
  if (FMonitor && FMonitor->Visible()) FMonitor->AddOutgoing(text, n, isString);
  if (wait) {
    // The running total is compared, not FWaiting: a handler run by Pump may already have taken
    // the answer, leaving FWaiting as it was. The wait ends early once the output is empty and at
    // least one character has come.
    const unsigned long received = FReceived;
    const DWORD start = GetTickCount();
    for (;;) {
      const DWORD spent = Elapsed(start);
      if (spent >= static_cast<DWORD>(std::max(timeout_ms, 0)) || WaitsEnded()) break;
      if (FPort && FPort->OutputCount() == 0 && FReceived != received) break;
      Pump(std::min<int>(10, timeout_ms - static_cast<int>(spent)));
    }
    ReadoutWait(10);
  }
  if (FSavedTxEmpty) FSavedTxEmpty();
  if (OnTx) OnTx();
}

char TCOM::SendChar(char c, bool wait, int timeout_ms) {
  if (FSendCharBusy) return 0;
  TBusy busy(FSendCharBusy);
  if (!FPort || FPort->Write(&c, 1) != 1) return 0;
  AfterSend(&c, 1, wait, timeout_ms, false);
  return c;
}

// The port may accept only part of the text. The part written is what gets recorded and returned,
// so callers compare the result with the length. SendChar has its own busy flag and can run inside
// a waiting SendString.
int TCOM::SendString(const char* text, bool wait, int timeout_ms) {
  if (FSendStringBusy || !text || !*text) return 0;
  TBusy busy(FSendStringBusy);
  const int len = static_cast<int>(std::strlen(text));
  const int sent = FPort ? FPort->Write(text, len) : 0;
  if (sent <= 0) return 0;
  AfterSend(text, sent, wait, timeout_ms, true);
  return sent;
}

// ---- line parameters ----

bool TCOM::SetParams(int port, int baud, int parity, int stop, int handshake, int databits) {
  if (!FPort) return false;
  const bool wasOpen = FPort->Connected();
  if (wasOpen) FPort->Close();
  const int rate = BaudRateIndex(baud);
  if (port < 1 || port > kComPortCount || rate < 0) return false;
  TComPort& p = *FPort;
  // Callers count ports from 1, the port object from 0: port 3 is stored as 2.
  p.Port = port - 1;
  p.BaudRate = static_cast<TBaudRate>(rate);
  p.StopBits = stop == 1 ? sbOneStopBit : stop == 2 ? sbTwoStopBits : sbOne5StopBits;
  if (databits == 7) p.DataBits = dbSeven;
  else if (databits == 8) p.DataBits = dbEight;
  else p.DataBits = parity == 0 ? dbEight : dbSeven;
  switch (parity) {
    case 1: p.Parity.Bits = prEven; break;
    case 2: p.Parity.Bits = prOdd; break;
    case 3: p.Parity.Bits = prMark; break;
    case 4: p.Parity.Bits = prSpace; break;
    default: p.Parity.Bits = prNone; break;
  }
  TComFlowControl& f = p.FlowControl;
  // Each case sets only the fields it names, and the others keep the port's present values. An
  // unknown code changes nothing.
  switch (handshake) {
    case 0:
      f.ControlDTR = dtrDisable;
      f.ControlRTS = rtsDisable;
      f.XonXoffIn = f.XonXoffOut = f.OutDSRFlow = false;
      break;
    case 1:
      f.ControlRTS = rtsEnable;
      f.ControlDTR = dtrDisable;
      break;
    case 2:
      f.ControlRTS = rtsEnable;
      f.ControlDTR = dtrEnable;
      break;
    case 3: f.ControlRTS = rtsHandshake; break;
    case 4:
      f.OutDSRFlow = f.XonXoffIn = f.XonXoffOut = true;
      f.ControlDTR = dtrEnable;
      f.ControlRTS = rtsDisable;
      break;
    default: break;
  }
  // Reopening goes through this class's Open, so it also empties the ring and clears an earlier
  // abort.
  if (wasOpen) Open();
  return true;
}

int TCOM::GetPort() const { return FPort ? FPort->Port + 1 : 0; }
int TCOM::GetBaudRate() const { return FPort ? BaudRateValue(FPort->BaudRate) : 110; }

int TCOM::GetParityCode() const {
  if (!FPort) return 0;
  switch (FPort->Parity.Bits) {
    case prEven: return 1;
    case prOdd: return 2;
    case prMark: return 3;
    case prSpace: return 4;
    default: return 0;
  }
}

// 0 stands for one and a half stop bits, and SetParams turns a 0 back into the same setting.
int TCOM::GetStopBits() const {
  if (!FPort) return 1;
  switch (FPort->StopBits) {
    case sbOneStopBit: return 1;
    case sbTwoStopBits: return 2;
    default: return 0;
  }
}

int TCOM::GetHandshake() const {
  if (!FPort) return 0;
  const TComFlowControl& f = FPort->FlowControl;
  // Both lines enabled must be tested before RTS alone, or code 2 would be reported as 1.
  if (f.ControlRTS == rtsEnable && f.ControlDTR == dtrEnable) return 2;
  if (f.ControlRTS == rtsEnable) return 1;
  if (f.ControlRTS == rtsHandshake) return 3;
  if (f.OutDSRFlow && f.XonXoffIn && f.XonXoffOut) return 4;
  return 0;
}

int TCOM::GetDataBits() const { return FPort && FPort->DataBits == dbSeven ? 7 : 8; }

// ---- settings ----

bool TCOM::LoadPortSettings(const std::string& file, const std::string& section) {
  if (!FPort || !FileExists(file)) return false;
  struct stat st;
  ::stat(file.c_str(), &st);
  if (!HasIniExtension(file) && st.st_size == 24) {
    // The six-number record older versions wrote for settings files of
    // other names.
    std::ifstream in(file, std::ios::binary);
    unsigned char raw[24];
    if (!in.read(reinterpret_cast<char*>(raw), sizeof raw)) return false;
    int v[6];
    // The numbers are stored low byte first, in the order of SetParams' arguments. Bytes 128, 37,
    // 0, 0 give 128 + 37 * 256 = 9600.
    for (int i = 0; i < 6; ++i)
      v[i] = static_cast<int>(static_cast<uint32_t>(raw[4 * i]) | static_cast<uint32_t>(raw[4 * i + 1]) << 8 |
                              static_cast<uint32_t>(raw[4 * i + 2]) << 16 |
                              static_cast<uint32_t>(raw[4 * i + 3]) << 24);
    SetParams(v[0], v[1], v[2], v[3], v[4], v[5]);
    return true;
  }
  const bool wasOpen = FPort->Connected();
  if (wasOpen) FPort->Close();
  TIniFile ini(file);
  TComPort& p = *FPort;
  // A missing key or a number outside the range keeps the port's present value, so no invalid
  // number is cast to an enumeration.
  auto ranged = [&](const char* key, int current, int lo, int hi) {
    const int v = ini.ReadInteger(section, key, current);
    return v >= lo && v <= hi ? v : current;
  };
  p.Port = ranged("Port", p.Port, 0, kComPortCount - 1);
  p.BaudRate = static_cast<TBaudRate>(ranged("Speed", p.BaudRate, 0, brCount - 1));
  p.StopBits = static_cast<TStopBits>(ranged("StopBits", p.StopBits, 0, 2));
  p.DataBits = static_cast<TDataBits>(ranged("DataBits", p.DataBits, 0, 3));
  p.Parity.Bits = static_cast<TParityBits>(ranged("ParityBit", p.Parity.Bits, 0, 4));
  TComFlowControl& f = p.FlowControl;
  f.OutCTSFlow = ini.ReadBool(section, "OutCtsFlow", f.OutCTSFlow);
  f.OutDSRFlow = ini.ReadBool(section, "OutDsrFlow", f.OutDSRFlow);
  f.XonXoffOut = ini.ReadBool(section, "XonXoffOut", f.XonXoffOut);
  f.XonXoffIn = ini.ReadBool(section, "XonXoffIn", f.XonXoffIn);
  f.ControlRTS = static_cast<TRTSFlowControl>(ranged("ControlRts", f.ControlRTS, 0, 3));
  f.ControlDTR = static_cast<TDTRFlowControl>(ranged("ControlDtr", f.ControlDTR, 0, 2));
  if (wasOpen) Open();
  return true;
}

bool TCOM::SavePortSettings(const std::string& file, const std::string& section) {
  if (!FPort || file.empty()) return false;
  // Always as keys of the file's section: the readout and the foot-switch
  // port share one settings file, which a bare record would overwrite.
  TIniFile ini(file);
  const TComPort& p = *FPort;
  // The port and speed are written as the port object's own zero-based numbers, not as GetPort and
  // GetBaudRate report them, which is the form LoadPortSettings reads back.
  ini.WriteInteger(section, "Port", p.Port);
  ini.WriteInteger(section, "Speed", p.BaudRate);
  ini.WriteBool(section, "ParityCheck", p.Parity.Check);
  ini.WriteBool(section, "ParityReplace", p.Parity.Replace);
  ini.WriteInteger(section, "ParityReplaceChar", static_cast<unsigned char>(p.Parity.ReplaceChar));
  ini.WriteInteger(section, "ParityBit", p.Parity.Bits);
  ini.WriteInteger(section, "DataBits", p.DataBits);
  ini.WriteInteger(section, "StopBits", p.StopBits);
  ini.WriteBool(section, "OutDsrFlow", p.FlowControl.OutDSRFlow);
  ini.WriteBool(section, "OutCtsFlow", p.FlowControl.OutCTSFlow);
  ini.WriteBool(section, "XonXoffIn", p.FlowControl.XonXoffIn);
  ini.WriteBool(section, "XonXoffOut", p.FlowControl.XonXoffOut);
  ini.WriteInteger(section, "ControlRts", p.FlowControl.ControlRTS);
  ini.WriteInteger(section, "ControlDtr", p.FlowControl.ControlDTR);
  return true;
}

// ---- monitor ----

TRS232Monitor* TCOM::Monitor() {
  if (!FMonitor) FMonitor = std::make_unique<TRS232Monitor>(this);
  return FMonitor.get();
}

void TCOM::FreeMonitorDialog() { FMonitorDlg.reset(); }

bool TCOM::ShowMonitor() {
  if (!FMonitorDlg) {
    FMonitorDlg = std::make_unique<TRS232MonitorDlg>(Monitor());
    // Tested before the insert, so the routine is registered when the first window is made, and
    // again if the set has become empty since.
    if (PortsWithMonitor().empty()) qAddPostRoutine(FreeMonitorDialogs);
    PortsWithMonitor().insert(this);
  }
  FMonitorDlg->ShowMonitor();
  return true;
}

void TCOM::ClearInput() {
  FReadPos = FWritePos = FWaiting = FWraps = 0;
  FTxPos = 0;
  FRing[0] = 0;
  FTxRing[0] = 0;
  FSkipLine = false;
  FOverrunReported = false;
  // With nothing waiting, taken must equal stored, or later loss offsets would be wrong. The
  // running totals of received and dropped characters are kept.
  FTaken = FStored;
  FLosses.clear();
}

// The skip state is cleared as well, since the terminator it waited for is given up; the next
// character then starts a new reply. However many characters go, they count as one dropped reply.
int TCOM::DropIdleInput(unsigned idle_ms) {
  if (FWaiting == 0 || FReading || Elapsed(FLastReceived) < idle_ms) return 0;
  const int n = FWaiting;
  Drop(n);
  FSkipLine = false;
  ++FDroppedReplies;
  return n;
}

// Unlike ReadChar it does not look at FReading, so a line read that has set the flag can still
// take its characters.
char TCOM::TakeChar() {
  if (FWaiting == 0) return 0;
  char c;
  RingTake(&c, 1);
  return c;
}
