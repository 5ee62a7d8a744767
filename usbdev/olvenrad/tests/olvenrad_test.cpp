// The scale library call by call against a simulated scale interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "usbdev/driver/simbus.h"
#include "usbdev/olvenrad/olvenrad.h"

MESKORA_DEFINE_USB_TEST_BUS

namespace {

using usbdev::TSimControl;

// Copies the bytes instead of casting the pointer, which would break the aliasing rules.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Gives each test a new simulated bus with one scale attached under the default ids. The session
// is not opened here, so that tests can also check the library without one.
class OlvenradTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bus has to be in place before a test calls utcOpenSession, or the session would not open
    // on the simulated scale.
    usbdev::SetUsbTestBus(&bus);
    scale = bus.Attach(kOlvenradDefaultVendor, kOlvenradDefaultProduct);
    // Commands answer 1; queries answer the 4 bytes of replies[request].
    scale->OnControl = [this](const TSimControl& c) -> std::optional<std::vector<uint8_t>> {
      // The map is searched at every request, so a test can change a reply between two calls
      // without touching the handler.
      auto it = replies.find(c.Request);
      if (it != replies.end()) return it->second;
      // This single byte means success to a command only. A query without an entry in replies
      // fails on it, because it insists on four bytes.
      return std::vector<uint8_t>{1};
    };
  }
  void TearDown() override {
    // The library keeps its session in a global that outlives the fixture. Closing it while the
    // bus is still set keeps a handle on this bus from leaking into the next test. The result is
    // ignored, since a test may have closed the session itself or never opened one.
    utcCloseSession();
    usbdev::SetUsbTestBus(nullptr);
  }
  usbdev::TSimUsbBus bus;
  std::shared_ptr<usbdev::TSimUsbDevice> scale;
  // Keyed by request code. An entry overrides the default answer for commands as well as queries,
  // and an empty vector stands for a reply without data.
  std::map<uint8_t, std::vector<uint8_t>> replies;
};

// Every command: its request code, how it is called, and the value and
// index its argument gives (most significant byte first).
struct TCommandCase {
  const char* Name;
  uint8_t Request;
  // Holds either the library function itself or a lambda that supplies its argument, so one loop
  // can call them all.
  std::function<int()> Call;
  // For 0.001f, 0x3A83126F, memory holds 6F 12 83 3A. Value takes the last two as 0x3A | 0x83 << 8
  // = 0x833A and Index the first two as 0x12 | 0x6F << 8 = 0x6F12. USB sends both words low byte
  // first, so the wire carries 3A 83 12 6F.
  uint16_t Value, Index;
};

