/*
 * Turns mouse bands and clicks on the measuring view into edge points, features and recorded macro
 * steps. For the edge tools, releasing the button searches and previews, and ImgRun later searches
 * the remembered place again and queues the points; the pattern tools queue their centres at once.
 * Refined positions are kept in FRGBFine beside the finder's objects and matched by generation and
 * pixel, so they have to be made after a search and before its points are queued. The measuring
 * view and the overview share one set of band fields.
 */
#include "app/stilltools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/doctoolcontext.h"
#include "app/imagefinder.h"
#include "app/inputdialogs.h"
#include "core/base/progress.h"
#include "core/image/img.h"
#include "geometry/document/program.h"
#include "geometry/input/pointqueue.h"
#include "imaging/gridcrossing.h"
#include "imaging/gridpattern.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "imaging/imgview.h"
#include "imaging/subpixeledge.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/picture.h"

namespace {

// The world point of a screen position between pixels: the view's mapping
// is linear, so it is taken from the pixel and its two next neighbours.
TPoint2D ScreenToWorldAt(const TImgView& view, double sx, double sy) {
  // floor instead of a plain cast keeps the fraction between 0 and 1 for negative positions too:
  // -0.25 becomes pixel -1 and fraction 0.75. A position of 10.25 takes pixel 10 and adds a
  // quarter of the step to pixel 11.
  const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
  const TPoint2D p = view.TScrTo2D(TPoint(ix, iy));
  const TPoint2D px = view.TScrTo2D(TPoint(ix + 1, iy)), py = view.TScrTo2D(TPoint(ix, iy + 1));
  const double fx = sx - ix, fy = sy - iy;
  return TPoint2D(static_cast<float>(p.x + fx * (px.x - p.x) + fy * (py.x - p.x)),
                  static_cast<float>(p.y + fx * (px.y - p.y) + fy * (py.y - p.y)));
}

// A cross of arms of 5 pixels.
void CrossMark(TCanvas* c, int x, int y) {
  // LineTo leaves out its end pixel, as in GDI, so the arms run to +6 to be as long on this side
  // as on the other.
  c->MoveTo(x - 5, y);
  c->LineTo(x + 6, y);
  c->MoveTo(x, y - 5);
  c->LineTo(x, y + 6);
}

}  // namespace

const char* const kWholeModeImageInputText =
    "Image input joins measured parts into one feature. Turn on part mode and measure the parts "
    "first; in whole-object mode each object became a feature when it was measured.";

TStillTools::TStillTools(TDocToolContext& context, TImageFinder& finder)
    : FContext(context), FFinder(finder) {}

TImgView* TStillTools::View() const { return FContext.MeasuringView(); }

void TStillTools::DrawRGBObjects() {
  const TRGBObjects& objects = FFinder.Objects();
  if (objects.GetCount() == 0) return;
  // The preview shows the picture the finder worked on. The circles below go on the measuring
  // view, whose pixels the objects are held in.
  TImage* preview = FContext.PreviewImage();
  TBmp24& source = FFinder.PreviewSource();
  if (preview && source.GetWidth() > 0 && source.GetHeight() > 0) {
    source.ShowInImage(preview);
    preview->Canvas()->Pen->Color = clRed;
  }
  TImgView* view = FContext.MeasuringView();
  if (!view) return;
  view->ShowDoc();
  TCanvas* c = view->Bitmap()->Canvas();
  const TColor pen = c->Pen->Color;
  const TBrushStyle brush = c->Brush->Style;
  c->Pen->Color = clRed;
  c->Brush->Style = bsClear;
  for (int i = 0; i < objects.GetCount(); ++i) {
    const TRGBObject& o = objects.At(i);
    const int n = o.GetCount();
    // The step is the number of points left out between two marks: a step of 2 marks points 0, 3
    // and 6.
    const int step = FFinder.SampleStep(n, 3);
    for (int k = 0; k < n; k += step + 1)
      c->Ellipse(o.At(k).x - 2, o.At(k).y - 2, o.At(k).x + 2, o.At(k).y + 2);
  }
  // The canvas belongs to the view's bitmap and is used by other drawing as well, so its pen and
  // brush are put back.
  c->Pen->Color = pen;
  c->Brush->Style = brush;
  view->Refresh();
}

