#pragma once
// TSCircle: the circle of a measured centre and a keyed-in radius (type 4),
// and the base of the fitted circles. It knows its plane: a normal and the
// rotation that turns the XY plane onto it, so tilted circles draw true.
#include <iosfwd>
#include <string>
#include <vector>

#include "core/maths/matrix.h"
#include "geometry/features/spoint.h"

class TSCircle : public TSolid {
 public:
  TSCircle();
  TSCircle(const TSCircle&) = default;
  TSCircle& operator=(const TSCircle&) = default;

  int GetType() override;
  // Pops the centre, then asks the radius (a declined prompt keeps it).
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // The centre's point record, then the radius; no header of its own.
  int Save(std::ostream& os) override;
  // The circle takes the unit and angle display of its centre's record,
  // the only one it has. 0 (circle unchanged) when the stream runs short.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  int WriteDxf(std::ostream& os) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // D, E, F from centre and radius, the plane from the normal; 1.
  int UpdateForm();

  // The drawn polygon: vertex k for k = 0 .. CircleSegments + 1.
  std::vector<TPoint3D> Vertices() const;

  TSPoint Centre;
  float Radius;
  float D, E, F;     // x*x + y*y + D*x + E*y + F = 0 in the circle's plane
  TPoint3D Normal;   // of the circle's plane
  TMatrix Plane;     // 4x4 rotation of the XY plane onto the circle's plane

 protected:
  void UpdateImplicit();
  // The centre's record and the radius into locals; false when short.
  static bool ReadCircleRecord(std::istream& is, TSPoint& centre, float& radius);
};

// The (n+1)-th circle in the feature memory (derived classes included),
// removed from it when remove is set; null when there is none.
TSCircle* FindSolidMemoryCircle(int n, bool remove);
// The same in the features picked for one measurement.
TSCircle* FindSolidMemoryCircle(TSolidGroup& memory, int n, bool remove);

void RegisterSKeyCircleSolids(TSolidCreators& types);
