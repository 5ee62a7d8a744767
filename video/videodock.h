#pragma once
// Docking of the video panel. The panel's page holds a TVideoDockSite, a
// small main window of its own whose one dock widget holds the panel:
// docked, the dock shows no title bar and the page looks as without it.
// Ctrl with the left button down on the panel takes it out as a floating
// window that follows the mouse; let go over its page, it docks back
// there. A floating panel can also be dragged back by its title bar, or
// docked back by a double click on it (Qt's own dock dragging). Only a
// video component is taken in by the site.
#include <QDockWidget>
#include <QMainWindow>

class TVideoVCL;

class TVideoDockSite : public QMainWindow {
 public:
  explicit TVideoDockSite(QWidget* parent = nullptr);

  // Puts the panel into the site's dock (docked).
  void SetVideo(TVideoVCL* video);
  TVideoVCL* Video() const { return FVideo; }
  QDockWidget* Dock() const { return FDock; }
  bool Floating() const { return FDock->isFloating(); }

  // What may be dropped on the site: a video component, nothing else.
  static bool AcceptsDragOver(const QObject* dragged);

  // Takes the panel out as a floating window with its top-left at 'topLeft'
  // (screen coordinates), or docks it back.
  void Float(QPoint topLeft);
  void DockBack();
  // Whether a drop at the screen point lands on the site.
  bool Covers(QPoint global) const;

 protected:
  // The panel's Ctrl-drag, seen before the panel's own handling (which
  // still runs, so its mouse events fire as ever).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowTitle(bool floating);

  // While dragging, the floating window keeps the mouse at the offset of
  // the point where the button went down.
  bool FDragging = false;
  QPoint FGrab;

  QDockWidget* FDock;
  TVideoVCL* FVideo = nullptr;
};

// The site the panel is docked in or floats from, or null.
TVideoDockSite* VideoDockSiteOf(const TVideoVCL* video);
