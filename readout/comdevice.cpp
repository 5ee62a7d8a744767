// The line reads and the formatted send of the device classes.
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"
#include "readout/com.h"
#include "readout/waits.h"

namespace {

// Catches Escape key presses while a read pumps the event loop.
class TEscapeWatch : public QObject {
 public:
  // The filter sits on the application object, so it sees keys bound for any window, and it is in
  // place just while this object lives.
  TEscapeWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  ~TEscapeWatch() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }
  // Taking clears the press, so one Escape raises one question.
  bool Take() {
    const bool p = FPressed;
    FPressed = false;
    return p;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      FPressed = true;
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool FPressed = false;
};

bool AskCancel() {
  return MessageBox(nullptr, "ESC press ! Read Cancel !", "Cancel", MB_YESNO) == IDYES;
}

}  // namespace


// Reads and drops characters up to and including the wanted one. Each character restarts the idle
// time, so timeout_ms limits the silence, not the whole read.
bool TInputDevice::ReadUntilChar(char wanted, unsigned timeout_ms) {
  if (!DeviceOpen()) return false;
  TEscapeWatch esc;
  char last = 0;
  DWORD idle = GetTickCount();
  while (last != wanted && !FReadCancelled && !IsReadoutQuitting()) {
    if (Waiting() > 0) {
      last = TakeChar();
      idle = GetTickCount();
      continue;
    }
    PumpFor(10);
    if (esc.Take() && AskCancel()) break;
    // The second Waiting() catches a character that came in since the pass began; it is read
    // instead of raising the box.
    if (GetTickCount() - idle > timeout_ms && Waiting() == 0) {
      const int answer = MessageBox(nullptr, "通訊無回應 !\n終結通訊程式 ?", "錯誤",
                                    MB_ICONERROR | MB_ABORTRETRYIGNORE);
      if (answer == IDIGNORE) {
        // This method does not clear the flag again, and a call that finds it set reads nothing.
        FReadCancelled = true;
        break;
      }
      if (answer == IDABORT) {
        if (DeviceOpen()) SetState(0);
        break;
      }
      // Retry: go on reading; unless a character comes first, the
      // operator is asked again at once.
    }
  }
  return last == wanted;
}

bool TInputDevice::ScanfFromDevice(const char* format, ...) {
  // PumpFor runs the event loop, so a handler may call this method while a line is half read;
  // FReading turns that call away.
  if (!format || !DeviceOpen() || FReading) return false;
  FReading = 1;
  TEscapeWatch esc;
  std::string line;
  bool gotEnd = false;
  DWORD idle = GetTickCount();
  while (line.size() < 4096 && !IsReadoutQuitting()) {
    if (Waiting() > 0) {
      const char c = TakeChar();
      idle = GetTickCount();
      if (c == '\r') {
        gotEnd = true;
        break;
      }
      line.push_back(c);
      continue;
    }
    PumpFor(10);
    if (esc.Take() && AskCancel()) break;
    if (GetTickCount() - idle > 10000) break;
  }
  FReading = 0;
  va_list args;
  va_start(args, format);
  // The scan runs after a cancel or timeout too, so the arguments may be filled from a partial
  // line; the result tells just whether the carriage return came.
  std::vsscanf(line.c_str(), format, args);
  va_end(args);
  return gotEnd;
}

bool TOutputDevice::PrintfToDevice(const char* format, ...) {
  if (!format || !IsDeviceOpen()) return false;
  char buf[800];
  va_list args;
  va_start(args, format);
  // Text past 799 characters is cut, as the buffer keeps one for the terminator.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  SendString(buf, false, 60000);
  return true;
}
