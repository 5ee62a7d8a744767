// The driver-shaped calls over the simulated bus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "usbdev/driver/ezusb.h"
#include "usbdev/driver/simbus.h"

// Checks the driver calls and the simulated bus against each other without hardware. This macro
// exports the hook that hands the libraries the bus chosen with SetUsbTestBus. The DriverTest
// fixture installs a fresh bus with one scripted device for each of its tests and removes it
// afterwards. Tests then open devices by name or directly on the bus, run transfers, and compare
// both the results and what the device recorded. The request block and the access-denied text are
// tested without the fixture.
MESKORA_DEFINE_USB_TEST_BUS

namespace {

using namespace usbdev;
namespace fs = std::filesystem;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUsbTestBus(&bus);
    dev = bus.Attach(0x1234, 0x5678);
    // Request 0x99 stalls and everything else gets five bytes, one more than the 4-byte buffer
    // used below, so that cutting the reply shows.
    dev->OnControl = [](const TSimControl& c) -> std::optional<std::vector<uint8_t>> {
      if (c.Request == 0x99) return std::nullopt;
      return std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
    };
  }
  // The bus is a member of the fixture and dies with it, so the global pointer must be cleared
  // first.
  void TearDown() override { SetUsbTestBus(nullptr); }
  TSimUsbBus bus;
  std::shared_ptr<TSimUsbDevice> dev;
};

// Values with different high and low bytes, such as 0x833A, reveal a swapped byte order. The rows
// cover both directions, all three request types, and device, interface and endpoint as
// recipients.
TEST(VendorRequestBlock, BytesAndRequestType) {
  struct {
    TVendorOrClassRequest R;
    uint8_t Bytes[10];
    uint8_t BmRequestType;
  } const cases[] = {
      {{1, 2, 0, 0, 0x10, 0x833A, 0x6F12}, {1, 2, 0, 0, 0x10, 0, 0x3A, 0x83, 0x12, 0x6F}, 0xC0},
      {{0, 2, 0, 0, 0xA0, 0xE600, 0x0000}, {0, 2, 0, 0, 0xA0, 0, 0x00, 0xE6, 0x00, 0x00}, 0x40},
      {{1, 1, 1, 0, 0x01, 0x0001, 0x0002}, {1, 1, 1, 0, 0x01, 0, 0x01, 0x00, 0x02, 0x00}, 0xA1},
      {{0, 0, 2, 0, 0x01, 0, 0x0081}, {0, 0, 2, 0, 0x01, 0, 0, 0, 0x81, 0}, 0x02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.R.Request);
    uint8_t out[10];
    // The non-zero fill proves that Write sets every byte, the filler at offset 5 included.
    std::memset(out, 0xEE, sizeof out);
    c.R.Write(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(c.Bytes, c.Bytes + 10));
    EXPECT_EQ(c.R.BmRequestType(), c.BmRequestType);
    // Reads the expected bytes instead of Write's output, so matching mistakes in the two cannot
    // cancel out.
    const TVendorOrClassRequest back = TVendorOrClassRequest::Read(c.Bytes);
    EXPECT_EQ(back.Value, c.R.Value);
    EXPECT_EQ(back.Index, c.R.Index);
    EXPECT_EQ(back.BmRequestType(), c.BmRequestType);
  }
}

