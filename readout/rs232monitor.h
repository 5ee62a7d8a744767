#pragma once
// The state of the traffic monitor of one serial port: the history lines,
// the four CR/LF boxes, the saves and the manual send. The dialog
// (TRS232MonitorDlg) only shows it.
#include <functional>
#include <string>
#include <vector>

// What the monitor reads and sends through: its serial port.
class TMonitoredPort {
 public:
  static constexpr int kRingSize = 2048;
  virtual ~TMonitoredPort() = default;
  // The receive and transmit rings, kRingSize bytes each.
  virtual const char* ReceiveRing() const = 0;
  virtual const char* TransmitRing() const = 0;
  virtual int SendString(const char* text, bool wait, int timeout_ms) = 0;
};

class TRS232Monitor {
 public:
  explicit TRS232Monitor(TMonitoredPort* port);
  ~TRS232Monitor();
  TRS232Monitor(const TRS232Monitor&) = delete;
  TRS232Monitor& operator=(const TRS232Monitor&) = delete;

  TMonitoredPort* Port() const { return FPort; }
  const std::vector<std::string>& History() const { return FHistory; }
  void ClearHistory();

  // Traffic, added while the monitor is visible: received text as one line;
  // sent text as ">" and the text. Carriage returns and line feeds tick the
  // matching boxes (for sent characters only when ticks is true).
  void AddIncoming(const char* text, int n);
  void AddOutgoing(const char* text, int n, bool ticks);

  bool CROut = false, LFOut = false, CRIn = false, LFIn = false;

  // "SaveInput", "SaveOutput": the 2048 bytes of the receive ring or the
  // transmit history; "SaveHistory": the lines as text. Each asks for the
  // file first ("rs232io.txt"); false when cancelled or the write failed
  // (a failed write leaves the file as it was and is shown).
  bool SaveInput();
  bool SaveOutput();
  bool SaveHistory();
  bool WriteFile(const std::string& file, const std::string& bytes);

  // "Send": the text, then CR and LF as ticked, without waiting.
  int SendOutput(const std::string& text);

  bool Visible() const { return FVisible; }
  void SetVisible(bool on);

  // Called after every change, for the dialog to refresh.
  std::function<void()> OnChanged;

 private:
  bool Save(const std::string& bytes);
  void Changed();

  TMonitoredPort* FPort;
  std::vector<std::string> FHistory;
  bool FVisible = false;
};
