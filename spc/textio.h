#pragma once
// The line form shared by every SPC text file: one value a line, a line feed
// at each line end (a carriage return anywhere in a line is dropped), texts
// in Big5 in the file and UTF-8 in memory, numbers in the C locale, floats
// in the general format with 6 significant digits.
//
// TSpcLineReader reads such a file from a buffer. Unlike a bare stream it
// knows how much is left, so every count can be checked against what the
// rest of the file can hold before anything is allocated, and it remembers
// the first failure: every later read gives an empty text or 0, and the
// caller checks Ok() once at the end.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

// Big5 bytes of a file line to UTF-8; a byte that is not Big5 becomes "?",
// so a stray byte never stops a file from being read.
std::string SpcBig5ToUtf8(std::string_view big5);
// UTF-8 to the Big5 bytes of a file line: a character Big5 cannot hold
// becomes "?", a line break a blank (a text is one line of its file).
std::string SpcUtf8ToBig5(std::string_view utf8);

// A line's number as atol and strtod read it, through the shared number
// reader (platform/text/numbers.h): C locale, leading blanks skipped, the
// conversion stops at the first character that does not belong to the
// number, no number (also "inf", "nan", hex, one beyond a double) gives 0.
// An integer beyond 32 bits is clamped.
int SpcTextToInt(std::string_view text);
double SpcTextToDouble(std::string_view text);

// Whether the text starts with a value no float holds: "inf", "nan" (any
// case, signed or not), or a number beyond a float's (or a double's) range.
bool SpcTextIsNonFinite(std::string_view text);

// printf's "%g" (6 significant digits) in the C locale: 1.5, 0.125, 1e+20.
std::string SpcFloatText(float value);

// Line writers (a line feed ends each line).
void WriteTextLine(std::ostream& os, std::string_view utf8);
void WriteIntLine(std::ostream& os, int value);
void WriteFloatLine(std::ostream& os, float value);

class TSpcLineReader {
 public:
  // lastLineNeedsBreak: files this program writes end every line with a line
  // feed, so a last line without one is a cut file; files made by hand in an
  // editor (the user file, advice tables) may lack the last line feed.
  explicit TSpcLineReader(std::string_view data, bool lastLineNeedsBreak = true);
  // The reader keeps a view of the data: never of a temporary.
  TSpcLineReader(std::string&&, bool = true) = delete;
  explicit TSpcLineReader(const char* data, bool lastLineNeedsBreak = true)
      : TSpcLineReader(std::string_view(data), lastLineNeedsBreak) {}

  bool Ok() const { return FError.empty(); }
  const std::string& Error() const { return FError; }
  // Records the first failure; later reads do nothing.
  void Fail(const std::string& why);

  std::size_t Left() const { return FData.size() - FPos; }
  bool AtEnd() const { return FPos >= FData.size(); }
  // Number of the line the next read starts on (1-based).
  int LineNumber() const { return FLine; }

  // One line up to the delimiter (consumed, not stored) in file bytes: at
  // most limit - 1 bytes are kept, cut between Big5 characters, the rest of
  // the line is skipped. False (and a failure) at the end of the data.
  bool RawLine(std::string& bytes, int limit, char delimiter = '\n');
  // The line as UTF-8, as an integer (atol), as a float (strtod). A float
  // line holding a value that is not finite or beyond a float ("nan",
  // "inf", "1e40") is a failure: no such value is ever stored.
  std::string Text(int limit, char delimiter = '\n');
  int Int(int limit);
  float Float(int limit);
  // A line that is wholly one integer (blanks around it allowed); a
  // failure naming what otherwise.
  int StrictInt(int limit, const char* what);
  // A list count, wholly one integer: a failure when it is not, when it is
  // negative, above max, or more than the rest of the data can hold at
  // minBytesEach bytes an element.
  int Count(int limit, int max, std::size_t minBytesEach, const char* what);

  // Formatted extraction as a stream's >> does it: white space (line breaks
  // included) skipped, then one character, or a float (the longest prefix
  // that reads as one).
  bool ExtractChar(char& c);
  bool ExtractFloat(float& value);

 private:
  std::string_view FData;
  std::size_t FPos = 0;
  int FLine = 1;
  bool FNeedBreak;
  std::string FError;
};

// The bytes of a stream from its current position to its end; false when
// the stream fails or holds more than limit bytes.
bool ReadStreamBytes(std::istream& is, std::string& bytes, std::size_t limit);

// Largest SPC text file read into memory.
inline constexpr std::size_t MaxSpcFileBytes = std::size_t(1) << 30;
