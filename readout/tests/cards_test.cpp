// The port-bus cards against register models on a simulated port bus.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "geometry/base/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/portio/simportbus.h"
#include "platform/ui/dialogs.h"
#include "readout/cards.h"
#include "readout/machine.h"

namespace {

using A = TPortAccess;

// Runs the card code on a simulated bus, from a reset session, and counts the points it makes.
// Tests plant register values in bus.Memory and compare bus.Log, the ordered list of port
// accesses.
class CardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    SetPortBus(&bus);
    SetPointInputCallback([this] { ++points; });
  }
  void TearDown() override {
    // The callback captures this fixture, so it goes first. The bus is taken out last, so that any
    // port access during the reset still meets the simulation.
    SetPointInputCallback(TPointInputClosure());
    Reset();
    SetPortBus(nullptr);
  }
  void Reset() { ResetSession(); }
  // The GIE120001's count registers (read side).
  void SetGieCount(int axis, uint32_t v) {
    // Addresses of the low bytes; the middle and high bytes follow at +1 and +2. The spacing is
    // uneven, 6 from X to Y and 4 from Y to Z. Bits above 23 of v are dropped.
    static const uint16_t lo[3] = {0x302, 0x308, 0x30C};
    bus.Memory[lo[axis]] = static_cast<uint8_t>(v);
    bus.Memory[lo[axis] + 1] = static_cast<uint8_t>(v >> 8);
    bus.Memory[lo[axis] + 2] = static_cast<uint8_t>(v >> 16);
  }
  // Leaves out the reads, so that the command table lists only what a command writes.
  std::vector<A> Writes() const {
    std::vector<A> w;
    for (const A& a : bus.Log)
      if (a.Op == A::outb || a.Op == A::outw) w.push_back(a);
    return w;
  }

  TSimPortBus bus;
  int points = 0;
  // Answers message boxes from a script; a test queues one answer for each box it expects.
  TScriptedDialogsScope script;
};

// Bit 23 is the sign: bytes 00 00 80 make 0x800000, or 8388608 - 16777216 = -8388608, while FF FF
// 7F stays positive at 8388607.
TEST_F(CardsTest, GieCountsAre24BitTwosComplement) {
  struct {
    uint8_t Lo, Mid, Hi;
    int32_t Count;
  } const cases[] = {{0x00, 0x00, 0x80, -8388608}, {0xFF, 0xFF, 0xFF, -1}, {0xFF, 0xFF, 0x7F, 8388607},
                     {0x56, 0x34, 0x12, 0x123456}, {0x00, 0x00, 0x00, 0}};
  ASSERT_TRUE(LoadPortIoLibrary());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Count);
    // Shifts bind tighter than |, so Lo 0x56, Mid 0x34 and Hi 0x12 give 0x123456. The three axes
    // get the same count.
    for (int a = 0; a < 3; ++a) SetGieCount(a, c.Lo | c.Mid << 8 | c.Hi << 16);
    bus.Log.clear();
    ReadGieCounters();
    EXPECT_EQ(GieCardState().X, c.Count);
    EXPECT_EQ(GieCardState().Y, c.Count);
    EXPECT_EQ(GieCardState().Z, c.Count);
    // A count is a thousandth of a unit: 0x123456 is 1193046 and reads as 1193.046.
    EXPECT_FLOAT_EQ(GetAxisRawValue(2), static_cast<float>(c.Count * 0.001));
    // Latch all, then low, middle, high of X, Y, Z.
    const std::vector<A> expected = {{A::outw, 0x302, 7}, {A::inb, 0x302, c.Lo}, {A::inb, 0x303, c.Mid},
                                     {A::inb, 0x304, c.Hi}, {A::inb, 0x308, c.Lo}, {A::inb, 0x309, c.Mid},
                                     {A::inb, 0x30A, c.Hi}, {A::inb, 0x30C, c.Lo}, {A::inb, 0x30D, c.Mid},
                                     {A::inb, 0x30E, c.Hi}};
    EXPECT_EQ(bus.Log, expected);
  }
}

