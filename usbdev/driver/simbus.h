#pragma once
// A simulated USB bus for tests: devices that answer control and bulk
// transfers from scripts and record every transfer. A test program hands it
// to the libraries by defining the bus hook (MESKORA_DEFINE_USB_TEST_BUS).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "usbdev/driver/usbdevice.h"

namespace usbdev {

struct TSimControl {
  uint8_t RequestType;
  uint8_t Request;
  uint16_t Value;
  uint16_t Index;
  uint16_t Length;            // wLength
  std::vector<uint8_t> Data;  // what the host sent (OUT)
};

struct TSimBulk {
  uint8_t Endpoint;
  std::vector<uint8_t> Data;  // what the host sent (OUT) or was given (IN)
};

class TSimUsbDevice {
 public:
  TSimUsbDevice(uint16_t vendor, uint16_t product) : Vendor(vendor), Product(product) {}
  uint16_t Vendor, Product;
  // Answers a control transfer: the IN reply (cut to wLength), or nothing to
  // stall. Unset: every transfer stalls.
  std::function<std::optional<std::vector<uint8_t>>(const TSimControl&)> OnControl;
  // Answers a bulk transfer (IN: the bytes to give; OUT: any vector for
  // success), nothing to fail.
  std::function<std::optional<std::vector<uint8_t>>(const TSimBulk&)> OnBulk;
  std::vector<UsbPipeInfo> PipeList;
  std::vector<TSimControl> Controls;
  std::vector<TSimBulk> Bulks;
  int OpenCount = 0;  // handles open now
  int Opens = 0;      // opens so far
  // Cleared when detached: transfers on handles still open then fail as on
  // a device that was unplugged.
  bool Plugged = true;
};

class TSimUsbBus : public UsbBus {
 public:
  std::shared_ptr<TSimUsbDevice> Attach(uint16_t vendor, uint16_t product);
  // Unplugs the device: it is no longer found, and its open handles fail
  // every transfer with kUsbNoDevice.
  void Detach(const std::shared_ptr<TSimUsbDevice>& device);
  // Opening a device with these ids is refused as a real bus refuses a
  // device without a udev rule.
  bool DenyAccess = false;

  std::unique_ptr<UsbDevice> Open(uint16_t vendor, uint16_t product, int instance, std::string* error) override;
  int Count(uint16_t vendor, uint16_t product) override;
  // Pauses take no real time: the test sees each one (and may attach or
  // detach devices from it, as a device that re-enumerates).
  void Pause(unsigned ms) override;
  std::function<void(unsigned)> OnPause;
  unsigned PausedMs = 0;

 private:
  std::vector<std::shared_ptr<TSimUsbDevice>> FDevices;
};

// The bus the hook gives; null makes the libraries use libusb again.
void SetUsbTestBus(UsbBus* bus);
UsbBus* GetUsbTestBus();

}  // namespace usbdev

// Put once into a test program (linked with ENABLE_EXPORTS): the libraries
// then use the bus set by SetUsbTestBus.
#define MESKORA_DEFINE_USB_TEST_BUS                                                    \
  extern "C" __attribute__((visibility("default"))) usbdev::UsbBus* MeskoraUsbTestBus() { \
    return usbdev::GetUsbTestBus();                                                     \
  }
