// The measuring controller's tools on the still picture of the measuring
// view: binarising and morphology, contours into image objects, the
// rectangle, pattern and line tools that queue their points, the mouse of
// the measuring view and the scale correction from a dragged length.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/inputdialogs.h"
#include "app/mapimgdoc.h"
#include "app/prgvcl.h"
#include "core/base/progress.h"
#include "core/image/chaincode.h"
#include "core/image/img.h"
#include "geometry/document/program.h"
#include "geometry/features/scircle.h"
#include "geometry/input/pointqueue.h"
#include "imaging/gridcrossing.h"
#include "imaging/gridpattern.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/imgvcl.h"
#include "imaging/subpixeledge.h"
#include "platform/ui/dialogs.h"

namespace {

// A working 24-bit copy of any picture (a grey one is expanded).
std::unique_ptr<TBmp24> As24(TImgPic* pic) {
  // A null pointer or a picture of another type fails both casts and gives an empty bitmap, not a
  // null result.
  if (auto* c = dynamic_cast<TBmp24*>(pic)) return std::make_unique<TBmp24>(*c);
  auto out = std::make_unique<TBmp24>();
  if (auto* g = dynamic_cast<TImg*>(pic)) GrayToRgb(*out, *g);
  return out;
}

// The world point of a screen position between pixels: the view's mapping
// is linear, so it is taken from the pixel and its two next neighbours.
TPoint2D ScreenToWorldAt(const TImgView& view, double sx, double sy) {
  // floor keeps the fractions between 0 and 1 for negative positions too: -0.25 gives pixel -1 and
  // fraction 0.75. At 10.25 the result lies a quarter of the way from pixel 10 to pixel 11.
  const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
  const TPoint2D p = view.TScrTo2D(TPoint(ix, iy));
  const TPoint2D px = view.TScrTo2D(TPoint(ix + 1, iy)), py = view.TScrTo2D(TPoint(ix, iy + 1));
  const double fx = sx - ix, fy = sy - iy;
  return TPoint2D(static_cast<float>(p.x + fx * (px.x - p.x) + fy * (py.x - p.x)),
                  static_cast<float>(p.y + fx * (px.y - p.y) + fy * (py.y - p.y)));
}

// A cross of arms of 5 pixels.
void CrossMark(TCanvas* c, int x, int y) {
  // The strokes run to + 6 because LineTo leaves out its end pixel; both arms then reach 5 pixels
  // from the centre.
  c->MoveTo(x - 5, y);
  c->LineTo(x + 6, y);
  c->MoveTo(x, y - 5);
  c->LineTo(x, y + 6);
}

// Counts the points as found; GetImgDataNo divides this sum by ImgSample.
int TotalPoints(const TRGBObjects& objects) {
  int n = 0;
  for (int i = 0; i < objects.GetCount(); ++i) n += objects.At(i).GetCount();
  return n;
}

}  // namespace

// ---- parameters ---------------------------------------------------------------------------

int TMapImgDocVCL::GetThreshold() {
  // While a table component is linked its value wins, and Threshold is only a copy refreshed here.
  // Read the level through this method, not from the field.
  if (FImgTabVcl) Threshold = FImgTabVcl->GetThreshold();
  return Threshold;
}

void TMapImgDocVCL::SetThreshold(int v) {
  Threshold = v;
  if (FImgTabVcl) FImgTabVcl->SetThreshold(v);
  if (OnImgThreshold) OnImgThreshold(this, v);
  // The preview: the grabbed picture, black where it is black binarised.
  if (FImageTmp && FGrabbed.GetWidth() > 0 && FGrabbed.GetHeight() > 0) {
    // The preview binarises a copy, so FGrabbed keeps its grey levels and another threshold can be
    // tried on the same picture.
    TBmp24 binary(FGrabbed);
    binary.Threshold(v, FLowColor, FHighColor);
    TBmp24 shown = MaskBlack(FGrabbed, binary);
    shown.ShowInImage(FImageTmp);
  }
}

void TMapImgDocVCL::RefreshPreview() {
  if (!FImageTmp || FGrabbed.GetWidth() < 1 || FGrabbed.GetHeight() < 1) return;
  // Starts from the untouched grab each time. Working on FGrabbed itself would pile one threshold,
  // dilation and erosion on top of the last.
  TBmp24 copy(FGrabbed);
  ProcessImageObject(&copy);
}

void TMapImgDocVCL::SetImgAutoThreshold(int kind) {
  // A kind out of range leaves the setting alone; the test also keeps the cast below within the
  // accepted values.
  if (kind < atNone || kind > 4) return;
  ImgAutoThreshold = static_cast<tagAutoThreshold>(kind);
  if (OnAutoThresholdKind) OnAutoThresholdKind(this, ImgAutoThreshold);
}

// Passes the other radius through unchanged, so the limits and the preview are handled in one
// place: SetImgDilate(-3) with ImgErode 2 stores 0 and 2.
void TMapImgDocVCL::SetImgDilate(int v) { SetImgDilateErode(v, ImgErode); }
void TMapImgDocVCL::SetImgErode(int v) { SetImgDilateErode(ImgDilate, v); }

void TMapImgDocVCL::SetImgDilateErode(int dilate, int erode) {
  // A negative radius has no meaning for the morphology.
  ImgDilate = std::max(0, dilate);
  ImgErode = std::max(0, erode);
  RefreshPreview();
}

void TMapImgDocVCL::SetImgInverse(bool on) {
  ImgInverse = on;
  // FLowColor is given to pixels up to the threshold and FHighColor to those above. Inverting
  // swaps the two, so bright objects come out black.
  FLowColor = on ? TRGBPixel(255, 255, 255) : TRGBPixel(0, 0, 0);
  FHighColor = on ? TRGBPixel(0, 0, 0) : TRGBPixel(255, 255, 255);
  RefreshPreview();
}

void TMapImgDocVCL::SetImgSample(int n) {
  // Every n-th point is taken and counts are divided by n: 0 or less would
  // divide by zero or walk backwards.
  ImgSample = std::max(1, n);
  DrawRGBObjects();
}

// Integer division of the sum over all objects, so only an estimate of what gets queued: objects
// of 7 and 8 points with ImgSample 4 give 15 / 4 = 3, while PushRGBObject eases the step for each
// and queues 3 and 4.
int TMapImgDocVCL::GetImgDataNo() const { return TotalPoints(FRGBObjects) / std::max(1, ImgSample); }

// ---- processing ---------------------------------------------------------------------------

void TMapImgDocVCL::ProcessImageObject(TImgPic* pic) {
  if (!pic) return;
  // Changes the picture in place, so callers pass a copy or a cut. Binarising comes first because
  // the two radii act on the two-valued picture; dilating before eroding closes narrow gaps, and
  // the opposite order would remove thin parts before they could grow.
  pic->Threshold(GetThreshold(), FLowColor, FHighColor);
  pic->Dilate(ImgDilate);
  pic->Erode(ImgErode);
  if (FImageTmp) pic->ShowInImage(FImageTmp);
}

