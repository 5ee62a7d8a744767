/*
 * Shows a macro program as list rows. RefreshList rebuilds the rows from the linked program, while
 * AddLine and RemoveLastLine change a single row without reading it. The link is a plain pointer,
 * cleared through free notification.
 */
#include "app/prglistbox.h"

std::vector<std::string> PrgListLines(TPrgVcl* prg) {
  std::vector<std::string> lines;
  if (!prg) return lines;
  const int n = prg->GetItemNo();
  lines.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TPrgCode* code = prg->GetPrgCode(i);
    // A null step still gives an empty line, so row i keeps matching step i.
    lines.push_back(code ? code->GetText() : std::string());
  }
  return lines;
}

TPrgListBox::TPrgListBox(QWidget* parent) : QListWidget(parent), TComponent(nullptr) {
  setObjectName("PrgListBox");
  setSelectionMode(QAbstractItemView::SingleSelection);
}

TPrgListBox::~TPrgListBox() = default;

void TPrgListBox::SetPrgVcl(TPrgVcl* prg) {
  if (prg == FPrgVcl) return;
  if (FPrgVcl) RemoveFreeNotification(FPrgVcl);
  FPrgVcl = prg;
  if (FPrgVcl) FreeNotification(FPrgVcl);
}

void TPrgListBox::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FPrgVcl) FPrgVcl = nullptr;
}

void TPrgListBox::RefreshList() {
  clear();
  if (!FPrgVcl) return;
  QStringList lines;
  for (const std::string& line : PrgListLines(FPrgVcl)) lines << QString::fromStdString(line);
  addItems(lines);
  // For an empty program count() - 1 is -1, which SetItemIndex turns into no selection.
  SetItemIndex(count() - 1);
}

void TPrgListBox::SetItemIndex(int index) {
  if (index < 0 || index >= count()) {
    setCurrentRow(-1);
    clearSelection();
    return;
  }
  setCurrentRow(index);
}

void TPrgListBox::AddLine(const std::string& text) {
  addItem(QString::fromStdString(text));
  SetItemIndex(count() - 1);
}

void TPrgListBox::RemoveLastLine() {
  if (count() == 0) return;
  // takeItem gives up ownership of the item, so it has to be deleted here.
  delete takeItem(count() - 1);
  SetItemIndex(count() - 1);
}