// Its four bytes all differ, so any swap in the argument's byte order changes Value or Index.
const float kRes = 0.001f;  // 0x3A83126F
const std::vector<TCommandCase>& CommandCases() {
  static const std::vector<TCommandCase> cases = {
      {"Set_Display_Resolution", 0x10, [] { return utc_Set_Display_Resolution(kRes); }, 0x833A, 0x6F12},
      {"Set_Resolution_Mul_Factor", 0x11, [] { return utc_Set_Resolution_Mul_Factor(1.0f); }, 0x803F, 0x0000},
      {"X_Zero", 0x17, utc_X_Zero, 0, 0},
      {"Y_Zero", 0x18, utc_Y_Zero, 0, 0},
      {"Z_Zero", 0x19, utc_Z_Zero, 0, 0},
      {"X_MachineE_Present_Fun", 0x2A, [] { return utc_X_MachineE_Present_Fun(0x11223344); }, 0x2211, 0x4433},
      {"Y_MachineE_Present_Fun", 0x2B, [] { return utc_Y_MachineE_Present_Fun(-2); }, 0xFFFF, 0xFEFF},
      {"Z_MachineE_Present_Fun", 0x2C, [] { return utc_Z_MachineE_Present_Fun(1); }, 0x0000, 0x0100},
      {"X_Centre", 0x2D, utc_X_Centre, 0, 0},
      {"Y_Centre", 0x2E, utc_Y_Centre, 0, 0},
      {"Z_Centre", 0x2F, utc_Z_Centre, 0, 0},
      {"X_Ref_Zero", 0x30, utc_X_Ref_Zero, 0, 0},
      {"Y_Ref_Zero", 0x31, utc_Y_Ref_Zero, 0, 0},
      {"Z_Ref_Zero", 0x32, utc_Z_Ref_Zero, 0, 0},
      {"X_Ref_Recall", 0x33, utc_X_Ref_Recall, 0, 0},
      {"Y_Ref_Recall", 0x34, utc_Y_Ref_Recall, 0, 0},
      {"Z_Ref_Recall", 0x35, utc_Z_Ref_Recall, 0, 0},
      {"X_Position_Recall", 0x39, utc_X_Position_Recall, 0, 0},
      {"Y_Position_Recall", 0x3A, utc_Y_Position_Recall, 0, 0},
      {"Z_Position_Recall", 0x3B, utc_Z_Position_Recall, 0, 0},
      {"X_Preset", 0x3C, [] { return utc_X_Preset(-1.5f); }, 0xC0BF, 0x0000},  // 0xBFC00000
      {"Y_Preset", 0x3D, [] { return utc_Y_Preset(kRes); }, 0x833A, 0x6F12},
      {"Z_Preset", 0x3E, [] { return utc_Z_Preset(2.0f); }, 0x0040, 0x0000},  // 0x40000000
  };
  return cases;
}

// Every query: request code and a call that stores into a 4-byte variable.
struct TQueryCase {
  const char* Name;
  uint8_t Request;
  // Takes void* so that float and int32_t queries fit one table; each call casts back to the type
  // its function expects.
  std::function<int(void*)> Call;
};

const std::vector<TQueryCase>& QueryCases() {
  static const std::vector<TQueryCase> cases = {
      {"Get_Display_Resolution", 0x12, [](void* p) { return utc_Get_Display_Resolution(static_cast<float*>(p)); }},
      {"Get_Resolution_Mul_Factor", 0x13, [](void* p) { return utc_Get_Resolution_Mul_Factor(static_cast<float*>(p)); }},
      {"Read_X_Position", 0x14, [](void* p) { return utc_Read_X_Position(static_cast<int32_t*>(p)); }},
      {"Read_Y_Position", 0x15, [](void* p) { return utc_Read_Y_Position(static_cast<int32_t*>(p)); }},
      {"Read_Z_Position", 0x16, [](void* p) { return utc_Read_Z_Position(static_cast<int32_t*>(p)); }},
      {"X_Readout", 0x36, [](void* p) { return utc_X_Readout(static_cast<float*>(p)); }},
      {"Y_Readout", 0x37, [](void* p) { return utc_Y_Readout(static_cast<float*>(p)); }},
      {"Z_Readout", 0x38, [](void* p) { return utc_Z_Readout(static_cast<float*>(p)); }},
  };
  return cases;
}

TEST_F(OlvenradTest, EveryCommandIsOneVendorRequestWithItsArgumentMostSignificantFirst) {
  ASSERT_EQ(utcOpenSession(), 1);
  // The expected words for kRes in the table rest on this bit pattern, so it is checked first.
  EXPECT_EQ(Bits(kRes), 0x3A83126Fu);
  for (const TCommandCase& c : CommandCases()) {
    SCOPED_TRACE(c.Name);
    // Emptied before each call, so that a size of 1 below proves that this call alone sent exactly
    // one request.
    scale->Controls.clear();
    EXPECT_EQ(c.Call(), 1);
    ASSERT_EQ(scale->Controls.size(), 1u);
    const TSimControl& s = scale->Controls[0];
    // 0xC0 is kDirIn 0x80 | kTypeVendor 0x40 | kRecipDevice 0x00. Commands read from the device
    // too, because the byte that says they are done comes back in the same request.
    EXPECT_EQ(s.RequestType, 0xC0);  // device to host, vendor, device
    EXPECT_EQ(s.Request, c.Request);
    EXPECT_EQ(s.Value, c.Value);
    EXPECT_EQ(s.Index, c.Index);
    EXPECT_EQ(s.Length, 1);
  }
}

