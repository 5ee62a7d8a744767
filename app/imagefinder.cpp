/*
 * A picture is thresholded, dilated and eroded in place, its contours are traced, and the points
 * become the current objects in FObjects, which QueueObject samples, converts to world points and
 * queues. FindInCut runs the image steps for a rectangle; the line and click searches fill
 * FObjects in their own ways. FPreviewSource keeps an unprocessed copy, so a changed setting can
 * be shown again without the caller's picture. The settings are shared by reference with their
 * owner.
 */
#include "app/imagefinder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/doctoolcontext.h"
#include "core/image/chaincode.h"
#include "core/image/img.h"
#include "geometry/features/scircle.h"
#include "geometry/input/pointqueue.h"
#include "imaging/imgtabvcl.h"
#include "platform/vcl/picture.h"

namespace {

// A working 24-bit copy of any picture (a grey one is expanded).
TBmp24 As24(const TImgPic& pic) {
  // A picture that is neither TBmp24 nor TImg gives a default-constructed bitmap.
  if (auto* c = dynamic_cast<const TBmp24*>(&pic)) return *c;
  TBmp24 out;
  if (auto* g = dynamic_cast<const TImg*>(&pic)) GrayToRgb(out, *g);
  return out;
}

// The first edge of each of 50 radial lines from (cx, cy), off the border.
void RadialEdges(TImgPic* pic, int cx, int cy, TRGBObject& out) {
  TRGBMesh lines;
  pic->SampleRadialLines(cx, cy, 50, lines);
  CollectLineEdges(lines, out, 40, 0);
  out.DropBorderPoints(pic->GetWidth(), pic->GetHeight(), 3, 3);
}

}  // namespace

int TotalPoints(const TRGBObjects& objects) {
  int n = 0;
  for (int i = 0; i < objects.GetCount(); ++i) n += objects.At(i).GetCount();
  return n;
}

TImageFinder::TImageFinder(TDocToolContext& context, TImageToolSettings& settings)
    : FContext(context), FSettings(settings) {}

// ---- settings -----------------------------------------------------------------------------

int TImageFinder::GetThreshold() {
  // The linked tables have the last word: their value overwrites the stored one on each read.
  if (TImgTabVcl* tabs = FContext.ImageTables()) FSettings.Threshold = tabs->GetThreshold();
  return FSettings.Threshold;
}

void TImageFinder::SetThreshold(int v) {
  FSettings.Threshold = v;
  if (TImgTabVcl* tabs = FContext.ImageTables()) tabs->SetThreshold(v);
  FContext.ThresholdChanged(v);
  // The preview: its picture, black where it is black binarised.
  TImage* preview = FContext.PreviewImage();
  if (preview && FPreviewSource.GetWidth() > 0 && FPreviewSource.GetHeight() > 0) {
    // Works on a copy, as FPreviewSource must stay unprocessed for the next change. Only the
    // threshold is shown here, without dilation or erosion.
    TBmp24 binary(FPreviewSource);
    binary.Threshold(v, FLowColor, FHighColor);
    TBmp24 shown = MaskBlack(FPreviewSource, binary);
    shown.ShowInImage(preview);
  }
}

void TImageFinder::RefreshPreview() {
  if (!FContext.PreviewImage() || FPreviewSource.GetWidth() < 1 || FPreviewSource.GetHeight() < 1) return;
  TBmp24 copy(FPreviewSource);
  ProcessImageObject(&copy);
}

void TImageFinder::SetPreviewSource(const TImgPic& picture) { FPreviewSource = As24(picture); }

void TImageFinder::SetImgAutoThreshold(int kind) {
  if (kind < atNone || kind > 4) return;
  FSettings.ImgAutoThreshold = static_cast<tagAutoThreshold>(kind);
  FContext.AutoThresholdChanged(FSettings.ImgAutoThreshold);
}

void TImageFinder::SetImgDilateErode(int dilate, int erode) {
  // A negative radius has no meaning for the morphology.
  FSettings.ImgDilate = std::max(0, dilate);
  FSettings.ImgErode = std::max(0, erode);
  RefreshPreview();
}

void TImageFinder::SetImgInverse(bool on) {
  FSettings.ImgInverse = on;
  // Both colours must follow ImgInverse; their initial values in the class match its default of
  // true.
  FLowColor = on ? TRGBPixel(255, 255, 255) : TRGBPixel(0, 0, 0);
  FHighColor = on ? TRGBPixel(0, 0, 0) : TRGBPixel(255, 255, 255);
  RefreshPreview();
}

void TImageFinder::SetImgSample(int n) {
  // Every n-th point is taken and counts are divided by n: 0 or less would
  // divide by zero or walk backwards.
  FSettings.ImgSample = std::max(1, n);
}

int TImageFinder::SampleStep(int n, int least) const {
  // With n = 10, a setting of 5 and least = 3 the step falls from 5 (2 samples) over 4 (2) to 3 (3
  // samples). Too small an object ends at step 1.
  int step = std::max(1, FSettings.ImgSample);
  while (n / step < least && step > 1) --step;
  return step;
}

