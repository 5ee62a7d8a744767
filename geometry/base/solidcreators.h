#pragma once
// The table of creators the feature files fill: type code -> a function
// that makes a feature of the code's class. It knows no class; the factory
// (geometry/features/solidfactory.h) holds the one table of the library and
// hands it to each feature file's registration function.
#include <map>

#include "geometry/base/solid.h"

// Creates a feature of one class; n is the number of queued points (only
// the fitted families use it, with their own default for 0).
using TSolidCreator = TSolid* (*)(int n);

class TSolidCreators {
 public:
  // Sets (or, with null, removes) the creator of a type code; returns the
  // one it had (null when none).
  TSolidCreator Set(int type, TSolidCreator create) {
    const auto it = FCreators.find(type);
    const TSolidCreator previous = it == FCreators.end() ? nullptr : it->second;
    if (create)
      FCreators[type] = create;
    else if (it != FCreators.end())
      FCreators.erase(it);
    return previous;
  }
  // The creator of a type code; null when none.
  TSolidCreator Find(int type) const {
    const auto it = FCreators.find(type);
    return it == FCreators.end() ? nullptr : it->second;
  }

 private:
  std::map<int, TSolidCreator> FCreators;
};
