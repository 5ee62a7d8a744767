// The USB scale kinds through the scale library, loaded at run time from
// its build folder, against a simulated scale interface.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "geometry/base/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/dll.h"
#include "readout/esusb.h"
#include "readout/machine.h"
#include "usbdev/driver/simbus.h"

MESKORA_DEFINE_USB_TEST_BUS

namespace {

namespace fs = std::filesystem;
using usbdev::TSimControl;

// The scale interface's own ids (the library's documented default).
constexpr uint16_t kVendor = 0x0547, kProduct = 0x2131;

// The scale's answer for an axis is the float's bit pattern, high byte first: 1.25 is 0x3FA00000
// and becomes 3F A0 00 00. Shifting the value makes the order the same on any host.
std::vector<uint8_t> BigEndian(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
          static_cast<uint8_t>(u)};
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The real library runs here against a simulated bus: the device side records each control request
// in Controls and answers from axes and failing, which the tests change between polls to steer
// what the next readout returns.
class EsUsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // The search path and the test bus are set before a test opens a scale, because the library is
    // loaded at run time and has to find both in place.
    SetLibrarySearchPath({OLVENRAD_DIR});
    usbdev::SetUsbTestBus(&bus);
    scale = bus.Attach(kVendor, kProduct);
    scale->OnControl = [this](const TSimControl& c) -> std::optional<std::vector<uint8_t>> {
      // Requests 0x36 to 0x38 read axes 0 to 2. A failing axis answers with no bytes at all, while
      // the device itself stays attached; any other request gets a single byte 1.
      if (c.Request >= 0x36 && c.Request <= 0x38) {
        const int axis = c.Request - 0x36;
        if (failing[axis]) return std::vector<uint8_t>{};
        return BigEndian(axes[axis]);
      }
      return std::vector<uint8_t>{1};
    };
  }
  void TearDown() override {
    // Released while the bus is still installed, since closing the session goes through the
    // library that uses it.
    ReleaseEsUsb();
    usbdev::SetUsbTestBus(nullptr);
    SetLibrarySearchPath({});
    Reset();
  }
  static void Reset() { ResetSession(); }
  // The two setters' requests, as the device saw them.
  void ExpectSetup(float resolution) {
    // Looks at the first two recorded requests, so Controls must hold nothing from before the
    // connect; a test that connects more than once clears it first.
    ASSERT_GE(scale->Controls.size(), 2u);
    const TSimControl& r = scale->Controls[0];
    EXPECT_EQ(r.Request, 0x10);
    // The float travels in the request's two 16-bit fields with the bytes of each swapped. 0.001
    // is 0x3A83126F, giving Value 0x833A and Index 0x6F12; as USB sends these fields low byte
    // first, the device sees 3A 83 12 6F.
    EXPECT_EQ(r.Value, static_cast<uint16_t>((Bits(resolution) >> 24) | (Bits(resolution) >> 8 & 0xFF00)));
    EXPECT_EQ(r.Index, static_cast<uint16_t>((Bits(resolution) >> 8 & 0xFF) | (Bits(resolution) << 8 & 0xFF00)));
    const TSimControl& m = scale->Controls[1];
    EXPECT_EQ(m.Request, 0x11);
    EXPECT_EQ(m.Value, 0x803F);  // 1.0 = 0x3F800000
    EXPECT_EQ(m.Index, 0x0000);
  }

  usbdev::TSimUsbBus bus;
  std::shared_ptr<usbdev::TSimUsbDevice> scale;
  float axes[3] = {1.25f, -2.5f, 30.0f};
  bool failing[3] = {false, false, false};
  TScriptedDialogsScope script;
};

