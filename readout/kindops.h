#pragma once
// The operations the kind table binds for the serial protocols: text lines
// (textkinds.cpp), binary frames and blocks, and the CNC stages
// (framekinds.cpp). Each reads the readout port, hands the bytes to its
// parser (replyparse.h) and applies the result to the link and the position
// buffer through ApplyReply. Main thread only.
#include <cstddef>

struct TReplyResult;
struct TTextState;

// Axis readings through SetAxisRawValue, the unit to the length-unit
// callback, the pause and ClearInput, the waiting flag, a rejected reply to
// the diagnostics (a few per kind), then the point.
void ApplyReply(const TReplyResult& r, const char* bytes, std::size_t len);
// Writes "<kind>: <why>: <bytes>" for the first replies a kind rejects.
void LogRejectedReply(const char* why, const char* bytes, std::size_t len);
void ResetReplyLog();

// The program-wide counters of the text families.
TTextState& TextProtocolState();
// Start-up state of every protocol's counters, the CNC move and the log.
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
