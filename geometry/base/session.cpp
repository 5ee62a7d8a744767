#include "geometry/base/session.h"

#include <new>

#include "core/session/session.h"

TMeasuringSession& Session() {
  static TMeasuringSession* session = new TMeasuringSession;
  return *session;
}

void ResetSession() {
  // The higher layers' state may point into the measuring state: it goes
  // first.
  ResetLayers();
  TMeasuringSession& s = Session();
  s.~TMeasuringSession();
  new (&s) TMeasuringSession;
  ResetCoreSession();
}

// The parts, reached by the code that declares them.
TSolidState& SolidState() { return Session().Solid; }
TPointQueueState& PointQueueState() { return Session().PointQueue; }
TPositionState& PositionState() { return Session().Position; }
TSplineSettings& SplineSettings() { return Session().Spline; }

int& AxisCursorSwitch = Session().AxisCursorSwitch;
int& ShowNumbersSwitch = Session().ShowNumbersSwitch;
int& AxisLineKind = Session().AxisLineKind;
