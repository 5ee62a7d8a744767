// The measuring controller's tools on the live video: clicks and bands on
// the video panel measure on a grabbed frame, the video calibration table
// turns its pixels into world points, and results are drawn into the mask
// the live overlay lays over the video. Also the automatic pixel
// calibration from a circular target seen at several machine positions,
// and the grid calibrations of the measuring picture.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/inputdialogs.h"
#include "app/mapimgdoc.h"
#include "core/draw/worldcanvas.h"
#include "core/image/bmp24.h"
#include "geometry/document/program.h"
#include "geometry/document/solidobj.h"
#include "geometry/features/scircle.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/imgvcl.h"
#include "imaging/masktools.h"
#include "imaging/threshold.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/picture.h"

namespace {

// One of these keys held is enough to make the three video mouse handlers return before they touch
// any state.
constexpr unsigned kModifierKeys = ssShift | ssAlt | ssCtrl;

// The raw number of edge points, before ImgSample thins them; OnImgProcess is told this figure.
int TotalPoints(const TRGBObjects& objects) {
  int n = 0;
  for (int i = 0; i < objects.GetCount(); ++i) n += objects.At(i).GetCount();
  return n;
}

// The hint window, only where there is a screen to show it on.
TfmtAngel* Hint(TComponent* owner) {
  // The cast gives null both without an application object and with a plain QCoreApplication, as
  // in a console run, so callers must test the pointer before use.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? fmtAngel(owner) : nullptr;
}

// The hint for n positions with a word at the top left of its picture.
void HintWithText(TComponent* owner, int n, const std::string& text) {
  TfmtAngel* hint = Hint(owner);
  if (!hint) return;
  // ShowHint comes first, and the word is then painted over the picture the hint holds. With a
  // null picture the hint stays up without the word.
  hint->ShowHint(n);
  QImage& picture = hint->State().Picture;
  if (picture.isNull()) return;
  {
    TCanvas canvas(&picture);
    canvas.Brush->Style = bsClear;
    canvas.TextOut(0, 0, text);
  }
  // QPixmap::fromImage makes a converted copy, so painting into the image does not reach the label
  // until a new pixmap is set.
  hint->Image1->setPixmap(QPixmap::fromImage(picture));
}

// "##0.###": at least one integer digit, up to three decimals, no trailing
// zeros; the same text whatever the desktop's locale.
std::string FormatPlain3(double v) {
  char buf[64];
  // The fixed form with 3 decimals is trimmed afterwards: 12.5 gives "12.500" and then "12.5",
  // while 3 gives "3.000", then "3." and at last "3". std::to_chars does not look at the locale,
  // so the separator is a point.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A small negative value rounds to zero but keeps its sign: -0.0004 becomes "-0.000" and is
  // trimmed to "-0". The label should show plain "0".
  if (s == "-0") s = "0";
  return s;
}

// The first edge of each of 50 radial lines from (cx, cy).
void RadialEdges(TImgPic* pic, int cx, int cy, TRGBObject& out) {
  TRGBMesh lines;
  pic->SampleRadialLines(cx, cy, 50, lines);
  CollectLineEdges(lines, out, 40, 0);
}

// Fewer than three points fix no circle. cx and cy are written before the last test, so on false
// they may hold values that are not finite; look at the result before using them.
bool FitCentre(const TRGBObject& edges, float& cx, float& cy) {
  if (edges.GetCount() < 3) return false;
  TSLeastCircle circle(edges.GetCount());
  for (int k = 0; k < edges.GetCount(); ++k)
    circle.Points.Add(TSPoint(static_cast<float>(edges.At(k).x), static_cast<float>(edges.At(k).y), 0));
  if (!circle.FitQuiet().Ok()) return false;
  cx = circle.Centre.x;
  cy = circle.Centre.y;
  return std::isfinite(cx) && std::isfinite(cy);
}

// Points that spread over a plane, not along one line: the smaller spread
// of their covariance is not negligible against the larger.
template <typename Get>
bool SpansPlane(const TTabPoses& poses, Get get) {
  const int n = poses.GetCount();
  // Two points always lie on one line, so at least three positions are needed before the spread is
  // worth computing.
  if (n < 3) return false;
  double mx = 0, my = 0;
  for (int i = 0; i < n; ++i) {
    const TPoint2D p = get(poses.At(i));
    mx += p.x, my += p.y;
  }
  mx /= n, my /= n;
  double sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    const TPoint2D p = get(poses.At(i));
    const double dx = p.x - mx, dy = p.y - my;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  const double trace = sxx + syy;
  // For a 2x2 covariance the determinant is the product of the two spreads and the trace their
  // sum, so the test does not depend on units or on n. (0,0), (10,0), (0,10) give a determinant of
  // 3333 against a limit of 1.8 and pass; (0,0), (5,5), (10,10) give 0 and fail. The trace test
  // catches positions that all coincide.
  return trace > 0 && sxx * syy - sxy * sxy > 1e-4 * trace * trace;
}

}  // namespace

