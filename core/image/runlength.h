#pragma once
// Runs and connected objects of a binary picture.
//
// A pixel is set when its grey byte is non-zero (TImg) or the grey value of
// its colour is non-zero (TBmp24). A run is a horizontal stretch of set
// pixels of one row, stored with its own first and last column; runs whose
// pixels touch horizontally, vertically or diagonally (8-neighbourhood)
// belong to one object. Objects are numbered in the order of their first run
// in row-major order (topmost row first, leftmost run first).
//
// Labelling is union-find over the runs of adjacent rows: linear in the
// number of runs and without recursion, so a noisy or checkerboard picture
// cannot exhaust the stack.
#include <vector>

#include "core/base/arrays.h"
#include "core/maths/point.h"
#include "core/base/ptrarray.h"
#include "platform/raster/types.h"

#include "core/image/img.h"

class TBmp24;
class TRunLengthObject;

class TRunLength {
 public:
  // (row, a, b): the run covers columns min(a, b) .. max(a, b) of the row.
  TRunLength(int row, int a, int b)
      : First(a < b ? a : b), Row(row), Last(a < b ? b : a) {}
  TRunLength(const TRunLength&) = default;
  TRunLength& operator=(const TRunLength&) = default;
  virtual ~TRunLength() {}
  virtual TRunLength* Clone() const { return new TRunLength(*this); }

  // Pixels in the run.
  int GetLength() const { return Last - First + 1; }
  // The two runs lie in the same or adjacent rows and their pixels are
  // 8-neighbours (a run touches itself).
  bool Touches(const TRunLength& b) const {
    const long long dr = static_cast<long long>(Row) - b.Row;
    return dr >= -1 && dr <= 1 && b.First <= Last + 1LL && First <= b.Last + 1LL;
  }

  int First;  // first set column
  int Row;
  int Last;   // last set column
};

class PTRunLengths : public TPMapArr<TRunLength*> {
 public:
  explicit PTRunLengths(bool owns);
  // Every run of the picture, row-major; the list owns them.
  explicit PTRunLengths(TImg* picture);
  explicit PTRunLengths(TBmp24* picture);
  PTRunLengths(const PTRunLengths&) = default;
  ~PTRunLengths() override {}
  virtual PTRunLengths* Clone() const { return new PTRunLengths(*this); }

  // Index of the first run touching the given one, -1 when none does.
  int FindTouching(const TRunLength& run) const;
  // Moves every run connected to the seed (directly or through other runs
  // of the list) into the target, in list order; the target then owns them
  // when it owns its runs, the caller otherwise. Returns the target's count.
  int CollectConnected(const TRunLength& seed, TRunLengthObject* target);
  // The run at index 0; false for an empty list.
  bool GetFirst(TRunLength*& run) const;
  // Sum of the run lengths.
  int GetArea() const;
  // Min first column, min row, max last column, max row; all 0 for an
  // empty list.
  TRect GetBounds() const;

 protected:
  PTRunLengths(int size, int grow, bool owns);
};

// The runs of one connected object.
class TRunLengthObject : public PTRunLengths {
 public:
  TRunLengthObject();
  // The object whose run covers column x of row y; empty when that pixel
  // is clear or lies outside the picture.
  TRunLengthObject(TImg* picture, int x, int y);
  TRunLengthObject(TBmp24* picture, int x, int y);
  TRunLengthObject(const TRunLengthObject&) = default;
  ~TRunLengthObject() override {}
  TRunLengthObject* Clone() const override { return new TRunLengthObject(*this); }
};

// One connected object: bounding box, a mask of its own pixels, and its
// area and centroid, computed from the mask on first request.
class TImgObject {
 public:
  // Bounding box and mask of the runs; no runs give an empty object.
  TImgObject(TRunLengthObject& runs);
  TImgObject(const TImgObject&) = default;
  TImgObject& operator=(const TImgObject&) = default;
  virtual ~TImgObject() {}
  virtual TImgObject* Clone() const { return new TImgObject(*this); }

  // Set mask pixels, counted once.
  int GetArea();
  // Mean picture column / row of the set mask pixels; -1.0 for an empty mask.
  double GetCentroidX();
  double GetCentroidY();

