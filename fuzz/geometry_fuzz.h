#pragma once
// Documents and programs for the geometry targets.
#include <sstream>
#include <string>

#include "geometry/document/docfiles.h"
#include "geometry/document/program.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

// Codes a document may hold (those without a class are skipped by callers).
inline constexpr int FuzzFirstFeatureCode = 1, FuzzLastFeatureCode = 25;

// A document with one default feature of every class, in inches with
// degrees-minutes-seconds, so that the unit fields are not all defaults.
inline void FillFuzzDocument(TSolidObj& doc) {
  for (int code = FuzzFirstFeatureCode; code <= FuzzLastFeatureCode; ++code)
    if (TSolid* f = CreateSolid(code, 0)) doc.Add(f);
  doc.SetUnit(unINCH, 0);
}

inline std::string FuzzBody(TSolidObj& doc) {
  std::ostringstream os;
  doc.Save(os);
  return os.str();
}

// A program with steps of several argument kinds.
inline void FillFuzzProgram(TProgram& p) {
  p.Add(new TPrgCode(pcPoint, 3, 4));
  p.Add(new TPrgCode(pcMouseDown, 1.5f, -2.25f));
  p.Add(new TPrgCode(pcInputData, short(7), 1));
  p.Add(new TPrgCode(0x20023, short(4), char(2), 10, 20, 30, 40, 1));
  p.Add(new TPrgCode(0x50021, 1, 2, 0.5f, 0.25f, -1.0f));
}

inline std::string FuzzProgramBytes(TProgram& p) {
  std::ostringstream os;
  p.Write(os);
  return os.str();
}