// ---- objects ------------------------------------------------------------------------------

void TImageFinder::Replace(const TRGBObjects& objects) {
  FObjects = objects;
  ++FGeneration;
}

void TImageFinder::ClearObjects() { Replace(TRGBObjects()); }

int TImageFinder::GetImgDataNo() const { return TotalPoints(FObjects) / std::max(1, FSettings.ImgSample); }

void TImageFinder::ProcessImageObject(TImgPic* pic) {
  if (!pic) return;
  // The order matters: dilation and erosion work on the two-colour picture the threshold leaves.
  // The caller's picture is changed.
  pic->Threshold(GetThreshold(), FLowColor, FHighColor);
  pic->Dilate(FSettings.ImgDilate);
  pic->Erode(FSettings.ImgErode);
  if (TImage* preview = FContext.PreviewImage()) pic->ShowInImage(preview);
}

void TImageFinder::TraceObjects(TImgPic* pic, int ox, int oy, TRGBObjects& out) {
  out.Clear();
  if (!pic) return;
  TChainCodeObjects contours;
  if (auto* c = dynamic_cast<TBmp24*>(pic))
    TraceImageContours(c, contours);
  else if (auto* g = dynamic_cast<TImg*>(pic))
    TraceImageContours(g, contours);
  else
    return;
  // The limit grows with the square of the erosion: 2 gives 16, 0 gives 0.
  ClearShortContours(contours, 4 * FSettings.ImgErode * FSettings.ImgErode);
  const int w = pic->GetWidth(), h = pic->GetHeight();
  for (int i = 0; i < contours.GetCount(); ++i) {
    TRGBObject object;
    SampleContourPoints(contours.At(i), object, 1);
    // Border points go before the offset is added, since w and h are in the picture's own pixels.
    object.DropBorderPoints(w, h, 3, 3);
    for (int k = 0; k < object.GetCount(); ++k) {
      object.At(k).x += ox;
      object.At(k).y += oy;
    }
    out.Add(object);
  }
}

int TImageFinder::GetImgRGBObjects(TImgPic* pic, int x, int y) {
  TRGBObjects found;
  TraceObjects(pic, x, y, found);
  Replace(found);
  return 1;
}

int TImageFinder::GetImgRGBObjectsPart(TImgPic* pic, int x, int y) {
  TRGBObjects added;
  TraceObjects(pic, x, y, added);
  if (FObjects.GetCount() > 0 && added.GetCount() > 0) {
    // The points of the first traced object are appended in place, so FGeneration does not change.
    TRGBObject& first = FObjects.At(0);
    const TRGBObject& more = added.At(0);
    for (int k = 0; k < more.GetCount(); ++k) first.Add(more.At(k));
  } else {
    Replace(added);
  }
  return 1;
}

bool TImageFinder::FindInCut(TImgPic& cut, int left, int top, bool part, const std::function<void()>& drawn) {
  // The source is copied before the cut is processed, and before SetThreshold, which redraws the
  // preview from it.
  SetPreviewSource(cut);
  if (FSettings.ImgAutoThreshold != atNone)
    SetThreshold(ComputePictureThreshold(FSettings.ImgAutoThreshold, &cut));
  ProcessImageObject(&cut);
  if (part)
    GetImgRGBObjectsPart(&cut, left, top);
  else
    GetImgRGBObjects(&cut, left, top);
  if (drawn) drawn();
  // The event gets the full point count, while the result uses the sampled one: 8 points at a
  // sample of 3 report 8, but 8 / 3 is 2 and the result is false.
  FContext.ImgProcessed(TotalPoints(FObjects));
  return GetImgDataNo() >= 3;
}

bool TImageFinder::FindLineInCut(TImgPic& cut, int x1, int y1, int x2, int y2, int left, int top,
                                 const std::function<void()>& drawn) {
  if (TImage* preview = FContext.PreviewImage()) cut.ShowInImage(preview);
  ClearObjects();
  TRGBObject samples(cut.SampleLine(x1, y1, x2, y2));
  if (samples.GetCount() == 0) return false;
  // An index outside the samples means no edge; the objects then stay empty.
  const int edge = FindEdgeOnLine(samples, 30, 0);
  if (edge < 0 || edge >= samples.GetCount()) return false;
  TRGBPoint p = samples.At(edge);
  p.x += left;
  p.y += top;
  TRGBObject one;
  one.Add(p);
  FObjects.Add(one);
  if (drawn) drawn();
  FContext.ImgProcessed(TotalPoints(FObjects));
  return GetImgDataNo() > 0;
}

