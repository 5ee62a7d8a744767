// Readouts against devices that misbehave: floods at line speed, garbage,
// half frames, numbers that are no numbers, silence and links that go away.
// Whatever the peer does, every position the readout shows or takes as a
// point is one the peer sent.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/base/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/diag/diagnostics.h"
#include "platform/ui/dialogs.h"
#include "readout/com.h"
#include "readout/kindops.h"
#include "readout/replyparse.h"
#include "readout/machine.h"
#include "readout/tests/ptypeer.h"

namespace {

// Frame k of a test stream carries X = k, Y = k + 100000, Z = k + 200000
// (in the kind's counts), so a position made of two frames shows.
constexpr long kYOffset = 100000, kZOffset = 200000;

std::string BcdFrame(long x, long y, long z) {
  std::string f(kBcdFrameSize, '\0');
  f[0] = kBcdMarker;
  auto put = [&](int at, long m) {
    for (int i = 0; i < 4; ++i) {
      const int d = static_cast<int>(m % 100);
      m /= 100;
      f[static_cast<std::size_t>(at + i)] = static_cast<char>((d / 10) << 4 | d % 10);
    }
  };
  put(3, x);
  put(7, y);
  put(11, z);
  return f;
}

std::string TripleLine(long x, long y, long z) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "X%ld Y%ld Z%ld\r\n", x, y, z);
  return buf;
}

std::string TMarkedLine(long x, long y, long z) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "X%ldY%ldZ%ldT\r", x, y, z);
  return buf;
}

// How a kind's stream is written and read back.
struct TStream {
  uint8_t Kind;
  std::string (*Frame)(long x, long y, long z);
  double Scale;  // counts per unit of the position
  const char* End;  // what ends a line of garbage
};

const TStream kStreams[] = {
    {SW3000STA, BcdFrame, 1000.0, ""},        // 17-byte frames, resolution 0.001
    {ES_5_3AXIS, TripleLine, 1.0, "\r\n"},  // lettered text lines
};
const TStream kTMarked = {GADREV2, TMarkedLine, 1.0, "\r"};

// Bytes that carry no number and no frame marker: letters, signs, points,
// exponents, "nan", control and high characters.
std::string Garbage(std::mt19937& rng, std::size_t n) {
  static const std::string kPieces[] = {"X", "Y", "Z", "T", "-", "+", ".", "e", "E", "nan", "inf", ",",
                                        ":", "=", " ", "\t", "#", std::string(1, '\0'), "\x01",
                                        "\x80", "\xFF", "\r", "\n", "\x11", "\x13", "abc"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::string out;
  while (out.size() < n) out += kPieces[pick(rng)];
  return out;
}

std::string Frames(const TStream& s, long first, long count) {
  std::string out;
  for (long k = first; k < first + count; ++k) out += s.Frame(k, k + kYOffset, k + kZOffset);
  return out;
}

// The frame a position came from; -1 when its axes come from different
// frames or from none.
long FrameOf(const TStream& s, float x, float y, float z) {
  const long k = std::lround(x * s.Scale);
  if (std::lround(y * s.Scale) != k + kYOffset || std::lround(z * s.Scale) != k + kZOffset) return -1;
  return k;
}

class PeersTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
  void Connect(uint8_t kind) {
    peer.MapTo(0);
    ASSERT_TRUE(SelectMachineKind(kind, true));
    ASSERT_TRUE(SetMachineConnected(true));
  }
  static bool PollUntil(const std::function<bool()>& cond, int ms = 3000) {
    return PumpUntil([&] {
      PollMachine();
      return cond();
    }, ms);
  }
  static void PollFor(int ms) { PollUntil([] { return false; }, ms); }
  static void Position(float* p) { GetWorkpiecePosition(&p[0], &p[1], &p[2]); }
  // Writes bytes from another thread (a full pseudo-terminal blocks the
  // writer until the reader takes some) while the event loop runs.
  void Flood(const std::string& bytes, bool poll) {
    bool done = false;
    std::thread writer([&] {
      peer.Send(bytes);
      done = true;
    });
    PumpUntil([&] {
      if (poll) PollMachine();
      return done;
    }, 20000);
    writer.join();
    PumpUntil([] { return false; }, 100);
  }

  TPtyPeer peer;
  TDiagCapture diag;
  TScriptedDialogsScope script;
};

