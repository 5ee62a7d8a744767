#pragma once
// Constructed points found as an intersection: TSLinLin (type 8), two lines
// with the angle between them; TSLinCir (type 9), a line and a circle;
// TSCirCir (type 6), two circles. Each keeps its own copies of its inputs,
// taken from the feature memory when it holds them, otherwise measured from
// the point queue.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "core/maths/transform.h"
#include "geometry/features/scircle.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"

class TSLinLin : public TSPoint {
 public:
  TSLinLin();
  // Copies both lines and intersects them at once (as CalcIntersection,
  // with its error for lines that do not meet). The angle is that of the
  // lines as they are, not of their XY projections, and is set also for
  // lines that do not meet.
  TSLinLin(const TSLine& first, const TSLine& second);
  TSLinLin(const TSLinLin&) = default;
  TSLinLin& operator=(const TSLinLin&) = default;
  ~TSLinLin() override;

  int GetType() override;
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
  // Point record, first line record, second line record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record. The stored
  // point is kept; the angle is derived as Calculate derives it.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // Copies both lines, then CalcIntersection; true when it gave 1.
  virtual bool SetInputs(const TSLine& first, const TSLine& second);
  // From the two lines: 1; 2 with "兩線無交點" when they do not meet (the
  // point keeps its coordinates).
  int CalcIntersection();
  // The quiet forms (no box, nothing emptied): on failure the text 9611.
  TQuietResult SetInputsQuiet(const TSLine& first, const TSLine& second);
  TQuietResult CalcIntersectionQuiet();

  TSLine First;
  TSLine Second;
  TAngle Angle;  // radians, from the first line's direction to the second's

 protected:
  // The angle between the XY projections of the lines, second from first.
  float ProjectedAngle() const;

  // The current inputs came from the feature memory: a failure then empties
  // only the point queue, and the recalled features stay recalled.
  bool FRecalled = false;
};

class TSLinCir : public TSPoint {
 public:
  TSLinCir();
  TSLinCir(const TSLinCir&) = default;
  TSLinCir& operator=(const TSLinCir&) = default;
  ~TSLinCir() override;

  int GetType() override;
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // Point record, line record, circle record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record. The stored
  // point is kept and both solutions are rebuilt, without any message.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // The line whole and the circle's TSCircle part, then CalcIntersection.
  virtual bool SetInputs(const TSLine& line, const TSCircle& circle);
  // Both solutions into Intersections, the point = the one farther along
  // the line: 1; 2 with "線圓無交點 !!!".
  int CalcIntersection();
  // The quiet forms (no box, nothing emptied): on failure the text 9613.
  TQuietResult SetInputsQuiet(const TSLine& line, const TSCircle& circle);
  TQuietResult CalcIntersectionQuiet();

  TSLine Line;
  TSLeastCircle Circle;
  TMapArr<TSPoint> Intersections;  // element 0 is the feature's point

 protected:
  int Intersect(bool report);
  TQuietResult IntersectQuiet();

  bool FRecalled = false;
};

class TSCirCir : public TSPoint {
 public:
  TSCirCir();
  TSCirCir(const TSCirCir&) = default;
  TSCirCir& operator=(const TSCirCir&) = default;
  ~TSCirCir() override;

  int GetType() override;
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // Point record, first circle record, second circle record.
  int Save(std::ostream& os) override;
  // As TSLinCir's.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // The TSCircle parts of both, then CalcIntersection.
  virtual bool SetInputs(const TSCircle& first, const TSCircle& second);
  // Both solutions, the point = the one to the left of the direction from
  // the first centre to the second: 1; 2 with "兩圓無交點 !!!".
  int CalcIntersection();
  // The quiet forms (no box, nothing emptied): on failure the text 9614.
  TQuietResult SetInputsQuiet(const TSCircle& first, const TSCircle& second);
  TQuietResult CalcIntersectionQuiet();

  TSLeastCircle First;
  TSLeastCircle Second;
  TMapArr<TSPoint> Intersections;

 protected:
  int Intersect(bool report);
  TQuietResult IntersectQuiet();

  bool FRecalled = false;
};

// Sets the creators of types 6, 8 and 9 in the factory's table.
void RegisterSIntersectSolids(TSolidCreators& types);
