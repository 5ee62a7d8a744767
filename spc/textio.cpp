/*
 * Turns values into the bytes of text lines and back. Writers convert a text to Big5 or format a
 * number without regard to the locale, then end it with one line feed. On the way in, a stream can
 * be read into one buffer, which a TSpcLineReader then walks: the line methods take their bytes
 * from RawLine and parse them, while the two Extract methods work on the buffer directly. All of
 * them share the position, the line number and the first error, so calls must follow the order of
 * the file.
 */
#include "spc/textio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>

#include "platform/text/big5.h"
#include "platform/text/numbers.h"

namespace {

// The byte after a lead byte may itself look like ASCII, so characters have to be stepped through
// from the start of a line.
bool IsBig5Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }


// Length of the UTF-8 sequence that starts with c.
std::size_t Utf8Length(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string SpcBig5ToUtf8(std::string_view big5) { return Big5ToUtf8Lenient(big5); }

std::string SpcUtf8ToBig5(std::string_view utf8) {
  std::string text(utf8);
  // A line break left in a text would shift every later line of the file.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  // The walk by character is only for a text with something Big5 cannot hold. It gives one "?" for
  // a whole character, not one for each of its bytes.
  if (auto whole = Utf8ToBig5(text)) return *whole;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n =
        std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    if (auto conv = Utf8ToBig5(std::string_view(text).substr(i, n)))
      out += *conv;
    else
      out += '?';
    i += n;
  }
  return out;
}

