#pragma once
// The point input queue: every measured point, from the image tools or the
// readout, reaches the features through InputPoints, first in first out.
// Beside it live the echo beep, the point-input callback and the two flags
// with which macro replay waits for one point.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/base/arrays.h"
#include "core/maths/point.h"

// A FIFO of 3D points, oldest first. Every operation holds the queue's own
// lock while it reads or changes the array, and only then. Made and
// destroyed inline: the session that holds the queue (geometry/base/
// session.cpp) makes it from this header alone and so calls nothing back
// in pointqueue.cpp, which reaches the queue through the session.
class TPoints3DBuf {
 public:
  TPoints3DBuf() : FPoints(new TMapArr<TPoint3D>(200, 0, 200, false)) {}
  ~TPoints3DBuf() {
    delete FPoints;
    FPoints = nullptr;
  }
  TPoints3DBuf(const TPoints3DBuf&) = delete;
  TPoints3DBuf& operator=(const TPoints3DBuf&) = delete;

  // The busy flag. The operations below take it themselves; a caller holding
  // it must not call them.
  void Lock();
  void Unlock();

  int GetCount();
  void Push(const TPoint3D& p);
  // 1 and the oldest point removed into out; 0 (out unchanged) when empty.
  int Pop(TPoint3D& out);
  // 1 when element i existed and was deleted, else 0.
  int Delete(int i);
  // Removes the newest point; false when the queue was empty.
  bool DeleteLast();
  void Clear();

 private:
  void Compact();  // drops the popped slots; lock held by the caller

  std::mutex FBusy;
  TMapArr<TPoint3D>* FPoints;  // the oldest live point is slot FHead
  int FHead = 0;
};

extern TPoints3DBuf& InputPoints;  // in the measuring session

// Called after each machine point is queued, with its object.
using TPointInputMethod = void (*)(void* object);
using TPointInputClosure = std::function<void()>;

// The state of the queue, one part of the measuring session
// (geometry/session.h), which makes it anew on reset.
struct TPointQueueState {
  TPoints3DBuf Points;
  // Flags that a worker's push may read; atomics for that.
  std::atomic<int> SoundEcho{1};
  std::atomic<bool> PointAwaited{false};
  std::atomic<bool> PointArrived{false};
  std::mutex CallbackGuard;  // guards only the copy in and out of the closure
  TPointInputClosure PointInputCallback;
};
TPointQueueState& PointQueueState();

int GetInputPointCount();
void ClearInputPoints();
// Returns the point-awaited flag. Any thread; the echo beep is given on the
// main thread (queued there when a worker pushes).
bool PushInputPoint(float x, float y, float z);
// 1 and the oldest point, or 2 (outputs unchanged) when the queue is empty.
int PopInputPoint(float* x, float* y, float* z);
void CancelLastInputPoint();

int GetSoundEcho();
int SetSoundEcho(int on);  // returns the previous value

// awaited = true clears the arrived flag; false sets it. Returns the old awaited flag.
bool SetWaitingForPoint(bool awaited);
bool IsWaitingForPoint();
bool IsInputPointArrived();

// Null method (or an empty closure) clears the callback. Always true.
bool SetPointInputCallback(TPointInputMethod method, void* object);
bool SetPointInputCallback(TPointInputClosure closure);

// Queues the current workpiece position.
void PushMachinePoint();
// PushMachinePoint, then the callback (outside the queue's lock, so the
// callback may use the queue). Any thread: the callback runs on the main
// thread, at once there and queued to it from a worker.
void TakeMachinePoint();

// Back to the start-up state: empty queue, echo on, no callback, nothing
// awaited or arrived.
void ResetInputPointState();
