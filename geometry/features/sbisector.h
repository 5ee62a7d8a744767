#pragma once
// Two constructed lines: TSLinLinMid (type 23), the middle line of two
// lines (their angle bisector where they meet, the centre line between
// them where they are parallel), and TSCirCirL (type 13), the line through
// the centres of two fitted circles with the largest and the smallest
// distance between the circles. Both are lines in every other respect and
// keep their own copies of their inputs.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "geometry/features/scircle.h"
#include "geometry/features/sline.h"

class TSLinLinMid : public TSLine {
 public:
  TSLinLinMid();
  TSLinLinMid(const TSLinLinMid&) = default;
  TSLinLinMid& operator=(const TSLinLinMid&) = default;
  ~TSLinLinMid() override;

  int GetType() override;
  // The first two lines of the feature memory, or else two lines measured
  // from four queued points. 2 when points run out (silently), or with
  // "兩點相同" when an input or the result has no length.
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // Result line record, first line record, second line record.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record. The stored
  // result is the result: nothing is recomputed.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  // 1 and 2 the input lines, then their own children, first line first,
  // then the result's start and end point.
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // Start and end of the result from the two input lines.
  void CalcMidLine();

  TSLine First;
  TSLine Second;

 private:
  bool FRecalled = false;
};

class TSCirCirL : public TSLine {
 public:
  TSCirCirL();
  TSCirCirL(const TSCirCirL&) = default;
  TSCirCirL& operator=(const TSCirCirL&) = default;
  ~TSCirCirL() override;

  int GetType() override;
  // The first two fitted circles of the feature memory, or else two circles
  // measured from the queue (the second also when the first failed).
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  // The line's values, then the long and the short distance; the pass or
  // fail word on the last one judges the centre distance.
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // Line record, a 16-bit circle count, the circle records.
  int Save(std::ostream& os) override;
  // 0 and the feature unchanged for a short or damaged record, or one with
  // fewer than two circles. The line and both distances are recomputed
  // from the circles read.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  // 1 and 2 the line's start and end, then each circle followed by its own
  // children.
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;
  bool CanBuildFromMemory() override;

  // The centre line and both distances from the first two circles: 1, or 0
  // (nothing changed) with fewer than two circles.
  int CalcDistances();

  TMapArr<TSLeastCircle> Circles;
  float LongDistance;   // r1 + d + r2
  float ShortDistance;  // d - r1 - r2, negative for overlapping circles
};

// Sets the creators of types 13 and 23 in the factory's table.
void RegisterSBisectorSolids(TSolidCreators& types);
