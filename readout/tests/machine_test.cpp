// Readout kinds and link control against pseudo-terminal peers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/base/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/diag/diagnostics.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "readout/com.h"
#include "readout/kindops.h"
#include "readout/machine.h"
#include "readout/tests/ptypeer.h"

namespace {

// The kinds as the readout's documentation lists them: mode (P polled,
// S device-sent, C CNC), baud, parity, data and stop bits, handshake, and
// which of open (o), request (r) and preset (p) the kind has of its own.
struct TKindRow {
  // The number is passed to GetMachineKindInfo, so a row is compared with the entry its number
  // names, not with the entry at the row's own place in the array.
  int Kind;
  const char* Name;
  // Compared as one string with what LineOf builds. Kind 6 reads "P 4800 N82 h3 or-": polled, 4800
  // baud, no parity, 8 data bits, 2 stop bits, handshake 3, open and request of its own, no
  // preset.
  const char* Line;
} const kRows[] = {
    {0, "No Machine", "S 9600 N81 h0 ---"},
    {1, "Mitutoyo MUX-10(123 Channel)", "P 9600 N81 h0 or-"},
    {2, "Mitutoyo MUX-10(12 Channel)", "P 9600 N81 h0 or-"},
    {3, "Mitutoyo MUX-10(34 Channel)", "P 9600 N81 h0 or-"},
    {4, "Topcon (Sony liner)", "S 1200 E72 h0 ---"},
    {5, "Acurite", "P 9600 N81 h0 -rp"},
    {6, "Nikon SC112,113 Move(PIN 5 ON)", "P 4800 N82 h3 or-"},
    {7, "ST 7000 Static", "S 600 N81 h0 -r-"},
    {8, "ST 7000 Move", "P 600 N81 h0 -r-"},
    {9, "Microtecnica", "S 1200 N81 h0 ---"},
    {10, "Tolvar", "P 9600 N81 h0 -rp"},
    {11, "Tolvar Static", "S 9600 N81 h0 -rp"},
    {12, "Deltronic 612R", "S 600 N81 h0 ---"},
    {13, "QC2000 Static", "S 4800 N82 h1 -r-"},
    {14, "QC2000 Move", "P 4800 N82 h1 -r-"},
    {15, "Detronic MPC-5", "S 9600 N81 h0 ---"},
    {16, "Nikon SC112,113 Static(PIN 5 ON)", "S 4800 N82 h3 or-"},
    {17, "OC2000 Nikon Static", "S 4800 N82 h2 -r-"},
    {18, "QC2000 Nikon Move", "P 4800 N82 h2 -r-"},
    {19, "Mitutoyo KS Counter Move", "P 4800 E71 h0 -r-"},
    {20, "Mitutoyo KS Counter Static", "S 4800 E71 h0 -r-"},
    {21, "Mitutoyo MF Counter Move", "P 1200 E71 h0 -r-"},
    {22, "Mitutoyo MF Counter Static", "S 1200 E71 h0 -r-"},
    {23, "A&C Precision", "S 2400 N81 h0 ---"},
    {24, "Micro Vu Q16 PRINT Static", "S 2400 N81 h0 ---"},
    {25, "SW 3000 Move", "P 9600 N81 h0 -r-"},
    {26, "new ST 7000 Static", "S 9600 N81 h2 -r-"},
    {27, "new ST 7000 Move", "P 9600 N81 h2 -r-"},
    {28, "Olympus", "P 9600 N81 h0 -r-"},
    {29, "Tolvar XY", "P 9600 N81 h0 -rp"},
    {30, "Tolvar YZ", "P 9600 N81 h0 -rp"},
    {31, "Tolvar XZ", "P 9600 N81 h0 -rp"},
    {32, "HEIDENHAIN Static", "S 9600 E72 h0 -r-"},
    {33, "Nikon SC112,113 Move(PIN 5 OFF)", "P 4800 N82 h2 or-"},
    {34, "Nikon SC112,113 Static(PIN 5 OFF)", "S 4800 N82 h2 or-"},
    {35, "Nikon New SC212 Move", "P 4800 N82 h2 or-"},
    {36, "Nikon New SC213 Static", "S 4800 N82 h2 or-"},
    {37, "QC II", "S 4800 N81 h4 ---"},
    {38, "New Topcon (Sony)", "S 4800 N72 h2 ---"},
    {39, "HEIDENHAIN Move", "P 9600 E72 h0 -r-"},
    {40, "Micro Vu Q16 XMIT", "S 2400 N81 h0 -r-"},
    {41, "Micro Vu Q16 PRINT Move", "P 2400 N81 h0 -r-"},
    {42, "FAGUR", "S 9600 N81 h0 ---"},
    {43, "QC2000 New XY Static", "S 9600 N81 h0 -r-"},
    {44, "QC2000 New XY Move", "P 9600 N81 h0 -r-"},
    {45, "Fiber Computer", "P 9600 N81 h0 -r-"},
    {46, "Easson ES-5 2 Axis", "S 9600 N81 h0 ---"},
    {47, "GIE120001 Counter Card(IOPort 300)", "P 9600 N81 h0 orp"},
    {48, "Fagor XY", "S 9600 E72 h0 ---"},
    {49, "Fagor YZ", "S 9600 E72 h0 ---"},
    {50, "Fagor XZ", "S 9600 E72 h0 ---"},
    {51, "Tolvar Counter Card(IOPort 286)", "P 9600 N81 h0 o--"},
    {52, "Easson ES-5 3 Axis", "S 9600 N81 h2 ---"},
    {53, "Easson XY", "S 9600 N81 h2 ---"},
    {54, "Easson YZ", "S 9600 N81 h2 ---"},
    {55, "Easson XZ", "S 9600 N81 h2 ---"},
    {56, "SW 3000 XZ 2 Axis", "P 9600 N81 h0 -r-"},
    {57, "SW 3000 XZ 2 Axis 0.5 u", "P 9600 N81 h0 -r-"},
    {58, "SW 3000 XZ 2 Axis 0.1 u", "P 9600 N81 h0 -r-"},
    {59, "SW 3000 0.5 u", "P 9600 N81 h0 -r-"},
    {60, "SW 3000 0.1 u", "P 9600 N81 h0 -r-"},
    {61, "Nikon New SC213 Move", "P 4800 N82 h2 or-"},
    {62, "SW 3000 Static", "S 9600 N81 h0 -r-"},
    {63, "SW 3000 Static 0.5 u", "S 9600 N81 h0 -r-"},
    {64, "SW 3000 0.2 u", "P 9600 N81 h0 -r-"},
    {65, "SW 3000 Static 0.2 u", "S 9600 N81 h0 -r-"},
    {66, "Olympus3D", "P 9600 N81 h0 -r-"},
    {67, "GIE120001 Static(IOPort 300)", "S 9600 N81 h0 orp"},
    {68, "Mitutoyo MF 3 Axis Move", "P 1200 E71 h0 -r-"},
    {69, "Mitutoyo MF 3 Axis Static", "S 1200 E71 h0 -r-"},
    {70, "QC2000 New 3D Static", "S 9600 N81 h0 -r-"},
    {71, "QC2000 New 3D Move", "P 9600 N81 h0 -r-"},
    {72, "Orama Static", "S 19200 N81 h2 ---"},
    {73, "P300 Counter Static", "S 9600 N81 h0 ---"},
    {74, "Sony 3 Axis", "S 9600 N81 h0 ---"},
    {75, "Easson ES-AT03 (0.001)", "P 9600 N81 h0 o-p"},
    {76, "Easson ES-AT03 (0.005)", "P 9600 N81 h0 o-p"},
    {77, "Easson USB (0.001)", "P 9600 N81 h0 o--"},
    {78, "Easson USB (0.005)", "P 9600 N81 h0 o--"},
    {79, "DHS 2 Axis Static", "S 9600 N81 h0 ---"},
    {80, "DC 3000 Move", "P 9600 N81 h0 -r-"},
    {81, "Mitutoyo MF 2 Axis Move", "P 1200 E71 h0 -r-"},
    {82, "Mitutoyo MF 2 Axis Static", "S 1200 E71 h0 -r-"},
    {83, "Orama Move", "P 19200 N81 h2 -r-"},
    {84, "CNCTolvar.DLL", "C 9600 N81 h0 orp"},
    {85, "RS232CNCTolvar", "C 9600 N81 h0 orp"},
};

// The kinds that talk through no serial port: counter cards, the USB scale,
// the CNC stage library.
bool UsesNoSerialPort(int kind) {
  // Kind 85 is left out on purpose: it is a CNC kind too, but its link is expected to be serial.
  // Kind 0 also returns false here, so callers must rule it out themselves.
  switch (kind) {
    case 47: case 51: case 67: case 75: case 76: case 77: case 78: case 84: return true;
    default: return false;
  }
}

// Writes a table entry in the notation of kRows, so a mismatch shows the whole line in the failure
// text and not just one field.
std::string LineOf(const TMachineKindInfo& k) {
  char buf[64];
  // Mode is used as an index into "PSC", so it must be 0, 1 or 2; 3 would pick the terminating
  // zero and cut the string off at its start. Parity is only tested for non-zero, so every parity
  // code but 0 prints as E.
  std::snprintf(buf, sizeof buf, "%c %d %c%d%d h%d %c%c%c", "PSC"[k.Mode], k.Baud, k.Parity ? 'E' : 'N',
                k.DataBits, k.StopBits, k.Handshake, k.Open ? 'o' : '-', k.Request ? 'r' : '-',
                k.Preset ? 'p' : '-');
  return buf;
}

TEST(MachineKinds, EveryKindMatchesItsRow) {
  // A kind added to the module without a row here fails at this count. It is an assertion because
  // checking the rows of a table of another size tells nothing useful.
  ASSERT_EQ(sizeof kRows / sizeof kRows[0], static_cast<std::size_t>(MAXRS232NO));
  EXPECT_EQ(MAXRS232NO, 86);
  for (const TKindRow& row : kRows) {
    SCOPED_TRACE(row.Kind);
    const TMachineKindInfo* k = GetMachineKindInfo(row.Kind);
    // Must stop the test on null, because the lines below read through the pointer.
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Kind, row.Kind);
    EXPECT_STREQ(k->Name, row.Name);
    EXPECT_STREQ(GetMachineKindName(row.Kind), row.Name);
    EXPECT_EQ(LineOf(*k), row.Line);
    // Kind 0 is the one entry without a poll function, and the next check expects it to have no
    // serial link either.
    EXPECT_EQ(k->Poll != nullptr, row.Kind != 0);
    EXPECT_EQ(k->Link == lkSerial, row.Kind != 0 && !UsesNoSerialPort(row.Kind));
  }
  // 86 is the first number past the end. Both lookups must give null there and not fall back to a
  // neighbouring entry.
  EXPECT_EQ(GetMachineKindInfo(86), nullptr);
  EXPECT_EQ(GetMachineKindInfo(-1), nullptr);
  EXPECT_EQ(GetMachineKindName(200), nullptr);
  // Enumerators in table order.
  EXPECT_EQ(ACURITE, 5);
  // Enumerator and displayed name need not agree: SW2100 is 25, which the table shows as "SW 3000
  // Move". The number is what ties them together, so moving an entry breaks callers that use the
  // enumerator.
  EXPECT_EQ(SW2100, 25);
  EXPECT_EQ(GIE12001, 47);
  EXPECT_EQ(ORAMA, 72);
  EXPECT_EQ(ESUSB_005, 78);
  EXPECT_EQ(CNCTOLVARRS232, 85);
}

