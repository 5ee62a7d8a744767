/*
 * Sends diagnostic lines to one replaceable sink, or to stderr when none is set, with a mutex
 * guarding both replacement and writing.
 */
#include "platform/diag/diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
std::mutex gSinkMutex;
TDiagSink gSink;
}  // namespace

TDiagSink SetDiagnosticsSink(TDiagSink sink) {
  std::lock_guard<std::mutex> lock(gSinkMutex);
  TDiagSink old = std::move(gSink);
  gSink = std::move(sink);
  return old;
}

void DiagWrite(const std::string& line) {
  // The lock is held while the sink runs, so lines from several threads do not interleave; a sink
  // must not call DiagWrite or SetDiagnosticsSink itself.
  std::lock_guard<std::mutex> lock(gSinkMutex);
  if (gSink) {
    gSink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void PError(const char* text) {
  // Read first, since the string work below may change errno.
  const int saved = errno;
  std::string line = text ? text : "";
  line += ": ";
  line += std::strerror(saved);
  DiagWrite(line);
  errno = saved;
}

TDiagCapture::TDiagCapture() {
  FPrevious = SetDiagnosticsSink([this](const std::string& line) { FLines.push_back(line); });
}

// Nested captures must end in reverse order, or an outdated sink is put back.
TDiagCapture::~TDiagCapture() { SetDiagnosticsSink(std::move(FPrevious)); }

int TDiagCapture::Count(const std::string& prefix) const {
  int n = 0;
  for (const auto& l : FLines)
    if (l.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}
