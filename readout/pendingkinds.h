#pragma once
// Operations of the kinds whose devices this build does not have yet (the
// counter cards and the USB scale).
// Each reports the kind as not ready (the open operations also refuse the
// axis, so connecting such a kind fails with that report) and does nothing
// else. The kind table binds them until the real operations replace them.

void PendingCardPoll();
bool PendingCardOpen(int axis);
void PendingCardRequest();
bool PendingCardPreset(int axis);
// The foot switch read from the counter card.
void PendingCardFootSwitch();

void PendingUsbPoll();
bool PendingUsbOpen(int axis);
