#pragma once
// TSolidObj: the measurement document, an owning list of features held in
// the current coordinate system, with the current transform, the axis
// cursor of the views and the element last picked. It is itself a TSolid
// (type 0x200), so it saves, loads, draws, converts units and writes DXF
// through the same operations as its features.
//
// Features are read through the factory (geometry/features/solidfactory.h).
#include <memory>
#include <string>

#include "core/base/code.h"
#include "core/maths/matrix.h"
#include "core/base/ptrarray.h"
#include "geometry/base/solid.h"
#include "geometry/features/solidfactory.h"

class TSAxisCursor;

// Largest number of features a document body may hold when read.
inline constexpr int MaxDocumentFeatures = 1000000;

// ---- the document -------------------------------------------------------------

class TSolidObj : public TSolid, public TPMapArr<TSolid*> {
 public:
  TSolidObj();
  // Deep copy: features cloned, selected element, matrix and cursor copied.
  TSolidObj(const TSolidObj& src);
  TSolidObj& operator=(const TSolidObj&) = delete;
  ~TSolidObj() override;

  TCode Selected;   // low word: feature index, high word: child number
  TMatrix Matrix;   // machine coordinates -> the coordinates of the features

  TSAxisCursor* GetCursor() { return FCursor.get(); }

  // ---- TSolid
  int GetType() override;
  void Draw(TWorldCanvas* canvas) override;
  void DrawMap(TSolidMap* map) override;
  void DrawGL() override;
  TSolid* Clone() override;
  // The document body. Features are written in machine coordinates, through
  // transformed copies: the document itself is not touched. 0 when the
  // stream failed or the current matrix cannot be inverted.
  int Save(std::ostream& os) override;
  // Reads a document body into a fresh list that replaces the features only
  // when the whole body was sane; 0 (document unchanged) for a damaged or
  // truncated body, an unknown code, a coordinate-system or base-type code,
  // or a document header after the first feature.
  int Load(std::istream& is) override;
  void Transform(const TMatrix& m) override;
  int SetUnit(tagLengthUnit unit, short decimalDegrees) override;
  int WriteDxf(std::ostream& os) override;
  TPoint3D GetMaxCorner() override;
  TPoint3D GetMinCorner() override;
  int RegisterChild(int code) override;

  // ---- own operations
  virtual void SetToleranceByType(TSolid* from);
  virtual TSolid* MeasureSolid(int type, bool force);
  virtual void DrawItem(TSolid* f, TWorldCanvas* canvas, int index);
  TSolid* CloneItem(TSolid* const& p) override;
  virtual int RegisterElement(const void* p);

  int FindElement(const void* p);
  TSolid* GetItem(int i);
  // "%ld  %s" of i + 1 and FormatSolidText of feature i into text (left as
  // it was when there is no feature i); returns the length of text.
  int FormatItem(int i, std::string& text);
  TMsgCode RowToItem(int row);
  int ItemToRow(TMsgCode code);

  // ---- the list: every way a feature leaves the document (deleted or
  // detached) first takes it out of the feature memory and the pick maps.
  int Delete(int i) override;
  int Detach(int i) override;
  void DeleteAll() override;

 private:
  std::unique_ptr<TSAxisCursor> FCursor;
};
