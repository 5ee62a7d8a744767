#pragma once
// The one reader of numbers in text: settings, dialog edits, readout replies,
// SPC text files and matrix files all read numbers through it.
//
// A number is, in the C locale whatever the process locale is:
//   [+|-] digits [. [digits]]  or  [+|-] . digits,
//   then optionally (e|E) [+|-] digits.
// No hex, no "inf" or "nan" words, no thousands separators, no decimal comma.
// A value beyond the range of its type (a double, or a float for the float
// forms) is refused; one too small for it reads as zero of its sign.
// An integer is [+|-] digits within the caller's range.
//
// Blanks (space, tab, line breaks, vertical tab, form feed) around a number
// are allowed; the whole forms refuse anything else around it, the prefix
// forms (for replies and text lines that run on after the number, as strtod
// reads them) stop at the first character that does not belong to it.
#include <climits>
#include <cstddef>
#include <string_view>

// Whole text: true and the value when the text is one number; otherwise
// false and value untouched.
bool ParseNumber(std::string_view text, double& value);
bool ParseNumber(std::string_view text, float& value);
bool ParseInt(std::string_view text, int& value, int min = INT_MIN, int max = INT_MAX);

// Prefix: the characters taken (leading blanks and the number), or 0 and
// value untouched when no number in range starts the text.
std::size_t ParseNumberPrefix(std::string_view text, double& value);
std::size_t ParseNumberPrefix(std::string_view text, float& value);
// An integer prefix beyond the range of long long is taken and held at its
// end, as strtoll does, so that the caller's own range check refuses it.
std::size_t ParseIntPrefix(std::string_view text, long long& value);

// True for the blanks the readers skip.
inline bool IsNumberBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
