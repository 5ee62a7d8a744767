/*
 * Turns device names and numeric control codes into calls on a UsbDevice. EzUsbOpen splits the
 * name into a base and an instance number, has DeviceIdsFor look up the ids for the base in the
 * settings file, and asks the current bus for that instance. The handle it returns owns the device
 * until EzUsbClose deletes it. In between, EzUsbIoControl checks the caller's buffers, unpacks the
 * little-endian input block and issues the control or bulk transfers, or builds the pipe list.
 */
#include "usbdev/driver/ezusb.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace usbdev {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  // Carriage returns count as blanks, so a settings file with CRLF line ends reads the same.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Leaves *out alone on failure, so a bad value in the settings keeps the id found before it.
bool ParseId(const std::string& text, uint16_t* out) {
  const std::string t = Lower(Trim(text));
  if (t.empty()) return false;
  char* end = nullptr;
  const unsigned long v = t.rfind("0x", 0) == 0 ? std::strtoul(t.c_str() + 2, &end, 16)
                                                : std::strtoul(t.c_str(), &end, 10);
  // The whole text must be a number of at most 16 bits: "0x04b4" gives 0x04B4, while "0xZZ" stops
  // at the first z and "70000" is too large. A bare "0x" leaves strtoul at the end of the string,
  // hence the separate length test.
  if (!end || *end != '\0' || v > 0xFFFF || (t.rfind("0x", 0) == 0 && t.size() == 2)) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

// "name-3" -> "name", 3; a name without a number is instance 0.
void SplitName(const std::string& name, std::string* base, int* instance) {
  const size_t dash = name.rfind('-');
  *base = name;
  *instance = 0;
  // At most three digits may follow the dash, which keeps n small. "ezusb-12" gives "ezusb" and
  // 12; "ezusb-1000" stays a whole name with instance 0.
  if (dash == std::string::npos || dash + 1 >= name.size() || name.size() - dash > 4) return;
  int n = 0;
  for (size_t i = dash + 1; i < name.size(); ++i) {
    // A suffix such as "-3a" is part of the name: base and instance still hold the values set at
    // the top.
    if (name[i] < '0' || name[i] > '9') return;
    n = n * 10 + (name[i] - '0');
  }
  *base = name.substr(0, dash);
  *instance = n;
}

}  // namespace

// Value and Index go low byte first, so a Value of 0x833A is stored as 0x3A, 0x83. Byte 5 is a
// filler, which Read skips.
void TVendorOrClassRequest::Write(uint8_t out[kVendorRequestBlockSize]) const {
  out[0] = Direction;
  out[1] = RequestType;
  out[2] = Recipient;
  out[3] = RequestTypeReservedBits;
  out[4] = Request;
  out[5] = 0;
  out[6] = static_cast<uint8_t>(Value);
  out[7] = static_cast<uint8_t>(Value >> 8);
  out[8] = static_cast<uint8_t>(Index);
  out[9] = static_cast<uint8_t>(Index >> 8);
}

TVendorOrClassRequest TVendorOrClassRequest::Read(const uint8_t in[kVendorRequestBlockSize]) {
  TVendorOrClassRequest r;
  r.Direction = in[0];
  r.RequestType = in[1];
  r.Recipient = in[2];
  r.RequestTypeReservedBits = in[3];
  r.Request = in[4];
  r.Value = static_cast<uint16_t>(in[6] | in[7] << 8);
  r.Index = static_cast<uint16_t>(in[8] | in[9] << 8);
  return r;
}

uint8_t TVendorOrClassRequest::BmRequestType() const {
  // Bit 7 is the direction, bits 5 and 6 the type, bits 0 to 4 the recipient. A class request to
  // an interface with a reply is 0x80 | 1 << 5 | 1 = 0xA1.
  return static_cast<uint8_t>((Direction ? 0x80 : 0) | (RequestType & 3) << 5 | (Recipient & 0x1F));
}

// An empty variable counts as unset. With neither variable usable the result is empty, and
// DeviceIdsFor then returns the defaults.
std::string UsbSettingsFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (xdg && *xdg) folder = std::string(xdg) + "/Meskora";
  else if (home && *home) folder = std::string(home) + "/.config/Meskora";
  else return "";
  return folder + "/usbdevices.ini";
}

