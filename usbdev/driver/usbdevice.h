#pragma once
// A small USB device interface for the device libraries: find a device by
// vendor and product id, control transfers, bulk transfers and the pipes of
// its first interface. The real bus is libusb-1.0; tests put a simulated bus
// in its place (usbdev/driver/simbus.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace usbdev {

// Transfer results below zero.
enum : int { kUsbFailed = -1, kUsbTimeout = -2, kUsbStall = -3, kUsbNoDevice = -4 };

// bmRequestType of a control transfer.
constexpr uint8_t kDirIn = 0x80;
constexpr uint8_t kTypeStandard = 0x00, kTypeClass = 0x20, kTypeVendor = 0x40;
constexpr uint8_t kRecipDevice = 0x00, kRecipInterface = 0x01, kRecipEndpoint = 0x02;

struct UsbPipeInfo {
  uint8_t Endpoint = 0;  // bit 7 set: device to host
  uint8_t Type = 0;      // 0 control, 1 isochronous, 2 bulk, 3 interrupt
  uint16_t MaxPacketSize = 0;
  uint8_t Interval = 0;
};

// An open device; closed when destroyed.
class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  // Sends (OUT) or fills (IN, bit 7 of requestType) data[0 .. length);
  // gives the bytes moved or a result below zero.
  virtual int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                              uint8_t* data, uint16_t length, unsigned timeoutMs) = 0;
  // Bulk transfer on an endpoint (bit 7 set: read); bytes moved or below zero.
  virtual int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) = 0;
  // The endpoints of interface 0, alternate setting 0; empty when unknown.
  virtual std::vector<UsbPipeInfo> Pipes() = 0;
  // "vvvv:pppp" and where it sits, for messages.
  virtual std::string Description() const = 0;
};

class UsbBus {
 public:
  virtual ~UsbBus() = default;
  // The instance-th device (0 the first) with these ids, or null with the
  // reason in *error (absent, access denied and what to do about it).
  virtual std::unique_ptr<UsbDevice> Open(uint16_t vendor, uint16_t product, int instance,
                                          std::string* error) = 0;
  // How many devices with these ids are attached.
  virtual int Count(uint16_t vendor, uint16_t product) = 0;
  // Waits while a device re-enumerates; a simulated bus moves its own clock.
  virtual void Pause(unsigned ms);
};

// The bus the libraries use: the libusb bus, unless the program itself
// defines the test hook below (only test programs do).
UsbBus& CurrentUsbBus();

// The real bus over libusb-1.0 (one context for the process, made on first use).
UsbBus& LibUsbBus();

// The text for a device that the user may not open.
std::string AccessDeniedText(uint16_t vendor, uint16_t product, const std::string& where);

}  // namespace usbdev

// Test programs define this function (extern "C", exported from the
// program: ENABLE_EXPORTS) to give the libraries a simulated bus; it is
// looked up in the program by name at each open, never in a library, so
// nothing outside a test program can switch a library to it.
#define MESKORA_USB_TEST_BUS_HOOK "MeskoraUsbTestBus"
extern "C" {
using TMeskoraUsbTestBus = usbdev::UsbBus* (*)();
}
