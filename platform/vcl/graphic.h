#pragma once
// The abstract graphic of the class library: what a canvas draws and a
// picture holds. Bitmaps are in graphics.h, JPEG images in jpeg.h.
#include <memory>
#include <string>

#include "platform/raster/types.h"

class TBitmap;
class TCanvas;

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Draws the whole graphic into rect of the canvas (stretched to fit).
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual void SaveToFile(const std::string& fileName) = 0;
  // Copies another graphic; EInvalidGraphicOperation for a kind it cannot take.
  virtual void Assign(const TGraphic* source) = 0;
  // A new graphic of the same class holding a copy.
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
  // The decoded picture as a bitmap, for graphics that hold one.
  virtual const TBitmap* AsBitmap() const { return nullptr; }
};
