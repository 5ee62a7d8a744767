#pragma once
// The feature factory: type code -> class. Every feature file registers the
// classes it defines. A static library drops object files nobody
// references, so registrar objects alone would be lost: each feature file
// exports a registration function, declared in its header,
//
//   void Register<Name>Solids();   // e.g. RegisterSPointSolids()
//
// which calls RegisterSolidType for its codes (and RegisterSolidNumberPlacer
// for where its number goes), and solidtypes.cpp, the one file that lists
// every feature, calls them all once before the first creation.
//
// The factory knows no feature class: it holds creators only. Main thread
// only, like every caller (the document, the tools).
#include "geometry/base/solid.h"

// Creates a feature of one class; n is the number of queued points (only
// the fitted families use it, with their own default for 0).
using TSolidCreator = TSolid* (*)(int n);

// Registers (or replaces) the class of a type code; null removes it.
// Returns the creator the code had before (null when none).
TSolidCreator RegisterSolidType(int type, TSolidCreator create);
// Registers every class of the library: the base, the document and each
// feature file's classes (solidtypes.cpp). The factory calls it itself,
// once, before the first creation or registration.
void RegisterSolidTypes();
// Runs RegisterSolidTypes unless that has been done; for code that relies
// on registered behaviour without creating through the factory.
void EnsureSolidTypesRegistered();

// A new feature of the class of type (the caller owns it); null for codes
// without a class.
TSolid* CreateSolid(int type, int n);
// GetInputCount of a temporary feature of the type; 0 without a class.
int GetSolidInputCount(int type);
// CanBuildFromMemory of a temporary feature of the type; false without a class.
bool CanBuildSolidFromMemory(int type);
