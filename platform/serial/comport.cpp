/*
 * Runs a serial port on top of QSerialPort, with line settings made directly through termios. Open
 * resolves the port index to a device path, sorts failures into reasons, then applies the
 * settings. Arriving bytes go from Qt's buffer through Fill and Decode into FInput, from which
 * Read takes them; ReadyRead keeps calling OnRxChar while the reader makes progress. A lost device
 * is only flagged at first and torn down later by FinishLost. Callbacks may destroy the component,
 * so code that goes on after one, or runs from the queue, first checks a shared copy of FAlive.
 */
#include "platform/serial/comport.h"

#include <QSerialPort>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/diag/diagnostics.h"
#include "platform/events/events.h"
#include "platform/ini/inifile.h"


namespace {

// Indexed by TBaudRate, so the order must match that enum: br9600 is 6 and kRates[6] is 9600.
const int kRates[brCount] = {110,   300,   600,   1200,  2400,  4800,  9600,
                             14400, 19200, 38400, 56000, 57600, 115200};

// Holds only the ports whose device was set explicitly. The map is shared by the whole process and
// has no lock.
std::map<int, std::string>& PortMap() {
  static std::map<int, std::string> map;
  return map;
}

// Keeps what the event loop reads ahead of the reader within reason; the
// rest waits in the kernel (and holds the peer back where flow control is on).
constexpr std::size_t kInputLimit = 65536;

// Number of set bits, used for parity: Ones(0x43) is 3. v must not be negative, as the right shift
// would then never reach zero.
int Ones(int v) {
  int n = 0;
  for (; v; v >>= 1) n += v & 1;
  return n;
}

}  // namespace

int BaudRateValue(int index) { return index >= 0 && index < brCount ? kRates[index] : 0; }

int BaudRateIndex(int rate) {
  for (int i = 0; i < brCount; ++i)
    if (kRates[i] == rate) return i;
  return -1;
}

std::string ComPortName(int index) { return "COM" + std::to_string(index + 1); }

std::string ComPortDevice(int index) {
  if (index < 0 || index >= kComPortCount) return "";
  auto it = PortMap().find(index);
  if (it != PortMap().end()) return it->second;
  return "/dev/ttyS" + std::to_string(index);
}

// An empty path removes the entry, which brings the default device back; an index out of range is
// ignored.
void SetComPortDevice(int index, const std::string& path) {
  if (index < 0 || index >= kComPortCount) return;
  if (path.empty()) PortMap().erase(index);
  else PortMap()[index] = path;
}

int LoadComPortMap(const std::string& iniFile, const std::string& section) {
  struct stat st;
  if (iniFile.empty() || ::stat(iniFile.c_str(), &st) != 0) return 0;
  TIniFile ini(iniFile);
  int n = 0;
  for (int i = 0; i < kComPortCount; ++i) {
    const std::string path = ini.ReadString(section, ComPortName(i), "");
    // Skipping leaves an entry set earlier in place, so loading adds to the current map. Call
    // ResetComPortMap first to start from the defaults.
    if (path.empty()) continue;
    // A path ends at a NUL for the system: the device checked and opened
    // would not be the one the settings name.
    if (path.find('\0') != std::string::npos) {
      DiagWrite(section + "/" + ComPortName(i) + ": a device path with a NUL character; " +
                ComPortDevice(i) + " kept");
      continue;
    }
    SetComPortDevice(i, path);
    ++n;
  }
  return n;
}

void ResetComPortMap() { PortMap().clear(); }

// Sets reason on every path, so callers need not initialise it. Only the last case uses the
// system's own error text.
std::string DescribeOpenFailure(const std::string& portName, const std::string& device, int err,
                                EComPort::TReason& reason) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      reason = EComPort::rMissing;
      return portName + ": the serial device " + device +
             " does not exist. Check that it is plugged in, or set the device of " + portName +
             " in the section [SerialPorts] of the settings file.";
    case EACCES:
    case EPERM:
      reason = EComPort::rPermission;
      return portName + ": no permission to open " + device +
             ". The user must be in the dialout group (sudo usermod -aG dialout <user>, then log in "
             "again).";
    case EBUSY:
      reason = EComPort::rBusy;
      return portName + ": " + device + " is busy: another program has it open.";
    default:
      reason = EComPort::rOther;
      return portName + ": " + device + " cannot be opened: " + std::strerror(err) + ".";
  }
}

// ---- TComPort ----

TComPort::TComPort() : FAlive(std::make_shared<bool>(true)) {}