TEST_F(PeersTest, AfterAFullRingEveryPointIsOneWholeFrame) {
  for (const TStream& s : kStreams) {
    SCOPED_TRACE(static_cast<int>(s.Kind));
    ResetSession();
    Connect(s.Kind);
    std::vector<long> points;
    SetPointInputCallback([&] {
      float x, y, z;
      while (PopInputPoint(&x, &y, &z) == 1) points.push_back(FrameOf(s, x, y, z));
    });
    // Nobody reads while the first flood comes: the ring fills, the rest is
    // lost, and the ring ends inside a frame (its first cut characters).
    const std::string flood = Frames(s, 5, 400);
    std::size_t whole = 0;
    for (long k = 5;; ++k) {
      const std::size_t n = s.Frame(k, k + kYOffset, k + kZOffset).size();
      if (whole + n > static_cast<std::size_t>(TCOM::kRingSize)) break;
      whole += n;
    }
    const std::size_t cut = TCOM::kRingSize - whole;
    ASSERT_GT(cut, 0u);
    Flood(flood, false);
    EXPECT_GT(GetMainPort()->DroppedCount(), 0);
    // The head of another frame is lost too; its tail arrives once the
    // readout has made room, followed by more frames at line speed. The
    // ring's cut frame and that tail make a frame of the right length.
    const std::string other = s.Frame(900, 900 + kYOffset, 900 + kZOffset);
    peer.Send(other.substr(0, cut));
    PumpUntil([] { return false; }, 100);
    PollFor(300);
    Flood(other.substr(cut) + Frames(s, 901, 400), true);
    PollUntil([] { return GetMainPort()->GetCount() == 0; });
    PollFor(200);
    SetPointInputCallback(nullptr);

    ASSERT_GT(points.size(), 50u);
    for (long k : points) EXPECT_NE(k, -1) << "a point mixes two frames";
    EXPECT_GT(GetMainPort()->DroppedReplies(), 0);
    float p[3];
    Position(p);
    EXPECT_NE(FrameOf(s, p[0], p[1], p[2]), -1);
    EXPECT_TRUE(SetMachineConnected(false));
  }
}

TEST_F(PeersTest, GarbageBetweenFramesNeverMakesAPosition) {
  const TStream streams[] = {kStreams[0], kStreams[1], kTMarked};
  for (const TStream& s : streams) {
    SCOPED_TRACE(static_cast<int>(s.Kind));
    ResetSession();
    Connect(s.Kind);
    std::mt19937 rng(s.Kind);
    std::string bytes;
    for (long k = 1; k <= 150; ++k) {
      bytes += Garbage(rng, 1 + rng() % 40) + s.End;
      bytes += s.Frame(k, k + kYOffset, k + kZOffset);
    }
    std::vector<long> points;
    std::vector<long> shown;
    SetPointInputCallback([&] {
      float x, y, z;
      while (PopInputPoint(&x, &y, &z) == 1) points.push_back(FrameOf(s, x, y, z));
    });
    TLoopGapMeter gaps;
    bool done = false;
    std::thread writer([&] {
      // At a pace the readout keeps up with: the garbage, not the ring, is the test.
      for (std::size_t at = 0; at < bytes.size(); at += 256) {
        peer.Send(bytes.substr(at, 256));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      done = true;
    });
    PumpUntil([&] {
      PollMachine();
      float p[3];
      Position(p);
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) shown.push_back(FrameOf(s, p[0], p[1], p[2]));
      return done;
    }, 20000);
    writer.join();
    PollFor(300);
    SetPointInputCallback(nullptr);
    EXPECT_EQ(GetMainPort()->DroppedCount(), 0);
    ASSERT_GT(shown.size(), 20u);
    for (long k : shown) ASSERT_NE(k, -1) << "a position no frame had";
    // Device-sent frames are points; garbage in between takes none of its own.
    EXPECT_GE(points.size(), 75u);
    for (long k : points) ASSERT_NE(k, -1) << "a point no frame had";
    EXPECT_LE(gaps.WorstMs(), 100);
    EXPECT_TRUE(SetMachineConnected(false));
  }
}

