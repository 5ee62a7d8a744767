// The readout port's framing over a pseudo-terminal: the input's bytes
// come from the device at once (a flood beyond the 2048-character ring
// included), then up to 16 reads take replies, frames and blocks out of the
// ring. Every read gives a NUL-terminated text of at most its buffer, made
// of the bytes just before the ring's new read position; a reply ends at
// the first terminator found (terminators in order) and a frame starts with
// its marker; nothing is taken that did not come.
//
// Bytes 0 .. 15: one read each (bits 0-1 the read, 2-7 its size), byte 16
// the terminators and the marker; the rest the device sends.
#include <QCoreApplication>

#include "fuzz/fuzz.h"
#include "readout/com.h"
#include "readout/replyparse.h"
#include "readout/tests/ptypeer.h"

namespace {

constexpr std::size_t kHeader = 17;

struct TLink {
  TLink() {
    peer.MapTo(0);
    FUZZ_CHECK(com.SetParams(1, 9600, 0, 1, 0, 8));
    FUZZ_CHECK(com.Open());
  }
  TPtyPeer peer;
  TCOM com;
};

TLink& Link() {
  static int argc = 1;
  static char name[] = "fuzz_frame";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static TLink link;
  return link;
}

const char kTerminators[4] = {'\r', '\n', '\x03', static_cast<char>(0xFE)};

}  // namespace

std::vector<std::string> FuzzSeeds() {
  std::string head;
  for (int k = 0; k < 16; ++k) head += static_cast<char>((k % 3) | (20 << 2));
  head += static_cast<char>(0x0D);
  const std::string bcd = std::string(1, kBcdMarker) + std::string(16, '\x12');
  return {head + "X+0012.345\r\nY-0001.250\r\n" + bcd + "Z0.000\r\n",
          head + std::string(3000, 'A') + "\r12.5\r",
          head + std::string("\xFE\x01\x02", 3) + "half"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  TLink& link = Link();
  TCOM& com = link.com;
  com.ClearInput();
  const std::string sent(reinterpret_cast<const char*>(data + kHeader), std::min<std::size_t>(size - kHeader, 4000));
  const std::string ring = sent.substr(0, TCOM::kRingSize);
  const long dropped = com.DroppedCount();
  if (!sent.empty()) link.peer.Send(sent);
  FUZZ_CHECK(PumpUntil(
      [&] {
        return static_cast<std::size_t>(com.GetCount()) == ring.size() &&
               static_cast<std::size_t>(com.DroppedCount() - dropped) == sent.size() - ring.size();
      },
      5000));
  // The terminators (1 .. 3 of them) and the frame marker.
  const int pick = data[16];
  const int nTerms = 1 + (pick & 3) % 3;
  const char terms[3] = {kTerminators[(pick >> 2) & 3], kTerminators[(pick >> 4) & 3], kTerminators[0]};
  const char marker = kTerminators[(pick >> 6) & 3];
  std::size_t taken = 0;  // of ring: the read position
  for (std::size_t k = 0; k < 16 && com.GetCount() > 0; ++k) {
    const int op = data[k] & 3;
    const int want = 1 + (data[k] >> 2);  // 1 .. 64
    std::vector<char> buf(static_cast<std::size_t>(want) + 8, 'Z');
    int got = 0;
    const int before = com.GetCount();
    switch (op) {
      case 0:
      case 3: got = com.ReadReply(buf.data(), want, terms, nTerms, 0); break;
      case 1: got = com.WaitReply(buf.data(), want, marker, 0); break;
      default: got = com.ReadBlock(buf.data(), want, false); break;
    }
    const int after = com.GetCount();
    FUZZ_CHECK(got >= 0 && after >= 0 && after <= before);
    taken += static_cast<std::size_t>(before - after);
    FUZZ_CHECK(taken == ring.size() - static_cast<std::size_t>(after));
    FUZZ_CHECK(buf[static_cast<std::size_t>(got)] == '\0');
    if (got == 0) continue;
    FUZZ_CHECK(static_cast<std::size_t>(got) <= taken);
    const std::string read(buf.data(), static_cast<std::size_t>(got));
    FUZZ_CHECK_EQ(read, ring.substr(taken - static_cast<std::size_t>(got), static_cast<std::size_t>(got)));
    if (op == 0 || op == 3) {
      FUZZ_CHECK(got <= want - 1);
      int end = 0;
      while (end < nTerms && terms[end] != read.back()) ++end;
      FUZZ_CHECK(end < nTerms);
      // No terminator tried before this one, nor this one earlier.
      for (int t = 0; t <= end; ++t)
        FUZZ_CHECK(read.find(terms[t]) == (t == end ? read.size() - 1 : std::string::npos));
    } else if (op == 1) {
      FUZZ_CHECK(got == want && read[0] == marker);
    } else {
      FUZZ_CHECK(got == want);
    }
  }
  return 0;
}
