#pragma once
// The serial port object of the readout: a TComPort with a 2048-character
// receive ring, the reads and writes the readout protocols use, the line
// parameters of a readout kind, the port settings in the settings file, the
// traffic monitor and the readout's two traffic closures.
//
// Everything runs on the main thread. Waits pump the event loop, so timers
// and port events run inside them; a nested call of the same wait on the
// same port answers 0 at once.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/serial/comport.h"
#include "readout/rs232monitor.h"

class TRS232Monitor;
class TRS232MonitorDlg;

class TInputDevice {
 public:
  virtual ~TInputDevice() = default;
  virtual char ReadChar() { return 0; }
  virtual int ReadBlock(char* /*buf*/, int /*count*/, bool /*wait*/) { return 0; }
  // Reads until the wanted character, the read-cancel flag or the operator
  // ends it (Escape, or the no-answer box after timeout_ms without a
  // character). True when the last character read is the wanted one.
  virtual bool ReadUntilChar(char wanted, unsigned timeout_ms);
  // One line up to a carriage return (10000 ms without a character ends
  // it), scanned with the format; true when the carriage return came.
  virtual bool ScanfFromDevice(const char* format, ...);
  virtual int GetState() { return 0; }
  virtual int SetState(int /*v*/) { return 0; }
  // Set when the operator answers the no-answer box with Ignore: this
  // device's line reads end at once from then on, until it is opened again.
  bool IsReadCancelled() const { return FReadCancelled; }
  void SetReadCancelled(bool on) { FReadCancelled = on; }

 protected:
  // What ReadUntilChar and ScanfFromDevice need of a device: open, the
  // characters waiting, take one (also while reading), let events run.
  virtual bool DeviceOpen() { return false; }
  virtual int Waiting() { return 0; }
  virtual char TakeChar() { return 0; }
  virtual void PumpFor(int /*ms*/) {}
  int FReading = 0;
  bool FReadCancelled = false;
};

class TOutputDevice {
 public:
  virtual ~TOutputDevice() = default;
  virtual char SendChar(char /*c*/, bool /*wait*/, int /*timeout_ms*/) { return 0; }
  virtual int SendString(const char* /*text*/, bool /*wait*/, int /*timeout_ms*/) { return 0; }
  // Formats into 800 characters at most and sends them without waiting.
  virtual bool PrintfToDevice(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual bool IsDeviceOpen() { return false; }
};

class TIODevice : public TInputDevice, public TOutputDevice {
 public:
  int GetState() override { return FState; }
  int SetState(int v) override {
    const int old = FState;
    FState = v;
    return old;
  }
  virtual bool Open() { return false; }
  virtual bool Close() { return false; }

 protected:
  int FState = 0;
};

class TCOM : public TIODevice, public TMonitoredPort {
 public:
  static constexpr int kRingSize = 2048;

  // With no port it creates and owns one; else it attaches the given one.
  explicit TCOM(TComPort* port = nullptr);
  ~TCOM() override;
  TCOM(const TCOM&) = delete;
  TCOM& operator=(const TCOM&) = delete;

  void Attach(TComPort* port, bool owns);
  TComPort* Port() const { return FPort; }

  bool IsOpen() const;
  int GetState() override { return IsOpen(); }
  bool IsDeviceOpen() override { return IsOpen(); }
  // Throws EComPort when the device cannot be opened (the port stays closed).
  bool Open() override;
  bool Close() override;
  bool ShowSetupDialog();

  int GetCount() const { return FWaiting; }
  // Characters ever received (a waiting send ends once this moves).
  unsigned long ReceivedCount() const { return FReceived; }
  bool IsBlockWaiting() const { return FBlockWaiting; }

  char ReadChar() override;
  bool PeekChar(int i, char* out) const;
  // 1-based place of the first waiting character of set[0], else of set[1] ... ; 0 when none.
  int FindAnyOf(const char* set, int n) const;
  // Moves up to n characters; buf holds n + 1 (a NUL follows).
  int ReadChars(char* buf, int n);
  // One reply up to and including the first terminator found (terminators
  // tried in order), into buf of size bytes (NUL-terminated). A reply that
  // cannot fit is dropped whole, up to and including its terminator, and
  // counted; so is a reply holding a character received with a parity error,
  // and one that characters lost to a full ring cut in two (or whose start
  // was lost): the next reply after it is whole again.
  int ReadReply(char* buf, int size, const char* terminators, int n, int timeout_ms);
  // A frame of len characters starting at the marker; buf holds len + 1. A
  // frame that characters lost to a full ring cut in two is dropped, and the
  // search goes on at the next marker.
  int WaitReply(char* buf, int len, char marker, int timeout_ms);
  // Exactly count characters or none; buf holds count + 1. A block cut by
  // lost characters is dropped (0).
  int ReadBlock(char* buf, int count, bool wait) override;