TEST_F(EsUsbTest, BothKindsConnectSetTheirResolutionAndReadThreeAxes) {
  struct {
    uint8_t Kind;
    float Resolution;
  } const cases[] = {{ESUSB_001, 0.001f}, {ESUSB_005, 0.005f}};
  EXPECT_EQ(Bits(0.001f), 0x3A83126Fu);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    scale->Controls.clear();
    ASSERT_TRUE(SelectMachineKind(c.Kind, true));
    ASSERT_TRUE(SetMachineConnected(true)) << GetMachineLinkError();
    ASSERT_NE(HeldEsUsb(), nullptr);
    EXPECT_TRUE(HeldEsUsb()->IsReady());
    EXPECT_EQ(HeldEsUsb()->ResolvedCount(), 36);
    ExpectSetup(c.Resolution);
    // Connecting sends the two setters and no readout; the axes are first asked for by the poll
    // below.
    EXPECT_EQ(scale->Controls.size(), 2u);
    PollEsUsbKind();
    // Exact comparison is right here, as the bits of each float pass through unchanged.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(GetAxisRawValue(a), axes[a]) << a;
    axes[1] = 7.75f;
    PollMachine();
    EXPECT_EQ(GetAxisRawValue(1), 7.75f);
    EXPECT_TRUE(SetMachineConnected(false));
    // Put back so that the second kind starts from the same three values.
    axes[1] = -2.5f;
  }
  // Opening axes 1 and 2 leaves the held scale and asks nothing.
  TESUSB* held = HeldEsUsb();
  const size_t before = scale->Controls.size();
  EXPECT_TRUE(OpenEsUsb001(1));
  EXPECT_TRUE(OpenEsUsb005(2));
  EXPECT_EQ(HeldEsUsb(), held);
  EXPECT_EQ(scale->Controls.size(), before);
}

TEST_F(EsUsbTest, AFailedReadoutKeepsItsAxisAndTheOthersAreStillRead) {
  ASSERT_TRUE(OpenEsUsb001(0));
  PollEsUsb();
  failing[1] = true;
  axes[0] = 4.0f;
  axes[1] = 99.0f;
  axes[2] = 5.0f;
  PollEsUsb();
  EXPECT_EQ(GetAxisRawValue(0), 4.0f);
  // The first poll stored -2.5, and the 99 set since then must not get through, because its
  // readout failed.
  EXPECT_EQ(GetAxisRawValue(1), -2.5f);
  EXPECT_EQ(GetAxisRawValue(2), 5.0f);
  // Every poll asks the device for all three axes.
  int readouts = 0;
  for (const TSimControl& c : scale->Controls) readouts += c.Request >= 0x36 && c.Request <= 0x38;
  // Two polls of three axes each; the failed readout counts too, so a failure on axis 1 does not
  // stop the request for axis 2.
  EXPECT_EQ(readouts, 6);
}

TEST_F(EsUsbTest, AnUnpluggedScaleIsALostLinkAndTakesNoPoints) {
  ASSERT_TRUE(SelectMachineKind(ESUSB_001, true));
  ASSERT_TRUE(SetMachineConnected(true)) << GetMachineLinkError();
  std::string lost;
  SetMachineLinkLostEvent([&](const std::string& text) { lost = text; });
  PollMachine();
  EXPECT_EQ(GetAxisRawValue(0), axes[0]);
  // One axis failing is no unplugged scale.
  failing[2] = true;
  PollMachine();
  EXPECT_TRUE(IsMachineConnected());
  failing[2] = false;

  script->ExpectMessageBox(IDOK);  // the link's report
  bus.Detach(scale);
  // Changed after the unplugging, so the old 1.25 below shows that nothing was read, and the 42
  // after reconnecting shows that a fresh reading was.
  axes[0] = 42.0f;
  PollMachine();
  EXPECT_FALSE(IsMachineConnected());
  EXPECT_TRUE(IsMachineLinkLost());
  EXPECT_NE(lost.find("Easson USB (0.001)"), std::string::npos);
  EXPECT_NE(GetMachineLinkError().find("stopped answering"), std::string::npos);
  EXPECT_EQ(GetAxisRawValue(0), 1.25f);  // the last reading stays
  // With the link lost, a forced read must not turn the old position into a point; the same call
  // after reconnecting adds one.
  ForceMachineRead();
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_TRUE(script->AllAnswersUsed());

  // Plugged in again: the next connect opens a new session and reads.
  scale = bus.Attach(kVendor, kProduct);
  // Attaching creates a new device object, so it needs its own answers; the handler from SetUp
  // belongs to the detached one.
  scale->OnControl = [this](const TSimControl& c) -> std::optional<std::vector<uint8_t>> {
    if (c.Request >= 0x36 && c.Request <= 0x38) return BigEndian(axes[c.Request - 0x36]);
    return std::vector<uint8_t>{1};
  };
  ASSERT_TRUE(SetMachineConnected(true)) << GetMachineLinkError();
  EXPECT_FALSE(IsMachineLinkLost());
  PollMachine();
  EXPECT_EQ(GetAxisRawValue(0), 42.0f);
  ForceMachineRead();
  EXPECT_EQ(GetInputPointCount(), 1);
  // The closure refers to the local string lost, so it is removed before that string goes out of
  // scope.
  SetMachineLinkLostEvent(nullptr);
  EXPECT_TRUE(SetMachineConnected(false));
}

