#pragma once
// CLabel: a static control with its own background and text colours, used
// for the presence grid and the latch flag of the counter test program.
#include <QLabel>
#include <string>

#include "platform/raster/types.h"

class CLabel : public QLabel {
 public:
  explicit CLabel(QWidget* parent = nullptr);
  CLabel& SetText(const std::string& text);
  // Colours are 0x00BBGGRR values (system colours resolve to the classic scheme).
  CLabel& SetBkColor(TColor color);
  CLabel& SetTextColor(TColor color);
  TColor GetBkColor() const { return FBkColor; }
  TColor GetTextColor() const { return FTextColor; }
  std::string GetText() const;

 private:
  void ApplyColours();
  TColor FBkColor, FTextColor;
};
