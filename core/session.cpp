/*
 * Puts pens and progress back first, then resets the platform layer beneath.
 */
#include "core/session.h"

#include "core/pens.h"
#include "core/progress.h"
#include "platform/session/session.h"

void ResetCoreSession() {
  InitSolidPens();
  ResetProgressRecord();
  ResetPlatformSession();
}
