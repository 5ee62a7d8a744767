/*
 * Runs the platform's part of a session reset by calling into the modules that own the state.
 */
#include "platform/session/session.h"

#include "platform/ini/settingsfolder.h"
#include "platform/office/automation.h"
#include "platform/serial/comport.h"
#include "platform/ui/dialogs.h"

void ResetPlatformSession() {
  OfficeSettings() = TOfficeSettings{};
  ResetComPortMap();
  SetSettingsFolder(std::string());
  Dialogs();
}
