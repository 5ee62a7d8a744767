#include "video/videodock.h"

#include <QMouseEvent>

#include "video/videovcl.h"

TVideoDockSite::TVideoDockSite(QWidget* parent) : QMainWindow(parent) {
  setObjectName("ScrollBox4");
  // A main window inside a page: no menu, no status bar, nothing but the dock.
  setWindowFlags(Qt::Widget);
  setDockOptions(QMainWindow::AnimatedDocks);
  FDock = new QDockWidget(this);
  FDock->setObjectName("VideoDock");
  FDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  FDock->setAllowedAreas(Qt::TopDockWidgetArea);
  addDockWidget(Qt::TopDockWidgetArea, FDock);
  ShowTitle(false);
  connect(FDock, &QDockWidget::topLevelChanged, this, [this](bool floating) { ShowTitle(floating); });
}

void TVideoDockSite::ShowTitle(bool floating) {
  // Docked, an empty title bar: the page shows the panel alone.
  if (floating) {
    if (QWidget* bar = FDock->titleBarWidget()) {
      FDock->setTitleBarWidget(nullptr);
      bar->deleteLater();
    }
    FDock->setWindowTitle(QString::fromUtf8("影像"));
  } else if (!FDock->titleBarWidget()) {
    auto* none = new QWidget(FDock);
    none->setFixedHeight(0);
    FDock->setTitleBarWidget(none);
  }
}

void TVideoDockSite::SetVideo(TVideoVCL* video) {
  if (FVideo) FVideo->removeEventFilter(this);
  FVideo = video;
  // A panel has no size hint of its own; the dock's floating frame needs
  // one that is not negative.
  if (video && video->minimumWidth() == 0 && video->minimumHeight() == 0) video->setMinimumSize(1, 1);
  FDock->setWidget(video);
  if (FVideo) FVideo->installEventFilter(this);
}

bool TVideoDockSite::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FVideo || !AcceptsDragOver(watched)) return false;
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  const auto* e = static_cast<QMouseEvent*>(event);
  const QPoint global = e->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton &&
      (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::ShiftModifier) &&
      e->position().x() >= 1 && e->position().y() >= 1) {
    // Dock dragging: the panel leaves its page as a floating window.
    const QPoint topLeft = FDock->mapToGlobal(QPoint(0, 0));
    FGrab = global - topLeft;
    Float(topLeft);
    FDragging = true;
    FVideo->grabMouse();
  } else if (type == QEvent::MouseMove && FDragging) {
    Float(global - FGrab);
  } else if (type == QEvent::MouseButtonRelease && FDragging && e->button() == Qt::LeftButton) {
    FDragging = false;
    FVideo->releaseMouse();
    // Let go over its page, the panel docks back; elsewhere it floats.
    if (Covers(global)) DockBack();
  }
  return false;
}

bool TVideoDockSite::AcceptsDragOver(const QObject* dragged) {
  return dragged && dynamic_cast<const TVideoVCL*>(dragged) != nullptr;
}

void TVideoDockSite::Float(QPoint topLeft) {
  if (!FDock->isFloating()) {
    const QSize size = FDock->size();
    FDock->setFloating(true);
    FDock->resize(size);
  }
  FDock->move(topLeft);
  FDock->show();
}

void TVideoDockSite::DockBack() {
  if (FDock->isFloating()) FDock->setFloating(false);
}

bool TVideoDockSite::Covers(QPoint global) const { return rect().contains(mapFromGlobal(global)); }

TVideoDockSite* VideoDockSiteOf(const TVideoVCL* video) {
  if (!video) return nullptr;
  auto* dock = qobject_cast<QDockWidget*>(video->parentWidget());
  return dock ? dynamic_cast<TVideoDockSite*>(dock->parentWidget()) : nullptr;
}