TEST_F(PeersTest, TheCncStageRefusesPositionsBeyondItsTravel) {
  peer.MapTo(0);
  // Every request is answered with absurd positions first, then a true one.
  TResponder device(peer, {{"\x11\x01\x13", "\x11P\x13"},
                           {"\x11\x02\x13", "\x11Q\x13"},
                           {"\x11\x05\x13",
                            "\x11\x91 2147483647000 0 0\x13"
                            "\x11\x90 1000 99999999999999999999 0\x13"
                            "\x11Z 0 0 -1000000\x13"
                            "\x11\x90 1000 2000 3000\x13"}});
  ASSERT_TRUE(SelectMachineKind(CNCTOLVARRS232, true));
  ASSERT_TRUE(SetMachineConnected(true));
  float largest = 0;  // of the readings (an axis never read holds FLT_MAX)
  ASSERT_TRUE(PollUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (GetAxisRawValue(i) != FLT_MAX) largest = std::max(largest, std::fabs(GetAxisRawValue(i)));
    return GetAxisRawValue(2) == 3.0f;
  }));
  PollFor(300);
  EXPECT_LE(largest, 3.0f);
  EXPECT_EQ(GetAxisRawValue(0), 1.0f);
  EXPECT_EQ(GetInputPointCount(), 0);  // the point reply carried no position
  // A move beyond the travel is never sent.
  RequestCncMove(0, 5000.0f);
  PollFor(300);
  EXPECT_EQ(device.Heard().find("\x11" "0+5000000"), std::string::npos);
  EXPECT_FALSE(IsCncMoving());
  SetMachineConnected(false);
}

TEST_F(PeersTest, HalfAndLostRepliesAreDroppedAndAskedAgain) {
  SetMachinePollPeriod(50);
  const int timeout = GetMachineReplyTimeout();
  struct {
    uint8_t Kind;
    const char* Request;  // what a polled kind asks; null for a device-sent kind
    std::string First;    // the first answer: half a line, or nothing
    std::string Second;   // a whole one
    float X, Y;           // what the whole one says
  } const cases[] = {
      {MUTUOYOKS, "A\r\n", "X: 12.5,Y: ", "X: 1.5,Y: 2.5,\n", 1.5f, 2.5f},
      {ACURITE, "O", "", "X1Y2Z3\r", 1.0f, 2.0f},
      {OLYMPUS, "READ X,Y\r\n", "7.", "-1,4\r", -1.0f, 4.0f},
      {MUTUOYOKS2, nullptr, "X: 12.5,Y: 3", "X: 1.5,Y: 2.5,\n", 1.5f, 2.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    ResetSession();
    SetMachinePollPeriod(50);
    Connect(c.Kind);
    ClearInputPoints();
    if (c.Request) {
      PollMachine();
      EXPECT_EQ(peer.Receive(std::strlen(c.Request)), c.Request);
    }
    // 7-bit kinds get their characters framed as the line carries them.
    const bool seven = GetMachineKindInfo(c.Kind)->DataBits == 7;
    auto line = [&](const std::string& t) { return seven ? TPtyPeer::Framed7E(t) : t; };
    peer.Send(line(c.First));
    // Within a few poll periods the half reply is dropped and, for a polled
    // kind, the request goes out again.
    const auto start = std::chrono::steady_clock::now();
    if (c.Request) {
      std::string again;
      ASSERT_TRUE(PollUntil([&] {
        again += peer.Drain();
        return again.find(c.Request) != std::string::npos;
      }, 5 * timeout));
    } else {
      PollFor(timeout + 200);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(3 * timeout));
    EXPECT_EQ(GetMainPort()->GetCount(), 0);
    peer.Send(line(c.Second));
    ASSERT_TRUE(PollUntil([&] { return GetAxisRawValue(0) == c.X && GetAxisRawValue(1) == c.Y; }));
    if (!c.Request) {
      float x, y, z;
      ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);  // one point, of the whole line only
      EXPECT_EQ(x, c.X);
      EXPECT_EQ(y, c.Y);
      EXPECT_EQ(GetInputPointCount(), 0);
    }
    EXPECT_TRUE(SetMachineConnected(false));
  }
}

