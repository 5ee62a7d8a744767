#include "platform/session/session.h"

#include "platform/office/automation.h"
#include "platform/ui/dialogs.h"

void ResetPlatformSession() {
  OfficeSettings() = TOfficeSettings{};
  Dialogs();
}
