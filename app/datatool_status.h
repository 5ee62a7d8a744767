#pragma once
// The main window's status display: where the operator points and where
// the stage is (the readout edits, the window title, the cursors), the
// connection lamp, the point counter and the image page's controls, kept
// in step with the controller and the readout. It holds what it last
// showed (the readout's digit format and values).
#include <string>

class TDataToolCommands;
struct TDataToolParts;

// A number in the readout's format ("##0.0000": the zeros after the point
// are the decimals, those before it the least integer digits).
std::string FormatReadout(const std::string& fmt, double v);

class TDataToolStatus {
 public:
  TDataToolStatus(TDataToolParts& parts, TDataToolCommands& commands);

  // Builds the readout display (edits, labels, counter and lamp).
  void Build();

  void ShowCursorPosition(double x, double y);
  void PressToolButton(int code);
  void PressMethodButton(int method);
  void DrawCursors(double x, double y);
  void ImageMeaMouseMove(unsigned shift, int x, int y);
  void MachineXYZ1PositionSet(float x, float y, float z, float r, float a, const std::string& fmt);
  void MachineXYZ1Connected(bool connected);
  void LampTraffic(bool received);
  // The point counter: queued / needed : remembered features.
  void ShowPointCount(int queued, int needed);
  // The image page's bars and edits from the controller's values.
  void ShowThresholdControls();

 private:
  TDataToolParts& P;
  TDataToolCommands& C;
  float FShown[5] = {0, 0, 0, 0, 0};
  std::string FDigitFormat = "##0.0000";
};
