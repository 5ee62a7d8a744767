/*
 * Reads and edits an INI text file as a list of lines, each kept with its own line end, so that
 * lines no call touches keep their text. Reads and writes first go through Refresh, which loads
 * the lines again only when the file's identity, size or time has changed. A write outside an
 * update prepares new lines and passes them to Store, which replaces the whole file through
 * ReplaceFile. Between BeginUpdate and UpdateFile the cached lines themselves carry the changes.
 */
#include "platform/ini/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/diag/diagnostics.h"
#include "platform/text/big5.h"
#include "platform/text/numbers.h"
#include "platform/text/sametext.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

enum TLineKind { lkOther, lkSection, lkKey };

struct TParsed {
  TLineKind Kind = lkOther;
  std::string Name;   // section or key name
  std::string Value;  // key value
};

// Blank lines, lines starting with ';' and lines without '=' stay lkOther. The first '=' splits a
// key line, so "a = b=c" gives the name "a" and the value "b=c".
TParsed ParseLine(const std::string& text) {
  TParsed p;
  const std::string t = Trim(text);
  if (t.empty() || t[0] == ';') return p;
  if (t[0] == '[') {
    const std::size_t close = t.find(']');
    p.Kind = lkSection;
    // For "[abc]" close is 4, and substr(1, 3) gives "abc". Without a ']' the rest of the line is
    // the name; text after the ']' is ignored.
    p.Name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return p;
  }
  const std::size_t eq = t.find('=');
  if (eq == std::string::npos) return p;
  p.Kind = lkKey;
  p.Name = Trim(t.substr(0, eq));
  p.Value = Trim(t.substr(eq + 1));
  return p;
}

bool HasLineEnd(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Follows a symbolic link to the file it names, so that the rename in ReplaceFile replaces that
// file and not the link. When realpath fails, as for a dangling link, the path is returned as it
// is.
std::string Resolve(const std::string& fileName) {
  struct stat st;
  if (lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(fileName.c_str(), nullptr)) {
      std::string r = real;
      std::free(real);
      return r;
    }
  }
  return fileName;
}

// The temporary file is made in this folder because rename cannot move a file from one file system
// to another.
std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes the bytes to a new file in the target's folder and renames it over
// the target; false (target untouched, no temporary left) on any failure.
bool ReplaceFile(const std::string& fileName, const std::string& bytes) {
  const std::string target = Resolve(fileName);
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  // A rename needs write permission on the folder only, so without this test a read-only file
  // would be replaced all the same. Folders, devices and other targets that are not regular files
  // are refused.
  if (exists && (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0)) return false;

  static std::atomic<unsigned> counter{0};
  const std::string dir = DirOf(target);
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The process id separates processes and the atomic counter separates calls within one. If the
    // name is taken all the same, O_EXCL makes open fail with EEXIST and the next number is tried.
    tmp = dir + "/.ini" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".tmp";
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  // The renamed file is a new one with default permissions, so those of the old file are carried
  // over first.
  if (exists && fchmod(fd, st.st_mode & 07777) != 0) ok = false;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A signal before the first byte was written is no failure; the same piece is tried again. A
    // partial write only moves done forward.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // close can report a write error that came late, so it is checked before the rename makes the
  // new file the real one.
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName) {}

// Has to run whenever Text gets another kind or name, since FindKey relies on the stored Kind and
// Name. A change of the value alone leaves both valid.
void TIniFile::Classify(TLine& l) {
  TParsed p = ParseLine(l.Text);
  l.Kind = p.Kind;
  l.Name = std::move(p.Name);
}

TIniFile::TLine TIniFile::MakeLine(std::string text, std::string eol) {
  TLine l{std::move(text), std::move(eol)};
  Classify(l);
  return l;
}

void TIniFile::BeginUpdate() { FHolding = true; }

void TIniFile::UpdateFile() {
  if (!FHolding) return;
  // Cleared before Store, which would otherwise only hold the lines once more.
  FHolding = false;
  if (!FPending) return;
  FPending = false;
  Store(std::move(FLines));
}

