// Replay of a machine position on the serial CNC stage: the stage is a
// simulated device on a pseudo-terminal that moves where it is told and
// reports its position when asked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/mapimgdoc.h"
#include "app/prgvcl.h"
#include "geometry/base/session.h"
#include "geometry/document/program.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "platform/events/events.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"
#include "readout/kindops.h"
#include "readout/machine.h"
#include "readout/tests/ptypeer.h"

namespace {

// The stage: "\x11\x05\x13" asks the position (thousandths), a move frame
// "\x11" '0' X Y "\x13" or "\x11" ' ' Z "\x13" moves and answers 'R'.
class TSimCncStage {
 public:
  TSimCncStage(const TPtyPeer& peer, long x, long y, long z) : FPeer(peer), FPos{x, y, z} {
    // The thread starts in the constructor body, when the members Run uses have all been built; it
    // may touch the flag, the lock and the position from its first moment.
    FThread = std::thread([this] { Run(); });
  }
  ~TSimCncStage() {
    // Run looks at the flag between receives, so it is set before the join; without it the join
    // would never return.
    FStop = true;
    FThread.join();
  }
  // The move frames heard, in order, without their DC1/DC3.
  std::string Moves() {
    std::lock_guard<std::mutex> lock(FLock);
    return FMoves;
  }

 private:
  // Collects bytes until a DC1 to DC3 frame is whole, then hands Handle what lies between the two.
  // A frame split over two receives stays in pending for the next pass; bytes before a DC1 are
  // dropped.
  void Run() {
    std::string pending;
    while (!FStop) {
      pending += FPeer.Receive(1, 10);
      for (;;) {
        const std::size_t start = pending.find('\x11');
        if (start == std::string::npos) {
          pending.clear();
          break;
        }
        const std::size_t end = pending.find('\x13', start);
        if (end == std::string::npos) break;
        Handle(pending.substr(start + 1, end - start - 1));
        pending.erase(0, end + 1);
      }
    }
  }
  void Handle(const std::string& frame) {
    if (frame == "\x01") return FPeer.Send("\x11P\x13");
    if (frame == "\x02") return FPeer.Send("\x11Q\x13");
    if (frame == "\x05") {
      return FPeer.Send("\x11\x90 " + std::to_string(FPos[0]) + " " + std::to_string(FPos[1]) + " " +
                        std::to_string(FPos[2]) + "\x13");
    }
    if (frame.size() > 1 && (frame[0] == '0' || frame[0] == ' ')) {
      {
        std::lock_guard<std::mutex> lock(FLock);
        FMoves += frame + ";";
      }
      // For "0 +5000 +2000" the parse starts behind the '0': strtol reads 5000 and leaves rest at
      // " +2000", which gives Y. A Z frame holds one number.
      const char* p = frame.c_str() + 1;
      char* rest = nullptr;
      const long a = std::strtol(p, &rest, 10);
      if (frame[0] == ' ') {
        FPos[2] = a;
      } else {
        FPos[0] = a;
        FPos[1] = std::strtol(rest, nullptr, 10);
      }
      // The answer goes out after the position has changed, so a position request that follows the
      // 'R' reads the new place.
      FPeer.Send("\x11R\x13");
    }
  }

  const TPtyPeer& FPeer;
  long FPos[3];
  std::atomic<bool> FStop{false};
  // Guards FMoves, which the test thread reads through Moves while Run appends to it. FPos needs
  // no lock: after the constructor only the stage's thread uses it.
  std::mutex FLock;
  std::string FMoves;
  std::thread FThread;
};

class TConnectedReadout : public TMachineLink {
 public:
  TComponent* LinkComponent() override { return &C; }
  bool IsReadoutEnabled() override { return true; }
  TComponent C{nullptr};
};

class MacroPlayCncTest : public ::testing::Test {
 protected:
  static void Reset() {
    ResetMachineModule();
    ResetComPortMap();
    ResetPositionBuffer();
    ResetInputPointState();
  }
  void SetUp() override {
    ResetSession();
    Reset();
    // Ticks come from now, so replay time passes only where the test advances it.
    old = SetTickCountSource([this] { return now; });
    obj = std::make_unique<TSolidObjVcl>(nullptr);
    prg = std::make_unique<TPrgVcl>(nullptr);
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(obj.get());
    doc->SetPrgVcl(prg.get());
    doc->SetMachineXYZ(&readout);
  }
  void TearDown() override {
    // The document goes first, since it was given pointers to the program and the feature
    // component.
    doc.reset();
    prg.reset();
    obj.reset();
    SetMachineConnected(false);
    SetTickCountSource(old);
    Reset();
    ResetSession();
  }

  TScriptedDialogsScope script;
  TConnectedReadout readout;
  std::unique_ptr<TSolidObjVcl> obj;
  std::unique_ptr<TPrgVcl> prg;
  std::unique_ptr<TMapImgDocVCL> doc;
  TTickSource old;
  DWORD now = 1000;
};

TEST_F(MacroPlayCncTest, MachinePositionMovesTheStageZFirstThenXThenY) {
  TPtyPeer peer;
  peer.MapTo(0);
  // Declared after the peer, so it is destroyed first and its thread has ended before the peer it
  // refers to goes away.
  TSimCncStage stage(peer, 1000, 2000, 3000);
  ASSERT_TRUE(SelectMachineKind(CNCTOLVARRS232, true));
  ASSERT_TRUE(SetMachineConnected(true));
  ASSERT_EQ(GetMachineMode(), 2);
  // Waits for the stage's first report, so that the replay starts from a known place: 3000
  // thousandths in Z read as 3.0.
  ASSERT_TRUE(PumpUntil([] {
    PollMachine();
    float x = 0, y = 0, z = 0;
    GetWorkpiecePosition(&x, &y, &z);
    return z == 3.0f;
  }, 3000));

  // The stage stands at 1, 2, 3, so all three axes have to move: Z to 1500, then X to 5000 with Y
  // still at 2000, then Y to -3000.
  prg->Add(new TPrgCode(pcMachinePos, 320, 240, 5.0f, -3.0f, 1.5f));
  prg->Add(new TPrgCode(pcDeleteAll));
  doc->StartRun(false);
  // Each tick: the readout's pace, pending messages, then the replay.
  const bool ended = PumpUntil([&] {
    PollMachine();
    ProcessMessages();
    doc->TimerRun();
    now += 20;
    return !prg->GetIsRun();
  }, 10000);
  ASSERT_TRUE(ended) << "moves heard: " << stage.Moves();
  EXPECT_TRUE(doc->LastRunError().empty()) << doc->LastRunError();
  float x = 0, y = 0, z = 0;
  GetWorkpiecePosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, 5.0f);
  EXPECT_FLOAT_EQ(y, -3.0f);
  EXPECT_FLOAT_EQ(z, 1.5f);
  // One axis at a time, Z first; an X/Y move carries the other axis as it stands.
  EXPECT_EQ(stage.Moves(), "  +1500;0 +5000 +2000;0 +5000 -3000;");
}

}  // namespace
