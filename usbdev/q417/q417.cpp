/*
 * Finds up to 32 counter boxes through the EZ-USB driver interface, loads their program and reads
 * or clears their counters. The exported calls share gTable, which holds one record per box, and
 * gBooted. _Q417_initial fills the table first, then _Q417_BootLoad takes a box through download,
 * restart and pipe description; the reading and clearing calls refuse a record that has not been
 * through this. Those calls go through BulkTransfer, which opens the box by name, moves one block
 * and closes the handles once neither direction is busy.
 */
#include "usbdev/q417/q417.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "usbdev/driver/ezusb.h"
#include "usbdev/q417/hexfile.h"

#define Q417_EXPORT __attribute__((visibility("default")))

namespace {

using namespace usbdev;

// The presence masks hold one bit per slot in 32 bits, so this cannot grow without a wider mask.
constexpr int kSlots = 32;
constexpr uint16_t kStateFound = 0, kStateDownloading = 1, kStateWaiting = 2, kStateTimedOut = 3,
                   kStateReady = 10;
constexpr size_t kReadingSize = 24;
// With kScans tries a box gets 100 x 10 ms = 1 s to leave the bus, then 1000 ms + 100 x 100 ms =
// 11 s to return, not counting the time the scans take.
constexpr unsigned kLeavePauseMs = 10, kFirstPauseMs = 1000, kScanPauseMs = 100;
constexpr int kScans = 100;
// Only the program RAM below 0x2000 is written by the RAM-write request.
constexpr uint32_t kRamLimit = 0x2000;
constexpr uint16_t kCpuControl = 0xE600;

// One pipe as the box describes it. BulkTransfer relies on Endpoint alone, for the direction; the
// pipe's number is its position in the array.
struct TPipe {
  uint16_t MaxPacketSize = 0;
  uint8_t Endpoint = 0;
  uint8_t Interval = 0;
  uint32_t Type = 0, Handle = 0, MaxTransfer = 0, Flags = 0;
};

// A null handle is a closed one. Handles are opened on demand and closed after use, while State
// and Pipes last as long as the record.
struct TCounterDevice {
  EZHANDLE Control = nullptr, PipeRead = nullptr, PipeWrite = nullptr;
  std::array<TPipe, 4> Pipes{};
  uint16_t ReadBusy = 0, WriteBusy = 0, InUse = 1, PipesKnown = 0, Index = 0;
  uint16_t State = kStateFound;
  char Name[10] = {};
};

std::array<std::unique_ptr<TCounterDevice>, kSlots> gTable;
bool gInitialised = false;
// Kept apart from the records, so closing or enumerating again leaves it set. A fresh record is
// still held back by its State, which starts at found.
std::array<uint16_t, kSlots> gBooted{};

std::string DeviceName(int n) {
  char name[10];
  std::snprintf(name, sizeof name, "Q417-%d", n);
  return name;
}

EZHANDLE OpenCounterDevice(const std::string& name) {
  std::string why;
  EZHANDLE h = EzUsbOpen("\\\\.\\" + name, {kQ417DefaultVendor, kQ417DefaultProduct}, &why);
  return h;
}

// Nulls the caller's handle as well, so a second close does nothing and the next use opens a new
// one.
void CloseHandle(EZHANDLE* h) {
  if (*h) EzUsbClose(*h);
  *h = nullptr;
}

void CloseCounterHandles(TCounterDevice& d) {
  CloseHandle(&d.PipeRead);
  CloseHandle(&d.PipeWrite);
  CloseHandle(&d.Control);
}

// Every index outside 0..31 is an empty slot, checked before the table.
TCounterDevice* Record(int index) {
  if (index < 0 || index >= kSlots) return nullptr;
  TCounterDevice* d = gTable[static_cast<size_t>(index)].get();
  return d && d->InUse ? d : nullptr;
}

// Counts a box as present when its name can be opened, and closes it at once. gTable is not
// touched, so this can run in the middle of a boot. Boxes 0 and 1 give count 2 and mask 0x3. The
// mask is built unsigned because bit 31 belongs to box 31.
int32_t Scan(int16_t* count, int32_t* mask) {
  int16_t c = 0;
  uint32_t m = 0;
  for (int n = 0; n < kSlots; ++n) {
    if (EZHANDLE h = OpenCounterDevice(DeviceName(n))) {
      EzUsbClose(h);
      ++c;
      m |= 1u << n;
    }
  }
  if (count) *count = c;
  if (mask) *mask = static_cast<int32_t>(m);
  return static_cast<int32_t>(m);
}

// Sends one data byte with a 16-bit value, low byte first: 0xE600 goes into the block as 0x00,
// 0xE6.
bool VendorRequest(EZHANDLE h, uint8_t request, uint16_t value, uint8_t data) {
  uint8_t block[kVendorRequestBlockSize] = {request, 0, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                            0, 0, 1, 0, 0, data};
  uint32_t returned = 0;
  return EzUsbIoControl(h, IOCTL_EZUSB_VENDOR_REQUEST, block, sizeof block, nullptr, 0, &returned);
}

int16_t DownloadFirmware(int index) {
  TCounterDevice* d = Record(index);
  if (!d) return kQ417NoRecord;
  q417::TFirmwareImage image;
  // Parsed before the device is opened, so without usable records nothing is sent to the box.
  if (q417::ParseHexRecords(q417::FirmwareRecords(), &image) == q417::kHexFailed) return kQ417NoFirmware;
  if (!d->Control && !(d->Control = OpenCounterDevice(d->Name))) return kQ417CannotOpen;
  // Every step runs (the CPU must not stay in reset), the first failure is reported.
  bool ok = VendorRequest(d->Control, kAnchorLoadRequest, kCpuControl, 1);
  for (const q417::TFirmwareSegment& s : image.Segments) {
    if (s.Address >= kRamLimit) continue;
    const uint8_t address[2] = {static_cast<uint8_t>(s.Address), static_cast<uint8_t>(s.Address >> 8)};
    uint32_t returned = 0;
    // The call stands to the left of "&& ok" so that it still runs after an earlier failure.
    ok = EzUsbIoControl(d->Control, IOCTL_EZUSB_ANCHOR_DOWNLOAD, address, 2, image.Bytes.data() + s.Address,
                        s.Length, &returned) && ok;
  }
  ok = VendorRequest(d->Control, kAnchorLoadRequest, kCpuControl, 0) && ok;
  // The box is about to leave the bus, so this handle is given up; ReadPipeInfo opens the returned
  // box by name.
  CloseHandle(&d->Control);
  if (!ok) return kQ417TransferFailed;
  // Set before the box has come back; until then State is waiting, and that keeps transfers away.
  gBooted[static_cast<size_t>(index)] = 1;
  return kQ417Done;
}

// The box drops off the bus when its CPU starts the new program and comes
// back with it: it counts as booted only once it has gone and returned.
int16_t BootCounter(TCounterDevice& d, int index) {
  // State goes from downloading to waiting, then to ready or timed out. A failed download puts it
  // back to found, even for a box that was ready before.
  d.State = kStateDownloading;
  const int16_t status = DownloadFirmware(index);
  if (status != kQ417Done) {
    d.State = kStateFound;
    return status;
  }
  d.State = kStateWaiting;
  const uint32_t bit = 1u << index;
  auto present = [bit] { return (static_cast<uint32_t>(Scan(nullptr, nullptr)) & bit) != 0; };
  // The box leaves within milliseconds of its CPU starting; one that never
  // leaves did not take the program.
  bool gone = false;
  // The scan comes before the pause, so a box that has already left costs no wait.
  for (int k = 0; k < kScans && !(gone = !present()); ++k) CurrentUsbBus().Pause(kLeavePauseMs);
  if (gone) {
    CurrentUsbBus().Pause(kFirstPauseMs);
    for (int k = 0; k < kScans; ++k) {
      if (present()) {
        d.State = kStateReady;
        return kQ417Done;
      }
      CurrentUsbBus().Pause(kScanPauseMs);
    }
  }
  d.State = kStateTimedOut;
  return kQ417NotReady;
}

// Refuses a box that is in the middle of a boot or timed out; a found or ready one becomes ready.
int16_t MarkCounterReady(int index) {
  TCounterDevice* d = Record(index);
  if (!d) return kQ417NoRecord;
  if (d->State == kStateDownloading || d->State == kStateWaiting || d->State == kStateTimedOut) return kQ417NotReady;
  gBooted[static_cast<size_t>(index)] = 1;
  d->State = kStateReady;
  return kQ417Done;
}

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, since 0x80
// << 24 does not fit a signed int: 01 02 00 80 gives 0x80000201.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// Needs a box that is booted and ready, so it comes last in _Q417_BootLoad. BulkTransfer refuses a
// record until this has succeeded once.
int16_t ReadPipeInfo(int index) {
  TCounterDevice* d = Record(index);
  if (!d) return kQ417NoRecord;
  if (!gBooted[static_cast<size_t>(index)]) return kQ417NotBooted;
  if (d->State != kStateReady) return kQ417NotReady;
  if (!d->Control && !(d->Control = OpenCounterDevice(d->Name))) return kQ417CannotOpen;
  std::array<uint8_t, 1024> out{};
  uint32_t returned = 0;
  const bool ok = EzUsbIoControl(d->Control, IOCTL_EZUSB_GET_PIPE_INFO, nullptr, 0, out.data(),
                                 static_cast<uint32_t>(out.size()), &returned);
  CloseCounterHandles(*d);
  // A failed read leaves the pipes unknown, so no transfer goes to a pipe
  // that was never described.
  if (!ok) return kQ417TransferFailed;
  for (size_t k = 0; k < d->Pipes.size(); ++k) {
    const uint8_t* e = out.data() + kPipeInfoHeaderSize + kPipeInfoEntrySize * k;
    TPipe& p = d->Pipes[k];
    p.MaxPacketSize = static_cast<uint16_t>(e[0] | e[1] << 8);
    p.Endpoint = e[2];
    p.Interval = e[3];
    p.Type = Get32(e + 4);
    p.Handle = Get32(e + 8);
    p.MaxTransfer = Get32(e + 12);
    p.Flags = Get32(e + 16);
  }
  d->PipesKnown = 1;
  return kQ417Done;
}

// A transfer goes only the way the caller means it (in: device to host).
// The box describes its own pipes: one that names a command pipe IN or the
// reading pipe OUT would otherwise turn a command into a read or the
// reading buffer into a write that succeeds.
int16_t BulkTransfer(int index, uint8_t* buffer, uint32_t length, uint32_t pipe, bool in, uint32_t* moved) {
  *moved = 0;
  TCounterDevice* d = Record(index);
  if (!d) return kQ417NoRecord;
  if (!gBooted[static_cast<size_t>(index)]) return kQ417NotBooted;
  if (!d->PipesKnown) return kQ417NoPipeInfo;
  if (d->State != kStateReady) return kQ417NotReady;
  if (pipe >= d->Pipes.size()) return kQ417TransferFailed;
  // Bit 7 of a USB endpoint address means device to host: 0x82 is IN, 0x01 is OUT.
  if (((d->Pipes[pipe].Endpoint & 0x80) != 0) != in) return kQ417TransferFailed;
  // Each direction has its own flag, so a read and a write may overlap, but a second read started
  // during a read gets kQ417PipeBusy.
  uint16_t& busy = in ? d->ReadBusy : d->WriteBusy;
  if (busy) return kQ417PipeBusy;
  if (!d->PipeRead && !(d->PipeRead = OpenCounterDevice(d->Name))) return kQ417CannotOpen;
  // Both handles are opened whichever way the transfer goes, so a failure here must also close the
  // first one.
  if (!d->PipeWrite && !(d->PipeWrite = OpenCounterDevice(d->Name))) {
    CloseCounterHandles(*d);
    return kQ417CannotOpen;
  }
  const uint8_t pipeNumber[4] = {static_cast<uint8_t>(pipe), 0, 0, 0};
  busy = 1;
  const bool ok = EzUsbIoControl(in ? d->PipeRead : d->PipeWrite, in ? IOCTL_EZUSB_BULK_READ : IOCTL_EZUSB_BULK_WRITE,
                                 pipeNumber, 4, buffer, length, moved);
  busy = 0;
  // A transfer in the other direction may still be using the handles.
  if (!d->ReadBusy && !d->WriteBusy) CloseCounterHandles(*d);
  return ok ? kQ417Done : kQ417TransferFailed;
}

// A 28-bit two's-complement value spread over a group's four bytes.
int32_t DecodeGroup(const uint8_t* b) {
  // Value bits 0-7 come from b[0], 8-11 from the low half of b[1], 12-19 from b[2], 20-23 from the
  // low half of b[3], 24-25 from the top two bits of b[1] and 26-27 from those of b[3]. Bytes 34
  // 12 56 07 give 0x756234 = 7692852. Bits 4 and 5 of b[1] and b[3] are left out.
  uint32_t v = b[0] | (b[1] & 0x0Fu) << 8 | static_cast<uint32_t>(b[2]) << 12 | (b[3] & 0x0Fu) << 20 |
               (b[1] >> 6 & 3u) << 24 | (b[3] >> 6 & 3u) << 26;
  // Bit 27 is the sign and is copied into the four bits above it: 00 00 00 80 gives 0x08000000,
  // then 0xF8000000 = -134217728.
  if (v & (1u << 27)) v |= 0xF0000000u;
  int32_t s;
  std::memcpy(&s, &v, 4);
  return s;
}

int16_t ReadCounterData(int index, int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4, int32_t* c5,
                        int32_t* latch) {
  TCounterDevice* d = Record(index);
  if (!d) return kQ417NoRecord;
  // Tested ahead of BulkTransfer, so a box that was found but not booted reports kQ417NotReady,
  // not kQ417NotBooted or kQ417NoPipeInfo.
  if (d->State != kStateReady) return kQ417NotReady;
  uint8_t buffer[kReadingSize] = {0xA5, 0x0F};
  uint32_t moved = 0;
  // The command goes out on pipe 0 and the reply comes in on pipe 2, into the same buffer. The
  // outputs are written only after both transfers succeed, so a failure leaves the caller's values
  // alone.
  int16_t status = BulkTransfer(index, buffer, 2, 0, false, &moved);
  if (status != kQ417Done) return status;
  status = BulkTransfer(index, buffer, kReadingSize, 2, true, &moved);
  if (status != kQ417Done) return status;
  // A short reply is not a reading.
  if (moved != kReadingSize) return kQ417TransferFailed;
  // Null outputs are skipped, which lets the narrower getters below share this one reading.
  int32_t* outs[6] = {c0, c1, c2, c3, c4, c5};
  for (int k = 0; k < 6; ++k)
    if (outs[k]) *outs[k] = DecodeGroup(buffer + 4 * k);
  // The latch flag is bit 5 of the first group's second byte, a bit DecodeGroup ignores: 0x20
  // gives 1.
  if (latch) *latch = buffer[1] >> 5 & 1;
  return kQ417Done;
}

}  // namespace