TUsbIds DeviceIdsFor(const std::string& deviceName, TUsbIds defaults) {
  std::string base;
  int instance = 0;
  SplitName(deviceName, &base, &instance);
  const std::string file = UsbSettingsFile();
  if (file.empty()) return defaults;
  // A file that cannot be opened yields no lines, so the defaults come back unchanged.
  std::ifstream in(file);
  std::string line;
  bool inSection = false;
  // Each id is replaced separately: a section with only a VendorId keeps the default product. If a
  // key is repeated, the last valid value wins.
  TUsbIds ids = defaults;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      // Testing for the closing bracket first ensures at least two characters before the
      // subtraction. Any other line that starts with a bracket also ends the current section.
      inSection = t.back() == ']' && Lower(Trim(t.substr(1, t.size() - 2))) == Lower(base);
      continue;
    }
    const size_t eq = t.find('=');
    if (!inSection || eq == std::string::npos) continue;
    const std::string key = Lower(Trim(t.substr(0, eq)));
    uint16_t v;
    if (!ParseId(t.substr(eq + 1), &v)) continue;
    if (key == "vendorid") ids.Vendor = v;
    else if (key == "productid") ids.Product = v;
  }
  return ids;
}

// The caller owns the returned handle and must pass it to EzUsbClose. *error is written only on
// failure, with the device name in front of the bus's reason.
EZHANDLE EzUsbOpen(const std::string& path, TUsbIds defaults, std::string* error) {
  std::string name = path;
  if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
  std::string base;
  int instance = 0;
  SplitName(name, &base, &instance);
  const TUsbIds ids = DeviceIdsFor(name, defaults);
  std::string why;
  std::unique_ptr<UsbDevice> device = CurrentUsbBus().Open(ids.Vendor, ids.Product, instance, &why);
  if (!device) {
    if (error) *error = name + ": " + why;
    return nullptr;
  }
  return new TEzUsbHandle(std::move(device));
}

// Deleting the handle destroys the UsbDevice it owns, so the pointer must not be used again.
bool EzUsbClose(EZHANDLE handle) {
  if (!handle) return false;
  delete handle;
  return true;
}