void TMapImgDocVCL::DrawRGBObjects() {
  if (FRGBObjects.GetCount() == 0) return;
  if (FImageTmp && FGrabbed.GetWidth() > 0 && FGrabbed.GetHeight() > 0) {
    FGrabbed.ShowInImage(FImageTmp);
    FImageTmp->Canvas()->Pen->Color = clRed;
  }
  if (!FIMEAVcl) return;
  // The document is shown again before the marks are drawn, so they lie on top of it.
  FIMEAVcl->ShowDoc();
  TCanvas* c = FIMEAVcl->Bitmap()->Canvas();
  // The pen and brush belong to the view's bitmap and are used by other drawing too, so they are
  // put back after the loop.
  const TColor pen = c->Pen->Color;
  const TBrushStyle brush = c->Brush->Style;
  c->Pen->Color = clRed;
  c->Brush->Style = bsClear;
  for (int i = 0; i < FRGBObjects.GetCount(); ++i) {
    const TRGBObject& o = FRGBObjects.At(i);
    const int n = o.GetCount();
    // The step is lowered for short objects: with 10 points and ImgSample 4 it becomes 3, and
    // circles are drawn at points 0, 4 and 8.
    int step = std::max(1, ImgSample);
    while (n / step < 3 && step > 1) --step;
    for (int k = 0; k < n; k += step + 1) c->Ellipse(o.At(k).x - 2, o.At(k).y - 2, o.At(k).x + 2, o.At(k).y + 2);
  }
  c->Pen->Color = pen;
  c->Brush->Style = brush;
  FIMEAVcl->Refresh();
}

void TMapImgDocVCL::TraceObjects(TImgPic* pic, int ox, int oy, TRGBObjects& out) {
  // Emptied before any test, so a null picture or one of another type leaves an empty list, not
  // the previous contours.
  out.Clear();
  if (!pic) return;
  TChainCodeObjects contours;
  if (auto* c = dynamic_cast<TBmp24*>(pic))
    TraceImageContours(c, contours);
  else if (auto* g = dynamic_cast<TImg*>(pic))
    TraceImageContours(g, contours);
  else
    return;
  // The length limit grows with the square of the erosion radius: 4 for a radius of 1, 16 for 2,
  // 36 for 3. With no erosion it is 0.
  ClearShortContours(contours, 4 * ImgErode * ImgErode);
  const int w = pic->GetWidth(), h = pic->GetHeight();
  for (int i = 0; i < contours.GetCount(); ++i) {
    TRGBObject object;
    SampleContourPoints(contours.At(i), object, 1);
    // Must come before the shift below, because the border is measured on the cut's own width and
    // height. Points near it come from the cut's edge, not from an object.
    object.DropBorderPoints(w, h, 3, 3);
    for (int k = 0; k < object.GetCount(); ++k) {
      object.At(k).x += ox;
      object.At(k).y += oy;
    }
    out.Add(object);
  }
}

int TMapImgDocVCL::GetImgRGBObjects(TImgPic* pic, int x, int y) {
  // The refined points are matched to the objects by index, so they are dropped when the whole
  // list is replaced.
  FRGBFine.clear();
  TraceObjects(pic, x, y, FRGBObjects);
  return 1;
}

int TMapImgDocVCL::GetImgRGBObjectsPart(TImgPic* pic, int x, int y) {
  TRGBObjects added;
  TraceObjects(pic, x, y, added);
  if (FRGBObjects.GetCount() > 0 && added.GetCount() > 0) {
    TRGBObject& first = FRGBObjects.At(0);
    const TRGBObject& more = added.At(0);
    // Only the first contour of the new cut is joined, behind the points of the first object.
    // FRGBFine is kept here on purpose: its entries still match the older points, and
    // RefineObjectEdges then works on the added ones alone.
    for (int k = 0; k < more.GetCount(); ++k) first.Add(more.At(k));
  } else {
    FRGBFine.clear();
    FRGBObjects = added;
  }
  return 1;
}

// The contour pixels lie on the object's side of its edge, whole pixels,
// and the view's picture is the camera's resampled to the nearest pixel.
// So each point is moved onto the edge in the camera picture of the table
// that shows it, from its grey levels, and taken to the world through that
// table; without one, in the picture the point was found in.
bool TMapImgDocVCL::RefineToWorld(const TImgPic* pic, double sx, double sy, double dx, double dy,
                                  TPoint2D& world, int across) {
  // sx and sy are pixels of the view. A direction of (0, 0) means none is given. On false, world
  // is left as it was and the caller falls back to the plain pixel.
  if (!FIMEAVcl) return false;
  TEdgeRefineParams params;
  params.Across = across;
  const TPoint2D w = ScreenToWorldAt(*FIMEAVcl, sx, sy);
  if (FImgTabVcl) {
    TImgTabs& tabs = FImgTabVcl->GetImgTabs();
    for (int i = 0; i < tabs.GetCount(); ++i) {
      TImgTab* t = tabs.Table(i);
      if (!t || t->Picture.GetWidth() < 3 || t->Picture.GetHeight() < 3) continue;
      // Contains is asked only when there are several tables to choose from; with a single one the
      // bounds test below decides.
      if (tabs.GetCount() > 1 && !t->Contains(w.x, w.y)) continue;
      float px = 0, py = 0;
      // The point has to lie strictly inside the camera picture. A table that fails here is passed
      // over and the next is tried.
      if (!t->T2DToScr(w.x, w.y, px, py) || !(px > 0 && py > 0 && px < t->Picture.GetWidth() - 1 &&
                                               py < t->Picture.GetHeight() - 1))
        continue;
      double cdx = 0, cdy = 0;
      if (dx != 0 || dy != 0) {
        // The direction in the camera picture.
        const TPoint2D w2 = ScreenToWorldAt(*FIMEAVcl, sx + dx, sy + dy);
        float qx = 0, qy = 0;
        if (!t->T2DToScr(w2.x, w2.y, qx, qy)) return false;
        cdx = double(qx) - px, cdy = double(qy) - py;
        // A direction that shrinks to (0, 0) would be read as no direction at all and start a
        // different search.
        if (cdx == 0 && cdy == 0) return false;
      }
      double x = px, y = py;
      // Once a table shows the point, a failure is final: neither another table nor the view's
      // picture is tried.
      if (!RefineEdgePoint(t->Picture, x, y, cdx, cdy, params)) return false;
      float wx = 0, wy = 0;
      if (!t->TScrTo2D(static_cast<float>(x), static_cast<float>(y), wx, wy)) return false;
      world = TPoint2D(wx, wy);
      return true;
    }
  }
  // Reached when no table shows the point. The edge is then refined in the view's own picture, and
  // the result goes to the world through the view's mapping.
  if (!pic) return false;
  double x = sx, y = sy;
  if (!RefineEdgePoint(*pic, x, y, dx, dy, params)) return false;
  world = ScreenToWorldAt(*FIMEAVcl, x, y);
  return true;
}

