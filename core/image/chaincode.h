#pragma once
// Chain-coded contours of connected objects, and their conversion into
// picture points.
//
// A chain code names the step to one of the 8 neighbours of a pixel,
// counter-clockwise from east with y growing downwards:
//   0 (+1, 0)  1 (+1, -1)  2 (0, -1)  3 (-1, -1)
//   4 (-1, 0)  5 (-1, +1)  6 (0, +1)  7 (+1, +1)
#include <vector>

#include "core/base/arrays.h"
#include "core/maths/point.h"
#include "core/image/pointlist.h"
#include "core/image/runlength.h"

class TBmp24;
class TImg;

// Step of each chain code.
constexpr int ChainCodeDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int ChainCodeDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

class TChainCodeWriter;

// Codes of one contour. Storage starts small (a list of contours constructs
// every slot of its storage, so a large first block per slot would cost a
// picture's worth of allocations) and grows 1024 codes at a time; the
// tracer gives each contour exactly the storage its codes need.
class TChainCodes : public TMapArr<int> {
 public:
  static constexpr int InitialCapacity = 64;
  static constexpr int GrowStep = 1024;

  TChainCodes() : TMapArr<int>(InitialCapacity, 0, GrowStep, false) {}
  TChainCodes(const TChainCodes&) = default;
  TChainCodes& operator=(const TChainCodes&) = default;
  ~TChainCodes() override {}
  virtual TChainCodes* Clone() const { return new TChainCodes(*this); }
  bool IsRawCopy() const override { return true; }

 private:
  friend class TChainCodeWriter;
};

// One contour: its codes and the picture pixel it starts at (-1, -1 until
// set). Lists find contours by identity.
class TChainCodeObject : public TChainCodes {
 public:
  TChainCodeObject() {}
  TChainCodeObject(const TChainCodeObject&) = default;
  TChainCodeObject& operator=(const TChainCodeObject&) = default;
  ~TChainCodeObject() override {}
  TChainCodeObject* Clone() const override { return new TChainCodeObject(*this); }

  int StartX = -1;
  int StartY = -1;
};

class TChainCodeObjects : public TMapArr<TChainCodeObject> {
 public:
  TChainCodeObjects() : TMapArr<TChainCodeObject>(5, 0, 5, false) {}
  TChainCodeObjects(const TChainCodeObjects&) = default;
  TChainCodeObjects& operator=(const TChainCodeObjects&) = default;
  ~TChainCodeObjects() override {}
  virtual TChainCodeObjects* Clone() const { return new TChainCodeObjects(*this); }
  // As the value array's: no contours, the capacity kept, grow step =
  // capacity, every slot as a new contour. Slots that still have the
  // storage of a new contour keep it, so a list refilled for every picture
  // does not remake all of them.
  void Clear() override;

 private:
  friend class TChainCodeWriter;
};

// Clears the list and traces the contours of every object of area 4 or
// more, objects in their list order; the list's count.
int TraceImageContours(TImg* picture, TChainCodeObjects& contours);
int TraceImageContours(TBmp24* picture, TChainCodeObjects& contours);

// Appends the contours of the object and returns how many. It consumes the
// mask: the interior is cleared first, then every traced pixel, so only
// outline pixels that no walk reached stay set. A walk follows one-pixel
// wide boundary chains (link pixels), preferring east, then the next codes
// counter-clockwise. A walk round a closed outline also takes the outline's
// last pixel, next to the start, so the contour closes. An object one pixel
// wide or high gives no contour.
int TraceObjectContours(TImgObject* object, TChainCodeObjects& contours);

// Empties (keeping start points) every contour of at most maximum codes; 0.
int ClearShortContours(TChainCodeObjects& contours, int maximum);

// White points along the contour: the start, then the position after
// every step-th code (the step is lowered, not below 1, until the contour
// gives at least 3 steps). Returns the point count; a contour of fewer than
// 8 codes returns 0 and leaves the points untouched.
int SampleContourPoints(const TChainCodeObject& contour, TRGBPoints& out, int step);
// The same points as coordinates (z 0) for fitting: the run becomes
// exactly the points; a contour of fewer than 8 codes returns 0 and leaves
// the run untouched.
int SampleContourPoints(const TChainCodeObject& contour, std::vector<TPoint3D>& out, int step);
