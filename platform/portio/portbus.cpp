/*
 * Sends the cards' port reads and writes to one current bus, and supplies the hardware bus that
 * reaches the processor's ports. The free functions share the bus pointer, the loaded flag and the
 * error text. LoadPortIoLibrary opens the current bus and sets the flag, which the four port
 * operations test on each call. Replacing the bus unloads it, so the library must be loaded again
 * before ports respond.
 */
#include "platform/portio/portbus.h"

#include <cerrno>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define MESKORA_X86_PORTS 1
#endif

namespace {

class THardwarePortBus : public TPortBus {
 public:
  bool Open() override {
#ifdef MESKORA_X86_PORTS
    if (FOpen) return true;
    // Linux keeps this grant per thread: a thread already running at this point does not gain it.
    if (ioperm(kCardPortFirst, kCardPortEnd - kCardPortFirst, 1) != 0) {
      FError = std::string("port access refused (ioperm: ") + std::strerror(errno) +
               "); the program needs the CAP_SYS_RAWIO capability";
      return false;
    }
    FOpen = true;
    return true;
#else
    FError = "port access is not available on this processor";
    return false;
#endif
  }
  void Close() override {
#ifdef MESKORA_X86_PORTS
    if (FOpen) ioperm(kCardPortFirst, kCardPortEnd - kCardPortFirst, 0);
#endif
    FOpen = false;
  }
  // Only ever called while open (the port operations check first), and
  // only inside the granted range: anything else would fault.
  uint8_t InByte(uint16_t port) override {
#ifdef MESKORA_X86_PORTS
    if (Granted(port, 1)) return inb(port);
#endif
    (void)port;
    return 0xFF;
  }
  uint16_t InWord(uint16_t port) override {
#ifdef MESKORA_X86_PORTS
    if (Granted(port, 2)) return inw(port);
#endif
    (void)port;
    return 0xFFFF;
  }
  void OutByte(uint16_t port, uint8_t value) override {
#ifdef MESKORA_X86_PORTS
    if (Granted(port, 1)) outb(value, port);
#endif
    (void)port, (void)value;
  }
  void OutWord(uint16_t port, uint16_t value) override {
#ifdef MESKORA_X86_PORTS
    if (Granted(port, 2)) outw(value, port);
#endif
    (void)port, (void)value;
  }
  std::string Error() const override { return FError; }

 private:
  bool Granted(uint16_t port, int width) const {
    // The sum is an int, so it cannot wrap at 0xFFFF. A word at 0x33E ends at 0x340 and passes;
    // one at 0x33F would touch port 0x340 and is refused.
    return FOpen && port >= kCardPortFirst && port + width <= kCardPortEnd;
  }
  bool FOpen = false;
  std::string FError;
};

// Constant-initialised: the cards load the library during static start-up.
TPortBus* gBus = nullptr;
bool gLoaded = false;

// Built on first use, so it exists even when a card's static constructor loads the library before
// this file's globals are set up.
std::string& ErrorText() {
  static std::string text;
  return text;
}

}  // namespace

TPortBus& HardwarePortBus() {
  static THardwarePortBus bus;
  return bus;
}

TPortBus& CurrentPortBus() { return gBus ? *gBus : HardwarePortBus(); }

void SetPortBus(TPortBus* bus) {
  // Must come before the swap: unloading closes whatever CurrentPortBus returns, which has to be
  // the bus that was opened.
  UnloadPortIoLibrary();
  gBus = bus;
  ErrorText().clear();
}

bool LoadPortIoLibrary() {
  if (gLoaded) return true;
  gLoaded = CurrentPortBus().Open();
  ErrorText() = gLoaded ? std::string() : CurrentPortBus().Error();
  return gLoaded;
}

void UnloadPortIoLibrary() {
  if (gLoaded) CurrentPortBus().Close();
  gLoaded = false;
}

bool IsPortIoLoaded() { return gLoaded; }
std::string PortIoError() { return ErrorText(); }

uint8_t ReadPortByte(uint16_t port) { return gLoaded ? CurrentPortBus().InByte(port) : 0xFF; }
uint16_t ReadPortWord(uint16_t port) { return gLoaded ? CurrentPortBus().InWord(port) : 0xFFFF; }
void WritePortByte(uint16_t port, uint8_t value) {
  if (gLoaded) CurrentPortBus().OutByte(port, value);
}
void WritePortWord(uint16_t port, uint16_t value) {
  if (gLoaded) CurrentPortBus().OutWord(port, value);
}
