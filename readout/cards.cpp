/*
 * Drives three kinds of counter card through port reads and writes and hands their axis values to
 * the machine layer. The GIE part keeps copies of the card's registers in g, changes bits there
 * and then writes the whole register; CounterCardCommand is the dispatcher for this. The ES-AT03
 * part works through one held TESAT03, whose offsets, resolution and factor live in card
 * registers. Opening axis 0 sets up a card for all three axes, and the poll functions do nothing
 * until the port library, or the held card, is there. Counts become axis values, and input edges
 * or bits become points.
 */
#include "readout/cards.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/session/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/portio/portbus.h"
#include "platform/ui/dialogs.h"
#include "readout/kindops.h"
#include "readout/machine.h"

namespace {

// The flag exists to run AddLayerReset during static initialisation, handing over ResetCardModule.
[[maybe_unused]] const bool InSession = AddLayerReset(&ResetCardModule);

// ---- GIE120001 ----

const TGieCardState kGieInitial = {0x300, 0x00, 0x80, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
TGieCardState g = kGieInitial;
int gBaseSetting = 0;

enum : uint8_t { oM0 = 0x00, oCmd = 0x01, oLatch = 0x02, oM1 = 0x03, oM2 = 0x04, oM3 = 0x05 };
const uint8_t kCtrl[3] = {0x08, 0x0C, 0x10};
// In this table and in kPreset the rows are axes and the columns the low, middle and high byte.
const uint8_t kCount[3][3] = {{0x02, 0x03, 0x04}, {0x08, 0x09, 0x0A}, {0x0C, 0x0D, 0x0E}};
const uint8_t kPreset[3][3] = {{0x09, 0x0A, 0x0B}, {0x0D, 0x0E, 0x0F}, {0x11, 0x12, 0x13}};
const uint8_t kStatus[3] = {0x05, 0x0B, 0x0F};
const uint8_t kMask[3] = {1, 2, 4};
const uint8_t kTransferCmd[3] = {0x88, 0x90, 0xA0};
// The fourth entry addresses all axes: 0xA7 is 0xA1, 0xA2 and 0xA4 combined.
const uint8_t kClearCmd[4] = {0xA1, 0xA2, 0xA4, 0xA7};

void WB(uint8_t off, uint8_t v) { WritePortByte(static_cast<uint16_t>(g.Base + off), v); }
void WW(uint8_t off, uint16_t v) { WritePortWord(static_cast<uint16_t>(g.Base + off), v); }
uint8_t RB(uint8_t off) { return ReadPortByte(static_cast<uint16_t>(g.Base + off)); }

// Returns a reference to the stored copy, so a change reaches the card only with a following WB.
// An axis other than 0 or 1 gives Z.
uint8_t& Ctrl(int axis) { return axis == 0 ? g.CX : axis == 1 ? g.CY : g.CZ; }
int32_t& Count(int axis) { return axis == 0 ? g.X : axis == 1 ? g.Y : g.Z; }

// Bit 23 is the sign: 0xFFFFFE becomes -2, while 0x7FFFFF stays 8388607.
int32_t SignExtend24(uint32_t v) {
  v &= 0xFFFFFF;
  return static_cast<int32_t>(v & 0x800000 ? v | 0xFF000000u : v);
}

// Does not latch by itself; TransferAxis, ReadAllCounters and command 10 call Latch first, command
// 11 does not.
void ReadCount(int axis) {
  const uint8_t lo = RB(kCount[axis][0]), mid = RB(kCount[axis][1]), hi = RB(kCount[axis][2]);
  Count(axis) = SignExtend24(lo | mid << 8 | static_cast<uint32_t>(hi) << 16);
}

void Latch(uint16_t mask) { WW(oLatch, mask); }

// Sends the low 24 bits of g.Transfer, high byte first; -2 goes out as FF, FF, FE.
void WritePreset(int axis) {
  const uint32_t t = static_cast<uint32_t>(g.Transfer);
  WB(kPreset[axis][2], static_cast<uint8_t>(t >> 16));
  WB(kPreset[axis][1], static_cast<uint8_t>(t >> 8));
  WB(kPreset[axis][0], static_cast<uint8_t>(t));
}

// The argument 1..3 as an axis, 4 as all; -1 otherwise.
int AxisArg(uint8_t a) { return a >= 1 && a <= 4 ? a - 1 : -1; }

// Codes 21 to 23 set bits 0, 2 and 4, and 31 to 33 set bits 1, 3 and 5; 24 and 37 set a whole
// group. An unknown code still writes the register, unchanged.
void M0Or(uint8_t code) {
  switch (code) {
    case 21: g.M0 |= 0x01; break;
    case 22: g.M0 |= 0x04; break;
    case 23: g.M0 |= 0x10; break;
    case 24: g.M0 |= 0x15; break;
    case 31: g.M0 |= 0x02; break;
    case 32: g.M0 |= 0x08; break;
    case 33: g.M0 |= 0x20; break;
    case 37: g.M0 |= 0x2A; break;
    case 38: g.M0 |= 0x40; break;
    case 39: case 40: case 41: g.M0 |= 0x80; break;
    default: break;
  }
  WB(oM0, g.M0);
}

// Undoes M0Or for codes up to 39; 40 clears bits 6 and 7 together, and 41 clears the whole
// register.
void M0And(uint8_t code) {
  switch (code) {
    case 21: g.M0 &= 0xFE; break;
    case 22: g.M0 &= 0xFB; break;
    case 23: g.M0 &= 0xEF; break;
    case 24: g.M0 &= 0xEA; break;
    case 31: g.M0 &= 0xFD; break;
    case 32: g.M0 &= 0xF7; break;
    case 33: g.M0 &= 0xDF; break;
    case 37: g.M0 &= 0xD5; break;
    case 38: g.M0 &= 0xBF; break;
    case 39: g.M0 &= 0x7F; break;
    case 40: g.M0 &= 0x3F; break;
    case 41: g.M0 = 0; break;
    default: break;
  }
  WB(oM0, g.M0);
}

// Commands 27-29: the axis's count becomes its preset.
void TransferAxis(int axis, uint8_t arg) {
  // 13 clears bit 0 of the control register and 14 sets it; another argument leaves it as it was.
  if (arg == 13) Ctrl(axis) &= 0xFE;
  else if (arg == 14) Ctrl(axis) |= 0x01;
  Latch(kMask[axis]);
  ReadCount(axis);
  WB(kCtrl[axis], Ctrl(axis));
  g.Transfer = Count(axis);
  WritePreset(axis);
  WB(oLatch, kTransferCmd[axis]);
}

// ---- point input of the GIE kinds ----

// The edge count is the link's (TProtocolState), the card is the machine's.
void PointInputRule(TCardPointState& s, bool readCounters) {
  const uint8_t b = ReadPortByte(0x301);
  if ((b & 1) == (s.Last & 1)) return;
  // Two changes of bit 0 make one point: from 0, a 1 gives the first edge and the return to 0 the
  // second, which takes the point. Without a change the function has already returned.
  if (++s.Edges == 2) {
    if (readCounters) ReadGieCounters();
    TakeMachinePoint();
    s.Edges = 0;
  }
  s.Last = b;
}

// An open that finds no port access makes the connect fail with the reason.
bool PortsReady() {
  if (LoadPortIoLibrary()) return true;
  SetMachineNotReady("port access (" + PortIoError() + ")");
  return false;
}

std::unique_ptr<TESAT03> gEsAt03;

bool OpenEsAt03(int axis, int n) {
  // One card serves the three axes, so axes other than 0 succeed without touching it.
  if (axis != 0) return true;
  if (!PortsReady()) return false;
  // Destroying the old object first makes its UnloadPortIoLibrary run before the new constructor
  // loads the library; plain assignment would reverse that.
  gEsAt03.reset();
  gEsAt03 = std::make_unique<TESAT03>(n);
  if (!gEsAt03->IsReady()) {
    SetMachineNotReady("the ES-AT03 card");
    return false;
  }
  return true;
}

// ---- ES-AT03 registers ----

void WriteI32(uint16_t port, uint32_t v) {
  // Lowest byte at the lowest port: 0x12345678 puts 78 at port and 12 at port + 3. ReadI32 mirrors
  // this.
  for (int k = 0; k < 4; ++k) WritePortByte(static_cast<uint16_t>(port + k), static_cast<uint8_t>(v >> (8 * k)));
}

uint32_t ReadI32(uint16_t port) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(ReadPortByte(static_cast<uint16_t>(port + k))) << (8 * k);
  return v;
}

int32_t ReadCounter24(uint16_t port) {
  // Separate statements fix the order of the port reads, high byte first; inside one expression
  // the compiler could choose it.
  const uint8_t hi = ReadPortByte(static_cast<uint16_t>(port + 2));
  const uint8_t mid = ReadPortByte(static_cast<uint16_t>(port + 1));
  const uint8_t lo = ReadPortByte(port);
  return SignExtend24(lo | mid << 8 | static_cast<uint32_t>(hi) << 16);
}

const uint16_t kAtCounter[3] = {0x304, 0x308, 0x30C};
const uint16_t kAtPosition[3] = {0x310, 0x314, 0x318};
const uint16_t kAtZero[3] = {0x320, 0x324, 0x328};

int32_t AtPosition(int axis) {
  const int32_t c = ReadCounter24(kAtCounter[axis]);
  // Adds the stored offset in unsigned arithmetic, which wraps without undefined behaviour: count
  // 1500 with offset -1200 gives 300. The sum goes through the card's position register and is
  // read back from there.
  const uint32_t p = static_cast<uint32_t>(c) + ReadI32(kAtZero[axis]);
  WriteI32(kAtPosition[axis], p);
  return static_cast<int32_t>(ReadI32(kAtPosition[axis]));
}

void AtZero(int axis) {
  const int32_t c = ReadCounter24(kAtCounter[axis]);
  // The counter itself keeps running; storing its negated value makes the position 0. A count of
  // 1200 stores -1200.
  WriteI32(kAtZero[axis], static_cast<uint32_t>(-static_cast<int64_t>(c)));
  WriteI32(kAtPosition[axis], 0);
}

void WriteF32(uint16_t port, float f) {
  uint32_t u;
  // Copies the bit pattern, as a pointer cast would break the aliasing rules.
  std::memcpy(&u, &f, 4);
  WriteI32(port, u);
}

float ReadF32(uint16_t port) {
  const uint32_t u = ReadI32(port);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

// ---- GIE120001 driver ----

void SetCardBaseAddress() {
  int v = gBaseSetting;
  // A setting outside 0x100 to 0x3E0, the default 0 included, gives 0x300. The mask then rounds
  // down to a multiple of 32, so 0x335 would become 0x320.
  if (v > 0x3E0 || v < 0x100) v = 0x300;
  g.Base = static_cast<uint16_t>(v & ~0x1F);
}

const TGieCardState& GieCardState() { return g; }

void InitCounterCard() {
  g = kGieInitial;
  // Must come before the first WB, since the port helpers add g.Base.
  SetCardBaseAddress();
  WB(oCmd, 0xB0);
  // Code 41 sets M0 to 0 and writes it.
  CounterCardCommand(103, 41);
  CounterCardCommand(102, 0);
  Latch(7);
  for (int a = 0; a < 3; ++a) CounterCardCommand(static_cast<uint8_t>(21 + a), 100);
  for (int a = 0; a < 3; ++a) CounterCardCommand(static_cast<uint8_t>(27 + a), 13);
  WB(oCmd, 0xA7);
  CounterCardCommand(184, 0xB7);
  CounterCardCommand(25, 12);
  CounterCardCommand(26, 12);
  // After commands 41 and 42 with argument 4, M1 is 0x80 whatever it held: the masks 0xAA and 0x95
  // share only bit 7.
  CounterCardCommand(41, 4);
  CounterCardCommand(42, 4);
  CounterCardCommand(40, 4);
}

void ReadAllCounters() {
  Latch(7);
  for (int a = 0; a < 3; ++a) ReadCount(a);
}

// Carries out one numbered command. For most of them argument 1 to 3 picks an axis and 4 means
// all, but 21 to 29, 101, 103, 184 and 185 read it as a code of their own. Unknown commands do
// nothing.
void CounterCardCommand(uint8_t command, uint8_t argument) {
  const int axis = AxisArg(argument);
  switch (command) {
    case 1: InitCounterCard(); break;
    case 2: SetCardBaseAddress(); break;
    case 3: WB(oCmd, 0xB0); break;
    case 10:
      if (axis == 3) ReadAllCounters();
      else if (axis >= 0) Latch(kMask[axis]), ReadCount(axis);
      break;
    case 11:
      if (axis == 3) for (int a = 0; a < 3; ++a) ReadCount(a);
      else if (axis >= 0) ReadCount(axis);
      break;
    case 17: {
      uint8_t* st[3] = {&g.StatusX, &g.StatusY, &g.StatusZ};
      for (int a = 0; a < 3; ++a)
        if (axis == 3 || axis == a) *st[a] = RB(kStatus[a]);
      break;
    }
    case 21: case 22: case 23: {
      const int a = command - 21;
      // Keeps bits 0, 6 and 7 and replaces the five-bit field between them: argument 103 stores 3
      // as 0x06, 131 stores 31 as 0x3E. An argument outside 100 to 131 leaves the field 0.
      Ctrl(a) &= 0xC1;
      if (argument >= 100 && argument <= 131) Ctrl(a) |= static_cast<uint8_t>((argument - 100) << 1);
      WB(kCtrl[a], Ctrl(a));
      break;
    }
    case 25: case 26: {
      const uint8_t bit = command == 25 ? 0x40 : 0x80;
      for (int a = 0; a < 3; ++a) {
        if (argument == 11) Ctrl(a) |= bit;
        else if (argument == 12) Ctrl(a) &= static_cast<uint8_t>(~bit);
      }
      for (int a = 0; a < 3; ++a) WB(kCtrl[a], Ctrl(a));
      break;
    }
    case 27: case 28: case 29: TransferAxis(command - 27, argument); break;
    case 30: {
      static const uint8_t k[4] = {0x01, 0x02, 0x04, 0x07};
      if (axis >= 0) g.M2 |= k[axis];
      WB(oM2, g.M2);
      break;
    }
    case 31: case 32: {
      static const uint8_t k31[4] = {0x81, 0x84, 0x91, 0x95}, k32[4] = {0x82, 0x88, 0xA0, 0xAA};
      // Bit 6 goes in every case; the table values also set bit 7, so an argument outside 1 to 4
      // leaves bit 7 alone.
      g.M1 &= 0xBF;
      if (axis >= 0) g.M1 |= command == 31 ? k31[axis] : k32[axis];
      WB(oM1, g.M1);
      break;
    }
    case 33:
      if (axis == 3) Latch(7);
      else if (axis >= 0) Latch(kMask[axis]);
      break;
    case 40: {
      // The complements of command 30's bits, so 40 takes back what 30 set.
      static const uint8_t k[4] = {0xFE, 0xFD, 0xFB, 0xF8};
      if (axis >= 0) g.M2 &= k[axis];
      WW(oM2, g.M2);
      break;
    }
    case 41: {
      static const uint8_t k[4] = {0xBE, 0xBB, 0xAF, 0xAA};
      g.M1 |= 0x80;
      if (axis >= 0) g.M1 &= k[axis];
      WB(oM1, g.M1);
      break;
    }
    case 42: {
      static const uint8_t k[4] = {0xBD, 0xB7, 0x9F, 0x95};
      g.M1 |= 0x80;
      // Each table value clears bit 6 along with the axis's bits, so the fallback 0xBF keeps that
      // part for an invalid argument.
      g.M1 &= axis >= 0 ? k[axis] : 0xBF;
      WB(oM1, g.M1);
      break;
    }
    case 51:
      if (axis >= 0) WB(oCmd, kClearCmd[axis]);
      break;
    case 61:
      if (axis == 3) {
        for (int a = 0; a < 3; ++a) WritePreset(a);
        // 0xB8 combines 0x88, 0x90 and 0xA0, so one write transfers all three presets. They hold
        // the same value, as WritePreset takes it from g.Transfer.
        WB(oLatch, 0xB8);
      } else if (axis >= 0) {
        WritePreset(axis);
        WB(oLatch, kTransferCmd[axis]);
      }
      break;
    case 62:
      if (axis == 3) {
        // The presets are written before the M0 bits are set; command 63 clears those bits again.
        for (int a = 0; a < 3; ++a) WritePreset(a);
        for (int a = 0; a < 3; ++a) M0Or(static_cast<uint8_t>(31 + a));
      } else if (axis >= 0) {
        WritePreset(axis);
        M0Or(static_cast<uint8_t>(31 + axis));
      }
      break;
    case 63:
      if (axis == 3) for (int a = 0; a < 3; ++a) M0And(static_cast<uint8_t>(31 + a));
      else if (axis >= 0) M0And(static_cast<uint8_t>(31 + axis));
      break;
    case 64:
      if (axis == 3) for (int a = 0; a < 3; ++a) WritePreset(a);
      else if (axis >= 0) WritePreset(axis);
      break;
    case 101: M0Or(argument); break;
    case 102: g.GeneralStatus = RB(oM0); break;
    case 103: M0And(argument); break;
    case 184: {
      // Bit 7 ends up set for any argument; 0xB5 clears bit 0, 0xB6 bit 1 and 0xB7 both, each also
      // clearing bits 2 to 6.
      g.M3 |= 0x80;
      if (argument == 0xB5) g.M3 &= 0x82;
      else if (argument == 0xB6) g.M3 &= 0x81;
      else if (argument == 0xB7) g.M3 &= 0x80;
      WB(oM3, g.M3);
      break;
    }
    case 185: {
      g.M3 &= 0x07;
      if (argument == 0xB5) g.M3 |= 0x81;
      else if (argument == 0xB6) g.M3 |= 0x82;
      else if (argument == 0xB7) g.M3 |= 0x83;
      WB(oM3, g.M3);
      break;
    }
    case 190: g.SecondStatus = RB(oCmd); break;
    default: break;
  }
}

// ---- readout-kind operations ----

bool OpenGieCard(int axis) {
  if (!PortsReady()) return false;
  if (axis == 0) InitCounterCard();
  return true;
}

bool ClearGieAxis(int axis) {
  if (axis >= 0 && axis < 3) WB(oCmd, kClearCmd[axis]);
  return true;
}

void ReadGieCounters() {
  // Without port access the reads answer 0xFF: nothing is read, no point made.
  if (!IsPortIoLoaded()) return;
  ReadAllCounters();
  // A count is a thousandth of a unit: 12345 gives 12.345.
  for (int a = 0; a < 3; ++a) SetAxisRawValue(a, static_cast<float>(Count(a) * 0.001));
}

void PollGieCard() {
  if (!IsPortIoLoaded()) return;
  ReadGieCounters();
  // The counters were read just above, so the rule need not read them again; PollGieStatic passes
  // true because it reads them only when a point is due.
  PointInputRule(ProtocolState().CardPoint[0], false);
}

void RequestGieStatic() {
  if (!IsPortIoLoaded()) return;
  ReadGieCounters();
  TakeMachinePoint();
}

void PollGieStatic() {
  if (IsPortIoLoaded()) PointInputRule(ProtocolState().CardPoint[1], true);
}

bool OpenTolvarCard(int axis) {
  if (!PortsReady()) return false;
  if (axis == 0)
    for (uint16_t w : {7, 8, 9, 10}) WritePortWord(0x286, w);
  return true;
}

void PollTolvarCard() {
  if (!IsPortIoLoaded()) return;
  uint16_t w[6];
  WritePortWord(0x286, 6);
  for (uint16_t i = 1; i <= 5; ++i) {
    // The same port selects and answers, so each read must directly follow its own select.
    WritePortWord(0x286, i);
    w[i] = ReadPortWord(0x286);
  }
  // The low 16 bits come from one word and the signed top byte from another: 0xFFFE with 0xFF
  // gives 65534 - 65536 = -2. w[4] carries the top bytes of both the second and third axis.
  const int32_t v[3] = {w[1] + 65536 * static_cast<int8_t>(w[2] & 0xFF),
                        w[3] + 65536 * static_cast<int8_t>(w[4] & 0xFF),
                        w[5] + 65536 * static_cast<int8_t>(w[4] >> 8)};
  for (int a = 0; a < 3; ++a) SetAxisRawValue(a, static_cast<float>(v[a] * 0.001));
  // Tests bits 11 to 13 of w[2]; any of them takes a point, with the axis values already set
  // above.
  if ((w[2] >> 8) & 0x38) {
    WritePortWord(0x286, 7);
    TakeMachinePoint();
    // Blocks the calling thread, which also holds off its next poll for that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool OpenEsAt03001(int axis) { return OpenEsAt03(axis, 1); }
bool OpenEsAt03005(int axis) { return OpenEsAt03(axis, 5); }

void PollEsAt03Kind() {
  if (!gEsAt03) return;
  SetAxisRawValue(0, gEsAt03->GetX());
  SetAxisRawValue(1, gEsAt03->GetY());
  SetAxisRawValue(2, gEsAt03->GetZ());
}

bool PresetEsAt03(int axis) {
  if (!gEsAt03) return false;
  if (axis == 0) gEsAt03->ZeroX();
  else if (axis == 1) gEsAt03->ZeroY();
  else if (axis == 2) gEsAt03->ZeroZ();
  // An axis outside 0 to 2 zeroes nothing and still counts as success; false means no card is
  // held.
  return true;
}

void ReadFootSwitchCard() {
  // Without port access an unanswered read (0xFF) would look pressed.
  if (!IsPortIoLoaded()) {
    ReportMachineNotReady("the foot switch of the counter card");
    return;
  }
  WritePortByte(0x287, 4);
  if (ReadPortByte(0x287) & 1) {
    ForceMachineRead();
    WritePortByte(0x287, 6);
  }
}

// ---- ES-AT03 ----

TESAT03::TESAT03(int n) {
  LoadPortIoLibrary();
  // The resolution is kept on the card: n = 5 stores 0.005, which Scale reads back for each value.
  SetResolution(static_cast<float>(n * 0.001));
  SetFactor(1.0f);
  if (!IsReady()) MessageBox(nullptr, "Error:ES-AT01 Card Not Ready...", "", MB_OK | MB_ICONSTOP);
}

TESAT03::~TESAT03() { UnloadPortIoLibrary(); }

// The load check comes first; an unanswered read gives 0xFF, which also fails the comparison.
bool TESAT03::IsReady() { return IsPortIoLoaded() && ReadPortByte(0x303) == 0xAA; }
int32_t TESAT03::ReadCounterX() { return ReadCounter24(kAtCounter[0]); }
int32_t TESAT03::ReadCounterY() { return ReadCounter24(kAtCounter[1]); }
int32_t TESAT03::ReadCounterZ() { return ReadCounter24(kAtCounter[2]); }
int32_t TESAT03::ReadPositionX() { return AtPosition(0); }
int32_t TESAT03::ReadPositionY() { return AtPosition(1); }
int32_t TESAT03::ReadPositionZ() { return AtPosition(2); }
float TESAT03::GetX() { return Scale(ReadPositionX()); }
float TESAT03::GetY() { return Scale(ReadPositionY()); }
float TESAT03::GetZ() { return Scale(ReadPositionZ()); }
void TESAT03::ZeroX() { AtZero(0); }
void TESAT03::ZeroY() { AtZero(1); }
void TESAT03::ZeroZ() { AtZero(2); }
void TESAT03::SetResolution(float r) { WriteF32(0x31C, r); }
float TESAT03::GetResolution() { return ReadF32(0x31C); }
void TESAT03::SetFactor(float f) { WriteF32(0x32C, f); }
float TESAT03::GetFactor() { return ReadF32(0x32C); }

float TESAT03::Scale(int32_t counts) {
  const float r = GetResolution();
  const float f = GetFactor();
  if (f == 1.0f) return static_cast<float>(counts) * r;
  float t = static_cast<float>(counts) * f;
  // Rounds halves away from zero together with trunc: 3 counts at factor 0.5 give 1.5, then 2; -3
  // gives -2. A factor of exactly 1 skips this.
  t = t > 0 ? t + 0.5f : t - 0.5f;
  return std::trunc(t) * r;
}

TESAT03* HeldEsAt03() { return gEsAt03.get(); }

void ResetCardModule() {
  // Runs the held card's destructor, which also calls UnloadPortIoLibrary.
  gEsAt03.reset();
  g = kGieInitial;
  gBaseSetting = 0;
  ProtocolState().CardPoint[0] = TCardPointState();
  ProtocolState().CardPoint[1] = TCardPointState();
}

TIOPortModule::TIOPortModule() { LoadPortIoLibrary(); }
TIOPortModule::~TIOPortModule() { UnloadPortIoLibrary(); }

namespace {
// Calls the library's load during static initialisation and its unload at program exit.
TIOPortModule gIOPortModule;
}  // namespace