TEST_F(EsUsbTest, AScaleThatIsNotReadyNeverConnects) {
  bus.Detach(scale);
  ASSERT_TRUE(SelectMachineKind(ESUSB_001, true));
  // The script hands out its answers in order: the scale's own box comes first, then the link's
  // report.
  script->ExpectMessageBox(IDOK);  // not ready
  script->ExpectMessageBox(IDOK);  // the link's report
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SetMachineConnected(true));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(IsMachineConnected());
  EXPECT_NE(GetMachineLinkError().find("not available"), std::string::npos);
  ASSERT_GE(script->Calls().size(), 1u);
  EXPECT_EQ(script->Calls()[0].Text, "Error:ES-Scale USB Device Not Ready...");
  // Held and polled all the same; no axis changes.
  ASSERT_NE(HeldEsUsb(), nullptr);
  // A value the device could not have supplied: still finding it after the poll shows that a scale
  // without a session writes to no axis.
  SetAxisRawValue(0, 3.0f);
  PollEsUsb();
  EXPECT_EQ(GetAxisRawValue(0), 3.0f);
  // No session to close: the close reports it.
  script->ExpectMessageBox(IDOK);
  ReleaseEsUsb();
  EXPECT_EQ(script->LastCall().Text, "Error:ES-Scale USB  Close Error...");
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(EsUsbTest, TheLibraryIsFoundWhateverTheCaseOfItsFileName) {
  const fs::path dir = fs::temp_directory_path() / ("esusb-case-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(OLVENRAD_DIR) / "libolvenrad.so", dir / "libOlvenRad.so",
                fs::copy_options::overwrite_existing);
  // Replaces the build folder in the search path, so only the copy with the changed case can be
  // found.
  SetLibrarySearchPath({dir.string()});
  ASSERT_TRUE(OpenEsUsb005(0));
  EXPECT_EQ(HeldEsUsb()->ResolvedCount(), 36);
  ExpectSetup(0.005f);
  ReleaseEsUsb();
  fs::remove_all(dir);
}

TEST_F(EsUsbTest, WithoutTheLibraryNothingIsCalledAndNoCloseIsReported) {
  const fs::path dir = fs::temp_directory_path() / ("esusb-none-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  SetLibrarySearchPath({dir.string()});
  script->ExpectMessageBox(IDOK);  // the loader's
  script->ExpectMessageBox(IDOK);  // not ready
  script->ExpectMessageBox(IDOK);  // the link's report
  ASSERT_TRUE(SelectMachineKind(ESUSB_005, true));
  EXPECT_FALSE(SetMachineConnected(true));
  ASSERT_EQ(script->Calls().size(), 3u);
  // Tests for a prefix only, since the loader's message may go on after these words.
  EXPECT_EQ(script->Calls()[0].Text.rfind("Load Library failed !", 0), 0u);
  EXPECT_EQ(script->Calls()[0].Caption, "OLVENRAD.DLL");
  EXPECT_EQ(script->Calls()[1].Text, "Error:ES-Scale USB Device Not Ready...");
  ASSERT_NE(HeldEsUsb(), nullptr);
  EXPECT_EQ(HeldEsUsb()->ResolvedCount(), 0);
  PollEsUsb();
  ReleaseEsUsb();
  // Still the three boxes from connecting. With no library loaded the release stays silent, while
  // a loaded library without a session reports a close error.
  EXPECT_EQ(script->Calls().size(), 3u);
  // The scale is attached throughout, so an empty list means that no request was sent, not that no
  // device was there.
  EXPECT_TRUE(scale->Controls.empty());
  fs::remove_all(dir);
}

}  // namespace
