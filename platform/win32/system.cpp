/*
 * Supplies a tick count from the steady clock or a replaceable source, a thread sleep and the
 * focused widget.
 */
#include "platform/win32/system.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex gTickMutex;
TTickSource gTickSource;
}  // namespace

DWORD GetTickCount() {
  TTickSource source;
  {
    std::lock_guard<std::mutex> lock(gTickMutex);
    source = gTickSource;
  }
  // The copy is called after the lock is released, so a source may itself call SetTickCountSource
  // without deadlock.
  if (source) return source();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TTickSource SetTickCountSource(TTickSource source) {
  std::lock_guard<std::mutex> lock(gTickMutex);
  TTickSource old = std::move(gTickSource);
  gTickSource = std::move(source);
  return old;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

HWND GetFocus() {
  // A QCoreApplication alone has no widgets, so the cast must succeed before focusWidget is asked.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  return QApplication::focusWidget();
}
