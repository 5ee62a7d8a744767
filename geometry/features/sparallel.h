#pragma once
// Two features that compare two fitted straight lines point by point:
// TSIILine (type 22), the distance between two nearly parallel lines (mean,
// largest and smallest distance of each line's points from the other line)
// with their parallelism and perpendicularity; and TSIILineAng (type 25),
// the inclination of the second line against the first line's direction
// turned by a keyed-in angle, with the offsets of the second line's points
// from a reference line through their centre.
//
// The two lines come from the feature memory when it holds two straight
// lines, otherwise they are measured from the point queue.
#include <iosfwd>
#include <string>

#include "core/maths/transform.h"
#include "geometry/features/scurve.h"
#include "geometry/features/sline.h"

class TSIILine : public TSolid {
 public:
  TSIILine();
  TSIILine(const TSIILine&) = default;
  TSIILine& operator=(const TSIILine&) = default;
  ~TSIILine() override;

  int GetType() override;
  // The first two straight lines of the feature memory, or else two lines
  // measured from the queue; then CalcParallel.
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  // Name directly followed by the value: lengths with 5 decimals, angles
  // as angle texts.
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  // Beside the start of the first line and the end of the second.
  bool DrawNumber(TWorldCanvas* canvas, int number) override;
  TSolid* Clone() override;
  // Header, first line record, second line record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record, or for lines
  // without two points each; the values are recomputed as Calculate does.
  int Load(std::istream& is) override;
  // Moves the lines; a rigid motion changes none of the values.
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // Copies both lines whole and computes; true when that gave 1.
  virtual bool SetLines(TSLeastLine* first, TSLeastLine* second);
  // Distances of each line's points from the other line, parallelism and
  // perpendicularity: 1; 2 (nothing shown) when a line has fewer than two
  // points. Exactly parallel lines are no failure: their angle is 0 or pi.
  int CalcParallel();

  TSLeastLine First;
  TSLeastLine Second;
  float Mean;       // mean distance
  float Largest;    // largest distance
  float Smallest;   // smallest distance
  TAngle Parallelism;       // radians, from the first line's direction to the second's
  TAngle Perpendicularity;  // | |parallelism| - pi/2 |

 protected:
  // The two lines from the feature memory or the queue: 1, or the result of
  // the line that could not be measured.
  int TakeLines(TSolidInputs& in);
  // Reads the header and both line records into the arguments; false when
  // anything is wrong.
  bool ReadLines(std::istream& is, TSolid& header, TSLeastLine& first, TSLeastLine& second);
  // The quantity the tolerance band judges, and the text of value i
  // without the verdict.
  virtual long double MainQuantity();
  virtual std::string PlainValueText(int i);
};

class TSIILineAng : public TSIILine {
 public:
  TSIILineAng();
  TSIILineAng(const TSIILineAng&) = default;
  TSIILineAng& operator=(const TSIILineAng&) = default;
  ~TSIILineAng() override;

  int GetType() override;
  // The lines as TSIILine takes them, the tilt from the keyed-in angle
  // (whatever the outcome), then CalcInclination.
  int Measure(TSolidInputs& in) override;
  std::string GetValueName(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // The TSIILine record; the tilt is not part of it, so a loaded feature
  // has tilt 0 and its inclination is recomputed with it.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;

  // Copies both lines and computes with the tilt already held.
  bool SetLines(TSLeastLine* first, TSLeastLine* second) override;
  // CalcParallel, then the reference line through the centre of the second
  // line's points along the first line's direction turned by the tilt, and
  // the offsets of the second line's points from it: 1, or 2.
  int CalcInclination();

  float MeanOffset;
  float LargestOffset;
  float SmallestOffset;
  TAngle Tilt;      // radians, counter-clockwise from the first line's direction
  TSLine Reference;

 protected:
  long double MainQuantity() override;
  std::string PlainValueText(int i) override;
};

// Sets the creators of types 22 and 25 in the factory's table.
void RegisterSParallelSolids(TSolidCreators& types);
