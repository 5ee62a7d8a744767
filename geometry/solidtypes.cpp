// The registration functions of the feature files, called once by the
// factory before its first creation. A file that defines feature classes
// adds its call here.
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
