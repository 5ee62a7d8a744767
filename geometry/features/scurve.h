#pragma once
// The curves: a run of measured points turned into a polyline by one of the
// six interpolation methods. TSBSpline (type 14) is the open curve with its
// length, smoothing, method, area and centroid; TSLeastLine (type 16) the
// straight line fitted by least squares, with its straightness; and
// TSBSplineRect (type 24) the closed curve with the area it encloses.
//
// The measured points are the line's point list; the line's start and end
// are the curve's first and last curve points (with two measured points the
// feature is a plain line between them and has no curve).
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "geometry/features/scircle.h"
#include "geometry/features/sline.h"

class TSBSpline : public TSLine, public TSLeast {
 public:
  // With useGiven 0 the method and smoothing come from the curve settings
  // and kind and smooth are not used.
  TSBSpline(int count, int useGiven, int kind, int smooth, int segments);
  TSBSpline(const TSBSpline&) = default;
  TSBSpline& operator=(const TSBSpline&) = default;

  // Straight-line mode: the method "Least" at smoothing 0, a fitted line.
  bool IsStraight() const { return Kind == 2 && Smooth == 0; }

  // Computes the curve from the measured points: 1, or 2 (fewer than two
  // points, a failed method, or two coincident points of a plain line).
  int Fit();
  // The same without the box and without emptying the memory: on failure
  // the text 9610 for two coincident points, 0 otherwise.
  TQuietResult FitQuiet();

  int GetType() override;
  // Takes Count queued points, then fits.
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
  // Header, the point count, the point records, the method and smoothing.
  // 0 when the stream failed or there are more points than a record holds.
  int Save(std::ostream& os) override;
  // Refuses (0, curve unchanged) a short record or a count beyond the
  // bytes left. Otherwise the points replace the old ones (in the curve's
  // unit), and SetKind makes the stored method the setting for new curves
  // and refits.
  int Load(std::istream& is) override;
  // Moves the points, the curve and its centroid; nothing is recomputed.
  void Transform(const TMatrix& m) override;
  // Converts the points, the line and the centroid, then refits.
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  int WriteDxf(std::ostream& os) override;
  // Over the measured points only.
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;

  // Appends a copy of the point and refits; the new number of points.
  int AddPoint(TSPoint p) override;
  // Smooth above 100 becomes 0, below 0 100; kind and smooth become the
  // settings for new curves and, as stored there, the curve's own; refits.
  virtual int SetKind(int kind, int smooth);
  // Centroid and Area from the curve points; returns the area.
  virtual double CalcArea();
  // The straightness of the measured points about the chord.
  virtual void CalcOffsets();

  TMapArr<TPoint3D> CurvePoints;  // the computed curve, Segments + 1 points
  double Area;                    // swept about the centroid (closed: enclosed)
  TSPoint Centroid;               // mean of the curve points
  float PosOffset, NegOffset, MaxOffset, MinOffset;

 protected:
  // Count queued points into the measured points: 1, or the first failed pop.
  int TakePoints(TSolidInputs& in);
  // Reads header, points, method and smoothing into locals; false when
  // anything is wrong.
  bool ReadCurveRecord(std::istream& is, TSolid& header, TMapArr<TSPoint>& points,
                       int16_t& kind, int16_t& smooth);
  void WriteCurveRecord(std::ostream& os);
  // Takes a read record: the points, then SetKind.
  void TakeRecord(const TSolid& header, const TMapArr<TSPoint>& points, int kind, int smooth);
  // Lengths and form of the curve's ends without a message: a closed
  // curve's ends coincide by design, so the form keeps its last values then.
  void EndsForm();
  // A new point at p in the curve's unit.
  TSPoint OwnPoint(const TPoint3D& p) const;
};

class TSLeastLine : public TSBSpline {
 public:
  TSLeastLine(int count, int segments) : TSBSpline(count, 1, 2, 0, segments) {}
  TSLeastLine(const TSLeastLine&) = default;
  TSLeastLine& operator=(const TSLeastLine&) = default;

  int GetType() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // 0 registers the line itself.
  int RegisterChild(int i) override;
};

class TSBSplineRect : public TSBSpline {
 public:
  TSBSplineRect(int count, int useGiven, int kind, int smooth, int segments)
      : TSBSpline(count, useGiven, kind, smooth, segments), UnitArea(1.0f) {}
  TSBSplineRect(const TSBSplineRect&) = default;
  TSBSplineRect& operator=(const TSBSplineRect&) = default;

  int GetType() override;
  // Takes the unit area from the settings and the points from the queue,
  // closes the outline (the first point repeated at the end unless it is
  // there already), then fits.
  int Measure(TSolidInputs& in) override;
  // The curve's values, then the unit area and the area in units.
  std::string GetValueText(int i) override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  TSolid* Clone() override;
  // The curve's record, then the unit area.
  int Save(std::ostream& os) override;
  int Load(std::istream& is) override;
  // The area of the closed polygon of the curve points (any simple
  // outline, in any plane), about the centroid.
  double CalcArea() override;

  float UnitArea;
};

// The (n+1)-th straight line in the feature memory (derived classes
// included), removed from it when remove is set; null when there is none.
TSLeastLine* FindSolidMemoryLeastLine(int n, bool remove);
// The same in the features picked for one measurement.
TSLeastLine* FindSolidMemoryLeastLine(TSolidGroup& memory, int n, bool remove);

void RegisterSCurveSolids(TSolidCreators& types);