extern "C" {

// Rebuilds the table from the boxes present now. Old records are closed and dropped, so a box that
// was ready must go through _Q417_BootLoad again before it can be read.
Q417_EXPORT int16_t _Q417_initial(int16_t* count, int32_t* mask) {
  int16_t c = 0;
  uint32_t m = 0;
  if (gInitialised) {
    for (auto& slot : gTable) {
      if (slot && slot->InUse) CloseCounterHandles(*slot);
      slot.reset();
    }
  }
  gInitialised = true;
  for (auto& slot : gTable) slot.reset();
  for (int n = 0; n < kSlots; ++n) {
    const std::string name = DeviceName(n);
    EZHANDLE h = OpenCounterDevice(name);
    if (!h) continue;
    EzUsbClose(h);
    ++c;
    auto d = std::make_unique<TCounterDevice>();
    std::snprintf(d->Name, sizeof d->Name, "%s", name.c_str());
    gTable[static_cast<size_t>(n)] = std::move(d);
    m |= 1u << n;
  }
  if (count) *count = c;
  if (mask) *mask = static_cast<int32_t>(m);
  return kQ417Done;
}

// Reports what is present without changing the records: a box that appears here for the first time
// has no record until _Q417_initial runs.
Q417_EXPORT int16_t _Q417_Re_scan(int16_t* count, int32_t* mask) {
  Scan(count, mask);
  return kQ417Done;
}

// Runs the boot, the ready mark and the pipe description in that order and returns the first
// failure.
Q417_EXPORT int16_t _Q417_BootLoad(int16_t index) {
  TCounterDevice* d = Record(index);
  if (!d) return kQ417NoRecord;
  d->Index = static_cast<uint16_t>(index);
  int16_t status = BootCounter(*d, index);
  if (status != kQ417Done) return status;
  if ((status = MarkCounterReady(index)) != kQ417Done) return status;
  return ReadPipeInfo(index);
}

// An empty or out-of-range index also gives kQ417Done. Once closed, a box has no record until the
// next _Q417_initial.
Q417_EXPORT int16_t _Q417_close(int16_t index) {
  if (TCounterDevice* d = Record(index)) {
    CloseCounterHandles(*d);
    gTable[static_cast<size_t>(index)].reset();
  }
  return kQ417Done;
}

Q417_EXPORT int16_t _Q417_clear_counter(int16_t index) {
  TCounterDevice* d = Record(index);
  if (!d) return kQ417NoRecord;
  if (d->State != kStateReady) return kQ417NotReady;
  uint8_t command[2] = {0xA6, 0x0F};
  uint32_t moved = 0;
  return BulkTransfer(index, command, 2, 0, false, &moved);
}

Q417_EXPORT int16_t _Q417_get_data(int16_t index, int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4,
                                   int32_t* c5, int32_t* latch) {
  return ReadCounterData(index, c0, c1, c2, c3, c4, c5, latch);
}

// Gives groups 0 to 2 of the reading.
Q417_EXPORT int16_t _Q417_get_count(int16_t index, int32_t* x, int32_t* y, int32_t* z) {
  return ReadCounterData(index, x, y, z, nullptr, nullptr, nullptr, nullptr);
}

// Gives groups 3 to 5 of the same 24-byte reading.
Q417_EXPORT int16_t _Q417_get_letch(int16_t index, int32_t* x, int32_t* y, int32_t* z) {
  return ReadCounterData(index, nullptr, nullptr, nullptr, x, y, z, nullptr);
}

// Costs a full command and reading, although one bit is kept.
Q417_EXPORT int16_t _Q417_get_letch_status(int16_t index, int32_t* latch) {
  return ReadCounterData(index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, latch);
}

// Needs no box and no earlier _Q417_initial; a null output is skipped.
Q417_EXPORT int16_t _Q417_get_Version(int16_t* major, int16_t* minor) {
  if (major) *major = 1;
  if (minor) *minor = 0;
  return kQ417Done;
}

}  // extern "C"
