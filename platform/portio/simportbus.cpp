/*
 * Answers port accesses from hooks or a byte array and records each one in the log in call order.
 */
#include "platform/portio/simportbus.h"

bool TSimPortBus::Open() {
  if (Refuse) return false;
  ++Opens;
  return true;
}

void TSimPortBus::Close() { ++Closes; }

uint8_t TSimPortBus::InByte(uint16_t port) {
  std::optional<uint16_t> v;
  if (OnRead) v = OnRead(port, false);
  const uint8_t b = v ? static_cast<uint8_t>(*v) : Memory[port];
  Log.push_back({TPortAccess::inb, port, b});
  return b;
}

uint16_t TSimPortBus::InWord(uint16_t port) {
  std::optional<uint16_t> v;
  if (OnRead) v = OnRead(port, true);
  // Low byte at the lower port; the cast wraps the second byte of port 0xFFFF to port 0.
  const uint16_t w = v ? *v : static_cast<uint16_t>(Memory[port] | Memory[static_cast<uint16_t>(port + 1)] << 8);
  Log.push_back({TPortAccess::inw, port, w});
  return w;
}

void TSimPortBus::OutByte(uint16_t port, uint8_t value) {
  Log.push_back({TPortAccess::outb, port, value});
  if (Echo[port]) Memory[port] = value;
  // The hook runs last, so it finds the access logged and the memory updated.
  if (OnWrite) OnWrite(port, value, false);
}

void TSimPortBus::OutWord(uint16_t port, uint16_t value) {
  Log.push_back({TPortAccess::outw, port, value});
  // The first port's flag alone decides for both bytes.
  if (Echo[port]) {
    Memory[port] = static_cast<uint8_t>(value);
    Memory[static_cast<uint16_t>(port + 1)] = static_cast<uint8_t>(value >> 8);
  }
  if (OnWrite) OnWrite(port, value, true);
}
