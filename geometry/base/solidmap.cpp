#include "geometry/base/solidmap.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/draw/projection.h"
#include "core/draw/imgtab.h"
#include "core/draw/worldcanvas.h"

namespace {
// The maps alive now, so that deleted features can be taken out of all of
// them. Main thread only, like the views that own the maps. Never destroyed:
// documents that die during the exit still ask it. The feature memory tells
// the maps of deleted features from the first map on.
std::vector<TSolidMap*>& LiveMaps() {
  static auto* maps = [] {
    AddSolidsGoneListener(ForgetSolidsInMaps);
    return new std::vector<TSolidMap*>;
  }();
  return *maps;
}
}  // namespace

TSolidMap::TSolidMap(int rows, int columns, TG3DMat* view)
    : TMapTab<TSolid*>(rows, columns), View(view), Table(nullptr) {
  LiveMaps().push_back(this);
}

TSolidMap::TSolidMap(int rows, int columns, TImgTabSeam* table)
    : TMapTab<TSolid*>(rows, columns), View(nullptr), Table(table) {
  LiveMaps().push_back(this);
}

TSolidMap::~TSolidMap() {
  auto& maps = LiveMaps();
  maps.erase(std::remove(maps.begin(), maps.end(), this), maps.end());
}

int TSolidMap::Clear() {
  for (int i = 0; i < FRowCount; ++i)
    if (FRows && FRows[i]) std::fill(FRows[i], FRows[i] + FCols, nullptr);
  std::fill(FOwners.begin(), FOwners.end(), nullptr);
  return FRowCount;
}

void TSolidMap::SetCell(TPoint p, TSolid* s) {
  if (p.x < 0 || p.x >= FCols || p.y < 0 || p.y >= FRowCount) return;
  if (!FRows || !FRows[p.y]) return;
  FRows[p.y][p.x] = s;
  // A cell set later by a feature as itself loses the owner it had.
  if (FPartsOf && FOwners.empty()) FOwners.assign(static_cast<size_t>(FRowCount) * FCols, nullptr);
  if (!FOwners.empty()) FOwners[static_cast<size_t>(p.y) * FCols + p.x] = FPartsOf;
}

TSolidMap::TPartsOf::TPartsOf(TSolidMap* map, TSolid* owner) : FMap(map), FOuter(nullptr) {
  if (!FMap) return;
  FOuter = FMap->FPartsOf;
  FMap->FPartsOf = owner;
}

TSolidMap::TPartsOf::~TPartsOf() {
  if (FMap) FMap->FPartsOf = FOuter;
}

TSolid* TSolidMap::GetOwner(TPoint p) const {
  if (p.x < 0 || p.x >= FCols || p.y < 0 || p.y >= FRowCount || FOwners.empty()) return nullptr;
  return FOwners[static_cast<size_t>(p.y) * FCols + p.x];
}

TSolid* TSolidMap::FindOwner(TPoint p) {
  TPoint cell;
  return FindCell(p, cell) ? GetOwner(cell) : nullptr;
}

TSolid* TSolidMap::GetCell(TPoint p) const {
  if (p.x < 0 || p.x >= FCols || p.y < 0 || p.y >= FRowCount) return nullptr;
  return FRows && FRows[p.y] ? FRows[p.y][p.x] : nullptr;
}

void TSolidMap::MarkCross(TPoint p, TSolid* s) {
  SetCell(p, s);
  SetCell(TPoint(p.x + 1, p.y + 1), s);
  SetCell(TPoint(p.x - 1, p.y + 1), s);
  SetCell(TPoint(p.x - 1, p.y - 1), s);
  SetCell(TPoint(p.x + 1, p.y - 1), s);
}

TPoint TSolidMap::PixelOf(float x, float y, float z) const {
  TPoint out(0, 0);
  if (View) {
    View->ProjectPoint(TPoint3D(x, y, z), out);
  } else if (Table) {
    float u = 0.0f, v = 0.0f;
    Table->T2DToScr(x, y, u, v);
    out = TPoint(TruncPixel(u), TruncPixel(v));
  }
  return out;
}

void TSolidMap::MarkPoint(float x, float y, float z, TSolid* s) {
  MarkCross(PixelOf(x, y, z), s);
}