TEST(MachineKinds, TextKindsAndOnlyTheyDescribeTheirReplies) {
  // A kind polled as text lines without its replies' form would read nothing.
  for (int kind = 0; kind < MAXRS232NO; ++kind) {
    SCOPED_TRACE(kind);
    const TMachineKindInfo& k = *GetMachineKindInfo(kind);
    // A text kind is recognised by its poll function, and GetTextKind has to agree with that for
    // each number in the table.
    const bool text = k.Poll == TextPoll;
    EXPECT_EQ(GetTextKind(kind) != nullptr, text);
    // The Text part of the other kinds is not checked, so nothing may be concluded from it.
    if (!text) continue;
    EXPECT_EQ(k.Link, lkSerial);
    ASSERT_NE(k.Text.Terminators, nullptr);
    // The count is stored beside the string and has to be kept in step with it by hand. As strlen
    // stops at a zero byte, a zero cannot serve as a terminator here.
    EXPECT_EQ(static_cast<int>(std::strlen(k.Text.Terminators)), k.Text.TerminatorCount);
    // A kind with a request operation has something to send, and only then.
    EXPECT_EQ(k.Request != nullptr, k.Text.Request != nullptr || k.Text.RequestChar != 0 ||
                                        k.Text.Family == tfMultiplexer);
  }
}

