#pragma once
// Operations of the kinds whose protocols this build does not have yet.
// Each reports the kind as not ready (the open operations also refuse the
// axis, so connecting such a kind fails with that report) and does nothing
// else. The kind table binds them until the real operations replace them.

void PendingTextPoll();
bool PendingTextOpen(int axis);
void PendingTextRequest();
bool PendingTextPreset(int axis);

void PendingFramePoll();
void PendingFrameRequest();

void PendingCncPoll();
bool PendingCncOpen(int axis);
void PendingCncRequest();
bool PendingCncPreset(int axis);