TEST_F(PeersTest, ABcdReadoutReadsEveryFrameThatCameAndShowsTheNewest) {
  const TStream& s = kStreams[0];
  for (uint8_t kind : {SW3000STA, SW2100}) {  // device-sent, polled
    SCOPED_TRACE(static_cast<int>(kind));
    ResetSession();
    Connect(kind);
    const bool polled = GetMachineMode() == kmPolled;
    if (polled) {
      PollMachine();
      ASSERT_EQ(peer.Receive(1), "R");
    }
    // A device that sends faster than the readout polls: 40 frames at once.
    peer.Send(Frames(s, 1, 40));
    ASSERT_TRUE(PumpUntil([] { return GetMainPort()->GetCount() == 40 * kBcdFrameSize; }));
    PollMachine();
    float p[3];
    Position(p);
    EXPECT_EQ(FrameOf(s, p[0], p[1], p[2]), 40);
    EXPECT_EQ(GetMainPort()->GetCount(), 0);
    // Device-sent frames are points, each of its own frame.
    EXPECT_EQ(GetInputPointCount(), polled ? 0 : 40);
    for (long k = 1; !polled && k <= 40; ++k) {
      float x, y, z;
      ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);
      EXPECT_EQ(FrameOf(s, x, y, z), k);
    }
    EXPECT_TRUE(SetMachineConnected(false));
  }
}

TEST_F(PeersTest, ADeviceUnpluggedMidFrameLeavesTheLastWholePosition) {
  for (const TStream& s : kStreams) {
    SCOPED_TRACE(static_cast<int>(s.Kind));
    ResetSession();
    TPtyPeer unplugged;  // a device of its own: this one goes away
    unplugged.MapTo(0);
    ASSERT_TRUE(SelectMachineKind(s.Kind, true));
    ASSERT_TRUE(SetMachineConnected(true));
    std::string lost;
    SetMachineLinkLostEvent([&](const std::string& text) { lost = text; });
    std::vector<long> points;
    SetPointInputCallback([&] {
      float x, y, z;
      while (PopInputPoint(&x, &y, &z) == 1) points.push_back(FrameOf(s, x, y, z));
    });
    script->ExpectMessageBox(IDOK);  // the link's report
    TLoopGapMeter gaps;
    bool done = false;
    std::thread device([&] {
      for (long k = 1; k <= 30; ++k) {
        unplugged.Send(s.Frame(k, k + kYOffset, k + kZOffset));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const std::string half = s.Frame(31, 31 + kYOffset, 31 + kZOffset);
      unplugged.Send(half.substr(0, half.size() / 2));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      unplugged.CloseMaster();
      done = true;
    });
    ASSERT_TRUE(PollUntil([&] { return done && !IsMachineConnected(); }, 5000));
    device.join();
    PollFor(100);
    SetPointInputCallback(nullptr);
    SetMachineLinkLostEvent(nullptr);
    EXPECT_NE(lost.find(unplugged.Path()), std::string::npos);
    EXPECT_TRUE(script->AllAnswersUsed());
    float p[3];
    Position(p);
    EXPECT_EQ(FrameOf(s, p[0], p[1], p[2]), 30);
    EXPECT_EQ(points.size(), 30u);
    for (long k : points) EXPECT_NE(k, -1);
    // Nothing is taken from the stale position until the link is back.
    ForceMachineRead();
    EXPECT_EQ(GetInputPointCount(), 0);
    EXPECT_LE(gaps.WorstMs(), 100);
  }
}

}  // namespace
