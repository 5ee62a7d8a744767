#include "readout/waits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

bool gQuitting = false;

// A loop of its own returns at once, and not through its own exit, when
// the application has been told to quit (quit() and exit() alike).
bool RunLoop(unsigned ms) {
  if (gQuitting) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return true;
  if (QCoreApplication::closingDown()) {
    gQuitting = true;
    return false;
  }
  constexpr int kOwnExit = 1;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(kOwnExit); });
  timer.start(static_cast<int>(ms));
  if (loop.exec() != kOwnExit) gQuitting = true;
  return !gQuitting;
}

}  // namespace

bool ReadoutPump() { return RunLoop(0); }
bool ReadoutWait(unsigned ms) { return RunLoop(ms); }
bool IsReadoutQuitting() { return gQuitting; }
void ResetReadoutQuitting() { gQuitting = false; }
