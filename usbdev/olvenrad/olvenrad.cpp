// One session with the scale interface; every device function is one
// vendor request through the driver's control interface.
#include "usbdev/olvenrad/olvenrad.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "usbdev/driver/ezusb.h"

using namespace usbdev;

namespace {

EZHANDLE gSession = nullptr;

// "\\.\" and the device name in a zeroed 64-byte buffer.
std::string DevicePath(const char* name) {
  char path[64] = {};
  std::snprintf(path, sizeof path, "\\\\.\\%s", name);
  return path;
}

EZHANDLE OpenDriverHandle(const char* name) {
  std::string why;
  EZHANDLE h = EzUsbOpen(DevicePath(name), {kOlvenradDefaultVendor, kOlvenradDefaultProduct}, &why);
  // The library has no windows: the reason (an absent device, or one the
  // user may not open and the udev rule that would allow it) goes to stderr.
  if (!h) std::fprintf(stderr, "olvenrad: %s\n", why.c_str());
  return h;
}

void FillBlock(uint8_t block[kVendorRequestBlockSize], uint8_t request, const void* argument) {
  TVendorOrClassRequest r;
  r.Direction = 1;
  r.RequestType = 2;
  r.Recipient = 0;
  r.Request = request;
  if (argument) {
    uint8_t a[4];
    std::memcpy(a, argument, 4);
    // The argument travels most significant byte first: value = a3 a2, index = a1 a0.
    r.Value = static_cast<uint16_t>(a[3] | a[2] << 8);
    r.Index = static_cast<uint16_t>(a[1] | a[0] << 8);
  }
  r.Write(block);
}

// Kinds A and B: one reply byte, non-zero when done.
int Command(uint8_t request, const void* argument) {
  uint8_t block[kVendorRequestBlockSize];
  FillBlock(block, request, argument);
  uint8_t reply = 0;
  uint32_t got = 0;
  if (!EzUsbIoControl(gSession, IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, block, sizeof block, &reply, 1, &got))
    return 0;
  return got == 1 && reply != 0 ? 1 : 0;
}

// Kind Q: four bytes, most significant first, stored reversed.
int Query(uint8_t request, void* result) {
  uint8_t block[kVendorRequestBlockSize];
  FillBlock(block, request, nullptr);
  uint8_t reply[4] = {};
  uint32_t got = 0;
  if (!result ||
      !EzUsbIoControl(gSession, IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, block, sizeof block, reply, 4, &got) ||
      got != 4)
    return 0;
  uint8_t value[4];
  for (int i = 0; i < 4; ++i) value[i] = reply[3 - i];
  std::memcpy(result, value, 4);
  return 1;
}

int CommandFloat(uint8_t request, float v) { return Command(request, &v); }
int CommandLong(uint8_t request, int32_t v) { return Command(request, &v); }

}  // namespace

int utcOpenSession() {
  // A session opened again replaces the old one, whose handle is closed
  // rather than left open for the rest of the process.
  if (gSession) EzUsbClose(gSession);
  gSession = OpenDriverHandle("ezusb-0");
  return gSession ? 1 : 0;
}

int utcCloseSession() {
  if (!EzUsbClose(gSession)) return 0;
  gSession = nullptr;
  return 1;
}

int utc_Set_Display_Resolution(float resolution) { return CommandFloat(0x10, resolution); }
int utc_Set_Resolution_Mul_Factor(float factor) { return CommandFloat(0x11, factor); }
int utc_Get_Display_Resolution(float* resolution) { return Query(0x12, resolution); }
int utc_Get_Resolution_Mul_Factor(float* factor) { return Query(0x13, factor); }
int utc_Read_X_Position(int32_t* counts) { return Query(0x14, counts); }
int utc_Read_Y_Position(int32_t* counts) { return Query(0x15, counts); }
int utc_Read_Z_Position(int32_t* counts) { return Query(0x16, counts); }
int utc_X_Zero() { return Command(0x17, nullptr); }
int utc_Y_Zero() { return Command(0x18, nullptr); }
int utc_Z_Zero() { return Command(0x19, nullptr); }
int utc_X_MachineE_Present_Fun(int32_t value) { return CommandLong(0x2A, value); }
int utc_Y_MachineE_Present_Fun(int32_t value) { return CommandLong(0x2B, value); }
int utc_Z_MachineE_Present_Fun(int32_t value) { return CommandLong(0x2C, value); }
int utc_X_Centre() { return Command(0x2D, nullptr); }
int utc_Y_Centre() { return Command(0x2E, nullptr); }
int utc_Z_Centre() { return Command(0x2F, nullptr); }
int utc_X_Ref_Zero() { return Command(0x30, nullptr); }
int utc_Y_Ref_Zero() { return Command(0x31, nullptr); }
int utc_Z_Ref_Zero() { return Command(0x32, nullptr); }
int utc_X_Ref_Recall() { return Command(0x33, nullptr); }
int utc_Y_Ref_Recall() { return Command(0x34, nullptr); }
int utc_Z_Ref_Recall() { return Command(0x35, nullptr); }
int utc_X_Readout(float* reading) { return Query(0x36, reading); }
int utc_Y_Readout(float* reading) { return Query(0x37, reading); }
int utc_Z_Readout(float* reading) { return Query(0x38, reading); }
int utc_X_Position_Recall() { return Command(0x39, nullptr); }
int utc_Y_Position_Recall() { return Command(0x3A, nullptr); }
int utc_Z_Position_Recall() { return Command(0x3B, nullptr); }
int utc_X_Preset(float value) { return CommandFloat(0x3C, value); }
int utc_Y_Preset(float value) { return CommandFloat(0x3D, value); }
int utc_Z_Preset(float value) { return CommandFloat(0x3E, value); }