// The flag is cleared first: queued calls and running delivery loops hold their own reference to
// it and can still read it once the object is gone. OnClose is not called from here.
TComPort::~TComPort() {
  *FAlive = false;
  if (FPort) {
    QObject::disconnect(FPort.get(), nullptr, nullptr, nullptr);
    FPort->close();
  }
}

bool TComPort::Connected() const { return FPort && FPort->isOpen() && !FLost; }

void TComPort::Open() {
  if (Connected()) return;
  // The device was lost but the queued cleanup has not run yet. It is finished here without a
  // report, and the queued call later finds FLost false and does nothing.
  if (FPort && FLost) FinishLost(false);
  const std::string name = ComPortName(Port);
  const std::string device = ComPortDevice(Port);
  EComPort::TReason reason = EComPort::rOther;
  if (device.empty())
    throw EComPort(name + " is not a serial port of this program (COM1 to COM" +
                       std::to_string(kComPortCount) + ").",
                   "", EComPort::rNotMapped);
  struct stat st;
  // stat and access run before Qt's open because their errno tells a missing device from a
  // forbidden one. Once both have passed, a permission error from Qt can be read as busy.
  if (::stat(device.c_str(), &st) != 0) {
    // errno is saved at once, since building the strings below may change it.
    const int err = errno;
    const std::string text = DescribeOpenFailure(name, device, err, reason);
    throw EComPort(text, device, reason);
  }
  if (::access(device.c_str(), R_OK | W_OK) != 0) {
    const int err = errno;
    const std::string text = DescribeOpenFailure(name, device, err, reason);
    throw EComPort(text, device, reason);
  }
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(QString::fromStdString(device));
  port->setReadBufferSize(static_cast<qint64>(kInputLimit));
  if (!port->open(QIODevice::ReadWrite)) {
    // EIO falls into the default case of DescribeOpenFailure and gives rOther, for which Qt's own
    // error text is used below.
    int err = EIO;
    switch (port->error()) {
      case QSerialPort::DeviceNotFoundError: err = ENOENT; break;
      // The device exists and may be opened by this user: someone holds it
      // (its lock file, or an exclusive open).
      case QSerialPort::PermissionError: err = EBUSY; break;
      default: break;
    }
    std::string text = DescribeOpenFailure(name, device, err, reason);
    if (reason == EComPort::rOther) {
      text = name + ": " + device + " cannot be opened: " + port->errorString().toStdString() + ".";
    }
    throw EComPort(text, device, reason);
  }
  // Until here the port was a local, so a throw above destroys it and leaves no half-open port in
  // FPort.
  FPort = std::move(port);
  FLost = false;
  FInput.clear();
  FMarkState = 0;
  QSerialPort* p = FPort.get();
  // The handlers capture this without a context object, so every path that drops the port
  // disconnects them before closing it.
  QObject::connect(p, &QSerialPort::readyRead, [this] { ReadyRead(); });
  QObject::connect(p, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
    // A resource error is taken as a loss straight away; read and write errors are first checked
    // against the device.
    if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError || e == QSerialPort::WriteError)
      CheckLost(e == QSerialPort::ResourceError);
  });
  // Settings go in before OnOpen, so a handler that writes at once already uses the right line
  // format.
  ApplySettings();
  if (OnOpen) OnOpen();
}

// Closing a port that is lost but not yet cleaned up calls neither OnClose nor OnLost, because the
// queued FinishLost then finds no port.
void TComPort::Close() {
  if (!FPort) return;
  const bool wasOpen = FPort->isOpen() && !FLost;
  QObject::disconnect(FPort.get(), nullptr, nullptr, nullptr);
  FPort->close();
  FPort.reset();
  FLost = false;
  FInput.clear();
  if (wasOpen && OnClose) OnClose();
}

void TComPort::CheckLost(bool certain) {
  if (!FPort || FLost) return;
  if (!certain) {
    pollfd pf{static_cast<int>(FPort->handle()), POLLIN, 0};
    // A zero timeout makes this a pure status check. Hang-up, error and invalid descriptor are
    // reported without being asked for; a failed or empty poll counts as not lost.
    if (::poll(&pf, 1, 0) <= 0 || !(pf.revents & (POLLHUP | POLLERR | POLLNVAL))) return;
  }
  // Closing here would pull the device from under Qt's own call that
  // reported the error; the port reads as closed from now on and is closed
  // from the event loop.
  FLost = true;
  std::shared_ptr<bool> alive = FAlive;
  if (!QueueToMainThread([this, alive] {
        if (*alive) FinishLost(true);
      }))
    FinishLost(true);
}

