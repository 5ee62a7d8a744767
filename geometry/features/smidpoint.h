#pragma once
// Two constructed points that relate points and lines:
// TSMidPP (type 2), the midpoint of two points and their distance, and
// TSMidPLin (type 3), a point and a line: the foot of the perpendicular from
// the point, the distances across (V) and along (H) the line, the angle from
// the line to its start-to-point direction, and as the feature's own point
// the midpoint of the point and its foot. TSMidPLin::CalcFootPoint is also
// the distance routine of other constructions.
#include <iosfwd>
#include <string>

#include "core/maths/transform.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"

class TSMidPP : public TSPoint {
 public:
  TSMidPP();
  TSMidPP(const TSMidPP&) = default;
  TSMidPP& operator=(const TSMidPP&) = default;
  ~TSMidPP() override;

  int GetType() override;
  // Both points from the point queue (recalled points queue themselves).
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  // Drawn as its point; the pick map also takes both inputs while
  // constituents are drawn.
  void DrawMap(TSolidMap* map) override;
  TSolid* Clone() override;
  // Midpoint record, first point record, second point record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short record; the distance is
  // recomputed as Calculate does.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // The midpoint and the 3D distance of the two points; 1.
  int CalcMidpoint();

  TSPoint First;
  TSPoint Second;
  float Distance;
};

class TSMidPLin : public TSPoint {
 public:
  TSMidPLin();
  // Copies the point and the line and runs CalcFootPoint at once.
  TSMidPLin(const TSPoint& point, const TSLine& line);
  TSMidPLin(const TSMidPLin&) = default;
  TSMidPLin& operator=(const TSMidPLin&) = default;
  ~TSMidPLin() override;

  int GetType() override;
  // The first line and point of the feature memory, or else a point and a
  // line from the queue. A line of zero length is refused ("兩點相同").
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
  // Midpoint record, point record, line record, foot record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record. The stored
  // midpoint and foot are kept; V, H and the angle are derived from them
  // exactly as a calculation derives them.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // Everything from Point and Line: 1. A line of zero length has no
  // direction to drop a perpendicular on: the foot is its start point,
  // H and the angle are 0, and the result is 2 (nothing is shown; the
  // caller reports it).
  int CalcFootPoint();

  TSPoint Point;       // the given point P
  TSPoint Foot;        // foot F of the perpendicular from P onto the line
  TSLine Line;         // the given line, from S to E
  TSLine StartLine;    // S to P
  TSLine FootLine;     // F to P
  float H;             // XY distance S to F
  float V;             // XY distance F to P
  TAngle Angle;        // signed, from the line's direction to S -> P

 protected:
  // The two derived lines, V, H and the angle from Point, Line and Foot;
  // shared by the calculation and the reload so that both show the same.
  void DeriveFromFoot();
};

// Sets the creators of types 2 and 3 in the factory's table.
void RegisterSMidpointSolids(TSolidCreators& types);
