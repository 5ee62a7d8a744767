/*
 * Puts the image view on screen as a Qt widget: mouse and wheel events become pans, zooms or calls
 * to the program's handlers, and a changed bitmap comes back through OnRefresh as a repaint. A
 * middle-button drag only shifts the finished bitmap; the window is rendered anew on release. The
 * box couples the view with two scroll bars in a loop: a rendering fires OnViewChanged, which sets
 * the bars, and a moved bar renders another window. FUpdating and FScrolling keep that loop from
 * feeding itself.
 */
#include "imaging/imgvcl.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Qt's buttons() no longer holds the button whose release is being reported, so OnMouseUp gets its
// shift bits without that button.
unsigned ShiftOf(const QMouseEvent* e) {
  unsigned s = 0;
  const Qt::KeyboardModifiers m = e->modifiers();
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  const Qt::MouseButtons b = e->buttons();
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}

// Halves go up, also below zero (-2.5 gives -2). The clamp comes before the cast because
// converting a double outside int's range is undefined.
int Round(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::floor(v + 0.5);
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

}  // namespace

TImgVcl::TImgVcl(QWidget* parent, TComponent* owner) : QWidget(parent), TImgView(owner) {
  // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::CrossCursor);
  resize(Width(), Height());
  OnRefresh = [this] { update(); };
}

// The handler captures this, so it is dropped before the base destructors run.
TImgVcl::~TImgVcl() { OnRefresh = nullptr; }

void TImgVcl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPoint at = PanOffset();
  // The bitmap is drawn shifted during a drag; white fills the strip it leaves bare.
  if (!at.isNull()) p.fillRect(rect(), Qt::white);
  if (HBITMAP h = Bitmap()->Handle()) p.drawImage(at, h->Image());
}

void TImgVcl::resizeEvent(QResizeEvent* event) {
  SetViewSize(event->size().width(), event->size().height());
  QWidget::resizeEvent(event);
}

void TImgVcl::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::MiddleButton) {
    FPanning = true;
    FPanStart = FPanNow = pos;
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  TMouseButton b;
  if (OnMouseDown && ButtonOf(event->button(), b)) OnMouseDown(b, ShiftOf(event), pos.x(), pos.y());
}

void TImgVcl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (FPanning) {
    FPanNow = pos;
    update();
    return;
  }
  if (OnMouseMove) OnMouseMove(ShiftOf(event), pos.x(), pos.y());
}

void TImgVcl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (FPanning && event->button() == Qt::MiddleButton) {
    FPanNow = pos;
    const QPoint d = FPanNow - FPanStart;
    // Cleared before the rendering, so that PanOffset is back to (0, 0) when the new picture is
    // painted.
    FPanning = false;
    setCursor(Qt::CrossCursor);
    if (!d.isNull()) PanPixels(d.x(), d.y());
    // Needed also when PanPixels renders nothing, to bring the shifted bitmap back into place.
    update();
    return;
  }
  TMouseButton b;
  if (OnMouseUp && ButtonOf(event->button(), b)) OnMouseUp(b, ShiftOf(event), pos.x(), pos.y());
}

void TImgVcl::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {
    event->ignore();
    return;
  }
  const QPoint pos = event->position().toPoint();
  // A delta of 120 gives 1.25, -120 gives 0.8; finer wheels send parts of a notch, and 60 gives
  // about 1.118.
  ZoomAt(pos.x(), pos.y(), std::pow(WheelFactor, delta / 120.0f));
  event->accept();
}

// ---- scroll bars ----------------------------------------------------------------------

void WindowScrollStates(const mTRect& all, const mTRect& window, float res, TScrollState& h,
                        TScrollState& v) {
  h = TScrollState();
  v = TScrollState();
  if (!(res > 0) || window.IsEmpty()) return;
  // With all 0..100 both ways, a window x 20..60, y 10..50 and res 0.5, the range is 200 pixels,
  // Page 80, Maximum 120, h.Value 40 and v.Value (100 - 50) / 0.5 = 100.
  mTRect range = all;
  range.Widen(window);
  h.Page = Round((window.right - window.left) / res);
  v.Page = Round((window.bottom - window.top) / res);
  h.Maximum = std::max(0, Round((range.right - range.left) / res) - h.Page);
  v.Maximum = std::max(0, Round((range.bottom - range.top) / res) - v.Page);
  h.Value = std::clamp(Round((window.left - range.left) / res), 0, h.Maximum);
  v.Value = std::clamp(Round((range.bottom - window.bottom) / res), 0, v.Maximum);
}

// Inverse of WindowScrollStates, given the same range: there, h = 40 and v = 100 lead back to left
// 20 and bottom 50.
mTRect WindowAtScroll(const mTRect& all, const mTRect& window, float res, int h, int v) {
  mTRect range = all;
  range.Widen(window);
  const float w = window.right - window.left, ht = window.bottom - window.top;
  const float left = range.left + h * res, bottom = range.bottom - v * res;
  return mTRect(left, bottom - ht, left + w, bottom);
}

TImgViewBox::TImgViewBox(QWidget* parent) : QWidget(parent) {
  View = new TImgVcl(this);
  HorzScrollBar = new QScrollBar(Qt::Horizontal, this);
  VertScrollBar = new QScrollBar(Qt::Vertical, this);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(View, 0, 0);
  grid->addWidget(VertScrollBar, 0, 1);
  grid->addWidget(HorzScrollBar, 1, 0);
  View->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  View->OnViewChanged = [this] { UpdateScrollBars(); };
  connect(HorzScrollBar, &QScrollBar::valueChanged, this, [this](int) { Scrolled(); });
  connect(VertScrollBar, &QScrollBar::valueChanged, this, [this](int) { Scrolled(); });
}

void TImgViewBox::UpdateScrollBars() {
  // setRange and setValue emit valueChanged; without this flag Scrolled would render again for
  // values that came from the view.
  FUpdating = true;
  // While the bars move the window, the range they cover stays as it was,
  // so a window that stuck out of the range does not shift the bars.
  if (!FScrolling) FRange = View->GetAllRange();
  FRange.Widen(View->WorldWindow());
  TScrollState h, v;
  WindowScrollStates(FRange, View->WorldWindow(), View->GetResolution(), h, v);
  HorzScrollBar->setRange(0, h.Maximum);
  HorzScrollBar->setPageStep(std::max(1, h.Page));
  HorzScrollBar->setSingleStep(std::max(1, h.Page / 10));
  HorzScrollBar->setValue(h.Value);
  VertScrollBar->setRange(0, v.Maximum);
  VertScrollBar->setPageStep(std::max(1, v.Page));
  VertScrollBar->setSingleStep(std::max(1, v.Page / 10));
  VertScrollBar->setValue(v.Value);
  FUpdating = false;
}

void TImgViewBox::Scrolled() {
  if (FUpdating) return;
  mTRect r = WindowAtScroll(FRange, View->WorldWindow(), View->GetResolution(), HorzScrollBar->value(),
                            VertScrollBar->value());
  FScrolling = true;
  // OnViewChanged calls UpdateScrollBars inside this call, so FScrolling must be set around it.
  View->RestoreImgView(r, View->Width(), View->Height());
  FScrolling = false;
}
