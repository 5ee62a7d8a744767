// The binary frames of the SW 3000 and DC 3000 counters, the Fiber Computer
// block and the replies and commands of the serial CNC stage.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "readout/machinekinds.h"
#include "readout/replyparse.h"

namespace {

// Resolution with the inch mask (0x50 of status A) clear and set, the axis
// each block feeds and the block factors, per SW 3000 kind.
struct TSwKind {
  int Kind;
  double Clear[3], Set[3];
  // Indexed by block, like the other arrays: {0, 2, 1} sends the second block to axis 2 and the
  // third to axis 1.
  int8_t Axis[3];
  double Factor[3];
};

const TSwKind kSwKinds[] = {
    {SW2100, {0.001, 0.001, 0.001}, {0.0001, 0.0001, 0.0001}, {0, 1, 2}, {1, 1, 1}},
    {SW2100XZ, {0.001, 0.001, 0.001}, {0.0001, 0.0001, 0.0001}, {0, 2, 1}, {1, 1, 1}},
    {SW3000XZu05, {0.0001, 0.0001, 0.0001}, {0.00001, 0.00001, 0.00001}, {0, 2, 1}, {1, 1, 4}},
    {SW3000XZu01, {0.001, 0.001, 0.001}, {0.00001, 0.00001, 0.00001}, {0, 2, 1}, {1, 1, 1}},
    {SW3000u05, {0.0001, 0.0001, 0.001}, {0.00001, 0.00001, 0.0001}, {0, 1, 2}, {1, 1, 1}},
    {SW3000u01, {0.001, 0.001, 0.001}, {0.00001, 0.00001, 0.00001}, {0, 1, 2}, {1, 1, 20}},
    {SW3000STA, {0.001, 0.001, 0.001}, {0.0001, 0.0001, 0.0001}, {0, 1, 2}, {1, 1, 1}},
    {SW3000STAu05, {0.0001, 0.0001, 0.001}, {0.00001, 0.00001, 0.0001}, {0, 1, 2}, {1, 1, 1}},
    {SW3000u02, {0.01, 0.01, 0.01}, {0.0001, 0.0001, 0.0001}, {0, 1, 2}, {1, 1, 1}},
    {SW3000STAu02, {0.01, 0.01, 0.01}, {0.0001, 0.0001, 0.0001}, {0, 1, 2}, {1, 1, 1}},
};

// Null means the kind is not in the table; ParseBcdFrame then accepts only DC3000.
const TSwKind* SwKind(int kind) {
  for (const TSwKind& k : kSwKinds)
    if (k.Kind == kind) return &k;
  return nullptr;
}

// DC 3000 resolution codes: three bits each, read as one code so that
// every resolution has its own (bit 4 of status A is the inch flag).
double Dc3000X(unsigned a) {
  // The code is in bits 5 to 7: status 0x40 gives code 2, so 0.01.
  switch ((a >> 5) & 7) {
    case 1: return 0.001;
    case 2: return 0.01;
    case 4: return 0.0002;
    case 5: return 0.002;
    case 6: return 0.02;
    default: return 0.0001;
  }
}

double Dc3000Y(unsigned b) {
  // The code is in bits 4 to 6; the mask drops bit 7, which ParseBcdFrame tests as the not-valid
  // flag.
  switch ((b >> 4) & 7) {
    case 1: return 0.001;
    case 2: return 0.01;
    case 4: return 0.0002;
    case 5: return 0.002;
    case 6: return 0.02;
    default: return 0.0001;
  }
}

// The codes differ from those of X and Y: here 0 means 0.0002 and 3 means 0.001, so the tables
// cannot be merged.
double Dc3000Z(unsigned b) {
  switch (b & 7) {
    case 0: return 0.0002;
    case 2: return 0.002;
    case 3: return 0.001;
    case 4: return 0.02;
    case 5: return 0.01;
    default: return 0.0001;
  }
}

// "%ld%ld%ld" of text; true when all three were read.
bool ScanThreeLongs(const char* text, long v[3]) {
  // strtol skips blanks and stops at the next sign, so fields may touch: "+1000 -250+30" reads as
  // 1000, -250 and 30.
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    char* end;
    // strtol leaves errno alone on success, so an old ERANGE would make a good number look out of
    // range.
    errno = 0;
    v[i] = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    p = end;
  }
  return true;
}

// Drops the fraction toward zero. FormatCncMove checks the travel first, which keeps the product
// small enough for a long.
long Thousandths(float v) { return static_cast<long>(v * 1000.0f); }

