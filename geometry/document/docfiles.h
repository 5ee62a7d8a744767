#pragma once
// The two document files and their shared envelope: a 20-byte version text
// and the 324-byte report header TFormData (the data that heads every
// printed, Word and Excel report), then the body. TMeaFile holds the
// measurement document (.mea), TAutFile the macro program (.aut). Files of
// the older format (no version text, a 240-byte header) are read, never
// written.
//
// Header texts are UTF-8 in memory and Big5 in the file, each field cut to
// its width less one byte at a character boundary.
#include <ctime>
#include <iosfwd>
#include <string>
#include <string_view>

#include "geometry/document/program.h"
#include "geometry/document/solidobj.h"

// The version text of the files this program writes.
inline constexpr char MeaVersionText[] = "Meskora 5.01";
inline constexpr int VersionTextSize = 20;
inline constexpr int FormRecordSize = 324;     // report header record
inline constexpr int OldFormRecordSize = 240;  // header of the older format

// The label of header field index (empty for any other index).
std::string FormDataFieldLabel(int index);

class TFormData {
 public:
  enum { fdCompany, fdInspectDate, fdInspectTime, fdDevice, fdInspector, fdPartNo, fdPartName,
         fdUnitText, fdConfirmedBy, fdCount };

  std::string Company;
  std::string InspectDate;  // "mm-dd-yyyy" at construction
  std::string InspectTime;  // "hh:mm:ss" at construction
  std::string Device;
  std::string Inspector;
  std::string PartNo;
  std::string PartName;
  std::string UnitText;     // "mm" at construction
  std::string ConfirmedBy;

  // Defaults from the system clock (local time).
  TFormData();
  explicit TFormData(std::time_t now);
  TFormData(const TFormData&) = default;
  TFormData& operator=(const TFormData&) = default;
  virtual ~TFormData() {}

  // The header as five CR LF lines into *buffer; returns its length, 0 (and
  // nothing written) for a null buffer. Widths count Big5 bytes.
  virtual int GetHeadTxt(std::string* buffer);
  // The text of field 0..8 (writable; writers should go through SetField so
  // the text fits its field); null for any other index.
  virtual std::string* GetField(int index);
  virtual int GetFieldCount();
  virtual std::string GetFieldLabel(int index);

  // Stores text in field index cut to what the file keeps of it (width - 1
  // Big5 bytes, at a character boundary; characters Big5 cannot hold become
  // "?"). False for an index out of range or text that is not UTF-8.
  bool SetField(int index, std::string_view text);
  // Width in the file, NUL included: 80 for the company, 30 for the others,
  // 0 for an index out of range.
  static int FieldWidth(int index);

  // The 324-byte record (reserved zero bytes, then the nine fields).
  std::string Record() const;
  // Reads a 324-byte record (the reserved bytes are skipped).
  void ReadRecord(const char* record);
  // Reads the 240-byte header of the older format: the eight fields from
  // InspectDate on; Company keeps its text.
  void ReadOldRecord(const char* record);
};

// The path a document file of this extension is read from or written to:
// the extension is put on the file-name part (after the last '/'). A name
// whose last extension is a document extension (.mea or .aut, any case)
// gets that one replaced by ext unless it already is ext in some case;
// any other name keeps all of its dots and gets ext appended, so that
// "part.rev1" and "part.rev2" stay two files. Dots in folder names stay.
std::string DocumentFilePath(const std::string& name, const char* ext);

class TMyFile {
 public:
  explicit TMyFile(const char* name = nullptr);
  TMyFile(const TMyFile&) = delete;
  TMyFile& operator=(const TMyFile&) = delete;
  virtual ~TMyFile() {}

  unsigned char IsLoaded = 0;  // 1 after a measurement document was loaded
  std::string FilePath;        // path of the last load or save, extension included
  std::string VersionText;     // read from, or about to be written to, the file
  TFormData FormData;

  // 1 on success, 0 on failure (the base does nothing: 0). On a failure the
  // object in memory is as it was and GetLastError() says why.
  virtual int Load(const char* name);
  virtual int Save(const char* name);
  // The envelope. ReadHeader reads the version text and the header of
  // either format into VersionText and FormData: false (both unchanged)
  // when the stream ends inside them or the first bytes are a version text
  // other than ours. WriteHeader writes the version text and the header
  // record: false when the stream failed.
  virtual bool ReadHeader(std::istream& is);
  virtual bool WriteHeader(std::ostream& os);
  virtual int GetHeadTxt(std::string* buffer) { return FormData.GetHeadTxt(buffer); }
  virtual std::string* GetField(int index) { return FormData.GetField(index); }
  virtual int GetFieldCount() { return TFormData::fdCount; }
  virtual std::string GetFieldLabel(int index) { return FormData.GetFieldLabel(index); }

  // Why the last Load or Save failed (empty after a success).
  const std::string& GetLastError() const { return FLastError; }

 protected:
  // Reads the envelope into version and form (form keeps its company for an
  // older file). old tells which format it was. False when the envelope is
  // truncated or carries a version text other than ours.
  static bool ReadEnvelope(std::istream& is, std::string& version, TFormData& form, bool& old);
  // The common road of both kinds: the path with ext, the wait cursor, and
  // the body read or written by the given function.
  int LoadWith(const char* name, const char* ext, bool nameRequired,
               bool (*readBody)(TMyFile& self, std::istream& is, bool old));
  int SaveWith(const char* name, const char* ext, bool (*writeBody)(TMyFile& self, std::ostream& os));
  std::string FLastError;
};

// A measurement document file (.mea).
class TMeaFile : public TMyFile {
 public:
  explicit TMeaFile(const char* name = nullptr) : TMyFile(name) {}
  ~TMeaFile() override {}

  TSolidObj SolidObj;  // the document, owned for the file object's life
  TSolidObj* GetObj() { return &SolidObj; }

  // A refused file (cannot be opened, damaged body, an unknown version
  // text) leaves the document and the header as they were.
  int Load(const char* name) override;
  // A null name writes back to FilePath (0 when there is none). The file is
  // replaced only when it was written completely.
  int Save(const char* name) override;
};

// A macro program file (.aut).
class TAutFile : public TMyFile {
 public:
  explicit TAutFile(const char* name = nullptr) : TMyFile(name) {}
  ~TAutFile() override {}

  TProgram Program;  // the program, owned for the file object's life
  TProgram* GetProgram() { return &Program; }

  // Appends the file's steps behind those held (the macro component empties
  // the program first); a null name reads FilePath again. A refused file
  // appends nothing and leaves the header as it was.
  int Load(const char* name) override;
  int Save(const char* name) override;
};
