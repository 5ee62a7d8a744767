#pragma once
// A fitted circle with a point or a line: TSPointCir (type 20), the tangent
// from a point to a circle, a line from the contact point to the point; and
// TSLinCir1 (type 21), the distance between a line and a circle, a point:
// the circle's point nearest to the line, with the largest and smallest
// distance between them. Both keep their own copies of their inputs.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "geometry/features/scircle.h"
#include "geometry/features/sline.h"
#include "geometry/features/smidpoint.h"
#include "geometry/features/spoint.h"

class TSPointCir : public TSLine {
 public:
  TSPointCir();
  TSPointCir(const TSPointCir&) = default;
  TSPointCir& operator=(const TSPointCir&) = default;
  ~TSPointCir() override;

  int GetType() override;
  // A fitted circle of the feature memory with a recalled point or the one
  // queued point, or else a point and a circle measured from the queue.
  // 2 silently when inputs are missing, with "點圓無切線 !!!" for a point
  // on or inside the circle.
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // Line record, point record, circle record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record. The tangents
  // are recomputed from the point and the circle read; reading shows no box
  // and empties nothing, and where no tangent exists any more the stored
  // line stays the result.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  // 1 the circle, 2 the point, then the circle's children, then the
  // result's start and end, then each tangent followed by its children.
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // Copies the point whole and the circle's TSCircle part, then
  // CalcTangent; true when it gave 1.
  virtual bool SetInputs(TSPoint* point, TSLeastCircle* circle);
  // Both tangents from the point and the circle; the line becomes the
  // first: 1, or 2 with the error box.
  int CalcTangent();
  // The quiet forms (no box, nothing emptied): on failure the text 9612.
  TQuietResult SetInputsQuiet(const TSPoint& point, const TSCircle& circle);
  TQuietResult CalcTangentQuiet();

  TSPoint Point;
  TSLeastCircle Circle;
  // In the order TangentsFromPoint finds them, each ending at the point;
  // the line is the first.
  TMapArr<TSLine> Tangents;

 private:
  int Tangent(bool report);

  bool FRecalled = false;
};

class TSLinCir1 : public TSMidPLin {
 public:
  TSLinCir1();
  TSLinCir1(const TSLinCir1&) = default;
  TSLinCir1& operator=(const TSLinCir1&) = default;
  ~TSLinCir1() override;

  int GetType() override;
  // A fitted circle and a line of the feature memory, or else a line and a
  // circle measured from the queue.
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  // The six values of the point-to-line distance for the centre, then the
  // long (V + r) and the short (V - r) distance; none carries a pass or
  // fail word.
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // Own point record, line record, circle record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record; everything
  // else is rebuilt from the line and the circle read, as Calculate does.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  // 1 the circle, then its children, then those of the point-to-line part,
  // then the crossing points.
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // Copies the line whole and the circle's TSCircle part, then
  // CalcNearPoint; true when it gave 1.
  virtual bool SetInputs(TSLine* line, TSLeastCircle* circle);
  // The foot of the centre on the line, the crossings of the perpendicular
  // with the circle, the own point the crossing nearest to the line: 1, or
  // 2 (nothing shown) for a line without length.
  int CalcNearPoint();

  TSLeastCircle Circle;
  TMapArr<TSPoint> Crossings;  // beyond the centre first, then towards the line

 private:
  bool FRecalled = false;
};

// Sets the creators of types 20 and 21 in the factory's table.
void RegisterSTangentSolids(TSolidCreators& types);
