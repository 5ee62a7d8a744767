// The readout reply parsers, every family on a byte buffer of exactly the
// reply's length (so a read past it is caught). Byte 0 picks the parser,
// byte 1 the kind, byte 2 the enabled axes and flags; the rest is the
// reply. A refused reply completes nothing; the readings scanned before
// the fault stay (they are the device's, and the link applies them).
#include <cmath>
#include <cstring>
#include <memory>

#include "fuzz/fuzz.h"
#include "readout/replyparse.h"

namespace {

enum TParser : std::uint8_t { psText, psMux, psBcd, psFiber, psCnc, psMove, psBcdBlock, psCount };

void CheckRefused(const TReplyResult& r) {
  if (!r.Rejected) return;
  FUZZ_CHECK(!r.Complete);
  FUZZ_CHECK(!r.Point);
  FUZZ_CHECK(!r.MoveEnded);
  FUZZ_CHECK(r.Metric == -1);
}

std::string Input(TParser p, int kind, int flags, const std::string& reply) {
  return std::string{char(p), char(kind), char(flags)} + reply;
}

float FloatAt(const std::uint8_t* d, std::size_t n, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t k = 0; k < 4 && at + k < n; ++k) u |= std::uint32_t(d[at + k]) << (8 * k);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> s;
  for (int kind = 0; kind < 100; ++kind)
    if (GetTextKind(kind)) {
      s.push_back(Input(psText, kind, 7, "X+0012.345 Y-0001.250 Z0.000\r\n"));
      s.push_back(Input(psText, kind, 7, "T 12.5,3.25,-1\r"));
    }
  s.push_back(Input(psText, 0, 7, "@X=1.5\r"));
  s.push_back(Input(psMux, 0, 0, "03A+0012.345\r"));
  std::string bcd(kBcdFrameSize, '\0');
  bcd[0] = kBcdMarker;
  for (int i = 1; i < kBcdFrameSize; ++i) bcd[i] = char(((i % 10) << 4) | ((i + 3) % 10));
  for (int kind : {25, 56, 62, 80}) s.push_back(Input(psBcd, kind, 7, bcd));
  s.push_back(Input(psFiber, 0, 8, "0012345-001250 \r"));
  s.push_back(Input(psCnc, 0, 7, std::string("X1000Y-2000Z0") + kDC3));
  s.push_back(Input(psCnc, 1, 7, std::string(1, kDC1) + "E" + kDC3));
  s.push_back(Input(psMove, 1, 16, std::string("\0\0\x20\x41\0\0\0\0\0\0\x80\x3f\0\0\0\0", 16)));
  s.push_back(Input(psBcdBlock, 0, 0, "\x12\x34\x56\x78"));
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int kind = data[1];
  const int flags = data[2];
  const bool enabled[3] = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
  const std::size_t len = size - 3;
  // A buffer of exactly the reply's bytes.
  std::unique_ptr<char[]> reply(new char[len ? len : 1]);
  std::memcpy(reply.get(), data + 3, len);
  const char* r = len ? reply.get() : nullptr;
  const unsigned char* u = reinterpret_cast<const unsigned char*>(r);
  switch (data[0] % psCount) {
    case psText: {
      TTextState state;
      state.LineCounter = flags >> 3;
      CheckRefused(ParseTextReply(kind, r, len, enabled, state));
      // A second reply in the same state (families that count lines).
      CheckRefused(ParseTextReply(kind, r, len, enabled, state));
      break;
    }
    case psMux: {
      const TMuxReading m = ParseMuxReading(r, len);
      FUZZ_CHECK(m.Letter == 0 || m.Letter == 'A' || m.Letter == 'B' || m.Letter == 'D');
      break;
    }
    case psBcd: CheckRefused(ParseBcdFrame(kind, u, len)); break;
    case psFiber: CheckRefused(ParseFiberBlock(r, len, (flags & 8) != 0)); break;
    case psCnc:
      CheckRefused(ParseCncReply(r, len, enabled, kind % 4 - 1, FloatAt(u, len, 0)));
      break;
    case psMove: {
      const float current[3] = {FloatAt(u, len, 4), FloatAt(u, len, 8), FloatAt(u, len, 12)};
      const int room = flags % 64;
      std::unique_ptr<char[]> out(new char[room ? room : 1]);
      const int n = FormatCncMove(kind % 4 - 1, FloatAt(u, len, 0), current, room ? out.get() : nullptr, room);
      FUZZ_CHECK(n >= 0);
      if (room > 0) {
        FUZZ_CHECK(n < room);
        FUZZ_CHECK(out[n] == '\0');
      }
      break;
    }
    default:
      if (len >= 4) {
        long magnitude = 0;
        BcdMagnitude(u, &magnitude);
      }
      break;
  }
  return 0;
}
