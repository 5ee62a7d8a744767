#pragma once
// The feature factory: type code -> class, for every class of the library.
// A static library drops object files nobody references, so registrar
// objects alone would be lost: each feature file exports a registration
// function, declared in its header,
//
//   void Register<Name>Solids(TSolidCreators& types);   // e.g. RegisterSPointSolids
//
// which sets the creators of its codes in the table it is given, and
// RegisterSolidTypes (solidfactory.cpp), the one list of every feature file,
// calls them all once, before the first creation or registration. The
// document, which stands above the features, registers its own code itself
// (geometry/document/solidobj.cpp).
//
// Main thread only, like every caller (the document, the tools).
#include "geometry/base/solidcreators.h"

// Registers (or replaces) the class of a type code; null removes it.
// Returns the creator the code had before (null when none).
TSolidCreator RegisterSolidType(int type, TSolidCreator create);
// Registers every feature class of the library: the base and each feature
// file's classes. The factory calls it itself, once, before the first
// creation or registration.
void RegisterSolidTypes();
// Runs RegisterSolidTypes unless that has been done.
void EnsureSolidTypesRegistered();

// A new feature of the class of type (the caller owns it); null for codes
// without a class.
TSolid* CreateSolid(int type, int n);
// GetInputCount of a temporary feature of the type; 0 without a class.
int GetSolidInputCount(int type);
// CanBuildFromMemory of a temporary feature of the type; false without a class.
bool CanBuildSolidFromMemory(int type);

// One feature file's classes set in the factory's table again (a caller
// that replaced one with RegisterSolidType puts it back).
void RegisterSPointSolids();
void RegisterSLineSolids();
void RegisterSKeyCircleSolids();
void RegisterSCircleSolids();
void RegisterSMidpointSolids();
void RegisterSIntersectSolids();
void RegisterSAxisSolids();
void RegisterSValueStatSolids();
void RegisterSArcSolids();
void RegisterSCurveSolids();
void RegisterSParallelSolids();
void RegisterSRectangleSolids();
void RegisterSBisectorSolids();
void RegisterSTangentSolids();