// A NaN fails this comparison too, so it is refused like a value out of range.
bool InTravel(float v) { return std::fabs(v) <= kCncTravel; }

}  // namespace

// Packed decimal, two digits a byte, lowest pair first: bytes 34 12 00 00 (hex) give 1234. The
// largest value, 99999999, fits a 32-bit long. On a bad digit the output is left untouched.
bool BcdMagnitude(const unsigned char* block, long* magnitude) {
  long m = 0;
  for (int i = 3; i >= 0; --i) {
    const unsigned hi = block[i] >> 4, lo = block[i] & 0x0F;
    if (hi > 9 || lo > 9) return false;
    m = m * 100 + static_cast<long>(hi * 10 + lo);
  }
  *magnitude = m;
  return true;
}

// Frame layout: marker, two status bytes, then three blocks of four bytes at offsets 3, 7 and 11.
// The last two of the 17 bytes are not examined.
TReplyResult ParseBcdFrame(int kind, const unsigned char* frame, std::size_t len) {
  TReplyResult r;
  const TSwKind* sw = SwKind(kind);
  if (!sw && kind != DC3000) {
    r.Rejected = "not a BCD frame readout";
    return r;
  }
  if (!frame || len < static_cast<std::size_t>(kBcdFrameSize)) {
    r.Rejected = "frame shorter than 17 bytes";
    return r;
  }
  if (frame[0] != 0xFE) {
    r.Rejected = "no frame marker";
    return r;
  }
  const unsigned a = frame[1], b = frame[2];
  long magnitude[3];
  // All blocks are decoded before any axis is set, so one bad digit refuses the whole frame, even
  // in a block flagged as not valid.
  for (int i = 0; i < 3; ++i)
    if (!BcdMagnitude(frame + 3 + 4 * i, &magnitude[i])) {
      // Refused, but it is the awaited reply: the next poll asks again.
      r.Rejected = "BCD digit above 9";
      const TMachineKindInfo* info = GetMachineKindInfo(kind);
      if (info && info->Mode == kmPolled) r.Waiting = 0;
      return r;
    }
  if (sw) {
    // Either bit of the mask, 0x10 or 0x40, is enough to select inches.
    const bool inch = (a & 0x50) != 0;
    r.Metric = inch ? 0 : 1;
    for (int i = 0; i < 3; ++i) {
      if (b & (1u << i)) continue;  // block not valid
      const double sign = (a & (1u << i)) ? -1.0 : 1.0;
      const double res = inch ? sw->Set[i] : sw->Clear[i];
      // With SW2100XZ and status A 0x02, a second block of 1234 becomes -1.234 on axis 2. The
      // product is formed in double and rounded to float once.
      r.SetAxis(sw->Axis[i], static_cast<float>(static_cast<double>(magnitude[i]) * sign * res * sw->Factor[i]));
    }
    const TMachineKindInfo* info = GetMachineKindInfo(kind);
    // A frame the device sent by itself counts as a point and answers no request, so Waiting is
    // left alone; otherwise the frame ends the wait.
    if (info && info->Mode == kmDeviceSent) {
      r.Complete = r.Point = true;
    } else {
      r.Waiting = 0;
      r.Complete = true;
    }
    return r;
  }
  // Cleared before the validity test, so a frame marked not valid still ends the wait for a reply.
  r.Waiting = 0;
  if (b & 0x80) {
    r.Rejected = "frame marked not valid";
    return r;
  }
  const double res[3] = {Dc3000X(a), Dc3000Y(b), Dc3000Z(b)};
  r.Metric = (a & 0x10) ? 0 : 1;
  // Status A 0x21 makes the first axis negative with code 1, so a magnitude of 2500 gives -2.5.
  for (int i = 0; i < 3; ++i) {
    const double sign = (a & (1u << i)) ? -1.0 : 1.0;
    r.SetAxis(i, static_cast<float>(static_cast<double>(magnitude[i]) * sign * res[i]));
  }
  r.Complete = true;
  return r;
}

