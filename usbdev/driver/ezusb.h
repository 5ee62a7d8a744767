#pragma once
// The EZ-USB general-purpose driver as the device libraries call it: a
// device object opened by name ("\\.\ezusb-0"), control codes issued on
// the handle, the handle closed. Each device name stands for a USB device
// found by vendor and product id: section [<name without "-N">] of
// usbdevices.ini in the settings folder (keys VendorId, ProductId; hex
// after "0x"), else the ids the library gives as default; N picks the
// N-th such device.
#include <cstdint>
#include <memory>
#include <string>

#include "usbdev/driver/usbdevice.h"

namespace usbdev {

// Vendor-or-class request: input the 10-byte block below (for a request to
// the device, the data to send follows it), output the reply.
constexpr uint32_t IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST = 0x222059;
constexpr size_t kVendorRequestBlockSize = 10;

// The request block of IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, byte by byte.
struct TVendorOrClassRequest {
  uint8_t Direction = 1;  // 1 device to host, 0 host to device
  uint8_t RequestType = 2;  // 0 standard, 1 class, 2 vendor
  uint8_t Recipient = 0;  // 0 device, 1 interface, 2 endpoint, 3 other
  uint8_t RequestTypeReservedBits = 0;
  uint8_t Request = 0;
  uint16_t Value = 0;
  uint16_t Index = 0;

  void Write(uint8_t out[kVendorRequestBlockSize]) const;
  static TVendorOrClassRequest Read(const uint8_t in[kVendorRequestBlockSize]);
  uint8_t BmRequestType() const;
};

// Vendor request with a one-byte data stage: the 10-byte block is request,
// a filler byte, value, index, length (u16 little-endian each), direction
// (0 host to device) and the data byte; an IN reply goes to the output.
constexpr uint32_t IOCTL_EZUSB_VENDOR_REQUEST = 0x222014;
// Writes the output buffer into the controller's RAM at the 16-bit address
// given as input (the controller's RAM-write request 0xA0).
constexpr uint32_t IOCTL_EZUSB_ANCHOR_DOWNLOAD = 0x22206D;
// Interface 0's description: a 16-byte header, then 20 bytes per pipe.
constexpr uint32_t IOCTL_EZUSB_GET_PIPE_INFO = 0x222000;
// Bulk transfers: input the u32 pipe number (index into the pipe list),
// the output buffer the data read or written.
constexpr uint32_t IOCTL_EZUSB_BULK_READ = 0x22204E;
constexpr uint32_t IOCTL_EZUSB_BULK_WRITE = 0x222051;
constexpr uint8_t kAnchorLoadRequest = 0xA0;
constexpr size_t kPipeInfoHeaderSize = 16, kPipeInfoEntrySize = 20;
constexpr unsigned kBulkTimeoutMs = 1000;

struct TUsbIds {
  uint16_t Vendor;
  uint16_t Product;
};

// The ids a device name stands for: the settings, else defaults.
TUsbIds DeviceIdsFor(const std::string& deviceName, TUsbIds defaults);
// The settings file read by DeviceIdsFor.
std::string UsbSettingsFile();

class TEzUsbHandle {
 public:
  explicit TEzUsbHandle(std::unique_ptr<UsbDevice> device) : FDevice(std::move(device)) {}
  UsbDevice& Device() { return *FDevice; }

 private:
  std::unique_ptr<UsbDevice> FDevice;
};
using EZHANDLE = TEzUsbHandle*;

// "\\.\name" (the prefix optional); null when the device cannot be opened,
// with the reason in *error.
EZHANDLE EzUsbOpen(const std::string& path, TUsbIds defaults, std::string* error = nullptr);
bool EzUsbClose(EZHANDLE handle);
// One control code; false on an unknown code, a bad block, no handle or a
// failed transfer. *returned gets the bytes that came back.
bool EzUsbIoControl(EZHANDLE handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                    uint32_t outSize, uint32_t* returned);

constexpr unsigned kControlTimeoutMs = 1000;

}  // namespace usbdev