// The kind, the ports, the axis values and the point queue are reached through free functions and
// so outlive a test. Each test therefore starts and ends with a session reset.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // Some tests end with the link still up and the foot switch still set. Their peers, being locals
  // of the test body, are already gone when this runs, while diag and script still exist.
  void TearDown() override { Reset(); }
  static void Reset() { ResetSession(); }
  // p must have room for three floats, filled in the order X, Y, Z.
  static void Position(float* p) { GetWorkpiecePosition(&p[0], &p[1], &p[2]); }
  // Polls for a while, as the component's timer would.
  static void PollFor(int ms) {
    // The condition polls and then returns false, so the wait runs for its full time. Each check
    // of the condition is one poll.
    PumpUntil([] {
      PollMachine();
      return false;
    }, ms);
  }

  TDiagCapture diag;  // kinds not built here report themselves there
  // Answers are queued before the call that brings up the box. AllAnswersUsed then proves that the
  // box really appeared.
  TScriptedDialogsScope script;
};

TEST_F(MachineTest, SelectingAKindAppliesItsLine) {
  for (const TKindRow& row : kRows) {
    if (row.Kind == 0) continue;
    SCOPED_TRACE(row.Kind);
    ASSERT_TRUE(SelectMachineKind(static_cast<uint8_t>(row.Kind), true));
    EXPECT_EQ(GetMachineKind(), row.Kind);
    const TCOM& port = *GetMainPort();
    // The expected values come from the module's own table; EveryKindMatchesItsRow ties that table
    // to kRows, so the two tests together pin the port settings.
    const TMachineKindInfo& k = *GetMachineKindInfo(row.Kind);
    EXPECT_EQ(GetMachineMode(), k.Mode);
    // The port number stays 1 for each kind, since a kind's line has no port in it.
    EXPECT_EQ(port.GetPort(), 1);
    EXPECT_EQ(port.GetBaudRate(), k.Baud);
    EXPECT_EQ(port.GetParityCode(), k.Parity);
    EXPECT_EQ(port.GetDataBits(), k.DataBits);
    EXPECT_EQ(port.GetStopBits(), k.StopBits);
    EXPECT_EQ(port.GetHandshake(), k.Handshake);
  }
  // A number outside the table keeps the kind; without apply the line stays.
  ASSERT_TRUE(SelectMachineKind(86, true));
  // The loop ended on kind 85, so that is the kind an unknown number must leave in place. The call
  // still returns true, so its result does not tell whether the kind changed.
  EXPECT_EQ(GetMachineKind(), CNCTOLVARRS232);
  ASSERT_TRUE(SelectMachineKind(SONY, false));
  EXPECT_EQ(GetMachineKind(), SONY);
  // 9600 is the rate kind 85 set above.
  EXPECT_EQ(GetMainPort()->GetBaudRate(), 9600);
}

