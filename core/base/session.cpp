/*
 * Runs the core's two resets before handing on to the platform's.
 */
#include "core/base/session.h"

#include "core/draw/pens.h"
#include "core/base/progress.h"
#include "platform/session/session.h"

void ResetCoreSession() {
  InitSolidPens();
  ResetProgressRecord();
  ResetPlatformSession();
}