void TMapImgDocVCL::RefineObjectEdges(const TImgPic* pic) {
  // Resizing keeps the entries already there, which lets a growing object be refined piece by
  // piece.
  FRGBFine.resize(FRGBObjects.GetCount());
  for (int i = 0; i < FRGBObjects.GetCount(); ++i) {
    const TRGBObject& object = FRGBObjects.At(i);
    std::vector<TFinePoint>& fine = FRGBFine[i];
    // Stored points are reused only if each still has the same pixel at the same index; one
    // mismatch drops the object's whole set. If 40 entries match and the object has grown to 65
    // points, only 40 to 64 are refined below.
    if (fine.size() > static_cast<size_t>(object.GetCount())) fine.clear();
    for (size_t k = 0; k < fine.size(); ++k)
      if (fine[k].ix != object.At(int(k)).x || fine[k].iy != object.At(int(k)).y) {
        fine.clear();
        break;
      }
    for (int k = static_cast<int>(fine.size()); k < object.GetCount(); ++k) {
      const TRGBPoint& p = object.At(k);
      TFinePoint f{p.x, p.y, false, TPoint2D(0, 0)};
      f.ok = RefineToWorld(pic, p.x, p.y, 0, 0, f.world);
      // Stored even when the refinement failed, with ok false, so that index k here remains index
      // k in the object.
      fine.push_back(f);
    }
  }
}

bool TMapImgDocVCL::FinePoint(const TRGBObject& object, int k, TPoint2D& world) const {
  for (int i = 0; i < FRGBObjects.GetCount() && i < static_cast<int>(FRGBFine.size()); ++i) {
    // The object is recognised by its address, so pass a reference to an element of FRGBObjects; a
    // copy with the same points is not found and gives false.
    if (&FRGBObjects.At(i) != &object) continue;
    if (k < 0 || k >= static_cast<int>(FRGBFine[i].size())) return false;
    const TFinePoint& f = FRGBFine[i][k];
    // The pixel is compared again, so a world point left from other contents is never returned for
    // a changed object.
    if (!f.ok || f.ix != object.At(k).x || f.iy != object.At(k).y) return false;
    world = f.world;
    return true;
  }
  return false;
}

void TMapImgDocVCL::FindCutObjects(TImgPic* cut, int left, int top, bool part) {
  // The level has to be computed while the cut still has its grey levels. SetThreshold stores it
  // where GetThreshold finds it in the next step, and shows it on FGrabbed, which the callers have
  // set to this same cut.
  if (ImgAutoThreshold != atNone) SetThreshold(ComputePictureThreshold(ImgAutoThreshold, cut));
  ProcessImageObject(cut);
  if (part)
    GetImgRGBObjectsPart(cut, left, top);
  else
    GetImgRGBObjects(cut, left, top);
}

bool TMapImgDocVCL::FindLineEdgePoint(TImgPic* cut, int x1, int y1, int x2, int y2, int left, int top) {
  // On success the list holds one object with one point; on false it is empty, never the result of
  // an earlier search.
  FRGBObjects.Clear();
  TRGBObject samples(cut->SampleLine(x1, y1, x2, y2));
  if (samples.GetCount() == 0) return false;
  const int edge = FindEdgeOnLine(samples, 30, 0);
  if (edge < 0 || edge >= samples.GetCount()) return false;
  TRGBPoint p = samples.At(edge);
  // Back from the cut to the picture it was taken from: an edge at (12,3) in a cut at (100,50)
  // becomes (112,53).
  p.x += left;
  p.y += top;
  TRGBObject one;
  one.Add(p);
  FRGBObjects.Add(one);
  return true;
}

// The corners are world points in any order. The rectangle is cut from the view, its contours
// traced, and each point refined before the objects are drawn and announced.
bool TMapImgDocVCL::ProcessRect(float x1, float y1, float x2, float y2, bool part) {
  if (!FIMEAVcl) return false;
  const TPoint p1 = FIMEAVcl->T2DToScr(TPoint2D(x1, y1)), p2 = FIMEAVcl->T2DToScr(TPoint2D(x2, y2));
  const int left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
  FIMEAVcl->DrawRect(left, top, w, h, true);
  std::unique_ptr<TImgPic> sub(FIMEAVcl->SubImg(left, top, w, h));
  if (!sub || sub->GetWidth() < 1 || sub->GetHeight() < 1) {
    // The frame drawn above has to be taken off on this way out as well.
    FIMEAVcl->RestoreRect();
    return false;
  }
  // Keeps the grey levels for the preview; FindCutObjects turns the cut itself into black and
  // white.
  FGrabbed = *As24(sub.get());
  FIMEAVcl->RestoreRect();
  FindCutObjects(sub.get(), left, top, part);
  sub.reset();
  // Refined against the view's whole picture: the points are already in its pixels, and the cut
  // has lost the grey levels that the refinement needs.
  RefineObjectEdges(FIMEAVcl->GetImg());
  DrawRGBObjects();
  if (OnImgProcess) OnImgProcess(this, TotalPoints(FRGBObjects));
  // Below three points after thinning the tool counts as having found nothing, and RectTool then
  // neither queues nor records.
  return GetImgDataNo() >= 3;
}

bool TMapImgDocVCL::ImgProcess(float x1, float y1, float x2, float y2) {
  return ProcessRect(x1, y1, x2, y2, false);
}

bool TMapImgDocVCL::ImgProcessPart(float x1, float y1, float x2, float y2) {
  return ProcessRect(x1, y1, x2, y2, true);
}

bool TMapImgDocVCL::ImgProcessLine(float x1, float y1, float x2, float y2) {
  if (!FIMEAVcl) return false;
  const TPoint p1 = FIMEAVcl->T2DToScr(TPoint2D(x1, y1)), p2 = FIMEAVcl->T2DToScr(TPoint2D(x2, y2));
  const int left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
  FIMEAVcl->DrawRect(left, top, w, h, true);
  std::unique_ptr<TImgPic> sub(FIMEAVcl->SubImg(left, top, w, h));
  FIMEAVcl->RestoreRect();
  if (!sub) return false;
  if (FImageTmp) sub->ShowInImage(FImageTmp);
  FRGBFine.clear();
  // The ends go in as drawn, not sorted, so the search runs from the start of the drag to its end
  // and the first edge depends on the direction.
  if (!FindLineEdgePoint(sub.get(), p1.x - left, p1.y - top, p2.x - left, p2.y - top, left, top)) return false;
  const TRGBPoint p = FRGBObjects.At(0).At(0);
  // The edge between pixels, along the drawn line: the point stays on it.
  // One point has no neighbours to average its noise with: the profile is
  // the mean over 9 pixels along the edge.
  TFinePoint f{p.x, p.y, false, TPoint2D(0, 0)};
  // A line of one pixel has no direction to refine along; ok stays false and the whole pixel is
  // used.
  if (p1.x != p2.x || p1.y != p2.y)
    f.ok = RefineToWorld(FIMEAVcl->GetImg(), p.x, p.y, p2.x - p1.x, p2.y - p1.y, f.world, 4);
  // One object with one point, the same shape as FRGBObjects, so that FinePoint finds it at index
  // 0.
  FRGBFine.assign(1, {f});
  sub.reset();
  DrawRGBObjects();
  if (OnImgProcess) OnImgProcess(this, TotalPoints(FRGBObjects));
  return GetImgDataNo() > 0;
}

