/*
 * Turns the features of a linked document into a two-level tree and carries the operator's
 * selection back into the document. RefreshTree clears the tree and runs AddTreeObj per feature,
 * which asks GetMsg for the text and SPC code of each value. In the other direction a change of
 * the current node runs NodeChange, which converts node to row and row to feature, and a double
 * click runs SetSpcCode on that stored row. Row numbers tie both sides together, so the nodes must
 * stand in document order.
 */
#include "app/objtree.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRadialGradient>
#include <cstdio>

#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"

TObjTree::TObjTree(QWidget* parent, TComponent* owner) : QTreeWidget(parent), TComponent(owner) {
  setObjectName("ObjTree1");
  setHeaderHidden(true);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node, QTreeWidgetItem*) { NodeChange(node); });
  // The first click of the pair has already made the node current, so NodeChange has stored row
  // and feature. The callback follows a cancelled dialog as well, because SetSpcCode returns 1
  // there too.
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
    if (SetSpcCode() && OnSpcCodeSet) OnSpcCodeSet(this);
  });
}

TObjTree::~TObjTree() {
  // The base class deletes the nodes later; a selection signal from that would run NodeChange on
  // an object already half destroyed.
  blockSignals(true);
  if (FObjVcl) FObjVcl->RemoveFreeNotification(this);
  if (FSpcVcl) FSpcVcl->RemoveFreeNotification(this);
}

void TObjTree::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FObjVcl) {
    FObjVcl = nullptr;
    // The selected feature belongs to the document that is going, so its pointer must not outlive
    // the link.
    FSelectedObj = nullptr;
  } else if (component == FSpcVcl) {
    FSpcVcl = nullptr;
  }
}

void TObjTree::SetObjVcl(TSolidObjVcl* value) {
  if (FObjVcl) FObjVcl->RemoveFreeNotification(this);
  FObjVcl = value;
  if (!FObjVcl) return;
  FObjVcl->FreeNotification(this);
  RefreshTree(nullptr);
}

void TObjTree::SetSpcVcl(TPrgSpcVcl* value) {
  if (FSpcVcl) FSpcVcl->RemoveFreeNotification(this);
  FSpcVcl = value;
  // With null the method ends here and the nodes stay as they are. Otherwise a rebuild is needed,
  // since SPC codes are looked up while nodes are made.
  if (!FSpcVcl) return;
  FSpcVcl->FreeNotification(this);
  RefreshTree(nullptr);
}

void TObjTree::SetImage(QTreeWidgetItem* node, int image) {
  // The index is stored even when Images has no picture for it, so ImageIndexOf answers without
  // pictures.
  node->setData(0, Qt::UserRole, image);
  if (image >= 0 && image < static_cast<int>(Images.size())) node->setIcon(0, Images[image]);
}

int TObjTree::ImageIndexOf(const QTreeWidgetItem* node) {
  return node ? node->data(0, Qt::UserRole).toInt() : -1;
}

void TObjTree::RefreshTree(TSolid* feature) {
  if (!FObjVcl || !FObjVcl->GetObj()) return;
  TSolidObj& doc = *FObjVcl->GetObj();
  // The rebuild's own selection changes must not move the selected feature.
  const bool blocked = blockSignals(true);
  setUpdatesEnabled(false);
  clear();
  for (int i = 0; i < doc.GetCount(); ++i) AddTreeObj(doc.At(i), i);
  setUpdatesEnabled(true);
  if (feature) {
    const int k = doc.FindElement(feature);
    if (k != -1) {
      // The low 16 bits of the found position are taken as the feature index; -1 was ruled out
      // before the mask, which would turn it into 65535.
      if (QTreeWidgetItem* node = SearchNode(k & 0xFFFF)) setCurrentItem(node);
      FSelectedObj = feature;
    }
  } else {
    FSelectedObj = nullptr;
    setCurrentItem(nullptr);
  }
  // Restores the earlier state instead of plain false, so a caller that had blocked the signals
  // keeps them blocked.
  blockSignals(blocked);
}

void TObjTree::AddTreeObj(TSolid* feature, int index) {
  if (!feature) return;
  // The label counts from 1: index 2 gives [3]. With -1 the feature counts as already appended, so
  // a document of 5 features gives [5].
  const int number = index < 0 && FObjVcl && FObjVcl->GetObj() ? FObjVcl->GetObj()->GetCount() : index + 1;
  // The node goes behind the last one whatever index says; index affects the label and the SPC
  // lookup, not the place.
  auto* top = new QTreeWidgetItem(this);
  top->setText(0, QString::fromStdString(feature->GetName() + "[" + std::to_string(number) + "]"));
  SetImage(top, feature->GetType());
  for (int v = 0; v < feature->GetValueCount(); ++v) {
    int code = -1;
    auto* child = new QTreeWidgetItem(top);
    child->setText(0, QString::fromStdString(GetMsg(feature, v, index, &code)));
    SetImage(child, code < 0 ? 0 : SpcImageIndex);
  }
  top->setExpanded(true);
  const bool blocked = blockSignals(true);
  setCurrentItem(top);
  blockSignals(blocked);
}

