#pragma once
// A binding to a device kit that is loaded by file name when a device first
// needs it. Subclasses look up their entry points in Resolve; the library
// stays loaded until the binding is destroyed.
#include <string>

#include "platform/win32/dll.h"

class TDLLModule {
 public:
  TDLLModule(const std::string& fileName, const std::string& moduleName);
  virtual ~TDLLModule();
  TDLLModule(const TDLLModule&) = delete;
  TDLLModule& operator=(const TDLLModule&) = delete;

  // Loads (once) and resolves (once per object); false when the library
  // does not load, else what Resolve gives.
  virtual bool Open();
  // Looks up the subclass's entry points in the loaded library.
  virtual bool Resolve() = 0;
  // Loads the library; a failure shows "Load Library failed !" with the file
  // name as caption (and the loader's reason in the text) and returns false.
  virtual bool Load();

  const std::string& GetFileName() const { return FFileName; }
  const std::string& GetModuleName() const { return FModuleName; }
  bool IsLoaded() const { return FModule != nullptr; }

 protected:
  // The entry point by name, null when the library lacks it (or none is
  // loaded). Subclasses cast it to the entry's type.
  FARPROC Proc(const char* name) const;
  template <class F>
  void Bind(F& entry, const char* name) const {
    entry = reinterpret_cast<F>(Proc(name));
  }

  HMODULE FModule = nullptr;

 private:
  std::string FFileName;
  std::string FModuleName;
};