// Remembers the rectangle in world units before processing it, so ImgRun can run the chosen tool
// on the same area later.
bool TMapImgDocVCL::ImgSizeSet(float x1, float y1, float x2, float y2) {
  FWorkX1 = x1, FWorkY1 = y1, FWorkX2 = x2, FWorkY2 = y2;
  return ImgProcess(x1, y1, x2, y2);
}

bool TMapImgDocVCL::ImgSizeSetPart(float x1, float y1, float x2, float y2) {
  FWorkX1 = x1, FWorkY1 = y1, FWorkX2 = x2, FWorkY2 = y2;
  return ImgProcessPart(x1, y1, x2, y2);
}

bool TMapImgDocVCL::ImgSetLine(float x1, float y1, float x2, float y2) {
  FWorkX1 = x1, FWorkY1 = y1, FWorkX2 = x2, FWorkY2 = y2;
  return ImgProcessLine(x1, y1, x2, y2);
}

// The place for the click tools, in pixels of the view's picture, kept apart from the work
// rectangle.
void TMapImgDocVCL::ImgPointSet(float x, float y) { FWorkX = x, FWorkY = y; }

bool TMapImgDocVCL::ImgRunTest() { return ImgProcess(FWorkX1, FWorkY1, FWorkX2, FWorkY2); }

// Releasing the mouse only finds and shows the points of most image tools. This call runs the tool
// of the current method again on the remembered rectangle or click, and that run queues the
// points. It returns true whatever the tool found.
bool TMapImgDocVCL::ImgRun() {
  const float a = FWorkX1, b = FWorkY1, c = FWorkX2, d = FWorkY2;
  switch (FInputMethod) {
    case imImageCircle: ICircle(a, b, c, d); break;
    case imImageCurve: IBSpline(a, b, c, d); break;
    case imImageLine: ILeastLine(a, b, c, d); break;
    case imImageArc: IArc(a, b, c, d); break;
    case imImageLinePoint: ILinePoint(a, b, c, d); break;
    case imImageClickCircle: IImageCircle(FWorkX, FWorkY); break;
    case imImageClickCurve: IImageBSpline(FWorkX, FWorkY); break;
    case imImageLineLeft: ILeastLineLeft(a, b, c, d); break;
    case imImageLineRight: ILeastLineRight(a, b, c, d); break;
    case imImageCombine: IBSplinePart(a, b, c, d); break;
    default: break;
  }
  return true;
}

bool TMapImgDocVCL::ImgPartInput() {
  if (FPartOfKind == poPart) {
    // Part mode leaves the points of each piece in the queue; this closes the collection by
    // forcing the input. In whole mode there is nothing to do, as each object was forced when it
    // was queued.
    CheckInput(1);
    if (GetIsRecording())
      Record(new TPrgCode(pcImgRun, static_cast<short>(FInputData), static_cast<char>(FInputMethod), 1));
  }
  return true;
}

// ---- points from image objects ------------------------------------------------------------

bool TMapImgDocVCL::RGBPointsInput(tagSolidID type) {
  const bool errors = EnableCoreErrors(false);
  for (int i = 0; i < FRGBObjects.GetCount(); ++i) {
    // Set inside the loop, so with no objects the input type stays as it was, and only on a
    // change, so SetInputData does not run again for each object.
    if (FInputData != type) SetInputData(type);
    PushRGBObject(FRGBObjects.At(i));
    if (FPartOfKind != poPart) CheckInput(1);
  }
  EnableCoreErrors(errors);
  // Both lists go together, because the refined points have no meaning without the objects they
  // are indexed by.
  FRGBObjects.Clear();
  FRGBFine.clear();
  return true;
}

int TMapImgDocVCL::PushRGBObject(TRGBObject& object) {
  const int n = object.GetCount();
  if (n == 0) return 0;
  // Lowered until three points remain where the object has them: 10 points with ImgSample 4 give
  // 10 / 4 = 2, so s becomes 3 and points 0, 3 and 6 are taken.
  int s = std::max(1, ImgSample);
  while (n / s <= 2 && s > 1) --s;
  const int m = n / s;
  TMapArr<TPoint2D> added(std::max(1, m), 0, std::max(1, m), false);
  for (int k = 0; k < m; ++k) {
    const TRGBPoint& p = object.At(k * s);
    TPoint2D fine;
    // Three sources in order: raw pixels when no view is linked, the refined world point when
    // there is one, else the world position of the whole pixel.
    if (!FIMEAVcl)
      added.Add(TPoint2D(p.x, p.y));
    else if (FinePoint(object, k * s, fine))
      added.Add(fine);
    else
      added.Add(FIMEAVcl->TScrTo2D(TPoint(p.x, p.y)));
  }
  if (FPartOfKind == poPart && GetInputPointCount() > 0 && m > 0) {
    const int queued = GetInputPointCount();
    TMapArr<TPoint2D> old(queued, 0, queued, true);
    // The queue is emptied first, since PushPoints2DXX pushes the old and the new points back as
    // one run.
    for (int k = 0; k < queued; ++k) old.At(k) = PopPoint2D();
    return PushPoints2DXX(old, added);
  }
  for (int k = 0; k < m; ++k) PushPoint2D(added.At(k), 1);
  return GetInputPointCount();
}