int SpcTextToInt(std::string_view text) {
  long long v = 0;
  // "12ab" gives 12 and "ab" leaves 0; 3000000000 is clamped to 2147483647.
  ParseIntPrefix(text, v);
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

bool SpcTextIsNonFinite(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsNumberBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  auto lower = [&](std::size_t k) { return k < text.size() ? char(std::tolower(static_cast<unsigned char>(text[k]))) : '\0'; };
  const std::string word{lower(i), lower(i + 1), lower(i + 2)};
  if (word == "inf" || word == "nan") return true;
  double d = 0.0;
  // "1e40" reads as a double but not as a float and is caught here; "1e999" reads as neither and
  // is caught by its leading digit below.
  if (ParseNumberPrefix(text, d) > 0) {
    float f = 0.0f;
    return ParseNumberPrefix(text, f) == 0;  // a double beyond a float
  }
  // Digits that no double holds.
  const bool digit = i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
  const bool point = lower(i) == '.' && std::isdigit(static_cast<unsigned char>(lower(i + 1)));
  return digit || point;
}

double SpcTextToDouble(std::string_view text) {
  double v = 0.0;
  ParseNumberPrefix(text, v);
  return v;
}

std::string SpcFloatText(float value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                               std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

void WriteTextLine(std::ostream& os, std::string_view utf8) {
  const std::string bytes = SpcUtf8ToBig5(utf8);
  os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  os.put('\n');
}

void WriteIntLine(std::ostream& os, int value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  os.write(buf, r.ptr - buf);
  os.put('\n');
}

void WriteFloatLine(std::ostream& os, float value) {
  const std::string t = SpcFloatText(value);
  os.write(t.data(), static_cast<std::streamsize>(t.size()));
  os.put('\n');
}

// ---- reader ------------------------------------------------------------------------

TSpcLineReader::TSpcLineReader(std::string_view data, bool lastLineNeedsBreak)
    : FData(data), FNeedBreak(lastLineNeedsBreak) {}

void TSpcLineReader::Fail(const std::string& why) {
  if (FError.empty()) FError = "line " + std::to_string(FLine) + ": " + why;
}

bool TSpcLineReader::RawLine(std::string& bytes, int limit, char delimiter) {
  bytes.clear();
  if (!Ok()) return false;
  if (AtEnd()) {
    Fail("the file ends early");
    return false;
  }
  // The limit counts a closing zero as getline does: 20 keeps 19 bytes. The loop still runs to the
  // delimiter, so the next read starts on a new line.
  const std::size_t keep = limit > 1 ? static_cast<std::size_t>(limit - 1) : 0;
  bool ended = false;
  while (FPos < FData.size()) {
    const char c = FData[FPos++];
    if (c == '\n') ++FLine;
    if (c == delimiter) {
      ended = true;
      break;
    }
    if (c == '\r') continue;
    if (bytes.size() < keep) bytes += c;
  }
  if (!ended && FNeedBreak) {
    Fail("the file ends inside a line");
    return false;
  }
  // Never keep half of a double-byte character.
  std::size_t i = 0, whole = 0;
  // With three bytes kept of two double-byte characters, i goes to 2 and then 4; 4 is past the
  // end, so whole stays 2 and the half character is dropped.
  while (i < bytes.size()) {
    i += IsBig5Lead(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    if (i <= bytes.size()) whole = i;
  }
  bytes.resize(whole);
  return true;
}

std::string TSpcLineReader::Text(int limit, char delimiter) {
  std::string bytes;
  if (!RawLine(bytes, limit, delimiter)) return {};
  return SpcBig5ToUtf8(bytes);
}

int TSpcLineReader::Int(int limit) {
  std::string bytes;
  if (!RawLine(bytes, limit)) return 0;
  return SpcTextToInt(bytes);
}

float TSpcLineReader::Float(int limit) {
  std::string bytes;
  if (!RawLine(bytes, limit)) return 0.0f;
  float v = 0.0f;
  if (ParseNumberPrefix(bytes, v) > 0) return v;
  if (SpcTextIsNonFinite(bytes)) Fail("\"" + SpcBig5ToUtf8(bytes) + "\" is not a finite number within the range of a float");
  return 0.0f;
}

int TSpcLineReader::StrictInt(int limit, const char* what) {
  // RawLine moves FLine past the line, so the number is saved to let the message name the line at
  // fault.
  const int line = FLine;
  std::string bytes;
  if (!RawLine(bytes, limit)) return 0;
  int v = 0;
  if (!ParseInt(bytes, v)) {
    FLine = line;
    Fail(std::string("the ") + what + " \"" + SpcBig5ToUtf8(bytes) + "\" is not a whole number");
    return 0;
  }
  return v;
}

int TSpcLineReader::Count(int limit, int max, std::size_t minBytesEach, const char* what) {
  const int line = FLine;
  std::string bytes;
  if (!RawLine(bytes, limit)) return 0;
  // A count is the whole line: "x" or "3x" is not a count of 0 or 3.
  int n = 0;
  if (!ParseInt(bytes, n)) {
    FLine = line;
    Fail(std::string(what) + " count \"" + SpcBig5ToUtf8(bytes) + "\" is not a whole number");
    return 0;
  }
  // The sign is tested before the product, as a negative count would turn into a huge unsigned
  // one. 40 elements of at least 10 bytes need 400 bytes left; a minimum of 0 counts as 1.
  const std::string where = std::string(what) + " count " + std::to_string(n);
  if (n < 0) {
    FLine = line;
    Fail(where + " is negative");
  } else if (n > max) {
    FLine = line;
    Fail(where + " is above the limit of " + std::to_string(max));
  } else if (static_cast<unsigned long long>(n) * std::max<std::size_t>(minBytesEach, 1) > Left()) {
    FLine = line;
    Fail(where + " is more than the rest of the file holds");
  }
  return Ok() ? n : 0;
}

bool TSpcLineReader::ExtractChar(char& c) {
  if (!Ok()) return false;
  while (FPos < FData.size() && IsBlank(FData[FPos])) {
    if (FData[FPos] == '\n') ++FLine;
    ++FPos;
  }
  if (AtEnd()) {
    Fail("the file ends early");
    return false;
  }
  c = FData[FPos++];
  return true;
}

bool TSpcLineReader::ExtractFloat(float& value) {
  if (!Ok()) return false;
  while (FPos < FData.size() && IsBlank(FData[FPos])) {
    if (FData[FPos] == '\n') ++FLine;
    ++FPos;
  }
  // At most 64 bytes are copied for the parser, and only the bytes it used are consumed, so what
  // follows the number is left for the next read.
  const std::string z(FData.substr(FPos, 64));
  double v = 0.0;
  const std::size_t used = ParseNumberPrefix(z, v);
  if (used == 0) {
    Fail(AtEnd() ? "the file ends early" : "a number is expected");
    return false;
  }
  FPos += used;
  value = static_cast<float>(v);
  return true;
}

bool ReadStreamBytes(std::istream& is, std::string& bytes, std::size_t limit) {
  bytes.clear();
  char buf[65536];
  while (is) {
    is.read(buf, sizeof buf);
    const std::streamsize n = is.gcount();
    if (n <= 0) break;
    // Tested before the append, so bytes never grows beyond the limit; exactly limit bytes are
    // accepted.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return false;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  // A short last read sets the fail bit as well as eof, so fail() could not tell success here.
  return is.eof() && !is.bad();
}
