#include "core/session/session.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/draw/pens.h"
#include "core/base/progress.h"
#include "platform/session/session.h"

void ResetCoreSession() {
  InitSolidPens();
  ResetProgressRecord();
  ResetPlatformSession();
}

namespace {
// Made on first use and never destroyed: the adding objects are built during
// static initialisation, in no fixed order.
struct TLayerResets {
  std::mutex Lock;
  std::vector<void (*)()> Resets;
};
TLayerResets& LayerResets() {
  static TLayerResets* resets = new TLayerResets;
  return *resets;
}
}  // namespace

bool AddLayerReset(void (*reset)()) {
  TLayerResets& r = LayerResets();
  std::lock_guard lock(r.Lock);
  if (reset && std::find(r.Resets.begin(), r.Resets.end(), reset) == r.Resets.end())
    r.Resets.push_back(reset);
  return true;
}

void ResetLayers() {
  std::vector<void (*)()> resets;
  {
    TLayerResets& r = LayerResets();
    std::lock_guard lock(r.Lock);
    resets = r.Resets;
  }
  for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}
