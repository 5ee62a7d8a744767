// The counter library call by call against simulated counter boxes, the
// Intel HEX reader, and the library's exported symbols.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "usbdev/driver/ezusb.h"
#include "usbdev/driver/simbus.h"
#include "usbdev/q417/hexfile.h"
#include "usbdev/q417/q417.h"

MESKORA_DEFINE_USB_TEST_BUS

namespace {

using usbdev::TSimBulk;
using usbdev::TSimControl;
using usbdev::TSimUsbDevice;

const std::vector<uint8_t> kReading = {
    0x34, 0x12, 0x56, 0x07,  // 7692852
    0xFF, 0xFF, 0xFF, 0xFF,  // -1
    0x00, 0x00, 0x00, 0x80,  // -134217728
    0x01, 0x20, 0x00, 0x00,  // 1 (bit 5 of b1 ignored outside group 0)
    0x00, 0x00, 0x00, 0x00,  // 0
    0x02, 0xC0, 0x00, 0x00,  // bits 24-25: 0x3000002
};

// A counter box: takes firmware, drops off the bus when its CPU is let go
// and comes back (at the next pause) unless told to stay away, then
// answers the two commands.
class Q417Test : public ::testing::Test {
 protected:
  void SetUp() override {
    usbdev::SetUsbTestBus(&bus);
    bus.OnPause = [this](unsigned) {
      if (gone && comesBack) {
        gone = false;
        box = AttachBox();
      }
    };
    box = AttachBox();
  }
  void TearDown() override {
    for (int16_t i = 0; i < 32; ++i) _Q417_close(i);
    usbdev::SetUsbTestBus(nullptr);
  }
  std::shared_ptr<TSimUsbDevice> AttachBox() {
    auto d = bus.Attach(kQ417DefaultVendor, kQ417DefaultProduct);
    d->PipeList = {{0x01, 2, 64, 0}, {0x81, 2, 64, 0}, {0x82, 2, 512, 0}, {0x06, 2, 512, 0}};
    std::weak_ptr<TSimUsbDevice> self = d;
    d->OnControl = [this, self](const TSimControl& c) -> std::optional<std::vector<uint8_t>> {
      if (failControl) return std::nullopt;
      if (c.Request == 0xA0 && c.Value == 0xE600 && c.Data == std::vector<uint8_t>{0}) {
        gone = true;
        if (auto me = self.lock()) bus.Detach(me);
      }
      return std::vector<uint8_t>{};
    };
    d->OnBulk = [this](const TSimBulk& b) -> std::optional<std::vector<uint8_t>> {
      if (b.Endpoint == 0x01) {
        if (failCommand) return std::nullopt;
        commands.push_back(b.Data);
        return std::vector<uint8_t>{};
      }
      if (b.Endpoint == 0x82) return reply;
      return std::nullopt;
    };
    return d;
  }
  int16_t Initial(int16_t* count = nullptr, int32_t* mask = nullptr) {
    int16_t c;
    int32_t m;
    return _Q417_initial(count ? count : &c, mask ? mask : &m);
  }

