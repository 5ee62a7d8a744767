/*
 * Each filter finds the connected objects of a picture, clears the picture and paints back the
 * objects to keep. The objects carry masks of their own, built before the clearing, so Fill(0)
 * must come after the search and before the painting. Grey and colour images share one template
 * per filter, and the PaintKept and IsClear overloads supply what differs.
 */
#include "core/image/objfilter.h"

#include <climits>

#include "core/image/bmp24.h"
#include "core/image/img.h"
#include "core/image/runlength.h"

namespace {

constexpr int kWhite = 0xFFFFFF;

inline void PaintKept(TImgObject& o, TImg* picture) { o.PaintTo(picture, 255); }
inline void PaintKept(TImgObject& o, TBmp24* picture) { o.PaintTo(picture, kWhite); }

inline bool IsClear(const TImg& picture, int x, int y) { return picture.Rows()[y][x] == 0; }
inline bool IsClear(const TBmp24& picture, int x, int y) { return picture.Rows()[y][x].GetGray() == 0; }

template <class Picture>
int KeepLargest(Picture* picture) {
  PTImgObjects objects(picture, MinObjectArea, INT_MAX);
  // The stable sort puts the largest area first and leaves objects of equal area in list order;
  // when none is found the picture just ends up black.
  objects.SortByArea();
  picture->Fill(0);
  if (objects.GetCount() > 0 && objects.GetItems()[0]) PaintKept(*objects.GetItems()[0], picture);
  return 1;
}

template <class Picture>
int KeepAt(Picture* picture, int x, int y) {
  // A point off the picture holds no object.
  if (x < 0 || y < 0 || x >= picture->GetWidth() || y >= picture->GetHeight()) return 0;
  if (IsClear(*picture, x, y)) picture->Invert();
  TRunLengthObject runs(picture, x, y);
  if (runs.GetCount() <= 0) return 0;
  // The mask is made from the runs here, without the MinObjectArea limit, so even a single pixel
  // can be kept.
  TImgObject object(runs);
  picture->Fill(0);
  PaintKept(object, picture);
  return 1;
}

template <class Picture>
int KeepInArea(Picture* picture, int min, int max) {
  PTImgObjects objects(picture, min, max);
  picture->Fill(0);
  for (int k = 0; k < objects.GetCount(); ++k)
    if (TImgObject* o = objects.GetItems()[k]) PaintKept(*o, picture);
  return objects.GetCount();
}

}  // namespace

int TImg::KeepLargestObject() { return KeepLargest(this); }
int TImg::KeepObjectAt(int x, int y) { return KeepAt(this, x, y); }
int TImg::KeepObjectsInArea(int min, int max) { return KeepInArea(this, min, max); }

int TBmp24::KeepLargestObject() { return KeepLargest(this); }
int TBmp24::KeepObjectAt(int x, int y) { return KeepAt(this, x, y); }
int TBmp24::KeepObjectsInArea(int min, int max) { return KeepInArea(this, min, max); }
