#pragma once
// TBSLed: the round status lamp of the readout display. A small widget that
// paints itself through the canvas (GDI pixel rules), so a test can read the
// very pixels the operator sees.
#include <QWidget>
#include <functional>

#include "platform/vcl/canvas.h"

enum TLedBorderStyle { bsFlat = 0, bsCtl3D = 1, bsStatusControl = 2 };

class TBSLed : public QWidget {
 public:
  explicit TBSLed(QWidget* parent = nullptr);

  TColor GetBackColor() const { return FBackColor; }
  TColor GetColor() const { return FColor; }
  TLedBorderStyle GetBorderStyle() const { return FBorderStyle; }
  int GetBorderWidth() const { return FBorderWidth; }
  bool GetCtl3D() const { return FBorderStyle == bsCtl3D; }
  bool GetLightOn() const { return FLightOn; }

  // Each setter does nothing for the value already held; otherwise it
  // stores, repaints and raises OnChange.
  void SetBackColor(TColor value);
  void SetColor(TColor value);
  void SetBorderWidth(int value);
  // Going to bsStatusControl with width 0 makes the width 2; leaving it for
  // another style with width 2 makes it 0 again.
  void SetBorderStyle(TLedBorderStyle value);
  void SetCtl3D(bool value);
  void SetLight(bool value);

  // The lamp drawn into canvas over the rectangle (0, 0, width, height).
  void PaintTo(TCanvas* canvas, int width, int height) const;

  std::function<void(TBSLed* sender)> OnChange;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  TColor FBackColor = clWhite;
  TColor FColor = clRed;
  TLedBorderStyle FBorderStyle = bsCtl3D;
  int FBorderWidth = 0;
  bool FLightOn = false;
};