// Joins two runs of points into one path by turning them so that their nearest ends meet; a is
// always pushed before b. If either is empty the other goes in as it is.
int TMapImgDocVCL::PushPoints2DXX(TMapArr<TPoint2D>& a, TMapArr<TPoint2D>& b) {
  const int na = a.GetCount(), nb = b.GetCount();
  if (na == 0 || nb == 0) {
    for (int k = 0; k < na; ++k) PushInputPoint(a.At(k).x, a.At(k).y, 0);
    for (int k = 0; k < nb; ++k) PushInputPoint(b.At(k).x, b.At(k).y, 0);
    return GetInputPointCount();
  }
  auto dist = [](const TPoint2D& p, const TPoint2D& q) { return std::hypot(double(p.x - q.x), double(p.y - q.y)); };
  const double d[4] = {dist(a.At(0), b.At(0)), dist(a.At(0), b.At(nb - 1)), dist(a.At(na - 1), b.At(0)),
                       dist(a.At(na - 1), b.At(nb - 1))};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;
  // Distances 0 and 1 start from the first point of a, so a is turned to end there; 1 and 3 use
  // the last point of b, so b is turned to begin there. With a from (0,0) to (10,0) and b from
  // (20,0) to (11,0) the distances are 20, 11, 10 and 1: a stays, b is reversed, and the path runs
  // from 0 to 20.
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

// ---- rectangle tools ----------------------------------------------------------------------

int TMapImgDocVCL::RectTool(float x1, float y1, float x2, float y2, bool part, tagSolidID type, int code) {
  const bool found = part ? ImgSizeSetPart(x1, y1, x2, y2) : ImgSizeSet(x1, y1, x2, y2);
  // Nothing is queued or recorded when too few points were found, so a recorded program holds only
  // steps that worked.
  if (!found) return 0;
  RGBPointsInput(type);
  if (GetIsRecording()) Record(new TPrgCode(code, x1, y1, x2, y2));
  return 1;
}

// The rectangle tools are this one call with their own feature type and step code; IBSplinePart
// alone passes true for part and adds to the points already gathered.
int TMapImgDocVCL::ICircle(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTCIRCLE, pcICircle);
}
int TMapImgDocVCL::IArc(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siARC, pcIArc);
}
int TMapImgDocVCL::IBSpline(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siBSPLINERECT, pcIBSpline);
}
int TMapImgDocVCL::IBSplinePart(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, true, siBSPLINE, pcIBSplinePart);
}
int TMapImgDocVCL::ILeastLine(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTLINE, pcILeastLine);
}
int TMapImgDocVCL::ILeastLineLeft(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTLINE, pcILeastLineLeft);
}
int TMapImgDocVCL::ILeastLineRight(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTLINE, pcILeastLineRight);
}

int TMapImgDocVCL::ILinePoint(float x1, float y1, float x2, float y2) {
  if (!ImgSetLine(x1, y1, x2, y2)) return 0;
  RGBPointsInput(siPOINT);
  if (GetIsRecording()) Record(new TPrgCode(pcILinePoint, x1, y1, x2, y2));
  return 1;
}

// ---- pattern tools ------------------------------------------------------------------------

namespace {

// The part of a table's camera picture under the world rectangle: the view
// shows the camera picture resampled to the nearest pixel, which moves
// features by up to half a pixel, so patterns are located in the camera's
// own pixels. null when no table shows the rectangle, or, with several
// tables, when one does not hold all of it.
std::unique_ptr<TImgPic> CameraCut(TImgTabVcl* tabVcl, float x1, float y1, float x2, float y2, TImgTab*& table,
                                   int& left, int& top) {
  table = nullptr;
  if (!tabVcl) return nullptr;
  TImgTabs& tabs = tabVcl->GetImgTabs();
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  for (int i = 0; i < tabs.GetCount() && !table; ++i) {
    TImgTab* t = tabs.Table(i);
    // With several tables the centre of the rectangle picks the one to use; a single table is
    // taken without asking.
    if (t && t->Picture.GetWidth() > 0 && t->Picture.GetHeight() > 0 && (tabs.GetCount() == 1 || t->Contains(cx, cy)))
      table = t;
  }
  if (!table) return nullptr;
  // All four corners are mapped, because a turned camera picture would give too small a box from
  // two. The box can then take in more than the rectangle, and PatternTool drops the surplus
  // points.
  const float wx[4] = {x1, x2, x1, x2}, wy[4] = {y1, y1, y2, y2};
  double l = 1e30, r = -1e30, tp = 1e30, b = -1e30;
  for (int k = 0; k < 4; ++k) {
    float px = 0, py = 0;
    // A corner that is not finite must not reach the minimum and maximum, nor the casts to int
    // below.
    if (!table->T2DToScr(wx[k], wy[k], px, py) || !std::isfinite(px) || !std::isfinite(py)) return nullptr;
    l = std::min(l, double(px)), r = std::max(r, double(px));
    tp = std::min(tp, double(py)), b = std::max(b, double(py));
  }
  const int w = table->Picture.GetWidth(), h = table->Picture.GetHeight();
  // With several tables the whole rectangle must lie in this picture, else
  // another table shows part of it; a single table shows nothing outside.
  if (tabs.GetCount() > 1 && (l < -0.5 || tp < -0.5 || r > w - 0.5 || b > h - 0.5)) return nullptr;
  // Limited before the casts, as converting a value beyond the range of int is undefined. One step
  // outside the picture is still allowed, so a box wholly beyond it ends with right < left and
  // gives null: for w = 640 a box far to the right has left 641 and right 639.
  l = std::clamp(l, -1.0, w + 1.0), r = std::clamp(r, -1.0, w + 1.0);
  tp = std::clamp(tp, -1.0, h + 1.0), b = std::clamp(b, -1.0, h + 1.0);
  left = std::max(0, static_cast<int>(std::floor(l + 0.5)));
  top = std::max(0, static_cast<int>(std::floor(tp + 0.5)));
  const int right = std::min(w - 1, static_cast<int>(std::floor(r + 0.5)));
  const int bottom = std::min(h - 1, static_cast<int>(std::floor(b + 0.5)));
  if (right < left || bottom < top) return nullptr;
  return std::unique_ptr<TImgPic>(table->Picture.Crop(left, top, right - left + 1, bottom - top + 1));
}

}  // namespace

