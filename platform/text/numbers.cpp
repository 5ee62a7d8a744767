#include "platform/text/numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The syntax of a number at text[at]; from_chars converts it afterwards, as
// it is exact and never looks at the locale, but it also takes "inf", "nan"
// and hex-like forms of its own, so it only ever sees what passed here.
struct TScan {
  std::size_t Begin = 0;  // first character of the number (a sign or a digit)
  std::size_t End = 0;    // one past it; End == Begin: no number
  bool Negative = false;
  long long Magnitude = 0;  // decimal exponent of the leading non-zero digit
  bool Zero = true;         // every digit is 0
};

TScan ScanDecimal(std::string_view t, std::size_t at, bool integer) {
  TScan s;
  s.Begin = s.End = at;
  std::size_t i = at;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) s.Negative = t[i++] == '-';
  const std::size_t intBegin = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracBegin = i, fracEnd = i;
  if (!integer && i < t.size() && t[i] == '.') {
    fracBegin = ++i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    fracEnd = i;
  }
  if (intEnd == intBegin && fracEnd == fracBegin) return s;  // no digit at all
  // Past the point too when no digit follows it.
  std::size_t end = fracEnd;
  long long exponent = 0;
  if (!integer && end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
    std::size_t j = end + 1;
    bool negative = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) negative = t[j++] == '-';
    if (j < t.size() && IsDigit(t[j])) {
      for (; j < t.size() && IsDigit(t[j]); ++j)
        if (exponent < 1000000000) exponent = exponent * 10 + (t[j] - '0');
      if (negative) exponent = -exponent;
      end = j;
    }
  }
  s.End = end;
  // Where the first non-zero digit sits, for telling overflow from underflow.
  std::size_t k = intBegin;
  while (k < intEnd && t[k] == '0') ++k;
  if (k < intEnd) {
    s.Zero = false;
    s.Magnitude = static_cast<long long>(intEnd - k) - 1 + exponent;
  } else {
    std::size_t f = fracBegin;
    while (f < fracEnd && t[f] == '0') ++f;
    if (f < fracEnd) {
      s.Zero = false;
      s.Magnitude = -static_cast<long long>(f - fracBegin) - 1 + exponent;
    }
  }
  return s;
}

template <class N>
bool Convert(std::string_view t, const TScan& s, N& value) {
  const char* b = t.data() + s.Begin;
  const char* e = t.data() + s.End;
  if (*b == '+') ++b;  // from_chars takes a '-' but not a '+'
  N v = 0;
  const auto r = std::from_chars(b, e, v, std::chars_format::general);
  if (r.ptr != e) return false;
  if (r.ec == std::errc::result_out_of_range) {
    if (s.Zero || s.Magnitude >= 0) return false;  // too large for the type
    v = s.Negative ? -N(0) : N(0);
  } else if (r.ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

std::size_t SkipBlanks(std::string_view t, std::size_t i) {
  while (i < t.size() && IsNumberBlank(t[i])) ++i;
  return i;
}

template <class N>
bool Whole(std::string_view t, N& value) {
  const TScan s = ScanDecimal(t, SkipBlanks(t, 0), false);
  if (s.End == s.Begin || SkipBlanks(t, s.End) != t.size()) return false;
  return Convert(t, s, value);
}

template <class N>
std::size_t Prefix(std::string_view t, N& value) {
  const TScan s = ScanDecimal(t, SkipBlanks(t, 0), false);
  if (s.End == s.Begin || !Convert(t, s, value)) return 0;
  return s.End;
}

bool ConvertInt(std::string_view t, const TScan& s, long long& value) {
  const char* b = t.data() + s.Begin;
  const char* e = t.data() + s.End;
  if (*b == '+') ++b;
  long long v = 0;
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return false;
  value = v;
  return true;
}

}  // namespace

bool ParseNumber(std::string_view text, double& value) { return Whole(text, value); }
bool ParseNumber(std::string_view text, float& value) { return Whole(text, value); }

std::size_t ParseNumberPrefix(std::string_view text, double& value) { return Prefix(text, value); }
std::size_t ParseNumberPrefix(std::string_view text, float& value) { return Prefix(text, value); }

bool ParseInt(std::string_view text, int& value, int min, int max) {
  const TScan s = ScanDecimal(text, SkipBlanks(text, 0), true);
  if (s.End == s.Begin || SkipBlanks(text, s.End) != text.size()) return false;
  long long v = 0;
  if (!ConvertInt(text, s, v) || v < min || v > max) return false;
  value = static_cast<int>(v);
  return true;
}

std::size_t ParseIntPrefix(std::string_view text, long long& value) {
  const TScan s = ScanDecimal(text, SkipBlanks(text, 0), true);
  if (s.End == s.Begin) return 0;
  if (!ConvertInt(text, s, value)) value = s.Negative ? LLONG_MIN : LLONG_MAX;
  return s.End;
}
