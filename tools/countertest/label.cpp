/*
 * Each colour setter resolves its value to plain RGB, stores it and rewrites the label's palette,
 * so the getters give back the resolved colour and not the system colour that was passed in. The
 * setters return the label so that calls can be chained.
 */
#include "tools/countertest/label.h"

#include <QPalette>

namespace {
QColor ToQColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
}  // namespace

CLabel::CLabel(QWidget* parent)
    : QLabel(parent), FBkColor(ColorToRGB(clBtnFace)), FTextColor(ColorToRGB(clWindowText)) {
  // The label paints its whole area itself: the background brush, then the
  // text over it with no background of its own.
  setAutoFillBackground(true);
  setAlignment(Qt::AlignCenter);
  ApplyColours();
}

CLabel& CLabel::SetText(const std::string& text) {
  setText(QString::fromStdString(text));
  return *this;
}

std::string CLabel::GetText() const { return text().toStdString(); }

CLabel& CLabel::SetBkColor(TColor color) {
  FBkColor = ColorToRGB(color);
  ApplyColours();
  return *this;
}

CLabel& CLabel::SetTextColor(TColor color) {
  FTextColor = ColorToRGB(color);
  ApplyColours();
  return *this;
}

void CLabel::ApplyColours() {
  QPalette p = palette();
  // All three groups get the same colours, so the label looks the same when its window loses the
  // focus or is disabled.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, ToQColor(FBkColor));
    p.setColor(g, QPalette::WindowText, ToQColor(FTextColor));
  }
  setPalette(p);
}