void TIniFile::Fail() const { throw EIniFileException("Unable to write to " + FFileName); }

// A missing file counts as a valid state without lines, which lets the first write create it. On
// failure FLoaded stays false, so the next call tries the file again.
bool TIniFile::Refresh() const {
  // Held writes are the lines: the file is not what they will be.
  if (FHolding && FLoaded) return true;
  struct stat st;
  TFileState state;
  if (stat(FFileName.c_str(), &st) == 0) {
    state.Exists = true;
    state.Dev = st.st_dev;
    state.Ino = st.st_ino;
    state.Size = static_cast<unsigned long long>(st.st_size);
    state.MtimeSec = st.st_mtim.tv_sec;
    state.MtimeNsec = st.st_mtim.tv_nsec;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    FLines.clear();
    FLoaded = false;
    return false;
  }
  if (FLoaded && state == FState) return true;

  FLines.clear();
  FBom = false;
  FLoaded = false;
  std::string bytes;
  if (state.Exists) {
    std::ifstream in(FFileName, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    bytes = buf.str();
  }
  // The mark is taken off so that it does not become part of the first line; Store puts it back
  // when FBom is set.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    FBom = true;
    bytes.erase(0, 3);
  }
  if (!IsValidUtf8(bytes)) {
    // From here on the lines are UTF-8, so the next write converts the whole file, not just the
    // changed line.
    if (auto utf8 = Big5ToUtf8(bytes)) {
      bytes = std::move(*utf8);
    } else {
      // Neither encoding: keep the bytes as they are so a write loses nothing.
      DiagWrite("TIniFile: " + FFileName + " is neither UTF-8 nor Big5 text");
    }
  }
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // "a=1\r\nb=2" becomes "a=1" ending in CR LF and "b=2" with no line end. A LF at the very end
    // of the file adds no empty line.
    std::size_t nl = bytes.find('\n', pos);
    TLine line;
    if (nl == std::string::npos) {
      line.Text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      line.Text = bytes.substr(pos, nl - pos);
      line.Eol = "\n";
      pos = nl + 1;
    }
    if (!line.Text.empty() && line.Text.back() == '\r') {
      // A CR before the LF, or a last line ending in a bare CR: either way
      // not part of the value.
      line.Text.pop_back();
      line.Eol = line.Eol.empty() ? "\r" : "\r\n";
    }
    Classify(line);
    FLines.push_back(std::move(line));
  }
  // This state was taken before the file was read, so a change made meanwhile to its size or time
  // shows on the next call and loads it again.
  FState = state;
  FLoaded = true;
  return true;
}

void TIniFile::RefreshForWrite() const {
  if (!Refresh()) Fail();
}

// New lines take the first complete line end found in the file. A bare CR does not count, since
// Refresh splits at LF only.
std::string TIniFile::DefaultEol() const {
  for (const auto& l : FLines)
    if (!l.Eol.empty() && l.Eol != "\r") return l.Eol;
  return "\n";
}

// Takes the lines by value, so that UpdateFile can move FLines in and a caller's copy reaches
// FLines only after the file has been replaced.
void TIniFile::Store(std::vector<TLine> lines) {
  if (FHolding) {
    FLines = std::move(lines);
    FPending = true;
    return;
  }
  std::string bytes = FBom ? "\xEF\xBB\xBF" : "";
  for (const auto& l : lines) bytes += l.Text + l.Eol;
  if (!ReplaceFile(FFileName, bytes)) {
    FLoaded = false;  // what was held is dropped: read the file again
    Fail();
  }
  FLoaded = false;  // picked up again from the new file on the next call
  FLines = std::move(lines);
}

// Searches FLines as they are, so the caller has to refresh them first. Each header sets in anew:
// a section that appears twice is searched in both places, and keys above the first header are not
// found.
int TIniFile::FindKey(const std::string& section, const std::string& ident) const {
  const std::string key = Trim(ident);
  const std::string sec = Trim(section);
  if (key.empty()) return -1;
  bool in = false;
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const TLine& l = FLines[i];
    if (l.Kind == lkSection) in = SameText(l.Name, sec);
    else if (in && l.Kind == lkKey && SameText(l.Name, key)) return static_cast<int>(i);
  }
  return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  if (!Refresh()) return defaultValue;
  const int i = FindKey(section, ident);
  // The lines store only the name, so the value is parsed from the text here. A key with nothing
  // after its '=' gives an empty string, not the default.
  return i < 0 ? defaultValue : ParseLine(FLines[i].Text).Value;
}

