// Object filters of the images: placeholders until the image-objects code lands.
#include "core/bmp24.h"
#include "core/img.h"

int TImg::KeepLargestObject() { return 0; }
int TImg::KeepObjectAt(int, int) { return 0; }
int TImg::KeepObjectsInArea(int, int) { return 0; }
int TBmp24::KeepLargestObject() { return 0; }
int TBmp24::KeepObjectAt(int, int) { return 0; }
int TBmp24::KeepObjectsInArea(int, int) { return 0; }
