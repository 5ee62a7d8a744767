#pragma once
// libq417.so: up to 32 USB counter boxes (EZ-USB FX2 controllers) named
// "Q417-0" .. "Q417-31". Every call gives a 16-bit status (kQ417...).
#include <cstdint>

enum : int16_t {
  kQ417Done = 0,
  kQ417NoRecord = 2,      // no box at this index, or an index outside 0..31
  kQ417CannotOpen = 3,    // the box's device cannot be opened
  kQ417TransferFailed = 4,
  kQ417NotBooted = 5,
  kQ417PipeBusy = 6,
  kQ417NoPipeInfo = 8,
  kQ417NotReady = 11,     // the box is not in the ready state
  kQ417NoFirmware = 12,   // the library was built without a firmware file
};

// The ids a box answers to before and after its firmware: section [q417]
// of usbdevices.ini, else the controller's default ids.
constexpr uint16_t kQ417DefaultVendor = 0x04B4, kQ417DefaultProduct = 0x8613;

extern "C" {
int16_t _Q417_initial(int16_t* count, int32_t* mask);
int16_t _Q417_Re_scan(int16_t* count, int32_t* mask);
int16_t _Q417_BootLoad(int16_t index);
int16_t _Q417_close(int16_t index);
int16_t _Q417_clear_counter(int16_t index);
int16_t _Q417_get_data(int16_t index, int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4,
                       int32_t* c5, int32_t* latch);
int16_t _Q417_get_count(int16_t index, int32_t* x, int32_t* y, int32_t* z);
int16_t _Q417_get_letch(int16_t index, int32_t* x, int32_t* y, int32_t* z);
int16_t _Q417_get_letch_status(int16_t index, int32_t* latch);
int16_t _Q417_get_Version(int16_t* major, int16_t* minor);
}
