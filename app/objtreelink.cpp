/*
 * Passes the controller's tree calls on to the widget and turns a feature index into a selected
 * node. FTree is used without a check, so the tree must outlive the calls.
 */
#include "app/objtreelink.h"

#include "app/objtree.h"

TComponent* TObjTreeAdapter::LinkComponent() { return FTree; }
void TObjTreeAdapter::AddTreeObj(TSolid* feature, int index) { FTree->AddTreeObj(feature, index); }
void TObjTreeAdapter::RefreshTree(TSolid* feature) { FTree->RefreshTree(feature); }
bool TObjTreeAdapter::DeleteSelect(int n) { return FTree->DeleteSelect(n); }
void TObjTreeAdapter::NodeChange(TObjTreeNode node) { FTree->NodeChange(static_cast<QTreeWidgetItem*>(node)); }
TSolid* TObjTreeAdapter::GetSelectedObj() { return FTree->GetSelectedObj(); }

void TObjTreeAdapter::SelectFeatureNode(int index) {
  QTreeWidgetItem* node = FTree->SearchNode(index);
  if (node) {
    FTree->setCurrentItem(node);
  } else {
    FTree->clearSelection();
  }
}

void TObjTreeAdapter::ClearSelection() {
  // The current node and the selection are separate in Qt, so both are reset.
  FTree->setCurrentItem(nullptr);
  FTree->clearSelection();
}

void TObjTreeAdapter::ClearTree() { FTree->clear(); }