// ---- video mask -----------------------------------------------------------------------------

void TMapImgDocVCL::CheckVideoMask() {
  // The mask, the band's picture and the band tool are made together on first use; code that needs
  // the mask calls this first or returns when FVideoMask is null.
  if (!FVideoMask) {
    FVideoMask = std::make_unique<TImage>();
    FVideoToolPicture = std::make_unique<TImage>();
    FVideoToolVisible = false;
    if (FInputMethod == imImageLinePoint)
      FVideoMaskTool = std::make_unique<TMRectanglePoint>(FVideoToolPicture.get());
    else
      FVideoMaskTool = std::make_unique<TMRectangle>(FVideoToolPicture.get());
  }
  const int w = FVideoVcl ? FVideoVcl->VideoWidth() : 0, h = FVideoVcl ? FVideoVcl->VideoHeight() : 0;
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  // Filled with white only when the frame size changed, so a repeated call keeps what is already
  // drawn. With no video linked the size reads 0 and the bitmap is left as it was.
  if (w > 0 && h > 0 && (bitmap->Width() != w || bitmap->Height() != h)) {
    bitmap->SetSize(w, h);
    TCanvas* c = bitmap->Canvas();
    c->Brush->Color = clWhite;
    c->Brush->Style = bsSolid;
    c->FillRect(TRect(0, 0, w, h));
  }
}

// Drawing into the mask bitmap does not hand it over by itself: a routine that changes the mask
// ends with this call.
void TMapImgDocVCL::PassVideoMask() {
  if (FVideoVcl && FVideoMask) FVideoVcl->SetVideoMaskBitmap(FVideoMask->Picture()->Bitmap());
}

// With hand 0 the wiped mask is not given to the video yet. That is for a caller such as
// DrawSolidToVideo, which draws at once and passes the mask itself, so wipe and drawing arrive as
// one change.
void TMapImgDocVCL::ClearVideoMask(int hand) {
  if (!FVideoVcl) return;
  CheckVideoMask();
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  if (!bitmap->Empty()) {
    TCanvas* c = bitmap->Canvas();
    c->Brush->Color = clWhite;
    c->Brush->Style = bsSolid;
    c->FillRect(TRect(0, 0, bitmap->Width(), bitmap->Height()));
  }
  if (hand) PassVideoMask();
}

// Adds one feature on top of what the mask already shows, where DrawSolidToVideo wipes first. It
// makes no mask of its own: without one, or with an empty bitmap, nothing is drawn.
void TMapImgDocVCL::VideoAppendDraw(TSolid* feature) {
  if (!feature || !FImgTabVcl || !FVideoTabVcl || !FVideoMask) return;
  TImgTab* table = FVideoTabVcl->GetImgTabs().Table(0);
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  if (!table || bitmap->Empty()) return;
  TWorldCanvas canvas(bitmap->Canvas(), table);
  feature->Draw(&canvas);
  PassVideoMask();
}

int TMapImgDocVCL::DrawSolidToVideo() {
  if (!FObjVcl || !FImgTabVcl || !FVideoVcl) return 0;
  CheckVideoMask();
  ClearVideoMask(0);
  TImgTab* table = FImgTabVcl->GetImgTabs().Table(0);
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  if (!table || bitmap->Empty()) return 0;
  TWorldCanvas canvas(bitmap->Canvas(), table);
  FObjVcl->GetObj()->Draw(&canvas);
  PassVideoMask();
  return 1;
}

