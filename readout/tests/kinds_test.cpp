// The kinds' operations over a pseudo-terminal: what they send, how they
// read replies that come in pieces, and what reaches the position buffer
// and the point queue.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "geometry/base/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/diag/diagnostics.h"
#include "platform/ui/dialogs.h"
#include "readout/com.h"
#include "readout/kindops.h"
#include "readout/machine.h"
#include "readout/tests/ptypeer.h"

namespace {

class KindsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() { ResetSession(); }
  // Connects kind on the peer.
  void Connect(uint8_t kind) {
    peer.MapTo(0);
    ASSERT_TRUE(SelectMachineKind(kind, true));
    ASSERT_TRUE(SetMachineConnected(true));
  }
  // Polls until cond holds, as the component's pace would.
  static bool PollUntil(const std::function<bool()>& cond, int ms = 3000) {
    return PumpUntil([&] {
      PollMachine();
      return cond();
    }, ms);
  }
  static void PollFor(int ms) {
    PollUntil([] { return false; }, ms);
  }

  TPtyPeer peer;
  TDiagCapture diag;
  TScriptedDialogsScope script;
};

TEST_F(KindsTest, APolledKindAsksThenReadsItsReply) {
  Connect(OLYMPUS3D);
  PollMachine();
  EXPECT_EQ(GetMachineWaiting(), 1);
  EXPECT_EQ(peer.Receive(12), "READ X,Y,Z\r\n");
  PollFor(50);  // no reply: still waiting, nothing asked again
  EXPECT_EQ(peer.Drain(), "");
  peer.Send("1.5,");
  PollFor(50);
  EXPECT_NE(GetAxisRawValue(0), 1.5f);  // not whole yet
  peer.Send("-2,3\r");
  ASSERT_TRUE(PollUntil([] { return GetAxisRawValue(2) == 3.0f; }));
  EXPECT_EQ(GetAxisRawValue(0), 1.5f);
  EXPECT_EQ(GetAxisRawValue(1), -2.0f);
  EXPECT_EQ(GetInputPointCount(), 0);
}

TEST_F(KindsTest, ALinePerAxisReadoutEmptiesThePortAfterItsYLine) {
  Connect(STCOUNTER);
  peer.Send("X-12.345mm\rY 1.5 mm\rX 99mm\r");
  ASSERT_TRUE(PollUntil([] { return GetInputPointCount() == 1; }));
  EXPECT_EQ(GetAxisRawValue(0), -12.345f);
  EXPECT_EQ(GetAxisRawValue(1), 1.5f);
  PollFor(50);
  EXPECT_EQ(GetAxisRawValue(0), -12.345f);  // what followed the Y line was emptied
  // Rejected replies are logged, a few per kind.
  for (int i = 0; i < 20; ++i) peer.Send("junk\r");
  PollFor(200);
  EXPECT_EQ(diag.Count("ST 7000 Static: no axis letter"), 10);
  EXPECT_EQ(diag.Count("ST 7000 Static: further rejected replies are not logged"), 1);
}

TEST_F(KindsTest, APendingZResetSendsTheZeroCommandOfItsKind) {
  Connect(TOLVARYZ);
  ResetAxisCounter(2);
  // The device answers the request, then the zero command (the preset
  // waits for that answer).
  std::string sent;
  std::thread device([&] {
    sent = peer.Receive(1, 3000);
    peer.Send("X1Y2Z3T\r");
    sent += peer.Receive(4, 3000);
    peer.Send("ok\r");
  });
  const bool served = PollUntil([] { return !IsAxisResetPending(2); });
  device.join();
  ASSERT_TRUE(served);
  EXPECT_EQ(sent, "O0Z\r\n");  // the machine axis's letter, though letter X feeds Z
  EXPECT_EQ(GetAxisRawValue(2), 0.0f);
  EXPECT_EQ(GetAxisRawValue(1), 3.0f);
  float x, y, z;
  GetWorkpiecePosition(&x, &y, &z);
  EXPECT_EQ(z, 0.0f);
}