// kind 0: bright dots, 1: dark dots (inverted first), 2: a circle grid.
int TMapImgDocVCL::PatternTool(float x1, float y1, float x2, float y2, int kind, int code) {
  if (!FIMEAVcl) return 0;
  const TPoint p1 = FIMEAVcl->T2DToScr(TPoint2D(x1, y1)), p2 = FIMEAVcl->T2DToScr(TPoint2D(x2, y2));
  const int left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
  // Cut before the frame is drawn, so its lines are not taken for grid lines.
  std::unique_ptr<TImgPic> sub(FIMEAVcl->SubImg(left, top, w, h));
  FIMEAVcl->DrawRect(left, top, w, h, true);
  TImgTab* table = nullptr;
  int camLeft = 0, camTop = 0;
  if (sub && sub->GetWidth() > 0 && sub->GetHeight() > 0) {
    // The camera's own pixels replace the view's cut when they can be had. Otherwise table is set
    // back to null, and that pointer later decides how the centres are converted, so it must match
    // the picture in sub.
    std::unique_ptr<TImgPic> cam = CameraCut(FImgTabVcl, x1, y1, x2, y2, table, camLeft, camTop);
    if (cam && cam->GetWidth() > 0 && cam->GetHeight() > 0)
      sub = std::move(cam);
    else
      table = nullptr;
  }
  // Stays without rows when nothing could be cut. The loop over the centres is then skipped, but
  // the step is still recorded and 1 returned.
  TMatrix result(0, 2);
  if (sub && sub->GetWidth() > 0 && sub->GetHeight() > 0) {
    if (kind != 0) sub->Invert();
    TImg grey;
    if (auto* c = dynamic_cast<TBmp24*>(sub.get()))
      grey = RgbToGray(*c);
    else if (auto* g = dynamic_cast<TImg*>(sub.get()))
      grey = *g;
    if (FImageTmp && kind == 2) {
      TImg binary(grey);
      // The circle grid's preview shows the binarised picture; this copy is only for show, and the
      // finder below gets the grey one.
      binary.Threshold(GetThreshold(), TRGBPixel(0), TRGBPixel(255));
      binary.ShowInImage(FImageTmp);
    } else if (FImageTmp) {
      sub->ShowInImage(FImageTmp);
    }
    // Progress display is off during the search, and the former setting is put back after it.
    const bool progress = ProgressEnable(false);
    if (kind == 2)
      LocateCircleGridPoints(result, grey, GetThreshold(), nullptr, nullptr, nullptr, 4, INT_MAX);
    else {
      int columns = 0, rows = 0;
      LocateGridPoints(result, grey, GetThreshold(), &columns, &rows, true, nullptr, false);
      // The finder's centres are moments of the runs above the threshold,
      // which cut a blurred line's tails: each crossing from its lines' grey.
      RefineGridCrossings(grey, result, rows);
    }
    ProgressEnable(progress);
  }
  sub.reset();
  FIMEAVcl->RestoreRect();
  // The corners may come in any order, so the limits are sorted before the points are tested
  // against them.
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  for (int i = 0; i < result.GetRows(); ++i) {
    // The centres are found between pixels: they are queued so, not cut
    // to the pixel, which would throw most of that away.
    TPoint2D world;
    if (table) {
      float wx = 0, wy = 0;
      // The finder's coordinates are relative to the cut: a centre at (12.4, 7.8) in a cut at
      // (100, 40) is (112.4, 47.8) in the camera picture.
      if (!table->TScrTo2D(static_cast<float>(result[i][0] + camLeft), static_cast<float>(result[i][1] + camTop),
                           wx, wy))
        continue;
      // The camera cut is the rectangle's bounding box there.
      if (wx < minX || wx > maxX || wy < minY || wy > maxY) continue;
      world = TPoint2D(wx, wy);
    } else {
      world = ScreenToWorldAt(*FIMEAVcl, result[i][0] + left, result[i][1] + top);
    }
    PushPoint2D(world, 1);
    if (FImageTmp) {
      // On the preview, in the pixels of the picture it shows.
      TCanvas* c = FImageTmp->Canvas();
      const TColor pen = c->Pen->Color;
      c->Pen->Color = clRed;
      // Drawn without the cut's offset, because the preview shows the cut itself; adding 0.5
      // rounds to the nearest pixel.
      CrossMark(c, static_cast<int>(result[i][0] + 0.5), static_cast<int>(result[i][1] + 0.5));
      c->Pen->Color = pen;
    }
    if (FDrawAtOnce) {
      const TPoint s = FIMEAVcl->T2DToScr(world);
      FIMEAVcl->DrawMark(s.x, s.y);
    }
  }
  if (FImageTmp) FImageTmp->Refresh();
  if (GetIsRecording()) Record(new TPrgCode(code, x1, y1, x2, y2));
  // Called once after all centres are queued, and without force, unlike the contour tools.
  CheckInput(0);
  return 1;
}

int TMapImgDocVCL::IRectangle(float x1, float y1, float x2, float y2) {
  return PatternTool(x1, y1, x2, y2, 0, pcIRectangle);
}
int TMapImgDocVCL::IRectangle1(float x1, float y1, float x2, float y2) {
  return PatternTool(x1, y1, x2, y2, 1, pcIRectangle1);
}
int TMapImgDocVCL::ICircle1(float x1, float y1, float x2, float y2) {
  return PatternTool(x1, y1, x2, y2, 2, pcICircle1);
}

// ---- click tools ----------------------------------------------------------------------------

namespace {

// The first edge of each of 50 radial lines from (cx, cy), off the border.
void RadialEdges(TImgPic* pic, int cx, int cy, TRGBObject& out) {
  TRGBMesh lines;
  pic->SampleRadialLines(cx, cy, 50, lines);
  CollectLineEdges(lines, out, 40, 0);
  // Edges near the picture's border are left out, since a line that runs off the picture has not
  // met an object there.
  out.DropBorderPoints(pic->GetWidth(), pic->GetHeight(), 3, 3);
}

}  // namespace

int TMapImgDocVCL::IImageCircleProcess(TImgPic* pic, float x, float y) {
  // Both lists are emptied before the test for null, so a missing picture gives no points instead
  // of the old ones.
  FRGBObjects.Clear();
  FRGBFine.clear();
  if (!pic) return 1;
  TRGBObject edges;
  RadialEdges(pic, static_cast<int>(x), static_cast<int>(y), edges);
  // The edges seen from the fitted centre meet the edge more squarely.
  if (edges.GetCount() >= 3) {
    TSLeastCircle circle(edges.GetCount());
    for (int k = 0; k < edges.GetCount(); ++k)
      circle.Points.Add(TSPoint(static_cast<float>(edges.At(k).x), static_cast<float>(edges.At(k).y), 0));
    // The fit serves only to find a better centre; the points kept are real edge pixels. If it
    // fails, or there are under three edges, the first look is used.
    if (circle.FitQuiet().Ok()) {
      edges.Clear();
      RadialEdges(pic, static_cast<int>(circle.Centre.x + 0.5f), static_cast<int>(circle.Centre.y + 0.5f), edges);
    }
  }
  FRGBObjects.Add(edges);
  return 1;
}

int TMapImgDocVCL::IImageCircle(float x, float y) {
  if (!FIMEAVcl) return 0;
  // The work is done on a clone, so the view's picture keeps its contents; with no picture a null
  // goes in and the lists come back empty.
  std::unique_ptr<TImgPic> clone(FIMEAVcl->GetImg() ? FIMEAVcl->GetImg()->Clone() : nullptr);
  IImageCircleProcess(clone.get(), x, y);
  clone.reset();
  RefineObjectEdges(FIMEAVcl->GetImg());
  // A click measures a whole feature. The mode must change before the points go in, or they would
  // stay in the queue waiting for further parts.
  if (FPartOfKind != poWhole) SetPartOfKind(poWhole);
  RGBPointsInput(siLEASTCIRCLE);
  if (GetIsRecording()) Record(new TPrgCode(pcIImageCircle, x, y));
  return 1;
}