// The points are already in frame pixels, the crop offset having been added when they were found,
// so they go into the mask without any table.
void TMapImgDocVCL::VideoDrawRGBObjects() {
  if (FRGBObjects.GetCount() == 0 || !FVideoMask) return;
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  if (bitmap->Empty()) return;
  TCanvas* c = bitmap->Canvas();
  c->Pen->Color = clRed;
  c->Brush->Style = bsClear;
  for (int i = 0; i < FRGBObjects.GetCount(); ++i) {
    const TRGBObject& object = FRGBObjects.At(i);
    const int n = object.GetCount();
    // Thinning is eased for short objects. With 7 points and ImgSample 5 the quotient 7/5 is 1, so
    // s drops to 4, 3 and then 2, where 7/2 is 3; the circles then fall on points 0, 3 and 6.
    int s = std::max(1, ImgSample);
    while (n / s < 3 && s > 1) --s;
    for (int k = 0; k < n; k += s + 1) {
      const TRGBPoint& p = object.At(k);
      c->Ellipse(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
    }
  }
  c->Brush->Style = bsSolid;
  PassVideoMask();
}

// ---- video band ---------------------------------------------------------------------------

void TMapImgDocVCL::VideoDrawRect(int x1, int y1, int x2, int y2, int) {
  if (!FVideoToolPicture) return;
  FVideoToolVisible = true;
  // Both corner pixels belong to the band, hence the + 1. A drag from (10,20) to (4,25) is 7 wide
  // and 6 high, and FVideoToolRect becomes (4,20,11,26), its right and bottom one past the last
  // pixel.
  const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  FVideoToolRect = TRect(left, top, left + w, top + h);
  TBitmap* bitmap = FVideoToolPicture->Picture()->Bitmap();
  bitmap->SetSize(w, h);
  TCanvas* c = bitmap->Canvas();
  c->Brush->Color = clWhite;
  c->Brush->Style = bsSolid;
  c->FillRect(TRect(0, 0, w, h));
  c->Brush->Color = clRed;
  c->FrameRect(TRect(0, 0, w, h));
  // The line keeps the drag's own ends, relative to the band's corner, so it runs along the
  // diagonal that was really drawn: for that drag from (6,0) to (0,5).
  if (FInputMethod == imImageLinePoint) {
    c->Pen->Color = clRed;
    c->MoveTo(x1 - left, y1 - top);
    c->LineTo(x2 - left, y2 - top);
  }
  FVideoToolPicture->Refresh();
}

// Only the visible flag drops; the band's picture and rectangle stay as they are until
// VideoDrawRect sets them again.
void TMapImgDocVCL::VideoRestoreRect() { FVideoToolVisible = false; }

// ---- video mouse --------------------------------------------------------------------------

void TMapImgDocVCL::VideoMouseDown(TComponent*, int, unsigned shift, int x, int y) {
  if (shift & kModifierKeys) return;
  if (!FVideoVcl) return;
  CheckVideoMask();
  if (FVideoVcl->GetShowHint()) FVideoVcl->SetShowHint(false);
  if (FInputMethod == imAutoCorrect && FMachineXYZ) {
    // With the preview stopped, VideoGrab first asks for the frozen preview frame, so the target
    // is looked for in the picture that was clicked.
    FVideoVcl->SetPreview(false);
    // ICorrectAuto takes the machine position from the input queue and gives up with -1 when that
    // is empty, so the reading or the key-in has to come before it.
    if (FMachineXYZ->IsReadoutEnabled())
      FMachineXYZ->ForceRead();
    else
      FMachineXYZ->KeyInShow();
    ICorrectAuto(x, y);
    FVideoVcl->SetPreview(true);
    return;
  }
  switch (FInputMethod) {
    case imPoint:
    case imImageClickCircle:
    case imImagePoint:
    case imImageClickCurve:
      // The click methods do their whole work on the press, between stopping and restarting the
      // preview, and open no band; the release that follows finds nothing to do.
      FVideoVcl->SetPreview(false);
      VideoXY(x, y);
      FVideoVcl->SetPreview(true);
      return;
    default:
      // Frozen until the release, so the band is drawn on the frame measured.
      FVideoVcl->SetPreview(false);
      // The old marks are wiped and the empty mask handed over now, so they do not show beneath
      // the new band.
      ClearVideoMask(1);
      FVideoBandStart = TPoint(x, y);
      FVideoBandEnd = TPoint(x + 1, y + 1);
      FVideoBandOpen = true;
      VideoDrawRect(x, y, x + 1, y + 1);
      return;
  }
}

void TMapImgDocVCL::VideoMouseMove(TComponent*, unsigned shift, int x, int y) {
  if (shift & kModifierKeys) return;
  if (!FVideoBandOpen || FInputMethod == imDrag) return;
  FVideoBandEnd = TPoint(x, y);
  VideoDrawRect(FVideoBandStart.x, FVideoBandStart.y, x, y);
}

void TMapImgDocVCL::VideoMouseUp(TComponent*, int, unsigned shift, int x, int y) {
  if (shift & kModifierKeys) return;
  // A release without an open band belongs to a click method, which finished on the press.
  if (!FVideoBandOpen) return;
  FVideoBandOpen = false;
  VideoRestoreRect();
  FVideoBandEnd = TPoint(x, y);
  // Without the video table nothing is measured, but the band closes and
  // the video runs again rather than staying frozen.
  if (FVideoTabVcl) VideoRect(FVideoBandStart.x, FVideoBandStart.y, x, y);
  if (FVideoVcl) FVideoVcl->SetPreview(true);
}

// ---- grabbing and measuring -----------------------------------------------------------------

bool TMapImgDocVCL::VideoGrab() {
  // Counts attempts, failed ones included; FVideoGrabbed tells whether the latest one succeeded.
  ++FVideoGrabs;
  FVideoGrabbed = false;
  if (!FVideoVcl) return false;
  HBITMAP frame = nullptr;
  // Says who frees the handle. A bitmap from GrabBitmapPreview stays with the video link, while
  // one from GrabBitmap is ours and is deleted below once its pixels have been read, also when the
  // load failed.
  bool owned = false;
  if (!FVideoVcl->GetPreview()) frame = FVideoVcl->GrabBitmapPreview();
  if (!frame) {
    frame = FVideoVcl->GrabBitmap();
    owned = true;
  }
  if (!frame) return false;
  TBmp24 picture;
  const int loaded = picture.LoadBitmapHandle(frame);
  if (owned) DeleteObject(frame);
  if (!loaded || picture.GetWidth() < 1 || picture.GetHeight() < 1) return false;
  // FGrabbed is replaced only after the frame was loaded and found not empty.
  FGrabbed = std::move(picture);
  FVideoGrabbed = true;
  return true;
}

// Called just before the step of the measurement itself is recorded, so in the program the machine
// position and overlay centre precede the click or band they belong to. Without an enabled readout
// no position step is written.
void TMapImgDocVCL::RecordVideoPosition() {
  if (!FMachineXYZ || !FMachineXYZ->IsReadoutEnabled() || !FVideoVcl) return;
  float x = 0, y = 0, z = 0;
  GetWorkpiecePosition(&x, &y, &z);
  Record(new TPrgCode(pcMachinePos, FVideoVcl->OverlayCentX(), FVideoVcl->OverlayCentY(), x, y, z));
}

int TMapImgDocVCL::VideoXY(int x, int y) {
  if (!FVideoTabVcl) return 0;
  ClearVideoMask(1);
  switch (FInputMethod) {
    case imPoint: {
      float wx = 0, wy = 0;
      // The click is in video pixels; the video table turns it into the world point that goes into
      // the queue.
      FVideoTabVcl->TScrTo2D(x, y, wx, wy);
      PushPoint2D(TPoint2D(wx, wy), 1);
      VideoInput = true;
      CheckInput(0);
      VideoInput = false;
      break;
    }
    case imImageClickCircle:
    case imImagePoint:
    case imImageClickCurve:
      VideoGrab();
      if (FInputMethod == imImageClickCircle)
        IImageCircleProcess(&FGrabbed, static_cast<float>(x), static_cast<float>(y));
      else
        IImageBSplineProcess(&FGrabbed, static_cast<float>(x), static_cast<float>(y));
      VideoDrawRGBObjects();
      VideoRGBPointsInput();
      if (OnImgProcess) OnImgProcess(this, TotalPoints(FRGBObjects));
      break;
    default:
      break;
  }
  if (GetIsRecording()) {
    RecordVideoPosition();
    Record(new TPrgCode(pcVideoXY, static_cast<short>(FInputData), static_cast<char>(FInputMethod), x, y,
                        static_cast<int>(FPartOfKind)));
  }
  return 1;
}

int TMapImgDocVCL::VideoRect(int x1, int y1, int x2, int y2) {
  ClearVideoMask(1);
  VideoGrab();
  // The line tool is tested before the part setting, so it works the same way in both modes.
  if (FInputMethod == imImageLinePoint)
    VideoProcessLine(x1, y1, x2, y2);
  else if (FPartOfKind == poPart)
    VideoProcessPart(x1, y1, x2, y2);
  else
    VideoProcess(x1, y1, x2, y2);
  VideoInput = true;
  VideoRGBPointsInput();
  VideoInput = false;
  if (GetIsRecording()) {
    RecordVideoPosition();
    Record(new TPrgCode(pcVideoRect, static_cast<short>(FInputData), static_cast<char>(FInputMethod), x1, y1, x2,
                        y2, static_cast<int>(FPartOfKind)));
  }
  return 1;
}

bool TMapImgDocVCL::VideoProcessRect(int x1, int y1, int x2, int y2, bool part) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int w = std::abs(x1 - x2) + 1, h = std::abs(y1 - y2) + 1;
  if (FGrabbed.GetWidth() < 1 || FGrabbed.GetHeight() < 1) return false;
  std::unique_ptr<TImgPic> cut(FGrabbed.Crop(left, top, w, h));
  auto* cut24 = dynamic_cast<TBmp24*>(cut.get());
  if (!cut24 || cut24->GetWidth() < 1 || cut24->GetHeight() < 1) return false;
  // From here FGrabbed is the cut alone, so the threshold preview shows the measured area. The
  // copy must be taken before FindCutObjects, which binarises the cut in place.
  FGrabbed = *cut24;
  FindCutObjects(cut.get(), left, top, part);
  cut.reset();
  VideoDrawRGBObjects();
  if (OnImgProcess) OnImgProcess(this, TotalPoints(FRGBObjects));
  // The count is taken after division by ImgSample: 12 points with ImgSample 5 count as 2, which
  // is too few, though the objects stay in the list.
  return GetImgDataNo() >= 3;
}