TEST_F(OlvenradTest, QueriesStoreTheBigEndianReplyAsALittleEndianValue) {
  ASSERT_EQ(utcOpenSession(), 1);
  for (const TQueryCase& q : QueryCases()) {
    SCOPED_TRACE(q.Name);
    // The first and last bytes differ, as do the middle two, so a reply stored without reversal
    // fails the checks on var.
    replies[q.Request] = {0x3F, 0x80, 0x00, 0x01};
    scale->Controls.clear();
    uint8_t var[4] = {};
    EXPECT_EQ(q.Call(var), 1);
    ASSERT_EQ(scale->Controls.size(), 1u);
    EXPECT_EQ(scale->Controls[0].RequestType, 0xC0);
    EXPECT_EQ(scale->Controls[0].Request, q.Request);
    EXPECT_EQ(scale->Controls[0].Value, 0);
    EXPECT_EQ(scale->Controls[0].Index, 0);
    EXPECT_EQ(scale->Controls[0].Length, 4);
    EXPECT_EQ(var[0], 0x01);
    EXPECT_EQ(var[1], 0x00);
    EXPECT_EQ(var[2], 0x80);
    EXPECT_EQ(var[3], 0x3F);
  }
  // The same conversion seen through the real types: 0x3F800000 is 1.0f, and 0xFFFFFFFE below is
  // -2 in two's complement.
  replies[0x36] = {0x3F, 0x80, 0x00, 0x00};
  float f = 0;
  EXPECT_EQ(utc_X_Readout(&f), 1);
  EXPECT_EQ(f, 1.0f);
  replies[0x14] = {0xFF, 0xFF, 0xFF, 0xFE};
  int32_t n = 0;
  EXPECT_EQ(utc_Read_X_Position(&n), 1);
  EXPECT_EQ(n, -2);
}

TEST_F(OlvenradTest, ABadReplyFailsAndLeavesTheCallersVariable) {
  ASSERT_EQ(utcOpenSession(), 1);
  for (const TCommandCase& c : CommandCases()) {
    SCOPED_TRACE(c.Name);
    // Command wants exactly one byte and that byte non-zero. This reply breaks the second
    // condition, the empty one below breaks the first.
    replies[c.Request] = {0};  // not done
    EXPECT_EQ(c.Call(), 0);
    replies[c.Request] = {};  // no byte
    EXPECT_EQ(c.Call(), 0);
  }
  for (const TQueryCase& q : QueryCases()) {
    SCOPED_TRACE(q.Name);
    replies[q.Request] = {1, 2, 3};  // short
    // The nines show that nothing was stored: Query copies to the caller only after it has seen
    // all four bytes.
    uint8_t var[4] = {9, 9, 9, 9};
    EXPECT_EQ(q.Call(var), 0);
    EXPECT_EQ(var[0], 9);
    EXPECT_EQ(var[3], 9);
  }
  // A stalled request fails too.
  scale->OnControl = nullptr;
  float f = 7;
  EXPECT_EQ(utc_X_Readout(&f), 0);
  EXPECT_EQ(f, 7);
  EXPECT_EQ(utc_X_Zero(), 0);
}