// The contour pixels lie on the object's side of its edge, whole pixels,
// and the view's picture is the camera's resampled to the nearest pixel.
// So each point is moved onto the edge in the camera picture of the table
// that shows it, from its grey levels, and taken to the world through that
// table; without one, in the picture the point was found in.
bool TStillTools::RefineToWorld(const TImgPic* pic, double sx, double sy, double dx, double dy,
                                TPoint2D& world, int across) {
  TImgView* view = FContext.MeasuringView();
  if (!view) return false;
  TEdgeRefineParams params;
  params.Across = across;
  // The tables work in world coordinates, so the view position goes there first and then into each
  // table's camera picture.
  const TPoint2D w = ScreenToWorldAt(*view, sx, sy);
  if (TImgTabVcl* tabVcl = FContext.ImageTables()) {
    TImgTabs& tabs = tabVcl->GetImgTabs();
    for (int i = 0; i < tabs.GetCount(); ++i) {
      TImgTab* t = tabs.Table(i);
      // A picture under 3 pixels in either direction has no pixel with neighbours on both sides,
      // so it cannot pass the bounds test below.
      if (!t || t->Picture.GetWidth() < 3 || t->Picture.GetHeight() < 3) continue;
      // Contains decides only where several tables compete. A lone table is judged by the bounds
      // of its picture alone.
      if (tabs.GetCount() > 1 && !t->Contains(w.x, w.y)) continue;
      float px = 0, py = 0;
      if (!t->T2DToScr(w.x, w.y, px, py) ||
          !(px > 0 && py > 0 && px < t->Picture.GetWidth() - 1 && py < t->Picture.GetHeight() - 1))
        continue;
      // A zero direction is handed on as zero. Any other is mapped as the difference of two
      // points, since the table may scale or turn it: if the point maps to (200, 100) and the
      // point one direction further on to (203, 104), the camera direction is (3, 4).
      double cdx = 0, cdy = 0;
      if (dx != 0 || dy != 0) {
        // The direction in the camera picture.
        const TPoint2D w2 = ScreenToWorldAt(*view, sx + dx, sy + dy);
        float qx = 0, qy = 0;
        if (!t->T2DToScr(w2.x, w2.y, qx, qy)) return false;
        cdx = double(qx) - px, cdy = double(qy) - py;
        if (cdx == 0 && cdy == 0) return false;
      }
      double x = px, y = py;
      // Once a table shows the point, a failure ends the call. Neither the remaining tables nor
      // the view's picture are tried, and the caller falls back to the whole pixel.
      if (!RefineEdgePoint(t->Picture, x, y, cdx, cdy, params)) return false;
      float wx = 0, wy = 0;
      if (!t->TScrTo2D(static_cast<float>(x), static_cast<float>(y), wx, wy)) return false;
      world = TPoint2D(wx, wy);
      return true;
    }
  }
  // Reached when no table took the point. The edge is then looked for in pic, whose pixels are
  // those of the view.
  if (!pic) return false;
  double x = sx, y = sy;
  if (!RefineEdgePoint(*pic, x, y, dx, dy, params)) return false;
  world = ScreenToWorldAt(*view, x, y);
  return true;
}

// Storing the finder's current generation marks the empty list as belonging to its present
// objects.
void TStillTools::ClearFine() {
  FRGBFine.clear();
  FFineGeneration = FFinder.Generation();
}

void TStillTools::RefineObjectEdges(const TImgPic* pic) {
  const TRGBObjects& objects = FFinder.Objects();
  if (FFineGeneration != FFinder.Generation()) ClearFine();
  FRGBFine.resize(objects.GetCount());
  for (int i = 0; i < objects.GetCount(); ++i) {
    const TRGBObject& object = objects.At(i);
    std::vector<TFinePoint>& fine = FRGBFine[i];
    // The stored points are kept while they match the beginning of the object's points, pixel by
    // pixel, and what was added since is refined. With 10 stored and 14 in the object, points 10
    // to 13 are worked out; one changed pixel drops all of them.
    if (fine.size() > static_cast<size_t>(object.GetCount())) fine.clear();
    for (size_t k = 0; k < fine.size(); ++k)
      if (fine[k].ix != object.At(int(k)).x || fine[k].iy != object.At(int(k)).y) {
        fine.clear();
        break;
      }
    for (int k = static_cast<int>(fine.size()); k < object.GetCount(); ++k) {
      const TRGBPoint& p = object.At(k);
      TFinePoint f{p.x, p.y, false, TPoint2D(0, 0)};
      // A point that could not be refined is stored too, with ok false, so that index k means the
      // same point in both lists.
      f.ok = RefineToWorld(pic, p.x, p.y, 0, 0, f.world);
      fine.push_back(f);
    }
  }
}

// The object is recognised by its address, so it must be a reference into the finder's own list; a
// copy finds nothing. Generation, index and pixel are all checked, and any mismatch sends the
// caller back to the whole pixel position.
bool TStillTools::FinePoint(const TRGBObject& object, int k, TPoint2D& world) const {
  const TRGBObjects& objects = FFinder.Objects();
  if (FFineGeneration != FFinder.Generation()) return false;
  for (int i = 0; i < objects.GetCount() && i < static_cast<int>(FRGBFine.size()); ++i) {
    if (&objects.At(i) != &object) continue;
    if (k < 0 || k >= static_cast<int>(FRGBFine[i].size())) return false;
    const TFinePoint& f = FRGBFine[i][k];
    if (!f.ok || f.ix != object.At(k).x || f.iy != object.At(k).y) return false;
    world = f.world;
    return true;
  }
  return false;
}

