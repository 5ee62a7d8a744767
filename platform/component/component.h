#pragma once
// The component base of the class library: an owner that destroys what it
// owns, names, and notification of insertion and removal so that links to a
// component that goes away are cleared. Plain C++, not a QObject.
#include <stdexcept>
#include <string>
#include <vector>

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag { csLoading, csDesigning, csDestroying };

// The set of state flags (the class library's Set<>).
class TComponentState {
 public:
  bool Contains(TComponentStateFlag f) const { return (FBits >> f) & 1u; }
  TComponentState& operator<<(TComponentStateFlag f) { FBits |= 1u << f; return *this; }
  TComponentState& operator>>(TComponentStateFlag f) { FBits &= ~(1u << f); return *this; }
  bool Empty() const { return FBits == 0; }
  bool operator==(const TComponentState&) const = default;

 private:
  unsigned FBits = 0;
};

class EComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Throws EComponentError when the owner already has a component of that
  // name (compared without regard to ASCII case).
  void SetName(const std::string& name);

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Null outside 0 .. ComponentCount() - 1.
  TComponent* Components(int index) const;
  TComponent* FindComponent(const std::string& name) const;

  // Takes ownership (from a previous owner, if any) and notifies opInsert.
  void InsertComponent(TComponent* component);
  // Gives up ownership and notifies opRemove; the component lives on.
  void RemoveComponent(TComponent* component);

  // Asks to be told (Notification opRemove) when component is destroyed;
  // works both ways, as in the class library.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  TComponentState ComponentState() const { return FState; }
  // Sets or clears csDesigning on this component and what it owns.
  void SetDesigning(bool value);
  // Form loading: BeginLoading sets csLoading here and below; FinishLoading
  // calls Loaded on this component, then on what it owns (in order).
  void BeginLoading();
  void FinishLoading();

 protected:
  // Overrides call the inherited step first (it forwards to what this
  // component owns and forgets free-notification links).
  virtual void Notification(TComponent* component, TOperation operation);
  // Clears csLoading; overrides call it.
  virtual void Loaded();

 private:
  void Unlink(TComponent* component);
  bool Owns(const TComponent* component) const;

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FState;
};
