/*
 * Tests the queue of input points at two levels: the buffer class alone, and the session-wide
 * functions around it, which add the beep, the flag for an awaited point and the callback for
 * machine points. A point is queued first, and the callback runs after that with the queue
 * unlocked, so it may pop points or take new ones. The thread tests let workers push while one
 * thread pops, and expect each worker's points in order, with beeps and callbacks delivered on the
 * main thread as it processes messages.
 */
#include "geometry/input/pointqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "geometry/input/posbuf.h"
#include "geometry/base/session.h"
#include "platform/events/events.h"
#include "platform/ui/dialogs.h"

namespace {

// The queue, the echo, the waiting flag and the callback belong to the session and outlive a test,
// so they are reset before and after each one.
class PointQueue : public ::testing::Test {
 protected:
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
  int Beeps() {
    int n = 0;
    for (const auto& c : script->Calls())
      if (c.Kind == TScriptedDialogs::TCall::ckBeep) ++n;
    return n;
  }
  // As a member it is in place before SetUp and until after TearDown, so beeps are recorded
  // throughout instead of sounding.
  TScriptedDialogsScope script;
};

TEST_F(PointQueue, KeepsOrderAcrossGrowth) {
  TPoints3DBuf q;
  // Enough points to make the buffer grow while it holds some; x and y differ for each, so a lost
  // or swapped point shows.
  for (int i = 0; i < 450; ++i) q.Push(TPoint3D(float(i), float(-i), 0.5f));
  EXPECT_EQ(q.GetCount(), 450);
  TPoint3D p;
  for (int i = 0; i < 450; ++i) {
    ASSERT_EQ(q.Pop(p), 1);
    ASSERT_EQ(p.x, float(i));
    ASSERT_EQ(p.y, float(-i));
  }
  p = TPoint3D(9, 9, 9);
  EXPECT_EQ(q.Pop(p), 0);
  EXPECT_EQ(p.x, 9);  // untouched when empty
}

TEST_F(PointQueue, PopAndCancelFollowQueueOrder) {
  PushInputPoint(1, 2, 3);
  PushInputPoint(4, 5, 6);
  PushInputPoint(7, 8, 9);
  CancelLastInputPoint();  // drops (7, 8, 9)
  EXPECT_EQ(GetInputPointCount(), 2);
  float x = 0, y = 0, z = 0;
  EXPECT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, 1); EXPECT_EQ(y, 2); EXPECT_EQ(z, 3);
  EXPECT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, 4); EXPECT_EQ(y, 5); EXPECT_EQ(z, 6);
  x = y = z = -1;
  // An empty queue gives 2 here, while the buffer's own Pop gives 0. Compare with 1 and do not
  // test for non-zero.
  EXPECT_EQ(PopInputPoint(&x, &y, &z), 2);
  EXPECT_EQ(x, -1); EXPECT_EQ(y, -1); EXPECT_EQ(z, -1);
  CancelLastInputPoint();  // empty: nothing
  EXPECT_EQ(GetInputPointCount(), 0);
}

// Valid indexes run from 0, the oldest point, to the count less one. Deleting index 2 of 0, 1, 2,
// 3 leaves 0, 1, 3 in order; any index outside gives 0 and changes nothing.
TEST_F(PointQueue, DeleteByIndex) {
  struct {
    int index, result;
    std::vector<float> left;  // x of the points left
  } cases[] = {
      {0, 1, {1, 2, 3}}, {2, 1, {0, 1, 3}}, {3, 1, {0, 1, 2}},
      {4, 0, {0, 1, 2, 3}}, {100, 0, {0, 1, 2, 3}}, {-1, 0, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    TPoints3DBuf q;
    for (int i = 0; i < 4; ++i) q.Push(TPoint3D(float(i), 0, 0));
    EXPECT_EQ(q.Delete(c.index), c.result) << "index " << c.index;
    ASSERT_EQ(q.GetCount(), int(c.left.size())) << "index " << c.index;
    for (float want : c.left) {
      TPoint3D p;
      q.Pop(p);
      EXPECT_EQ(p.x, want) << "index " << c.index;
    }
  }
}

TEST_F(PointQueue, ClearEmptiesAndQueueStaysUsable) {
  for (int i = 0; i < 300; ++i) PushInputPoint(float(i), 0, 0);
  ClearInputPoints();
  EXPECT_EQ(GetInputPointCount(), 0);
  PushInputPoint(5, 6, 7);
  float x, y, z;
  EXPECT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, 5);
}

TEST_F(PointQueue, EchoBeepsOncePerPushUntilSwitchedOff) {
  EXPECT_EQ(GetSoundEcho(), 1);
  PushInputPoint(0, 0, 0);
  PushInputPoint(1, 0, 0);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(script->LastCall().Flags, 0u);  // the default message beep
  // The setter returns the setting it replaces, so a caller can put it back later.
  EXPECT_EQ(SetSoundEcho(0), 1);
  PushInputPoint(2, 0, 0);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(SetSoundEcho(1), 0);
  PushInputPoint(3, 0, 0);
  EXPECT_EQ(Beeps(), 3);
  // The point pushed while the echo was off is queued like the others.
  EXPECT_EQ(GetInputPointCount(), 4);
}