  usbdev::TSimUsbBus bus;
  std::shared_ptr<TSimUsbDevice> box;
  bool gone = false, comesBack = true, failControl = false, failCommand = false;
  std::optional<std::vector<uint8_t>> reply = kReading;
  std::vector<std::vector<uint8_t>> commands;
};

TEST_F(Q417Test, EnumerationCountsBoxesAndRescanLeavesTheTable) {
  bus.Attach(kQ417DefaultVendor, kQ417DefaultProduct);
  int16_t count = -1;
  int32_t mask = -1;
  EXPECT_EQ(_Q417_initial(&count, &mask), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mask, 0x3);
  bus.Attach(kQ417DefaultVendor, kQ417DefaultProduct);
  EXPECT_EQ(_Q417_Re_scan(&count, &mask), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(mask, 0x7);
  // The third box has no record until the next enumeration.
  EXPECT_EQ(_Q417_BootLoad(2), kQ417NoRecord);
  EXPECT_EQ(box->OpenCount, 0);
  int16_t major = 0, minor = -1;
  EXPECT_EQ(_Q417_get_Version(&major, &minor), 0);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
}

TEST_F(Q417Test, BootDownloadsUnderResetWaitsForReturnAndReadsPipes) {
  ASSERT_EQ(Initial(), 0);
  auto first = box;
  ASSERT_EQ(_Q417_BootLoad(0), 0);
  // Reset, the segments below 0x2000 (0x0000 of 19 bytes, 0x0100 of 4), release.
  ASSERT_EQ(first->Controls.size(), 4u);
  EXPECT_EQ(first->Controls[0].Request, 0xA0);
  EXPECT_EQ(first->Controls[0].Value, 0xE600);
  EXPECT_EQ(first->Controls[0].Data, std::vector<uint8_t>{1});
  EXPECT_EQ(first->Controls[1].Value, 0x0000);
  ASSERT_EQ(first->Controls[1].Data.size(), 19u);
  EXPECT_EQ(first->Controls[1].Data[16], 0xAA);
  EXPECT_EQ(first->Controls[2].Value, 0x0100);
  EXPECT_EQ(first->Controls[2].Data, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(first->Controls[3].Data, std::vector<uint8_t>{0});
  EXPECT_NE(box, first);  // it came back as a new device
  EXPECT_GE(bus.PausedMs, 1000u);
  // Readings work on the returned box.
  int32_t x = 0, y = 0, z = 0;
  EXPECT_EQ(_Q417_get_count(0, &x, &y, &z), 0);
  EXPECT_EQ(x, 7692852);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(z, -134217728);
  EXPECT_EQ(box->OpenCount, 0);
}

TEST_F(Q417Test, BoxThatNeverReturnsTimesOutAndIsNotReady) {
  comesBack = false;
  ASSERT_EQ(Initial(), 0);
  EXPECT_EQ(_Q417_BootLoad(0), kQ417NotReady);
  EXPECT_EQ(bus.PausedMs, 1000u + 100u * 100u);
  EXPECT_EQ(_Q417_clear_counter(0), kQ417NotReady);
  int32_t x = 5, y = 6, z = 7;
  EXPECT_EQ(_Q417_get_count(0, &x, &y, &z), kQ417NotReady);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(z, 7);
}

TEST_F(Q417Test, FailedDownloadIsReported) {
  failControl = true;
  ASSERT_EQ(Initial(), 0);
  EXPECT_EQ(_Q417_BootLoad(0), kQ417TransferFailed);
  EXPECT_EQ(bus.PausedMs, 0u);  // no wait for a box that took nothing
  EXPECT_EQ(_Q417_clear_counter(0), kQ417NotReady);
}

TEST_F(Q417Test, FailedPipeInformationLeavesPipesUnknown) {
  box->PipeList.clear();  // the box before firmware still answers
  comesBack = true;
  ASSERT_EQ(Initial(), 0);
  // The returned box describes no pipes.
  bus.OnPause = [this](unsigned) {
    if (gone) {
      gone = false;
      box = AttachBox();
      box->PipeList.clear();
    }
  };
  EXPECT_EQ(_Q417_BootLoad(0), kQ417TransferFailed);
  EXPECT_EQ(_Q417_clear_counter(0), kQ417NoPipeInfo);
}

TEST_F(Q417Test, NewEnumerationStartsBootedBoxesAgain) {
  ASSERT_EQ(Initial(), 0);
  ASSERT_EQ(_Q417_BootLoad(0), 0);
  ASSERT_EQ(_Q417_clear_counter(0), 0);
  ASSERT_EQ(Initial(), 0);
  EXPECT_EQ(_Q417_clear_counter(0), kQ417NotReady);
  int32_t latch = 9;
  EXPECT_EQ(_Q417_get_letch_status(0, &latch), kQ417NotReady);
  EXPECT_EQ(latch, 9);
}

TEST_F(Q417Test, IndexesOutsideTheTableAreRefused) {
  ASSERT_EQ(Initial(), 0);
  int32_t v[7] = {};
  for (int16_t index : {int16_t(-1), int16_t(-32768), int16_t(1), int16_t(32), int16_t(32767)}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(_Q417_BootLoad(index), kQ417NoRecord);
    EXPECT_EQ(_Q417_clear_counter(index), kQ417NoRecord);
    EXPECT_EQ(_Q417_get_data(index, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), kQ417NoRecord);
    EXPECT_EQ(_Q417_close(index), 0);
  }
  // Closing those touched nothing: box 0 still boots.
  EXPECT_EQ(_Q417_BootLoad(0), 0);
}

TEST_F(Q417Test, ReadingsDecodeAndFailuresWriteNothing) {
  ASSERT_EQ(Initial(), 0);
  ASSERT_EQ(_Q417_BootLoad(0), 0);
  int32_t c[7] = {};
  ASSERT_EQ(_Q417_get_data(0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]), 0);
  EXPECT_EQ(c[3], 1);
  EXPECT_EQ(c[4], 0);
  EXPECT_EQ(c[5], 0x3000002);
  EXPECT_EQ(c[6], 0);  // the latch bit of group 3 is not the latch
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), (std::vector<uint8_t>{0xA5, 0x0F}));

