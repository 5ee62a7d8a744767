#pragma once
// The core's share of the measuring session: the pen palette with its
// switches and the progress record. The geometry's session reset calls this
// reset; it resets the platform's share in turn.
//
// The libraries above the core (imaging, readout, spc, video) hold state of
// their own that the one session reset must reach, but no lower layer may
// call them. Each file of theirs that holds such state adds its reset here
// instead (its layer reset is the set of those), and the geometry's session
// reset runs them first.
//
// Main thread only, while no worker thread runs.

// InitSolidPens, ResetProgressRecord, then ResetPlatformSession.
void ResetCoreSession();

// Adds the reset of a higher library's piece of state; adding the same one
// again does nothing. Called from a namespace-scope object in the file that
// holds the piece, so the reset is added in every program that links the
// file (a file of a static library that nothing uses is not linked, and
// neither is its state). Returns true.
bool AddLayerReset(void (*reset)());
// Runs the added layer resets, the last added first.
void ResetLayers();