int TMapImgDocVCL::IImageBSplineProcess(TImgPic* pic, float x, float y) {
  FRGBObjects.Clear();
  FRGBFine.clear();
  if (!pic) return 1;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  // A click outside the picture ends with empty lists; GetPixel below needs a position inside it.
  if (ix < 0 || iy < 0 || ix >= pic->GetWidth() || iy >= pic->GetHeight()) return 1;
  // The clicked pixel's side becomes black, the other white.
  const int level = GetThreshold();
  const TRGBPixel black(0, 0, 0), white(255, 255, 255);
  // A pixel exactly at the level counts as dark: with level 128 a click on 128 makes everything up
  // to 128 black, and a click on 129 everything above.
  if (pic->GetPixel(ix, iy).GetGray() <= level)
    pic->Threshold(level, black, white);
  else
    pic->Threshold(level, white, black);
  if (ImgDilate) pic->Dilate(ImgDilate);
  if (ImgErode) pic->Erode(ImgErode);
  // Contours are traced only if an object is still found under the click after the morphology. The
  // offset is 0 because this is the whole picture, not a cut.
  if (pic->KeepObjectAt(ix, iy)) GetImgRGBObjects(pic, 0, 0);
  for (int i = 0; i < FRGBObjects.GetCount(); ++i)
    FRGBObjects.At(i).DropBorderPoints(pic->GetWidth(), pic->GetHeight(), 3, 3);
  return 1;
}

// The same course as IImageCircle, from clone to refinement, whole mode, queueing and recording,
// with the contour of the clicked object in place of a circle.
int TMapImgDocVCL::IImageBSpline(float x, float y) {
  if (!FIMEAVcl) return 0;
  std::unique_ptr<TImgPic> clone(FIMEAVcl->GetImg() ? FIMEAVcl->GetImg()->Clone() : nullptr);
  IImageBSplineProcess(clone.get(), x, y);
  clone.reset();
  RefineObjectEdges(FIMEAVcl->GetImg());
  if (FPartOfKind != poWhole) SetPartOfKind(poWhole);
  RGBPointsInput(siBSPLINERECT);
  if (GetIsRecording()) Record(new TPrgCode(pcIImageBSpline, x, y));
  return 1;
}

// The click tools' preview from the mouse: the work point, the objects of a
// clone of the shown picture, drawn; the run builds the feature.
void TMapImgDocVCL::ClickProcess(bool curve, int x, int y) {
  // The view must be linked: the only caller, MouseUp, has tested it. The click is remembered
  // first, so that ImgRun can build the feature from the same place.
  ImgPointSet(static_cast<float>(x), static_cast<float>(y));
  std::unique_ptr<TImgPic> clone(FIMEAVcl->GetImg() ? FIMEAVcl->GetImg()->Clone() : nullptr);
  if (curve)
    IImageBSplineProcess(clone.get(), static_cast<float>(x), static_cast<float>(y));
  else
    IImageCircleProcess(clone.get(), static_cast<float>(x), static_cast<float>(y));
  clone.reset();
  // The points were found in the measuring view's picture (the video tools
  // find theirs in a grab and convert them themselves).
  RefineObjectEdges(FIMEAVcl->GetImg());
  DrawRGBObjects();
  if (OnImgProcess) OnImgProcess(this, TotalPoints(FRGBObjects));
}

// ---- mouse on the measuring view ----------------------------------------------------------

void TMapImgDocVCL::MouseDown(int button, unsigned shift, int x, int y) {
  // The right button always selects with recall, whatever the input method.
  if (button == mbRight) {
    Select(x, y, true);
    return;
  }
  if (button != mbLeft) return;
  FBandStartX = x, FBandStartY = y, FBandEndX = x + 1, FBandEndY = y + 1;
  FBandX = x, FBandY = y, FBandW = FBandH = 1;
  const int vw = FIMEAVcl ? FIMEAVcl->Width() : 0, vh = FIMEAVcl ? FIMEAVcl->Height() : 0;
  switch (FInputMethod) {
    case imRecall: Select(x, y, (shift & ssShift) != 0); break;
    case imPoint: IPoint(x, y); break;
    case imZoomIn: {
      // A view 800 wide gives k = 200: a click at (400,300) shows 200 to 600 across and 100 to 500
      // down, half the former width. Zooming out takes a full width to each side, twice the former
      // width.
      const int k = vw / 4;
      SetView(x - k, y - k, x + k, y + k, vw, vh);
      break;
    }
    case imZoomOut: SetView(x - vw, y - vw, x + vw, y + vw, vw, vh); break;
    default:
      // A second press while a band is open must not draw another frame, since the first has not
      // been taken off yet.
      if (!FBandOpen && FIMEAVcl) {
        FBandOpen = true;
        FIMEAVcl->DrawRect(x, y, 1, 1, true);
      }
      break;
  }
}

// The band from the start to (x, y): current corner, width and height,
// each made positive.
void TMapImgDocVCL::BandFromTo(int x, int y) {
  // The start point is never changed here, because the line, drag and scale tools need the true
  // direction. From (50,40) to (30,70) the band becomes x 30, y 40, width 20, height 30.
  FBandEndX = x, FBandEndY = y;
  FBandX = FBandStartX, FBandY = FBandStartY;
  FBandW = x - FBandStartX, FBandH = y - FBandStartY;
  if (FBandW < 0) FBandW = -FBandW, FBandX = x;
  if (FBandH < 0) FBandH = -FBandH, FBandY = y;
}

void TMapImgDocVCL::MouseMove(unsigned /*shift*/, int x, int y) {
  if (FInputMethod == imRecall) Select(x, y, false);
  if (!FIMEAVcl || !FBandOpen || FInputMethod == imDrag) return;
  // The old frame is taken off before the new one is drawn, so no trail of frames is left in the
  // view.
  FIMEAVcl->RestoreRect();
  BandFromTo(x, y);
  // The scale tools measure along one axis, so their band is a thin strip held on the row or
  // column where the drag began.
  if (FInputMethod == imScaleH) FBandY = FBandStartY, FBandH = 3;
  if (FInputMethod == imScaleV) FBandX = FBandStartX, FBandW = 3;
  FIMEAVcl->DrawRect(FBandX, FBandY, FBandW + 1, FBandH + 1, true);
  if (FInputMethod == imImageLinePoint && FIMEAVcl->GetImgDoc()->Saved) {
    // Inside the frame, so putting back what lay under it removes it too
    // (a frame too thin to draw keeps nothing: no line then either).
    TCanvas* c = FIMEAVcl->Bitmap()->Canvas();
    const TColor pen = c->Pen->Color;
    c->Pen->Color = clRed;
    c->MoveTo(FBandStartX, FBandStartY);
    c->LineTo(x, y);
    c->Pen->Color = pen;
    FIMEAVcl->Refresh();
  }
}