bool EzUsbIoControl(EZHANDLE handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                    uint32_t outSize, uint32_t* returned) {
  // Cleared before any check, so every failure below reports zero bytes.
  if (returned) *returned = 0;
  if (!handle) return false;
  switch (code) {
    case IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST: {
      if (!in || inSize < kVendorRequestBlockSize) return false;
      const auto* bytes = static_cast<const uint8_t*>(in);
      const TVendorOrClassRequest r = TVendorOrClassRequest::Read(bytes);
      int moved;
      if (r.Direction) {
        // outSize becomes the 16-bit length of the request. A null buffer is accepted only when no
        // reply data is asked for.
        if (outSize > 0xFFFF || (outSize && !out)) return false;
        moved = handle->Device().ControlTransfer(r.BmRequestType(), r.Request, r.Value, r.Index,
                                                 static_cast<uint8_t*>(out), static_cast<uint16_t>(outSize),
                                                 kControlTimeoutMs);
      } else {
        // Cannot wrap, since inSize was checked against the block size: 14 input bytes leave 4 to
        // send.
        const uint32_t n = inSize - kVendorRequestBlockSize;
        if (n > 0xFFFF) return false;
        // ControlTransfer takes a writable pointer while the input is const, so the data is sent
        // from a copy.
        std::string data(reinterpret_cast<const char*>(bytes + kVendorRequestBlockSize), n);
        moved = handle->Device().ControlTransfer(r.BmRequestType(), r.Request, r.Value, r.Index,
                                                 reinterpret_cast<uint8_t*>(data.data()),
                                                 static_cast<uint16_t>(n), kControlTimeoutMs);
      }
      if (moved < 0) return false;
      if (returned) *returned = static_cast<uint32_t>(moved);
      return true;
    }
    case IOCTL_EZUSB_VENDOR_REQUEST: {
      if (!in || inSize < kVendorRequestBlockSize) return false;
      const auto* b = static_cast<const uint8_t*>(in);
      const uint8_t request = b[0];
      const uint16_t value = static_cast<uint16_t>(b[2] | b[3] << 8);
      const uint16_t index = static_cast<uint16_t>(b[4] | b[5] << 8);
      const uint16_t length = static_cast<uint16_t>(b[6] | b[7] << 8);
      const bool toHost = b[8] != 0;
      uint8_t data = b[9];
      int moved;
      if (toHost) {
        // The length in the block sets how much is requested, so the output buffer must hold at
        // least that much.
        if (length > outSize || (length && !out)) return false;
        moved = handle->Device().ControlTransfer(kDirIn | kTypeVendor | kRecipDevice, request, value, index,
                                                 static_cast<uint8_t*>(out), length, kControlTimeoutMs);
      } else {
        // The block holds one data byte only.
        if (length > 1) return false;
        moved = handle->Device().ControlTransfer(kTypeVendor | kRecipDevice, request, value, index, &data,
                                                 length, kControlTimeoutMs);
      }
      if (moved < 0) return false;
      if (returned) *returned = static_cast<uint32_t>(moved);
      return true;
    }
    case IOCTL_EZUSB_ANCHOR_DOWNLOAD: {
      if (!in || inSize < 2 || (outSize && !out) || outSize > 0xFFFF) return false;
      const auto* b = static_cast<const uint8_t*>(in);
      const uint32_t address = static_cast<uint32_t>(b[0] | b[1] << 8);
      // The data may end exactly at the top of the 64 KiB space, as with one byte at 0xFFFF. Both
      // terms fit in 16 bits, so the 32-bit sum cannot wrap.
      if (address + outSize > 0x10000) return false;
      // In pieces the controller's control endpoint takes in one request.
      constexpr uint32_t kChunk = 1024;
      auto* data = static_cast<uint8_t*>(out);
      // Each piece carries its own load address: 2500 bytes at 0x1000 go as 1024 at 0x1000, 1024
      // at 0x1400 and 452 at 0x1800. With outSize 0 nothing is sent and the call succeeds.
      for (uint32_t done = 0; done < outSize;) {
        const uint32_t n = std::min(kChunk, outSize - done);
        const int moved = handle->Device().ControlTransfer(kTypeVendor | kRecipDevice, kAnchorLoadRequest,
                                                           static_cast<uint16_t>(address + done), 0,
                                                           data + done, static_cast<uint16_t>(n),
                                                           kControlTimeoutMs);
        // A short piece fails the whole call; pieces already sent are not undone, and *returned
        // stays 0.
        if (moved != static_cast<int>(n)) return false;
        done += n;
      }
      if (returned) *returned = outSize;
      return true;
    }
    case IOCTL_EZUSB_GET_PIPE_INFO: {
      const std::vector<UsbPipeInfo> pipes = handle->Device().Pipes();
      const size_t size = kPipeInfoHeaderSize + kPipeInfoEntrySize * pipes.size();
      if (pipes.empty() || !out || outSize < size) return false;
      auto* o = static_cast<uint8_t*>(out);
      // Header and entry bytes that are not set below read as zero.
      std::memset(o, 0, size);
      auto put32 = [](uint8_t* p, uint32_t v) {
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
      };
      // The first two bytes hold the total size, low byte first: two pipes give 16 + 2 * 20 = 56.
      o[0] = static_cast<uint8_t>(size);
      o[1] = static_cast<uint8_t>(size >> 8);
      put32(o + 12, static_cast<uint32_t>(pipes.size()));
      for (size_t k = 0; k < pipes.size(); ++k) {
        uint8_t* e = o + kPipeInfoHeaderSize + kPipeInfoEntrySize * k;
        e[0] = static_cast<uint8_t>(pipes[k].MaxPacketSize);
        e[1] = static_cast<uint8_t>(pipes[k].MaxPacketSize >> 8);
        e[2] = pipes[k].Endpoint;
        e[3] = pipes[k].Interval;
        put32(e + 4, pipes[k].Type);
        // This number counts from 1, whereas the bulk codes take an index into the same list that
        // counts from 0.
        put32(e + 8, static_cast<uint32_t>(k + 1));
        put32(e + 12, 0x10000);
      }
      if (returned) *returned = static_cast<uint32_t>(size);
      return true;
    }
    case IOCTL_EZUSB_BULK_READ:
    case IOCTL_EZUSB_BULK_WRITE: {
      // The upper limit is there because BulkTransfer takes the length as an int.
      if (!in || inSize < 4 || (outSize && !out) || outSize > 0x7FFFFFFF) return false;
      const auto* b = static_cast<const uint8_t*>(in);
      // The top byte is widened before the shift, as shifting it as an int could reach the sign
      // bit.
      const uint32_t pipe = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
      const std::vector<UsbPipeInfo> pipes = handle->Device().Pipes();
      if (pipe >= pipes.size()) return false;
      const uint8_t ep = pipes[pipe].Endpoint;
      // Bit 7 of the endpoint address marks an IN endpoint. A read needs it set and a write needs
      // it clear, so pipe and code must agree in direction.
      if (((ep & 0x80) != 0) != (code == IOCTL_EZUSB_BULK_READ)) return false;
      const int moved = handle->Device().BulkTransfer(ep, static_cast<uint8_t*>(out), static_cast<int>(outSize),
                                                      kBulkTimeoutMs);
      if (moved < 0) return false;
      if (returned) *returned = static_cast<uint32_t>(moved);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace usbdev