// Does nothing unless a loss is pending, so a late or repeated call is harmless. With report false
// neither the log nor the callbacks hear of it.
void TComPort::FinishLost(bool report) {
  if (!FPort || !FLost) return;
  const std::string text = ComPortName(Port) + ": the serial device " + ComPortDevice(Port) +
                           " stopped answering (unplugged or switched off).";
  QObject::disconnect(FPort.get(), nullptr, nullptr, nullptr);
  FPort->close();
  FPort.reset();
  FLost = false;
  FInput.clear();
  if (!report) return;
  DiagWrite(text);
  // OnClose may destroy this object, so the flag is held locally and checked before OnLost is
  // touched.
  std::shared_ptr<bool> alive = FAlive;
  if (OnClose) OnClose();
  if (*alive && OnLost) OnLost(text);
}

void TComPort::ApplySettings() {
  if (!Connected()) return;
  ApplyTermios();
}

// Starts from the device's current termios and changes only the bits named here. The masks are
// cleared first because the choices below are ORed in.
void TComPort::ApplyTermios() {
  const int fd = static_cast<int>(FPort->handle());
  struct termios t;
  if (::tcgetattr(fd, &t) != 0) return;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // A DataBits value outside the enum falls back to 8 bits.
  t.c_cflag |= sizes[DataBits >= dbFive && DataBits <= dbEight ? DataBits : dbEight];
  switch (Parity.Bits) {
    case prOdd: t.c_cflag |= PARENB | PARODD; break;
    case prEven: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case prMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case prSpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // Linux has no one and a half stop bits; two is what a UART gives for it.
  if (StopBits != sbOneStopBit) t.c_cflag |= CSTOPB;
  // CRTSCTS covers both directions, so asking for either CTS or RTS handshaking turns on both.
  if (FlowControl.OutCTSFlow || FlowControl.ControlRTS == rtsHandshake) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR | ISTRIP);
  if (FlowControl.XonXoffOut) t.c_iflag |= IXON;
  if (FlowControl.XonXoffIn) t.c_iflag |= IXOFF;
  // Characters with a parity error are marked, so a reply holding one can be refused.
  if (Parity.Bits != prNone) t.c_iflag |= INPCK | PARMRK;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) DiagWrite(ComPortName(Port) + ": line settings refused by " + DevicePath());
  FPort->setBaudRate(BaudRateValue(BaudRate));

  // tcsetattr reports success even if only some of the changes were made, so what the device
  // accepted is read back.
  struct termios back;
  FEmulateFraming = false;
  FMarkedParity = false;
  if (::tcgetattr(fd, &back) == 0) {
    // A pseudo-terminal keeps 8 bits and no parity whatever it is asked:
    // its 8-bit bytes then carry the character's bits and its parity bit.
    FEmulateFraming = (DataBits != dbEight && (back.c_cflag & CSIZE) == CS8) ||
                      (Parity.Bits != prNone && !(back.c_cflag & PARENB));
    FMarkedParity = (back.c_cflag & PARENB) && (back.c_iflag & PARMRK);
  }
  // Modem lines; a device without them (a pseudo-terminal) refuses quietly.
  FPort->setDataTerminalReady(FlowControl.ControlDTR != dtrDisable);
  // The exact opposite of the CRTSCTS condition above: with hardware flow control the driver moves
  // RTS itself.
  if (FlowControl.ControlRTS != rtsHandshake && !FlowControl.OutCTSFlow)
    FPort->setRequestToSend(FlowControl.ControlRTS != rtsDisable);
  FPort->clearError();
}