// Covers the time before the first open and after the close. Every function must then return 0,
// and a query must leave its variable alone.
TEST_F(OlvenradTest, WithoutASessionNothingReachesTheDevice) {
  EXPECT_EQ(utcCloseSession(), 0);
  for (const TCommandCase& c : CommandCases()) EXPECT_EQ(c.Call(), 0) << c.Name;
  for (const TQueryCase& q : QueryCases()) {
    int32_t var = 5;
    EXPECT_EQ(q.Call(&var), 0) << q.Name;
    EXPECT_EQ(var, 5);
  }
  EXPECT_TRUE(scale->Controls.empty());
  // Open, close, close again.
  ASSERT_EQ(utcOpenSession(), 1);
  // OpenCount goes down again on close, so it shows the handles open now. It stays 1 after the
  // second open because utcOpenSession closes the old handle first; a leaked handle would make it
  // 2.
  EXPECT_EQ(scale->OpenCount, 1);
  ASSERT_EQ(utcOpenSession(), 1);  // a second open replaces the first handle
  EXPECT_EQ(scale->OpenCount, 1);
  EXPECT_EQ(utcCloseSession(), 1);
  EXPECT_EQ(scale->OpenCount, 0);
  // The first close set the session to null, so there is nothing left to close and the result is
  // 0.
  EXPECT_EQ(utcCloseSession(), 0);
  EXPECT_EQ(utc_X_Zero(), 0);
}

