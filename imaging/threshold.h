#pragma once
// Grey thresholds and edge points for the measuring tools: automatic
// thresholds from a picture's grey histogram, the first grey step along a
// sampled line (with a threshold of the line's own), and the helpers that
// collect such edge points and drop points near the picture border.
//
// A threshold t splits the grey levels into those below t and those at or
// above t, as Binarize does. A histogram without any count has no
// threshold: every method then gives FallbackThreshold, the level used when
// no picture or no method is given.
#include <climits>

#include "core/base/arrays.h"
#include "core/image/pointlist.h"

class TImg;
class TImgPic;

// Stored and passed as a plain int: any other value means no method.
enum tagAutoThreshold : int {
  atNone = 0,
  atIterative = 1,
  atDisAna = 2,
  atMaxEntropy = 3,
  atRootHistogram = 4,
  atMaxKind = 5,  // the bound, no method
};

constexpr int GrayLevels = 256;
constexpr int FallbackThreshold = 125;
// FindEdgeOnLine's answer when a line has no edge.
constexpr int NoLineEdge = INT_MAX;

// counts[k] = the number of pixels of grey level k in the picture's visible
// width x height (the filler of padded rows is not counted).
void GrayHistogram(const TImg& picture, int counts[GrayLevels]);

// The methods on a histogram (counts of the levels 0 .. 255).
// Iterative selection: from t = 128, t becomes the truncated mean of the
// mean level at or below t and the mean level above t (an empty class
// counting 0) until it no longer changes.
int ThresholdIterative(const int counts[GrayLevels]);
// Discriminant analysis: the level k in 1 .. 254 of the greatest
// between-class variance of the classes below k and from k on; the first
// such level, 1 when no level beats level 1.
int ThresholdDisAna(const int counts[GrayLevels]);
// Maximum entropy: the level k in 1 .. 254 of the greatest sum of the two
// classes' entropies (bits; an empty class counts none of its terms); the
// first such level, and a negative sum stops the scan at its level.
int ThresholdMaxEntropy(const int counts[GrayLevels]);
// The smoothed histogram's falling peaks at or above a tenth of the top
// level's height: the one farthest (20 levels or more) from the peak before
// it; 0 when there is none.
int ThresholdRootHistogram(const int counts[GrayLevels]);

// The method of the kind on the picture's histogram; FallbackThreshold for
// atNone, atMaxKind or any other value, and for a picture without pixels.
int ComputeAutoThreshold(tagAutoThreshold kind, const TImg& picture);
// As ComputeAutoThreshold; a 24-bit picture is converted to grey first.
// FallbackThreshold without a picture or for one that is neither grey nor
// 24-bit.
int ComputePictureThreshold(tagAutoThreshold kind, TImgPic* picture);

// Grey value of a sample: (blue + green + red) / 3, truncated.
// The iterative threshold of the histogram of the line's grey values.
int LineGrayThreshold(const TRGBObject& line);
// The index of the sample that begins the (skip + 1)-th grey step of the
// line, NoLineEdge when there is none or the line has fewer than 3 samples.
// The samples are binarised at the line's threshold (above it 255, else 0),
// runs of 2 samples or fewer are flipped into their neighbours, and a step
// is a change of more than minStep between neighbouring samples; the last
// sample never begins a step.
int FindEdgeOnLine(const TRGBObject& line, int minStep, int skip);
// out is emptied, then takes the edge sample of every line that has one,
// in line order; gives out's count.
int CollectLineEdges(const TMapArr<TRGBObject>& lines, TRGBObject& out, int minStep, int skip);
// TRGBObject::DropBorderPoints on every line; gives 1.
int DropBorderPoints(TMapArr<TRGBObject>& lines, int width, int height, int marginX, int marginY);
// The number of points of all lines (INT_MAX at most).
int CountObjectPoints(const TMapArr<TRGBObject>& lines);
