#pragma once
// TImgVcl: the image view as a widget. It shows the view's bitmap, hands
// mouse presses, moves and releases to the program's events, zooms with the
// wheel about the pointer, pans while the middle button drags, and shows a
// cross cursor (a closed hand while panning, the wait cursor while a window
// is rendered). TImgViewBox puts the view between two scroll bars that
// move its window over the whole range. The rules are TImgView's and
// TScrollState's; the widgets only pass events on.
#include <QWidget>
#include <functional>

#include "imaging/imgview.h"

class QScrollBar;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state bits of the mouse events.
enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };

using TMouseEvent = std::function<void(TMouseButton button, unsigned shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(unsigned shift, int x, int y)>;

class TImgVcl : public QWidget, public TImgView {
 public:
  explicit TImgVcl(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TImgVcl() override;

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // Each wheel notch (120) zooms by this factor; back zooms out.
  static constexpr float WheelFactor = 1.25f;
  // The pan drag under way, in pixels (0, 0 when none).
  QPoint PanOffset() const { return FPanning ? FPanNow - FPanStart : QPoint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool FPanning = false;
  QPoint FPanStart, FPanNow;
};

// A scroll bar's numbers for a view's window inside its range, in screen
// pixels at the view's resolution.
struct TScrollState {
  int Maximum = 0;  // minimum 0
  int Page = 0;
  int Value = 0;
};

// The bars of a window inside all (widened to hold the window): the
// horizontal one counts from the range's left, the vertical one from its
// top in world y (the highest world y), as on the screen.
void WindowScrollStates(const mTRect& all, const mTRect& window, float res, TScrollState& h,
                        TScrollState& v);
// The window of the same size moved to the bars' values.
mTRect WindowAtScroll(const mTRect& all, const mTRect& window, float res, int h, int v);

class TImgViewBox : public QWidget {
 public:
  explicit TImgViewBox(QWidget* parent = nullptr);

  TImgVcl* View;
  QScrollBar* HorzScrollBar;
  QScrollBar* VertScrollBar;

  // The bars from the view's window and range.
  void UpdateScrollBars();

 private:
  void Scrolled();
  bool FUpdating = false;
  bool FScrolling = false;
  mTRect FRange;
};