// ---- finding on the measuring view ------------------------------------------------------------

bool TStillTools::ProcessRect(float x1, float y1, float x2, float y2, bool part) {
  TImgView* view = FContext.MeasuringView();
  if (!view) return false;
  // World and screen axes may run in opposite directions, so the corners are sorted after the
  // conversion. Both corner pixels belong to the cut: columns 20 to 29 give a width of 10.
  const TPoint p1 = view->T2DToScr(TPoint2D(x1, y1)), p2 = view->T2DToScr(TPoint2D(x2, y2));
  const int left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
  view->DrawRect(left, top, w, h, true);
  std::unique_ptr<TImgPic> sub(view->SubImg(left, top, w, h));
  view->RestoreRect();
  if (!sub || sub->GetWidth() < 1 || sub->GetHeight() < 1) return false;
  // The cut's origin goes along so that the objects are held in pixels of the whole view, which
  // refining and drawing both expect. Refining comes first inside the callback and reads the
  // view's picture, not the cut.
  return FFinder.FindInCut(*sub, left, top, part, [&] {
    RefineObjectEdges(view->GetImg());
    DrawRGBObjects();
  });
}

bool TStillTools::ImgProcess(float x1, float y1, float x2, float y2) {
  return ProcessRect(x1, y1, x2, y2, false);
}

bool TStillTools::ImgProcessPart(float x1, float y1, float x2, float y2) {
  return ProcessRect(x1, y1, x2, y2, true);
}

bool TStillTools::ImgProcessLine(float x1, float y1, float x2, float y2) {
  TImgView* view = FContext.MeasuringView();
  if (!view) return false;
  const TPoint p1 = view->T2DToScr(TPoint2D(x1, y1)), p2 = view->T2DToScr(TPoint2D(x2, y2));
  const int left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
  view->DrawRect(left, top, w, h, true);
  std::unique_ptr<TImgPic> sub(view->SubImg(left, top, w, h));
  view->RestoreRect();
  if (!sub) return false;
  // The end points are given relative to the cut. A line from (100, 50) to (140, 30) has its cut
  // at (100, 30) and is passed as (0, 20) to (40, 0).
  return FFinder.FindLineInCut(*sub, p1.x - left, p1.y - top, p2.x - left, p2.y - top, left, top, [&] {
    const TRGBPoint p = FFinder.Objects().At(0).At(0);
    // The edge between pixels, along the drawn line: the point stays on it.
    // One point has no neighbours to average its noise with: the profile is
    // the mean over 9 pixels along the edge.
    TFinePoint f{p.x, p.y, false, TPoint2D(0, 0)};
    // A line of no length has no direction to search along. The point then stays unrefined and is
    // queued at its whole pixel. The last argument is the reach to each side, so 4 makes 4 + 1 + 4
    // = 9 pixels.
    if (p1.x != p2.x || p1.y != p2.y)
      f.ok = RefineToWorld(view->GetImg(), p.x, p.y, p2.x - p1.x, p2.y - p1.y, f.world, 4);
    // ClearFine has to come before the assignment: it takes over the finder's generation, without
    // which FinePoint would turn the new entry down, and it would also erase an entry stored
    // earlier.
    ClearFine();
    FRGBFine.assign(1, {f});
    DrawRGBObjects();
  });
}

// The rectangle is remembered in world coordinates, so ImgRun and ImgRunTest can search the same
// place again after the view was zoomed or moved.
bool TStillTools::ImgSizeSet(float x1, float y1, float x2, float y2) {
  FWorkX1 = x1, FWorkY1 = y1, FWorkX2 = x2, FWorkY2 = y2;
  return ImgProcess(x1, y1, x2, y2);
}

bool TStillTools::ImgSizeSetPart(float x1, float y1, float x2, float y2) {
  FWorkX1 = x1, FWorkY1 = y1, FWorkX2 = x2, FWorkY2 = y2;
  return ImgProcessPart(x1, y1, x2, y2);
}

bool TStillTools::ImgSetLine(float x1, float y1, float x2, float y2) {
  FWorkX1 = x1, FWorkY1 = y1, FWorkX2 = x2, FWorkY2 = y2;
  return ImgProcessLine(x1, y1, x2, y2);
}

void TStillTools::ImgPointSet(float x, float y) { FWorkX = x, FWorkY = y; }

bool TStillTools::ImgRunTest() { return ImgProcess(FWorkX1, FWorkY1, FWorkX2, FWorkY2); }

