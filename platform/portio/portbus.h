#pragma once
// Port I/O for the plug-in cards. The program's port library is a bus:
// by default the processor's own ports, reached only where the process is
// granted them (ioperm on x86); tests install a simulated bus. While no
// bus is open the four port operations touch nothing: reads give 0xFF
// (what an empty ISA bus answers) and writes are dropped.
#include <cstdint>
#include <string>

class TPortBus {
 public:
  virtual ~TPortBus() = default;
  // Asks for the ports; false (with the reason in Error) when refused.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual uint8_t InByte(uint16_t port) = 0;
  virtual uint16_t InWord(uint16_t port) = 0;
  virtual void OutByte(uint16_t port, uint8_t value) = 0;
  virtual void OutWord(uint16_t port, uint16_t value) = 0;
  virtual std::string Error() const = 0;
};

// The ports the cards use, asked for as one range.
constexpr uint16_t kCardPortFirst = 0x280;
constexpr uint16_t kCardPortEnd = 0x340;

// The processor's ports (x86 only; elsewhere Open always refuses).
TPortBus& HardwarePortBus();
// The bus in use; null restores the hardware bus (the open one is closed).
void SetPortBus(TPortBus* bus);
TPortBus& CurrentPortBus();

// The port library: load opens the current bus (true at once when open),
// unload closes it.
bool LoadPortIoLibrary();
void UnloadPortIoLibrary();
bool IsPortIoLoaded();
// Why the last load failed.
std::string PortIoError();

uint8_t ReadPortByte(uint16_t port);
void WritePortByte(uint16_t port, uint8_t value);
uint16_t ReadPortWord(uint16_t port);
void WritePortWord(uint16_t port, uint16_t value);
