#pragma once
// Tick count, Sleep and the focused window.
#include <functional>

#include "platform/ui/dialogs.h"
#include "platform/win32/wintypes.h"

// Milliseconds of a monotonic clock, wrapping at 2^32 as on Win32; compare
// ticks by unsigned difference (GetTickCount() - start).
DWORD GetTickCount();

// Tests replace the clock; an empty function restores the steady clock.
// Returns the source that was installed before.
using TTickSource = std::function<DWORD()>;
TTickSource SetTickCountSource(TTickSource source);

void Sleep(DWORD milliseconds);

// The widget with keyboard focus; nullptr without a QApplication.
HWND GetFocus();
