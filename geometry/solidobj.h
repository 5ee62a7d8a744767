#pragma once
// TSolidObj: the measurement document, an owning list of features held in
// the current coordinate system, with the current transform, the axis
// cursor of the views and the element last picked. It is itself a TSolid
// (type 0x200), so it saves, loads, draws, converts units and writes DXF
// through the same operations as its features.
//
// Beside it: the feature factory. Every feature file registers the classes
// it defines by type code. A static library drops object files nobody
// references, so registrar objects alone would be lost: each feature file
// exports a registration function, declared in its header,
//
//   void Register<Name>Solids();   // e.g. RegisterSPointSolids()
//
// which calls RegisterSolidType for its codes, and the list of those
// functions in solidtypes.cpp is called once, before the first creation.
#include <memory>
#include <string>

#include "core/code.h"
#include "core/matrix.h"
#include "core/ptrarray.h"
#include "geometry/solid.h"

class TSAxisCursor;

// ---- the factory ------------------------------------------------------------

// Creates a feature of one class; n is the number of queued points (only
// the fitted families use it, with their own default for 0).
using TSolidCreator = TSolid* (*)(int n);

// Registers (or replaces) the class of a type code; null removes it.
// Returns the creator the code had before (null when none).
TSolidCreator RegisterSolidType(int type, TSolidCreator create);
// Calls every feature file's registration function (solidtypes.cpp); the
// factory runs it itself before the first creation.
void RegisterSolidTypes();

// A new feature of the class of type (the caller owns it); null for codes
// without a class.
TSolid* CreateSolid(int type, int n);
// GetInputCount of a temporary feature of the type; 0 without a class.
int GetSolidInputCount(int type);
// CanBuildFromMemory of a temporary feature of the type; false without a class.
bool CanBuildSolidFromMemory(int type);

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
