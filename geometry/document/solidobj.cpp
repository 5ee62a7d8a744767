#include "geometry/document/solidobj.h"

#include <istream>
#include <map>
#include <ostream>
#include <vector>

#include "core/maths/transform.h"
#include "geometry/features/axiscursor.h"
#include "geometry/base/dxf.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/saxisbase.h"
#include "geometry/base/solidmap.h"

namespace {
bool IsIdentity(const TMatrix& m) {
  if (m.GetRows() != 4 || m.GetCols() != 4) return false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != (i == j ? 1.0 : 0.0)) return false;
  return true;
}

TMatrix IdentityMatrix() {
  TMatrix m(4, 4);
  m.Identity();
  return m;
}

// The document is a class of the factory too. The factory's list holds the
// feature files below it, so the document adds its own code, when this
// file is linked: every program that reads a document links it.
[[maybe_unused]] const TSolidCreator DocumentCreatorBefore =
    RegisterSolidType(siSOLIDOBJ, [](int) -> TSolid* { return new TSolidObj(); });
}  // namespace

// ---- the document -------------------------------------------------------------

TSolidObj::TSolidObj()
    : TSolid(),
      TPMapArr<TSolid*>(1000, 0, 1000, false, true),
      Selected(0),
      Matrix(IdentityMatrix()),
      FCursor(new TSAxisCursor()) {
  LengthUnit = unMM;
  DecimalDegrees = 1;
}

TSolidObj::TSolidObj(const TSolidObj& src)
    : TSolid(src),
      TPMapArr<TSolid*>(src),
      Selected(src.Selected),
      Matrix(src.Matrix),
      FCursor(static_cast<TSAxisCursor*>(src.FCursor->Clone())) {}

TSolidObj::~TSolidObj() {
  // The base destructor deletes without taking the features out of the
  // memory and the maps; do it here while the features are still whole.
  DeleteAll();
}

int TSolidObj::GetType() { return siSOLIDOBJ; }

void TSolidObj::Draw(TWorldCanvas* canvas) {
  if (AxisCursorSwitch) FCursor->Draw(canvas);
  for (int i = 0; i < FCount; ++i) {
    TSolid* f = FItems[i];
    if (!f) continue;
    f->Draw(canvas);
    if (ShowNumbersSwitch) DrawSolidNumber(canvas, f, i + 1);
  }
  if (AxisCursorSwitch) FCursor->DrawOrigin(canvas);
}

void TSolidObj::DrawMap(TSolidMap* map) {
  for (int i = 0; i < FCount; ++i)
    if (FItems[i]) FItems[i]->DrawMap(map);
}

void TSolidObj::DrawGL() {
  if (AxisCursorSwitch) FCursor->DrawGL();
  for (int i = 0; i < FCount; ++i)
    if (FItems[i]) FItems[i]->DrawGL();
  if (AxisCursorSwitch) FCursor->EndDrawGL();
}

TSolid* TSolidObj::Clone() { return new TSolidObj(*this); }

int TSolidObj::Save(std::ostream& os) {
  // Machine coordinates are written from copies moved by the inverse of the
  // current matrix, so that saving never changes the document (moving the
  // features there and back would drift them a little on every save).
  const bool identity = IsIdentity(Matrix);
  TMatrix inverse;
  if (!identity) {
    bool ok = false;
    inverse = InverseOf(Matrix, &ok);
    if (!ok) return 0;
  }
  RecWriteI16(os, GetType());
  if (!TSolid::Save(os)) return 0;
  for (int i = 0; i < FCount; ++i) {
    TSolid* f = FItems[i];
    if (!f) continue;
    RecWriteI16(os, f->GetType());
    int r;
    if (identity) {
      r = f->Save(os);
    } else {
      std::unique_ptr<TSolid> copy(f->Clone());
      if (!copy) return 0;
      copy->Transform(inverse);
      r = copy->Save(os);
    }
    if (r != 1 || !os) return 0;
  }
  return os ? 1 : 0;
}