// Repeats the search through the tool of the current input method, which also builds the feature
// and records the step. The result is true whatever the tool returned, and also for a method
// without a case here.
bool TStillTools::ImgRun() {
  const float a = FWorkX1, b = FWorkY1, c = FWorkX2, d = FWorkY2;
  switch (FContext.InputMethod()) {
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

bool TStillTools::ImgPartInput() {
  // Whole objects were built as they were measured: there are no parts to
  // join, and the operator is told so rather than left guessing.
  if (FContext.PartOfKind() != poPart) {
    Dialogs().ShowMessage(kWholeModeImageInputText);
    return true;
  }
  {
    FContext.CheckInput(1);
    if (FContext.IsRecording())
      FContext.Record(new TPrgCode(pcImgRun, static_cast<short>(FContext.InputData()),
                                   static_cast<char>(FContext.InputMethod()), 1));
  }
  return true;
}

// ---- points from image objects ------------------------------------------------------------

bool TStillTools::RGBPointsInput(tagSolidID type) {
  // Core error reports are held back while the objects are fed in, and the former setting is put
  // back afterwards, so a caller that had them off keeps them off.
  const bool errors = EnableCoreErrors(false);
  TRGBObjects& objects = FFinder.Objects();
  for (int i = 0; i < objects.GetCount(); ++i) {
    if (FContext.InputData() != type) FContext.SetInputData(type);
    PushRGBObject(objects.At(i));
    // In whole-object mode each object is checked by itself, so three objects are offered as three
    // features. In part mode their points stay queued together until ImgPartInput makes the one
    // check.
    if (FContext.PartOfKind() != poPart) FContext.CheckInput(1);
  }
  EnableCoreErrors(errors);
  // The finder is cleared first, so that ClearFine records the generation that holds after the
  // clearing.
  FFinder.ClearObjects();
  ClearFine();
  return true;
}

// Each point is queued at the best position known: the refined edge point if there is one, else
// the world point of its pixel. Without a measuring view the bare pixel numbers are used.
int TStillTools::PushRGBObject(TRGBObject& object) {
  TImgView* view = FContext.MeasuringView();
  return FFinder.QueueObject(object, [&](int k) {
    const TRGBPoint& p = object.At(k);
    TPoint2D fine;
    if (!view) return TPoint2D(p.x, p.y);
    if (FinePoint(object, k, fine)) return fine;
    return view->TScrTo2D(TPoint(p.x, p.y));
  });
}

// ---- rectangle tools ----------------------------------------------------------------------

int TStillTools::RectTool(float x1, float y1, float x2, float y2, bool part, tagSolidID type, int code) {
  const bool found = part ? ImgSizeSetPart(x1, y1, x2, y2) : ImgSizeSet(x1, y1, x2, y2);
  // A search that found nothing leaves before the recording, so the macro gets no step for it.
  if (!found) return 0;
  RGBPointsInput(type);
  if (FContext.IsRecording()) FContext.Record(new TPrgCode(code, x1, y1, x2, y2));
  return 1;
}

int TStillTools::ICircle(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTCIRCLE, pcICircle);
}
int TStillTools::IArc(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siARC, pcIArc);
}
int TStillTools::IBSpline(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siBSPLINERECT, pcIBSpline);
}
int TStillTools::IBSplinePart(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, true, siBSPLINE, pcIBSplinePart);
}
int TStillTools::ILeastLine(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTLINE, pcILeastLine);
}
int TStillTools::ILeastLineLeft(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTLINE, pcILeastLineLeft);
}
int TStillTools::ILeastLineRight(float x1, float y1, float x2, float y2) {
  return RectTool(x1, y1, x2, y2, false, siLEASTLINE, pcILeastLineRight);
}

int TStillTools::ILinePoint(float x1, float y1, float x2, float y2) {
  if (!ImgSetLine(x1, y1, x2, y2)) return 0;
  RGBPointsInput(siPOINT);
  if (FContext.IsRecording()) FContext.Record(new TPrgCode(pcILinePoint, x1, y1, x2, y2));
  return 1;
}

// ---- pattern tools ------------------------------------------------------------------------