TEST_F(CardsTest, GieSetUpWritesItsSequence) {
  // The nine bytes 01 to 09 all differ, so a swapped byte or axis shows in the log.
  SetGieCount(0, 0x030201);
  SetGieCount(1, 0x060504);
  SetGieCount(2, 0x090807);
  // The set-up writes 0 to this port before reading it and must still read 0x5A: a plain write on
  // the simulated bus does not change what the port reads back.
  bus.Memory[0x300] = 0x5A;
  ASSERT_TRUE(OpenGieCard(0));
  // The count read from an axis goes straight back as its preset. X reads 01, 02, 03 and then
  // writes 03, 02, 01 to 0x30B down to 0x309. The transfer command that follows is 0x80 plus the
  // axis bit: 0x08, 0x10 or 0x20.
  const std::vector<A> expected = {
      {A::outb, 0x301, 0xB0}, {A::outb, 0x300, 0x00}, {A::inb, 0x300, 0x5A}, {A::outw, 0x302, 7},
      {A::outb, 0x308, 0x00}, {A::outb, 0x30C, 0x00}, {A::outb, 0x310, 0x00},
      // X, Y, Z: latch, read, control byte, preset high to low, transfer command.
      {A::outw, 0x302, 1}, {A::inb, 0x302, 0x01}, {A::inb, 0x303, 0x02}, {A::inb, 0x304, 0x03},
      {A::outb, 0x308, 0x00}, {A::outb, 0x30B, 0x03}, {A::outb, 0x30A, 0x02}, {A::outb, 0x309, 0x01},
      {A::outb, 0x302, 0x88},
      {A::outw, 0x302, 2}, {A::inb, 0x308, 0x04}, {A::inb, 0x309, 0x05}, {A::inb, 0x30A, 0x06},
      {A::outb, 0x30C, 0x00}, {A::outb, 0x30F, 0x06}, {A::outb, 0x30E, 0x05}, {A::outb, 0x30D, 0x04},
      {A::outb, 0x302, 0x90},
      {A::outw, 0x302, 4}, {A::inb, 0x30C, 0x07}, {A::inb, 0x30D, 0x08}, {A::inb, 0x30E, 0x09},
      {A::outb, 0x310, 0x00}, {A::outb, 0x313, 0x09}, {A::outb, 0x312, 0x08}, {A::outb, 0x311, 0x07},
      {A::outb, 0x302, 0xA0},
      {A::outb, 0x301, 0xA7}, {A::outb, 0x305, 0x80},
      {A::outb, 0x308, 0x00}, {A::outb, 0x30C, 0x00}, {A::outb, 0x310, 0x00},
      {A::outb, 0x308, 0x00}, {A::outb, 0x30C, 0x00}, {A::outb, 0x310, 0x00},
      {A::outb, 0x303, 0x80 & 0xAA}, {A::outb, 0x303, 0x80 & 0x95}, {A::outw, 0x304, 0x00}};
  EXPECT_EQ(bus.Log, expected);
  EXPECT_EQ(GieCardState().GeneralStatus, 0x5A);
  // The transfer value is shared by the axes, so it ends as the count of Z, the last one handled.
  EXPECT_EQ(GieCardState().Transfer, 0x090807);
  // Other axes set nothing up; the preset clears one counter.
  bus.Log.clear();
  EXPECT_TRUE(OpenGieCard(1));
  EXPECT_TRUE(bus.Log.empty());
  // Axis 1 is cleared by 0xA0 plus its bit, 2. Axis 7 also returns true but writes nothing, so the
  // log holds a single entry.
  EXPECT_TRUE(ClearGieAxis(1));
  EXPECT_TRUE(ClearGieAxis(7));
  EXPECT_EQ(bus.Log, (std::vector<A>{{A::outb, 0x301, 0xA2}}));
}

