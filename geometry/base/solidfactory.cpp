/*
 * Makes features from a table of creator functions keyed by type code, filling it with the
 * library's own classes before the first lookup or change, so a creator registered by a caller
 * replaces theirs.
 */
#include "geometry/base/solidfactory.h"

#include <map>
#include <memory>

namespace {
// Never destroyed, so that features can still be made during the exit.
std::map<int, TSolidCreator>& Creators() {
  static auto* creators = new std::map<int, TSolidCreator>;
  return *creators;
}
}  // namespace

void EnsureSolidTypesRegistered() {
  static bool done = false;
  if (done) return;
  // Set before the call, since RegisterSolidType comes back here for each class and would
  // otherwise recurse without end.
  done = true;
  RegisterSolidTypes();
}

TSolidCreator RegisterSolidType(int type, TSolidCreator create) {
  EnsureSolidTypesRegistered();
  auto& creators = Creators();
  const auto it = creators.find(type);
  const TSolidCreator previous = it == creators.end() ? nullptr : it->second;
  if (create)
    creators[type] = create;
  else if (it != creators.end())
    creators.erase(it);
  return previous;
}

TSolid* CreateSolid(int type, int n) {
  EnsureSolidTypesRegistered();
  const auto it = Creators().find(type);
  return it == Creators().end() ? nullptr : it->second(n);
}

int GetSolidInputCount(int type) {
  // The 0 makes a fitted family use its default point count.
  std::unique_ptr<TSolid> f(CreateSolid(type, 0));
  return f ? f->GetInputCount() : 0;
}

bool CanBuildSolidFromMemory(int type) {
  std::unique_ptr<TSolid> f(CreateSolid(type, 0));
  return f ? f->CanBuildFromMemory() : false;
}