namespace {

// The part of a table's camera picture under the world rectangle: the view
// shows the camera picture resampled to the nearest pixel, which moves
// features by up to half a pixel, so patterns are located in the camera's
// own pixels. null when no table shows the rectangle, or, with several
// tables, when one does not hold all of it.
std::unique_ptr<TImgPic> CameraCut(TImgTabVcl* tabVcl, float x1, float y1, float x2, float y2,
                                   TImgTab*& table, int& left, int& top) {
  table = nullptr;
  if (!tabVcl) return nullptr;
  TImgTabs& tabs = tabVcl->GetImgTabs();
  // The centre of the rectangle picks the table, and the first match wins. A lone table is taken
  // without the test.
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  for (int i = 0; i < tabs.GetCount() && !table; ++i) {
    TImgTab* t = tabs.Table(i);
    if (t && t->Picture.GetWidth() > 0 && t->Picture.GetHeight() > 0 &&
        (tabs.GetCount() == 1 || t->Contains(cx, cy)))
      table = t;
  }
  if (!table) return nullptr;
  // A table may turn the picture against the world axes, so two opposite corners are not enough.
  // All four are mapped and the cut is their bounding box.
  const float wx[4] = {x1, x2, x1, x2}, wy[4] = {y1, y1, y2, y2};
  double l = 1e30, r = -1e30, tp = 1e30, b = -1e30;
  for (int k = 0; k < 4; ++k) {
    float px = 0, py = 0;
    if (!table->T2DToScr(wx[k], wy[k], px, py) || !std::isfinite(px) || !std::isfinite(py)) return nullptr;
    l = std::min(l, double(px)), r = std::max(r, double(px));
    tp = std::min(tp, double(py)), b = std::max(b, double(py));
  }
  const int w = table->Picture.GetWidth(), h = table->Picture.GetHeight();
  // With several tables the whole rectangle must lie in this picture, else
  // another table shows part of it; a single table shows nothing outside.
  if (tabs.GetCount() > 1 && (l < -0.5 || tp < -0.5 || r > w - 0.5 || b > h - 0.5)) return nullptr;
  // Clamping before the casts matters because converting a double outside int's range is
  // undefined. The limits lie beyond the picture, so a rectangle wholly to its left still fails: r
  // becomes -1, right becomes -1, and that is less than left, which is 0.
  l = std::clamp(l, -1.0, w + 1.0), r = std::clamp(r, -1.0, w + 1.0);
  tp = std::clamp(tp, -1.0, h + 1.0), b = std::clamp(b, -1.0, h + 1.0);
  // Edges are rounded to the nearest pixel and both are included: 12.4 to 20.6 becomes 12 to 21, a
  // width of 10.
  left = std::max(0, static_cast<int>(std::floor(l + 0.5)));
  top = std::max(0, static_cast<int>(std::floor(tp + 0.5)));
  const int right = std::min(w - 1, static_cast<int>(std::floor(r + 0.5)));
  const int bottom = std::min(h - 1, static_cast<int>(std::floor(b + 0.5)));
  if (right < left || bottom < top) return nullptr;
  return std::unique_ptr<TImgPic>(table->Picture.Crop(left, top, right - left + 1, bottom - top + 1));
}

}  // namespace

// kind 0: bright dots, 1: dark dots (inverted first), 2: a circle grid.
int TStillTools::PatternTool(float x1, float y1, float x2, float y2, int kind, int code) {
  if (!View()) return 0;
  const TPoint p1 = View()->T2DToScr(TPoint2D(x1, y1)), p2 = View()->T2DToScr(TPoint2D(x2, y2));
  const int left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
  // Cut before the frame is drawn, so its lines are not taken for grid lines.
  std::unique_ptr<TImgPic> sub(View()->SubImg(left, top, w, h));
  View()->DrawRect(left, top, w, h, true);
  TImgTab* table = nullptr;
  int camLeft = 0, camTop = 0;
  if (sub && sub->GetWidth() > 0 && sub->GetHeight() > 0) {
    // The camera's pixels replace the view's cut where a table can supply them. From here on table
    // tells which picture the centres belong to, so it must go back to null whenever the view's
    // cut is kept; otherwise the wrong offset and mapping would be applied below.
    std::unique_ptr<TImgPic> cam = CameraCut(FContext.ImageTables(), x1, y1, x2, y2, table, camLeft, camTop);
    if (cam && cam->GetWidth() > 0 && cam->GetHeight() > 0)
      sub = std::move(cam);
    else
      table = nullptr;
  }
  TMatrix result(0, 2);
  if (sub && sub->GetWidth() > 0 && sub->GetHeight() > 0) {
    // Circle grids are inverted as well as dark dots; bright dots are used as they are.
    if (kind != 0) sub->Invert();
    TImg grey;
    if (auto* c = dynamic_cast<TBmp24*>(sub.get()))
      grey = RgbToGray(*c);
    else if (auto* g = dynamic_cast<TImg*>(sub.get()))
      grey = *g;
    if (FContext.PreviewImage() && kind == 2) {
      // The threshold is applied to a copy, because the locator below still needs the grey levels.
      TImg binary(grey);
      binary.Threshold(FFinder.GetThreshold(), TRGBPixel(0), TRGBPixel(255));
      binary.ShowInImage(FContext.PreviewImage());
    } else if (FContext.PreviewImage()) {
      sub->ShowInImage(FContext.PreviewImage());
    }
    const bool progress = ProgressEnable(false);
    if (kind == 2)
      LocateCircleGridPoints(result, grey, FFinder.GetThreshold(), nullptr, nullptr, nullptr, 4, INT_MAX);
    else {
      int columns = 0, rows = 0;
      LocateGridPoints(result, grey, FFinder.GetThreshold(), &columns, &rows, true, nullptr, false);
      // The finder's centres are moments of the runs above the threshold,
      // which cut a blurred line's tails: each crossing from its lines' grey.
      RefineGridCrossings(grey, result, rows);
    }
    ProgressEnable(progress);
  }
  sub.reset();
  // The frame is removed before any mark is drawn. Later, putting back the picture under it would
  // wipe out marks along its lines.
  View()->RestoreRect();
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2),
              maxY = std::max(y1, y2);
  for (int i = 0; i < result.GetRows(); ++i) {
    // The centres are found between pixels: they are queued so, not cut
    // to the pixel, which would throw most of that away.
    TPoint2D world;
    if (table) {
      float wx = 0, wy = 0;
      // Centres count from the corner of the cut: 10.5 in a cut starting at column 200 is camera
      // column 210.5. The mapping may refuse a centre, which is then left out.
      if (!table->TScrTo2D(static_cast<float>(result[i][0] + camLeft),
                           static_cast<float>(result[i][1] + camTop), wx, wy))
        continue;
      // The camera cut is the rectangle's bounding box there.
      if (wx < minX || wx > maxX || wy < minY || wy > maxY) continue;
      world = TPoint2D(wx, wy);
    } else {
      // Without a table the centre is a position in the view's picture, so the view's origin and
      // mapping apply. The fraction is kept here as well.
      world = ScreenToWorldAt(*View(), result[i][0] + left, result[i][1] + top);
    }
    FContext.PushPoint2D(world, 1);
    if (FContext.PreviewImage()) {
      // On the preview, in the pixels of the picture it shows.
      TCanvas* c = FContext.PreviewImage()->Canvas();
      const TColor pen = c->Pen->Color;
      c->Pen->Color = clRed;
      CrossMark(c, static_cast<int>(result[i][0] + 0.5), static_cast<int>(result[i][1] + 0.5));
      c->Pen->Color = pen;
    }
    if (FContext.DrawAtOnce()) {
      const TPoint s = View()->T2DToScr(world);
      View()->DrawMark(s.x, s.y);
    }
  }
  if (FContext.PreviewImage()) FContext.PreviewImage()->Refresh();
  if (FContext.IsRecording()) FContext.Record(new TPrgCode(code, x1, y1, x2, y2));
  FContext.CheckInput(0);
  return 1;
}

