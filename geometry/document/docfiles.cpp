/*
 * Loads and saves the two kinds of document file by wrapping a body in an envelope of version text
 * and report header. A load settles the path, reads the envelope into locals, passes the stream to
 * the kind's body reader and takes over version and header only once the body was accepted. A save
 * assembles envelope and body in memory and replaces the target in one call at the end. Header
 * fields are reached by index, so the enumeration, label table, pointer table and record layout
 * must keep one order.
 */
#include "geometry/document/docfiles.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/strings/strings.h"
#include "platform/text/big5.h"
#include "platform/text/sametext.h"
#include "platform/ui/cursor.h"
#include "platform/vcl/fileio.h"

namespace {

// ---- Big5 fields ------------------------------------------------------------

// Length of the UTF-8 sequence that starts with c (the text is valid UTF-8).
std::size_t Utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

// The text as a file keeps it: at most maxBytes Big5 bytes, cut between
// characters, a character Big5 cannot hold written as "?". big5 receives
// the bytes, the result is the same text in UTF-8.
std::string FitBig5(std::string_view utf8, std::size_t maxBytes, std::string* big5) {
  // The whole text is converted in one go if possible; the loop runs only when that fails, so that
  // one odd character costs a "?" and not the field. With maxBytes 29, fourteen two-byte
  // characters take 28 bytes and a fifteenth would make 30, so it is left out.
  std::string bytes, text;
  if (auto whole = Utf8ToBig5Cut(utf8, maxBytes)) {
    bytes = *whole;
    if (auto back = Big5ToUtf8(bytes)) text = *back;
  } else {
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t n = std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
      const std::string_view ch = utf8.substr(i, n);
      i += n;
      std::string b = "?", u = "?";
      if (auto conv = Utf8ToBig5(ch)) {
        b = *conv;
        u = std::string(ch);
      }
      // Stopping, not skipping, keeps the result a prefix: no later one-byte character may slip in
      // behind one that did not fit.
      if (bytes.size() + b.size() > maxBytes) break;
      bytes += b;
      text += u;
    }
  }
  if (big5) *big5 = bytes;
  return text;
}

// Bytes the text takes in Big5 (a character Big5 cannot hold counts one).
std::size_t Big5Width(std::string_view utf8) {
  std::string bytes;
  // This limit never cuts: a character has at least one UTF-8 byte and at most two Big5 bytes.
  FitBig5(utf8, utf8.size() * 2 + 1, &bytes);
  return bytes.size();
}

// A field of a file: its text up to the first NUL and at most width - 1
// bytes, to UTF-8. Bytes that are not Big5 become "?", so a header from
// elsewhere never stops a document from being read.
std::string DecodeField(const char* field, std::size_t width) {
  const std::size_t n = std::min(strnlen(field, width), width - 1);
  if (auto text = ReadBig5Field(field, n)) return *text;
  return Big5ToUtf8Lenient(std::string_view(field, n), true);
}

// Two Chinese characters count 4 here and get 6 blanks for a width of 10. Longer text comes back
// uncut.
std::string PadLeft(const std::string& text, std::size_t width) {
  const std::size_t w = Big5Width(text);
  return w >= width ? text : std::string(width - w, ' ') + text;
}


const int kLabelIds[TFormData::fdCount] = {9615, 9616, 9617, 9618, 9619, 9605, 9606, 9607, 9608};

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string FormDataFieldLabel(int index) {
  if (index < 0 || index >= TFormData::fdCount) return "";
  return LoadStr(kLabelIds[index]);
}

// ---- the report header ----------------------------------------------------------

TFormData::TFormData() : TFormData(std::time(nullptr)) {}