bool TMapImgDocVCL::VideoProcess(int x1, int y1, int x2, int y2) {
  return VideoProcessRect(x1, y1, x2, y2, false);
}

bool TMapImgDocVCL::VideoProcessPart(int x1, int y1, int x2, int y2) {
  return VideoProcessRect(x1, y1, x2, y2, true);
}

bool TMapImgDocVCL::VideoProcessLine(int x1, int y1, int x2, int y2) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int w = std::abs(x1 - x2) + 1, h = std::abs(y1 - y2) + 1;
  if (FGrabbed.GetWidth() < 1 || FGrabbed.GetHeight() < 1) return false;
  std::unique_ptr<TImgPic> cut(FGrabbed.Crop(left, top, w, h));
  if (!cut) return false;
  // The line's ends are made relative to the cut, and left and top go along so that the edge found
  // is moved back to frame pixels.
  if (!FindLineEdgePoint(cut.get(), x1 - left, y1 - top, x2 - left, y2 - top, left, top)) return false;
  cut.reset();
  VideoDrawRGBObjects();
  if (OnImgProcess) OnImgProcess(this, TotalPoints(FRGBObjects));
  return GetImgDataNo() > 0;
}

int TMapImgDocVCL::PushVideoRGBObject(TRGBObject& object) {
  const int n = object.GetCount();
  if (n == 0 || !FVideoTabVcl) return GetInputPointCount();
  // The step shrinks until at least three points remain, if the object has that many: 7 points
  // with ImgSample 5 end at s = 2 and m = 3, taking points 0, 2 and 4. The last index, (m - 1) *
  // s, is always below n.
  int s = std::max(1, ImgSample);
  while (n / s <= 2 && s > 1) --s;
  const int m = n / s;
  TMapArr<TPoint2D> added(std::max(1, m), 0, std::max(1, m), false);
  for (int k = 0; k < m; ++k) {
    const TRGBPoint& p = object.At(k * s);
    float wx = 0, wy = 0;
    FVideoTabVcl->TScrTo2D(p.x, p.y, wx, wy);
    added.Add(TPoint2D(wx, wy));
  }
  if (FPartOfKind == poPart && GetInputPointCount() > 0 && m > 0) {
    const int queued = GetInputPointCount();
    TMapArr<TPoint2D> old(queued, 0, queued, true);
    // The queue must be empty before PushPoints2DXX, which pushes both runs back joined at their
    // nearest ends. It can turn either run round, so the order in which the points are popped here
    // does not matter.
    for (int k = 0; k < queued; ++k) old.At(k) = PopPoint2D();
    return PushPoints2DXX(old, added);
  }
  for (int k = 0; k < m; ++k) PushPoint2D(added.At(k), 1);
  return GetInputPointCount();
}

