#pragma once
// Calibration tables: a picture tied to the world by two fitted polynomial
// maps (imaging/maptable.h) and a world offset, and the list of such tables
// with its shared settings, rendering and calibration file (.scn).
//
// The calibration file, little-endian, no header:
//   i16 table count n, i16 threshold, f32 grid cell size
//   n tables: the picture record (core/img.h), u8 fitted, when fitted the
//             world points and the pixel points (matrix records: i32 rows,
//             i32 columns, f64 values row by row), f32 reference world x, y
//   i16 length unit, i16 length unit again
// The world points are written in the identity coordinate system.
// The map order is not stored: every table is fitted at the order its world
// points give (TImgTab::ChooseMapOrder: their count, columns and rows; the
// default order 5 under 9 points), and read back at the same, so a table
// reads back with the maps it was saved with, to the last bit. An order set
// by hand (SetOrder on held tables) is not kept by the file.
#include <iosfwd>
#include <memory>
#include <string>

#include "core/base/arrays.h"
#include "core/image/bmp24.h"
#include "core/maths/mrect.h"
#include "core/base/ptrarray.h"
#include "imaging/maptable.h"

class TCanvas;
struct TRenderMap;
class TImage;
class TPicture;

class TTabPos {
 public:
  TTabPos() : World(0, 0), Pixel(0, 0) {}
  TTabPos(float wx, float wy, float px, float py) : World(wx, wy), Pixel(px, py) {}
  TPoint2D World;  // for the automatic calibration: the negated machine X and Y
  TPoint2D Pixel;  // the centre of the target in the picture
};

// (1-u)(1-v) c0 + (1-u) v c1 + u (1-v) c2 + u v c3, each of the four numbers.
TTabPos BilinearPose(float u, float v, const TMapArr<TTabPos>& corners);

class TTabPoses : public TMapArr<TTabPos> {
 public:
  TTabPoses() : TMapArr<TTabPos>(100, 0, 100, false) {}
  // The mean of each number over all positions (all 0 for none), stored.
  void Centre();
  // The farthest position in each quadrant around the centroid's world
  // point, in out[0 .. 3] (x >= 0, y >= 0; x >= 0, y < 0; x < 0, y >= 0;
  // x < 0, y < 0). False for 3 positions or fewer, or when a quadrant has
  // no position away from the centroid.
  bool FindCorners(TTabPoses& out);
  TTabPos Centroid;
};

// What a counted grid must be: at least 3 x 3 points, each step to the next
// point of a column or the next column within MaxGridIrregularity of the
// typical step and at least MinGridStep pixels; the fit at most
// MaxGridResidual pixels off any point (the finders are good to a tenth of
// a pixel); a grid turned by at most MaxLineGridTurn (MaxCircleGridTurn)
// degrees, beyond which the band counting merges neighbouring lines.
inline constexpr int MinGridSide = 3;
inline constexpr double MinGridStep = 4;
inline constexpr double MaxGridIrregularity = 0.3;
inline constexpr double MaxGridResidual = 1.5;
inline constexpr double MaxLineGridTurn = 3.0;
inline constexpr double MaxCircleGridTurn = 4.5;
// A grid that could not be counted and is turned by this much or more gets
// the advice to align the plate with its reason.
inline constexpr double MinHintedGridTurn = 0.5;
// Why points laid out column by column (rows per column) are no grid to
// calibrate with; empty when they are one.
std::string GridPointsProblem(const TMatrix& points, int columns, int rows);

// The counted grid of a table's picture (pixels).
struct TGridRecord {
  int Columns = 0, Rows = 0;
  float Dx = 0, Dy = 0;  // column step, row step
  float X0 = 0, Y0 = 0;  // first point
};

// One calibration table. It completes the world-to-pixel seam TImgTabSeam of
// the core, so the world canvas and the pick map draw through it.
class TImgTab : public TGridRecord, public TMapFun {
 public:
  TImgTab();
  TImgTab(const TImgTab&) = default;
  TImgTab& operator=(const TImgTab&) = default;
  ~TImgTab() override = default;
  virtual TImgTab* Clone() const { return new TImgTab(*this); }

