#pragma once
// The fitted circles and the sphere. TSLeastCircle (type 5) is the circle
// fitted by least squares to any number of measured points, in 3D: a plane
// is fitted first, the points are turned parallel to XY, the circle is
// fitted there and its centre turned back. The measuring controller also
// uses it on its own: it appends edge points to Points, calls Fit and reads
// the centre. TSCircleP3 (type 15) is the circle through three points,
// TSSphere (type 17) the sphere fitted to its points.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "geometry/base/quietresult.h"
#include "geometry/features/skeycircle.h"

// Fit settings shared by the fitted features; the circles use Count only.
class TSLeast {
 public:
  explicit TSLeast(short count = 0) : Count(count), Smooth(0), Kind(0), Segments(0) {}

  short Count;  // points taken from the queue, and point records stored
  short Smooth;
  short Kind;
  short Segments;
};

// True when a and b differ by more than GeomEpsilon in x, y or z.
bool PointsDiffer(const TPoint3D& a, const TPoint3D& b);

class TSLeastCircle : public TSCircle, public TSLeast {
 public:
  explicit TSLeastCircle(int count = 3);
  TSLeastCircle(const TSLeastCircle&) = default;
  TSLeastCircle& operator=(const TSLeastCircle&) = default;

  // Fits centre and radius to Points: 1, or 2 with the error box. A failed
  // fit leaves the circle exactly as it was (centre, radius, plane, ranges).
  int Fit();
  // The same fit without the box: the status Fit returns and, on failure,
  // qtCircleFit.
  TQuietResult FitQuiet();

  int GetType() override;
  // Takes Count points from the queue, then fits.
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  std::string GetValueName(int i) override;
  std::string GetValueFormat(int i) override;
  long double GetValue(int i) override;
  int GetValueCount() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  // At the second measured point; a circle with fewer points has no
  // place, and no placer is asked.
  bool DrawNumber(TWorldCanvas* canvas, int number) override;
  TSolid* Clone() override;
  // The circle's record, the point count, the point records. 0 when the
  // stream failed or there are more points than the count field holds.
  int Save(std::ostream& os) override;
  // Refuses (0, circle unchanged) a short record or a count that is
  // negative or beyond the bytes left. Otherwise the points replace the
  // old ones (in the circle's unit) and the circle is refitted; a refit
  // that fails shows the error box and keeps the stored centre and radius.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;

  virtual float GetMaxRadius();
  virtual float GetMinRadius();
  // Largest and smallest distance of the points from the centre, measured
  // in the circle's own plane.
  virtual void CalcRadiusRange();

  TMapArr<TSPoint> Points;  // copies of the measured points, in the order taken
  float MaxRadius;
  float MinRadius;

 protected:
  // Count points from the queue into Points: 1, or what the first failed
  // pop gave.
  int TakePoints(TSolidInputs& in);
  // Reads a whole record and, when it is sane, makes it the circle's data.
  bool LoadRecord(std::istream& is);
  // The points, or the first Count of them, that the record operations walk.
  int CountedPoints() const;
};

class TSCircleP3 : public TSLeastCircle {
 public:
  TSCircleP3() : TSLeastCircle(3) {}

  int GetType() override;
  int GetInputCount() override;
  int GetValueCount() override;  // the circle's six
  TSolid* Clone() override;
};

class TSSphere : public TSLeastCircle {
 public:
  explicit TSSphere(int count = 4) : TSLeastCircle(count) {}

  // Fits the sphere's centre and radius to Points: 1, or 2 with the error
  // box and the sphere as it was.
  int Fit();
  // Without the box: on failure qtSphereFit.
  TQuietResult FitQuiet();

  int GetType() override;
  int Measure(TSolidInputs& in) override;
  int GetInputCount() override;
  void DrawGL() override;
  TSolid* Clone() override;
  // As the circle's, but the refit is the sphere's.
  int Load(std::istream& is) override;
  // In 3D.
  void CalcRadiusRange() override;
};

// The (n+1)-th fitted circle in the feature memory (derived classes
// included), removed from it when remove is set; null when there is none.
TSLeastCircle* FindSolidMemoryLeastCircle(int n, bool remove);
// The same in the features picked for one measurement.
TSLeastCircle* FindSolidMemoryLeastCircle(TSolidGroup& memory, int n, bool remove);

// Sets the creators of the fitted classes in the factory's table.
void RegisterSCircleSolids(TSolidCreators& types);
