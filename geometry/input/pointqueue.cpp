#include "geometry/input/pointqueue.h"

#include <atomic>

#include "geometry/input/posbuf.h"
#include "platform/events/events.h"
#include "platform/ui/dialogs.h"

void TPoints3DBuf::Lock() { FBusy.lock(); }
void TPoints3DBuf::Unlock() { FBusy.unlock(); }

int TPoints3DBuf::GetCount() {
  std::lock_guard<std::mutex> hold(FBusy);
  return FPoints->GetCount() - FHead;
}

void TPoints3DBuf::Push(const TPoint3D& p) {
  std::lock_guard<std::mutex> hold(FBusy);
  FPoints->Add(p);
}

int TPoints3DBuf::Pop(TPoint3D& out) {
  std::lock_guard<std::mutex> hold(FBusy);
  const int total = FPoints->GetCount();
  if (total - FHead < 1) return 0;
  out = FPoints->GetItems()[FHead++];
  // Popped slots are dropped in one shift once they are half the array, so
  // taking every point of a long queue stays linear.
  if (FHead * 2 >= total) Compact();
  return 1;
}

int TPoints3DBuf::Delete(int i) {
  std::lock_guard<std::mutex> hold(FBusy);
  if (i < 0 || i >= FPoints->GetCount() - FHead) return 0;
  return FPoints->Delete(FPoints->GetBase() + FHead + i) >= 0 ? 1 : 0;
}

bool TPoints3DBuf::DeleteLast() {
  std::lock_guard<std::mutex> hold(FBusy);
  const int n = FPoints->GetCount();
  if (n - FHead < 1) return false;
  FPoints->Delete(FPoints->GetBase() + n - 1);
  return true;
}

void TPoints3DBuf::Clear() {
  std::lock_guard<std::mutex> hold(FBusy);
  FPoints->Clear();
  FHead = 0;
}

void TPoints3DBuf::Compact() {
  const int total = FPoints->GetCount();
  TPoint3D* items = FPoints->GetItems();
  const int live = total - FHead;
  for (int k = 0; k < live; ++k) items[k] = items[FHead + k];
  // Deleting from the end shifts nothing.
  for (int k = total - 1; k >= live; --k) FPoints->Delete(FPoints->GetBase() + k);
  FHead = 0;
}

TPoints3DBuf& InputPoints = PointQueueState().Points;

namespace {
TPointQueueState& Q() { return PointQueueState(); }

void EchoBeep() {
  if (!MessageBeep(0)) MessageBeep(0xFFFFFFFFu);
}

// The dialog service and the callbacks belong to the main thread: a call
// from a worker is queued to it. Without an application object there is no
// loop to queue to; the beep is then left out and the callback runs in the
// calling thread, as it must not be lost.
void OnMainThread(std::function<void()> call, bool runHereWithoutLoop) {
  if (IsMainThread()) {
    call();
    return;
  }
  if (!QueueToMainThread(call) && runHereWithoutLoop) call();
}

TPointInputClosure CurrentCallback() {
  std::lock_guard<std::mutex> hold(Q().CallbackGuard);
  return Q().PointInputCallback;
}
}  // namespace

int GetInputPointCount() { return InputPoints.GetCount(); }

void ClearInputPoints() { InputPoints.Clear(); }

bool PushInputPoint(float x, float y, float z) {
  if (Q().SoundEcho.load() != 0) OnMainThread(EchoBeep, false);
  InputPoints.Push(TPoint3D(x, y, z));
  const bool awaited = Q().PointAwaited.load();
  if (awaited) Q().PointArrived.store(true);
  return awaited;
}

int PopInputPoint(float* x, float* y, float* z) {
  // One locked Pop: an empty queue and a taken point cannot interleave with
  // another caller's pop.
  TPoint3D p(0, 0, 0);
  if (!InputPoints.Pop(p)) return 2;
  *x = p.x;
  *y = p.y;
  *z = p.z;
  return 1;
}

void CancelLastInputPoint() { InputPoints.DeleteLast(); }

int GetSoundEcho() { return Q().SoundEcho.load(); }

int SetSoundEcho(int on) { return Q().SoundEcho.exchange(on); }

bool SetWaitingForPoint(bool awaited) {
  const bool old = Q().PointAwaited.exchange(awaited);
  Q().PointArrived.store(!awaited);
  return old;
}

bool IsWaitingForPoint() { return Q().PointAwaited.load(); }

bool IsInputPointArrived() { return Q().PointArrived.load(); }

bool SetPointInputCallback(TPointInputMethod method, void* object) {
  if (!method) return SetPointInputCallback(TPointInputClosure());
  return SetPointInputCallback([method, object] { method(object); });
}

bool SetPointInputCallback(TPointInputClosure closure) {
  std::lock_guard<std::mutex> hold(Q().CallbackGuard);
  Q().PointInputCallback = std::move(closure);
  return true;
}

void PushMachinePoint() {
  float x = 0, y = 0, z = 0;
  GetWorkpiecePosition(&x, &y, &z);
  PushInputPoint(x, y, z);
}

void TakeMachinePoint() {
  PushMachinePoint();
  // A copy: the callback may replace or clear itself while it runs.
  if (TPointInputClosure callback = CurrentCallback()) OnMainThread(std::move(callback), true);
}

void ResetInputPointState() {
  ClearInputPoints();
  Q().SoundEcho.store(1);
  Q().PointAwaited.store(false);
  Q().PointArrived.store(false);
  SetPointInputCallback(TPointInputClosure());
}