TEST_F(PointQueue, WaitingForOnePoint) {
  SetSoundEcho(0);
  PushInputPoint(1, 1, 1);  // queued before anyone waits
  EXPECT_FALSE(IsInputPointArrived());
  EXPECT_FALSE(SetWaitingForPoint(true));
  EXPECT_TRUE(IsWaitingForPoint());
  EXPECT_FALSE(IsInputPointArrived());  // the earlier point does not count
  EXPECT_TRUE(PushInputPoint(2, 2, 2));  // reports the awaited flag
  EXPECT_TRUE(IsInputPointArrived());
  // Still waiting until now: the arrival of a point does not end the wait, the caller does.
  EXPECT_TRUE(SetWaitingForPoint(false));
  EXPECT_FALSE(IsWaitingForPoint());
  EXPECT_TRUE(IsInputPointArrived());  // not awaited: counts as arrived
  // Waiting again clears arrived until the next point.
  SetWaitingForPoint(true);
  EXPECT_FALSE(IsInputPointArrived());
  EXPECT_TRUE(PushInputPoint(3, 3, 3));
  EXPECT_TRUE(IsInputPointArrived());
  // Waiting only watches for points and takes none, so all three are still there.
  EXPECT_EQ(GetInputPointCount(), 3);
}

TEST_F(PointQueue, TakeMachinePointWithoutCallbackQueuesWorkpiecePosition) {
  SetAxisRawValue(0, 1.5f);
  SetAxisRawValue(1, -2.0f);
  SetAxisRawValue(2, 3.25f);
  // In a fresh session the workpiece position equals the raw axis values, so they come back
  // unchanged.
  TakeMachinePoint();
  EXPECT_EQ(Beeps(), 1);
  float x, y, z;
  ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, 1.5f); EXPECT_EQ(y, -2.0f); EXPECT_EQ(z, 3.25f);
}

struct TController {
  int calls = 0;
  // Starts at -1, which no count can be, so a callback that never ran is told from one that saw an
  // empty queue.
  int countSeen = -1;
  float x = 0;
};

// Pops one point per call and keeps only its x, which is enough to tell which point it got.
void ForceInput(void* object) {
  auto* c = static_cast<TController*>(object);
  ++c->calls;
  c->countSeen = GetInputPointCount();  // the queue's lock is free here
  float y, z;
  PopInputPoint(&c->x, &y, &z);
}

TEST_F(PointQueue, CallbackRunsAfterPushAndMayUseTheQueue) {
  SetSoundEcho(0);
  TController ctl;
  EXPECT_TRUE(SetPointInputCallback(&ForceInput, &ctl));
  SetAxisRawValue(0, 42.0f);
  PushInputPoint(-1, 0, 0);  // an image point already queued
  TakeMachinePoint();
  EXPECT_EQ(ctl.calls, 1);
  EXPECT_EQ(ctl.countSeen, 2);  // the new point was queued before the call
  EXPECT_EQ(ctl.x, -1);         // FIFO: the callback took the older point
  EXPECT_EQ(GetInputPointCount(), 1);

  // Only TakeMachinePoint calls back; null method and object clear it.
  PushMachinePoint();
  EXPECT_EQ(ctl.calls, 1);
  EXPECT_TRUE(SetPointInputCallback(nullptr, nullptr));
  TakeMachinePoint();
  EXPECT_EQ(ctl.calls, 1);
  // One point left from before, one from PushMachinePoint and one from the last TakeMachinePoint.
  EXPECT_EQ(GetInputPointCount(), 3);
}

TEST_F(PointQueue, CallbackMayTakeAnotherPointAndClearItself) {
  SetSoundEcho(0);
  int depth = 0, calls = 0;
  // The calls nest three deep, each queuing its point before the callback runs. The innermost
  // clears the callback while all three are still running, and each then uses its captured
  // variables again, so clearing must not destroy a callback in progress.
  SetPointInputCallback([&] {
    ++calls;
    if (++depth < 3) TakeMachinePoint();  // re-enters the whole path
    SetPointInputCallback(nullptr);       // replaces itself while running
    --depth;
  });
  TakeMachinePoint();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(GetInputPointCount(), 3);
  // The callback is gone, so the point is queued and the count of calls stays at 3.
  TakeMachinePoint();
  EXPECT_EQ(calls, 3);
}

