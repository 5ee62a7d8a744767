#pragma once
// TPrgVcl: the component that holds the macro program. It owns one macro
// file object (the file header and the TProgram of steps), gives access to
// the steps, keeps the replay position and the cycle flag, and opens and
// saves ".aut" files.
//
// A file that cannot be read or written is reported through the dialog
// service (a stop box with the reason) and leaves the program, its header
// and its file name as they were.
#include <memory>

#include "geometry/document/docfiles.h"
#include "platform/component/component.h"

class TPrgVcl : public TComponent {
 public:
  explicit TPrgVcl(TComponent* owner);
  ~TPrgVcl() override;

  // Appends the steps of the named file behind those held (the caller
  // empties the program first and refreshes the list after); a null name
  // reads the last file again. 1 when read, else 0 (reported, nothing
  // appended).
  int Open(const char* name);
  // Reads the named file into a fresh program that replaces the held one
  // only when the whole file was read: 1. Else 0, reported, and the held
  // program is untouched. This is the safe form of Flush followed by Open.
  // The run index carries over, as it does across Flush and Open.
  int OpenReplacing(const char* name);
  // Writes the program to the named file (null: the last file); the file
  // is replaced only when written whole. 1, or 0 (reported).
  int SaveAs(const char* name);

  TProgram* GetPrg() { return &FFile->Program; }
  TAutFile* GetFile() { return FFile.get(); }

  // Appends the step and takes it over; returns the new count. 0 for a null
  // step (nothing appended) or when the list could not grow (the step is
  // then deleted), so a caller never keeps a step it has handed over.
  int Add(TPrgCode* code);
  // Deletes every step; the run index stays.
  void Flush();
  // Deletes step n: the new count, or -1 outside the list.
  int Detach(int n);
  // Step n; null when n is negative or not below ItemNo.
  TPrgCode* GetPrgCode(int n);
  // The step to replay: once RunIndex is at or past the end it becomes 0
  // when cycling, else -1; then the step at RunIndex (null at -1).
  TPrgCode* GetRunningPrgCode();

  int GetRunIndex() const { return FFile->Program.RunIndex; }
  void SetRunIndex(int index) { FFile->Program.RunIndex = index; }
  int GetItemNo() const { return FFile->Program.GetCount(); }
  bool GetIsRun() const { return GetRunIndex() != -1; }
  bool GetIsCycleRun() const { return FIsCycleRun; }
  void SetIsCycleRun(bool cycle) { FIsCycleRun = cycle; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // Reports a failed read or write of the file object.
  void Report(const TAutFile& file);
  std::unique_ptr<TAutFile> FFile;
  bool FIsCycleRun = false;
};