TEST_F(MachineTest, ConnectAndDisconnectASerialKind) {
  TPtyPeer readout, foot;
  // MapTo counts from 0 while port numbers count from 1: index 0 serves port 1, the readout, and
  // index 1 serves port 2, the foot switch.
  readout.MapTo(0);
  foot.MapTo(1);
  // The arguments are port, baud, parity, stop bits, handshake and data bits, so this is port 2 at
  // 9600 baud, 8N1, without handshake. Data bits come last, which is easy to get wrong.
  GetFootSwitchPort()->SetParams(2, 9600, 0, 1, 0, 8);
  SetFootSwitchKind(fsRS232);
  int rx = 0;
  SetMachinePortEvents([&](int n) { rx += n; }, [] {});

  // Kind 0 opens nothing and keeps the axis flags.
  SetAxisEnabled(2, false);
  EXPECT_TRUE(SetMachineConnected(true));
  EXPECT_FALSE(GetMainPort()->IsOpen());
  EXPECT_FALSE(IsAxisEnabled(2));
  EXPECT_TRUE(SetMachineConnected(false));

  ASSERT_TRUE(SelectMachineKind(QC2000, true));  // 4800, 8N2, handshake 1
  EXPECT_TRUE(SetMachineConnected(true));
  EXPECT_TRUE(IsMachineConnected());
  EXPECT_TRUE(GetMainPort()->IsOpen());
  EXPECT_TRUE(GetFootSwitchPort()->IsOpen());
  // The cast gives cfgetospeed a const object whose address can be taken; a temporary bound this
  // way lives until the end of the full expression.
  EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(readout.Line())), static_cast<speed_t>(B4800));
  EXPECT_TRUE(readout.Line().c_cflag & CSTOPB);
  for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(IsAxisEnabled(axis));
  EXPECT_FALSE(SetMachineConnected(true));  // already connected: nothing

  // The component's closures see the traffic again once the link is up.
  readout.Send("X1\r");
  ASSERT_TRUE(PumpUntil([] { return GetMainPort()->GetCount() >= 3; }));
  char buf[32];
  // "X1\r" is three bytes. The terminator counts in the length returned and in the total that the
  // receive event adds up in rx.
  EXPECT_EQ(GetMainPort()->ReadReply(buf, sizeof buf, "\r", 1, 0), 3);
  EXPECT_EQ(rx, 3);

  EXPECT_TRUE(SetMachineConnected(false));
  EXPECT_FALSE(GetMainPort()->IsOpen());
  EXPECT_FALSE(GetFootSwitchPort()->IsOpen());
  EXPECT_FALSE(SetMachineConnected(false));
}

