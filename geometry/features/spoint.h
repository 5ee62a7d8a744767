#pragma once
// TSPoint: the measured point (type 1), one point taken from the point input
// queue. It is also the building block of the composite features, which
// hold points as members. TSPoint1 is the point the factory builds for
// type 1: the same point with polar values added.
#include <iosfwd>
#include <string>

#include "core/maths/point.h"
#include "core/base/arrays.h"
#include "geometry/base/solid.h"

// Zero threshold of point comparisons and line forms.
inline constexpr float GeomEpsilon = 0.00001f;
// Segments of a drawn circle.
inline constexpr int CircleSegments = 150;

// A point is its coordinates and a feature. Code that holds points as
// TPoint3D converts with static_cast (the TSolid part, being polymorphic,
// is laid out first).
class TSPoint : public TPoint3D, public TSolid {
 public:
  TSPoint() : TPoint3D(0, 0, 0) {}
  TSPoint(float ax, float ay, float az) : TPoint3D(ax, ay, az) {}
  TSPoint(TPoint3D p) : TPoint3D(p) {}  // NOLINT: a point converts freely
  TSPoint(const TSPoint&) = default;
  TSPoint& operator=(const TSPoint&) = default;
  TSPoint& operator=(const TPoint3D& p) {
    TPoint3D::operator=(p);
    return *this;
  }

  int GetType() override;
  // Takes the oldest point of in: 1, or 2 (silently) when there is none.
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
  // At the point.
  bool DrawNumber(TWorldCanvas* canvas, int number) override;
  TSolid* Clone() override;
  // Header, then x, y, z as 32-bit floats (16 bytes).
  int Save(std::ostream& os) override;
  // Reads the whole record before it changes anything: 0 and the point as
  // it was when the stream runs short.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  int WriteDxf(std::ostream& os) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int Register() override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  const TPoint3D& Coords() const { return *this; }
};

class TSPoint1 : public TSPoint {
 public:
  TSPoint1() = default;

  // Also R (distance from the origin), A (azimuth) and T (polar angle from
  // +Z), the angles in degrees.
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  TSolid* Clone() override;
};

// The pen of a feature: the selected pen while State is set, else the
// normal pen.
class mTPen;
const mTPen& FeaturePen(const TSolid& s);

// Takes count points from the queue into list, each in the unit of owner;
// stops at the first point the queue cannot give. 1, or that point's result.
int TakeQueuedPoints(TMapArr<TSPoint>& list, int count, const TSolid& owner, TSolidInputs& in);

// Size of a point record.
inline constexpr int PointRecordBytes = 16;

// The (n+1)-th point in the feature memory (derived classes included),
// removed from it when remove is set; null when there is none.
TSPoint* FindSolidMemoryPoint(int n, bool remove);
// The same in the features picked for one measurement.
TSPoint* FindSolidMemoryPoint(TSolidGroup& memory, int n, bool remove);

// Sets the creator of the point class in the factory's table.
void RegisterSPointSolids(TSolidCreators& types);
