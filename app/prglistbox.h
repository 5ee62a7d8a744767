#pragma once
// TPrgListBox: the list of the macro program, one line per step (its
// command name and arguments as the step formats them). A widget, owned
// by its Qt parent; its link to the macro component is cleared when that
// component goes away.
#include <QListWidget>
#include <string>
#include <vector>

#include "app/prgvcl.h"
#include "platform/component/component.h"

// The lines of the program's listing, in step order.
std::vector<std::string> PrgListLines(TPrgVcl* prg);

class TPrgListBox : public QListWidget, public TComponent {
 public:
  explicit TPrgListBox(QWidget* parent = nullptr);
  ~TPrgListBox() override;

  TPrgVcl* GetPrgVcl() const { return FPrgVcl; }
  // Stores the link (no refresh).
  void SetPrgVcl(TPrgVcl* prg);

  // Clears the lines; with a linked program one line per step, the last
  // one selected (none for an empty program).
  void RefreshList();

  // The selected line, -1 for none (the list box's ItemIndex).
  int GetItemIndex() const { return currentRow(); }
  void SetItemIndex(int index);
  // Appends a line and selects it (a step just recorded).
  void AddLine(const std::string& text);
  // Removes the last line and selects the one before it (the last step
  // deleted).
  void RemoveLastLine();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TPrgVcl* FPrgVcl = nullptr;
};