TFormData::TFormData(std::time_t now) : UnitText("mm") {
  std::tm t{};
  localtime_r(&now, &t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  InspectDate = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  InspectTime = buf;
}

// These widths fix the record layout: 4 reserved bytes + 80 + 8 * 30 = 324, which is
// FormRecordSize. Changing one moves the fields behind it.
int TFormData::FieldWidth(int index) {
  if (index < 0 || index >= fdCount) return 0;
  return index == fdCompany ? 80 : 30;
}

std::string* TFormData::GetField(int index) {
  std::string* fields[fdCount] = {&Company, &InspectDate, &InspectTime, &Device,     &Inspector,
                                  &PartNo,  &PartName,    &UnitText,    &ConfirmedBy};
  if (index < 0 || index >= fdCount) return nullptr;
  return fields[index];
}

int TFormData::GetFieldCount() { return fdCount; }

std::string TFormData::GetFieldLabel(int index) { return FormDataFieldLabel(index); }

bool TFormData::SetField(int index, std::string_view text) {
  std::string* field = GetField(index);
  // An index out of range has to stop here: its width is 0, and 0 - 1 taken as a size would be no
  // limit at all.
  if (!field || !IsValidUtf8(text)) return false;
  *field = FitBig5(text, static_cast<std::size_t>(FieldWidth(index) - 1), nullptr);
  return true;
}

// Columns are padded by Big5 width, but the returned length counts the UTF-8 bytes of the text. A
// value wider than 14 pushes the rest of its line to the right.
int TFormData::GetHeadTxt(std::string* buffer) {
  if (!buffer) return 0;
  auto pair = [this](int a, int b) {
    return PadLeft(GetFieldLabel(a), 10) + PadLeft(*GetField(a), 14) + "\t\t" +
           PadLeft(GetFieldLabel(b), 10) + PadLeft(*GetField(b), 14) + "\r\n";
  };
  std::string text = PadLeft(GetFieldLabel(fdCompany), 10) + "  " + Company + "\r\n";
  text += pair(fdInspectDate, fdInspectTime);
  text += pair(fdDevice, fdInspector);
  text += pair(fdPartNo, fdPartName);
  text += pair(fdUnitText, fdConfirmedBy);
  *buffer = text;
  return static_cast<int>(text.size());
}

std::string TFormData::Record() const {
  // Starting from zeros gives each field its closing NUL, since at most width - 1 bytes are copied
  // in. The company lies at 4, InspectDate at 84, InspectTime at 114, and the last field ends at
  // 324.
  std::string record(FormRecordSize, '\0');
  std::size_t at = 4;  // reserved
  for (int i = 0; i < fdCount; ++i) {
    const std::size_t width = static_cast<std::size_t>(FieldWidth(i));
    std::string bytes;
    // Fitted again because the fields are public and may hold text that never went through
    // SetField. The cast is there because GetField is not const; nothing is changed through it.
    FitBig5(*const_cast<TFormData*>(this)->GetField(i), width - 1, &bytes);
    record.replace(at, bytes.size(), bytes);
    at += width;
  }
  return record;
}

void TFormData::ReadRecord(const char* record) {
  std::size_t at = 4;
  for (int i = 0; i < fdCount; ++i) {
    const std::size_t width = static_cast<std::size_t>(FieldWidth(i));
    *GetField(i) = DecodeField(record + at, width);
    at += width;
  }
}

void TFormData::ReadOldRecord(const char* record) {
  for (int i = fdInspectDate; i < fdCount; ++i)
    *GetField(i) = DecodeField(record + 30 * (i - fdInspectDate), 30);
}

// ---- paths ------------------------------------------------------------------------

std::string DocumentFilePath(const std::string& name, const char* ext) {
  // With ext ".mea", "part.aut" gives "part.mea", "part.MEA" stays and "part.rev1" gives
  // "part.rev1.mea". In "a.b/part" the dot lies before the start of the file name, so ext is
  // appended.
  const std::size_t slash = name.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // A dot that opens the file name (a hidden file) is no extension.
  if (dot != std::string::npos && dot > start) {
    const std::string_view last = std::string_view(name).substr(dot);
    if (SameText(last, ext)) return name;
    if (SameText(last, ".mea") || SameText(last, ".aut")) return name.substr(0, dot) + ext;
  }
  return name + ext;
}

// ---- the file base ------------------------------------------------------------------

TMyFile::TMyFile(const char* /*name*/) {}

int TMyFile::Load(const char*) { return 0; }
int TMyFile::Save(const char*) { return 0; }

// The three results are set only after the checks have passed, so a refused file leaves them
// alone.
bool TMyFile::ReadEnvelope(std::istream& is, std::string& version, TFormData& form, bool& old) {
  char head[VersionTextSize];
  if (!is.read(head, VersionTextSize)) return false;
  const std::string text(head, strnlen(head, VersionTextSize));
  if (text == MeaVersionText) {
    char record[FormRecordSize];
    if (!is.read(record, FormRecordSize)) return false;
    form.ReadRecord(record);
    version = text;
    old = false;
    return true;
  }
  // Another version of this program: its layout is unknown.
  if (text.rfind("Meskora", 0) == 0) return false;
  // The older format starts with eight NUL-terminated 30-byte fields; a file
  // whose fields are not terminated is no document of ours.
  is.clear();
  // Back to the start, because the 20 bytes taken as version text belong to the first 30-byte
  // field in the older format.
  if (!is.seekg(0)) return false;
  char record[OldFormRecordSize];
  if (!is.read(record, OldFormRecordSize)) return false;
  for (int k = 0; k < 8; ++k)
    if (!std::memchr(record + 30 * k, '\0', 30)) return false;
  form.ReadOldRecord(record);
  version.clear();
  old = true;
  return true;
}

bool TMyFile::ReadHeader(std::istream& is) {
  std::string version;
  // Starts as a copy so that an older file, which has no company field, keeps the present Company.
  TFormData form = FormData;
  bool old = false;
  if (!ReadEnvelope(is, version, form, old)) return false;
  VersionText = version;
  FormData = form;
  return true;
}

bool TMyFile::WriteHeader(std::ostream& os) {
  // At most 19 characters are kept, so the block ends in a NUL; "Meskora 5.01" takes 12 bytes and
  // is followed by 8 zeros.
  std::string head(VersionText.substr(0, VersionTextSize - 1));
  head.resize(VersionTextSize, '\0');
  os.write(head.data(), VersionTextSize);
  const std::string record = FormData.Record();
  os.write(record.data(), FormRecordSize);
  return static_cast<bool>(os);
}

int TMyFile::LoadWith(const char* name, const char* ext, bool nameRequired,
                      bool (*readBody)(TMyFile& self, std::istream& is, bool old)) {
  FLastError.clear();
  if (name) {
    FilePath = name;
  } else if (nameRequired || FilePath.empty()) {
    FLastError = "No file name";
    return 0;
  }
  FilePath = DocumentFilePath(FilePath, ext);
  std::ifstream file(FilePath, std::ios::binary);
  if (!file) {
    FLastError = "Cannot open file " + Quoted(FilePath) + ". " + std::strerror(errno);
    return 0;
  }
  TWaitCursor wait;
  std::string version;
  TFormData form = FormData;
  bool old = false;
  if (!ReadEnvelope(file, version, form, old)) {
    FLastError = "File " + Quoted(FilePath) + " is not a document of this program or is damaged";
    return 0;
  }
  if (!readBody(*this, file, old)) {
    FLastError = "File " + Quoted(FilePath) + " is damaged";
    return 0;
  }
  VersionText = version;
  FormData = form;
  return 1;
}

int TMyFile::SaveWith(const char* name, const char* ext,
                      bool (*writeBody)(TMyFile& self, std::ostream& os)) {
  FLastError.clear();
  if (name) {
    FilePath = name;
  } else if (FilePath.empty()) {
    FLastError = "No file name";
    return 0;
  }
  FilePath = DocumentFilePath(FilePath, ext);
  TWaitCursor wait;
  // Set before WriteHeader, which writes this member; a document loaded from the older format has
  // it empty and is saved in the present format.
  VersionText = MeaVersionText;
  std::ostringstream os(std::ios::binary);
  if (!WriteHeader(os) || !writeBody(*this, os)) {
    FLastError = "The document cannot be written to " + Quoted(FilePath);
    return 0;
  }
  const std::string data = os.str();
  try {
    WriteFileReplacing(FilePath, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  } catch (const std::exception& e) {
    FLastError = e.what();
    return 0;
  }
  return 1;
}

// ---- the two kinds ---------------------------------------------------------------------

int TMeaFile::Load(const char* name) {
  const int r = LoadWith(name, ".mea", true, [](TMyFile& self, std::istream& is, bool old) {
    auto& file = static_cast<TMeaFile&>(self);
    if (old) {
      // An older file's body is a document record, which opens with its code.
      int16_t code = 0;
      // Only a look ahead: the stream goes back to the start of the record, so that SolidObj.Load
      // gets it whole, code included.
      const std::streampos at = is.tellg();
      if (!RecReadI16(is, code) || code != siSOLIDOBJ || !is.seekg(at)) return false;
    }
    return file.SolidObj.Load(is) == 1;
  });
  if (r == 1) IsLoaded = 1;
  return r;
}

int TMeaFile::Save(const char* name) {
  return SaveWith(name, ".mea", [](TMyFile& self, std::ostream& os) {
    return static_cast<TMeaFile&>(self).SolidObj.Save(os) == 1;
  });
}

int TAutFile::Load(const char* name) {
  return LoadWith(name, ".aut", false, [](TMyFile& self, std::istream& is, bool old) {
    auto& file = static_cast<TAutFile&>(self);
    // The steps are read into a program of their own, so a damaged file leaves none of its steps
    // in the held one.
    TProgram fresh;
    if (fresh.Read(is) != 1) return false;
    // An older file must end with its program; anything else is not one.
    if (old && is.peek() != std::char_traits<char>::eof()) return false;
    // Hand the steps over all or none.
    const int n = fresh.GetCount();
    // During this loop both programs hold the same pointers. If adding step 3 fails, steps 0 to 2
    // are detached from the end of file.Program and belong to fresh alone again; deleting them
    // there would free them twice.
    for (int k = 0; k < n; ++k) {
      if (file.Program.Add(fresh.GetItem(k)) != 0) continue;
      for (int j = 0; j < k; ++j)  // fresh still owns these
        file.Program.Detach(file.Program.GetBase() + file.Program.GetCount() - 1);
      return false;
    }
    // The steps now belong to file.Program, so fresh must let go of them before its destructor
    // runs. Going from last to first keeps the remaining indexes valid.
    for (int k = n - 1; k >= 0; --k) fresh.Detach(fresh.GetBase() + k);
    return true;
  });
}

int TAutFile::Save(const char* name) {
  return SaveWith(name, ".aut", [](TMyFile& self, std::ostream& os) {
    return static_cast<TAutFile&>(self).Program.Write(os) == 1;
  });
}
