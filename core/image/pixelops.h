#pragma once
// The per-pixel loops of the images, over row tables: each is a plain loop
// the compiler vectorises, built for the baseline and for AVX2 (see
// core/pixelloops.h). Rows are given top row first; only the columns named
// are touched unless a function says otherwise.
#include <cstddef>

namespace pixelops {

// The instruction sets the hand-written paths may use: by default the best
// the processor runs. Tests lower it to run the baseline and plain paths
// too; it does not change any result.
enum class TVectorLevel { Plain, Baseline, Best };
void SetVectorLevel(TVectorLevel level);
TVectorLevel VectorLevel();
// Whether a hand-written path may use AVX2: the level allows it and the
// processor runs it.
bool UseAvx2();

// p = p < level ? low : high for the first width bytes of each row.
void ThresholdRows(unsigned char* const* rows, int width, int height, int level,
                   unsigned char low, unsigned char high);

// p = 255 - p for the first n bytes of each row.
void InvertRows(unsigned char* const* rows, int n, int height);

// p = table[p] for the first width bytes of each row.
void MapRows(unsigned char* const* rows, int width, int height, const unsigned char (&table)[256]);

// p = clamp(trunc(p x factor + offset), 0, 255) in float arithmetic for the
// first width bytes of each row. Only for factors whose float results
// GainFloatMatches has checked.
void GainRowsFloat(unsigned char* const* rows, int width, int height, float factor, float offset);
// Whether the float form gives table[p] for every p.
bool GainFloatMatches(float factor, float offset, const unsigned char (&table)[256]);

// Whole target rows of 'stride' bytes: off a frame of 'border' pixels 'set'
// where the source pixel is below level, 0 everywhere else (filler bytes
// past the width included).
void MarkBelowRows(const unsigned char* const* src, unsigned char* const* dst, int width,
                   int height, int stride, int border, int level, unsigned char set);

// Colour rows (blue, green, red) from grey: 3 x width bytes per row, the
// filler bytes up to 3 x stride set to 'filler'.
void GreyToColourRows(const unsigned char* const* src, unsigned char* const* dst, int width,
                      int height, int stride, unsigned char filler);
// Grey rows (blue + green + red) / 3: width bytes per row, the filler bytes
// up to stride set to 'filler'.
void ColourToGreyRows(const unsigned char* const* src, unsigned char* const* dst, int width,
                      int height, int stride, unsigned char filler);

// The n bytes from 'offset' of each source row to the start of the target
// row, the bytes after them up to 'rowBytes' set to 'filler'.
void CopyRows(const unsigned char* const* src, std::size_t offset, unsigned char* const* dst,
              std::size_t n, std::size_t rowBytes, int height, unsigned char filler);

}  // namespace pixelops
