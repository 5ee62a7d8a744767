#pragma once
// Bitmap-font text of the OpenGL 3D view: 256 display lists, one per
// character code 0 .. 255, each a glBitmap of the glyph in the device
// context's current font (codes 128 .. 255 are the Latin-1 characters).
// An OpenGL context must be current for every call; the lists belong to it.
#include "platform/win32/dib.h"

// Reserves 256 lists and fills them from the font of dc's canvas (the
// default font when dc is null or has no canvas). Returns 1, or 0 when no
// lists could be reserved (no current context); the font state is then 0.
int GLFontCreate(HDC dc);
// Deletes the lists when they exist; the font state goes back to 0.
int GLFontDestroy();
// Draws text at the current raster position, one list per byte.
int GLPrint(const char* text);
// glRasterPos3f (x, y, z), then GLPrint.
int GLPrintAt(float x, float y, float z, const char* text);

// The first of the 256 lists, 0 when there are none.
unsigned GLFontFirstList();