bool TMapImgDocVCL::VideoRGBPointsInput() {
  // Core error reports are off while the objects are queued and checked, and the earlier setting
  // is put back afterwards, not simply switched on.
  const bool errors = EnableCoreErrors(false);
  for (int i = 0; i < FRGBObjects.GetCount(); ++i) {
    const int queued = PushVideoRGBObject(FRGBObjects.At(i));
    // In whole mode the queue is forced after each object, before the next one is pushed. In part
    // mode the points go on gathering and only the new count is announced.
    if (FPartOfKind == poWhole)
      CheckInput(1);
    else if (OnBnkPoint)
      OnBnkPoint(this, queued, 0);
  }
  EnableCoreErrors(errors);
  FRGBObjects.Clear();
  return true;
}

// ---- automatic pixel calibration ------------------------------------------------------------

int TMapImgDocVCL::ICorrectAuto(int x, int y) {
  if (GetInputPointCount() == 0) return -1;
  // The loop below empties the queue, so the last point popped is the machine position used and
  // nothing is left over for the next click.
  float mx = 0, my = 0, mz = 0;
  while (GetInputPointCount() > 0) PopInputPoint(&mx, &my, &mz);
  FCalibrationError.clear();
  if (TfmtAngel* hint = Hint(this)) hint->ShowHintWait();
  const int held = FTabPoses.GetCount();
  // A failed grab or a missed target adds nothing to FTabPoses, so the positions already held stay
  // valid and the same one can be tried again.
  if (!VideoGrab()) {
    FCalibrationError = "Grab Error!";
    HintWithText(this, held, FCalibrationError);
    return -1;
  }
  // A target whose second look finds too few edges, or whose points fit no
  // circle, is not found: its centre would be a guess that spoils the table.
  const int w = FGrabbed.GetWidth(), h = FGrabbed.GetHeight();
  std::unique_ptr<TImgPic> copy(FGrabbed.Clone());
  TRGBObject edges;
  RadialEdges(copy.get(), x, y, edges);
  float cx = 0, cy = 0;
  // The first fit starts from the click, which may lie well off the middle; the second samples
  // from the centre just fitted and gives the value that is kept. It must also lie inside the
  // frame.
  bool found = FitCentre(edges, cx, cy);
  if (found) {
    edges.Clear();
    RadialEdges(copy.get(), static_cast<int>(cx), static_cast<int>(cy), edges);
    found = FitCentre(edges, cx, cy) && cx >= 0 && cy >= 0 && cx < w && cy < h;
  }
  if (!found) {
    FCalibrationError = "Change Threshold !";
    HintWithText(this, held, FCalibrationError);
    return -1;
  }
  // The world point is the negated machine position: a reading of (12.5, -3) is stored as (-12.5,
  // 3), paired with the target's centre in frame pixels.
  FTabPoses.Add(TTabPos(-mx, -my, cx, cy));
  DrawCalibrationLabels();
  // Read before the fit, because ICorrectAutoCount ends by clearing FTabPoses; the caller still
  // gets the count reached.
  const int n = FTabPoses.GetCount();
  if (n == ImgAutoCorrectPointNo) {
    ICorrectAutoCount();
    if (TfmtAngel* hint = Hint(this)) hint->hide();
  } else if (TfmtAngel* hint = Hint(this)) {
    hint->ShowHint(n);
  }
  return n;
}

