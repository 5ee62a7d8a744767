/*
 * Connects Qt's event loop to timers, an idle hook and worker threads that need calls run in the
 * main thread. A worker's Synchronize queues a request and sleeps; the main thread runs it through
 * CheckSynchronize, reached from its event loop or from WaitFor, and wakes the worker. One mutex
 * and one condition variable cover the request queue, the Done flags and the end of threads, so
 * waiters recheck their own condition after each wake-up.
 */
#include "platform/events/events.h"

#include <QAbstractEventDispatcher>
#include <algorithm>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// Set during static initialisation, which runs in the main thread; used
// only while no application object exists.
const std::thread::id gMainThreadId = std::this_thread::get_id();

// Lives on the stack of the thread that waits in Synchronize; the queue holds only a pointer to
// it.
struct TSyncRequest {
  std::function<void()> Method;
  bool Done = false;
  std::exception_ptr Error;
};

// One lock and condition for all synchronize traffic: queued requests,
// finished requests and finished threads.
std::mutex gSyncMutex;
std::condition_variable gSyncCv;
std::deque<TSyncRequest*> gSyncQueue;

struct TIdleState {
  TIdleHandler Handler;
  QPointer<QAbstractEventDispatcher> Dispatcher;
  QMetaObject::Connection Connection;
  bool Running = false;
};
TIdleState& Idle() {
  static TIdleState s;
  return s;
}

void OnAboutToBlock() {
  TIdleState& s = Idle();
  if (s.Running || !s.Handler) return;
  TIdleHandler handler = s.Handler;  // the handler may replace itself
  bool done = true;
  s.Running = true;
  handler(done);
  s.Running = false;
  // Waking the dispatcher makes the loop go round once more and reach aboutToBlock again, which
  // calls the handler again.
  if (!done && s.Dispatcher) s.Dispatcher->wakeUp();
}

}  // namespace

// ---- TTimer ----

TTimer::TTimer(TComponent* owner)
    : TComponent(owner), FTimer(new QTimer), FAlive(std::make_shared<bool>(true)) {
  FTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(FTimer, &QTimer::timeout, [this] { Fire(); });
  Update();
}

TTimer::~TTimer() {
  *FAlive = false;
  FTimer->stop();
  // FFiring counts the Fire calls still on the stack, which can be more than one when a handler
  // runs a nested loop.
  if (FFiring > 0) {
    // Deleted from its own handler: the QTimer is still delivering.
    QObject::disconnect(FTimer, nullptr, nullptr, nullptr);
    FTimer->deleteLater();
  } else {
    delete FTimer;
  }
}

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  Update();
}

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Update();
}

void TTimer::Update() {
  // Starting a running QTimer restarts its countdown; the cap keeps the unsigned interval within
  // the int that start takes.
  if (FEnabled && FInterval > 0) FTimer->start(static_cast<int>(std::min(FInterval, 0x7FFFFFFFu)));
  else FTimer->stop();
}

void TTimer::Fire() {
  if (!OnTimer) return;
  std::shared_ptr<bool> alive = FAlive;
  std::function<void()> handler = OnTimer;  // outlives a delete of this timer
  ++FFiring;
  handler();
  // After a delete in the handler only the local copy of the flag may be read, as FFiring is gone
  // with the timer.
  if (*alive) --FFiring;
}

// ---- main-thread services ----

bool IsMainThread() {
  if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == gMainThreadId;
}

bool QueueToMainThread(std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !call) return false;
  QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
  return true;
}

void ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

TIdleHandler SetIdleHandler(TIdleHandler handler) {
  TIdleState& s = Idle();
  TIdleHandler old = std::move(s.Handler);
  s.Handler = std::move(handler);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app->thread());
    // Connected once per dispatcher, so replacing the handler does not add a second call. Without
    // an application object the handler is only stored, and a later call makes the connection.
    if (d && d != s.Dispatcher) {
      QObject::disconnect(s.Connection);
      s.Dispatcher = d;
      s.Connection = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &OnAboutToBlock);
    }
  }
  return old;
}

bool CheckSynchronize() {
  if (!IsMainThread()) return false;
  bool any = false;
  for (;;) {
    TSyncRequest* r = nullptr;
    {
      // Held only to take one request, so the method runs unlocked and other threads can queue
      // more meanwhile.
      std::lock_guard<std::mutex> lock(gSyncMutex);
      if (gSyncQueue.empty()) break;
      r = gSyncQueue.front();
      gSyncQueue.pop_front();
    }
    try {
      r->Method();
    } catch (...) {
      // Kept for the waiting thread, which rethrows it in Synchronize.
      r->Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(gSyncMutex);
      r->Done = true;  // r belongs to the waiting thread from here on
    }
    gSyncCv.notify_all();
    any = true;
  }
  return any;
}

// ---- TThread ----

TThread::~TThread() {
  if (FThread.joinable()) {
    // Only sets a flag, so the wait below lasts until Execute returns; destroying a joinable
    // std::thread would end the program.
    Terminate();
    WaitFor();
  }
}

void TThread::Start() {
  // FStarted is never reset, so a thread object runs once.
  if (FStarted) return;
  FStarted = true;
  FThread = std::thread(&TThread::Run, this);
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    FFatal = std::current_exception();
  }
  {
    // Setting the flag under the lock keeps WaitFor from missing the wake-up between its test and
    // its wait.
    std::lock_guard<std::mutex> lock(gSyncMutex);
    FFinished = true;
  }
  gSyncCv.notify_all();
}

bool TThread::Finished() const {
  std::lock_guard<std::mutex> lock(gSyncMutex);
  return FFinished;
}

int TThread::WaitFor() {
  // A thread calling this on itself gets the current ReturnValue, since it could not join itself.
  if (!FThread.joinable() || FThread.get_id() == std::this_thread::get_id()) return ReturnValue;
  const bool serve = IsMainThread();
  {
    std::unique_lock<std::mutex> lock(gSyncMutex);
    while (!FFinished) {
      if (serve && !gSyncQueue.empty()) {
        // CheckSynchronize takes the same mutex, which is not recursive.
        lock.unlock();
        CheckSynchronize();
        lock.lock();
        continue;
      }
      gSyncCv.wait(lock);
    }
  }
  FThread.join();
  return ReturnValue;
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (!method) return;
  if (IsMainThread()) {
    method();
    return;
  }
  TSyncRequest request;
  request.Method = method;
  {
    std::lock_guard<std::mutex> lock(gSyncMutex);
    gSyncQueue.push_back(&request);
  }
  // Both routes are signalled because the main thread may be in either place; the later one finds
  // the queue empty and does nothing.
  gSyncCv.notify_all();  // a main thread inside WaitFor
  QueueToMainThread([] { CheckSynchronize(); });  // a main thread in its loop
  {
    std::unique_lock<std::mutex> lock(gSyncMutex);
    // Returning earlier would destroy request while the main thread may still use it.
    gSyncCv.wait(lock, [&] { return request.Done; });
  }
  if (request.Error) std::rethrow_exception(request.Error);
}
