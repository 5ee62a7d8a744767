// The USB ids of a device name from usbdevices.ini in the settings folder:
// an id the file does not give stays the caller's default (so two defaults
// give the same found ids), and the ids written back as a section of their
// own read the same.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz.h"
#include "platform/ini/inifile.h"
#include "usbdev/driver/ezusb.h"

namespace {

const char* const kNames[] = {"Q417-0", "Q417-3", "ezusb-0", "ezusb", "Q417-31"};

std::string Hex(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

// The settings folder of this process, made once.
const std::string& SettingsFile() {
  static const std::string file = [] {
    const std::string folder = FuzzTempPath("-config");
    std::filesystem::create_directories(folder + "/Meskora");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(std::getenv("XDG_CONFIG_HOME")); });
    FUZZ_CHECK(usbdev::UsbSettingsFile() == folder + "/Meskora/usbdevices.ini");
    return usbdev::UsbSettingsFile();
  }();
  return file;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.ini");
  std::vector<std::string> seeds;
  for (int k = 0; k < 2; ++k) {
    std::filesystem::remove(path);
    TIniFile ini(path);
    ini.WriteString("q417", "VendorId", Hex(0x04B4));
    ini.WriteString("q417", "ProductId", k ? "4099" : Hex(0x1004));
    ini.WriteString("ezusb", "VendorId", Hex(0x0547));
    if (k) ini.WriteString("EZUSB", "ProductID", " 0x2131 ");
    seeds.push_back(FuzzReadFile(path));
  }
  std::filesystem::remove(path);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = SettingsFile();
  const usbdev::TUsbIds a{0x1111, 0x2222}, b{0xEEEE, 0xDDDD};
  for (const char* name : kNames) {
    FuzzWriteFile(file, std::string(reinterpret_cast<const char*>(data), size));
    const usbdev::TUsbIds x = usbdev::DeviceIdsFor(name, a);
    const usbdev::TUsbIds y = usbdev::DeviceIdsFor(name, b);
    const bool vendorFound = x.Vendor != a.Vendor || y.Vendor != b.Vendor;
    const bool productFound = x.Product != a.Product || y.Product != b.Product;
    if (vendorFound) FUZZ_CHECK(x.Vendor == y.Vendor);
    if (productFound) FUZZ_CHECK(x.Product == y.Product);
    // Written back: the same ids, whatever the defaults.
    std::filesystem::remove(file);
    std::string base = name;
    if (const std::size_t dash = base.rfind('-'); dash != std::string::npos) base.resize(dash);
    {
      TIniFile ini(file);
      if (vendorFound) ini.WriteString(base, "VendorId", Hex(x.Vendor));
      if (productFound) ini.WriteString(base, "ProductId", Hex(x.Product));
    }
    const usbdev::TUsbIds z = usbdev::DeviceIdsFor(name, a);
    FUZZ_CHECK(z.Vendor == x.Vendor && z.Product == x.Product);
  }
  return 0;
}
