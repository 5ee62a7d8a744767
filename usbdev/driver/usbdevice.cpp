/*
 * Reaches USB devices through libusb and decides which bus callers get. CurrentUsbBus hands out a
 * bus, whose Open walks the attached devices and wraps the handle it opens in a device object that
 * closes it again on destruction. Transfers on that object turn libusb errors into the negative
 * kUsb codes, and the first bulk transfer also claims interface 0. Open and Count share one libusb
 * context, made under a mutex on first use. It is released with the bus, so open devices must be
 * destroyed before that.
 */
#include "usbdev/driver/usbdevice.h"

#include <chrono>
#include <thread>

#include <dlfcn.h>
#include <libusb-1.0/libusb.h>

#include <cstdio>
#include <mutex>

namespace usbdev {
namespace {

// Results of zero or more pass through, so a byte count such as 18 stays 18. Raw libusb errors
// must not reach callers: LIBUSB_ERROR_INVALID_PARAM is -2, which they would read as kUsbTimeout.
int MapError(int r) {
  switch (r) {
    case LIBUSB_ERROR_TIMEOUT: return kUsbTimeout;
    case LIBUSB_ERROR_PIPE: return kUsbStall;
    case LIBUSB_ERROR_NO_DEVICE: return kUsbNoDevice;
    default: return r < 0 ? kUsbFailed : r;
  }
}

std::string Ids(uint16_t vendor, uint16_t product) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04x:%04x", vendor, product);
  return buf;
}

class TLibUsbDevice : public UsbDevice {
 public:
  TLibUsbDevice(libusb_device_handle* h, std::string description)
      : FHandle(h), FDescription(std::move(description)) {}
  ~TLibUsbDevice() override {
    // The release needs an open handle, so it comes before the close.
    if (FClaimed) libusb_release_interface(FHandle, 0);
    libusb_close(FHandle);
  }
  int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length, unsigned timeoutMs) override {
    return MapError(libusb_control_transfer(FHandle, requestType, request, value, index, data, length, timeoutMs));
  }
  int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) override {
    if (!FClaimed) {
      // Bulk pipes belong to interface 0; a kernel driver bound to it is detached.
      libusb_set_auto_detach_kernel_driver(FHandle, 1);
      // A failed claim leaves FClaimed false, so the next bulk transfer tries again.
      if (libusb_claim_interface(FHandle, 0) != 0) return kUsbFailed;
      FClaimed = true;
    }
    int moved = 0;
    const int r = libusb_bulk_transfer(FHandle, endpoint, data, length, &moved, timeoutMs);
    // A timeout can come after part of the data has moved. With 512 of 4096 bytes moved the result
    // is 512; kUsbTimeout would hide those bytes from the caller.
    if (r == LIBUSB_ERROR_TIMEOUT && moved > 0) return moved;
    return r < 0 ? MapError(r) : moved;
  }
  std::vector<UsbPipeInfo> Pipes() override {
    std::vector<UsbPipeInfo> out;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(FHandle), &config) != 0 || !config) return out;
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
      const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
      for (int i = 0; i < alt.bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor& e = alt.endpoint[i];
        // The low two bits of bmAttributes hold the transfer type, so 0x02 gives 2, bulk. The
        // values are copied because the descriptor is freed below.
        out.push_back({e.bEndpointAddress, static_cast<uint8_t>(e.bmAttributes & 3), e.wMaxPacketSize, e.bInterval});
      }
    }
    libusb_free_config_descriptor(config);
    return out;
  }
  std::string Description() const override { return FDescription; }

 private:
  libusb_device_handle* FHandle;
  std::string FDescription;
  bool FClaimed = false;
};

class TLibUsbBus : public UsbBus {
 public:
  ~TLibUsbBus() override {
    if (FContext) libusb_exit(FContext);
  }
  std::unique_ptr<UsbDevice> Open(uint16_t vendor, uint16_t product, int instance, std::string* error) override {
    std::string why = "USB device " + Ids(vendor, product) + " is not attached";
    std::unique_ptr<UsbDevice> result;
    libusb_device** list = nullptr;
    // Without a context n is -1 and list stays null, so both the loop and the free are skipped.
    const ssize_t n = Context() ? libusb_get_device_list(FContext, &list) : -1;
    if (n < 0) why = "USB is not available (libusb could not start)";
    int seen = 0;
    for (ssize_t i = 0; i < n && !result; ++i) {
      libusb_device_descriptor d;
      if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
      // seen grows only when both ids match. For instance 1 the first match compares 0 and is
      // skipped, the second compares 1 and is opened. If that open fails, later matches no longer
      // equal instance, so its reason stays in why.
      if (d.idVendor != vendor || d.idProduct != product || seen++ != instance) continue;
      char where[48];
      std::snprintf(where, sizeof where, "bus %u device %u", libusb_get_bus_number(list[i]),
                    libusb_get_device_address(list[i]));
      libusb_device_handle* h = nullptr;
      const int r = libusb_open(list[i], &h);
      if (r == 0) {
        result = std::make_unique<TLibUsbDevice>(h, Ids(vendor, product) + " (" + where + ")");
      } else if (r == LIBUSB_ERROR_ACCESS) {
        why = AccessDeniedText(vendor, product, where);
      } else {
        why = "USB device " + Ids(vendor, product) + " (" + where + ") could not be opened: " + libusb_strerror(r);
      }
    }
    // The 1 drops the list's reference on each device; an opened handle holds its own.
    if (list) libusb_free_device_list(list, 1);
    if (!result && error) *error = why;
    return result;
  }
  // Gives 0 also when libusb could not start, so 0 alone does not prove that the device is absent.
  int Count(uint16_t vendor, uint16_t product) override {
    libusb_device** list = nullptr;
    const ssize_t n = Context() ? libusb_get_device_list(FContext, &list) : -1;
    int count = 0;
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d;
      if (libusb_get_device_descriptor(list[i], &d) == 0 && d.idVendor == vendor && d.idProduct == product) ++count;
    }
    if (list) libusb_free_device_list(list, 1);
    return count;
  }

 private:
  // FFailed makes a failed start final: later calls return false without another libusb_init. Once
  // set, FContext stays unchanged until the destructor, so callers read it without the lock.
  bool Context() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FContext && !FFailed) FFailed = libusb_init(&FContext) != 0;
    return FContext != nullptr;
  }
  std::mutex FMutex;
  libusb_context* FContext = nullptr;
  bool FFailed = false;
};

}  // namespace

std::string AccessDeniedText(uint16_t vendor, uint16_t product, const std::string& where) {
  char rule[160];
  std::snprintf(rule, sizeof rule,
                "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", MODE=\"0660\", TAG+=\"uaccess\"",
                vendor, product);
  return "USB device " + Ids(vendor, product) + (where.empty() ? "" : " (" + where + ")") +
         ": access denied. A udev rule is needed to give this user access, for example in "
         "/etc/udev/rules.d/60-meskora.rules: " + rule;
}

UsbBus& LibUsbBus() {
  static TLibUsbBus bus;
  return bus;
}

void UsbBus::Pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

UsbBus& CurrentUsbBus() {
  // Looked up in the program's own global scope each time: a test program
  // that defines the hook gets its simulated bus, any other program libusb.
  if (void* p = dlsym(RTLD_DEFAULT, MESKORA_USB_TEST_BUS_HOOK)) {
    // A hook that returns null falls through to the libusb bus.
    if (UsbBus* bus = reinterpret_cast<TMeskoraUsbTestBus>(p)()) return *bus;
  }
  return LibUsbBus();
}

}  // namespace usbdev
