#pragma once
// The two SPC files, both in the SPC line form and both opened by the
// signature line "StaticProcessControl 5.0": the program file (.spr: the
// bindings, the features and the collected tests) and the data file (.spc:
// the SPC object as a data bank with a user record, a time range, a name
// and a number). Files are written to a temporary file renamed over the
// target when complete. A refused file (wrong signature, cut short, a count
// out of bounds) changes nothing in memory.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "spc/program.h"
#include "spc/users.h"

inline constexpr char SpcSignature[] = "StaticProcessControl 5.0";
inline constexpr char SpcProgramMarker[] = "Meskora程式";

// ---- program file ------------------------------------------------------------------

// 1 when written, 0 when the file cannot be written (error says why; a
// previous file stays as it was).
int WriteSpcProgramFile(const TSpcPrg& prg, const std::string& path, std::string* error = nullptr);
void WriteSpcProgram(std::ostream& os, const TSpcPrg& prg);
// Reads a program file into prg: the file's texts replace the SPC object's,
// its features, tests and codes are appended, its period is added to the
// program's and its codes' positions are moved by the old period. 1 when
// read; 0, with prg unchanged, when the file cannot be opened, does not
// start with the signature or is damaged.
int ReadSpcProgramFile(TSpcPrg& prg, const std::string& path, std::string* error = nullptr);
bool ReadSpcProgram(TSpcPrg& prg, std::string_view data, std::string* error = nullptr);
bool ReadSpcProgram(TSpcPrg& prg, std::istream& is, std::string* error = nullptr);

// ---- data file ---------------------------------------------------------------------

class TBnkFile {
 public:
  TBnkFile();
  virtual ~TBnkFile();
  TBnkFile(const TBnkFile&) = delete;
  TBnkFile& operator=(const TBnkFile&) = delete;

  int Number = 0;
  TMyTime FirstTime, LastTime;
  TMyUser User;
  std::string Name;
  bool Valid = false;

  virtual int Load(const std::string& path);
  virtual int Save(const std::string& path);
  virtual int IsValid() const { return Valid ? 1 : 0; }
  virtual bool HasSpcObj() const { return FSpcObj != nullptr; }
  // Drops an owned SPC object, makes a new empty one and owns it; with a
  // path, loads it. Returns IsValid.
  virtual bool NewSpcObj(int unused = 0, const std::string* path = nullptr);
  virtual TSpcTest* GetTest(int i);
  virtual TSpcObj* GetSpcObj();
  virtual TMyUser* GetUser();
  virtual TMyTime* GetFirstTime();
  virtual TMyTime* GetLastTime();
  // The first line (79 bytes at most) of "company.txt" in the working
  // folder; empty without the file.
  virtual std::string GetCompany();
  // Borrowed: the file object never deletes it.
  virtual void SetSpcObj(TSpcObj* obj);

  // Why the last Load or Save failed.
  const std::string& GetLastError() const { return FLastError; }

 protected:
  friend bool ReadSpcFileData(std::string_view data, TBnkFile& f, std::string* error);
  std::unique_ptr<TSpcObj> FOwned;
  TSpcObj* FSpcObj = nullptr;
  std::string FLastError;
};

class TSpcFile : public TBnkFile {
 public:
  explicit TSpcFile(const std::string* path = nullptr);
  int Load(const std::string& path) override;
  int Save(const std::string& path) override;
};

void WriteSpcFile(std::ostream& os, TBnkFile& f);
// Reads a data file's content into f. A refused file leaves f as it was
// (Valid false) and shows the format error box.
void ReadSpcFile(std::istream& is, TBnkFile& f);
// The same without the box: false and error when refused.
bool ReadSpcFileData(std::string_view data, TBnkFile& f, std::string* error = nullptr);