void TSolidMap::MarkSquare(const TPoint3D& p, int half, TSolid* s) {
  const TPoint c = PixelOf(p.x, p.y, p.z);
  // Only the cells inside the map are visited, so a huge half or a point far
  // off the picture costs nothing.
  const long long r0 = std::max<long long>(0, static_cast<long long>(c.y) - half);
  const long long r1 = std::min<long long>(FRowCount, static_cast<long long>(c.y) + half);
  const long long c0 = std::max<long long>(0, static_cast<long long>(c.x) - half);
  const long long c1 = std::min<long long>(FCols, static_cast<long long>(c.x) + half);
  for (long long r = r0; r < r1; ++r)
    for (long long k = c0; k < c1; ++k) SetCell(TPoint(static_cast<int>(k), static_cast<int>(r)), s);
}

TSolid* TSolidMap::FindSolid(TPoint p) {
  TPoint cell;
  return FindCell(p, cell) ? GetCell(cell) : nullptr;
}

bool TSolidMap::FindCell(TPoint p, TPoint& cell) {
  const int x = p.x, y = p.y;
  if (x < 0 || x >= FCols || y < 0 || y >= FRowCount || !FRows) return false;
  auto hit = [&](int column, int row) {
    if (!GetCell(TPoint(column, row))) return false;
    cell = TPoint(column, row);
    return true;
  };
  if (hit(x, y)) return true;
  const int xmax = std::min(x + 3, FCols - 1);
  const int ymax = std::min(y + 3, FRowCount - 1);
  const int xmin = std::max(x - 3, 0);
  const int ymin = std::max(y - 3, 0);
  // Columns x, x+1, x-1, x+2, x-2; a row's scan ends at the first column
  // beyond the edge.
  auto scanRow = [&](int row) {
    for (int j = 0; j <= 2; ++j) {
      if (x + j > xmax) break;
      if (hit(x + j, row)) return true;
      if (x - j < xmin) break;
      if (hit(x - j, row)) return true;
    }
    return false;
  };
  // Rows y, y+1, y-1, y+2, y-2; the search ends at the first row beyond the edge.
  for (int i = 0; i <= 2; ++i) {
    if (y + i > ymax) return false;
    if (scanRow(y + i)) return true;
    if (i > 0) {
      if (y - i < ymin) return false;
      if (scanRow(y - i)) return true;
    }
  }
  return false;
}

void TSolidMap::Forget(const std::function<bool(const TSolid*)>& gone) {
  if (!FRows) return;
  for (int i = 0; i < FRowCount; ++i) {
    TSolid** row = FRows[i];
    if (!row) continue;
    for (int j = 0; j < FCols; ++j) {
      // A part lives inside its owner: either gone takes both.
      TSolid** owner = FOwners.empty() ? nullptr : &FOwners[static_cast<size_t>(i) * FCols + j];
      if ((row[j] && gone(row[j])) || (owner && *owner && gone(*owner))) {
        row[j] = nullptr;
        if (owner) *owner = nullptr;
      }
    }
  }
}

void ForgetSolidsInMaps(const std::function<bool(const TSolid*)>& gone) {
  for (TSolidMap* map : LiveMaps()) map->Forget(gone);
}

// ---- feature numbers ---------------------------------------------------------

void SetSolidDrawText(int on) { ShowNumbersSwitch = on; }

int GetSolidDrawText() { return ShowNumbersSwitch; }

namespace {
struct TNumberPlacer {
  int Order;
  TSolidNumberPlacer Place;
};
std::vector<TNumberPlacer>& NumberPlacers() {
  static std::vector<TNumberPlacer> placers;
  return placers;
}
}  // namespace

void RegisterSolidNumberPlacer(int order, TSolidNumberPlacer placer) {
  auto& placers = NumberPlacers();
  auto at = std::find_if(placers.begin(), placers.end(),
                         [order](const TNumberPlacer& p) { return p.Order > order; });
  placers.insert(at, TNumberPlacer{order, std::move(placer)});
}

void DrawSolidNumber(TWorldCanvas* canvas, TSolid* s, int number) {
  if (!s || !canvas) return;
  if (s->DrawNumber(canvas, number)) return;
  for (const auto& placer : NumberPlacers())
    if (placer.Place(canvas, s, number)) return;
}