int TSolidObj::Load(std::istream& is) {
  struct TFresh {
    std::vector<TSolid*> Items;
    ~TFresh() {
      for (TSolid* f : Items) delete f;
    }
  } fresh;
  if (!is) return 0;
  tagLengthUnit unit = LengthUnit;
  short degrees = DecimalDegrees;
  for (;;) {
    // The end of the stream between two records ends the body; inside a
    // record it is a truncation.
    if (is.peek() == std::char_traits<char>::eof()) break;
    int16_t code = 0;
    if (!RecReadI16(is, code)) return 0;
    if (code == siSOLIDOBJ) {
      // The writer puts the one header first. One after a feature would
      // leave the features read so far in a unit the document no longer
      // has, so it is damage.
      if (!fresh.Items.empty()) return 0;
      TSolid header;
      if (header.Load(is) != 1) return 0;
      unit = header.LengthUnit;
      degrees = header.DecimalDegrees;
      continue;
    }
    // Coordinate systems and bare base records never belong to a document.
    if (IsAxisSolidID(code) || code == siSOLID) return 0;
    if (static_cast<int>(fresh.Items.size()) >= MaxDocumentFeatures) return 0;
    TSolid* f;
    {
      // Constituents the feature builds get the document's unit, as the
      // records they read will give them theirs.
      TDefaultUnitScope scope(unit);
      f = CreateSolid(code, 0);
    }
    if (!f) return 0;
    fresh.Items.push_back(f);
    if (f->Load(is) != 1) return 0;
    f->SetUnit(unit, degrees);
  }
  if (is.bad()) return 0;
  DeleteAll();
  for (TSolid*& f : fresh.Items) {
    if (Add(f) == 0) return 0;  // no storage: the rest stays in fresh
    f = nullptr;
  }
  LengthUnit = unit;
  DecimalDegrees = degrees;
  return 1;
}

void TSolidObj::Transform(const TMatrix& m) {
  bool ok = false;
  const TMatrix inverse = InverseOf(Matrix, &ok);
  if (!ok) return;  // the box was shown; nothing moves
  // One product, so each feature is rounded to floats once.
  const TMatrix step = inverse * m;
  for (int i = 0; i < FCount; ++i)
    if (FItems[i]) FItems[i]->Transform(step);
  Matrix = m;
  static_cast<TSolid*>(FCursor.get())->Transform(m);
}

int TSolidObj::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  for (int i = 0; i < FCount; ++i)
    if (FItems[i]) FItems[i]->SetUnit(unit, decimalDegrees);
  LengthUnit = unit;
  DecimalDegrees = decimalDegrees;
  return unit;
}

int TSolidObj::WriteDxf(std::ostream& os) {
  DxfBeginEntities(os);
  for (int i = 0; i < FCount; ++i)
    if (FItems[i]) FItems[i]->WriteDxf(os);
  DxfEndEntities(os);
  return os ? 1 : 0;
}

TPoint3D TSolidObj::GetMaxCorner() {
  if (FCount == 0) return TPoint3D(50, 50, 50);
  TPoint3D m(-1e20f, -1e20f, -1e20f);
  for (int i = 0; i < FCount; ++i)
    if (FItems[i]) m = MaxPoint(m, FItems[i]->GetMaxCorner());
  return m;
}

TPoint3D TSolidObj::GetMinCorner() {
  if (FCount == 0) return TPoint3D(0, 0, 0);
  TPoint3D m(1e20f, 1e20f, 1e20f);
  for (int i = 0; i < FCount; ++i)
    if (FItems[i]) m = MinPoint(m, FItems[i]->GetMinCorner());
  return m;
}

int TSolidObj::RegisterChild(int code) {
  if (code < 0) return -1;
  Selected = TCode(code);
  const TMsgCode c(code);
  if (TSolid* f = GetItem(c.GetMsg())) f->RegisterChild(c.GetObj());
  return code;
}

void TSolidObj::SetToleranceByType(TSolid* from) {
  if (!from) return;
  const int type = from->GetType();
  for (int i = 0; i < FCount; ++i)
    if (FItems[i] && FItems[i]->GetType() == type) FItems[i]->EditTolerance(from);
}

