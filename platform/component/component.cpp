/*
 * Keeps a tree of components in which an owner deletes what it holds, and tells the tree and
 * linked components when one joins or leaves. Insertion and removal both go through Notification,
 * which passes the event down to owned components. Free-notification links cover components with
 * different owners; each link is stored in both lists, so either end can clear the other's pointer
 * when it goes.
 */
#include "platform/component/component.h"

#include <algorithm>

#include "platform/text/sametext.h"

namespace {
void Erase(std::vector<TComponent*>& list, TComponent* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
}  // namespace

TComponent::TComponent(TComponent* owner) {
  // During construction the new component's own Notification resolves to the base version, so an
  // override in a derived class does not see its own insertion.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  FState << csDestroying;
  // Everyone that asked to hear of this component's end.
  while (!FFreeNotifies.empty()) {
    // The link is taken out of both lists before the call, so the loop shrinks each round whatever
    // the handler does.
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    Erase(other->FFreeNotifies, this);
    other->Notification(this, opRemove);
  }
  // Owned components go last first; each removal is announced so that the
  // survivors drop their links before the component is gone.
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    // Detaching first sets the child's FOwner to null, so its destructor does not call back into
    // this list.
    RemoveComponent(child);
    delete child;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name) {
  if (name == FName) return;
  if (FOwner && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    // Finding itself is allowed, so "edit1" can be renamed to "Edit1".
    if (other && other != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  FName = name;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

bool TComponent::Owns(const TComponent* component) const {
  // Walks up from this component, so it is true for the component itself and for its direct and
  // indirect owners; inserting one of those would close a cycle.
  for (const TComponent* o = this; o; o = o->FOwner)
    if (o == component) return true;
  return false;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  if (Owns(component)) throw EComponentError("A component cannot own itself or its owner");
  if (!component->FName.empty() && FindComponent(component->FName))
    throw EComponentError("A component named " + component->FName + " already exists");
  // Both checks come before this step, so a throw leaves the component with its previous owner.
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
  if (FState.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  // Announced while the component is still in the list, so it hears of its own removal too.
  Notification(component, opRemove);
  Erase(FComponents, component);
  component->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Components of one owner already hear of each other through it.
  if (FOwner && component->FOwner == FOwner) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(component);
    // The mirrored call adds the reverse link; its own call back here finds the entry present,
    // which ends the recursion.
    component->FreeNotification(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) { Unlink(component); }

void TComponent::Unlink(TComponent* component) {
  if (!component) return;
  Erase(FFreeNotifies, component);
  Erase(component->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) Unlink(component);
  // Last first, re-checking the index: a handler may remove components.
  for (std::size_t i = FComponents.size(); i-- > 0;) {
    if (i >= FComponents.size()) continue;
    FComponents[i]->Notification(component, operation);
  }
}

void TComponent::SetDesigning(bool value) {
  if (value) FState << csDesigning;
  else FState >> csDesigning;
  for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::BeginLoading() {
  FState << csLoading;
  for (TComponent* c : FComponents) c->BeginLoading();
}

void TComponent::FinishLoading() {
  Loaded();
  // The size is read again each round, so components added by a Loaded override are finished as
  // well.
  for (std::size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->FinishLoading();
}

void TComponent::Loaded() { FState >> csLoading; }