// Accepts a sign before either hex form: "-$10" gives the magnitude 16 and the value -16. value is
// left alone when the hex part is empty, malformed or wider than 32 bits.
bool TIniFile::TextToInteger(const std::string& text, int& value) {
  // The settings files also hold the 32-bit hex forms "$FF" and "0xFF" of
  // the original's integer reader; decimal goes through the shared reader.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t hex = 0;
  if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) hex = 2;
  else if (i < text.size() && text[i] == '$') hex = 1;
  // The decimal reader gets the whole text, its sign included.
  if (hex == 0) return ParseInt(text, value);
  i += hex;
  if (i >= text.size()) return false;
  unsigned long long magnitude = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data() + i, end, magnitude, 16);
  // Hex reaches the whole 32-bit pattern ("$FFFFFFFF" is -1), as the original read it.
  if (ec != std::errc() || ptr != end || magnitude > 0xFFFFFFFFull) return false;
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  // Negated as unsigned, where wrapping is defined, and only then turned into an int.
  if (negative) bits = 0u - bits;
  value = static_cast<int>(bits);
  return true;
}

bool TIniFile::TextToFloat(const std::string& text, double& value) { return ParseNumber(text, value); }

std::string TIniFile::FloatToText(double value) {
  // 15 significant digits, exponent as "E-5" / "E20": the original's float text.
  char buf[64];
  // to_chars ignores the locale, so the decimal sign is a point whatever the user's settings are.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string s(buf, ptr);
  const std::size_t e = s.find('e');
  // Turns "1e-05" into "1E-5" and "1e+20" into "1E20": the plus sign and the leading zeros of the
  // exponent go, a minus stays.
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    std::string sign;
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
      if (exp[0] == '-') sign = "-";
      exp.erase(0, 1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + sign + exp;
  }
  return s;
}

