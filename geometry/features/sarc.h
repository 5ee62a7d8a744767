#pragma once
// TSArc (type 10): a circular arc measured by points along it. The circle is
// fitted as TSLeastCircle fits it; the arc adds where it starts (the polar
// angle of its first point), the direction it runs in (decided by its first
// three points) and how far it sweeps to its last point.
#include <iosfwd>
#include <string>
#include <vector>

#include "core/base/arrays.h"
#include "core/maths/transform.h"
#include "geometry/features/scircle.h"

class TSArc : public TSLeastCircle {
 public:
  explicit TSArc(int count = 3);
  TSArc(const TSArc&) = default;
  TSArc& operator=(const TSArc&) = default;

  // The angle brought into 0 .. 2 pi (both ends included).
  static float WrapAngle(float a);

  int GetType() override;
  // The circle's calculation, then the angles.
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  // The circle's first six values, then the arc length and the sweep in
  // degrees; the sweep's line carries the verdict (sweep in radians).
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // The circle's record and refit, then the angles.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  // One ARC entity, counter-clockwise from its start to its end angle.
  int WriteDxf(std::ostream& os) override;
  // Over the measured points only.
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;

  // Angles of the points about the centre, the direction and the sweep.
  // Fewer than three points cannot tell a direction: the arc then runs
  // counter-clockwise from its first point to its last (no sweep for one
  // point or none).
  void CalcAngles();
  // The 251 vertices of the drawn polyline.
  std::vector<TPoint3D> Polyline() const;

  TypeArray<float> Angles;  // polar angle of each point about the centre, -pi .. pi
  short Direction;          // 1: counter-clockwise from the first point to the last
  TAngle Sweep;             // from the first point to the last, 0 .. 2 pi
};

void RegisterSArcSolids(TSolidCreators& types);