TEST_F(MachineTest, AFailedOpenLeavesTheLinkOffAndCanBeRetried) {
  SetComPortDevice(0, "/dev/meskora-no-such-tty");
  ASSERT_TRUE(SelectMachineKind(MUTUOYOKS, true));
  // Queued before the connect, because the box comes up inside that call.
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(SetMachineConnected(true));
  EXPECT_FALSE(IsMachineConnected());
  EXPECT_FALSE(GetMainPort()->IsOpen());
  // The stored error and the text of the box are checked apart, since either could lose the device
  // name without the other.
  EXPECT_NE(GetMachineLinkError().find("/dev/meskora-no-such-tty"), std::string::npos);
  EXPECT_NE(script->LastCall().Text.find("/dev/meskora-no-such-tty"), std::string::npos);
  PollMachine();  // polling goes on without a link

  // The foot-switch port failing closes the readout port too.
  TPtyPeer readout;
  readout.MapTo(0);
  // Port 1 now has a working peer and port 2 has none, so the readout port can be opened and the
  // failure comes from the foot switch alone.
  SetComPortDevice(1, "/dev/meskora-no-such-tty");
  SetFootSwitchKind(fsRS232);
  GetFootSwitchPort()->SetParams(2, 9600, 0, 1, 0, 8);
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(SetMachineConnected(true));
  EXPECT_FALSE(GetMainPort()->IsOpen());

  // Port 2 still points at the missing device. The connect succeeds only because a foot switch of
  // kind fsNone needs no port. A successful connect also clears the earlier error text.
  SetFootSwitchKind(fsNone);
  EXPECT_TRUE(SetMachineConnected(true));
  EXPECT_TRUE(GetMainPort()->IsOpen());
  EXPECT_TRUE(GetMachineLinkError().empty());
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(MachineTest, KindsWithoutTheirDeviceAreNotReadyAndOpenNoSerialPort) {
  TPtyPeer readout;
  // Port 1 gets a working peer so that a serial open by mistake would succeed and show up in the
  // checks below, instead of failing for want of a device.
  readout.MapTo(0);
  for (uint8_t kind : {GIE12001, COUNTERCARD, ESAT03_001, ESUSB_001, CNCTOLVARDLL}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_TRUE(SelectMachineKind(kind, true));
    script->ExpectMessageBox(IDOK);
    // The USB scale's library is not beside this program: the loader and
    // the scale report too.
    if (kind == ESUSB_001) script->ExpectMessageBox(IDOK), script->ExpectMessageBox(IDOK);
    EXPECT_FALSE(SetMachineConnected(true));
    EXPECT_FALSE(IsMachineConnected());
    EXPECT_FALSE(GetMainPort()->IsOpen());
    EXPECT_NE(GetMachineLinkError().find("not available"), std::string::npos);
    EXPECT_NE(GetMachineLinkError().find(GetMachineKindName(kind)), std::string::npos);
  }
  // Nothing ever reached the readout's device.
  EXPECT_EQ(readout.Drain(), "");
}

TEST_F(MachineTest, EveryCarriageReturnOfTheFootSwitchTakesOnePoint) {
  TPtyPeer foot;
  foot.MapTo(1);
  GetFootSwitchPort()->SetParams(2, 9600, 0, 1, 0, 8);
  SetFootSwitchKind(fsRS232);
  TPtyPeer readout;
  readout.MapTo(0);
  ASSERT_TRUE(SelectMachineKind(STCOUNTER2, true));  // polled: a forced reading is a point
  ASSERT_TRUE(SetMachineConnected(true));
  // Gives the points a value that can be recognised when one is popped at the end. It has to be
  // set before the position is saved for comparison.
  SetAxisRawValue(0, 1.5f);
  float before[3];
  Position(before);

  struct {
    // The third case passes its length of 5, because its first byte is zero and would otherwise
    // end the string at once.
    std::string bytes;
    // Equals the number of carriage returns in bytes: "ab\rxyz\r\r" holds three, and the letters
    // between them count for nothing.
    int points;
  } cases[] = {
      {"\r", 1},
      {"ab\rxyz\r\r", 3},
      {std::string("\x00\xff\x80\n\n", 5), 0},  // garbage, line feeds: nothing
      {std::string(3000, 'q'), 0},               // more than the ring holds
  };
  for (const auto& c : cases) {
    ClearInputPoints();
    foot.Send(c.bytes);
    PumpUntil([&] {
      PollMachine();
      // With no points expected this can be true before the bytes have even arrived, as the count
      // is then still 0.
      return GetInputPointCount() >= c.points && GetFootSwitchPort()->GetCount() == 0;
    });
    // Polls on after the wait, so that late bytes are handled and a surplus point is seen; the
    // wait above ends as soon as there are enough.
    PollFor(50);
    EXPECT_EQ(GetInputPointCount(), c.points) << c.bytes.size();
    float p[3];
    Position(p);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], before[i]);
  }
  float x, y, z;
  ClearInputPoints();
  foot.Send("\r");
  PumpUntil([] {
    PollMachine();
    return GetInputPointCount() == 1;
  });
  ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, 1.5f);
}