  // Latch flag from group 0, with and without a value.
  struct TLatchCase {
    uint8_t B0;
    int32_t Value;
  };
  for (TLatchCase lc : {TLatchCase{0x01, 1}, TLatchCase{0x00, 0}}) {
    reply = kReading;
    (*reply)[0] = lc.B0;
    (*reply)[1] = 0x20;
    (*reply)[2] = (*reply)[3] = 0;
    int32_t x = -5, y, z, latch = -5;
    ASSERT_EQ(_Q417_get_count(0, &x, &y, &z), 0);
    EXPECT_EQ(x, lc.Value);
    ASSERT_EQ(_Q417_get_letch_status(0, &latch), 0);
    EXPECT_EQ(latch, 1);
  }

  // Replies other than a full reading, and a failed command, are failed
  // transfers that leave the outputs alone.
  struct TFailCase {
    const char* Name;
    std::optional<std::vector<uint8_t>> Reply;
    bool FailCommand;
  };
  const TFailCase fails[] = {
      {"short reply", std::vector<uint8_t>(kReading.begin(), kReading.begin() + 23), false},
      {"empty reply", std::vector<uint8_t>{}, false},
      {"no reply", std::nullopt, false},
      {"command refused", kReading, true},
  };
  for (const TFailCase& f : fails) {
    SCOPED_TRACE(f.Name);
    reply = f.Reply;
    failCommand = f.FailCommand;
    int32_t x = 11, y = 12, z = 13;
    EXPECT_EQ(_Q417_get_letch(0, &x, &y, &z), kQ417TransferFailed);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(z, 13);
    EXPECT_EQ(box->OpenCount, 0);
  }
}

TEST_F(Q417Test, ClearSendsItsCommandAndReportsFailure) {
  ASSERT_EQ(Initial(), 0);
  EXPECT_EQ(_Q417_clear_counter(0), kQ417NotReady);  // found, not booted
  ASSERT_EQ(_Q417_BootLoad(0), 0);
  EXPECT_EQ(_Q417_clear_counter(0), 0);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (std::vector<uint8_t>{0xA6, 0x0F}));
  failCommand = true;
  EXPECT_EQ(_Q417_clear_counter(0), kQ417TransferFailed);
  // A box that can no longer be opened.
  bus.Detach(box);
  EXPECT_EQ(_Q417_clear_counter(0), kQ417CannotOpen);
}

