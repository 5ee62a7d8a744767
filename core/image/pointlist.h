#pragma once
// Picture points and their lists: what the line and radial samplers fill,
// what contours are turned into and what features are fitted to.
// Points have no equality of their own: lists find them by identity.
#include "core/base/arrays.h"
#include "core/image/rgbpixel.h"

class TRGBPoint {
 public:
  TRGBPoint() : Color(), x(0), y(0) {}
  TRGBPoint(const TRGBPixel& color, int ax, int ay) : Color(color), x(ax), y(ay) {}
  TRGBPoint(const TRGBPoint&) = default;
  TRGBPoint& operator=(const TRGBPoint&) = default;
  virtual ~TRGBPoint() {}
  virtual TRGBPoint* Clone() const { return new TRGBPoint(*this); }

  TRGBPixel Color;
  int x;  // column from the left
  int y;  // row from the top
};

class TRGBPoints : public TMapArr<TRGBPoint> {
 public:
  TRGBPoints() : TMapArr<TRGBPoint>(512, 0, 512, false) {}
  TRGBPoints(const TRGBPoints&) = default;
  TRGBPoints& operator=(const TRGBPoints&) = default;
  ~TRGBPoints() override {}
  virtual TRGBPoints* Clone() const { return new TRGBPoints(*this); }

  // What Clear and then n additions within the capacity leave (count n,
  // capacity kept, grow step = capacity), without remaking every point as
  // Clear does: the first n points are the caller's to set, the others
  // keep what they held. false, the list unchanged, when n does not fit.
  bool RefillCount(int n) {
    if (!this->FItems || n < 0 || n > this->FSize) return false;
    this->FGrow = this->FSize;
    this->FCount = n;
    return true;
  }
};

// The points of one contour or one sampled line.
class TRGBObject : public TRGBPoints {
 public:
  TRGBObject() {}
  TRGBObject(const TRGBPoints& points) : TRGBPoints(points) {}
  TRGBObject(const TRGBObject&) = default;
  TRGBObject& operator=(const TRGBObject&) = default;
  ~TRGBObject() override {}
  TRGBObject* Clone() const override { return new TRGBObject(*this); }

  // Keeps, in order, the points with marginX <= x < width - marginX and
  // marginY <= y < height - marginY; gives the new count.
  int DropBorderPoints(int width, int height, int marginX, int marginY) {
    const long long xEnd = static_cast<long long>(width) - marginX;
    const long long yEnd = static_cast<long long>(height) - marginY;
    int kept = 0;
    for (int i = 0; i < this->FCount; ++i) {
      const TRGBPoint& p = this->FItems[i];
      if (p.x >= marginX && p.x < xEnd && p.y >= marginY && p.y < yEnd) {
        if (kept != i) this->FItems[kept] = p;
        ++kept;
      }
    }
    this->FCount = kept;
    return kept;
  }
};

class TRGBObjects : public TMapArr<TRGBObject> {
 public:
  TRGBObjects() : TMapArr<TRGBObject>(50, 0, 50, false) {}
  TRGBObjects(const TRGBObjects&) = default;
  TRGBObjects& operator=(const TRGBObjects&) = default;
  ~TRGBObjects() override {}
  virtual TRGBObjects* Clone() const { return new TRGBObjects(*this); }
};

// The radial lines sampled around a point.
class TRGBMesh : public TRGBObjects {
 public:
  TRGBMesh() {}
  TRGBMesh(const TRGBMesh&) = default;
  TRGBMesh& operator=(const TRGBMesh&) = default;
  ~TRGBMesh() override {}
  TRGBMesh* Clone() const override { return new TRGBMesh(*this); }
};