void TMapImgDocVCL::DrawCalibrationLabels() {
  CheckVideoMask();
  TCanvas* panel = FVideoVcl ? FVideoVcl->PanelCanvas() : nullptr;
  TBitmap* mask = FVideoMask ? FVideoMask->Picture()->Bitmap() : nullptr;
  TCanvas* maskCanvas = mask && !mask->Empty() ? mask->Canvas() : nullptr;
  for (int i = 0; i < FTabPoses.GetCount(); ++i) {
    const TTabPos& p = FTabPoses.At(i);
    // Shows the stored world point, so the signs are those after the negation, for example
    // "(-12.5,3)".
    const std::string label = "(" + FormatPlain3(p.World.x) + "," + FormatPlain3(p.World.y) + ")";
    const int px = static_cast<int>(p.Pixel.x), py = static_cast<int>(p.Pixel.y);
    if (panel) {
      panel->Font->Color = clRed;
      panel->Brush->Style = bsClear;
      panel->TextOut(px, py, label);
      panel->Pen->Color = clRed;
      panel->Ellipse(px - 2, py - 2, px + 2, py + 2);
      panel->Brush->Style = bsSolid;
    }
    if (maskCanvas) {
      maskCanvas->Font->Color = clWhite;
      maskCanvas->Brush->Color = clBlue;
      // In the mask the text gets a filled blue ground, while on the panel above the brush is
      // clear and the picture shows through.
      maskCanvas->Brush->Style = bsSolid;
      maskCanvas->TextOut(px, py, label);
      maskCanvas->Pen->Color = clRed;
      maskCanvas->Brush->Color = clRed;
      maskCanvas->Ellipse(px - 2, py - 2, px + 2, py + 2);
    }
  }
  PassVideoMask();
}

