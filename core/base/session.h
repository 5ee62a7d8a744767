#pragma once
// The core's share of the measuring session: the pen palette with its
// switches and the progress record. The geometry's session reset calls this
// reset; it resets the platform's share in turn.
//
// Main thread only, while no worker thread runs.

// InitSolidPens, ResetProgressRecord, then ResetPlatformSession.
void ResetCoreSession();