TSolid* TSolidObj::MeasureSolid(int type, bool force) {
  const int need = GetSolidInputCount(type);
  const int queued = GetInputPointCount();
  if (!force && queued < need && !CanBuildSolidFromMemory(type)) return nullptr;
  // Coordinate systems are never in the list, and the points in the queue
  // are in the document's unit: what the new feature builds inside gets it.
  std::unique_ptr<TSolid> f;
  int r;
  {
    TDefaultUnitScope scope(LengthUnit);
    f.reset(CreateSolid(type, queued));
    if (!f) return nullptr;
    r = f->Calculate();
  }
  if (r == 2) {
    // Not drawn anywhere yet; only the memory could know it.
    ForgetSolids({f.get()}, false);
    return nullptr;
  }
  ClearSolidMemory();
  if (auto* axis = dynamic_cast<TSAxis*>(f.get())) {
    // Only a transform the position buffer took re-expresses the document,
    // so that both stay in the same coordinates.
    if (axis->Apply() == 1) Transform(axis->Matrix);
    return f.release();
  }
  // Same unit already, so this rescales nothing; it hands the document's
  // angle display to every constituent as well.
  f->SetUnit(LengthUnit, DecimalDegrees);
  if (Add(f.get()) == 0) return nullptr;
  return f.release();
}

void TSolidObj::DrawItem(TSolid* f, TWorldCanvas* canvas, int index) {
  if (!f || index >= FCount) return;
  if (index < 0) {
    const int k = Find(f);
    if (k == INT_MAX) return;
    index = k - FBase;
  }
  f->Draw(canvas);
  if (ShowNumbersSwitch) DrawSolidNumber(canvas, f, index + 1);
}

TSolid* TSolidObj::CloneItem(TSolid* const& p) { return p ? p->Clone() : nullptr; }

int TSolidObj::RegisterElement(const void* p) {
  if (!p) return -1;
  return RegisterChild(FindElement(p));
}

int TSolidObj::FindElement(const void* p) {
  for (int i = 0; i < FCount; ++i)
    if (FItems[i] && static_cast<const void*>(FItems[i]) == p) return i;
  for (int i = 0; i < FCount; ++i) {
    if (!FItems[i]) continue;
    const int k = FItems[i]->IndexOfChild(p);
    if (k > 0) return i + (k << 16);
  }
  return -1;
}

TSolid* TSolidObj::GetItem(int i) {
  if (i < 0 || i >= FCount) return nullptr;
  return FItems[i];
}

int TSolidObj::FormatItem(int i, std::string& text) {
  if (TSolid* f = GetItem(i)) text = std::to_string(i + 1) + "  " + FormatSolidText(f);
  return static_cast<int>(text.size());
}

TMsgCode TSolidObj::RowToItem(int row) {
  if (FCount == 0) return TMsgCode(-1);
  int k = 0;
  for (; k < FCount; ++k) {
    const int rows = 1 + (FItems[k] ? FItems[k]->GetValueCount() : 0);
    if (row < rows) break;
    row -= rows;
  }
  return TMsgCode(static_cast<short>(k), static_cast<short>(row));
}

int TSolidObj::ItemToRow(TMsgCode code) {
  const int obj = code.GetObj();
  if (obj < 0 || obj >= FCount) return -1;
  int row = code.GetMsg();
  for (int k = 0; k < obj; ++k) row += 1 + (FItems[k] ? FItems[k]->GetValueCount() : 0);
  return row;
}

int TSolidObj::Delete(int i) {
  const long long j = static_cast<long long>(i) - FBase;
  if (FItems && j >= 0 && j < FCount && FItems[j] && FOwns) ForgetSolids({FItems[j]});
  return TPMapArr<TSolid*>::Delete(i);
}

int TSolidObj::Detach(int i) {
  // The caller owns the feature now; it is no element of the document any
  // more, and may be deleted at once.
  const long long j = static_cast<long long>(i) - FBase;
  if (FItems && j >= 0 && j < FCount && FItems[j]) ForgetSolids({FItems[j]});
  return TPMapArr<TSolid*>::Detach(i);
}

void TSolidObj::DeleteAll() {
  if (FItems && FCount > 0) {
    std::vector<TSolid*> gone(FItems, FItems + FCount);
    ForgetSolids(gone);
  }
  TPMapArr<TSolid*>::DeleteAll();
}
