#pragma once
// What the measuring controller needs of the components it links but does
// not build on directly: the object tree, the SPC program component, the
// live video and the readout. Each is a small interface; the component
// completes it itself or through an adapter in app/. LinkComponent names
// the component whose removal clears the controller's link (an adapter
// names the component it stands for, not itself).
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
};

class TMachineLink {
 public:
  virtual ~TMachineLink() = default;
  virtual TComponent* LinkComponent() = 0;
  // The readout component is enabled (its positions count).
  virtual bool IsReadoutEnabled() { return false; }
};
