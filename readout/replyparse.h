#pragma once
// The readout protocols as parsers: bytes of one reply (a text line, a
// binary frame, a block) in, axis readings and what the reply means for the
// poll cycle out. No port, no position buffer: the kinds' operations
// (textkinds.h, framekinds.h) read the port and apply the result, tests and
// benchmarks feed bytes directly.
#include <cstddef>
#include <cstdint>

// What one reply tells.
struct TReplyResult {
  bool Set[3] = {false, false, false};  // axes whose reading the reply carries
  float Value[3] = {0.0f, 0.0f, 0.0f};
  bool Complete = false;  // the reply completes a reading
  bool Point = false;     // ... and that reading is taken as a point
  int Waiting = -1;       // the new waiting flag; -1 leaves it
  int PauseMs = 0;        // spin this long before ClearInput (devices that trail a line)
  bool ClearInput = false;
  int Metric = -1;        // the device's length unit: 1 metric, 0 inch, -1 not told
  bool MoveEnded = false; // CNC: the stage reports the end of a move
  const char* Rejected = nullptr;  // why the reply is not a valid packet; null when it is
  bool NoNumber = false;  // a value that should be a number is none: its axis keeps its reading
  bool Bad[3] = {false, false, false};  // enabled axes whose value was no number

  void SetAxis(int axis, float v) {
    if (axis < 0 || axis > 2) return;
    Set[axis] = true;
    Value[axis] = v;
  }
};

// Longest text reply the parsers take (the port's reply buffer holds one
// more for the NUL); a longer one is refused.
constexpr int kMaxReplyText = 255;

// ---- text helpers (C locale whatever the process locale is) ----

// The number at the start of text as strtod reads it; 0 when there is none.
double TextNumber(const char* text);
// "%f": true and *v when a number is found (leading blanks skipped).
bool ScanFloat(const char* text, float* v);
// Copies from at most the first n characters of source the digits and
// "+-.,", each "," as "."; returns the characters examined.
int FilterNumberText(const char* source, char* destination, int n);
double FilteredNumber(const char* text, int n);

// ---- text families ----

enum TTextFamily : uint8_t {
  tfNone, tfTMarked, tfCommaPair, tfCommaTriple, tfLetteredPair, tfLetteredTriple, tfTwoStep,
  tfColonLine, tfLinePerAxis, tfCommaCut, tfEquals, tfLineCounted, tfFagor, tfMultiplexer,
  tfFilteredPair, tfNumberedPair
};

// How a text kind talks: its family, reply terminators, request and the
// machine axis each of the letters X, Y, Z feeds.
struct TTextKind {
  TTextFamily Family;
  const char* Terminators;
  int TerminatorCount;
  const char* Request;   // text request, or null
  char RequestChar;      // character request when Request is null; 0 none
  int8_t Map[3];         // letter X, Y, Z -> axis
};

// The text kind's description; null for a kind of another protocol.
const TTextKind* GetTextKind(int kind);

// Counters some families keep between replies, for the program's life.
struct TTextState {
  int LineCounter = 0;  // line-counted: replies since the one with "@"
  int FagorYLines = 0;
  bool FagorZSeen = false;
  int MuxRequests[3] = {0, 0, 0};  // one per multiplexer kind, 1 .. 3
  // Axes whose latest value was no number: no reading becomes a point until
  // each has read again.
  bool Stale[3] = {false, false, false};
};

// One reply of a text kind, len bytes (the text ends at a NUL within them).
// enabled: the axis-enabled flags of the link.
TReplyResult ParseTextReply(int kind, const char* reply, std::size_t len, const bool enabled[3],
                            TTextState& state);

// The multiplexer's channel reading: the integer before the first "A" (else
// "B"), the scanned value after it. letter is 'A', 'B', 'D' (channel only)
// or 0 when the reply has none of them.
struct TMuxReading {
  char Letter = 0;
  int Channel = 0;
  bool HasValue = false;
  float Value = 0.0f;
};
TMuxReading ParseMuxReading(const char* reply, std::size_t len);

// ---- binary protocols ----

constexpr int kBcdFrameSize = 17;
constexpr char kBcdMarker = static_cast<char>(0xFE);

// One 17-byte frame of the SW 3000 (kinds 25, 56 .. 60, 62 .. 65) or
// DC 3000 (kind 80) counters, starting at its marker.
TReplyResult ParseBcdFrame(int kind, const unsigned char* frame, std::size_t len);
// The packed-BCD magnitude of a 4-byte block, least significant byte first;
// false when a digit is above 9.
bool BcdMagnitude(const unsigned char* block, long* magnitude);

constexpr int kFiberBlockSize = 16;
// The 16 characters of a Fiber Computer block (X text 0 .. 6, Y 7 .. 13,
// thousandths); point: the block came behind 0xCC.
TReplyResult ParseFiberBlock(const char* block, std::size_t len, bool point);

// ---- CNC serial stage ----

constexpr char kDC1 = 0x11;
constexpr char kDC3 = 0x13;

// The stage's positions travel as thousandths in a field of six digits and
// a sign: a position beyond it is none the stage can be at or be sent to.
constexpr long kCncFieldLimit = 999999;
constexpr float kCncTravel = kCncFieldLimit * 0.001f;

// One reply of the stage (up to its DC3). moveAxis, moveTarget: the move
// that a move-end reply completes. Positions beyond the field refuse the
// reply whole.
TReplyResult ParseCncReply(const char* reply, std::size_t len, const bool enabled[3], int moveAxis,
                           float moveTarget);
// The move command for axis 0 .. 2 to target, the current raw readings
// given; writes at most size - 1 bytes and a NUL, returns the length; 0 when
// there is nothing to move (target equals the reading after the factor 1000
// and truncation, or another axis) or a position is beyond the stage's travel.
int FormatCncMove(int axis, float target, const float current[3], char* out, int size);
