/*
 * Checks and fills 256-entry grey tables; the check compares blue, green and red but ignores the
 * reserved byte.
 */
#include "platform/raster/dibformat.h"

bool IsGreyColorTable(const RGBQUAD* colors) {
  for (int i = 0; i < 256; ++i)
    if (colors[i].rgbBlue != i || colors[i].rgbGreen != i || colors[i].rgbRed != i) return false;
  return true;
}

void FillGreyColorTable(RGBQUAD* colors) {
  for (int i = 0; i < 256; ++i)
    colors[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
}