// A box whose firmware describes its pipes the wrong way round: the
// library neither reads from the command pipe nor writes the reading
// buffer to the reading pipe, and reports a failed transfer.
TEST_F(Q417Test, PipesDescribedTheWrongWayAreNotUsed) {
  struct TCase {
    const char* Name;
    std::vector<usbdev::UsbPipeInfo> Pipes;
    bool ClearFails;  // the command pipe itself is wrong
  };
  const TCase cases[] = {
      {"reading pipe OUT", {{0x01, 2, 64, 0}, {0x81, 2, 64, 0}, {0x02, 2, 512, 0}, {0x06, 2, 512, 0}}, false},
      {"command pipe IN", {{0x81, 2, 64, 0}, {0x81, 2, 64, 0}, {0x82, 2, 512, 0}, {0x06, 2, 512, 0}}, true},
      {"both reversed", {{0x81, 2, 64, 0}, {0x81, 2, 64, 0}, {0x02, 2, 512, 0}, {0x06, 2, 512, 0}}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    bus = usbdev::TSimUsbBus();
    commands.clear();
    SetUp();
    // The box as it comes back with its program describes the pipes.
    bus.OnPause = [this, &c](unsigned) {
      if (gone) {
        gone = false;
        box = AttachBox();
        box->PipeList = c.Pipes;
        // Whatever the box is asked on any pipe, it answers as if it were
        // the one expected there: a 1-byte reply to a read, success to a write.
        box->OnBulk = [](const TSimBulk& b) -> std::optional<std::vector<uint8_t>> {
          if (b.Endpoint & 0x80) return std::vector<uint8_t>{0x01};
          return std::vector<uint8_t>{};
        };
      }
    };
    ASSERT_EQ(Initial(), 0);
    ASSERT_EQ(_Q417_BootLoad(0), 0);
    int32_t v[7] = {11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(_Q417_get_data(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), kQ417TransferFailed);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(v[k], 11 + k) << k;
    EXPECT_EQ(_Q417_clear_counter(0), c.ClearFails ? kQ417TransferFailed : kQ417Done);
    // Nothing was read: the only transfers are commands on a pipe described as OUT.
    for (const TSimBulk& b : box->Bulks) EXPECT_EQ(b.Endpoint, 0x01);
    EXPECT_EQ(box->OpenCount, 0);
  }
}

TEST_F(Q417Test, SecondTransferOnABusyPipeIsRefused) {
  ASSERT_EQ(Initial(), 0);
  ASSERT_EQ(_Q417_BootLoad(0), 0);
  // While the box answers a read, a second reading reaches the read pipe.
  int16_t nested = -1;
  int32_t inner[3] = {-7, -7, -7};
  box->OnBulk = [&, base = box->OnBulk](const TSimBulk& b) -> std::optional<std::vector<uint8_t>> {
    if (b.Endpoint == 0x82 && nested < 0) nested = _Q417_get_count(0, &inner[0], &inner[1], &inner[2]);
    return base(b);
  };
  int32_t x, y, z;
  EXPECT_EQ(_Q417_get_count(0, &x, &y, &z), 0);
  EXPECT_EQ(nested, kQ417PipeBusy);
  EXPECT_EQ(inner[0], -7);
  EXPECT_EQ(x, 7692852);
  // The flag is down again afterwards.
  nested = 0;
  EXPECT_EQ(_Q417_get_count(0, &x, &y, &z), 0);
  EXPECT_EQ(box->OpenCount, 0);
}

// The library built without a firmware file finds boxes but cannot boot them.
TEST_F(Q417Test, LibraryWithoutFirmwareRefusesToBoot) {
  if (!Q417_HAS_NO_FIRMWARE) GTEST_SKIP() << "built with a firmware file";
  void* lib = dlopen(Q417_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto initial = reinterpret_cast<int16_t (*)(int16_t*, int32_t*)>(dlsym(lib, "_Q417_initial"));
  auto boot = reinterpret_cast<int16_t (*)(int16_t)>(dlsym(lib, "_Q417_BootLoad"));
  auto close = reinterpret_cast<int16_t (*)(int16_t)>(dlsym(lib, "_Q417_close"));
  ASSERT_TRUE(initial && boot && close);
  int16_t count = 0;
  int32_t mask = 0;
  EXPECT_EQ(initial(&count, &mask), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(boot(0), kQ417NoFirmware);
  EXPECT_TRUE(box->Controls.empty());  // nothing was sent to the box
  close(0);
  dlclose(lib);
}

// Intel HEX records: what a good table loads, and damaged records refused
// with the image left as it was.
TEST(Q417HexTest, GoodAndDamagedRecords) {
  q417::TFirmwareImage image;
  ASSERT_EQ(q417::ParseHexRecords({":03001000010203E7", ":020013000405E2"
                                   , ":00000001FF"}, &image), 5);
  ASSERT_EQ(image.Segments.size(), 1u);  // contiguous records grow one segment
  EXPECT_EQ(image.Segments[0].Address, 0x10u);
  EXPECT_EQ(image.Segments[0].Length, 5u);
  EXPECT_EQ(image.Bytes[0x14], 5);
  ASSERT_EQ(q417::ParseHexRecords({":010020007768", ":0100100101ED", ":02000004FFFFFC", ":00000001FF"}, &image),
            1);
  // Record type 1 ends the table; the 0x10 record after it is not read.
  EXPECT_EQ(image.Segments.size(), 1u);
  // Data records without data make no segment: nothing empty goes to the box.
  ASSERT_EQ(q417::ParseHexRecords({":010020007768", ":00000100FF", ":010040005768", ":00000001FF"}, &image), 2);
  ASSERT_EQ(image.Segments.size(), 2u);
  for (const q417::TFirmwareSegment& seg : image.Segments) EXPECT_EQ(seg.Length, 1u);

  struct TCase {
    const char* Name;
    std::vector<std::string> Records;
  };
  const TCase bad[] = {
      {"empty table", {}},
      {"no end record", {":010020007768"}},
      {"no colon", {"010020007768", ":00000001FF"}},
      {"bad digit", {":01002000G768", ":00000001FF"}},
      {"count beyond the data", {":020020007768", ":00000001FF"}},
      {"odd length", {":0100200077680", ":00000001FF"}},
      {"checksum", {":010020007769", ":00000001FF"}},
      {"past 0xFFFF", {":02FFFF0001FF00", ":00000001FF"}},
      {"too short", {":00", ":00000001FF"}},
  };
  for (const TCase& c : bad) {
    SCOPED_TRACE(c.Name);
    q417::TFirmwareImage kept;
    kept.Bytes[0x20] = 0x55;
    EXPECT_EQ(q417::ParseHexRecords(c.Records, &kept), q417::kHexFailed);
    EXPECT_EQ(kept.Bytes[0x20], 0x55);
    EXPECT_TRUE(kept.Segments.empty());
  }
}

TEST(Q417HexTest, SegmentsSplitAtTheirLimit) {
  // 257 records of 16 bytes from 0: one full segment of 4096, then a new one.
  std::vector<std::string> records;
  for (unsigned a = 0; a < 257 * 16; a += 16) {
    unsigned sum = 16 + (a >> 8) + (a & 255);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, ":10%04X00", a);
    for (int k = 0; k < 16; ++k) n += std::snprintf(buf + n, sizeof buf - n, "00");
    std::snprintf(buf + n, sizeof buf - n, "%02X", (0x100 - (sum & 255)) & 255);
    records.push_back(buf);
  }
  records.push_back(":00000001FF");
  q417::TFirmwareImage image;
  ASSERT_EQ(q417::ParseHexRecords(records, &image), 257 * 16);
  ASSERT_EQ(image.Segments.size(), 2u);
  EXPECT_EQ(image.Segments[0].Length, 4096u);
  EXPECT_EQ(image.Segments[1].Address, 4096u);
  EXPECT_EQ(image.Segments[1].Length, 16u);
}

TEST(Q417LibraryTest, ExportsExactlyTheCounterFunctions) {
  const std::set<std::string> expected = {
      "_Q417_initial",       "_Q417_Re_scan", "_Q417_BootLoad",  "_Q417_close",
      "_Q417_clear_counter", "_Q417_get_data", "_Q417_get_count", "_Q417_get_letch",
      "_Q417_get_letch_status", "_Q417_get_Version"};
  const std::string command = std::string("nm -D --defined-only '") + Q417_LIBRARY + "'";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> seen;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) {
      // Sanitizer builds add their own runtime hooks; only code and data count.
      if (std::strchr("TtDdBbRrVvWwi", type[0]) && std::strncmp(name, "__", 2) != 0) seen.insert(name);
    }
  }
  ASSERT_EQ(pclose(p), 0);
  for (const std::string& s : expected) EXPECT_TRUE(seen.count(s)) << s;
  for (const std::string& s : seen) EXPECT_TRUE(expected.count(s)) << "also exported: " << s;
}

}  // namespace
