#pragma once
// The measuring session: every piece of mutable state the measuring code
// shares (the feature memory, the input points, the units, formats and
// switches, the curve settings, the position buffer) in one object, made
// anew by one call.
//
// Each part's type is declared beside the code that uses it, and the
// system's names (SolidMemory, InputPoints, DefaultLengthUnit, ...) are
// references into this object, so a part's own file never includes this
// header. State of the layers below lives there and is reset through them:
// ResetSession resets the core's state (pens, progress record), which
// resets the platform's (office settings, serial port map, settings folder;
// the dialog service is made). The libraries above the core that cannot be
// called from here (imaging, readout, spc, video) add their own resets to
// the core (AddLayerReset, core/session/session.h); ResetSession runs those
// first.
//
// ResetSession runs on the main thread, at start-up and in test fixtures,
// while no worker thread uses the session: it destroys the old state in
// place. A new piece of measuring state is a new member here, so it cannot
// be left out of the reset.
#include "geometry/base/solid.h"
#include "geometry/base/splinesettings.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"

struct TMeasuringSession {
  TSolidState Solid;            // feature memory, default unit, minimum inputs,
                                // value format, core errors, input angle, hooks
  TPointQueueState PointQueue;  // input points, echo, awaited flags, callback
  TPositionState Position;      // the position buffer and its axes
  TSplineSettings Spline;       // curve method, smoothing, unit area
  int AxisCursorSwitch = 1;     // the views draw the axis cursor
  int ShowNumbersSwitch = 1;    // the views number the features
  int AxisLineKind = 0;         // a measured line gives the X axis (1: Y)
};

// The one session; made on first use and never destroyed, so that objects
// dying during the exit can still reach it.
TMeasuringSession& Session();
// Everything back to the start-up state: the added layer resets run, the
// session is made anew (the same object, so every reference into it stays
// valid), then the core's and the platform's state are reset.
void ResetSession();