TEST_F(MachineTest, APollStartedInsideAPollDoesNothing) {
  TPtyPeer foot;
  foot.MapTo(1);
  GetFootSwitchPort()->SetParams(2, 9600, 0, 1, 0, 8);
  SetFootSwitchKind(fsRS232);
  TPtyPeer readout;
  readout.MapTo(0);
  ASSERT_TRUE(SelectMachineKind(STCOUNTER2, true));
  ASSERT_TRUE(SetMachineConnected(true));
  int depth = 0, deepest = 0, points = 0;
  // The callback runs inside PollMachine. Were the inner poll to handle a carriage return, the
  // callback would be entered again with depth at 1 and deepest would become 2.
  SetPointInputCallback([&] {
    ++points;
    deepest = std::max(deepest, ++depth);
    PollMachine();  // as a timer tick inside a wait would
    --depth;
  });
  foot.Send("\r\r\r");
  // All three bytes must be there before the single poll below; otherwise the inner poll would
  // have nothing to do and the test would pass without proving anything.
  ASSERT_TRUE(PumpUntil([] { return GetFootSwitchPort()->GetCount() >= 3; }));
  PollMachine();
  EXPECT_EQ(points, 3);
  EXPECT_EQ(deepest, 1);
  // The callback holds references to locals of this test and must be removed before they go out of
  // scope.
  SetPointInputCallback(nullptr);
}

