#pragma once
// What the Word and Excel reports of the measured objects need of an image
// view: the world rectangle of its picture and features, whether it draws
// its background picture, and a calibrated bitmap of a range. The image
// view component (TImgVcl) implements it; the reports only borrow it.
#include <memory>

#include "core/maths/mrect.h"
#include "platform/vcl/graphics.h"

class TImgViewSeam {
 public:
  virtual ~TImgViewSeam() = default;

  // The world rectangle that holds the whole picture and all its features.
  virtual mTRect GetAllRange() = 0;
  // True when the view draws its background picture under the features.
  virtual bool GetBackground() = 0;
  // A new bitmap of the range, width pixels wide and height pixels high
  // (height <= 0: as high as the range's proportions give), with the
  // background when shown and the features drawn over it; null when the
  // view has no calibration table to draw through.
  virtual std::unique_ptr<TBitmap> GetBitmap(mTRect range, int width, int height) = 0;
};
