#pragma once
// Calibration patterns in 8-bit grey pictures: the crossings of a grid of
// bright lines on dark ground, and the centres of a grid of dark circles on
// bright ground. Results are n x 2 matrices of pixel (x, y), column by
// column, within a column by rising row.
//
// Every step may show its intermediate picture on a TImage when one is
// given. The loops report progress under their own names and stop early
// when the progress is cancelled.
//
// Sub-pixel centres: the thinning leaves one pixel per run at the run's
// mean (truncated), and remembers beside it the exact centre of the line
// there, from the grey picture the binary one was made from; the line fits
// use the exact centres, so a crossing is neither pulled up or left by the
// truncation nor quantised to whole pixels by the binarisation.
#include <vector>

#include "core/base/arrays.h"
#include "core/image/img.h"
#include "core/maths/matrix.h"

class TImage;

using TBands = TypeArray<int>;

// Exact centre of each pixel set by a thinning, as an offset from the pixel
// along the thinning direction (rows for the horizontal thinning, columns
// for the vertical one); one float per pixel, row-major. Empty = none known.
using TCentreOffsets = std::vector<float>;

// Along each column (each row for the V form): every run of pixels above
// level is cleared; a run of at least 3 pixels leaves 255 at its
// grey-weighted mean. The number of pixels set.
// The exact centres go to offsets when given: the grey moment of the run in
// grey (the picture the binary one was made from) when given, else the
// mean of the run.
int ThiningHCenter(TImg& picture, int level, TCentreOffsets* offsets = nullptr,
                   const TImg* grey = nullptr);
int ThinningVCenter(TImg& picture, int level, TCentreOffsets* offsets = nullptr,
                    const TImg* grey = nullptr);
// Two passes: pixels near the border or not above level become 0, and so
// does every pixel with fewer than 2 of its 8 neighbours above level.
void DeNoise(TImg& picture, int level);
// 122 for a row (column) that holds a non-zero pixel, else 0.
std::vector<unsigned char> CutHLine(const TImg& picture);
std::vector<unsigned char> CutVLine(const TImg& picture);
// Each unmarked index i becomes marked when an index j, i - reach <= j <
// i + reach, 0 < j < n, was marked.
void WidenMarks(std::vector<unsigned char>& marks, int n, int reach);
// Pairs (first, last) of runs of marked indices. A run that reaches the
// last index is closed there, so the list always holds whole pairs.
TBands MarkEdges(const std::vector<unsigned char>& marks, int n);
// Clears the rectangle (inclusive, clipped); false when nothing is left of it.
bool EraseRect(TImg& picture, int x0, int y0, int x1, int y1);
void EraseCenter(TImg& picture, const TBands& columnBands, const TBands& rowBands, int margin);
// The bands whose pixels number more than width / 20 (height / 20).
TBands KeepRowBands(const TImg& picture, const TBands& bands);
TBands KeepColumnBands(const TImg& picture, const TBands& bands);
// a x + b y = c through the non-zero pixels of rows y0 .. y1 (columns
// x0 .. x1); the axis-parallel line through the band when there are fewer
// than 2 pixels or the system is singular.
void FitHLine(const TImg& picture, int y0, int y1, double line[3],
              const TCentreOffsets* offsets = nullptr);
void FitVLine(const TImg& picture, int x0, int x1, double line[3],
              const TCentreOffsets* offsets = nullptr);
// One line per band (rows k x 3).
TMatrix GetHEqu(const TImg& picture, const TBands& rowBands,
                const TCentreOffsets* offsets = nullptr);
TMatrix GetVEqu(const TImg& picture, const TBands& columnBands,
                const TCentreOffsets* offsets = nullptr);
// Crossing of every vertical (outer) with every horizontal (inner) line.
// Parallel lines have no crossing: that point is not a number, which every
// table fit refuses.
TMatrix GetLineCrossPoint(const TMatrix& hLines, const TMatrix& vLines);

// Crossings of a bright line grid. columns and rows (when given) receive
// the counts; an empty result and zero counts when there are too few bands.
void FindGridPoints(TMatrix& result, const TImg& picture, int threshold, int* columns, int* rows,
                    TImage* image);
// Each point refined by the crossing found in a window around it (the
// window of 4/3 of the spacing of the first two points).
TMatrix Adjust(const TImg& picture, int threshold, const TMatrix& points);
// FindGridPoints on a copy (inverted first when asked), then Adjust.
void LocateGridPoints(TMatrix& result, const TImg& picture, int threshold, int* columns,
                      int* rows, bool adjust, TImage* image, bool invert);
// Centres of a dark circle grid: the objects of area in [minArea, maxArea]
// of the picture binarised and inverted, sorted as a grid.
void LocateCircleGridPoints(TMatrix& result, const TImg& picture, int threshold, int* columns,
                            int* rows, TImage* image, int minArea, int maxArea);
// The number of horizontal (rows) and vertical (columns) bands; 1.
int CountGridLines(const TImg& picture, int* rows, int* columns, TImage* image);