  char SendChar(char c, bool wait, int timeout_ms) override;
  int SendString(const char* text, bool wait, int timeout_ms) override;

  bool SetParams(int port, int baud, int parity, int stop, int handshake, int databits);
  int GetPort() const;
  int GetBaudRate() const;
  int GetParityCode() const;
  int GetStopBits() const;
  int GetHandshake() const;
  int GetDataBits() const;

  bool LoadPortSettings(const std::string& file, const std::string& section);
  // Throws EIniFileException when the file cannot be written.
  bool SavePortSettings(const std::string& file, const std::string& section);

  // The traffic monitor, made on first use, and its window (made when first
  // shown; needs the widget application).
  TRS232Monitor* Monitor();
  bool ShowMonitor();
  // Closes and frees the monitor window (done with the application).
  void FreeMonitorDialog();
  TRS232MonitorDlg* MonitorDialog() const { return FMonitorDlg.get(); }

  void ClearInput();
  // Ends every wait of this port at once and keeps them from starting, until
  // the port is opened again (a connect given up, the link going off).
  void AbortWaits() { FAbort = true; }
  // Drops what waits when no character has come for idle_ms: the rest of a
  // reply that will never be whole. Returns the characters dropped.
  int DropIdleInput(unsigned idle_ms);

  // Received characters that found the ring full, and replies dropped
  // because they did not fit the reader's buffer or held a parity error.
  long DroppedCount() const { return FDropped; }
  long DroppedReplies() const { return FDroppedReplies; }

  // The readout's closures: received count, and sent.
  std::function<void(int count)> OnRx;
  std::function<void()> OnTx;
  // The device went away while open; the port is closed by then.
  std::function<void(const std::string& text)> OnLost;

  // The rings, as the monitor saves them.
  const char* ReceiveRing() const override { return FRing; }
  const char* TransmitRing() const override { return FTxRing; }

 protected:
  bool DeviceOpen() override { return IsOpen(); }
  int Waiting() override { return FWaiting; }
  char TakeChar() override;
  void PumpFor(int ms) override { Pump(ms); }

 private:
  void Receive(int count);
  void RingTake(char* buf, int n);
  void Drop(int n);
  // Where characters were lost to a full ring, counted from the read
  // position: whether a loss lies strictly between offsets from and to, and
  // whether the waiting data starts right after a loss whose last lost
  // character is not one of the n terminators.
  bool LossInside(int from, int to) const;
  bool StartsAfterLoss(const char* terminators, int n) const;
  void ForgetPassedLosses();
  void AfterRead(int count);
  void AfterSend(const char* text, int n, bool wait, int timeout_ms, bool isString);
  void Pump(int ms);
  // A wait ends early: aborted, the application quitting, the port closed.
  bool WaitsEnded() const;

  TComPort* FPort = nullptr;
  bool FOwnsPort = false;
  std::function<void(int)> FSavedRx;
  std::function<void()> FSavedTxEmpty, FSavedOpen, FSavedClose;
  std::unique_ptr<TRS232Monitor> FMonitor;
  std::unique_ptr<TRS232MonitorDlg> FMonitorDlg;  // goes before the monitor it shows

  char FRing[kRingSize + 1] = {};
  char FScratch[kRingSize + 1] = {};
  int FReadPos = 0, FWritePos = 0, FWaiting = 0, FWraps = 0;
  char FTxRing[kRingSize + 1] = {};
  int FTxPos = 0;
  bool FBlockWaiting = false;
  bool FAbort = false;
  // One of each per port: a nested call of the same operation on this port
  // (from inside one of its waits) answers 0.
  bool FReplyBusy = false, FFrameBusy = false, FSendCharBusy = false, FSendStringBusy = false;
  bool FSkipLine = false;  // inside a reply that did not fit: drop up to its terminator
  long FDropped = 0, FDroppedReplies = 0;
  bool FOverrunReported = false;
  unsigned long FReceived = 0;  // characters ever received, for the waiting sends
  uint32_t FLastReceived = 0;   // tick count of the last character received
  // Characters ever put into the ring and ever taken from it; a loss is the
  // stored count at which received characters found the ring full.
  struct TLoss {
    uint64_t At;
    char Last;  // the last character lost there
  };
  uint64_t FStored = 0, FTaken = 0;
  std::deque<TLoss> FLosses;
};

// Spins on the tick count for ms milliseconds without pumping; returns the time spent.
unsigned BusyWaitMs(unsigned ms);
