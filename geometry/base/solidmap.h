#pragma once
// TSolidMap: the pick map of an image view, one cell per pixel holding the
// feature drawn there. Features enter their pixels through DrawMap; a click
// is answered by FindSolid, which tolerates a miss of two pixels. Beside it:
// the switch and the routine that write each feature's number in the views.
#include <functional>
#include <vector>

#include "core/maths/matrix.h"
#include "geometry/base/solid.h"
#include "platform/raster/types.h"

class TG3DMat;
class TImgTabSeam;
class TWorldCanvas;

class TSolidMap : public TMapTab<TSolid*> {
 public:
  TSolidMap(int rows, int columns, TG3DMat* view);
  TSolidMap(int rows, int columns, TImgTabSeam* table);
  ~TSolidMap();
  TSolidMap(const TSolidMap&) = delete;
  TSolidMap& operator=(const TSolidMap&) = delete;

  // Every cell null; returns the row count.
  int Clear();
  void SetCell(TPoint p, TSolid* s);
  // p and its four diagonal neighbours.
  void MarkCross(TPoint p, TSolid* s);
  void MarkPoint(float x, float y, float z, TSolid* s);
  // Rows v-half .. v+half-1, columns u-half .. u+half-1 around p's pixel.
  void MarkSquare(const TPoint3D& p, int half, TSolid* s);
  // The nearest feature within two cells of p, or null.
  TSolid* FindSolid(TPoint p);

  // Beside each cell the map keeps the feature whose parts were being
  // entered when the cell was set (null for a feature entered as itself):
  // a fitted line's or circle's measured points, centre and end points
  // cover its outline, and a pick there must be able to mean the feature.
  // A feature opens a TPartsOf while it enters its parts; the innermost
  // open one names the owner.
  class TPartsOf {
   public:
    TPartsOf(TSolidMap* map, TSolid* owner);
    ~TPartsOf();
    TPartsOf(const TPartsOf&) = delete;
    TPartsOf& operator=(const TPartsOf&) = delete;

   private:
    TSolidMap* FMap;
    TSolid* FOuter;
  };
  // The owner of the cell FindSolid (p) finds; null when that cell holds a
  // feature entered as itself, or nothing is found.
  TSolid* FindOwner(TPoint p);
  // The owner of cell (row p.y, column p.x), null outside the map.
  TSolid* GetOwner(TPoint p) const;
  // The cell (row p.y, column p.x), null outside the map.
  TSolid* GetCell(TPoint p) const;
  // The pixel of a world point through the view or else the table; (0, 0)
  // with neither.
  TPoint PixelOf(float x, float y, float z) const;

  // Nulls every cell whose feature the predicate names (used when features
  // are deleted, so that the map never hands one out afterwards).
  void Forget(const std::function<bool(const TSolid*)>& gone);

  TG3DMat* View;
  TImgTabSeam* Table;

 private:
  // The cell FindSolid's search ends on; false when it finds nothing.
  bool FindCell(TPoint p, TPoint& cell);

  // Row-major, one per cell; empty until a part is entered.
  std::vector<TSolid*> FOwners;
  TSolid* FPartsOf = nullptr;
};

// Every live pick map forgets the features the predicate names.
void ForgetSolidsInMaps(const std::function<bool(const TSolid*)>& gone);

// Feature numbers in the views: on at start.
extern int& ShowNumbersSwitch;  // in the measuring session
void SetSolidDrawText(int on);
int GetSolidDrawText();
// Writes number beside the feature with the canvas's TextOut, where the
// feature's DrawNumber puts it (a point feature's point, a fitted circle's
// second measured point, a line's midpoint, ...) or, for a class without
// a place of its own, the first registered placer that takes it; nothing
// when none does.
void DrawSolidNumber(TWorldCanvas* canvas, TSolid* s, int number);

// Places the numbers of classes from outside the library: a placer returns
// true when s is of its class. Placers are tried in increasing order.
using TSolidNumberPlacer = std::function<bool(TWorldCanvas* canvas, TSolid* s, int number)>;
void RegisterSolidNumberPlacer(int order, TSolidNumberPlacer placer);
