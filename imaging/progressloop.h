#pragma once
// A loop's progress: Begin at construction, Step(i) before unit i (false
// once cancelled), and at the end, when every unit was done, one last step
// with the full count so the display reaches its end; End always.
#include "core/base/progress.h"

class TProgressLoop {
 public:
  TProgressLoop(const char* name, int count) : FCount(count) { ProgressBegin(name, count, 0); }
  ~TProgressLoop() {
    if (!FCancelled) ProgressStep(FCount, nullptr);
    ProgressEnd();
  }
  TProgressLoop(const TProgressLoop&) = delete;
  TProgressLoop& operator=(const TProgressLoop&) = delete;

  bool Step(int i) {
    if (FCancelled) return false;
    if (!ProgressStep(i, nullptr)) FCancelled = true;
    return !FCancelled;
  }
  bool Cancelled() const { return FCancelled; }

 private:
  int FCount;
  bool FCancelled = false;
};

// Progress switched off while it lives, restored afterwards.
class TProgressOff {
 public:
  TProgressOff() : FWas(ProgressEnable(false)) {}
  ~TProgressOff() { ProgressEnable(FWas); }
  TProgressOff(const TProgressOff&) = delete;
  TProgressOff& operator=(const TProgressOff&) = delete;

 private:
  bool FWas;
};