int TStillTools::IRectangle(float x1, float y1, float x2, float y2) {
  return PatternTool(x1, y1, x2, y2, 0, pcIRectangle);
}
int TStillTools::IRectangle1(float x1, float y1, float x2, float y2) {
  return PatternTool(x1, y1, x2, y2, 1, pcIRectangle1);
}
int TStillTools::ICircle1(float x1, float y1, float x2, float y2) {
  return PatternTool(x1, y1, x2, y2, 2, pcICircle1);
}

// ---- click tools ----------------------------------------------------------------------------

// The click tools on the measuring view's picture: a clone of it is
// processed, so the picture shown stays as it is.
int TStillTools::ClickTool(bool curve, float x, float y) {
  TImgView* view = View();
  if (!view) return 0;
  std::unique_ptr<TImgPic> clone(view->GetImg() ? view->GetImg()->Clone() : nullptr);
  if (curve)
    FFinder.IImageBSplineProcess(clone.get(), x, y);
  else
    FFinder.IImageCircleProcess(clone.get(), x, y);
  clone.reset();
  // The finder has processed the clone, so the edges are refined from the view's own picture with
  // its grey levels unchanged.
  RefineObjectEdges(view->GetImg());
  // The mode has to be whole before the points go in, because RGBPointsInput then makes a check
  // for each object instead of leaving them queued as parts.
  if (FContext.PartOfKind() != poWhole) FContext.SetPartOfKind(poWhole);
  RGBPointsInput(curve ? siBSPLINERECT : siLEASTCIRCLE);
  if (FContext.IsRecording()) FContext.Record(new TPrgCode(curve ? pcIImageBSpline : pcIImageCircle, x, y));
  return 1;
}

int TStillTools::IImageCircle(float x, float y) { return ClickTool(false, x, y); }
int TStillTools::IImageBSpline(float x, float y) { return ClickTool(true, x, y); }

// The click tools' preview from the mouse: the work point, the objects of a
// clone of the shown picture, drawn; the run builds the feature.
void TStillTools::ClickProcess(bool curve, int x, int y) {
  // The work point is kept in view pixels, unlike the rectangles, which are kept in world
  // coordinates. ImgRun passes the same numbers to the click tools.
  ImgPointSet(static_cast<float>(x), static_cast<float>(y));
  std::unique_ptr<TImgPic> clone(View()->GetImg() ? View()->GetImg()->Clone() : nullptr);
  if (curve)
    FFinder.IImageBSplineProcess(clone.get(), static_cast<float>(x), static_cast<float>(y));
  else
    FFinder.IImageCircleProcess(clone.get(), static_cast<float>(x), static_cast<float>(y));
  clone.reset();
  // The points were found in the measuring view's picture (the video tools
  // find theirs in a grab and convert them themselves).
  RefineObjectEdges(View()->GetImg());
  DrawRGBObjects();
  FContext.ImgProcessed(TotalPoints(FFinder.Objects()));
}

