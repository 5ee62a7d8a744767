#pragma once
// TObjTree: the tree of measured features on the result page, one top node
// per feature and one child per value, in the document's row order. It
// keeps the feature the operator selected and binds a value to an SPC
// feature on a double click (SetSpcCode). It holds no data besides the
// selection: every rebuild reads the document and the SPC program again.
#include <QIcon>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "geometry/vcl/solidobjvcl.h"
#include "platform/component/component.h"
#include "spc/vcl/prgspcvcl.h"

// The tree's pictures as the main window gives them: index 0 a plain value,
// 1 .. 25 the feature types, 26 a value bound to SPC.
std::vector<QIcon> MakeObjTreeImages();

class TObjTree : public QTreeWidget, public TComponent {
 public:
  explicit TObjTree(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TObjTree() override;

  TSolidObjVcl* GetObjVcl() const { return FObjVcl; }
  TPrgSpcVcl* GetSpcVcl() const { return FSpcVcl; }
  // Each rebuilds the tree when the link is set.
  void SetObjVcl(TSolidObjVcl* value);
  void SetSpcVcl(TPrgSpcVcl* value);
  int SpcImageIndex = 26;
  // The images by index (feature type codes, 0 and SpcImageIndex).
  std::vector<QIcon> Images;

  TSolid* GetSelectedObj() const { return FSelectedObj; }
  int GetSelectedRow() const { return FSelectedRow; }

  void RefreshTree(TSolid* feature = nullptr);
  void AddTreeObj(TSolid* feature, int index);
  // The value node's text; code gets the index of its SPC code, -1 none.
  std::string GetMsg(TSolid* feature, int value, int index, int* code);
  QTreeWidgetItem* SearchNode(int index);
  void NodeChange(QTreeWidgetItem* node);
  bool DeleteSelect(int);
  // Binds the selected value to an SPC feature through the dialog; 1 when
  // the dialog was reached.
  int SetSpcCode();

  // Nodes in tree order, and the image index a node shows.
  QTreeWidgetItem* NodeAt(int absoluteIndex);
  int NodeCount();
  static int ImageIndexOf(const QTreeWidgetItem* node);
  TObjTreeSpcDlg* SpcDialog() const { return FSpcDlg; }

  // The main window follows a binding with its own refresh.
  std::function<void(TObjTree*)> OnSpcCodeSet;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  int AbsoluteIndex(QTreeWidgetItem* node);
  void SetImage(QTreeWidgetItem* node, int image);
  TSolidObjVcl* FObjVcl = nullptr;
  TPrgSpcVcl* FSpcVcl = nullptr;
  TSolid* FSelectedObj = nullptr;
  int FSelectedRow = -1;
  TObjTreeSpcDlg* FSpcDlg = nullptr;
};