TEST(PointQueueThreads, ConcurrentPushAndPopLoseNothing) {
  TPoints3DBuf q;
  constexpr int kProducers = 4, kEach = 10000;
  std::atomic<int> done{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < kProducers; ++t)
    producers.emplace_back([&q, &done, t] {
      // x names the producer and y its place in the sequence; both are small enough for a float to
      // hold exactly.
      for (int i = 0; i < kEach; ++i) q.Push(TPoint3D(float(t), float(i), 0));
      ++done;
    });
  std::vector<int> next(kProducers, 0);
  int taken = 0;
  bool ordered = true;
  while (taken < kProducers * kEach) {
    TPoint3D p;
    if (q.Pop(p)) {
      int t = int(p.x);
      // Points of different producers may mix freely, but those of one producer must come out in
      // the order they were pushed.
      if (int(p.y) != next[t]) ordered = false;
      next[t] = int(p.y) + 1;
      ++taken;
    } else if (done == kProducers && q.GetCount() == 0) {
      break;
    }
  }
  for (auto& th : producers) th.join();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(taken, kProducers * kEach);
  EXPECT_EQ(q.GetCount(), 0);
}

TEST(PointQueueThreads, LockHoldsOffOtherThreads) {
  TPoints3DBuf q;
  std::atomic<bool> pushed{false};
  q.Lock();
  std::thread t([&] {
    q.Push(TPoint3D(1, 2, 3));
    pushed = true;
  });
  // Gives the thread time to reach Push, which has to wait there for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pushed.load());
  // Must come before the join, as the thread cannot finish while the lock is held.
  q.Unlock();
  t.join();
  EXPECT_TRUE(pushed.load());
  EXPECT_EQ(q.GetCount(), 1);
}

// The readout and capture threads push points; the dialog service and the
// point callback belong to the main thread.
class InputPointThreads : public ::testing::Test {
 protected:
  // Records on which thread each beep arrives.
  class TBeepThreads : public TScriptedDialogs {
   public:
    void Beep(unsigned type) override {
      // Atomic because the count is meant for calls from other threads.
      if (!IsMainThread()) ++OffMain;
      TScriptedDialogs::Beep(type);
    }
    std::atomic<int> OffMain{0};
  };
  void SetUp() override {
    auto service = std::make_unique<TBeepThreads>();
    // The dialog service takes ownership in the next line; the plain pointer stays good until
    // TearDown puts the previous service back.
    beeps = service.get();
    previous = SetDialogService(std::move(service));
    ResetSession();
  }
  void TearDown() override {
    // Reset while the recording service is still installed, and only then restore the previous
    // one.
    ResetSession();
    SetDialogService(std::move(previous));
  }
  int Beeps() const {
    int n = 0;
    for (const auto& c : beeps->Calls())
      if (c.Kind == TScriptedDialogs::TCall::ckBeep) ++n;
    return n;
  }
  TBeepThreads* beeps = nullptr;
  std::unique_ptr<TDialogService> previous;
};

TEST_F(InputPointThreads, WorkersPushWhileTheMainThreadPops) {
  constexpr int kWorkers = 4, kEach = 400, kMachineEvery = 40;
  constexpr int kMachine = kEach / kMachineEvery;
  // 4 * (400 + 10) = 1640 points, each with a beep; the 40 machine points among them also run the
  // callback.
  constexpr int kTotal = kWorkers * (kEach + kMachine);
  int callbacks = 0;
  int callbacksOffMain = 0;
  // Counts by thread, so a callback run on a worker fails the test instead of passing unnoticed.
  SetPointInputCallback([&] { ++(IsMainThread() ? callbacks : callbacksOffMain); });
  SetWaitingForPoint(true);
  std::vector<std::thread> workers;
  for (int t = 0; t < kWorkers; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // x tells the worker (machine points are at the origin), y the order.
        PushInputPoint(float(t + 1), float(i), 0);
        if (i % kMachineEvery == 0) TakeMachinePoint();
      }
    });
  // One entry more than there are workers, as x runs from 1; entry 0 belongs to the machine points
  // and is not used.
  std::vector<int> next(kWorkers + 1, 0);
  int taken = 0, machine = 0;
  bool ordered = true;
  // Keeps a lost point or a missing callback from hanging the test; the checks at the end then
  // report it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (taken < kTotal && std::chrono::steady_clock::now() < deadline) {
    float x, y, z;
    if (PopInputPoint(&x, &y, &z) != 1) {
      // Beeps and callbacks raised by the workers wait for the main thread, and are delivered here
      // whenever the queue is empty.
      ProcessMessages();
      continue;
    }
    ++taken;
    const int t = int(x);
    if (t == 0) {
      ++machine;
      continue;
    }
    if (int(y) != next[t]) ordered = false;
    next[t] = int(y) + 1;
  }
  // After the join no worker can add anything, so the loop below has a fixed amount left to
  // deliver.
  for (auto& w : workers) w.join();
  // The queued beeps and callbacks run when the main loop next runs.
  while ((Beeps() < kTotal || callbacks < kWorkers * kMachine) &&
         std::chrono::steady_clock::now() < deadline)
    ProcessMessages();
  EXPECT_EQ(taken, kTotal);
  EXPECT_EQ(machine, kWorkers * kMachine);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_TRUE(IsInputPointArrived());
  EXPECT_EQ(Beeps(), kTotal);
  EXPECT_EQ(beeps->OffMain.load(), 0);
  EXPECT_EQ(callbacks, kWorkers * kMachine);
  EXPECT_EQ(callbacksOffMain, 0);
}

}  // namespace
