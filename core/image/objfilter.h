#pragma once
// Object filters of the grey and colour images: keep the largest object,
// the object under a point, or the objects in an area range. They are the
// images' own operations (TImg and TBmp24 KeepLargestObject, KeepObjectAt,
// KeepObjectsInArea) and work on the connected objects of core/runlength.h:
// grey pixels count when non-zero, colour pixels when their grey value is.
// The kept objects are painted 255 (white) on a picture cleared to 0
// (black); KeepObjectAt first inverts the picture when the point is clear,
// so the clicked side becomes the object.

// Objects smaller than this are noise to the image tools: the largest
// object filter and the contour tracer skip them.
constexpr int MinObjectArea = 4;