std::string TObjTree::GetMsg(TSolid* feature, int value, int index, int* code) {
  // Set before the first return, so the caller finds -1 on each path without a binding.
  if (code) *code = -1;
  if (!feature) return std::string();
  std::string text = feature->GetValueText(value);
  if (!text.empty() && FSpcVcl && FSpcVcl->GetSpcPrg()->Period > 0) {
    const int period = FSpcVcl->GetSpcPrg()->Period;
    if (index < 0 && FObjVcl && FObjVcl->GetObj()) index = FObjVcl->GetObj()->FindElement(feature);
    if (index >= 0) {
      // Period checked above: no division by zero.
      const int c = FSpcVcl->FindSpcCode(index % period, value);
      // Period 4 and index 9 give position 1, the second feature of a part. INT_MAX from the
      // lookup means no binding and becomes -1.
      if (code) *code = c == INT_MAX ? -1 : c;
    }
  }
  return text;
}

int TObjTree::NodeCount() {
  int n = 0;
  for (int i = 0; i < topLevelItemCount(); ++i) n += 1 + topLevelItem(i)->childCount();
  return n;
}

// Walks feature by feature, taking off the top node and then its children. If the first feature
// has 3 values, index 5 becomes 4, then 1, and in the second feature 0, its first value.
QTreeWidgetItem* TObjTree::NodeAt(int absoluteIndex) {
  if (absoluteIndex < 0) return nullptr;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = topLevelItem(i);
    if (absoluteIndex == 0) return top;
    --absoluteIndex;
    if (absoluteIndex < top->childCount()) return top->child(absoluteIndex);
    absoluteIndex -= top->childCount();
  }
  return nullptr;
}

// The inverse of NodeAt; null or a foreign node gives -1.
int TObjTree::AbsoluteIndex(QTreeWidgetItem* node) {
  int row = 0;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = topLevelItem(i);
    if (top == node) return row;
    ++row;
    for (int c = 0; c < top->childCount(); ++c, ++row)
      if (top->child(c) == node) return row;
  }
  return -1;
}

QTreeWidgetItem* TObjTree::SearchNode(int index) {
  if (!FObjVcl || !FObjVcl->GetObj()) return nullptr;
  // Message 0 stands for the feature's own node; its values start at message 1.
  const int row = FObjVcl->GetObj()->ItemToRow(TMsgCode(static_cast<short>(index), 0));
  // The document may already have rows that the tree has no node for yet.
  if (row < 0 || row >= NodeCount()) return nullptr;
  return NodeAt(row);
}

void TObjTree::NodeChange(QTreeWidgetItem* node) {
  if (!node || !FObjVcl || !FObjVcl->GetObj()) return;
  TSolidObj& doc = *FObjVcl->GetObj();
  FSelectedRow = AbsoluteIndex(node);
  if (FSelectedRow < 0) return;
  const TMsgCode item = doc.RowToItem(FSelectedRow);
  const int b = item.GetObj();
  if (item.GetValue() == -1 || b < 0 || b >= doc.GetCount()) return;
  // The old feature may have left the document, so its pointer is looked up there before it is
  // used.
  if (FSelectedObj && doc.FindElement(FSelectedObj) != -1) FSelectedObj->SetState(0);
  FSelectedObj = doc.At(b);
  FSelectedObj->SetState(1);
}

bool TObjTree::DeleteSelect(int) {
  // The index is not needed: removing a feature shifts the numbers and SPC positions behind it, so
  // everything is rebuilt.
  RefreshTree(nullptr);
  return true;
}

int TObjTree::SetSpcCode() {
  if (!FSelectedObj || FSelectedRow < 0 || !FObjVcl || !FSpcVcl || !FObjVcl->GetObj()) return 0;
  TSolidObj& doc = *FObjVcl->GetObj();
  const TMsgCode item = doc.RowToItem(FSelectedRow);
  const int b = item.GetObj(), r = item.GetMsg();
  // A feature node has message 0 and can't be bound; message 3 is value 2.
  if (item.GetValue() == -1 || b < 0 || b >= doc.GetCount() || r <= 0) return 0;
  const int v = r - 1;
  if (!FSpcDlg) FSpcDlg = new TObjTreeSpcDlg(this);
  TSpcPrg& prg = *FSpcVcl->GetSpcPrg();
  const int n = doc.GetCount();
  // Positions repeat once per part, so the period should equal the number of features. The
  // operator may refuse and keep the old one.
  if (prg.Period == 0 || prg.Period != n) {
    const std::string text = LoadStr(9791) + std::to_string(prg.Period) + LoadStr(9792) +
                             std::to_string(n) + LoadStr(9793);
    if (Dialogs().MessageBox(HWND{}, text, LoadStr(9790), MB_YESNO | MB_ICONQUESTION) == IDYES)
      prg.Period = n;
  }
  // Kept at 0 (answered No): no object position exists, nothing is bound.
  if (prg.Period < 1) return 1;
  // With Period 4 the features at index 1, 5 and 9 share position 1 and so one binding.
  const int j = b % prg.Period;
  const int code = FSpcVcl->FindSpcCode(j, v);
  TFeature feature;
  // Without a usable code the dialog starts from a feature made of the measured one's nominal and
  // limits. snprintf cuts a name that exceeds the buffer.
  if (code == INT_MAX || code >= FSpcVcl->GetSpcObj()->Features.GetCount()) {
    char name[512];
    std::snprintf(name, sizeof name, "%d%s%s", j + 1, FSelectedObj->GetName().c_str(),
                  FSelectedObj->GetValueName(v).c_str());
    feature.Name = name;
    feature.Nominal = FSelectedObj->Nominal;
    feature.Upper = FSelectedObj->Upper;
    feature.Lower = FSelectedObj->Lower;
  } else {
    feature = FSpcVcl->GetSpcObj()->Features.At(code);
  }
  FSpcDlg->SetFeature(feature);
  const TModalResult result = ShowModalDialog("TObjTreeSpcDlg", FSpcDlg);
  if (result == mrOk && FSpcDlg->GetFeature(feature)) {
    FSpcVcl->AddSpcCode(j, v, feature);
    // Shows the new binding and also clears the selected feature, so FSelectedObj is null from
    // here on.
    RefreshTree(nullptr);
  }
  return 1;
}

