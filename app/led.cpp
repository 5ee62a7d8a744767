/*
 * Paints a status lamp as a ring with a filled disc inside, lit or unlit by its colour. Setters
 * that change a value go through Changed, which schedules a repaint and then tells the listener.
 * Painting draws into an off-screen image through PaintTo and copies that to the widget in one
 * step.
 */
#include "app/led.h"

#include <QImage>
#include <QPainter>

TBSLed::TBSLed(QWidget* parent) : QWidget(parent) {
  resize(15, 15);
  // Qt no longer clears the background, so paintEvent must cover every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBSLed::Changed() {
  update();
  if (OnChange) OnChange(this);
}

void TBSLed::SetBackColor(TColor value) {
  if (value == FBackColor) return;
  FBackColor = value;
  Changed();
}

void TBSLed::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TBSLed::SetBorderWidth(int value) {
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  Changed();
}

void TBSLed::SetBorderStyle(TLedBorderStyle value) {
  if (value == FBorderStyle) return;
  // Only the width is tested, not the style being left; a width of 3 passes through unchanged.
  if (value == bsStatusControl && FBorderWidth == 0)
    FBorderWidth = 2;
  else if (value != bsStatusControl && FBorderWidth == 2)
    FBorderWidth = 0;
  FBorderStyle = value;
  Changed();
}

void TBSLed::SetCtl3D(bool value) { SetBorderStyle(value ? bsCtl3D : bsFlat); }

void TBSLed::SetLight(bool value) {
  if (value == FLightOn) return;
  FLightOn = value;
  Changed();
}

void TBSLed::PaintTo(TCanvas* canvas, int width, int height) const {
  TRect r = Rect(0, 0, width, height);
  const int w = FBorderWidth == 0 ? 1 : FBorderWidth;
  if (FBorderStyle == bsCtl3D) {
    canvas->Pen->Width = FBorderWidth;
    canvas->Pen->Color = clBtnShadow;
    canvas->Arc(r.Left, r.Top, r.Right, r.Bottom, r.Right, r.Top, r.Left, r.Bottom);
    canvas->Pen->Color = clBtnHighlight;
    // The same arc with its ends swapped, so shadow and highlight each take one half of the ring.
    canvas->Arc(r.Left, r.Top, r.Right, r.Bottom, r.Left, r.Bottom, r.Right, r.Top);
    canvas->Pen->Width = 1;
  } else {
    canvas->Pen->Color = clBlack;
    canvas->Pen->Width = FBorderWidth;
    canvas->Ellipse(r);
  }
  // At 15 x 15 with border width 0, w is 1 and the disc lies in (2, 2, 13, 13).
  r = Rect(r.Left + w + 1, r.Top + w + 1, r.Right - (w + 1), r.Bottom - (w + 1));
  canvas->Pen->Style = psClear;
  canvas->Brush->Style = bsSolid;
  canvas->Brush->Color = FLightOn ? FColor : FBackColor;
  canvas->Ellipse(r);
  canvas->Pen->Style = psSolid;
}

void TBSLed::paintEvent(QPaintEvent*) {
  QImage image(width(), height(), QImage::Format_RGB32);
  // Outside the ring the lamp shows the face of the panel it sits on.
  const TColor face = ColorToRGB(clBtnFace);
  image.fill(QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
  {
    TCanvas canvas(&image);
    // The flat ring is a filled ellipse, so this brush colours the gap between ring and disc.
    canvas.Brush->Color = clBtnFace;
    PaintTo(&canvas, width(), height());
  }
  QPainter(this).drawImage(0, 0, image);
}