// ---- mouse on the measuring view ----------------------------------------------------------

void TStillTools::MouseDown(int button, unsigned shift, int x, int y) {
  if (button == mbRight) {
    FContext.Select(x, y, true);
    return;
  }
  if (button != mbLeft) return;
  // The band is reset on each left press, whatever the input method, since the later mouse calls
  // measure from this start point.
  FBandStartX = x, FBandStartY = y, FBandEndX = x + 1, FBandEndY = y + 1;
  FBandX = x, FBandY = y, FBandW = FBandH = 1;
  const int vw = View() ? View()->Width() : 0, vh = View() ? View()->Height() : 0;
  switch (FContext.InputMethod()) {
    case imRecall: FContext.Select(x, y, (shift & ssShift) != 0); break;
    case imPoint: FContext.IPoint(x, y); break;
    case imZoomIn: {
      // The new range reaches a quarter of the view's width to each side of the pointer. In a view
      // 800 wide that is x - 200 to x + 200, half of what was shown. Zooming out takes x - 800 to
      // x + 800, twice as much.
      const int k = vw / 4;
      FContext.SetView(x - k, y - k, x + k, y + k, vw, vh);
      break;
    }
    case imZoomOut: FContext.SetView(x - vw, y - vw, x + vw, y + vw, vw, vh); break;
    default:
      // A press while a band is already open draws no second frame, so there is one frame to take
      // away on release.
      if (!FBandOpen && View()) {
        FBandOpen = true;
        View()->DrawRect(x, y, 1, 1, true);
      }
      break;
  }
}

// The band from the start to (x, y): current corner, width and height,
// each made positive.
void TStillTools::BandFromTo(int x, int y) {
  // From a start at (100, 100) to a pointer at (80, 130) the corner becomes (80, 100), the width
  // 20 and the height 30. FBandStartX and FBandStartY stay unchanged, so the next move measures
  // from the same point.
  FBandEndX = x, FBandEndY = y;
  FBandX = FBandStartX, FBandY = FBandStartY;
  FBandW = x - FBandStartX, FBandH = y - FBandStartY;
  if (FBandW < 0) FBandW = -FBandW, FBandX = x;
  if (FBandH < 0) FBandH = -FBandH, FBandY = y;
}

void TStillTools::MouseMove(unsigned /*shift*/, int x, int y) {
  if (FContext.InputMethod() == imRecall) FContext.Select(x, y, false);
  if (!View() || !FBandOpen || FContext.InputMethod() == imDrag) return;
  // The old frame is taken away before the new one is drawn, since drawing saves the picture under
  // it and would otherwise save the old lines too.
  View()->RestoreRect();
  BandFromTo(x, y);
  // The scale tools measure along one axis, so their band is held to a strip 3 pixels thick on the
  // line where the drag began.
  if (FContext.InputMethod() == imScaleH) FBandY = FBandStartY, FBandH = 3;
  if (FContext.InputMethod() == imScaleV) FBandX = FBandStartX, FBandW = 3;
  View()->DrawRect(FBandX, FBandY, FBandW + 1, FBandH + 1, true);
  if (FContext.InputMethod() == imImageLinePoint && View()->GetImgDoc()->Saved) {
    // Inside the frame, so putting back what lay under it removes it too
    // (a frame too thin to draw keeps nothing: no line then either).
    TCanvas* c = View()->Bitmap()->Canvas();
    const TColor pen = c->Pen->Color;
    c->Pen->Color = clRed;
    c->MoveTo(FBandStartX, FBandStartY);
    c->LineTo(x, y);
    c->Pen->Color = pen;
    View()->Refresh();
  }
}

