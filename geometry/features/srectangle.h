#pragma once
// TSRectangle (type 12): a rectangle measured from five probed edge points,
// two on the first side and one on each of the others, in order around it.
// It builds the four sides as mutually perpendicular lines and reports the
// centre (the crossing of the diagonals), width, height and area. Other
// constructions see it as its centre point. It always takes its points
// from the point queue.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "geometry/features/sintersect.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"

class TSRectangle : public TSolid {
 public:
  TSRectangle();
  TSRectangle(const TSRectangle&) = default;
  TSRectangle& operator=(const TSRectangle&) = default;
  ~TSRectangle() override;

  int GetType() override;
  // Five queued points, then CalcRectangle; any failure (also too few
  // points) shows the error box and empties nothing.
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  // The centre's six values (X, Y, Z, the angle between the diagonals and
  // its supplements), then width, height and area.
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  // At the centre.
  bool DrawNumber(TWorldCanvas* canvas, int number) override;
  TSolid* Clone() override;
  // Header, the number of input points, their point records.
  int Save(std::ostream& os) override;
  // 0 and the rectangle unchanged for a short record or fewer than five
  // points; otherwise everything else is rebuilt from the points, exactly
  // as Calculate builds it.
  int Load(std::istream& is) override;
  // Moves every part; width and height do not change under a rigid motion.
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  // A DXF point at the centre.
  int WriteDxf(std::ostream& os) override;
  // Those of the centre feature, which span both diagonals.
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  // 0 registers the centre as a point; then the input points, the centre
  // feature with its parts, and each side with its parts.
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;

  // Sides, width, height and centre from the first five input points: 1;
  // 2 when the first two points coincide, a side degenerates, the
  // diagonals do not meet or a value is not a finite number (nothing is
  // shown). A failure takes all of them away and marks the rectangle
  // failed; a success takes them all at once and clears the mark.
  int CalcRectangle();

  TSLinLin Centre;          // point: the centre; lines: the diagonals
  TMapArr<TSLine> Sides;    // S1 .. S4, S1 on the side of the first two points
  TMapArr<TSPoint> Inputs;  // the probed points P0 .. P4
  float Width;              // length of S1
  float Height;             // length of S2
  // The last calculation failed: no sides, sizes or centre, no values, and
  // only the input points are drawn. The record (the input points) is the
  // same either way.
  bool Failed = false;

 private:
  int BuildRectangle();
  void MarkFailed();
};

// Sets the creator of type 12 in the factory's table.
void RegisterSRectangleSolids(TSolidCreators& types);
