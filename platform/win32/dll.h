#pragma once
// LoadLibrary / GetProcAddress / FreeLibrary over dlopen. A Windows library
// name maps to a shared object: "NAME.DLL" -> "libname.so" (lower case),
// looked for beside the program first, then on the loader's path.
#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

struct TModuleHandle;
using HMODULE = TModuleHandle*;
using FARPROC = void (*)();

// Null when no candidate loads; the reason is in GetLastErrorText().
HMODULE LoadLibrary(const std::string& name);
// Null when the module has no such export.
FARPROC GetProcAddress(HMODULE module, const std::string& name);
BOOL FreeLibrary(HMODULE module);

// The text of the last failed load or look-up of this thread.
std::string GetLastErrorText();

// The shared-object file name for a library name ("IV4DLL95.DLL" ->
// "libiv4dll95.so"); a name with a folder keeps its folder, a ".so" name
// is used as it is.
std::string SharedObjectName(const std::string& name);

// Folders searched before the loader's path; empty (the default) means the
// program's own folder. Tests point it elsewhere.
void SetLibrarySearchPath(std::vector<std::string> folders);
std::vector<std::string> LibrarySearchPath();
