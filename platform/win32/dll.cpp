/*
 * Turns a Windows library name into a shared-object file name and tries it with dlopen, folder by
 * folder. SharedObjectName builds the name, LibrarySearchPath supplies the folders, and
 * LoadLibrary returns the first handle that opens. The search path is shared by threads under a
 * mutex, while the error text is kept per thread. A successful call leaves an earlier error text
 * in place, so read it only after a failure.
 */
#include "platform/win32/dll.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

namespace {

std::mutex gPathMutex;
std::vector<std::string> gSearchPath;
thread_local std::string gLastError;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Only s is lowered, so tail must be passed in lower case.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

std::string ProgramFolder() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  // readlink writes no terminator; its return value is the only length of the path.
  buf.resize(static_cast<std::size_t>(n));
  const std::size_t slash = buf.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : buf.substr(0, slash));
}

std::string DlError() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}

}  // namespace

std::string SharedObjectName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (EndsWithNoCase(file, ".so")) return name;
  if (EndsWithNoCase(file, ".dll")) file.resize(file.size() - 4);
  // Only the file part is lowered: "Kits/ABC.DLL" gives "Kits/libabc.so".
  return folder + "lib" + Lower(file) + ".so";
}

void SetLibrarySearchPath(std::vector<std::string> folders) {
  std::lock_guard<std::mutex> lock(gPathMutex);
  gSearchPath = std::move(folders);
}

std::vector<std::string> LibrarySearchPath() {
  {
    std::lock_guard<std::mutex> lock(gPathMutex);
    if (!gSearchPath.empty()) return gSearchPath;
  }
  return {ProgramFolder()};
}

HMODULE LoadLibrary(const std::string& name) {
  const std::string file = SharedObjectName(name);
  std::vector<std::string> candidates;
  if (file.find('/') != std::string::npos) {
    candidates.push_back(file);
  } else {
    for (const auto& folder : LibrarySearchPath()) candidates.push_back(folder + "/" + file);
    // Without a slash in the name, dlopen searches its own path, so this comes after the folders.
    candidates.push_back(file);  // the loader's own search
  }
  std::string errors;
  for (const auto& c : candidates) {
    if (void* h = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL)) return static_cast<HMODULE>(h);
    if (!errors.empty()) errors += "; ";
    errors += DlError();
  }
  gLastError = "LoadLibrary " + name + ": " + errors;
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const std::string& name) {
  if (!module) {
    gLastError = "GetProcAddress " + name + ": no module";
    return nullptr;
  }
  // Clears any older error, so that the text read after dlsym belongs to this look-up.
  dlerror();
  void* p = dlsym(static_cast<void*>(module), name.c_str());
  if (!p) {
    gLastError = "GetProcAddress " + name + ": " + DlError();
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  if (dlclose(static_cast<void*>(module)) != 0) {
    gLastError = "FreeLibrary: " + DlError();
    return FALSE;
  }
  return TRUE;
}

std::string GetLastErrorText() { return gLastError; }
