#include "platform/win32/dllmodule.h"

#include "platform/ui/dialogs.h"

TDLLModule::TDLLModule(const std::string& fileName, const std::string& moduleName)
    : FFileName(fileName), FModuleName(moduleName) {}

TDLLModule::~TDLLModule() {
  if (FModule) FreeLibrary(FModule);
  FModule = nullptr;
}

bool TDLLModule::Open() {
  if (FModule) return true;
  if (!Load()) return false;
  return Resolve();
}

bool TDLLModule::Load() {
  if (FModule) return true;
  FModule = LoadLibrary(FFileName);
  if (!FModule) {
    // The caption names the file; the loader's reason says which shared
    // object was looked for and why it did not load.
    const std::string reason = GetLastErrorText();
    std::string text = "Load Library failed !";
    if (!reason.empty()) text += "\n" + reason;
    MessageBox(nullptr, text, FFileName, MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

FARPROC TDLLModule::Proc(const char* name) const {
  return FModule ? GetProcAddress(FModule, name) : nullptr;
}