// Runs pairs of command and argument against stored register values. For M2, {30, 4} sets the
// three low bits, 0x07, and {40, 1} then takes bit 0 off, 0x06. The control fields in range fit
// (argument - 100) * 2: 105 gives 0x0A and 131 gives 0x3E, while 132 is out of range and gives 0.
TEST_F(CardsTest, GieCommandTable) {
  struct TStep {
    uint8_t Command, Argument;
  };
  struct TCase {
    const char* What;
    // Steps before the last only prepare the stored values: in "M0 bits off" the last command then
    // writes three times, taking one bit off at a time, 0x28, 0x20, 0x00.
    std::vector<TStep> Steps;
    std::vector<A> Writes;  // of the last step
  } const cases[] = {
      {"M2 or, byte write", {{30, 4}}, {{A::outb, 0x304, 0x07}}},
      {"M2 and, word write", {{30, 4}, {40, 1}}, {{A::outw, 0x304, 0x06}}},
      {"M2 and, other argument writes unchanged", {{30, 2}, {40, 9}}, {{A::outw, 0x304, 0x02}}},
      {"M1 select", {{31, 3}}, {{A::outb, 0x303, 0x91}}},
      {"M1 select, other argument", {{31, 3}, {32, 9}}, {{A::outb, 0x303, 0x91 & 0xBF}}},
      {"M1 clear", {{32, 4}, {41, 2}}, {{A::outb, 0x303, 0xAA & 0xBB}}},
      {"41 other: only bit 7", {{41, 1}, {41, 0}}, {{A::outb, 0x303, 0x80}}},
      {"42 other: bit 7 set, bit 6 cleared", {{32, 1}, {42, 0}}, {{A::outb, 0x303, 0x82 & 0xBF}}},
      {"42 all", {{42, 4}}, {{A::outb, 0x303, 0x80}}},
      {"control field", {{21, 105}}, {{A::outb, 0x308, 0x0A}}},
      {"control field out of range", {{22, 131}, {22, 132}}, {{A::outb, 0x30C, 0x00}}},
      {"bit 6 of all axes", {{25, 11}}, {{A::outb, 0x308, 0x40}, {A::outb, 0x30C, 0x40}, {A::outb, 0x310, 0x40}}},
      {"bit 7 cleared, others kept", {{26, 11}, {21, 131}, {26, 12}},
       {{A::outb, 0x308, 0x3E}, {A::outb, 0x30C, 0x00}, {A::outb, 0x310, 0x00}}},
      {"clear Z", {{51, 3}}, {{A::outb, 0x301, 0xA4}}},
      {"clear other", {{51, 5}}, {}},
      {"latch Y", {{33, 2}}, {{A::outw, 0x302, 2}}},
      {"read without latch", {{11, 4}}, {}},
      {"preset Y", {{28, 14}, {61, 2}}, {{A::outb, 0x30F, 0x06}, {A::outb, 0x30E, 0x05}, {A::outb, 0x30D, 0x04}, {A::outb, 0x302, 0x90}}},
      {"preset all", {{28, 14}, {61, 4}},
       {{A::outb, 0x30B, 0x06}, {A::outb, 0x30A, 0x05}, {A::outb, 0x309, 0x04}, {A::outb, 0x30F, 0x06},
        {A::outb, 0x30E, 0x05}, {A::outb, 0x30D, 0x04}, {A::outb, 0x313, 0x06}, {A::outb, 0x312, 0x05},
        {A::outb, 0x311, 0x04}, {A::outb, 0x302, 0xB8}}},
      {"preset X and M0", {{62, 1}}, {{A::outb, 0x30B, 0}, {A::outb, 0x30A, 0}, {A::outb, 0x309, 0}, {A::outb, 0x300, 0x02}}},
      {"M0 bits off", {{101, 37}, {63, 4}}, {{A::outb, 0x300, 0x28}, {A::outb, 0x300, 0x20}, {A::outb, 0x300, 0x00}}},
      {"M0 or", {{101, 24}}, {{A::outb, 0x300, 0x15}}},
      {"M0 to zero", {{101, 39}, {103, 41}}, {{A::outb, 0x300, 0x00}}},
      {"M0 unknown code", {{101, 99}}, {{A::outb, 0x300, 0x00}}},
      {"M3 mode", {{185, 0xB6}}, {{A::outb, 0x305, 0x82}}},
      {"M3 mode reset", {{185, 0xB7}, {184, 0xB5}}, {{A::outb, 0x305, 0x82}}},
      {"M3 other argument", {{185, 0xB7}, {185, 0}}, {{A::outb, 0x305, 0x03}}},
      {"unknown command", {{99, 1}}, {}},
  };
  // The commands run without an open operation, so the test loads the port library itself.
  ASSERT_TRUE(LoadPortIoLibrary());
  // The preset cases depend on this count: after {28, 14} the bytes 06, 05, 04 go out, high byte
  // first, to one axis or to all three.
  SetGieCount(1, 0x060504);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Stored register values would otherwise carry over and change the results of the next case.
    // The count in bus.Memory is not touched by this.
    ResetCardModule();
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      // Cleared before each step, so that after the loop only the last step's accesses remain.
      bus.Log.clear();
      CounterCardCommand(c.Steps[i].Command, c.Steps[i].Argument);
    }
    EXPECT_EQ(Writes(), c.Writes);
  }
  // Reads store their statuses.
  ResetCardModule();
  // Four different bytes, so a status taken from the wrong register shows. Y and Z lie four apart,
  // at 0x30B and 0x30F, but X is read from 0x305.
  bus.Memory[0x305] = 0x11;
  bus.Memory[0x30B] = 0x22;
  bus.Memory[0x30F] = 0x33;
  bus.Memory[0x301] = 0x44;
  CounterCardCommand(17, 4);
  CounterCardCommand(190, 0);
  EXPECT_EQ(GieCardState().StatusX, 0x11);
  EXPECT_EQ(GieCardState().StatusY, 0x22);
  EXPECT_EQ(GieCardState().StatusZ, 0x33);
  EXPECT_EQ(GieCardState().SecondStatus, 0x44);
  // Latch and read one axis.
  bus.Log.clear();
  CounterCardCommand(10, 2);
  EXPECT_EQ(GieCardState().Y, 0x060504);
  EXPECT_EQ(bus.Log.front(), (A{A::outw, 0x302, 2}));
  // One latch write and three byte reads; the other axes are left alone.
  EXPECT_EQ(bus.Log.size(), 4u);
}

