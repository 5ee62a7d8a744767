/*
 * Carries floats through TCode bit for bit and writes integers as decimal text through a stack
 * buffer.
 */
#include "core/base/code.h"

#include <bit>
#include <charconv>

TCode::TCode(float value) { SetWhole(std::bit_cast<int32_t>(value)); }

TCode::operator float() const { return std::bit_cast<float>(GetValue()); }

std::string& IntToText(int n, std::string& text) {
  char buf[16];
  // The longest int, -2147483648, needs 11 characters.
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  text.assign(buf, r.ptr);
  return text;
}
