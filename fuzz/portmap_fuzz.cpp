// The serial port map (section "SerialPorts", keys COM1 .. COM8): a port
// keeps its device unless the file names one, a device path never holds a
// NUL, the count is of the ports the file set, and the map written back
// reads the same.
#include <filesystem>

#include "fuzz/fuzz.h"
#include "platform/ini/inifile.h"
#include "platform/serial/comport.h"
#include "platform/text/big5.h"

namespace {

using TMap = std::vector<std::string>;

TMap Map() {
  TMap m;
  for (int i = 0; i < kComPortCount; ++i) m.push_back(ComPortDevice(i));
  return m;
}

void Hold() {
  ResetComPortMap();
  SetComPortDevice(0, "/dev/ttyUSB0");
  SetComPortDevice(5, "/dev/serial/by-id/usb-held-if00-port0");
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.ini");
  std::filesystem::remove(path);
  {
    TIniFile ini(path);
    ini.WriteString("SerialPorts", "COM1", "/dev/ttyUSB1");
    ini.WriteString("SerialPorts", "COM3", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    ini.WriteString("SerialPorts", "COM8", "/dev/ttyACM0");
    ini.WriteString("RS232", "Port", "0");
  }
  std::vector<std::string> seeds = {FuzzReadFile(path), "[serialports]\r\ncom2 = /dev/ttyS9\r\nCOM9=/dev/x\r\n"};
  std::filesystem::remove(path);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = FuzzTempPath("-in.ini"), out = FuzzTempPath("-out.ini");
  FuzzWriteFile(in, std::string(reinterpret_cast<const char*>(data), size));
  Hold();
  const TMap held = Map();
  const int n = LoadComPortMap(in);
  const TMap got = Map();
  FUZZ_CHECK(n >= 0 && n <= kComPortCount);
  const TIniFile ini(in);
  int set = 0;
  for (int i = 0; i < kComPortCount; ++i) {
    FUZZ_CHECK(!got[i].empty());
    FUZZ_CHECK(got[i].find('\0') == std::string::npos);
    const std::string value = ini.ReadString("SerialPorts", ComPortName(i), "");
    if (!value.empty() && value.find('\0') == std::string::npos) {
      FUZZ_CHECK_EQ(got[i], value);
      ++set;
    } else {
      FUZZ_CHECK_EQ(got[i], held[i]);
    }
  }
  FUZZ_CHECK(n == set);
  // The map written back as settings reads the same over the defaults.
  // (A path in neither encoding is kept as bytes; written on its own it may
  // well read as Big5, so only UTF-8 paths are taken.)
  for (const std::string& p : got)
    if (!IsValidUtf8(p)) return 0;
  std::filesystem::remove(out);
  {
    TIniFile w(out);
    for (int i = 0; i < kComPortCount; ++i) {
      try {
        w.WriteString("SerialPorts", ComPortName(i), got[i]);
      } catch (const EIniFileException&) {
        return 0;  // a path holding a line end cannot be written as a value
      }
    }
  }
  ResetComPortMap();
  FUZZ_CHECK(LoadComPortMap(out) == kComPortCount);
  const TMap back = Map();
  for (int i = 0; i < kComPortCount; ++i) FUZZ_CHECK_EQ(back[i], got[i]);
  return 0;
}