namespace {

enum TGlyph { gValue, gPoint, gCircle, gLine, gCross, gArc, gSum, gRect, gCurve, gSphere, gPlane, gAngle, gSpc };

QIcon Glyph(TGlyph g) {
  QPixmap pic(16, 16);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0, 64, 160);
  p.setPen(QPen(ink, 1.5));
  switch (g) {
    case gValue:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(96, 96, 96));
      p.drawRect(QRectF(5, 5, 6, 6));
      break;
    case gPoint:
      p.drawLine(QPointF(3, 8), QPointF(13, 8));
      p.drawLine(QPointF(8, 3), QPointF(8, 13));
      p.setBrush(ink);
      p.drawEllipse(QPointF(8, 8), 2, 2);
      break;
    case gCircle: p.drawEllipse(QPointF(8, 8), 6, 6); break;
    case gLine: p.drawLine(QPointF(2, 13), QPointF(14, 3)); break;
    case gCross:
      p.drawLine(QPointF(2, 13), QPointF(14, 3));
      p.drawLine(QPointF(2, 3), QPointF(14, 13));
      break;
    // Qt counts arc angles in sixteenths of a degree, so this is a half circle.
    case gArc: p.drawArc(QRectF(2, 3, 12, 12), 0, 180 * 16); break;
    case gSum: p.drawText(pic.rect(), Qt::AlignCenter, QString::fromUtf8("\u03a3")); break;
    case gRect: p.drawRect(QRectF(2.5, 4.5, 11, 7)); break;
    case gCurve: {
      QPainterPath path(QPointF(2, 12));
      path.cubicTo(QPointF(5, 0), QPointF(10, 16), QPointF(14, 4));
      p.drawPath(path);
      break;
    }
    case gSphere: {
      QRadialGradient r(QPointF(6, 6), 8);
      r.setColorAt(0, Qt::white);
      r.setColorAt(1, ink);
      p.setBrush(r);
      p.drawEllipse(QPointF(8, 8), 6, 6);
      break;
    }
    case gPlane: p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(15, 4), QPointF(12, 12), QPointF(1, 12)})); break;
    case gAngle:
      p.drawLine(QPointF(2, 13), QPointF(14, 13));
      p.drawLine(QPointF(2, 13), QPointF(12, 3));
      // The rectangle is centred on (2, 13), where the two lines meet, so the arc sits on the
      // vertex.
      p.drawArc(QRectF(-3, 8, 10, 10), 0, 45 * 16);
      break;
    case gSpc:
      // A small control chart in red: the value is bound to SPC.
      p.setPen(QPen(QColor(200, 0, 0), 1.5));
      p.drawPolyline(QPolygonF({QPointF(1, 10), QPointF(5, 5), QPointF(8, 9), QPointF(11, 4), QPointF(15, 8)}));
      p.setPen(QPen(QColor(200, 0, 0), 1, Qt::DotLine));
      p.drawLine(QPointF(0, 2), QPointF(16, 2));
      p.drawLine(QPointF(0, 14), QPointF(16, 14));
      break;
  }
  return QIcon(pic);
}

}  // namespace

// Pixmaps need a running GUI application, so call this after it has been created.
std::vector<QIcon> MakeObjTreeImages() {
  // Index: the feature type code (solid.h), 0 a value, 26 a value bound to SPC.
  static const TGlyph byType[27] = {gValue,  gPoint, gPoint,  gPoint,  gCircle, gCircle, gCircle, gLine,  gCross,
                                    gCross,  gArc,   gSum,    gRect,   gCircle, gCurve,  gCircle, gLine,  gSphere,
                                    gPlane,  gCircle, gPoint, gLine,   gLine,   gLine,   gCurve,  gAngle, gSpc};
  std::vector<QIcon> images;
  for (TGlyph g : byType) images.push_back(Glyph(g));
  return images;
}
