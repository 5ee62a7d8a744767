#pragma once
// TAutoCalibration: the pixel calibrations the measuring controller starts.
// The automatic one collects, for several machine positions, the pixel
// centre of one circular target clicked on the live video and the machine
// position, and builds the measuring tables from them; the grid ones count
// the dot or circle grid shown in the measuring view. A calibration that is
// refused says why and leaves the tables in force as they were. Its state:
// the positions collected and the reason of the last refusal.
#include <string>

#include "imaging/imgtabs.h"

class TDocToolContext;
class TLiveTools;

class TAutoCalibration {
 public:
  // pointNo: how many positions make a calibration (read at each click).
  TAutoCalibration(TDocToolContext& context, TLiveTools& live, const int& pointNo);

  // The calibration tool was chosen: no positions yet.
  void Begin();
  // A click on the target at video pixel (x, y), after the machine was read:
  // the positions held; -1 when no machine point was queued or the target
  // was not found (the position is not taken).
  int ICorrectAuto(int x, int y);
  // Builds the tables from the positions held; refuses (message, tables
  // unchanged) positions that do not span both axes. 1 either way.
  int ICorrectAutoCount();
  int ICorrectAutoCancel();
  // Grid calibration from the dot or circle grid shown in the measuring
  // view: the result of RestoreImage, 0 when the grid-size dialog was
  // cancelled or the grid refused.
  int CorrectVideo();
  int CorrectVideoCircle();

  TTabPoses& Positions() { return FTabPoses; }
  // Why the last calibration refused a click, its positions or its picture.
  const std::string& LastError() const { return FError; }

 private:
  int CorrectGrid(bool circles);
  void DrawCalibrationLabels();
  bool CalibrationSpansBothAxes() const;
  void End();
  // Shows the reason of a refusal (after every progress box is gone).
  void Refuse(const std::string& why);

  TDocToolContext& FContext;
  TLiveTools& FLive;
  const int& FPointNo;
  TTabPoses FTabPoses;
  std::string FError;
};