// Bit 0 is 0 while pressed, and the card code starts out as if released. So {0, 1} already holds
// two changes and makes a point at the second poll, while {0, 0, 0, 0} holds one change and makes
// none.
TEST_F(CardsTest, EverySecondChangeOfThePointInputMakesOnePoint) {
  struct {
    const char* What;
    std::vector<uint8_t> Inputs;  // bit 0 at each poll
    std::vector<int> Points;      // points after each poll
  } const cases[] = {
      {"press and release", {1, 0, 0, 1, 1}, {0, 0, 0, 1, 1}},
      {"held pressed", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"pressed at start", {0, 1}, {0, 1}},
      {"two clicks", {0, 1, 0, 1}, {0, 1, 1, 2}},
      {"other bits ignored", {0xFE, 0xFF}, {0, 1}},
  };
  ASSERT_TRUE(LoadPortIoLibrary());
  // Both poll functions must make the same points from the same inputs; they differ in when they
  // read the counters.
  for (bool statik : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (statik ? " (static)" : ""));
      ResetCardModule();
      points = 0;
      for (size_t i = 0; i < c.Inputs.size(); ++i) {
        bus.Memory[0x301] = c.Inputs[i];
        // The count changes with the poll, so the reading shows which poll it came from: a point
        // at index 3 must read 1.003.
        SetGieCount(0, 1000 + static_cast<uint32_t>(i));
        bus.Log.clear();
        if (statik) PollGieStatic();
        else PollGieCard();
        EXPECT_EQ(points, c.Points[i]) << i;
        // The static kind reads the counters only for its point.
        bool latched = false;
        // A word write to 0x302 is the latch, taken here as the sign that the counters were read.
        for (const A& a : bus.Log) latched |= a.Op == A::outw && a.Port == 0x302;
        // The expected totals are cumulative, so a rise over the previous entry marks a point; the
        // first poll compares with zero.
        const bool madePoint = c.Points[i] != (i ? c.Points[i - 1] : 0);
        EXPECT_EQ(latched, !statik || madePoint) << i;
        if (madePoint) {
          EXPECT_FLOAT_EQ(GetAxisRawValue(0), static_cast<float>((1000 + i) * 0.001));
        }
      }
    }
  }
  points = 0;
  // A request makes its point at once, without any change of the input.
  RequestGieStatic();
  EXPECT_EQ(points, 1);
}

