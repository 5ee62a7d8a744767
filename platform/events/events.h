#pragma once
// Event-loop services over Qt: timers, calls queued to the main thread,
// threads with Synchronize, ProcessMessages and the idle hook.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "platform/component/component.h"

class QTimer;

// The class library's timer: fires OnTimer every Interval ms while Enabled
// (and Interval is not 0). Runs in the main thread's loop. A handler may
// delete its own timer.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;

  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

  std::function<void()> OnTimer;

 private:
  void Update();
  void Fire();

  QTimer* FTimer;
  unsigned FInterval = 1000;
  bool FEnabled = true;
  int FFiring = 0;
  std::shared_ptr<bool> FAlive;
};

// Runs the call later in the main thread's event loop, from any thread.
// False when there is no application object to run it.
bool QueueToMainThread(std::function<void()> call);

// Processes the pending events once (Application->ProcessMessages).
void ProcessMessages();

// Called when the main loop has nothing left to do, with done = true; a
// handler that sets done = false is called again at once while the loop
// stays idle (the class library's OnIdle). Not re-entered from a nested loop
// the handler runs. Empty removes it. Returns the previous handler.
using TIdleHandler = std::function<void(bool& done)>;
TIdleHandler SetIdleHandler(TIdleHandler handler);

bool IsMainThread();

// Runs the calls that threads have handed to Synchronize; main thread only.
// True when one ran.
bool CheckSynchronize();

// A thread in the manner of the class library: created suspended, started
// by Start (or Resume), runs Execute once. Synchronize runs a call in the
// main thread and waits for it; WaitFor, when called in the main thread,
// serves those calls while it waits, so a thread that synchronizes while
// the main thread waits for it cannot deadlock.
// A derived class whose Execute uses its own members must stop the thread
// (Terminate, WaitFor) in its destructor; the base destructor does the same
// only as a last resort, when those members are already gone.
class TThread {
 public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Resume() { Start(); }
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  bool Finished() const;
  // Waits until Execute has returned; gives ReturnValue. At once when the
  // thread never started.
  int WaitFor();
  // An exception that escaped Execute (the thread ends; nothing is thrown).
  std::exception_ptr FatalException() const { return FFatal; }

  // Runs method in the main thread and returns when it has run; an
  // exception it throws is thrown again here. In the main thread it runs
  // at once. The main thread serves it from its event loop or from WaitFor
  // (without an application object only from WaitFor).
  void Synchronize(const std::function<void()>& method);

 protected:
  virtual void Execute() = 0;
  int ReturnValue = 0;

 private:
  void Run();

  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  bool FStarted = false;
  bool FFinished = false;  // guarded by the synchronize lock
  std::exception_ptr FFatal;
};
