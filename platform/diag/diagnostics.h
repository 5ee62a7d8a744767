#pragma once
// The one sink for diagnostics that the system writes to the error stream
// (the perror-style texts of containers and matrices, device traces).
// Tests replace the sink to capture and inspect what was written.
#include <functional>
#include <string>
#include <vector>

using TDiagSink = std::function<void(const std::string& line)>;

// Installs a sink; an empty function restores the default (stderr).
// Returns the sink that was installed before.
TDiagSink SetDiagnosticsSink(TDiagSink sink);

// Writes one line (a line end is added by the default sink).
void DiagWrite(const std::string& line);

// perror semantics: "<text>: <strerror(errno)>" as one line. errno is kept.
void PError(const char* text);

// Collects every line written while it lives (restores the previous sink).
class TDiagCapture {
 public:
  TDiagCapture();
  ~TDiagCapture();
  TDiagCapture(const TDiagCapture&) = delete;
  TDiagCapture& operator=(const TDiagCapture&) = delete;
  const std::vector<std::string>& Lines() const { return FLines; }
  // Number of lines that begin with the given text.
  int Count(const std::string& prefix) const;
  void Clear() { FLines.clear(); }

 private:
  std::vector<std::string> FLines;
  TDiagSink FPrevious;
};