// Three 24-bit counts and a status byte are packed into five words. Words 0, 2 and 4 are the low
// 16 bits of X, Y and Z. Word 1 has X's high byte below and the status above; word 3 has Y's high
// byte below and Z's above. So 0x7F00 in word 3 makes Z 0x7F0000, or 8323.072. Status bits 0x08,
// 0x10 and 0x20 ask for a point.
TEST_F(CardsTest, TheMakersCardReadsFiveWordsAndAcknowledgesAPoint) {
  uint16_t select = 0;
  uint16_t words[8] = {};
  // Models an indexed register: a word written to 0x286 selects what the next word read from it
  // returns.
  bus.OnWrite = [&](uint16_t port, uint16_t v, bool word) {
    if (port == 0x286 && word) select = v;
  };
  bus.OnRead = [&](uint16_t port, bool word) -> std::optional<uint16_t> {
    // The bound matters because opening the card writes 8, 9 and 10 to the same port, beyond the
    // array.
    if (port == 0x286 && word && select < 8) return words[select];
    return std::nullopt;
  };
  struct {
    uint16_t W[5];
    float X, Y, Z;
    int Points;
  } const cases[] = {
      {{1000, 0x0000, 2000, 0x0000, 3000}, 1.0f, 2.0f, 3.0f, 0},
      {{0xFFFF, 0x00FF, 0xFFFE, 0xFFFF, 0xFFFD}, -0.001f, -0.002f, -0.003f, 0},
      {{0, 0x0080, 0, 0x7F00, 0}, -8388.608f, 0.0f, 8323.072f, 0},
      {{5, 0x2800, 6, 0, 7}, 0.005f, 0.006f, 0.007f, 1},  // 0x08 and 0x20: one point
      {{5, 0x1000, 6, 0, 7}, 0.005f, 0.006f, 0.007f, 1},
      {{5, 0xC700, 6, 0, 7}, 0.005f, 0.006f, 0.007f, 0},  // other status bits
  };
  ASSERT_TRUE(OpenTolvarCard(0));
  EXPECT_EQ(bus.Log, (std::vector<A>{{A::outw, 0x286, 7}, {A::outw, 0x286, 8}, {A::outw, 0x286, 9}, {A::outw, 0x286, 10}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.X);
    // The card's data words answer to selections 1 to 5, hence the offset of one.
    for (int i = 0; i < 5; ++i) words[i + 1] = c.W[i];
    points = 0;
    bus.Log.clear();
    PollTolvarCard();
    EXPECT_FLOAT_EQ(GetAxisRawValue(0), c.X);
    EXPECT_FLOAT_EQ(GetAxisRawValue(1), c.Y);
    EXPECT_FLOAT_EQ(GetAxisRawValue(2), c.Z);
    EXPECT_EQ(points, c.Points);
    int acks = 0;
    // A word write of 7 is the acknowledgement. There must be one per point, also when status 0x28
    // sets two request bits together.
    for (const A& a : bus.Log) acks += a.Op == A::outw && a.Value == 7;
    EXPECT_EQ(acks, c.Points);
    EXPECT_EQ(bus.Log.front(), (A{A::outw, 0x286, 6}));
  }
}

TEST_F(CardsTest, TheFootSwitchCardForcesAReadingWhilePressed) {
  ASSERT_TRUE(LoadPortIoLibrary());
  for (uint8_t in : {0x00, 0x01, 0xFE, 0xFF}) {
    SCOPED_TRACE(in);
    bus.Memory[0x287] = in;
    bus.Log.clear();
    ReadFootSwitchCard();
    std::vector<A> expected = {{A::outb, 0x287, 4}, {A::inb, 0x287, in}};
    // Bit 0 alone decides: 0xFE brings no second write, 0xFF does.
    if (in & 1) expected.push_back({A::outb, 0x287, 6});
    EXPECT_EQ(bus.Log, expected);
  }
}

// Adds a model of the ES-AT03 card: a ready byte, three counters and a register range that returns
// what was written to it.
class EsAt03Test : public CardsTest {
 protected:
  void SetUp() override {
    CardsTest::SetUp();
    // With this byte the card counts as ready; with 0x00 it refuses to connect, as a later test
    // checks.
    bus.Memory[0x303] = 0xAA;
    // The card code reads its positions back after writing them, so this range must echo, unlike
    // the plain ports.
    bus.SetEcho(0x310, 0x330);
  }
  void SetCounter(int axis, int32_t v) {
    // The counters lie four apart, at 0x304, 0x308 and 0x30C. The low 24 bits are stored, so -1
    // becomes FF FF FF.
    const uint16_t p = static_cast<uint16_t>(0x304 + 4 * axis);
    bus.Memory[p] = static_cast<uint8_t>(v);
    bus.Memory[p + 1] = static_cast<uint8_t>(v >> 8);
    bus.Memory[p + 2] = static_cast<uint8_t>(v >> 16);
  }
  float Float(uint16_t port) {
    float f;
    // Copying the bytes avoids reading a float through a pointer to byte storage, which may be
    // misaligned and breaks the aliasing rules.
    std::memcpy(&f, &bus.Memory[port], 4);
    return f;
  }
};

TEST_F(EsAt03Test, OpenSetsResolutionAndFactorAndPollsScaledPositions) {
  struct {
    uint8_t Kind;
    float Resolution;
  } const kinds[] = {{ESAT03_001, 0.001f}, {ESAT03_005, 0.005f}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.Kind));
    ASSERT_TRUE(SelectMachineKind(k.Kind, true));
    ASSERT_TRUE(SetMachineConnected(true)) << GetMachineLinkError();
    // Compared exactly, because the float's bits should pass through the registers unchanged.
    EXPECT_EQ(Float(0x31C), k.Resolution);
    EXPECT_EQ(Float(0x32C), 1.0f);
    SetCounter(0, 1234);
    SetCounter(1, -1);
    // The lowest 24-bit count, which checks that the sign is extended.
    SetCounter(2, -8388608);
    PollEsAt03Kind();
    EXPECT_FLOAT_EQ(GetAxisRawValue(0), 1234 * k.Resolution);
    EXPECT_FLOAT_EQ(GetAxisRawValue(1), -1 * k.Resolution);
    EXPECT_FLOAT_EQ(GetAxisRawValue(2), -8388608 * k.Resolution);
    EXPECT_TRUE(SetMachineConnected(false));
  }
  // The counter is read high byte first, the position written and read back.
  SetCounter(0, 0x123456);
  bus.Log.clear();
  // Disconnecting leaves the card object held, so it can still be read directly.
  EXPECT_EQ(HeldEsAt03()->ReadPositionX(), 0x123456);
  ASSERT_GE(bus.Log.size(), 3u);
  EXPECT_EQ(bus.Log[0], (A{A::inb, 0x306, 0x12}));
  EXPECT_EQ(bus.Log[2], (A{A::inb, 0x304, 0x56}));
  EXPECT_EQ(bus.Memory[0x310], 0x56);
  // The position is written as four bytes, low byte first; the top one is the sign extension, 0
  // for this positive count.
  EXPECT_EQ(bus.Memory[0x313], 0x00);
}

