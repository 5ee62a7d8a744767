/*
 * Collects serial traffic as lines and lets the user save it or send text by hand. Lines enter
 * through AddIncoming and AddOutgoing, which also set the line-end flags, drop the oldest line
 * past the limit and then call OnChanged. SendOutput reads the two outgoing flags, so observed
 * traffic can decide what a manual send appends. The saves build one byte string and pass it
 * through Save to WriteFile.
 */
#include "readout/rs232monitor.h"

#include <cstdio>
#include <unistd.h>

#include "platform/ui/dialogs.h"

namespace {
constexpr std::size_t kHistoryLimit = 5000;  // lines kept; the oldest go first
}

TRS232Monitor::TRS232Monitor(TMonitoredPort* port) : FPort(port) {}

TRS232Monitor::~TRS232Monitor() = default;

void TRS232Monitor::Changed() {
  if (OnChanged) OnChanged();
}

void TRS232Monitor::ClearHistory() {
  FHistory.clear();
  Changed();
}

void TRS232Monitor::AddIncoming(const char* text, int n) {
  // A zero or negative n gives an empty line, which is still added.
  std::string line(text, static_cast<std::size_t>(n > 0 ? n : 0));
  if (line.find('\r') != std::string::npos) CRIn = true;
  if (line.find('\n') != std::string::npos) LFIn = true;
  FHistory.push_back(std::move(line));
  if (FHistory.size() > kHistoryLimit) FHistory.erase(FHistory.begin());
  Changed();
}

void TRS232Monitor::AddOutgoing(const char* text, int n, bool ticks) {
  std::string line(text, static_cast<std::size_t>(n > 0 ? n : 0));
  if (ticks) {
    if (line.find('\r') != std::string::npos) CROut = true;
    if (line.find('\n') != std::string::npos) LFOut = true;
  }
  FHistory.push_back(">" + line);
  if (FHistory.size() > kHistoryLimit) FHistory.erase(FHistory.begin());
  Changed();
}

bool TRS232Monitor::WriteFile(const std::string& file, const std::string& bytes) {
  // The temporary file lies beside the target, so the rename stays within one file system; the
  // process id keeps two running programs apart.
  const std::string tmp = file + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show only here.
  if (f && std::fclose(f) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(tmp.c_str());
    MessageBox(nullptr, "Cannot write " + file, "RS232MonitorDlg", MB_OK | MB_ICONERROR);
  }
  return ok;
}

bool TRS232Monitor::Save(const std::string& bytes) {
  TSaveDialog dlg;
  dlg.FileName = "rs232io.txt";
  dlg.Filter = "Text(*.txt)|*.txt";
  if (!dlg.Execute()) return false;
  return WriteFile(dlg.FileName, bytes);
}

// The explicit length keeps NUL bytes, so the whole ring is saved.
bool TRS232Monitor::SaveInput() { return Save(std::string(FPort->ReceiveRing(), TMonitoredPort::kRingSize)); }
bool TRS232Monitor::SaveOutput() { return Save(std::string(FPort->TransmitRing(), TMonitoredPort::kRingSize)); }

bool TRS232Monitor::SaveHistory() {
  std::string text;
  for (const std::string& line : FHistory) text += line + "\n";
  return Save(text);
}

int TRS232Monitor::SendOutput(const std::string& text) {
  std::string out = text;
  if (CROut) out += '\r';
  if (LFOut) out += '\n';
  return FPort->SendString(out.c_str(), false, 60000);
}

void TRS232Monitor::SetVisible(bool on) {
  FVisible = on;
  Changed();
}

