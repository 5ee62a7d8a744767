#include "geometry/base/solidinputs.h"

#include "geometry/base/solid.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"

namespace {
class TSessionInputs : public TSolidInputs {
 public:
  int PointCount() override { return GetInputPointCount(); }
  int TakePoint(float* x, float* y, float* z) override { return PopInputPoint(x, y, z); }
  TSolidGroup& Picked() override { return SolidState().Memory; }
  TMatrix WorkpieceTransform() override { return GetCurrentMatrix(); }
  bool SetWorkpieceTransform(const TMatrix& m) override { return SetCurrentMatrix(m); }
  void ResetAxisZero(int axis) override { ZeroAxisReset(axis); }
};
}  // namespace

TSolidInputs& SessionInputs() {
  // No state of its own: every call reaches the session as it is now.
  static TSessionInputs inputs;
  return inputs;
}