void TStillTools::MouseUp(int button, unsigned /*shift*/, int x, int y) {
  if (button != mbLeft || !FBandOpen) return;
  // Closed before the view is tested, so the band cannot stay open when there is no view to finish
  // it on.
  FBandOpen = false;
  if (!View()) return;
  View()->RestoreRect();
  BandFromTo(x, y);
  const TPoint2D w1 = View()->TScrTo2D(TPoint(FBandX, FBandY));
  // The last pixel inside the band is start plus size less one: a width of 20 from column 80 ends
  // at 99.
  const TPoint2D w2 = View()->TScrTo2D(TPoint(FBandX + FBandW - 1, FBandY + FBandH - 1));
  const int vw = View()->Width(), vh = View()->Height();
  switch (FContext.InputMethod()) {
    case imImageRect: IRectangle(w1.x, w1.y, w2.x, w2.y); break;
    case imImageRect1: IRectangle1(w1.x, w1.y, w2.x, w2.y); break;
    case imImageCircle1: ICircle1(w1.x, w1.y, w2.x, w2.y); break;
    // These methods search, preview and remember the rectangle; no feature is built until ImgRun
    // is called.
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
      const TPoint2D a = View()->TScrTo2D(TPoint(FBandStartX, FBandStartY));
      const TPoint2D b = View()->TScrTo2D(TPoint(x, y));
      ImgSetLine(a.x, a.y, b.x, b.y);
      break;
    }
    case imZoomRect:
      // A band under 5 pixels either way is more likely a click than a range, and would zoom in on
      // almost nothing.
      if (FBandW < 5 || FBandH < 5)
        ShowMessage("Range too small");
      else
        FContext.SetWorld(w1.x, w1.y, w2.x, w2.y, vw, vh);
      break;
    case imDrag: {
      // The range moves against the drag: 30 pixels to the right show the view from -30 to vw -
      // 30, so the picture follows the pointer.
      const int dx = x - FBandStartX, dy = y - FBandStartY;
      FContext.SetView(-dx, -dy, vw - dx, vh - dy, vw, vh);
      break;
    }
    case imScaleH: ScaleCorrection(true, x, y); break;
    case imScaleV: ScaleCorrection(false, x, y); break;
    default: break;
  }
}

void TStillTools::ScaleCorrection(bool horizontal, int x, int y) {
  const TPoint2D a = View()->TScrTo2D(TPoint(FBandStartX, FBandStartY));
  const TPoint2D b = View()->TScrTo2D(TPoint(x, y));
  // Only the part of the drag along the chosen axis counts, so a slightly slanted drag does not
  // lengthen the measure.
  const double length = horizontal ? std::fabs(double(a.x) - b.x) : std::fabs(double(a.y) - b.y);
  // A click without a drag measures nothing: no ratio can be made from it.
  if (!(length > 0) || !std::isfinite(length)) {
    ShowMessage("A length must be greater than 0.");
    return;
  }
  TCorrectSetHDlg* dlg = CorrectSetHDlg(FContext.DialogOwner());
  if (dlg->Execute(length) != mrOk) return;
  double r = 0;
  if (!dlg->State().GetRatio(r)) return;  // reported; the scale stays
  // A ratio strictly between 0.5 and 2 corrects the dragged axis and leaves the other at 1. Beyond
  // that it is taken as a change of the whole scale: 1.02 gives 1.02 and 1, while 2.5 is applied
  // to both axes.
  const double other = (r >= 2.0 || r <= 0.5) ? r : 1.0;
  if (!FContext.ImageTables()) return;
  const int changed = horizontal ? FContext.ImageTables()->SetUnitScale(float(r), float(other))
                                 : FContext.ImageTables()->SetUnitScale(float(other), float(r));
  // The picture is restored only if the tables report a change.
  if (changed) FContext.RestoreImage();
}

// ---- mouse on the overview ----------------------------------------------------------------

void TStillTools::MouseDown1(int button, unsigned /*shift*/, int x, int y) {
  if (button != mbLeft || !View() || !FContext.OverviewView()) return;
  const mTRect r = View()->GetRange();
  const TPoint a = FContext.OverviewView()->T2DToScr(TPoint2D(r.left, r.top));
  const TPoint b = FContext.OverviewView()->T2DToScr(TPoint2D(r.right, r.bottom));
  // The frame gets the size that the measuring view's present range has on the overview, and
  // MouseMove1 moves it without resizing. The pointer holds its top left corner.
  FBandW = std::abs(b.x - a.x) + 1;
  FBandH = std::abs(b.y - a.y) + 1;
  FBandStartX = FBandX = x, FBandStartY = FBandY = y;
  if (!FBandOpen) {
    FBandOpen = true;
    FContext.OverviewView()->ShowDoc();
    FContext.OverviewView()->DrawRect(x, y, FBandW, FBandH, true);
  }
}

void TStillTools::MouseMove1(unsigned /*shift*/, int x, int y) {
  if (!FBandOpen || !FContext.OverviewView()) return;
  FContext.OverviewView()->RestoreRect();
  FBandX = x, FBandY = y;
  FContext.OverviewView()->DrawRect(x, y, FBandW, FBandH, true);
}

void TStillTools::MouseUp1(int button, unsigned /*shift*/, int x, int y) {
  if (button != mbLeft || !FBandOpen) return;
  FBandOpen = false;
  if (!FContext.OverviewView() || !View()) return;
  FContext.OverviewView()->RestoreRect();
  const TPoint2D w1 = FContext.OverviewView()->TScrTo2D(TPoint(x, y));
  // The far corner is taken from the unchanged frame size, so releasing moves the measuring view's
  // range rather than choosing a new size for it.
  const TPoint2D w2 = FContext.OverviewView()->TScrTo2D(TPoint(x + FBandW - 1, y + FBandH - 1));
  FContext.SetWorld(w1.x, w1.y, w2.x, w2.y, View()->Width(), View()->Height());
}
