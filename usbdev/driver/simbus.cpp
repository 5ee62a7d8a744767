/*
 * Implements the simulated bus: attached devices live in a list, and opening one wraps it in a
 * handle whose transfers are answered by the device's OnControl and OnBulk callbacks. The test and
 * the open handles share each device object, so a test can change the scripts or inspect the
 * recorded transfers while a handle is in use. Detach takes a device off the list and marks it
 * unplugged, which the handles check before each transfer.
 */
#include "usbdev/driver/simbus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace usbdev {
namespace {

// Not owned: whoever sets it must clear it before the bus is destroyed.
UsbBus* gTestBus = nullptr;

// Shares ownership of the device, so a handle that outlives Detach can still read Plugged and
// lower OpenCount.
class TSimHandle : public UsbDevice {
 public:
  explicit TSimHandle(std::shared_ptr<TSimUsbDevice> d) : FDevice(std::move(d)) {
    ++FDevice->OpenCount;
    ++FDevice->Opens;
  }
  ~TSimHandle() override { --FDevice->OpenCount; }
  int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                      uint16_t length, unsigned) override {
    if (!FDevice->Plugged) return kUsbNoDevice;
    TSimControl c{requestType, request, value, index, length, {}};
    const bool in = requestType & kDirIn;
    if (!in && length) c.Data.assign(data, data + length);
    // Recorded before the script runs, so stalled requests are listed too; those on an unplugged
    // device are not.
    FDevice->Controls.push_back(c);
    if (!FDevice->OnControl) return kUsbStall;
    std::optional<std::vector<uint8_t>> reply = FDevice->OnControl(c);
    if (!reply) return kUsbStall;
    // For OUT the content of the reply is ignored: any vector, even an empty one, means all bytes
    // were taken.
    if (!in) return length;
    const size_t n = std::min<size_t>(reply->size(), length);
    if (n) std::memcpy(data, reply->data(), n);
    return static_cast<int>(n);
  }
  int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, unsigned) override {
    if (!FDevice->Plugged) return kUsbNoDevice;
    if (length < 0) return kUsbFailed;
    TSimBulk b{endpoint, {}};
    const bool in = endpoint & 0x80;
    if (!in) b.Data.assign(data, data + length);
    std::optional<std::vector<uint8_t>> reply;
    if (FDevice->OnBulk) reply = FDevice->OnBulk(b);
    // A failed transfer is still recorded; for IN its Data is empty.
    if (!reply) {
      FDevice->Bulks.push_back(b);
      return kUsbFailed;
    }
    if (!in) {
      FDevice->Bulks.push_back(b);
      return length;
    }
    const size_t n = std::min<size_t>(reply->size(), static_cast<size_t>(length));
    if (n) std::memcpy(data, reply->data(), n);
    // An IN record is added only after the script has answered, because it holds the bytes
    // delivered: a 3-byte reply to an 8-byte read records 3.
    b.Data.assign(data, data + n);
    FDevice->Bulks.push_back(b);
    return static_cast<int>(n);
  }
  std::vector<UsbPipeInfo> Pipes() override { return FDevice->PipeList; }
  std::string Description() const override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04x:%04x (simulated)", FDevice->Vendor, FDevice->Product);
    return buf;
  }

 private:
  std::shared_ptr<TSimUsbDevice> FDevice;
};

}  // namespace

std::shared_ptr<TSimUsbDevice> TSimUsbBus::Attach(uint16_t vendor, uint16_t product) {
  FDevices.push_back(std::make_shared<TSimUsbDevice>(vendor, product));
  return FDevices.back();
}

// Later devices with the same ids move down one instance number. A null pointer changes nothing.
void TSimUsbBus::Detach(const std::shared_ptr<TSimUsbDevice>& device) {
  if (device) device->Plugged = false;
  FDevices.erase(std::remove(FDevices.begin(), FDevices.end(), device), FDevices.end());
}

std::unique_ptr<UsbDevice> TSimUsbBus::Open(uint16_t vendor, uint16_t product, int instance, std::string* error) {
  int seen = 0;
  for (const auto& d : FDevices) {
    // The counter moves only when both ids match, because the tests before it short-circuit.
    // Instance 1 is thus the second matching device in order of attachment.
    if (d->Vendor != vendor || d->Product != product || seen++ != instance) continue;
    // Checked only once a device is found, so an absent one is still reported as not attached.
    if (DenyAccess) {
      if (error) *error = AccessDeniedText(vendor, product, "simulated");
      return nullptr;
    }
    return std::make_unique<TSimHandle>(d);
  }
  if (error) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "USB device %04x:%04x is not attached", vendor, product);
    *error = buf;
  }
  return nullptr;
}

int TSimUsbBus::Count(uint16_t vendor, uint16_t product) {
  return static_cast<int>(std::count_if(FDevices.begin(), FDevices.end(), [&](const auto& d) {
    return d->Vendor == vendor && d->Product == product;
  }));
}

void TSimUsbBus::Pause(unsigned ms) {
  // Added before the callback, so OnPause sees a total that includes this pause.
  PausedMs += ms;
  if (OnPause) OnPause(ms);
}

void SetUsbTestBus(UsbBus* bus) { gTestBus = bus; }
UsbBus* GetUsbTestBus() { return gTestBus; }

}  // namespace usbdev