  virtual int LoadPicture(TPicture* picture);
  virtual int LoadCanvas(TCanvas* canvas);
  virtual int GetWidth() const { return Picture.GetWidth(); }
  virtual int GetHeight() const { return Picture.GetHeight(); }
  // A linear table of rx, ry world units per pixel, world y upward. 0 (and
  // no change) for a picture under 6 pixels wide or high, a resolution of
  // 0 or a failed fit.
  virtual int SetResolution(float rx, float ry);
  // Resolution and world points scaled by (sx, sy), both maps refitted.
  // 0 (no change) for a factor of 0, an unfitted table or a failed fit.
  virtual int SetUnitScale(float sx, float sy);
  // Re-expresses the world points in the coordinate system and refits both
  // maps, so that pixel -> world gives points of that system. 0 (no
  // change) when not fitted or when the refit fails.
  virtual int SetAxis(const TMatrix& axis);
  virtual TMatrix GetAxis() const { return WorldToPixel.GetAxisMatrix(); }
  // Pixel -> world, plus the world offset.
  int TScrTo2D(float px, float py, float& wx, float& wy) override;
  // World -> pixel at the point less the world offset.
  int T2DToScr(float wx, float wy, float& px, float& py) override;
  int T2DToScr(float wx, float wy, int& px, int& py) override;
  // The pixel -> world report to path with ".S2W", world -> pixel ".W2S".
  int WriteReports(const char* path) override;

  // Keeps copies of the pairs and fits both maps; on success the map
  // position is cleared and the result is 1. A failed fit changes nothing.
  int SetTables(const TMatrix& pixel, const TMatrix& world) override;
  // Map order from a point count: under 9 nothing (0); 9 .. 24 order 2;
  // 25 .. 35 order 3; 36 and more order 5. Gives the world -> pixel order.
  int ChooseMapOrder(int n);
  // The same from the world points a table is fitted to, the order also at
  // most one less than the number of different x values and of different
  // y values among them (points on c columns carry powers of x up to c - 1
  // only). Every table made here is fitted at this order, and read back at
  // it.
  int ChooseMapOrder(const TMatrix& world);
  // Counts the grid of bright lines (crossings) or dark circles (centres)
  // in the picture and fits the table to a world grid of cellSize. Marks
  // the points on the image when given (and says "OK" when counted).
  // Line crossings are measured from the lines' grey profiles
  // (RefineGridCrossings); outer columns and rows whose lines leave the
  // picture are left out. 0 (table unchanged, the reason in LastError) for
  // what the counting cannot explain: a grid turned beyond MaxLineGridTurn
  // (MaxCircleGridTurn) degrees, the points GridPointsProblem refuses, a
  // cell size of 0, a failed fit, or a fit whose largest error exceeds
  // MaxGridResidual pixels.
  int CountGridTable(float cellSize, short threshold, TImage* image, int invert);
  int CountGridTableCircle(float cellSize, short threshold, TImage* image);
  // Why the last count was refused, for the operator; empty after a count
  // that was taken.
  const std::string& LastError() const { return FLastError; }
  // A table from collected positions: 9 and more are fitted as they are,
  // at the order their count gives; fewer give a bilinear lattice of 100
  // pairs between the farthest position of each quadrant, fitted at the
  // order of 100 points. 0 (table unchanged) when that fails.
  int CountTable(TTabPoses& positions);
  bool Contains(float wx, float wy) const;
  // Places pixel (px, py) at world (wx, wy) by the world offset.
  int SetMapPos(float px, float py, float wx, float wy);
  int ClearMapPos();
  bool GetPixelAtWorld(float wx, float wy, TRGBPixel& colour);
  // Widens r by the world points of the picture's border and stores the
  // table's own range; false when not fitted.
  bool WorldRange(mTRect& r);

  // One table record of the calibration file.
  bool Write(std::ostream& os) const;
  // Reads one record into this (fresh) table; false for a damaged record.
  bool Read(std::istream& is);

  TBmp24 Picture;
  float GridOriginX = 0, GridOriginY = 0;
  float RefPixelX = 0, RefPixelY = 0;
  float RefWorldX = 0, RefWorldY = 0;
  float OffsetX = 0, OffsetY = 0;
  TMatrix PixelPoints, WorldPoints;
  float ResolutionX = 1.0f, ResolutionY = 1.0f;
  mTRect WorldRect;
  unsigned char RangeValid = 0;

