/*
 * Exercises timers, calls queued to the main thread, worker threads and the idle handler against a
 * real Qt event loop. Most tests set up a handler, run a bounded loop until the handler quits it,
 * and then check counters the handler changed. The time limit turns a missing event into a failed
 * check instead of a hang. Work handed over by a worker runs when the main thread serves it,
 * through its loop, ProcessMessages or WaitFor.
 */
#include "platform/events/events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Runs the main loop until quit() or the time limit; false on the limit.
class TBoundedLoop {
 public:
  // FLoop is the timer's context object, so a limit that has not yet expired is dropped when the
  // loop is destroyed and cannot touch a dead object.
  explicit TBoundedLoop(int limitMs = 5000) {
    QTimer::singleShot(limitMs, &FLoop, [this] {
      FTimedOut = true;
      FLoop.quit();
    });
  }
  bool Run() {
    FLoop.exec();
    return !FTimedOut;
  }
  // Works on a running loop; a quit made before Run is forgotten when exec starts.
  void Quit() { FLoop.quit(); }

 private:
  QEventLoop FLoop;
  bool FTimedOut = false;
};

class TCountingThread : public TThread {
 public:
  explicit TCountingThread(int calls) : FCalls(calls) {}
  // The thread must end here, while the counters and FCalls that Execute uses still exist. WaitFor
  // also serves a Synchronize call in progress, so the worker is not left blocked.
  ~TCountingThread() override {
    Terminate();
    WaitFor();
  }
  int MainThreadCalls = 0;  // touched only in the main thread
  std::atomic<int> WrongThread{0};

 protected:
  void Execute() override {
    for (int i = 0; i < FCalls && !Terminated(); ++i)
      Synchronize([this] {
        if (!IsMainThread()) ++WrongThread;
        ++MainThreadCalls;
      });
    ReturnValue = 7;
  }

 private:
  int FCalls;
};

class TIdleScope {
 public:
  // Keeps the previous handler and puts it back at scope end. Handlers capture locals by
  // reference, so those locals are declared before the scope object and outlive it.
  explicit TIdleScope(TIdleHandler h) : FOld(SetIdleHandler(std::move(h))) {}
  ~TIdleScope() { SetIdleHandler(std::move(FOld)); }

 private:
  TIdleHandler FOld;
};

}  // namespace

TEST(Timer, FiresRepeatedlyWhileEnabled) {
  TTimer timer;
  timer.SetInterval(5);
  TBoundedLoop loop;
  int ticks = 0;
  timer.OnTimer = [&] {
    if (++ticks == 3) loop.Quit();
  };
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ(ticks, 3);
}

TEST(Timer, SilentWhenDisabledZeroIntervalOrNoHandler) {
  // Each timer lacks exactly one condition for firing, so a tick points to the check that failed.
  TTimer disabled, zero, noHandler;
  int fired = 0;
  disabled.SetInterval(1);
  disabled.SetEnabled(false);
  disabled.OnTimer = [&] { ++fired; };
  zero.SetInterval(0);
  zero.OnTimer = [&] { ++fired; };
  noHandler.SetInterval(1);
  TBoundedLoop loop(60);
  EXPECT_FALSE(loop.Run());  // runs to its limit
  EXPECT_EQ(fired, 0);

  // Enabled again, it fires.
  disabled.SetEnabled(true);
  TBoundedLoop again;
  disabled.OnTimer = [&] { ++fired; again.Quit(); };
  ASSERT_TRUE(again.Run());
  EXPECT_EQ(fired, 1);
}

TEST(Timer, HandlerMayDeleteItsOwnTimer) {
  TComponent owner(nullptr);
  auto* timer = new TTimer(&owner);
  timer->SetInterval(1);
  int fired = 0;
  TBoundedLoop loop;
  timer->OnTimer = [&, timer] {
    ++fired;
    delete timer;
    loop.Quit();
  };
  ASSERT_TRUE(loop.Run());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(owner.ComponentCount(), 0);
  TBoundedLoop after(30);
  // A timer that survived its deletion would tick again within these 30 ms.
  after.Run();
  EXPECT_EQ(fired, 1);
}