TEST_F(DriverTest, VendorRequestsBothWays) {
  EZHANDLE h = EzUsbOpen("\\\\.\\dev-0", {0x1234, 0x5678});
  ASSERT_NE(h, nullptr);
  // Device to host: the reply, cut to the buffer.
  uint8_t block[14];
  TVendorOrClassRequest{1, 2, 0, 0, 0x22, 0x0102, 0x0304}.Write(block);
  uint8_t out[4] = {};
  // Starts at a value no call here returns, so the check shows that the count was written.
  uint32_t got = 99;
  ASSERT_TRUE(EzUsbIoControl(h, IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, block, 10, out, 4, &got));
  EXPECT_EQ(got, 4u);
  // The fourth of the five reply bytes is the last one that fits.
  EXPECT_EQ(out[3], 0xD4);
  ASSERT_EQ(dev->Controls.size(), 1u);
  EXPECT_EQ(dev->Controls[0].RequestType, 0xC0);
  EXPECT_EQ(dev->Controls[0].Value, 0x0102);
  EXPECT_EQ(dev->Controls[0].Index, 0x0304);
  EXPECT_EQ(dev->Controls[0].Length, 4);
  // Host to device: the bytes after the block are sent.
  TVendorOrClassRequest{0, 2, 0, 0, 0x23, 0, 0}.Write(block);
  // These four bytes follow the 10-byte block, and the input size of 14 tells the driver to send
  // them.
  block[10] = 7, block[11] = 8, block[12] = 9, block[13] = 10;
  ASSERT_TRUE(EzUsbIoControl(h, IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, block, 14, nullptr, 0, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(dev->Controls[1].RequestType, 0x40);
  EXPECT_EQ(dev->Controls[1].Data, (std::vector<uint8_t>{7, 8, 9, 10}));
  // A stall, a short block, an unknown code and no handle all fail.
  TVendorOrClassRequest{1, 2, 0, 0, 0x99, 0, 0}.Write(block);
  EXPECT_FALSE(EzUsbIoControl(h, IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, block, 10, out, 4, &got));
  // The count was 4 after the previous call, so this shows that a failure resets it.
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(EzUsbIoControl(h, IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, block, 9, out, 4, &got));
  // This number is the pipe-info code, which fails here because the device's PipeList is empty.
  EXPECT_FALSE(EzUsbIoControl(h, 0x222000, block, 10, out, 4, &got));
  EXPECT_FALSE(EzUsbIoControl(nullptr, IOCTL_EZUSB_VENDOR_OR_CLASS_REQUEST, block, 10, out, 4, &got));
  // Failed requests leave the handle open; only the close brings the count down.
  EXPECT_EQ(dev->OpenCount, 1);
  EXPECT_TRUE(EzUsbClose(h));
  EXPECT_EQ(dev->OpenCount, 0);
  EXPECT_FALSE(EzUsbClose(nullptr));
}

TEST_F(DriverTest, DeviceNamesPickInstancesAndAbsentOrForbiddenDevicesAreNamed) {
  // The fixture's device was attached first and is instance 0, which makes this one instance 1.
  auto second = bus.Attach(0x1234, 0x5678);
  EXPECT_EQ(bus.Count(0x1234, 0x5678), 2);
  EZHANDLE h = EzUsbOpen("\\\\.\\dev-1", {0x1234, 0x5678});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(second->OpenCount, 1);
  EXPECT_EQ(dev->OpenCount, 0);
  EzUsbClose(h);
  std::string why;
  // Two devices are attached, so instance 2 does not exist. The name is given without its prefix,
  // which is optional.
  EXPECT_EQ(EzUsbOpen("dev-2", {0x1234, 0x5678}, &why), nullptr);
  EXPECT_NE(why.find("1234:5678 is not attached"), std::string::npos) << why;
  bus.DenyAccess = true;
  // Instance 0 is attached, so the refusal can come only from DenyAccess.
  EXPECT_EQ(EzUsbOpen("dev-0", {0x1234, 0x5678}, &why), nullptr);
  EXPECT_NE(why.find("access denied"), std::string::npos) << why;
  EXPECT_NE(why.find("udev rule"), std::string::npos) << why;
}

TEST_F(DriverTest, IdsComeFromTheSettingsFileElseTheDefaults) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("usbids-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Meskora");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old is only tested
  // for null.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(UsbSettingsFile(), (dir / "Meskora" / "usbdevices.ini").string());
  {
    // The inner scope closes the stream, so the text is on disk before DeviceIdsFor reads it.
    std::ofstream f(dir / "Meskora" / "usbdevices.ini");
    f << "[other]\nVendorId=0x1111\n[EZUSB]\n vendorid = 0x04b4 \nProductId=4099\n[q417]\nProductId=0xZZ\n";
  }
  struct {
    const char* Name;
    // The ezusb rows match [EZUSB] despite the case, with or without a number, and take nothing
    // from [other]. For q417 the value 0xZZ is rejected and no vendor is given, so both defaults
    // remain; "none" has no section at all.
    uint16_t Vendor, Product;
  } const cases[] = {{"ezusb-0", 0x04B4, 4099}, {"ezusb", 0x04B4, 4099}, {"q417-3", 0x0547, 0x2131},
                     {"none-0", 0x0547, 0x2131}};
  for (const auto& c : cases) {
    const TUsbIds ids = DeviceIdsFor(c.Name, {0x0547, 0x2131});
    EXPECT_EQ(ids.Vendor, c.Vendor) << c.Name;
    EXPECT_EQ(ids.Product, c.Product) << c.Name;
  }
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}

TEST_F(DriverTest, SimulatedBulkTransfersAreAnsweredAndRecorded) {
  dev->PipeList = {{0x02, 2, 64, 0}, {0x86, 2, 512, 0}};
  dev->OnBulk = [](const TSimBulk& b) -> std::optional<std::vector<uint8_t>> {
    if (b.Endpoint == 0x86) return std::vector<uint8_t>{1, 2, 3};
    // An empty vector still counts as an answer, so the write succeeds; only nullopt makes a
    // transfer fail.
    if (b.Endpoint == 0x02) return std::vector<uint8_t>{};
    return std::nullopt;
  };
  std::unique_ptr<UsbDevice> d = bus.Open(0x1234, 0x5678, 0, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Pipes().size(), 2u);
  uint8_t cmd[2] = {0x10, 0x20}, in[8] = {};
  EXPECT_EQ(d->BulkTransfer(0x02, cmd, 2, 100), 2);
  // Eight bytes are asked for and the script gives three, so the result is the shorter count.
  EXPECT_EQ(d->BulkTransfer(0x86, in, 8, 100), 3);
  EXPECT_EQ(in[2], 3);
  // The script does not answer endpoint 0x04. The transfer fails but is recorded, which makes
  // three entries below.
  EXPECT_LT(d->BulkTransfer(0x04, cmd, 2, 100), 0);
  ASSERT_EQ(dev->Bulks.size(), 3u);
  EXPECT_EQ(dev->Bulks[0].Data, (std::vector<uint8_t>{0x10, 0x20}));
  EXPECT_EQ(dev->Bulks[1].Data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_NE(d->Description().find("1234:5678"), std::string::npos);
}

// The ids must appear as four hex digits with the leading zero kept, both in the message and in
// the udev rule it quotes.
TEST(UsbAccess, TheDeniedTextHoldsTheRule) {
  const std::string t = AccessDeniedText(0x0547, 0x2131, "bus 1 device 4");
  EXPECT_NE(t.find("0547:2131 (bus 1 device 4)"), std::string::npos);
  EXPECT_NE(t.find("SUBSYSTEM==\"usb\", ATTR{idVendor}==\"0547\", ATTR{idProduct}==\"2131\""), std::string::npos);
}

}  // namespace