// The default is returned when TextToInteger rejects the text; a missing key reaches it as empty
// text.
int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const {
  int v = 0;
  return TextToInteger(ReadString(section, ident, ""), v) ? v : defaultValue;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident, double defaultValue) const {
  double v = 0;
  return TextToFloat(ReadString(section, ident, ""), v) ? v : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  const std::string sec = Trim(section);
  const std::string key = Trim(ident);
  // Checked before the file is read or changed. ParseLine would take a key starting with '[' for a
  // section and one starting with ';' for a comment, and would split a key at its own '='.
  if (sec.empty() || key.empty() || HasLineEnd(sec) || HasLineEnd(key) || HasLineEnd(value) ||
      sec.find(']') != std::string::npos || key.find('=') != std::string::npos || key[0] == '[' ||
      key[0] == ';')
    Fail();
  RefreshForWrite();
  // Held writes change the lines in place; others a copy that replaces them
  // only once the file is written.
  std::vector<TLine> copy;
  std::vector<TLine>& lines = FHolding ? FLines : (copy = FLines);
  const std::string eol = DefaultEol();
  // FindKey searches FLines, but the index also fits lines, which is either the same vector or a
  // fresh copy of it.
  const int found = FindKey(sec, key);
  if (found >= 0) {
    // The key keeps its spelling from the file, while blanks around it go: writing 5 over "  Size
    // = 3" gives "Size=5". The line end stays.
    lines[found].Text = lines[found].Name + "=" + value;
  } else {
    // Finds the last key line of the section, or its header when it has no keys. With "[A]",
    // "x=1", a blank line and "[B]", last is 1 and the new key goes in at index 2, before the
    // blank line.
    int header = -1, last = -1;
    bool in = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const TLine& l = lines[i];
      if (l.Kind == lkSection) {
        if (header >= 0 && in) break;  // first section of that name only
        in = SameText(l.Name, sec);
        if (in) header = last = static_cast<int>(i);
      } else if (in && l.Kind == lkKey) {
        last = static_cast<int>(i);
      }
    }
    if (header >= 0) {
      // The line before may be the last one of the file and have no line end; the new key would
      // then run on in the same line.
      EndLine(lines[last], eol);
      lines.insert(lines.begin() + last + 1, MakeLine(key + "=" + value, eol));
    } else {
      if (!lines.empty()) {
        EndLine(lines.back(), eol);
        // Sets a new section off with one blank line, unless the file already ends in one.
        if (!Trim(lines.back().Text).empty()) lines.push_back(MakeLine("", eol));
      }
      lines.push_back(MakeLine("[" + sec + "]", eol));
      lines.push_back(MakeLine(key + "=" + value, eol));
    }
  }
  if (FHolding) {
    // lines is FLines itself here, so the change is already held and only has to be marked.
    FPending = true;
    return;
  }
  Store(std::move(lines));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  WriteString(section, ident, FloatToText(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

// Gathers the keys of every section with that name. A key that comes again in another case is left
// out, and the first spelling is the one returned.
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (!Refresh()) return keys;
  const std::string sec = Trim(section);
  bool in = false;
  for (const auto& l : FLines) {
    const TParsed p = ParseLine(l.Text);
    if (p.Kind == lkSection) {
      in = SameText(p.Name, sec);
    } else if (in && p.Kind == lkKey && !p.Name.empty()) {
      bool seen = false;
      for (const auto& k : keys) seen = seen || SameText(k, p.Name);
      if (!seen) keys.push_back(p.Name);
    }
  }
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  if (!Refresh()) return names;
  for (const auto& l : FLines) {
    const TParsed p = ParseLine(l.Text);
    if (p.Kind != lkSection) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameText(n, p.Name);
    if (!seen) names.push_back(p.Name);
  }
  return names;
}

// Unlike ReadSection this keeps repeated keys, each with its own value.
std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
  std::vector<std::string> values;
  if (!Refresh()) return values;
  const std::string sec = Trim(section);
  bool in = false;
  for (const auto& l : FLines) {
    const TParsed p = ParseLine(l.Text);
    if (p.Kind == lkSection) in = SameText(p.Name, sec);
    else if (in && p.Kind == lkKey && !p.Name.empty()) values.push_back(p.Name + "=" + p.Value);
  }
  return values;
}

// A file that exists but cannot be read counts as having no sections.
bool TIniFile::SectionExists(const std::string& section) const {
  if (!Refresh()) return false;
  const std::string sec = Trim(section);
  for (const auto& l : FLines) {
    const TParsed p = ParseLine(l.Text);
    if (p.Kind == lkSection && SameText(p.Name, sec)) return true;
  }
  return false;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  return Refresh() && FindKey(section, ident) >= 0;
}

// Drops every section of that name from its header up to the next header, with the comments and
// blank lines between. Without a match nothing is stored and the file is not rewritten.
void TIniFile::EraseSection(const std::string& section) {
  RefreshForWrite();
  const std::string sec = Trim(section);
  std::vector<TLine> lines;
  bool in = false, changed = false;
  for (const auto& l : FLines) {
    const TParsed p = ParseLine(l.Text);
    if (p.Kind == lkSection) in = SameText(p.Name, sec);
    if (in) changed = true;
    else lines.push_back(l);
  }
  if (changed) Store(std::move(lines));
}

// Removes each line with that key from all sections of that name, so an earlier duplicate cannot
// bring an older value back. Headers and comments stay, even when no key is left.
void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  RefreshForWrite();
  const std::string sec = Trim(section);
  const std::string key = Trim(ident);
  std::vector<TLine> lines;
  bool in = false, changed = false;
  for (const auto& l : FLines) {
    const TParsed p = ParseLine(l.Text);
    if (p.Kind == lkSection) in = SameText(p.Name, sec);
    if (in && p.Kind == lkKey && SameText(p.Name, key)) changed = true;
    else lines.push_back(l);
  }
  if (changed) Store(std::move(lines));
}
