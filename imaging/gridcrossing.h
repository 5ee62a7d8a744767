#pragma once
// Crossings of a bright line grid between pixels, from the grey picture.
//
// The grid finder places a line by grey moments of the runs above its
// threshold, so a blurred line's tails are cut at whole pixels and its
// crossings can be off by a fifth of a pixel. Here each of the two lines
// through a crossing is measured on its own, away from the crossing: the
// line's centre in each pixel row (column) across it is the grey moment over
// a window centred on it and symmetric about it. For a line whose profile is
// symmetric that centre is exact whatever the blur, and a constant ground
// under the window does not move it. A straight line through those centres
// on both sides of the crossing, and the two lines' intersection is the
// crossing.
#include "core/image/img.h"
#include "core/maths/matrix.h"

// Refines the crossings of bright lines in picture, laid out as the grid
// finder gives them: n x 2 pixel (x, y), column by column, rows points per
// column. Neighbouring crossings give each line's first direction and how
// far it may be followed. A crossing keeps its point when one of its lines
// cannot be measured (it leaves the picture, too few or too scattered
// centres) or when the intersection lies more than a pixel from the point.
// The number of points moved.
int RefineGridCrossings(const TImg& picture, TMatrix& points, int rows);
