/*
 * Reads and writes the SPC program file and the SPC data file. Writing builds the whole text in
 * memory and touches the target only when that succeeded. Reading checks the signature, fills
 * local copies and assigns them to the program or bank after the last check, which is why a
 * refused file leaves their content alone. The write and read functions must keep the same order
 * of lines. TBnkFile reaches its SPC object through FSpcObj, which points either at the object in
 * FOwned or at one that belongs to the caller; GetSpcObj creates an owned one when there is none.
 */
#include "spc/spcfiles.h"

#include <climits>
#include <filesystem>
#include <istream>
#include <sstream>

#include "platform/strings/strings.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/fileio.h"
#include "platform/win32/system.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Turns an exception from the file layer into false and a text, so that callers work with return
// values alone. error may be null.
bool WriteReplacing(const std::string& path, const std::string& data, std::string* error) {
  try {
    WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

bool ReadFileBytes(const std::string& path, std::string& data, std::string* error) {
  try {
    const auto bytes = ReadWholeFile(path, MaxSpcFileBytes);
    data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

// The signature line; false (and a failure in the reader) when it differs.
bool ReadSignature(TSpcLineReader& in, int limit) {
  std::string line;
  if (!in.RawLine(line, limit)) return false;
  if (line != SpcSignature) {
    in.Fail("the file does not start with \"" + std::string(SpcSignature) + "\"");
    return false;
  }
  return true;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

// ---- program file ------------------------------------------------------------------

void WriteSpcProgram(std::ostream& os, const TSpcPrg& prg) {
  WriteTextLine(os, SpcSignature);
  // The user and the two time records are fixed fillers. ReadSpcProgram reads them into locals and
  // drops them, but their lines must be there to keep the order.
  WriteUserRecord(os, TMyUser("guest", std::string(), std::string()));
  WriteTimeRecord(os, TMyTime());
  WriteTimeRecord(os, TMyTime());
  WriteTextLine(os, SpcProgramMarker);
  WriteSpcObjRecord(os, prg.SpcObj);
  WriteIntLine(os, prg.Period);
  WriteIntLine(os, prg.GetCount());
  for (int i = 0; i < prg.GetCount(); ++i) WriteIntLine(os, prg.At(i).GetValue());
}

int WriteSpcProgramFile(const TSpcPrg& prg, const std::string& path, std::string* error) {
  TWaitCursor wait;
  std::ostringstream os(std::ios::binary);
  WriteSpcProgram(os, prg);
  // A failure while building the text ends here, before the target file is touched.
  if (!os) {
    SetError(error, "The SPC program cannot be written to " + Quoted(path));
    return 0;
  }
  return WriteReplacing(path, os.str(), error) ? 1 : 0;
}

bool ReadSpcProgram(TSpcPrg& prg, std::string_view data, std::string* error) {
  TSpcLineReader in(data);
  if (!ReadSignature(in, 80)) {
    SetError(error, in.Error());
    return false;
  }
  TWaitCursor wait;
  TMyUser user;
  ReadUserRecord(in, user);
  TMyTime first, last;
  ReadTimeRecord(in, first);
  ReadTimeRecord(in, last);
  in.Text(80);  // the marker line; any text is taken
  // Everything is appended to this copy and prg is assigned once at the end, so an early return
  // leaves it unchanged.
  TSpcPrg next(prg);
  ReadSpcObjRecord(in, next.SpcObj);
  // Code i, feature i and test i belong together: the file's own counts of
  // the three must agree.
  const int features = next.SpcObj.Features.GetCount() - prg.SpcObj.Features.GetCount();
  // next began as a copy of prg, so the growth is what the file brought: going from 3 tests to 5
  // means 2 in the file.
  const int tests = next.SpcObj.Tests.GetCount() - prg.SpcObj.Tests.GetCount();
  if (in.Ok() && features != tests)
    in.Fail("the file holds " + std::to_string(features) + " features but " + std::to_string(tests) + " tests");
  const int p = in.StrictInt(256, "period");
  const int base = prg.Period;
  if (in.Ok() && p < 0) in.Fail("the period is negative");
  // Widened to long long because base + p could overflow an int before the comparison.
  if (in.Ok() && static_cast<long long>(base) + p > INT_MAX) in.Fail("the period is too large");
  const int n = in.Count(256, MaxSpcListItems, 2, "code");
  if (in.Ok() && n != features)
    in.Fail("the file holds " + std::to_string(n) + " codes for " + std::to_string(features) + " features");
  for (int i = 0; i < n && in.Ok(); ++i) {
    TSpcCode code(in.StrictInt(80, "code"));
    // Moves the file's positions behind those of the program. With an old period of 4 and a file
    // period of 3, position 1 becomes 5 and the new period is 7. A program with period 0 takes the
    // codes as they are.
    if (base != 0) {
      const int obj = code.GetObj() + base;
      // SetObj casts the position to short, so a larger sum would be stored as a different
      // position.
      if (obj > SHRT_MAX) {
        in.Fail("a code's object position does not fit");
        break;
      }
      code.SetObj(obj);
    }
    if (in.Ok()) next.Add(code);
  }
  if (in.Ok() && !in.AtEnd()) in.Fail("the file goes on after its last code");
  if (!in.Ok()) {
    SetError(error, in.Error());
    return false;
  }
  next.Period = base + p;
  prg = next;
  return true;
}

bool ReadSpcProgram(TSpcPrg& prg, std::istream& is, std::string* error) {
  std::string data;
  if (!ReadStreamBytes(is, data, MaxSpcFileBytes)) {
    SetError(error, "The SPC program cannot be read");
    return false;
  }
  return ReadSpcProgram(prg, data, error);
}

int ReadSpcProgramFile(TSpcPrg& prg, const std::string& path, std::string* error) {
  std::string data, why;
  if (!ReadFileBytes(path, data, error)) return 0;
  // The reason is collected in why and wrapped with the path; a file that cannot be opened keeps
  // the message from ReadFileBytes.
  if (!ReadSpcProgram(prg, data, &why)) {
    SetError(error, "File " + Quoted(path) + " is not an SPC program or is damaged (" + why + ")");
    return 0;
  }
  return 1;
}

// ---- data file ---------------------------------------------------------------------

TBnkFile::TBnkFile() : User("guest", std::string(), std::string()) {}
TBnkFile::~TBnkFile() = default;

// The base class knows no file format, so Load and Save give 0 here; TSpcFile overrides both.
int TBnkFile::Load(const std::string&) { return 0; }
int TBnkFile::Save(const std::string&) { return 0; }

// Replacing FOwned deletes an object owned before, while a borrowed one is merely let go. The new
// object is empty when Load runs, which matters because reading appends. Without a path Valid is
// not touched.
bool TBnkFile::NewSpcObj(int, const std::string* path) {
  FOwned = std::make_unique<TSpcObj>();
  FSpcObj = FOwned.get();
  if (path) Load(*path);
  return IsValid() != 0;
}

// Unlike GetSpcObj this creates nothing: without an object, or with i outside the list, it gives
// null.
TSpcTest* TBnkFile::GetTest(int i) {
  if (!FSpcObj || i < 0 || i >= FSpcObj->Tests.GetCount()) return nullptr;
  return &FSpcObj->Tests.At(i);
}

TSpcObj* TBnkFile::GetSpcObj() {
  if (!FSpcObj) NewSpcObj(0, nullptr);
  return FSpcObj;
}

TMyUser* TBnkFile::GetUser() {
  // Called for its side effect: an SPC object exists afterwards, although User does not depend on
  // it. The two time getters do the same.
  GetSpcObj();
  return &User;
}

TMyTime* TBnkFile::GetFirstTime() {
  GetSpcObj();
  return &FirstTime;
}

TMyTime* TBnkFile::GetLastTime() {
  GetSpcObj();
  return &LastTime;
}

std::string TBnkFile::GetCompany() {
  GetSpcObj();
  const std::string path = (std::filesystem::path(SpcWorkDir()) / "company.txt").string();
  std::string data;
  if (!ReadFileBytes(path, data, nullptr) || data.empty()) return {};
  TSpcLineReader in(data, false);
  return in.Text(80);
}

void TBnkFile::SetSpcObj(TSpcObj* obj) {
  // Setting the object already held must do nothing: if it is owned, the reset below would delete
  // it and leave FSpcObj dangling.
  if (obj == FSpcObj) return;
  FOwned.reset();
  FSpcObj = obj;
}

TSpcFile::TSpcFile(const std::string* path) {
  // The virtual Load called by NewSpcObj reaches TSpcFile::Load, because the base part is complete
  // when this body runs. From the constructor of TBnkFile it would reach the version that only
  // returns 0.
  if (path) NewSpcObj(0, path);
}

void WriteSpcFile(std::ostream& os, TBnkFile& f) {
  TWaitCursor wait;
  WriteTextLine(os, SpcSignature);
  WriteUserRecord(os, f.User);
  WriteTimeRecord(os, f.FirstTime);
  WriteTimeRecord(os, f.LastTime);
  WriteTextLine(os, f.Name + "," + std::to_string(f.Number));
  WriteSpcObjRecord(os, *f.GetSpcObj());
}

bool ReadSpcFileData(std::string_view data, TBnkFile& f, std::string* error) {
  // Valid is cleared first and set only after the last assignment, so a refusal at any point
  // leaves it false.
  f.Valid = false;
  TSpcLineReader in(data);
  if (!ReadSignature(in, 256)) {
    SetError(error, in.Error());
    return false;
  }
  TWaitCursor wait;
  TMyUser user = f.User;
  ReadUserRecord(in, user);
  TMyTime first, last;
  // Read to step past them; the range is worked out anew from the samples once the file is
  // accepted.
  ReadTimeRecord(in, first);
  ReadTimeRecord(in, last);
  const std::string line = in.Text(80);
  std::string name = f.Name;
  int number = f.Number;
  // "Bank,7" gives the name Bank and the number 7. An empty line keeps the present name and
  // number, and a line without a comma replaces the name only.
  if (!line.empty()) {
    const std::size_t comma = line.find(',');
    name = line.substr(0, comma);
    if (comma != std::string::npos) number = SpcTextToInt(std::string_view(line).substr(comma + 1));
  }
  // Starts from the present object, since the features and tests of the file are appended to it.
  TSpcObj obj = f.FSpcObj ? *f.FSpcObj : TSpcObj();
  const int features0 = obj.Features.GetCount(), tests0 = obj.Tests.GetCount();
  ReadSpcObjRecord(in, obj);
  if (in.Ok() && obj.Features.GetCount() - features0 != obj.Tests.GetCount() - tests0)
    in.Fail("the file holds " + std::to_string(obj.Features.GetCount() - features0) + " features but " +
            std::to_string(obj.Tests.GetCount() - tests0) + " tests");
  if (in.Ok() && !in.AtEnd()) in.Fail("the file goes on after its last test");
  if (!in.Ok()) {
    SetError(error, in.Error());
    return false;
  }
  f.User = user;
  f.Name = name;
  f.Number = number;
  // An existing object is assigned in place, because it may be borrowed and its owner must see the
  // new content through the same pointer. Only a bank without an object gets an owned one.
  if (f.FSpcObj) {
    *f.FSpcObj = obj;
  } else {
    f.FOwned = std::make_unique<TSpcObj>(std::move(obj));
    f.FSpcObj = f.FOwned.get();
  }
  f.FSpcObj->GetTimeRange(f.FirstTime, f.LastTime);
  f.Valid = true;
  return true;
}

void ReadSpcFile(std::istream& is, TBnkFile& f) {
  std::string data;
  f.Valid = false;
  std::string why;
  if (!ReadStreamBytes(is, data, MaxSpcFileBytes) || !ReadSpcFileData(data, f, &why))
    MessageBox(GetFocus(), LoadStr(9802), LoadStr(9800), MB_ICONERROR);
}

int TSpcFile::Load(const std::string& path) {
  FLastError.clear();
  std::string data;
  // A file that cannot be read returns here without a message box; the box is for refused content.
  if (!ReadFileBytes(path, data, &FLastError)) return 0;
  if (!ReadSpcFileData(data, *this, &FLastError)) {
    FLastError = "File " + Quoted(path) + " is not an SPC data file or is damaged (" + FLastError + ")";
    MessageBox(GetFocus(), LoadStr(9802), LoadStr(9800), MB_ICONERROR);
  }
  return IsValid();
}

int TSpcFile::Save(const std::string& path) {
  FLastError.clear();
  // Stays false on each failing path and is set again only once the file has been replaced.
  Valid = false;
  std::ostringstream os(std::ios::binary);
  WriteSpcFile(os, *this);
  if (!os) {
    FLastError = "The SPC data cannot be written to " + Quoted(path);
    return 0;
  }
  if (!WriteReplacing(path, os.str(), &FLastError)) return 0;
  Valid = true;
  return 1;
}