TEST_F(KindsTest, BcdFramesAreDecodedOnlyWhole) {
  Connect(SW3000STA);
  struct TUnit {
    bool Metric = false;
    int Told = 0;
  } unit;
  SetLengthUnitCallback(
      [](void* controller, bool m) {
        static_cast<TUnit*>(controller)->Metric = m;
        ++static_cast<TUnit*>(controller)->Told;
      },
      &unit);
  const std::string frame = std::string("\x7f\x01", 2) + std::string("\xFE\x01\x06\x45\x23\x01\x00", 7) +
                            std::string(10, '\0');
  peer.Send(frame.substr(0, 12));  // garbage, then half a frame
  PollFor(50);
  EXPECT_EQ(unit.Told, 0);
  peer.Send(frame.substr(12));
  ASSERT_TRUE(PollUntil([] { return GetInputPointCount() == 1; }));
  EXPECT_EQ(GetAxisRawValue(0), -12.345f);
  EXPECT_EQ(unit.Told, 1);
  EXPECT_TRUE(unit.Metric);
  SetLengthUnitCallback(nullptr, nullptr);
}

TEST_F(KindsTest, AFiberBlockThatDoesNotArriveWholeIsNotDecoded) {
  Connect(FIBERCOMPUTER);
  peer.Send("\x11\xCC  12345  -6789xx");
  ASSERT_TRUE(PollUntil([] { return GetInputPointCount() == 1; }));
  EXPECT_EQ(GetAxisRawValue(0), 12.345f);
  EXPECT_EQ(GetAxisRawValue(1), -6.789f);
  // Half a block: after the block wait nothing is decoded, no point taken.
  peer.Send("\x11\xCC  99999");
  PollFor(2600);
  EXPECT_EQ(GetInputPointCount(), 1);
  EXPECT_EQ(GetAxisRawValue(0), 12.345f);
  EXPECT_EQ(diag.Count("Fiber Computer: block did not arrive whole"), 1);
  // A plain block behind DC1 sets the axes without a point.
  peer.Send("\x11  22222  33333xx");
  ASSERT_TRUE(PollUntil([] { return GetAxisRawValue(0) == 22.222f; }));
  EXPECT_EQ(GetInputPointCount(), 1);
}

TEST_F(KindsTest, NikonOpensAskOrStartTheDevice) {
  // The query open enables the readout when the device answers.
  {
    std::thread device([&] {
      if (peer.Receive(5, 3000) == "QXY\r\n") peer.Send("1.0,2.0\r\n");
    });
    Connect(NIKON);
    device.join();
    EXPECT_TRUE(IsAxisEnabled(0));
    EXPECT_EQ(GetMachineWaiting(), 0);
    SetMachineConnected(false);
  }
  // The start open sends the start command and awaits the stream.
  Connect(NIKONSC213NEW2);
  EXPECT_EQ(peer.Receive(6), "SXYZ\r\n");
  EXPECT_EQ(GetMachineWaiting(), 1);
  peer.Send("1,2,3\r\n");
  ASSERT_TRUE(PollUntil([] { return GetInputPointCount() == 1; }));
  EXPECT_EQ(GetAxisRawValue(2), 3.0f);
}

TEST_F(KindsTest, TheCncLibraryStageIsAbsentAndInert) {
  peer.MapTo(0);
  ASSERT_TRUE(SelectMachineKind(CNCTOLVARDLL, true));
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(SetMachineConnected(true));
  for (int axis = 0; axis < 3; ++axis) EXPECT_FALSE(IsAxisEnabled(axis));
  RequestCncMove(0, 5.0f);
  PollFor(50);
  EXPECT_FALSE(IsCncMoving());
  EXPECT_NE(GetAxisRawValue(0), 5.0f);
  ForceMachineRead();  // no request path: the current position
  EXPECT_EQ(GetInputPointCount(), 1);
  EXPECT_EQ(peer.Drain(), "");
}

}  // namespace
