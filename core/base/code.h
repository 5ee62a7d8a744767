#pragma once
// TCode: one 32-bit value (an integer, the bits of a float, or two signed
// 16-bit words) that carries one argument of a macro step. The value has no
// type tag: the reader converts it as the writer stored it.
// TMsgCode: a TCode read as an object number (word 1) and a value number
// (word 0).
#include <cstdint>
#include <string>

class TCode {
 public:
  TCode() : FWords{0, 0} {}
  TCode(int value) { SetWhole(value); }
  TCode(long value) { SetWhole(static_cast<int32_t>(value)); }
  TCode(float value);  // the float's bit pattern, unchanged
  TCode(double value) : TCode(static_cast<float>(value)) {}
  // word 0 = first, word 1 = second.
  TCode(short first, short second) : FWords{first, second} {}

  // Word i (0: bits 0..15, 1: bits 16..31); i must be 0 or 1.
  short& operator[](int i) { return FWords[i]; }
  short operator[](int i) const { return FWords[i]; }

  int32_t GetValue() const {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(FWords[0])) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(FWords[1])) << 16));
  }

  operator long() const { return GetValue(); }
  operator int() const { return GetValue(); }
  operator short() const { return FWords[0]; }
  operator char() const { return static_cast<char>(GetValue() & 0xFF); }
  operator float() const;

  bool operator==(const TCode& b) const { return GetValue() == b.GetValue(); }

 protected:
  void SetWhole(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    FWords[0] = static_cast<short>(static_cast<uint16_t>(u & 0xFFFF));
    FWords[1] = static_cast<short>(static_cast<uint16_t>(u >> 16));
  }

  short FWords[2];  // word 0 low, word 1 high
};

class TMsgCode : public TCode {
 public:
  TMsgCode(int value = 0) : TCode(value) {}
  // Note the order: the first argument goes to word 1.
  TMsgCode(short obj, short msg) : TCode(msg, obj) {}

  int GetObj() const { return FWords[1]; }
  void SetObj(short obj) { FWords[1] = obj; }
  int GetMsg() const { return FWords[0]; }
  void SetMsg(short msg) { FWords[0] = msg; }
};

// The decimal form of n (leading minus, no fill, no grouping); returns text.
std::string& IntToText(int n, std::string& text);