TEST_F(OlvenradTest, AnAbsentOrForbiddenDeviceOpensNoSessionAndSaysWhy) {
  bus.Detach(scale);
  // The library returns only 0 on failure and writes the reason to stderr, so the text has to be
  // captured there.
  testing::internal::CaptureStderr();
  EXPECT_EQ(utcOpenSession(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("0547:2131 is not attached"), std::string::npos);

  // The detached scale is replaced by a new one, so the Opens check at the end concerns this
  // device alone.
  scale = bus.Attach(kOlvenradDefaultVendor, kOlvenradDefaultProduct);
  bus.DenyAccess = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(utcOpenSession(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ezusb-0"), std::string::npos) << err;
  EXPECT_NE(err.find("access denied"), std::string::npos) << err;
  EXPECT_NE(err.find("udev rule"), std::string::npos) << err;
  // The udev rule must name the ids actually looked for, as four hex digits each, to be usable as
  // printed.
  EXPECT_NE(err.find("ATTR{idVendor}==\"0547\", ATTR{idProduct}==\"2131\""), std::string::npos) << err;
  EXPECT_EQ(scale->Opens, 0);
}

// Display text: value, decimals, text.
struct TDisplayCase {
  // 123.4567 with 2 decimals becomes 12345.67, plus 0.5 and cut to 12346, which is written around
  // the point as 123.46. Halves round away from zero. The sign is taken before rounding, so
  // -0.0001 with 3 decimals still shows as -0.000.
  float Value;
  int Decimals;
  // Nine characters while the number fits, with the point at index 8 - decimals: index 5 for 3
  // decimals. -12345.678 needs ten, so its text grows to the left and the decimals stay in line at
  // the right end.
  const char* Text;
} const kDisplay[] = {
    {0.0f, 3, "    0.000"},
    {1.5f, 3, "    1.500"},
    {-1.5f, 3, "   -1.500"},
    {0.0f, 0, "       0."},
    {-0.0001f, 3, "   -0.000"},
    {0.0004f, 3, "    0.000"},
    {0.0005f, 3, "    0.001"},
    {123.4567f, 2, "   123.46"},
    {1234567.0f, 0, " 1234567."},
    {0.1234567f, 7, "0.1234567"},
    // Past the field: the text widens, the sign and every digit kept.
    {-12345.678f, 3, "-12345.678"},
    {-1234567.0f, 0, "-1234567."},
    {123456784.0f, 0, "123456784."},
    {-0.5f, 7, "-0.5000000"},
    // Decimals outside 0..7 are taken as the nearest of 0 and 7.
    {1.25f, -4, "       1."},
    {1.25f, 12, "1.2500000"},
    {1.25f, 2147483647, "1.2500000"},
    {1.25f, -2147483647 - 1, "       1."},
};

// Runs without the fixture, since formatting needs neither a bus nor a session.
TEST(OlvenradDisplay, TextOfReadings) {
  for (const TDisplayCase& c : kDisplay) {
    SCOPED_TRACE(std::string(c.Text) + " decimals " + std::to_string(c.Decimals));
    // Compares the characters, not the pointers: each of the three functions returns its own
    // static buffer.
    EXPECT_STREQ(utc_Display_X(c.Value, c.Decimals), c.Text);
    EXPECT_STREQ(utc_Display_Y(c.Value, c.Decimals), c.Text);
    EXPECT_STREQ(utc_Display_Z(c.Value, c.Decimals), c.Text);
  }
  // Values no field can hold.
  EXPECT_STREQ(utc_Display_X(3.0e38f, 7), "#########");
  // The size check runs on the magnitude, after the sign is removed, so a huge negative number
  // gives the same field without a minus.
  EXPECT_STREQ(utc_Display_X(-3.0e38f, 0), "#########");
  // NaN fails every comparison, so it is caught only because the formatter tests !(t < 1.0e18f)
  // rather than t >= 1.0e18f.
  EXPECT_STREQ(utc_Display_X(__builtin_nanf(""), 3), "#########");
  EXPECT_STREQ(utc_Display_X(__builtin_inff(), 3), "#########");
}

TEST(OlvenradSymbols, ExactlyTheLibrarysFunctionsAreExported) {
  const std::set<std::string> expected = {
      "utcOpenSession", "utcCloseSession", "utc_Set_Display_Resolution", "utc_Set_Resolution_Mul_Factor",
      "utc_Get_Display_Resolution", "utc_Get_Resolution_Mul_Factor", "utc_Read_X_Position",
      "utc_Read_Y_Position", "utc_Read_Z_Position", "utc_X_Zero", "utc_Y_Zero", "utc_Z_Zero",
      "utc_X_MachineE_Present_Fun", "utc_Y_MachineE_Present_Fun", "utc_Z_MachineE_Present_Fun",
      "utc_X_Centre", "utc_Y_Centre", "utc_Z_Centre", "utc_X_Ref_Zero", "utc_Y_Ref_Zero", "utc_Z_Ref_Zero",
      "utc_X_Ref_Recall", "utc_Y_Ref_Recall", "utc_Z_Ref_Recall", "utc_X_Readout", "utc_Y_Readout",
      "utc_Z_Readout", "utc_X_Position_Recall", "utc_Y_Position_Recall", "utc_Z_Position_Recall",
      "utc_X_Preset", "utc_Y_Preset", "utc_Z_Preset", "utc_Display_X", "utc_Display_Y", "utc_Display_Z"};
  // A set drops duplicates silently, so a name listed twice in place of another would show up here
  // as a smaller count.
  ASSERT_EQ(expected.size(), 36u);
  // Reads the dynamic symbol table, which is what other programs can link to; --defined-only
  // leaves out what the library imports. The quotes keep a path with spaces in one piece.
  const std::string command = std::string("nm -D --defined-only '") + OLVENRAD_LIBRARY + "'";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> seen;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    // The widths in the sscanf format are one below these sizes, to leave room for the terminating
    // zero. Lines without all three columns are skipped.
    char addr[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) {
      // Sanitizer builds add their own runtime hooks; only code and data count.
      if (std::strchr("TtDdBbRrVvWwi", type[0]) && std::strncmp(name, "__", 2) != 0) {
        // Only names starting with two underscores are left out. A mangled C++ name starts with
        // _Z, so an internal function that becomes visible is still caught.
        seen.insert(name);
      }
    }
  }
  // A non-zero status means that nm failed, for instance on a missing library, and the set would
  // then say nothing about the exports.
  ASSERT_EQ(pclose(p), 0);
  // Checked both ways: this loop finds functions that are no longer exported, the next one finds
  // symbols that were not meant to be.
  for (const std::string& s : expected) EXPECT_TRUE(seen.count(s)) << s;
  for (const std::string& s : seen) EXPECT_TRUE(expected.count(s)) << "also exported: " << s;
}

}  // namespace