int TImageFinder::IImageCircleProcess(TImgPic* pic, float x, float y) {
  ClearObjects();
  if (!pic) return 1;
  TRGBObject edges;
  RadialEdges(pic, static_cast<int>(x), static_cast<int>(y), edges);
  // The edges seen from the fitted centre meet the edge more squarely.
  if (edges.GetCount() >= 3) {
    TSLeastCircle circle(edges.GetCount());
    for (int k = 0; k < edges.GetCount(); ++k)
      circle.Points.Add(TSPoint(static_cast<float>(edges.At(k).x), static_cast<float>(edges.At(k).y), 0));
    // A failed fit, or fewer than 3 edges, keeps the first set. Adding 0.5 before the cut to int
    // rounds the centre: 10.6 becomes 11.
    if (circle.FitQuiet().Ok()) {
      edges.Clear();
      RadialEdges(pic, static_cast<int>(circle.Centre.x + 0.5f), static_cast<int>(circle.Centre.y + 0.5f),
                  edges);
    }
  }
  FObjects.Add(edges);
  return 1;
}

int TImageFinder::IImageBSplineProcess(TImgPic* pic, float x, float y) {
  ClearObjects();
  if (!pic) return 1;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  if (ix < 0 || iy < 0 || ix >= pic->GetWidth() || iy >= pic->GetHeight()) return 1;
  // The clicked pixel's side becomes black, the other white.
  const int level = GetThreshold();
  const TRGBPixel black(0, 0, 0), white(255, 255, 255);
  // Black goes to whichever side holds the clicked pixel, regardless of ImgInverse: at level 100 a
  // grey of 80 turns the low side black, 150 the high side.
  if (pic->GetPixel(ix, iy).GetGray() <= level)
    pic->Threshold(level, black, white);
  else
    pic->Threshold(level, white, black);
  if (FSettings.ImgDilate) pic->Dilate(FSettings.ImgDilate);
  if (FSettings.ImgErode) pic->Erode(FSettings.ImgErode);
  if (pic->KeepObjectAt(ix, iy)) GetImgRGBObjects(pic, 0, 0);
  for (int i = 0; i < FObjects.GetCount(); ++i)
    FObjects.At(i).DropBorderPoints(pic->GetWidth(), pic->GetHeight(), 3, 3);
  return 1;
}

// ---- queueing -----------------------------------------------------------------------------

int TImageFinder::QueueObject(const TRGBObject& object, const std::function<TPoint2D(int k)>& world) {
  const int n = object.GetCount();
  if (n == 0) return 0;
  const int s = SampleStep(n, 3);
  // With n = 10 and a setting of 4 the step becomes 3, m is 3 and the points 0, 3 and 6 are taken.
  const int m = n / s;
  TMapArr<TPoint2D> added(std::max(1, m), 0, std::max(1, m), false);
  for (int k = 0; k < m; ++k) added.Add(world(k * s));
  const int queued = GetInputPointCount();
  if (FContext.PartOfKind() == poPart && queued > 0 && m > 0) {
    // The queue is emptied into old and queued again with the new points. Pop order does not
    // matter, as the join tries both ends of each list.
    TMapArr<TPoint2D> old(queued, 0, queued, true);
    for (int k = 0; k < queued; ++k) old.At(k) = FContext.PopPoint2D();
    return PushPoints2DXX(old, added);
  }
  for (int k = 0; k < m; ++k) FContext.PushPoint2D(added.At(k), 1);
  return GetInputPointCount();
}

int TImageFinder::PushPoints2DXX(TMapArr<TPoint2D>& a, TMapArr<TPoint2D>& b) {
  const int na = a.GetCount(), nb = b.GetCount();
  // An empty list has no ends to compare, so the points are queued in their given order.
  if (na == 0 || nb == 0) {
    for (int k = 0; k < na; ++k) PushInputPoint(a.At(k).x, a.At(k).y, 0);
    for (int k = 0; k < nb; ++k) PushInputPoint(b.At(k).x, b.At(k).y, 0);
    return GetInputPointCount();
  }
  auto dist = [](const TPoint2D& p, const TPoint2D& q) {
    return std::hypot(double(p.x - q.x), double(p.y - q.y));
  };
  // The gaps: start to start, start to end, end to start, end to end.
  const double d[4] = {dist(a.At(0), b.At(0)), dist(a.At(0), b.At(nb - 1)), dist(a.At(na - 1), b.At(0)),
                       dist(a.At(na - 1), b.At(nb - 1))};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;
  // The points of a must finish at the joint and those of b begin there. With a = (0,0), (10,0)
  // and b = (30,0), (11,0) the gaps are 30, 11, 20 and 1, so best is 3 and only b is reversed: 0,
  // 10, 11, 30 in x.
  const bool aReversed = best <= 1, bReversed = best == 1 || best == 3;
  for (int k = 0; k < na; ++k) {
    const TPoint2D& p = a.At(aReversed ? na - 1 - k : k);
    PushInputPoint(p.x, p.y, 0);
  }
  for (int k = 0; k < nb; ++k) {
    const TPoint2D& p = b.At(bReversed ? nb - 1 - k : k);
    PushInputPoint(p.x, p.y, 0);
  }
  return GetInputPointCount();
}
