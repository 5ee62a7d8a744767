#pragma once
// Settings files with the semantics of the Windows profile API: sections and
// keys without regard to ASCII case, values trimmed of blanks, booleans as
// 1/0, numbers in the C locale. A write changes only its own line and goes
// to the file at once (through a temporary file renamed over it), unless
// writes are held for one update (BeginUpdate ... UpdateFile); lines the
// class does not touch stay byte for byte. Files are UTF-8; one that is not
// is read as Big5 and written back as UTF-8. A missing file reads as empty.
#include <stdexcept>
#include <string>
#include <vector>

// A write that could not be made; the file is left as it was.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  explicit TIniFile(const std::string& fileName);

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const;
  // Decimal, or hex after "0x" or "$"; the default for anything else.
  int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
  double ReadFloat(const std::string& section, const std::string& ident, double defaultValue) const;
  // Any integer (nonzero is true); the default for anything else.
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

  // Each throws EIniFileException when the file cannot be written, or when
  // the section, key or value could not be read back as written (line ends
  // in them, a key with "=", a section with "]").
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  void WriteFloat(const std::string& section, const std::string& ident, double value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);

  // Key names of a section, each once, in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  // Section names, each once, in file order.
  std::vector<std::string> ReadSections() const;
  // "key=value" for every key line of the section.
  std::vector<std::string> ReadSectionValues(const std::string& section) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;

  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

  // After BeginUpdate writes change only the lines held in memory (reads
  // see them, the file is not read again); UpdateFile writes them all at
  // once through one temporary file renamed over the old one, and ends the
  // update (throwing EIniFileException, the file as it was and the held
  // writes dropped, when it cannot). Held writes that no UpdateFile ends are
  // dropped with the object: a save that stopped part way leaves the file as
  // it was. Without BeginUpdate, UpdateFile does nothing.
  void BeginUpdate();
  void UpdateFile();

  // The number forms written by WriteInteger/WriteFloat and read back.
  static std::string FloatToText(double value);
  static bool TextToFloat(const std::string& text, double& value);
  static bool TextToInteger(const std::string& text, int& value);

 private:
  struct TLine {
    std::string Text;  // without its line end
    std::string Eol;   // "\n", "\r\n", or "\r" or "" for a last line without a LF
    int Kind = 0;      // what Text is, from Classify: other, section or key
    std::string Name;  // its section or key name
  };
  static TLine MakeLine(std::string text, std::string eol);
  static void Classify(TLine& l);
  // Gives a last line a line end before another follows: eol, or a LF
  // after its bare CR (our reader splits at LF only).
  static void EndLine(TLine& l, const std::string& eol) {
    if (l.Eol.empty()) l.Eol = eol;
    else if (l.Eol == "\r") l.Eol = "\r\n";
  }
  struct TFileState {
    bool Exists = false;
    unsigned long long Dev = 0, Ino = 0, Size = 0;
    long long MtimeSec = 0, MtimeNsec = 0;
    bool operator==(const TFileState&) const = default;
  };

  // Brings the cached lines up to the file; false when it exists but cannot be read.
  bool Refresh() const;
  void RefreshForWrite() const;
  void Store(std::vector<TLine> lines);
  std::string DefaultEol() const;
  // Index of the first key line of the section, -1 when none.
  int FindKey(const std::string& section, const std::string& ident) const;
  [[noreturn]] void Fail() const;

  std::string FFileName;
  mutable std::vector<TLine> FLines;
  mutable bool FBom = false;
  mutable bool FLoaded = false;
  mutable TFileState FState;
  bool FHolding = false;  // writes held for UpdateFile
  bool FPending = false;  // held writes not yet in the file
};
