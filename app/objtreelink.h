/*
 * Declares an adapter that lets code written against TObjTreeLink drive a TObjTree without
 * including the widget's header.
 */
#pragma once
// The object tree as the measuring controller's tree link.
#include "app/mapimgdoclinks.h"

class TObjTree;

class TObjTreeAdapter : public TObjTreeLink {
 public:
  explicit TObjTreeAdapter(TObjTree* tree) : FTree(tree) {}
  TComponent* LinkComponent() override;
  void AddTreeObj(TSolid* feature, int index) override;
  void RefreshTree(TSolid* feature) override;
  bool DeleteSelect(int n) override;
  void NodeChange(TObjTreeNode node) override;
  TSolid* GetSelectedObj() override;
  void SelectFeatureNode(int index) override;
  void ClearSelection() override;
  void ClearTree() override;

 private:
  // Not owned: the adapter has no destructor that deletes it, and LinkComponent hands out this
  // same pointer.
  TObjTree* FTree;
};
