#pragma once
// The operations the kind table binds for the serial protocols: text lines
// (textkinds.cpp), binary frames and blocks, and the CNC stages
// (framekinds.cpp). Each reads the readout port, hands the bytes to its
// parser (replyparse.h) and applies the result to the link and the position
// buffer through ApplyReply. Main thread only.
#include <cstddef>

#include "readout/replyparse.h"
#include "platform/win32/wintypes.h"

// The CNC stage's move between polls.
struct TCncState {
  bool MoveRequested = false;
  int MoveAxis = 0;
  float MoveTarget = 0.0f;
  bool Moving = false;
  DWORD LastActivity = 0;
  bool Started = false;
  // The request's send wait, kept across polls instead of inside one: until
  // the stage starts to answer (or the send time-out passes) the answer
  // clock does not run.
  bool SendWaiting = false;
  DWORD SentAt = 0;
  unsigned long ReceivedAtSend = 0;
};

// The rejected replies logged of the current kind.
struct TReplyLogState {
  int Kind = -1;
  int Count = 0;
};

// The point input of the GIE120001 kinds: its last input byte and the edges
// seen since the last point.
struct TCardPointState {
  uint8_t Last = 0x01;
  int Edges = 0;
};

// The protocol state of one readout link: the text families' counters, the
// CNC stage's move, the log of rejected replies, the card kinds' point input. The component owns one and
// installs it while it works the link (two components never share one);
// without one installed the module's own is used. A connect starts it afresh.
struct TProtocolState {
  TTextState Text;
  TCncState Cnc;
  TReplyLogState Log;
  TCardPointState CardPoint[2];  // kinds 47 and 67
};
TProtocolState& ProtocolState();
// Null installs the module's own again.
void InstallProtocolState(TProtocolState* state);
TProtocolState* InstalledProtocolState();

// Axis readings through SetAxisRawValue, the unit to the length-unit
// callback, the pause and ClearInput, the waiting flag, a rejected reply to
// the diagnostics (a few per kind), then the point.
void ApplyReply(const TReplyResult& r, const char* bytes, std::size_t len);
// Writes "<kind>: <why>: <bytes>" for the first replies a kind rejects.
void LogRejectedReply(const char* why, const char* bytes, std::size_t len);
void ResetReplyLog();

// The text families' counters of the link.
TTextState& TextProtocolState();
// Start-up state of the link's counters, CNC move and log.
void ResetProtocolState();

void TextPoll();
void TextRequest();
bool MuxOpen(int axis);
bool NikonQueryOpen(int axis);
bool NikonStartOpen(int axis);
bool TMarkedPreset(int axis);

void BcdPoll();
void BcdRequest();
void FiberPoll();
void FiberRequest();

void CncLibraryPoll();
bool CncLibraryOpen(int axis);
void CncLibraryRequest();
bool CncLibraryPreset(int axis);

void CncPoll();
bool CncOpen(int axis);
void CncRequest();
bool CncPreset(int axis);

// A move of one axis of the serial CNC stage to target, carried out by a
// later poll of kind 85 while no reply is awaited.
void RequestCncMove(int axis, float target);
bool IsCncMoving();