// Both sides of the pairs are tested: a fit needs spread in the machine positions and in the
// pixels, and either one may collapse to a line on its own.
bool TMapImgDocVCL::CalibrationSpansBothAxes() const {
  return SpansPlane(FTabPoses, [](const TTabPos& p) { return p.World; }) &&
         SpansPlane(FTabPoses, [](const TTabPos& p) { return p.Pixel; });
}

void TMapImgDocVCL::EndAutoCorrect() {
  FTabPoses.Clear();
  int previous = FPreviousMethod;
  // If the previous method was also the calibration, going back to it would not leave the mode, so
  // point input is taken instead.
  if (previous == imAutoCorrect) previous = imPoint;
  if (FInputMethod == imAutoCorrect) SetInputMethod(previous);
  ClearVideoMask(1);
}

// Returns 1 whatever the outcome. A failed fit is told through FCalibrationError, which stays
// until the next ICorrectAuto clears it, and through the message box.
int TMapImgDocVCL::ICorrectAutoCount() {
  if (TfmtAngel* hint = Hint(this)) hint->ShowHintFinish();
  // Positions along one line (or one point) leave one direction of the
  // picture without scale: no table is fitted from them.
  if (!CalibrationSpansBothAxes()) {
    FCalibrationError =
        "The calibration positions must spread in both X and Y (not all on one line); the tables are unchanged.";
    Dialogs().ShowMessage(FCalibrationError);
  } else if (FImgTabVcl) {
    if (FImgTabVcl->CountTable(FTabPoses))
      RestoreImage();
    else {
      FCalibrationError = "The calibration could not be fitted from these positions; the tables are unchanged.";
      Dialogs().ShowMessage(FCalibrationError);
    }
  }
  // The mode ends after a failure too: the positions are dropped, and a new attempt starts from an
  // empty list.
  EndAutoCorrect();
  return 1;
}

int TMapImgDocVCL::ICorrectAutoCancel() {
  EndAutoCorrect();
  return 1;
}

// ---- grid calibration on the measuring picture --------------------------------------------

int TMapImgDocVCL::CorrectVideo() {
  TGridUnitDlg* dlg = GridUnitDlg(this);
  if (dlg->Execute() != mrOk) return 0;
  double size = 0;
  // A cancelled dialog or a grid unit that cannot be read ends here with 0, before any table is
  // touched.
  if (!dlg->State().GetGridUnit(size)) return 0;
  if (!FImgTabVcl || !FIMEAVcl) return 0;
  FImgTabVcl->CountTable(static_cast<float>(size), FIMEAVcl, 1);
  return RestoreImage();
}

// The same steps and early exits as CorrectVideo; only the fit differs, done by CountTableCircle.
int TMapImgDocVCL::CorrectVideoCircle() {
  TGridUnitDlg* dlg = GridUnitDlg(this);
  if (dlg->Execute() != mrOk) return 0;
  double size = 0;
  if (!dlg->State().GetGridUnit(size)) return 0;
  if (!FImgTabVcl || !FIMEAVcl) return 0;
  FImgTabVcl->CountTableCircle(static_cast<float>(size), FIMEAVcl, 1);
  return RestoreImage();
}