// The product of counts and factor is rounded to a whole count before the resolution applies, with
// halves going away from zero: 3 * 0.5 = 1.5 becomes 2, -1.5 becomes -2, and 0.5 becomes 1 where
// rounding to even would give 0.
TEST_F(EsAt03Test, ScaleRoundsCountsTimesFactor) {
  ASSERT_TRUE(OpenEsAt03005(0));
  TESAT03& card = *HeldEsAt03();
  struct {
    float Factor;
    int32_t Counts;
    float Resolution;
    float Expected;
  } const cases[] = {
      {1.0f, 1234, 0.005f, 1234 * 0.005f}, {0.5f, 3, 0.005f, 2 * 0.005f}, {0.5f, -3, 0.005f, -2 * 0.005f},
      {0.5f, 1, 0.005f, 1 * 0.005f},       {0.5f, 0, 0.001f, 0.0f},        {2.0f, -7, 0.001f, -14 * 0.001f},
  };
  EXPECT_NEAR(1234 * 0.005f, 6.17f, 1e-6f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Counts);
    card.SetFactor(c.Factor);
    card.SetResolution(c.Resolution);
    EXPECT_EQ(card.GetFactor(), c.Factor);
    EXPECT_FLOAT_EQ(card.Scale(c.Counts), c.Expected);
  }
}

