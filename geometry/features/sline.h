#pragma once
// TSLine: the line segment through two queued points (type 7), also the
// base of the least-squares line and the curves, which add their points
// through AddPoint.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "geometry/base/quietresult.h"
#include "geometry/features/spoint.h"

class TSLine : public TSolid {
 public:
  TSLine();
  // Full copies of both points. Coincident points give length 0 and the
  // form (1, 0, 1); this constructor never fails.
  TSLine(const TSPoint& p1, const TSPoint& p2);
  // The line a*x + b*y = c, through two points placed on it at z = 0.
  TSLine(float a, float b, float c);
  TSLine(const TSLine&) = default;
  TSLine& operator=(const TSLine&) = default;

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
  // At the midpoint.
  bool DrawNumber(TWorldCanvas* canvas, int number) override;
  TSolid* Clone() override;
  // Header, a 16-bit count, that many point records. A line whose list
  // lacks its end points writes start and end as its list. 0 when the
  // stream failed or the list is too long for the count.
  int Save(std::ostream& os) override;
  // Refuses (0, line unchanged) a short record or a count below 2 or beyond
  // the bytes left. Points recorded in another unit are converted into the
  // line's. A line whose first and last points coincide is kept but
  // reported as the original did ("兩點相同").
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  // Converts start, end, the listed points, the lengths and the form.
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  int WriteDxf(std::ostream& os) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int i) override;
  int IndexOfChild(const void* p) override;
  int GetChildCount() override;

  // The point (all fields) becomes the end point and is appended to the
  // list; returns the new count. Form and lengths are left as they are.
  virtual int AddPoint(TSPoint p);

  // Lengths and the form from start and end: 1; 2 (with the error box and
  // the memory cleared, the form unchanged) when they coincide.
  int UpdateForm();
  // The same without the box and without emptying the memory: on failure
  // the text 9610.
  TQuietResult UpdateFormQuiet();

  // Everything a line holds besides its feature header (end points, the
  // point list, lengths and form) copied from another line; unit, display
  // and tolerance stay this feature's own.
  void AssignGeometry(const TSLine& from);

  TSPoint Start;
  TSPoint End;
  TMapArr<TSPoint> Points;  // every point the line was built from, start and end first
  float Length;             // 3D distance start-end
  float ProjLength;         // distance in the XY plane
  float A, B, C;            // A*x + B*y = C, not normalised

 protected:
  // Lengths and form from start and end, without any message.
  void ComputeForm();
  // Shared by Load and the derived classes' loaders: reads the header, the
  // count and the points into locals; false when anything is wrong.
  bool ReadRecord(std::istream& is, TSolid& header, TMapArr<TSPoint>& points);
};

// The loud form of a line's failure with a message: the box, then the
// feature memory emptied, as every geometric failure of a line does.
// Returns the status.
int ShowLineResult(const TQuietResult& r);

// The (n+1)-th line in the feature memory (derived classes included),
// removed from it when remove is set; null when there is none.
TSLine* FindSolidMemoryLine(int n, bool remove);
// The same in the features picked for one measurement.
TSLine* FindSolidMemoryLine(TSolidGroup& memory, int n, bool remove);

// Sets the creator of the line class in the factory's table.
void RegisterSLineSolids(TSolidCreators& types);