void TMapImgDocVCL::MouseUp(int button, unsigned /*shift*/, int x, int y) {
  if (button != mbLeft || !FBandOpen) return;
  // Closed before the view is tested, so the band does not stay open when the view is gone.
  FBandOpen = false;
  if (!FIMEAVcl) return;
  FIMEAVcl->RestoreRect();
  BandFromTo(x, y);
  const TPoint2D w1 = FIMEAVcl->TScrTo2D(TPoint(FBandX, FBandY));
  const TPoint2D w2 = FIMEAVcl->TScrTo2D(TPoint(FBandX + FBandW - 1, FBandY + FBandH - 1));
  const int vw = FIMEAVcl->Width(), vh = FIMEAVcl->Height();
  switch (FInputMethod) {
    // The three pattern tools queue their points at the release. The rectangle tools below only
    // find and show theirs, and ImgRun builds the feature.
    case imImageRect: IRectangle(w1.x, w1.y, w2.x, w2.y); break;
    case imImageRect1: IRectangle1(w1.x, w1.y, w2.x, w2.y); break;
    case imImageCircle1: ICircle1(w1.x, w1.y, w2.x, w2.y); break;
    case imImageCircle:
    case imImageCurve:
    case imImageLine:
    case imImageArc:
    case imImageLineLeft:
    case imImageLineRight: ImgSizeSet(w1.x, w1.y, w2.x, w2.y); break;
    case imImageCombine: ImgSizeSetPart(w1.x, w1.y, w2.x, w2.y); break;
    case imImageClickCircle: ClickProcess(false, x, y); break;
    case imImagePoint:
    case imImageClickCurve: ClickProcess(true, x, y); break;
    case imImageLinePoint: {
      // Uses the drag's own ends, not the sorted corners: a line drawn from lower left to upper
      // right would otherwise turn into the other diagonal.
      const TPoint2D a = FIMEAVcl->TScrTo2D(TPoint(FBandStartX, FBandStartY));
      const TPoint2D b = FIMEAVcl->TScrTo2D(TPoint(x, y));
      ImgSetLine(a.x, a.y, b.x, b.y);
      break;
    }
    case imZoomRect:
      if (FBandW < 5 || FBandH < 5)
        ShowMessage("Range too small");
      else
        SetWorld(w1.x, w1.y, w2.x, w2.y, vw, vh);
      break;
    case imDrag: {
      // The picture follows the mouse: a drag of 30 pixels to the right shows the range from -30
      // to vw - 30.
      const int dx = x - FBandStartX, dy = y - FBandStartY;
      SetView(-dx, -dy, vw - dx, vh - dy, vw, vh);
      break;
    }
    case imScaleH: ScaleCorrection(true, x, y); break;
    case imScaleV: ScaleCorrection(false, x, y); break;
    default: break;
  }
}

void TMapImgDocVCL::ScaleCorrection(bool horizontal, int x, int y) {
  const TPoint2D a = FIMEAVcl->TScrTo2D(TPoint(FBandStartX, FBandStartY));
  const TPoint2D b = FIMEAVcl->TScrTo2D(TPoint(x, y));
  // Only the distance along the chosen axis counts; sideways movement during the drag does not
  // lengthen it.
  const double length = horizontal ? std::fabs(double(a.x) - b.x) : std::fabs(double(a.y) - b.y);
  // A click without a drag measures nothing: no ratio can be made from it.
  if (!(length > 0) || !std::isfinite(length)) {
    ShowMessage("A length must be greater than 0.");
    return;
  }
  TCorrectSetHDlg* dlg = CorrectSetHDlg(this);
  if (dlg->Execute(length) != mrOk) return;
  double r = 0;
  if (!dlg->State().GetRatio(r)) return;  // reported; the scale stays
  // A ratio of at least 2 or at most 0.5 is applied to both axes, anything between only to the one
  // measured: 2.5 scales both by 2.5, while 1.02 leaves the other at 1.
  const double other = (r >= 2.0 || r <= 0.5) ? r : 1.0;
  if (!FImgTabVcl) return;
  const int changed = horizontal ? FImgTabVcl->SetUnitScale(float(r), float(other))
                                 : FImgTabVcl->SetUnitScale(float(other), float(r));
  if (changed) RestoreImage();
}

// ---- mouse on the overview ----------------------------------------------------------------

void TMapImgDocVCL::MouseDown1(int button, unsigned /*shift*/, int x, int y) {
  if (button != mbLeft || !FIMEAVcl || !FImgWholeVcl) return;
  // The range shown in the measuring view, mapped to the overview, sets the size of the frame. The
  // absolute value is needed since the two corners may map in either order.
  const mTRect r = FIMEAVcl->GetRange();
  const TPoint a = FImgWholeVcl->T2DToScr(TPoint2D(r.left, r.top));
  const TPoint b = FImgWholeVcl->T2DToScr(TPoint2D(r.right, r.bottom));
  FBandW = std::abs(b.x - a.x) + 1;
  FBandH = std::abs(b.y - a.y) + 1;
  // The frame hangs with its top left corner at the mouse. These band fields are shared with the
  // measuring view, so only one band can be open at a time.
  FBandStartX = FBandX = x, FBandStartY = FBandY = y;
  if (!FBandOpen) {
    FBandOpen = true;
    FImgWholeVcl->ShowDoc();
    FImgWholeVcl->DrawRect(x, y, FBandW, FBandH, true);
  }
}

void TMapImgDocVCL::MouseMove1(unsigned /*shift*/, int x, int y) {
  if (!FBandOpen || !FImgWholeVcl) return;
  // The size was fixed at the press, so moving only takes the frame off and draws it at the new
  // place.
  FImgWholeVcl->RestoreRect();
  FBandX = x, FBandY = y;
  FImgWholeVcl->DrawRect(x, y, FBandW, FBandH, true);
}

void TMapImgDocVCL::MouseUp1(int button, unsigned /*shift*/, int x, int y) {
  if (button != mbLeft || !FBandOpen) return;
  FBandOpen = false;
  if (!FImgWholeVcl || !FIMEAVcl) return;
  FImgWholeVcl->RestoreRect();
  const TPoint2D w1 = FImgWholeVcl->TScrTo2D(TPoint(x, y));
  // The - 1 undoes the + 1 of the press: a frame 40 wide at x = 100 covers pixels 100 to 139.
  const TPoint2D w2 = FImgWholeVcl->TScrTo2D(TPoint(x + FBandW - 1, y + FBandH - 1));
  // The rectangle comes from the overview but is shown in the measuring view, so that view's size
  // in pixels goes along.
  SetWorld(w1.x, w1.y, w2.x, w2.y, FIMEAVcl->Width(), FIMEAVcl->Height());
}
