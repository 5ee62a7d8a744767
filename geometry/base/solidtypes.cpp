// The one list of every class of the library: the factory calls it once,
// before its first creation. A file that defines feature classes adds its
// registration call here.
#include "geometry/base/solidfactory.h"
#include "geometry/document/solidobj.h"

#include "geometry/features/spoint.h"
#include "geometry/features/sline.h"
#include "geometry/features/skeycircle.h"
#include "geometry/features/scircle.h"
#include "geometry/features/smidpoint.h"
#include "geometry/features/sintersect.h"
#include "geometry/features/saxis.h"
#include "geometry/features/svaluestat.h"
#include "geometry/features/sarc.h"
#include "geometry/features/scurve.h"
#include "geometry/features/sparallel.h"
#include "geometry/features/srectangle.h"
#include "geometry/features/sbisector.h"
#include "geometry/features/stangent.h"

void RegisterSolidTypes() {
  RegisterSolidType(siSOLID, [](int) -> TSolid* { return new TSolid(); });
  RegisterSolidType(siSOLIDOBJ, [](int) -> TSolid* { return new TSolidObj(); });
  RegisterSPointSolids();
  RegisterSLineSolids();
  RegisterSKeyCircleSolids();
  RegisterSCircleSolids();
  RegisterSMidpointSolids();
  RegisterSIntersectSolids();
  RegisterSAxisSolids();
  RegisterSValueStatSolids();
  RegisterSArcSolids();
  RegisterSCurveSolids();
  RegisterSParallelSolids();
  RegisterSRectangleSolids();
  RegisterSBisectorSolids();
  RegisterSTangentSolids();
}