// Turns raw device bytes into characters in FInput. FMarkState is a member because a parity mark
// may be split between two calls. With marking on and 7 data bits, the bytes 41 FF 00 42 give
// 0x41, then kParityErrorChar in place of the damaged 0x42.
void TComPort::Decode(const char* data, int n) {
  auto error = [this] {
    ++FParityErrors;
    if (DataBits != dbEight) FInput.push_back(kParityErrorChar);
  };
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (FMarkedParity) {
      if (FMarkState == 0) {
        if (c == 0xFF) FMarkState = 1;
        else FInput.push_back(static_cast<char>(c));
      } else if (FMarkState == 1) {
        // The kernel doubles a genuine 0xFF so that it cannot be taken for the start of a mark;
        // the pair becomes one character.
        if (c == 0xFF) {
          FInput.push_back('\xFF');
          FMarkState = 0;
        } else if (c == 0) {
          FMarkState = 2;
        } else {
          // Not a valid mark, so both bytes are kept as data.
          FInput.push_back('\xFF');
          FInput.push_back(static_cast<char>(c));
          FMarkState = 0;
        }
      } else {
        error();
        FMarkState = 0;
      }
      continue;
    }
    if (FEmulateFraming && DataBits == dbSeven) {
      // Bit 7 is the parity bit here. With even parity 0x43 has three ones, so it must arrive as
      // 0xC3; a plain 0x43 counts as an error.
      const int bits = c & 0x7F;
      const bool p = c & 0x80;
      bool ok = true;
      switch (Parity.Bits) {
        case prEven: ok = ((Ones(bits) + p) % 2) == 0; break;
        case prOdd: ok = ((Ones(bits) + p) % 2) == 1; break;
        case prMark: ok = p; break;
        case prSpace: ok = !p; break;
        default: break;
      }
      if (ok) FInput.push_back(static_cast<char>(bits));
      else error();
      continue;
    }
    if (DataBits == dbSeven) FInput.push_back(static_cast<char>(c & 0x7F));
    else FInput.push_back(static_cast<char>(c));
  }
}

// Moves bytes from Qt's buffer only while FInput has room: with 65000 characters held, at most 536
// more are asked for. The rest stays in Qt's buffer, which has the same limit, and beyond that in
// the kernel.
void TComPort::Fill() {
  if (!Connected()) return;
  char chunk[4096];
  while (FInput.size() < kInputLimit && FPort->bytesAvailable() > 0) {
    const qint64 want = std::min<qint64>(sizeof chunk, static_cast<qint64>(kInputLimit - FInput.size()));
    const qint64 got = FPort->read(chunk, want);
    if (got <= 0) break;
    Decode(chunk, static_cast<int>(got));
  }
}

void TComPort::ReadyRead() {
  Fill();
  // Reached when a handler waits for input itself; the nested call only adds to FInput, so
  // handlers do not stack up.
  if (FDelivering) return;  // the outer delivery loop hands it on
  FDelivering = true;
  std::shared_ptr<bool> alive = FAlive;
  while (!FInput.empty() && OnRxChar) {
    const std::size_t before = FInput.size();
    // Passes everything waiting, not just what is new. If 10 are held and the handler reads 4, it
    // is called again with 6 plus whatever Fill adds.
    OnRxChar(static_cast<int>(before));
    // The handler destroyed the component, so not even FDelivering may be touched.
    if (!*alive) return;
    // Without this check a handler that reads nothing would be called forever. The characters stay
    // for a later Read or the next arrival.
    if (FInput.size() >= before) break;  // the reader takes no more now
    Fill();
  }
  FDelivering = false;
}

// Does not require an open port: characters already decoded can be read after a loss, until
// FinishLost clears them.
int TComPort::Read(char* buf, int count) {
  if (!buf || count <= 0) return 0;
  Fill();
  const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), FInput.size()));
  std::memcpy(buf, FInput.data(), static_cast<std::size_t>(n));
  FInput.erase(0, static_cast<std::size_t>(n));
  return n;
}

int TComPort::Write(const char* buf, int count) {
  if (!Connected() || !buf || count <= 0) return 0;
  const qint64 n = FPort->write(buf, count);
  if (n <= 0) return 0;
  FPort->flush();  // to the device now, not at the next turn of the loop
  return static_cast<int>(n);
}

int TComPort::WriteStr(const std::string& text) { return Write(text.data(), static_cast<int>(text.size())); }

// Bytes still in Qt's buffer are counted raw, so Read may return fewer: a three-byte parity mark
// becomes one character or none.
int TComPort::InputCount() const {
  if (!Connected()) return static_cast<int>(FInput.size());
  return static_cast<int>(FInput.size() + static_cast<std::size_t>(FPort->bytesAvailable()));
}

// Adds the bytes Qt still holds to those in the kernel's output queue; a device that cannot report
// its queue counts as 0 there.
int TComPort::OutputCount() const {
  if (!Connected()) return 0;
  int queued = 0;
  if (::ioctl(static_cast<int>(FPort->handle()), TIOCOUTQ, &queued) != 0) queued = 0;
  return static_cast<int>(FPort->bytesToWrite()) + queued;
}

// Characters already in FInput do not end the wait, so read those first. Pending output is flushed
// so that the request is out before its reply is awaited. A negative ms becomes 0, since Qt takes
// -1 as no time limit.
bool TComPort::WaitForInput(int ms) {
  if (!Connected()) return false;
  if (FPort->bytesToWrite() > 0) FPort->flush();
  return FPort->waitForReadyRead(ms < 0 ? 0 : ms);
}