TReplyResult ParseFiberBlock(const char* block, std::size_t len, bool point) {
  TReplyResult r;
  r.Waiting = 0;
  if (!block || len < static_cast<std::size_t>(kFiberBlockSize)) {
    r.Rejected = "block shorter than 16 characters";
    return r;
  }
  // Two fields of seven characters, each with room for the terminator that ScanFloat needs to stop
  // at; the block's last two characters are not used.
  char text[2][8];
  std::memcpy(text[0], block, 7);
  std::memcpy(text[1], block + 7, 7);
  text[0][7] = text[1][7] = 0;
  bool both = true;
  for (int i = 0; i < 2; ++i) {
    float v;
    // A readable field sets its axis even if the other fails, but then the result is neither
    // complete nor a point. The text "-001250" gives -1.25.
    if (ScanFloat(text[i], &v)) r.SetAxis(i, static_cast<float>(v * 0.001));
    else both = false;
  }
  if (!both) r.Rejected = "no number in the block";
  r.Complete = both;
  r.Point = point && both;
  return r;
}

TReplyResult ParseCncReply(const char* reply, std::size_t len, const bool enabled[3], int moveAxis,
                           float moveTarget) {
  TReplyResult r;
  if (!reply) return r;
  std::size_t n = 0;
  while (n < len && reply[n]) ++n;
  // Keeps the copy and its terminator within s.
  if (n > static_cast<std::size_t>(kMaxReplyText)) {
    r.Rejected = "reply too long";
    return r;
  }
  char s[kMaxReplyText + 1];
  std::memcpy(s, reply, n);
  s[n] = 0;
  const char* p = std::strchr(s, kDC1);
  if (!p) {
    r.Rejected = "no DC1";
    return r;
  }
  // Unsigned, because a signed char holding 0x91 would be negative and match none of the codes
  // below.
  const unsigned char code = static_cast<unsigned char>(p[1]);
  auto scan = [&](TReplyResult& out) {
    long v[3];
    // The code byte is tested first: if it is the terminator, p + 2 lies past the end of the text.
    if (p[1] == 0 || !ScanThreeLongs(p + 2, v)) {
      out.Rejected = "no three positions";
      return false;
    }
    // All three must be within the limit before any is set, including those of disabled axes.
    for (int i = 0; i < 3; ++i)
      if (v[i] > kCncFieldLimit || v[i] < -kCncFieldLimit) {
        out.Rejected = "a position beyond the stage's travel";
        return false;
      }
    for (int i = 0; i < 3; ++i)
      if (enabled[i]) out.SetAxis(i, static_cast<float>(static_cast<double>(v[i]) * 0.001));
    return true;
  };
  // The end of a move carries no positions that are read here, so the requested target is taken as
  // the axis's new position.
  if (code == 'R' || code == 'S') {
    r.MoveEnded = true;
    if (moveAxis >= 0 && moveAxis < 3) r.SetAxis(moveAxis, moveTarget);
    r.Waiting = 0;
  } else if (code == 0x91) {
    // Unlike the 0x90 reply, this one may record a point and leaves Waiting alone.
    r.Complete = r.Point = scan(r);
  } else if (code == 0x90) {
    // The wait ends even if the positions cannot be read, so CncPoll can send its next request.
    scan(r);
    r.Waiting = 0;
  } else if (code == 0x92) {
  } else if (std::strlen(p) > 3) {
    scan(r);
    r.Waiting = 0;
  } else {
    r.Rejected = "unknown short reply";
  }
  return r;
}

// Returns the command's length, or 0 when there is nothing to send; CncMove then starts no move.
int FormatCncMove(int axis, float target, const float current[3], char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (axis < 0 || axis > 2 || !InTravel(target)) return 0;
  for (int i = 0; i < 3; ++i)
    if (!InTravel(current[i])) return 0;
  const long goal = Thousandths(target);
  // Compared in whole thousandths: 1.2502 and 1.2504 both become 1250, so no command is made.
  if (goal == Thousandths(current[axis])) return 0;
  int n;
  // The first two axes travel as a pair, the idle one repeating its current position. Target 12.5
  // with the second axis at -3 gives "+12500 -3000" after DC1 and '0'. The third axis goes alone,
  // after a blank.
  if (axis == 0)
    n = std::snprintf(out, static_cast<std::size_t>(size), "%c%c%+6ld%+6ld%c", kDC1, '0', goal,
                      Thousandths(current[1]), kDC3);
  else if (axis == 1)
    n = std::snprintf(out, static_cast<std::size_t>(size), "%c%c%+6ld%+6ld%c", kDC1, '0',
                      Thousandths(current[0]), goal, kDC3);
  else
    n = std::snprintf(out, static_cast<std::size_t>(size), "%c%c%+6ld%c", kDC1, ' ', goal, kDC3);
  // snprintf returns the length it wanted, so n >= size means the text was cut and has lost its
  // closing DC3.
  if (n < 0 || n >= size) {
    out[0] = 0;
    return 0;
  }
  return n;
}
