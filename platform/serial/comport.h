#pragma once
// The serial port component the readout talks through, over QSerialPort.
// Port numbers name "COM1", "COM2" ...; each maps to a Linux device path
// (/dev/ttyS0, /dev/ttyUSB0, /dev/serial/by-id/...) through the port map,
// which the operator sets in the settings file (section "SerialPorts").
//
// Received data is delivered as OnRxChar (count) from the main thread's event
// loop, or from WaitForInput while a caller waits for a reply. Line settings
// are applied through termios when the port opens.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QSerialPort;

enum TBaudRate {
  br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000,
  br57600, br115200, brCount
};
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TSyncMethod { smThreadSync, smWindowSync, smNone };

// The rate of a TBaudRate index; 0 for an index outside the table.
int BaudRateValue(int index);
// The index of a rate, -1 when the rate is not one of the 13.
int BaudRateIndex(int rate);

// Ports COM1 .. COM8.
constexpr int kComPortCount = 8;

struct TComParity {
  TParityBits Bits = prNone;
  bool Check = false;
  bool Replace = false;
  char ReplaceChar = 0;
};

struct TComFlowControl {
  bool OutCTSFlow = false;
  bool OutDSRFlow = false;
  TDTRFlowControl ControlDTR = dtrDisable;
  TRTSFlowControl ControlRTS = rtsDisable;
  bool XonXoffOut = false;
  bool XonXoffIn = false;
};

// A port that could not be opened: Device is the path tried, Text says why.
class EComPort : public std::runtime_error {
 public:
  enum TReason { rNotMapped, rMissing, rPermission, rBusy, rOther };
  EComPort(const std::string& text, std::string device, TReason reason)
      : std::runtime_error(text), Device(std::move(device)), Reason(reason) {}
  std::string Device;
  TReason Reason;
};

// ---- the port map ----

// "COMn" (n = index + 1).
std::string ComPortName(int index);
// The device path of a port index; "" when the index is outside 0 .. 7.
// Without an entry of its own COMn is /dev/ttyS(n-1).
std::string ComPortDevice(int index);
void SetComPortDevice(int index, const std::string& path);
// Reads the keys "COM1" .. "COM8" of the section (paths; an empty value keeps
// the default; one holding a NUL is refused with a diagnostic and the port
// keeps its device). Missing file: nothing changes. Returns the number of
// entries read.
int LoadComPortMap(const std::string& iniFile, const std::string& section = "SerialPorts");
// Back to the defaults.
void ResetComPortMap();

// The operator's text for a failed open. err is the errno of the failed
// open or access check; busy is true when the device exists but another
// program holds it.
std::string DescribeOpenFailure(const std::string& portName, const std::string& device, int err,
                                EComPort::TReason& reason);

// ---- the component ----

class TComPort {
 public:
  TComPort();
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // Settings, applied when the port opens (and by ApplySettings while open).
  int Port = 0;  // 0 = COM1
  TBaudRate BaudRate = br9600;
  TStopBits StopBits = sbOneStopBit;
  TDataBits DataBits = dbEight;
  TComParity Parity;
  TComFlowControl FlowControl;
  TSyncMethod SyncMethod = smThreadSync;  // events always come on the main thread here

  // Opens the mapped device; throws EComPort naming device and reason.
  // Nothing when already connected.
  void Open();
  void Close();
  bool Connected() const;
  // Applies the settings to an open port.
  void ApplySettings();
  std::string DevicePath() const { return ComPortDevice(Port); }

  // Moves up to count received characters into buf; returns the number moved.
  int Read(char* buf, int count);
  // Returns the number written (queued to the device); 0 when closed or failed.
  int Write(const char* buf, int count);
  int WriteStr(const std::string& text);
  int InputCount() const;
  int OutputCount() const;
  // Waits up to ms for new input; what arrives is delivered as OnRxChar.
  // False when closed or nothing came.
  bool WaitForInput(int ms);

  // Characters received with a parity error. With 7 data bits each one
  // reaches the reader as kParityErrorChar, which no 7-bit character can be;
  // with 8 data bits it is dropped.
  static constexpr char kParityErrorChar = '\xFF';
  long ParityErrors() const { return FParityErrors; }

  // The settings dialog; applies what the operator chose. Returns true when accepted.
  bool ShowPropForm();

  std::function<void(int count)> OnRxChar;
  std::function<void()> OnTxEmpty;
  std::function<void()> OnOpen;
  std::function<void()> OnClose;
  // The device went away while open (unplugged, peer closed): the port is
  // closed by then. The text names the device.
  std::function<void(const std::string& text)> OnLost;

 private:
  void ReadyRead();
  void Fill();
  void Decode(const char* data, int n);
  void CheckLost(bool certain);
  void FinishLost(bool report);
  void ApplyTermios();

  std::unique_ptr<QSerialPort> FPort;
  std::string FInput;        // decoded, not yet read
  bool FEmulateFraming = false;  // the device carries 8-bit bytes only (a pseudo-terminal)
  bool FMarkedParity = false;    // the kernel marks parity errors (PARMRK)
  int FMarkState = 0;            // position inside a \377 \0 c mark
  long FParityErrors = 0;
  bool FDelivering = false;
  bool FLost = false;  // the device went away; closed from the event loop
  std::shared_ptr<bool> FAlive;
};
