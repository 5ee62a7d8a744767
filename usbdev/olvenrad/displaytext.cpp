// The display text of a reading: a 9-character field with the point at
// position 8 - decimals. A number that needs more room (eight digits or
// more, or a sign that would fall before the field) widens the text to the
// left rather than lose digits or its sign.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "usbdev/olvenrad/olvenrad.h"

namespace {

constexpr int kField = 9;
constexpr int kRoom = 32;  // the field and room for wider numbers to its left

void Format(char (&out)[kRoom + 1], float value, int decimals) {
  // Decimals past what the field holds are clamped: at 8 the point would
  // leave no place for the unit digit.
  const int d = decimals < 0 ? 0 : decimals > 7 ? 7 : decimals;
  float f = 1.0f;
  for (int i = 0; i < d; ++i) f *= 10.0f;
  char buf[kRoom];
  std::memset(buf, ' ', sizeof buf);
  const int base = kRoom - kField;  // field position 0
  const int p = base + 8 - d;
  buf[p - 1] = '0';
  buf[p] = '.';
  for (int i = p + 1; i < kRoom; ++i) buf[i] = '0';

  float t = value * f;
  bool negative = false;
  if (t > 0) {
    t = t + 0.5f;
  } else if (t < 0) {
    t = (t - 0.5f) * -1.0f;
    negative = true;
  }
  // Too large for any field (or not a number): a field of '#'.
  if (!(t < 1.0e18f)) {
    std::memset(out, '#', kField);
    out[kField] = '\0';
    return;
  }
  uint64_t n = static_cast<uint64_t>(t);
  for (int pos = kRoom - 1; n > 0 && pos >= 0; --pos) {
    if (pos == p) continue;
    buf[pos] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  int first = 0;
  while (first < kRoom && buf[first] == ' ') ++first;
  if (negative && first > 0) buf[--first] = '-';
  const int start = first < base ? first : base;
  const int len = kRoom - start;
  std::memcpy(out, buf + start, len);
  out[len] = '\0';
}

}  // namespace

const char* utc_Display_X(float value, int decimals) {
  static char text[kRoom + 1];
  Format(text, value, decimals);
  return text;
}

const char* utc_Display_Y(float value, int decimals) {
  static char text[kRoom + 1];
  Format(text, value, decimals);
  return text;
}

const char* utc_Display_Z(float value, int decimals) {
  static char text[kRoom + 1];
  Format(text, value, decimals);
  return text;
}
