#pragma once
// Square max and min filters of the grey and colour images, at a cost per
// pixel that does not depend on the radius.
//
// Rule (the image classes' Dilate and Erode): the centres are the pixels
// with r <= x < width - r and r <= y < height - r; each pixel ends as the
// maximum (or minimum) of its own value and the original values of all
// centres within r in both directions. Pixels of the band of width r along
// the border are thus changed only by centres inside it. A radius below 1,
// or an image too small to hold a centre, changes nothing.
//
// Colour pixels compare by grey value and take the whole colour of the
// winning centre; among centres of equal grey value the first in scan order
// (row by row, top to bottom, left to right) wins, and a pixel whose own
// grey value is not beaten keeps its colour.
#include "core/image/rgbpixel.h"

// rows[y] is the start of row y (top row first), each at least width long.
void GreyMaxMinFilter(unsigned char* const* rows, int width, int height, int radius, bool takeMax);
void RgbMaxMinFilter(TRGBPixel* const* rows, int width, int height, int radius, bool takeMax);