TEST_F(MachineTest, ForcedReadingsAndAxisResets) {
  // Polled: the current position at once.
  ASSERT_TRUE(SelectMachineKind(STCOUNTER2, false));
  ForceMachineRead();
  EXPECT_EQ(GetInputPointCount(), 1);
  // Device-sent with a request: the request only, no point.
  ASSERT_TRUE(SelectMachineKind(QC2000, false));
  ForceMachineRead();
  // The counts add up over the test. It stays at 1 from the polled reading before and goes to 2
  // with the next kind.
  EXPECT_EQ(GetInputPointCount(), 1);
  // Device-sent without a request: the position.
  ASSERT_TRUE(SelectMachineKind(SONY, false));
  ForceMachineRead();
  EXPECT_EQ(GetInputPointCount(), 2);

  SetAxisRawValue(0, 4.0f);
  SetAxisRawValue(2, 7.0f);
  // X is zeroed at once, whereas the reset of Z below only becomes pending, although both calls
  // return true.
  EXPECT_TRUE(ResetAxisCounter(0));
  float p[3];
  Position(p);
  EXPECT_EQ(p[0], 0.0f);
  // Z waits for a poll of a kind with a preset; kind 1 has none.
  ASSERT_TRUE(SelectMachineKind(MUTUOYO, false));
  EXPECT_TRUE(ResetAxisCounter(2));
  PollMachine();
  EXPECT_TRUE(IsAxisResetPending(2));
  Position(p);
  EXPECT_EQ(p[2], 7.0f);
  // Another kind does not carry out the reset asked of the one before.
  ASSERT_TRUE(SelectMachineKind(ACURITE, false));
  EXPECT_FALSE(IsAxisResetPending(2));
  PollMachine();
  Position(p);
  EXPECT_EQ(p[2], 7.0f);
  // Asked of a kind with a preset, the next poll zeroes Z.
  EXPECT_TRUE(ResetAxisCounter(2));
  PollMachine();
  EXPECT_FALSE(IsAxisResetPending(2));
  // The raw value is checked as well as the workpiece position, so the reset must reach the
  // counter value itself and not just an offset.
  EXPECT_EQ(GetAxisRawValue(2), 0.0f);
  Position(p);
  EXPECT_EQ(p[2], 0.0f);
  EXPECT_TRUE(ResetAxisCounter(7));  // no such axis: nothing
}

TEST_F(MachineTest, BadPeersChangeNothingAndHangNothing) {
  struct {
    uint8_t kind;
    std::string bytes;
  } cases[] = {
      {ACURITE, std::string("\x01\x02#$%&\x7f\xfe\r\r\n", 11)},
      {ACURITE, "X" + std::string(5000, '9') + "\rT\r"},
      {MUTUOYOKS2, TPtyPeer::Framed7E("X 12.5,Y 3.0,\n", 3)},  // 7E1, one character damaged
      {QC2000, ""},                                               // a device that says nothing
  };
  float before[3];
  Position(before);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // A new pseudo-terminal for each case, so bytes left over from one case cannot reach the next.
    TPtyPeer peer;
    peer.MapTo(0);
    ASSERT_TRUE(SelectMachineKind(c.kind, true));
    ASSERT_TRUE(SetMachineConnected(true));
    if (!c.bytes.empty()) peer.Send(c.bytes);
    PollFor(200);
    ForceMachineRead();
    // Polls again after the forced reading, so that a point wrongly made from leftover bytes or an
    // unanswered request would still be counted.
    PollFor(100);
    float p[3];
    Position(p);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], before[i]);
    EXPECT_EQ(GetInputPointCount(), c.kind == ACURITE ? 1 : 0);  // the forced reading of a polled kind
    // Makes the count above belong to one case only; without it the point of the first case would
    // be counted in the second.
    ClearInputPoints();
    EXPECT_TRUE(SetMachineConnected(false));
  }
}

