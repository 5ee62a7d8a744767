#pragma once
// What the measuring controller needs of the components it links but does
// not build on directly: the object tree, the SPC program component, the
// live video and the readout. Each is a small interface; the component
// completes it itself or through an adapter in app/. LinkComponent names
// the component whose removal clears the controller's link (an adapter
// names the component it stands for, not itself).
#include <functional>

#include "platform/win32/dib.h"

class TBitmap;
class TCanvas;
class TComponent;
class TSolid;

// A node of the object tree as the tree's change event hands it on; only
// the tree itself looks inside.
using TObjTreeNode = void*;

class TObjTreeLink {
 public:
  virtual ~TObjTreeLink() = default;
  virtual TComponent* LinkComponent() = 0;
  // Adds the nodes of one feature (index -1: behind the last).
  virtual void AddTreeObj(TSolid* feature, int index) = 0;
  // Rebuilds the tree; with a feature of the document its node is selected.
  virtual void RefreshTree(TSolid* feature) = 0;
  // After feature n left the document.
  virtual bool DeleteSelect(int n) = 0;
  // The tree takes a new selected node.
  virtual void NodeChange(TObjTreeNode node) = 0;
  virtual TSolid* GetSelectedObj() = 0;
  // Selects the node of feature index (SearchNode); none for an index
  // without node.
  virtual void SelectFeatureNode(int index) = 0;
  // No node selected.
  virtual void ClearSelection() = 0;
  // Every node deleted.
  virtual void ClearTree() = 0;
};

class TSpcPrgLink {
 public:
  virtual ~TSpcPrgLink() = default;
  virtual TComponent* LinkComponent() = 0;
  // Drops the samples of the last measured part.
  virtual void DeleteSpcLastOne() = 0;
  // Features per measured part (the SPC program's Period).
  virtual int GetPeriod() = 0;
};

class TVideoLink {
 public:
  virtual ~TVideoLink() = default;
  virtual TComponent* LinkComponent() = 0;
  // Moves the live overlay's centre (camera pixels) when it differs.
  virtual void SetOverlayCentre(int /*x*/, int /*y*/) {}
  // The live overlay's centre (camera pixels).
  virtual int OverlayCentX() { return 0; }
  virtual int OverlayCentY() { return 0; }
  // The size of the video picture.
  virtual int VideoWidth() { return 0; }
  virtual int VideoHeight() { return 0; }
  // The live preview; off freezes the panel on the current frame.
  virtual bool GetPreview() { return true; }
  virtual void SetPreview(bool /*on*/) {}
  // The frozen frame (still owned by the video), null while live or none.
  virtual HBITMAP GrabBitmapPreview() { return nullptr; }
  // A new frame, owned by the caller (DeleteObject); null when none came.
  virtual HBITMAP GrabBitmap() { return nullptr; }
  // The bitmap the live overlay lays over the video, white transparent.
  virtual void SetVideoMaskBitmap(TBitmap* /*mask*/) {}
  // The canvas of the panel's picture, for labels over the video; null for none.
  virtual TCanvas* PanelCanvas() { return nullptr; }
  virtual bool GetShowHint() { return false; }
  virtual void SetShowHint(bool /*on*/) {}
  // The panel's mouse; the controller sets these when the link is set.
  std::function<void(int button, unsigned shift, int x, int y)> OnMouseDown;
  std::function<void(unsigned shift, int x, int y)> OnMouseMove;
  std::function<void(int button, unsigned shift, int x, int y)> OnMouseUp;
};

class TMachineLink {
 public:
  virtual ~TMachineLink() = default;
  virtual TComponent* LinkComponent() = 0;
  // The readout component is enabled (its positions count).
  virtual bool IsReadoutEnabled() { return false; }
  // Reads the machine now; the position is queued as a machine point.
  virtual void ForceRead() {}
  // The operator types a position (manual machine); it is queued as a machine point.
  virtual int KeyInShow() { return 0; }
};
