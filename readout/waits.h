#pragma once
// The readout's waits on the main thread. They run the event loop while they
// wait, so the window never waits on a device, and every one of them ends at
// once when the application quits.

// Runs the events that are due; false when the application is quitting.
bool ReadoutPump();
// Runs the event loop for ms; false (at once) when the application quits.
bool ReadoutWait(unsigned ms);
// The application asked to quit while the readout waited (stays set until
// the readout's state is reset).
bool IsReadoutQuitting();
void ResetReadoutQuitting();