TEST_F(MachineTest, AnUnpluggedReadoutIsReportedAndRecoversOnReconnect) {
  TPtyPeer foot;
  foot.MapTo(1);
  GetFootSwitchPort()->SetParams(2, 9600, 0, 1, 0, 8);
  SetFootSwitchKind(fsRS232);
  // Held by pointer because the test replaces the peer halfway through.
  auto readout = std::make_unique<TPtyPeer>();
  readout->MapTo(0);
  ASSERT_TRUE(SelectMachineKind(STCOUNTER2, true));
  ASSERT_TRUE(SetMachineConnected(true));

  script->ExpectMessageBox(IDOK);
  readout->CloseMaster();
  // Nobody disconnects here: the poll itself must notice the loss, report it and take the link
  // down.
  PumpUntil([] {
    PollMachine();
    return !IsMachineConnected();
  });
  EXPECT_FALSE(IsMachineConnected());
  EXPECT_FALSE(GetMainPort()->IsOpen());
  // The foot switch's own device is still fine, but its port is closed together with the
  // readout's.
  EXPECT_FALSE(GetFootSwitchPort()->IsOpen());
  EXPECT_NE(GetMachineLinkError().find(readout->Path()), std::string::npos);
  EXPECT_TRUE(script->AllAnswersUsed());

  // Plugged in again (a new device node): the next connect works.
  readout = std::make_unique<TPtyPeer>();
  // Mapped after the assignment has destroyed the old peer, so nothing the old one does at its end
  // can touch this mapping.
  readout->MapTo(0);
  // Kind, line and foot switch are not set again; they must have survived the loss of the link.
  ASSERT_TRUE(SetMachineConnected(true));
  foot.Send("\r");
  PumpUntil([] {
    PollMachine();
    return GetInputPointCount() == 1;
  });
  EXPECT_EQ(GetInputPointCount(), 1);
  readout->Send("ok\r");
  ASSERT_TRUE(PumpUntil([] { return GetMainPort()->GetCount() >= 3; }));
}

TEST_F(MachineTest, PortSettingsAndThePortMapComeFromTheSettingsFile) {
  // The process id keeps test programs that run at the same time from sharing one file.
  const std::string file = ::testing::TempDir() + "/meskora_ports_" + std::to_string(::getpid()) + ".ini";
  std::remove(file.c_str());
  // The two ports get different numbers, rates and formats, so settings swapped between them on
  // saving or loading would show.
  ASSERT_TRUE(GetMainPort()->SetParams(3, 1200, 1, 1, 0, 7));
  ASSERT_TRUE(GetFootSwitchPort()->SetParams(4, 9600, 0, 2, 2, 8));
  ASSERT_TRUE(SaveMachinePortsIni(file));
  {
    // The inner block ends this object's life before the file is loaded below.
    TIniFile ini(file);
    ini.WriteString("SerialPorts", "COM3", "/dev/ttyUSB0");
  }
  // Settings and port map are both reset, so the values checked below can only have come from the
  // file.
  ResetMachineModule();
  ResetComPortMap();
  ASSERT_TRUE(LoadMachinePortsIni(file));
  EXPECT_EQ(GetMainPort()->GetPort(), 3);
  EXPECT_EQ(GetMainPort()->GetBaudRate(), 1200);
  EXPECT_EQ(GetMainPort()->GetDataBits(), 7);
  EXPECT_EQ(GetFootSwitchPort()->GetPort(), 4);
  EXPECT_EQ(GetFootSwitchPort()->GetStopBits(), 2);
  EXPECT_EQ(GetFootSwitchPort()->GetHandshake(), 2);
  // The key COM3 counts from 1 and ComPortDevice from 0, hence index 2.
  EXPECT_EQ(ComPortDevice(2), "/dev/ttyUSB0");
  std::remove(file.c_str());
}

}  // namespace