  // Every set mask pixel sets its picture pixel to the value. Pixels
  // outside the picture are skipped.
  void PaintTo(TImg* picture, unsigned char value) const;
  // Colour bytes 0, 1, 2 (lowest first) go to blue, green, red.
  void PaintTo(TBmp24* picture, int colour) const;

  // First set link pixel of the mask in row-major order; false with both
  // outputs -1 when there is none.
  static bool FindContourStart(const TImg& mask, int& x, int& y);

  int GetLeft() const { return FLeft; }
  int GetTop() const { return FTop; }
  // Inclusive: Right and Bottom are the object's last column and row.
  const TRect& GetBounds() const { return FBounds; }
  // The mask: picture pixel (x, y) is mask pixel (x - left, y - top).
  TImg& Mask() { return FMask; }
  const TImg& Mask() const { return FMask; }

 private:
  friend void ComputeObjectCentroid(TImgObject& object);
  friend class TImgObjectBuilder;
  TImgObject() {}

  int FLeft = 0;
  int FTop = 0;
  TRect FBounds;
  TImg FMask;
  double FCentroidX = -1.0;
  double FCentroidY = -1.0;
  int FArea = -1;
};

// Stores the mean column and row of the set mask pixels; leaves both as
// they are when the mask has none.
void ComputeObjectCentroid(TImgObject& object);

class PTImgObjects : public TPMapArr<TImgObject*> {
 public:
  // The objects of the picture whose area lies in [min area, max area].
  PTImgObjects(TImg* picture, int minArea, int maxArea);
  PTImgObjects(TBmp24* picture, int minArea, int maxArea);
  PTImgObjects(const PTImgObjects&) = default;
  ~PTImgObjects() override {}
  virtual PTImgObjects* Clone() const { return new PTImgObjects(*this); }

  // Largest area first; equal areas keep their order.
  void SortByArea();
  // Needs at least rows x columns objects (false, nothing changed, with
  // fewer): sorts by centroid x, then each of the first columns blocks of
  // rows objects by centroid y. Equal keys keep their order.
  bool SortAsGrid(int rows, int columns);
  // The picture becomes width x height, all 0, with 255 on every object
  // whose area lies in [min area, max area].
  bool PaintMask(TImg& picture, int width, int height, int minArea, int maxArea);
  // One point (centroid x, centroid y) per object in list order; the count.
  // An empty list returns 0 and leaves the points untouched.
  int GetCentroids(TMapArr<TPoint2D>& points);
};

// Appends the picture's objects of area in [min, max] to the list; 0.
int BuildImageObjects(PTImgObjects& list, TImg* picture, int minArea, int maxArea);
int BuildImageObjects(PTImgObjects& list, TBmp24* picture, int minArea, int maxArea);

// Orderings of the object sorts: true when a comes before b.
bool CompareArea(TImgObject* a, TImgObject* b);
bool CompareCentroidX(TImgObject* a, TImgObject* b);
bool CompareCentroidY(TImgObject* a, TImgObject* b);

namespace runlength_detail {
// A run without an object of its own, for the labelling.
struct TFlatRun {
  int First, Row, Last;
};
// The runs of a picture, row-major; the runs of row y are
// Runs[RowStart[y] .. RowStart[y + 1] - 1].
struct TFlatRuns {
  std::vector<TFlatRun> Runs;
  std::vector<int> RowStart;
};
void ScanRuns(const TImg& picture, TFlatRuns& out);
void ScanRuns(const TBmp24& picture, TFlatRuns& out);
// label[i]: the object of run i, objects numbered by their first run;
// returns the number of objects.
int LabelRuns(const TFlatRuns& runs, std::vector<int>& label);
// Union-find over run indices; the smaller index becomes the root.
int FindRoot(std::vector<int>& parent, int i);
void Unite(std::vector<int>& parent, int a, int b);
// Positions start[k] .. start[k + 1] - 1 of order hold object k's runs.
void GroupRuns(const TFlatRuns& runs, const std::vector<int>& label, int objects,
               std::vector<int>& start, std::vector<int>& order);
}  // namespace runlength_detail