 private:
  int CountFromPoints(const TMatrix& points, int columns, int rows, float cellSize);
  std::string FLastError;
};

class TImgTabs : public TPMapArr<TImgTab*> {
 public:
  TImgTabs() : TPMapArr<TImgTab*>(250, 0, 250, false, true) {}
  TImgTabs(const TImgTabs& src) : TImgTabs() { *this = src; }
  // Flush, then the settings and a deep copy of every table.
  TImgTabs& operator=(const TImgTabs& src);
  ~TImgTabs() override {}

  int Delete(int i) override;
  virtual void Flush();
  virtual int SetOrder(int order);
  virtual int GetOrder() const;
  // Every table refitted (progress "Recount"); 1 when every fit succeeded.
  virtual int Recount();
  virtual int SetAxis(const TMatrix& axis);
  virtual int SetResolution(float rx, float ry, int i);
  virtual int SetUnitScale(float sx, float sy);
  virtual unsigned char SetLengthUnit(unsigned char unit);

  TImgTab* Table(int i) const { return (i >= 0 && i < GetCount()) ? GetItems()[i] : nullptr; }
  // Appends a new empty table; it is owned by the list.
  TImgTab* AddTable();

  mTRect WorldRange();
  const mTRect& GetWorldRect() const { return FWorldRect; }
  // 0 without a table; each table counts its picture (progress "CountTab"
  // or "CountTabCircle"). 1 when every table was counted.
  int CountTable(TImage* image, int invert);
  int CountTableCircle(TImage* image);
  // Why the last count (picture, circles or positions) was refused: the
  // first refusing table's reason; empty when every table was counted.
  const std::string& LastError() const { return FLastError; }
  int CountTable(TTabPoses& positions);
  int SetMapPos(float px, float py, float wx, float wy, int i);
  int ClearMapPos(int i);
  int TScrTo2D(float px, float py, float& wx, float& wy, int i);
  int T2DToScr(float wx, float wy, float& px, float& py, int i);
  int T2DToScr(float wx, float wy, int& px, int& py, int i);
  bool IsFitted() const;
  // The picture colour at a world point from the first table that holds
  // it, starting with the one that answered last; black when none does.
  TRGBPixel ColourAt(float wx, float wy);
  // Pictures of the world, world y upward; the caller owns them. Where
  // each pixel comes from is worked out once and kept: a rendering of the
  // same rectangle, resolution and size while the tables keep their maps,
  // offsets, ranges and picture sizes reads the pictures' current pixels
  // through it (the live video under a table that stays).
  TBmp24* RenderWorld(float x0, float y0, float res, int w, int h, bool draw);
  TBmp24* RenderWorldRect(mTRect& r, int w, int h, bool draw, float* res);
  TBmp24* RenderWorldAtResolution(mTRect& r, float res, bool draw);
  // Every table's reports (path with ".S2W" and ".W2S"); 1 when all written.
  int PrintReport(const char* path);

  // The calibration file. Save writes everything or nothing: a failed or
  // cancelled save leaves the previous file as it was (0).
  int SaveTable(const char* path);
  int SaveTable(std::ostream& os);
  // A damaged, short or cancelled read is refused (0, reported to the
  // diagnostics sink) and the held tables and settings stay as they were.
  int LoadTable(const char* path);
  int LoadTable(std::istream& is);

  float GridCellSize = 1.0f;
  short Threshold = 100;
  unsigned char LengthUnit = 1;  // millimetre
  unsigned char Background = 255;

 private:
  bool RenderMapFits(float x0, float y0, float res, int w, int h, int first);
  void BuildRenderMap(float x0, float y0, float res, int w, int h);

  mTRect FWorldRect{-1, -1, 1, 1};
  std::string FLastError;
  // Where each pixel of the last rendering came from, kept for the next one
  // of the same world rectangle while every table holds the same maps,
  // offset, range and picture size.
  std::shared_ptr<TRenderMap> FRenderMap;
};

// The index of the table that answered ColourAt last (one for the program).
void ResetColourAtIndex();

// Where reports of the calibration tables go: "<settings folder>/Meskora"
// (the extensions ".S2W" and ".W2S" are put on by the writers).
std::string MapReportPath();
