/*
 * Maps a type code to a function that makes a feature of that class, and creates features through
 * that single table. The table is filled on demand: creating or replacing a type first runs the
 * full registration if it has not run yet, so callers need no setup step. Questions about a type
 * are answered by making a temporary feature and asking it. The argument-free registration
 * functions write one group of creators into the same table again, undoing a replacement.
 */
#include "geometry/features/solidfactory.h"

#include <memory>

#include "geometry/features/sarc.h"
#include "geometry/features/saxis.h"
#include "geometry/features/sbisector.h"
#include "geometry/features/scircle.h"
#include "geometry/features/scurve.h"
#include "geometry/features/sintersect.h"
#include "geometry/features/skeycircle.h"
#include "geometry/features/sline.h"
#include "geometry/features/smidpoint.h"
#include "geometry/features/sparallel.h"
#include "geometry/features/spoint.h"
#include "geometry/features/srectangle.h"
#include "geometry/features/stangent.h"
#include "geometry/features/svaluestat.h"

namespace {
// Never destroyed, so that features can still be made during the exit.
TSolidCreators& Creators() {
  // Built on the first call, so code running during static initialisation elsewhere can already
  // use the table.
  static auto* creators = new TSolidCreators;
  return *creators;
}

// The one list of every feature file. A file that defines feature classes
// adds its registration call here.
void RegisterInto(TSolidCreators& types) {
  types.Set(siSOLID, [](int) -> TSolid* { return new TSolid(); });
  RegisterSPointSolids(types);
  RegisterSLineSolids(types);
  RegisterSKeyCircleSolids(types);
  RegisterSCircleSolids(types);
  RegisterSMidpointSolids(types);
  RegisterSIntersectSolids(types);
  RegisterSAxisSolids(types);
  RegisterSValueStatSolids(types);
  RegisterSArcSolids(types);
  RegisterSCurveSolids(types);
  RegisterSParallelSolids(types);
  RegisterSRectangleSolids(types);
  RegisterSBisectorSolids(types);
  RegisterSTangentSolids(types);
}
}  // namespace

// A direct call sets the listed codes again and so undoes replacements made for them. It does not
// mark the registration as done.
void RegisterSolidTypes() { RegisterInto(Creators()); }

void EnsureSolidTypesRegistered() {
  static bool done = false;
  if (done) return;
  // Set before the call, so that a registration function which itself comes back here returns at
  // once instead of recursing.
  done = true;
  RegisterSolidTypes();
}

// The full registration has to come first; run later, it would overwrite the creator set here.
TSolidCreator RegisterSolidType(int type, TSolidCreator create) {
  EnsureSolidTypesRegistered();
  return Creators().Set(type, create);
}

TSolid* CreateSolid(int type, int n) {
  EnsureSolidTypesRegistered();
  const TSolidCreator create = Creators().Find(type);
  // n is passed to the creator unchanged; an unknown code yields null instead of an error.
  return create ? create(n) : nullptr;
}

int GetSolidInputCount(int type) {
  // The temporary is freed on return, also when the query throws.
  std::unique_ptr<TSolid> f(CreateSolid(type, 0));
  return f ? f->GetInputCount() : 0;
}

bool CanBuildSolidFromMemory(int type) {
  std::unique_ptr<TSolid> f(CreateSolid(type, 0));
  return f ? f->CanBuildFromMemory() : false;
}

// Calls the overload that takes a table. Filling the whole table first means this call just
// restores one group.
void RegisterSPointSolids() {
  EnsureSolidTypesRegistered();
  RegisterSPointSolids(Creators());
}

void RegisterSLineSolids() {
  EnsureSolidTypesRegistered();
  RegisterSLineSolids(Creators());
}

void RegisterSKeyCircleSolids() {
  EnsureSolidTypesRegistered();
  RegisterSKeyCircleSolids(Creators());
}

void RegisterSCircleSolids() {
  EnsureSolidTypesRegistered();
  RegisterSCircleSolids(Creators());
}

// Restores siMIDPP and siMIDPLIN together, even if just one of them had been replaced.
void RegisterSMidpointSolids() {
  EnsureSolidTypesRegistered();
  RegisterSMidpointSolids(Creators());
}

void RegisterSIntersectSolids() {
  EnsureSolidTypesRegistered();
  RegisterSIntersectSolids(Creators());
}

void RegisterSAxisSolids() {
  EnsureSolidTypesRegistered();
  RegisterSAxisSolids(Creators());
}

void RegisterSValueStatSolids() {
  EnsureSolidTypesRegistered();
  RegisterSValueStatSolids(Creators());
}

void RegisterSArcSolids() {
  EnsureSolidTypesRegistered();
  RegisterSArcSolids(Creators());
}

void RegisterSCurveSolids() {
  EnsureSolidTypesRegistered();
  RegisterSCurveSolids(Creators());
}

// Likewise covers two codes, siIILINE and siIILINEANG.
void RegisterSParallelSolids() {
  EnsureSolidTypesRegistered();
  RegisterSParallelSolids(Creators());
}

void RegisterSRectangleSolids() {
  EnsureSolidTypesRegistered();
  RegisterSRectangleSolids(Creators());
}

void RegisterSBisectorSolids() {
  EnsureSolidTypesRegistered();
  RegisterSBisectorSolids(Creators());
}

void RegisterSTangentSolids() {
  EnsureSolidTypesRegistered();
  RegisterSTangentSolids(Creators());
}