TEST_F(EsAt03Test, ZeroingOneAxisLeavesTheOthers) {
  ASSERT_TRUE(OpenEsAt03001(0));
  TESAT03& card = *HeldEsAt03();
  SetCounter(0, 100);
  SetCounter(1, 200);
  SetCounter(2, 300);
  // Zeroing keeps the current count as an offset and leaves the counter itself running. With 200
  // stored, a count of 250 reads 50, or 0.05 at a resolution of 0.001, and -50 reads -250.
  EXPECT_TRUE(PresetEsAt03(1));
  EXPECT_EQ(card.ReadPositionX(), 100);
  EXPECT_EQ(card.ReadPositionY(), 0);
  EXPECT_EQ(card.ReadPositionZ(), 300);
  SetCounter(1, 250);
  EXPECT_EQ(card.ReadPositionY(), 50);
  EXPECT_FLOAT_EQ(card.GetY(), 0.05f);
  SetCounter(1, -50);
  EXPECT_EQ(card.ReadPositionY(), -250);
  EXPECT_EQ(card.ReadPositionX(), 100);
  // The result turns on the held card: axis 3, beyond Z, still returns true here, while even axis
  // 0 returns false once the reset has dropped the card.
  EXPECT_TRUE(PresetEsAt03(3));
  // No card held: the preset does nothing.
  ResetCardModule();
  EXPECT_FALSE(PresetEsAt03(0));
}

TEST_F(EsAt03Test, ACardThatIsNotReadyNeverConnects) {
  bus.Memory[0x303] = 0x00;
  ASSERT_TRUE(SelectMachineKind(ESAT03_001, true));
  // The failing connect shows two boxes, and both need an answer queued before the call.
  script->ExpectMessageBox(IDOK);
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(SetMachineConnected(true));
  ASSERT_EQ(script->Calls().size(), 2u);
  EXPECT_EQ(script->Calls()[0].Text, "Error:ES-AT01 Card Not Ready...");
  EXPECT_NE(GetMachineLinkError().find("ES-AT03"), std::string::npos);
  EXPECT_FALSE(IsMachineConnected());
}

// Refused port access must stop the connection of these kinds with one message box and leave the
// log empty.
TEST_F(CardsTest, WithoutPortAccessNoCardOpensAndNoPortIsTouched) {
  bus.Refuse = true;
  for (uint8_t kind : {GIE12001, GIE12001STA, COUNTERCARD, ESAT03_001, ESAT03_005}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_TRUE(SelectMachineKind(kind, true));
    script->ExpectMessageBox(IDOK);
    EXPECT_FALSE(SetMachineConnected(true));
    EXPECT_NE(GetMachineLinkError().find("port access"), std::string::npos);
  }
  EXPECT_EQ(HeldEsAt03(), nullptr);
  // Called directly, although nothing is open: the polls must cope with a missing card and make
  // neither a port access nor a point.
  PollGieCard();
  PollTolvarCard();
  PollEsAt03Kind();
  ReadFootSwitchCard();
  EXPECT_TRUE(bus.Log.empty());
  EXPECT_EQ(points, 0);
  // A refused read gives all bits set, not the contents of bus.Memory.
  EXPECT_EQ(ReadPortByte(0x300), 0xFF);
}

// Uses no fixture, because it needs the real hardware path, which a null bus selects.
TEST(PortBus, RefusedHardwareAccessExecutesNoPortInstruction) {
  SetPortBus(nullptr);
  // If access is granted, the writes below would reach real ports, so the test unloads the library
  // and skips.
  if (LoadPortIoLibrary()) {
    UnloadPortIoLibrary();
    GTEST_SKIP() << "this process may use the ports";
  }
  EXPECT_FALSE(PortIoError().empty());
  // A port instruction without permission would kill the process here.
  WritePortByte(0x301, 0xB0);
  WritePortWord(0x286, 6);
  EXPECT_EQ(ReadPortByte(0x303), 0xFF);
  // A refused word read also has all bits set, here sixteen.
  EXPECT_EQ(ReadPortWord(0x286), 0xFFFF);
}

}  // namespace
