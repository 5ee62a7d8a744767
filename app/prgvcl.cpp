/*
 * Wraps one macro file object and passes step access, loading and saving on to it. Open and SaveAs
 * work on the held object and put its header fields back after a failure, while OpenReplacing
 * reads into a second object and swaps it in.
 */
#include "app/prgvcl.h"

#include "geometry/vcl/solidobjdlgs.h"

TPrgVcl::TPrgVcl(TComponent* owner) : TComponent(owner), FFile(std::make_unique<TAutFile>()) {}

TPrgVcl::~TPrgVcl() = default;

void TPrgVcl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
}

void TPrgVcl::Report(const TAutFile& file) {
  ShowApplicationError(file.GetLastError().empty() ? "The macro file cannot be read or written"
                                                   : file.GetLastError());
}

int TPrgVcl::Open(const char* name) {
  // The file object names itself after the file before reading it.
  const std::string path = FFile->FilePath;
  if (FFile->Load(name) == 1) return 1;
  FFile->FilePath = path;
  Report(*FFile);
  return 0;
}

int TPrgVcl::OpenReplacing(const char* name) {
  auto fresh = std::make_unique<TAutFile>();
  // The path is copied so that a null name can still mean the last file.
  fresh->FilePath = FFile->FilePath;
  fresh->FormData = FFile->FormData;
  if (fresh->Load(name) != 1) {
    Report(*fresh);
    return 0;
  }
  fresh->Program.RunIndex = FFile->Program.RunIndex;
  FFile = std::move(fresh);
  return 1;
}

int TPrgVcl::SaveAs(const char* name) {
  const std::string path = FFile->FilePath, version = FFile->VersionText;
  if (FFile->Save(name) == 1) return 1;
  FFile->FilePath = path;
  FFile->VersionText = version;
  Report(*FFile);
  return 0;
}

int TPrgVcl::Add(TPrgCode* code) {
  if (!code) return 0;
  const int n = FFile->Program.Add(code);
  if (n == 0) delete code;
  return n;
}

void TPrgVcl::Flush() { FFile->Program.DeleteAll(); }

int TPrgVcl::Detach(int n) { return FFile->Program.Delete(n); }

TPrgCode* TPrgVcl::GetPrgCode(int n) { return FFile->Program.GetItem(n); }

TPrgCode* TPrgVcl::GetRunningPrgCode() {
  TProgram& prg = FFile->Program;
  // With 3 steps, index 3 becomes 0 when cycling and -1 otherwise. The new value is stored, so
  // GetIsRun turns false in the second case.
  if (prg.RunIndex >= prg.GetCount()) prg.RunIndex = FIsCycleRun ? 0 : -1;
  return prg.GetItem(prg.RunIndex);
}
