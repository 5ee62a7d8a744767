// The one list of every class of the library: the factory calls it once,
// before its first creation. A file that defines feature classes adds its
// registration call here.
#include "geometry/solidfactory.h"
#include "geometry/solidobj.h"

#include "geometry/spoint.h"
#include "geometry/sline.h"
#include "geometry/skeycircle.h"
#include "geometry/scircle.h"
#include "geometry/smidpoint.h"
#include "geometry/sintersect.h"
#include "geometry/saxis.h"
#include "geometry/svaluestat.h"
#include "geometry/sarc.h"
#include "geometry/scurve.h"
#include "geometry/sparallel.h"
#include "geometry/srectangle.h"
#include "geometry/sbisector.h"
#include "geometry/stangent.h"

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