TEST(MainThread, QueuedCallsRunLaterInTheMainThread) {
  ASSERT_TRUE(IsMainThread());
  TBoundedLoop loop;
  bool ranInMain = false;
  int order = 0, queuedAt = -1;
  std::thread worker([&] {
    EXPECT_FALSE(IsMainThread());
    QueueToMainThread([&] {
      ranInMain = IsMainThread();
      queuedAt = order++;
      loop.Quit();
    });
  });
  // Joining before the loop runs would deadlock if QueueToMainThread waited for its call to
  // finish.
  worker.join();
  EXPECT_EQ(queuedAt, -1);  // not yet: it waits for the loop
  // Moves order from 0 to 1, so a call run later in the loop records 1, while one run at once
  // would have recorded 0.
  ++order;
  ASSERT_TRUE(loop.Run());
  EXPECT_TRUE(ranInMain);
  EXPECT_EQ(queuedAt, 1);
}

TEST(MainThread, ProcessMessagesRunsWhatIsPending) {
  bool ran = false;
  QueueToMainThread([&] { ran = true; });
  EXPECT_FALSE(ran);
  ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST(Thread, SynchronizeWhileMainWaitsInWaitFor) {
  TCountingThread t(200);
  t.Start();
  EXPECT_EQ(t.WaitFor(), 7);  // serves the 200 calls meanwhile
  EXPECT_EQ(t.MainThreadCalls, 200);
  EXPECT_EQ(t.WrongThread, 0);
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, SynchronizeThroughTheEventLoop) {
  TCountingThread t(50);
  TBoundedLoop loop;
  TTimer poll;
  poll.SetInterval(1);
  poll.OnTimer = [&] {
    if (t.Finished()) loop.Quit();
  };
  t.Start();
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ(t.MainThreadCalls, 50);
  EXPECT_EQ(t.WaitFor(), 7);
}

TEST(Thread, TerminateStopsALoopingThread) {
  class TLoop : public TThread {
   public:
    ~TLoop() override {
      Terminate();
      WaitFor();
    }
    std::atomic<int> Rounds{0};

   protected:
    void Execute() override {
      while (!Terminated()) {
        ++Rounds;
        std::this_thread::yield();
      }
    }
  } t;
  EXPECT_EQ(t.WaitFor(), 0);  // not started: returns at once
  // The wait after the start makes sure that Terminate meets a loop already turning, not a thread
  // that has yet to begin.
  t.Start();
  while (t.Rounds == 0) std::this_thread::yield();
  t.Terminate();
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, ExceptionsReachTheirCaller) {
  class TFailing : public TThread {
   public:
    ~TFailing() override { WaitFor(); }
    bool CaughtFromSynchronize = false;

   protected:
    // The first exception is thrown in the main thread and comes back out of Synchronize in the
    // worker. The second leaves Execute and is kept for FatalException, so WaitFor itself does not
    // throw.
    void Execute() override {
      try {
        Synchronize([] { throw std::runtime_error("in main"); });
      } catch (const std::runtime_error&) {
        CaughtFromSynchronize = true;
      }
      throw std::logic_error("escaped Execute");
    }
  } t;
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(t.CaughtFromSynchronize);
  ASSERT_TRUE(t.FatalException());
  EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::logic_error);
}

TEST(Idle, CalledWhenTheLoopIsIdleAgainWhileNotDone) {
  TBoundedLoop loop;
  int calls = 0;
  TIdleScope idle([&](bool& done) {
    done = ++calls >= 100;  // keeps asking until the 100th call
    if (done) loop.Quit();
  });
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ(calls, 100);
}

TEST(Idle, DoneHandlerWaitsForTheNextEvent) {
  int calls = 0;
  TIdleScope idle([&](bool& done) {
    ++calls;
    done = true;
  });
  TBoundedLoop loop(100);
  loop.Run();
  // Only the few wake-ups of the limit timer, no busy loop.
  EXPECT_GE(calls, 1);
  // The bound is loose because the number of wake-ups varies; a busy loop would pass 20 long
  // before 100 ms are over.
  EXPECT_LT(calls, 20);
}

TEST(Idle, NotReenteredFromANestedLoop) {
  int depth = 0, maxDepth = 0, calls = 0;
  TBoundedLoop outer;
  TIdleScope idle([&](bool&) {
    ++calls;
    maxDepth = std::max(maxDepth, ++depth);
    // The first call stays inside the handler for 30 ms while the nested loop runs. A re-entered
    // handler would raise depth to 2, which maxDepth records even after depth has fallen again.
    if (calls == 1) {
      TBoundedLoop nested(30);  // a modal loop run by the handler
      nested.Run();
    } else {
      outer.Quit();
    }
    --depth;
  });
  ASSERT_TRUE(outer.Run());
  EXPECT_EQ(maxDepth, 1);
}
