#pragma once
// A simulated port bus for tests: every access is logged; reads answer
// from a hook (a card's register model) or from a byte memory that writes
// do not change unless the port echoes (a register read back as written).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/portio/portbus.h"

struct TPortAccess {
  enum TOp : uint8_t { inb, inw, outb, outw } Op;
  uint16_t Port;
  uint16_t Value;
  bool operator==(const TPortAccess&) const = default;
};

class TSimPortBus : public TPortBus {
 public:
  bool Refuse = false;  // Open fails as a process without port access
  std::vector<TPortAccess> Log;
  std::array<uint8_t, 0x10000> Memory{};
  std::array<bool, 0x10000> Echo{};
  // A model's answer to a read, or nothing for the memory.
  std::function<std::optional<uint16_t>(uint16_t port, bool word)> OnRead;
  // Seen after every write.
  std::function<void(uint16_t port, uint16_t value, bool word)> OnWrite;
  int Opens = 0, Closes = 0;

  bool Open() override;
  void Close() override;
  uint8_t InByte(uint16_t port) override;
  uint16_t InWord(uint16_t port) override;
  void OutByte(uint16_t port, uint8_t value) override;
  void OutWord(uint16_t port, uint16_t value) override;
  std::string Error() const override { return Refuse ? "port access refused (simulated)" : ""; }

  void SetEcho(uint16_t first, uint16_t end) {
    for (unsigned p = first; p < end; ++p) Echo[p] = true;
  }
};
