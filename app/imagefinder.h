#pragma once
// TImageFinder: the image objects that the still-image and the live-video
// tools both measure from. It binarises a picture with the image settings,
// traces its contours into image objects (or finds an edge along a line or
// round a clicked point), keeps the current objects and the picture the
// preview shows, and queues an object's points for the feature input.
// Where the pixels come from (the measuring view or a grabbed frame) and
// how they become world points is the calling tool's business.
#include <functional>
#include <memory>

#include "core/image/bmp24.h"
#include "core/image/pointlist.h"
#include "core/maths/point.h"
#include "imaging/threshold.h"

class TDocToolContext;
class TImgPic;

// The image settings, published by the controller under these names.
struct TImageToolSettings {
  int Threshold = 100;
  tagAutoThreshold ImgAutoThreshold = atNone;
  int ImgSample = 1;
  int ImgErode = 2, ImgDilate = 2;
  bool ImgInverse = true;
};

int TotalPoints(const TRGBObjects& objects);

class TImageFinder {
 public:
  TImageFinder(TDocToolContext& context, TImageToolSettings& settings);

  // ---- settings (each setter refreshes the preview where it shows something)
  int GetThreshold();
  void SetThreshold(int v);
  void SetImgAutoThreshold(int kind);
  void SetImgDilateErode(int dilate, int erode);
  void SetImgInverse(bool on);
  void SetImgSample(int n);
  const TImageToolSettings& Settings() const { return FSettings; }
  // The sampling step of an object of n points, lowered while it would
  // leave fewer than `least` samples.
  int SampleStep(int n, int least) const;

  // ---- the current image objects
  const TRGBObjects& Objects() const { return FObjects; }
  TRGBObjects& Objects() { return FObjects; }
  void ClearObjects();
  // Changes whenever the objects are replaced (not when a part is joined
  // to the first), so a tool can tell whether what it derived still holds.
  unsigned Generation() const { return FGeneration; }
  int GetImgDataNo() const;
  // The picture the preview processes, and the preview (none without one).
  const TBmp24& PreviewSource() const { return FPreviewSource; }
  TBmp24& PreviewSource() { return FPreviewSource; }
  void SetPreviewSource(const TImgPic& picture);
  void RefreshPreview();

  // ---- finding
  // Binarise, dilate, erode; the result shown in the preview.
  void ProcessImageObject(TImgPic* pic);
  // The contours of a processed picture, offset by (x, y): the new objects,
  // or (Part) added to the first object.
  int GetImgRGBObjects(TImgPic* pic, int x, int y);
  int GetImgRGBObjectsPart(TImgPic* pic, int x, int y);
  // The one step of every rectangle tool: the cut at picture pixel
  // (left, top) becomes the preview's picture, is thresholded (automatic
  // threshold first), processed and traced, whole or in parts; then `drawn`
  // shows the objects and the point count is reported. True with 3 points
  // or more to build from.
  bool FindInCut(TImgPic& cut, int left, int top, bool part, const std::function<void()>& drawn);
  // The same along the line (cut pixels): the first edge on it is the only
  // object. True when there is one.
  bool FindLineInCut(TImgPic& cut, int x1, int y1, int x2, int y2, int left, int top,
                     const std::function<void()>& drawn);
  // The edge round a clicked pixel: circle (radial edges, seen again from
  // their fitted centre) or curve (the clicked object's contour). The
  // picture is changed.
  int IImageCircleProcess(TImgPic* pic, float x, float y);
  int IImageBSplineProcess(TImgPic* pic, float x, float y);

  // ---- queueing
  // The object's points, every n-th as the sampling says, converted by
  // `world` (point index -> world), queued; with parts joined end to end to
  // the points already queued. The queued count.
  int QueueObject(const TRGBObject& object, const std::function<TPoint2D(int k)>& world);
  // The two point lists queued as one, joined at their nearest ends.
  static int PushPoints2DXX(TMapArr<TPoint2D>& old, TMapArr<TPoint2D>& added);

 private:
  void TraceObjects(TImgPic* pic, int ox, int oy, TRGBObjects& out);
  void Replace(const TRGBObjects& objects);

  TDocToolContext& FContext;
  TImageToolSettings& FSettings;
  TRGBObjects FObjects;
  unsigned FGeneration = 0;
  TBmp24 FPreviewSource;
  TRGBPixel FLowColor{255, 255, 255}, FHighColor{0, 0, 0};
};
