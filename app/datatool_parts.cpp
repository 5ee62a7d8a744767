/*
 * Defines constructor and destructor here, where the types held by unique_ptr are complete and can
 * be deleted.
 */
#include "app/datatool_parts.h"

#include "app/languagevcl.h"
#include "app/logo.h"
#include "app/mapimgdoc.h"
#include "app/prgvcl.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "readout/machinexyz.h"
#include "spc/vcl/prgspcvcl.h"

TDataToolParts::TDataToolParts() = default;
TDataToolParts::~TDataToolParts() = default;
