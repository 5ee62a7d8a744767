// The serial line settings of the readout and foot-switch ports (sections
// "RS232" and "FootSwitchRS232", or the 24-byte record of older versions):
// every setting read is one the port has, and the settings saved and read
// into a fresh port save the same file.
#include <filesystem>

#include "fuzz/fuzz.h"
#include "platform/ini/inifile.h"
#include "readout/com.h"

namespace {

const char* const kSections[] = {"RS232", "FootSwitchRS232"};

void CheckRanges(const TComPort& p) {
  FUZZ_CHECK(p.Port >= 0 && p.Port < kComPortCount);
  FUZZ_CHECK(p.BaudRate >= 0 && p.BaudRate < brCount);
  FUZZ_CHECK(p.StopBits >= sbOneStopBit && p.StopBits <= sbTwoStopBits);
  FUZZ_CHECK(p.DataBits >= dbFive && p.DataBits <= dbEight);
  FUZZ_CHECK(p.Parity.Bits >= prNone && p.Parity.Bits <= prSpace);
  FUZZ_CHECK(p.FlowControl.ControlRTS >= rtsDisable && p.FlowControl.ControlRTS <= rtsToggle);
  FUZZ_CHECK(p.FlowControl.ControlDTR >= dtrDisable && p.FlowControl.ControlDTR <= dtrHandshake);
}

std::string Saved(TCOM& com, const std::string& path) {
  std::filesystem::remove(path);
  for (const char* s : kSections) FUZZ_CHECK(com.SavePortSettings(path, s));
  return FuzzReadFile(path);
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.ini");
  TCOM a, b;
  a.SetParams(2, 4800, 1, 2, 3, 7);
  b.SetParams(8, 115200, 0, 1, 4, 8);
  std::filesystem::remove(path);
  a.SavePortSettings(path, "RS232");
  b.SavePortSettings(path, "FootSwitchRS232");
  std::vector<std::string> seeds = {std::string(1, '\0') + FuzzReadFile(path)};
  // The record: port, rate, parity, stop bits, handshake, data bits.
  std::string record(1, '\1');
  for (int v : {3, 9600, 2, 1, 1, 7})
    for (int k = 0; k < 4; ++k) record += static_cast<char>(v >> (8 * k));
  seeds.push_back(record);
  std::filesystem::remove(path);
  return seeds;
}

// Byte 0: bit 0 picks a settings file of another name (where a 24-byte file
// is the record); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::string ini = FuzzTempPath("-in.ini"), other = FuzzTempPath("-in.cfg");
  static const std::string first = FuzzTempPath("-first.ini"), second = FuzzTempPath("-second.ini");
  const std::string& in = data[0] & 1 ? other : ini;
  FuzzWriteFile(in, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  TCOM com;
  com.SetParams(3, 2400, 1, 2, 1, 7);
  for (const char* s : kSections) {
    com.LoadPortSettings(in, s);
    CheckRanges(*com.Port());
  }
  const std::string saved = Saved(com, first);
  TCOM fresh;
  for (const char* s : kSections) FUZZ_CHECK(fresh.LoadPortSettings(first, s));
  CheckRanges(*fresh.Port());
  FUZZ_CHECK_EQ(Saved(fresh, second), saved);
  return 0;
}
