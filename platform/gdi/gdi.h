#pragma once
// The GDI calls that draw through a device context's canvas, and the screen
// device context. They sit above the canvas; the DIB object below it.
#include <cstdint>

#include "platform/win32/dib.h"

class QWidget;

// A screen device context (window ignored); free it with ReleaseDC.
HDC GetDC(QWidget* window);
int ReleaseDC(QWidget* window, HDC dc);

// Draws a rectangle of a DIB given by header and bits onto the canvas of dc,
// stretched by nearest neighbour (negative sizes mirror). For bottom-up bits
// ySrc counts from the bottom row, as GDI does. Only SRCCOPY. Returns the
// number of source rows, 0 when nothing could be drawn.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, std::uint32_t rop);

// Text alignment of a device context; both return the previous flags
// (GDI_ERROR for a null dc).
unsigned SetTextAlign(HDC dc, unsigned align);
unsigned GetTextAlign(HDC dc);

// Writes text (UTF-8, 'count' bytes, -1 = up to the NUL) with the canvas's
// font at (x, y) and the dc's text alignment; tabs expand to the given stops
// or to every 8 average character widths. The pen position is not moved.
// Returns the text extent: height in the high word, width in the low word
// (0 on a dc without a canvas).
std::uint32_t TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tabCount,
                            const int* tabStops, int tabOrigin);
