/*
 * Measures on the live video. A click or a dragged band stops the preview, grabs a frame and lets
 * the shared finder look for objects in it; their points are marked on the mask, converted to
 * world coordinates and queued as input. The mask is a bitmap of the video's size that is drawn on
 * here and then handed to the video link, while the band has a small picture of its own. The
 * finder's object list links the steps: it is filled by the search, read by the drawing and
 * emptied once queued. While a program is recorded, each measurement also adds its steps to it.
 */
#include "app/livetools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/doctoolcontext.h"
#include "app/imagefinder.h"
#include "app/mapimgdoclinks.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/solid.h"
#include "geometry/document/program.h"
#include "geometry/document/solidobj.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "imaging/masktools.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/picture.h"

const char* const kGrabErrorText = "Error Grab Image !";

namespace {
// A mouse event with one of these keys held is ignored by all three handlers.
constexpr unsigned kModifierKeys = ssShift | ssAlt | ssCtrl;
}  // namespace

TLiveTools::TLiveTools(TDocToolContext& context, TImageFinder& finder) : FContext(context), FFinder(finder) {}

TLiveTools::~TLiveTools() = default;

// ---- video mask -----------------------------------------------------------------------------

void TLiveTools::CheckVideoMask() {
  // The mask, the band picture and its tool are made together, so a mask that exists means the
  // other two do as well.
  if (!FVideoMask) {
    FVideoMask = std::make_unique<TImage>();
    FVideoToolPicture = std::make_unique<TImage>();
    FVideoToolVisible = false;
    if (FContext.InputMethod() == imImageLinePoint)
      FVideoMaskTool = std::make_unique<TMRectanglePoint>(FVideoToolPicture.get());
    else
      FVideoMaskTool = std::make_unique<TMRectangle>(FVideoToolPicture.get());
  }
  TVideoLink* video = FContext.Video();
  const int w = video ? video->VideoWidth() : 0, h = video ? video->VideoHeight() : 0;
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  // An unchanged size keeps what is drawn on the mask. While the video reports no size the bitmap
  // may stay empty, which is why the drawing methods test for that.
  if (w > 0 && h > 0 && (bitmap->Width() != w || bitmap->Height() != h)) {
    bitmap->SetSize(w, h);
    TCanvas* c = bitmap->Canvas();
    c->Brush->Color = clWhite;
    c->Brush->Style = bsSolid;
    c->FillRect(TRect(0, 0, w, h));
  }
}

void TLiveTools::PassVideoMask() {
  // Drawing alone changes only the bitmap held here; each drawing method ends with this call to
  // hand it to the video.
  if (TVideoLink* video = FContext.Video(); video && FVideoMask)
    video->SetVideoMaskBitmap(FVideoMask->Picture()->Bitmap());
}

TCanvas* TLiveTools::MaskCanvas() {
  TBitmap* mask = FVideoMask ? FVideoMask->Picture()->Bitmap() : nullptr;
  return mask && !mask->Empty() ? mask->Canvas() : nullptr;
}

void TLiveTools::ClearVideoMask(int hand) {
  if (!FContext.Video()) return;
  CheckVideoMask();
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  if (!bitmap->Empty()) {
    TCanvas* c = bitmap->Canvas();
    c->Brush->Color = clWhite;
    c->Brush->Style = bsSolid;
    c->FillRect(TRect(0, 0, bitmap->Width(), bitmap->Height()));
  }
  // With hand 0 the caller goes on drawing and passes the mask itself, as DrawSolidToVideo does,
  // so no blank mask is handed over in between.
  if (hand) PassVideoMask();
}

void TLiveTools::VideoAppendDraw(TSolid* feature) {
  TImgTabVcl* videoTabs = FContext.VideoTables();
  // Adds to what the mask already shows, and unlike DrawSolidToVideo it does not make a missing
  // mask.
  if (!feature || !FContext.ImageTables() || !videoTabs || !FVideoMask) return;
  TImgTab* table = videoTabs->GetImgTabs().Table(0);
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  if (!table || bitmap->Empty()) return;
  TWorldCanvas canvas(bitmap->Canvas(), table);
  feature->Draw(&canvas);
  PassVideoMask();
}

int TLiveTools::DrawSolidToVideo() {
  TSolidObjVcl* objects = FContext.Objects();
  TImgTabVcl* tabs = FContext.ImageTables();
  if (!objects || !tabs || !FContext.Video()) return 0;
  CheckVideoMask();
  ClearVideoMask(0);
  TImgTab* table = tabs->GetImgTabs().Table(0);
  TBitmap* bitmap = FVideoMask->Picture()->Bitmap();
  if (!table || bitmap->Empty()) return 0;
  TWorldCanvas canvas(bitmap->Canvas(), table);
  objects->GetObj()->Draw(&canvas);
  PassVideoMask();
  return 1;
}

void TLiveTools::VideoDrawRGBObjects() {
  const TRGBObjects& objects = FFinder.Objects();
  TCanvas* c = objects.GetCount() > 0 ? MaskCanvas() : nullptr;
  if (!c) return;
  c->Pen->Color = clRed;
  // Hollow circles leave the picture under the marks visible; the solid brush is put back
  // afterwards because the canvas is shared.
  c->Brush->Style = bsClear;
  for (int i = 0; i < objects.GetCount(); ++i) {
    const TRGBObject& object = objects.At(i);
    const int n = object.GetCount();
    const int s = FFinder.SampleStep(n, 3);
    // s is the number of points skipped between two marks: with s = 2 the points 0, 3, 6 and so on
    // are drawn.
    for (int k = 0; k < n; k += s + 1) {
      const TRGBPoint& p = object.At(k);
      c->Ellipse(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
    }
  }
  c->Brush->Style = bsSolid;
  PassVideoMask();
}

// ---- video band ---------------------------------------------------------------------------

void TLiveTools::VideoDrawRect(int x1, int y1, int x2, int y2) {
  if (!FVideoToolPicture) return;
  FVideoToolVisible = true;
  // Both end pixels belong to the band: x from 10 to 14 gives a width of 5 and a right edge of 15,
  // which is exclusive.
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
  if (FContext.InputMethod() == imImageLinePoint) {
    c->Pen->Color = clRed;
    // Relative to the picture's corner but in the order of the drag, so the line keeps its slope
    // whichever way the mouse went.
    c->MoveTo(x1 - left, y1 - top);
    c->LineTo(x2 - left, y2 - top);
  }
  FVideoToolPicture->Refresh();
}

// ---- video mouse --------------------------------------------------------------------------

void TLiveTools::VideoMouseDown(int, unsigned shift, int x, int y) {
  if (shift & kModifierKeys) return;
  TVideoLink* video = FContext.Video();
  if (!video) return;
  CheckVideoMask();
  if (video->GetShowHint()) video->SetShowHint(false);
  const int method = FContext.InputMethod();
  if (method == imAutoCorrect && FContext.Machine()) {
    TMachineLink* machine = FContext.Machine();
    // The preview rests while the machine position is taken, from the readout or else through
    // KeyInShow. The callback comes after that, so it can count on the position having been
    // requested.
    video->SetPreview(false);
    if (machine->IsReadoutEnabled())
      machine->ForceRead();
    else
      machine->KeyInShow();
    if (OnCalibrationClick) OnCalibrationClick(x, y);
    video->SetPreview(true);
    return;
  }
  switch (method) {
    case imPoint:
    case imImageClickCircle:
    case imImagePoint:
    case imImageClickCurve:
      // Stopped before measuring, because VideoGrab then takes the frame of the resting preview.
      video->SetPreview(false);
      VideoXY(x, y);
      video->SetPreview(true);
      return;
    default:
      // Frozen until the release, so the band is drawn on the frame measured.
      video->SetPreview(false);
      ClearVideoMask(1);
      FVideoBandStart = TPoint(x, y);
      FVideoBandEnd = TPoint(x + 1, y + 1);
      FVideoBandOpen = true;
      // The band opens 2 x 2 pixels large, so it is visible before the first move.
      VideoDrawRect(x, y, x + 1, y + 1);
      return;
  }
}

void TLiveTools::VideoMouseMove(unsigned shift, int x, int y) {
  if (shift & kModifierKeys) return;
  if (!FVideoBandOpen || FContext.InputMethod() == imDrag) return;
  FVideoBandEnd = TPoint(x, y);
  // Drawn anew from the fixed start corner each time; nothing is measured until the release.
  VideoDrawRect(FVideoBandStart.x, FVideoBandStart.y, x, y);
}

void TLiveTools::VideoMouseUp(int, unsigned shift, int x, int y) {
  if (shift & kModifierKeys) return;
  if (!FVideoBandOpen) return;
  // Closed before measuring, so a mouse move handled while VideoRect runs does not draw the band
  // again.
  FVideoBandOpen = false;
  VideoRestoreRect();
  FVideoBandEnd = TPoint(x, y);
  // Without the video table nothing is measured, but the band closes and
  // the video runs again rather than staying frozen.
  if (FContext.VideoTables()) VideoRect(FVideoBandStart.x, FVideoBandStart.y, x, y);
  // Only after VideoRect, which has to find the preview still stopped to measure the frame the
  // operator drew on.
  if (TVideoLink* video = FContext.Video()) video->SetPreview(true);
}

// ---- grabbing and measuring -----------------------------------------------------------------

std::optional<TBmp24> TLiveTools::VideoGrab() {
  TVideoLink* video = FContext.Video();
  if (!video) return std::nullopt;
  HBITMAP frame = nullptr;
  bool owned = false;
  // A stopped preview gives the frame it is holding, and that handle stays with the video.
  // Otherwise, or when it has none, a new frame is grabbed and belongs to this method.
  if (!video->GetPreview()) frame = video->GrabBitmapPreview();
  if (!frame) {
    frame = video->GrabBitmap();
    owned = true;
  }
  if (!frame) return std::nullopt;
  TBmp24 picture;
  const int loaded = picture.LoadBitmapHandle(frame);
  // Released before the result is tested, so a frame that fails to load does not leak.
  if (owned) DeleteObject(frame);
  if (!loaded || picture.GetWidth() < 1 || picture.GetHeight() < 1) return std::nullopt;
  return picture;
}

int TLiveTools::GrabFailed() {
  FLastError = kGrabErrorText;
  // A replay is not held up by a message box; the text stays in FLastError either way. The 0 is
  // the result the callers pass on.
  if (!FContext.Replaying()) Dialogs().ShowMessage(FLastError);
  return 0;
}

void TLiveTools::RecordVideoPosition() {
  TMachineLink* machine = FContext.Machine();
  TVideoLink* video = FContext.Video();
  // Without an enabled readout no position step is written, and the measuring step stands alone.
  if (!machine || !machine->IsReadoutEnabled() || !video) return;
  float x = 0, y = 0, z = 0;
  // Callers run this just before they record their own step, so the position precedes the
  // measurement it belongs to.
  GetWorkpiecePosition(&x, &y, &z);
  FContext.Record(new TPrgCode(pcMachinePos, video->OverlayCentX(), video->OverlayCentY(), x, y, z));
}

int TLiveTools::VideoXY(int x, int y) {
  TImgTabVcl* videoTabs = FContext.VideoTables();
  FLastError.clear();
  // Together with a failed grab this is the only way to a result of 0; a search that finds nothing
  // still gives 1.
  if (!videoTabs) return 0;
  ClearVideoMask(1);
  const int method = FContext.InputMethod();
  switch (method) {
    case imPoint: {
      float wx = 0, wy = 0;
      videoTabs->TScrTo2D(x, y, wx, wy);
      FContext.PushPoint2D(TPoint2D(wx, wy), 1);
      // Set only around the input check, so the point counts as video input for just that call.
      FVideoInput = true;
      FContext.CheckInput(0);
      FVideoInput = false;
      break;
    }
    case imImageClickCircle:
    case imImagePoint:
    case imImageClickCurve: {
      std::optional<TBmp24> frame = VideoGrab();
      if (!frame) return GrabFailed();
      FFinder.SetPreviewSource(*frame);
      if (method == imImageClickCircle)
        FFinder.IImageCircleProcess(&*frame, static_cast<float>(x), static_cast<float>(y));
      else
        FFinder.IImageBSplineProcess(&*frame, static_cast<float>(x), static_cast<float>(y));
      // Has to come before the queueing, which empties the object list.
      VideoDrawRGBObjects();
      VideoRGBPointsInput();
      FContext.ImgProcessed(TotalPoints(FFinder.Objects()));
      break;
    }
    default: break;
  }
  if (FContext.IsRecording()) {
    RecordVideoPosition();
    // The step keeps the clicked pixel and the method, not the world point worked out from them.
    FContext.Record(new TPrgCode(pcVideoXY, static_cast<short>(FContext.InputData()),
                                 static_cast<char>(method), x, y, static_cast<int>(FContext.PartOfKind())));
  }
  return 1;
}

int TLiveTools::VideoRect(int x1, int y1, int x2, int y2) {
  FLastError.clear();
  ClearVideoMask(1);
  std::optional<TBmp24> frame = VideoGrab();
  // A failed grab leaves before the recording, so no step is written for it.
  if (!frame) return GrabFailed();
  const int method = FContext.InputMethod();
  // The line method goes first, whatever PartOfKind says. The search results are not looked at:
  // when nothing is found the list is empty and nothing is queued.
  if (method == imImageLinePoint)
    VideoProcessLine(*frame, x1, y1, x2, y2);
  else if (FContext.PartOfKind() == poPart)
    VideoProcessPart(*frame, x1, y1, x2, y2);
  else
    VideoProcess(*frame, x1, y1, x2, y2);
  FVideoInput = true;
  VideoRGBPointsInput();
  FVideoInput = false;
  if (FContext.IsRecording()) {
    RecordVideoPosition();
    FContext.Record(new TPrgCode(pcVideoRect, static_cast<short>(FContext.InputData()),
                                 static_cast<char>(method), x1, y1, x2, y2,
                                 static_cast<int>(FContext.PartOfKind())));
  }
  return 1;
}

bool TLiveTools::VideoProcessRect(TBmp24& frame, int x1, int y1, int x2, int y2, bool part) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  // Corners (30, 20) and (10, 25) give left 10, top 20, width 21 and height 6, whichever was
  // pressed first.
  const int w = std::abs(x1 - x2) + 1, h = std::abs(y1 - y2) + 1;
  // Emptied before the tests, so an early return cannot leave objects of the previous search to be
  // queued.
  FFinder.ClearObjects();
  if (frame.GetWidth() < 1 || frame.GetHeight() < 1) return false;
  std::unique_ptr<TImgPic> cut(frame.Crop(left, top, w, h));
  if (!cut || cut->GetWidth() < 1 || cut->GetHeight() < 1) return false;
  // The search works in the cut; left and top let it relate its points to the whole frame. The
  // marks are drawn through the callback, so the finder needs no access to the mask.
  return FFinder.FindInCut(*cut, left, top, part, [this] { VideoDrawRGBObjects(); });
}

bool TLiveTools::VideoProcess(TBmp24& frame, int x1, int y1, int x2, int y2) {
  return VideoProcessRect(frame, x1, y1, x2, y2, false);
}

bool TLiveTools::VideoProcessPart(TBmp24& frame, int x1, int y1, int x2, int y2) {
  return VideoProcessRect(frame, x1, y1, x2, y2, true);
}

bool TLiveTools::VideoProcessLine(TBmp24& frame, int x1, int y1, int x2, int y2) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int w = std::abs(x1 - x2) + 1, h = std::abs(y1 - y2) + 1;
  FFinder.ClearObjects();
  if (frame.GetWidth() < 1 || frame.GetHeight() < 1) return false;
  std::unique_ptr<TImgPic> cut(frame.Crop(left, top, w, h));
  if (!cut) return false;
  // The ends move into the cut but keep their order: (30, 20) to (10, 25) becomes (20, 0) to (0,
  // 5).
  return FFinder.FindLineInCut(*cut, x1 - left, y1 - top, x2 - left, y2 - top, left, top,
                               [this] { VideoDrawRGBObjects(); });
}

int TLiveTools::PushVideoRGBObject(TRGBObject& object) {
  TImgTabVcl* videoTabs = FContext.VideoTables();
  // Nothing to add: the caller gets the present length of the queue.
  if (object.GetCount() == 0 || !videoTabs) return GetInputPointCount();
  // The finder asks for points by index, and each is converted from pixel to world coordinates
  // only when asked for.
  return FFinder.QueueObject(object, [&](int k) {
    const TRGBPoint& p = object.At(k);
    float wx = 0, wy = 0;
    videoTabs->TScrTo2D(p.x, p.y, wx, wy);
    return TPoint2D(wx, wy);
  });
}

bool TLiveTools::VideoRGBPointsInput() {
  // Core errors are silent while the points go in; the earlier setting is kept and put back below
  // rather than simply switched on.
  const bool errors = EnableCoreErrors(false);
  TRGBObjects& objects = FFinder.Objects();
  for (int i = 0; i < objects.GetCount(); ++i) {
    const int queued = PushVideoRGBObject(objects.At(i));
    // A whole feature is checked after each object, while for parts the count after the object is
    // reported instead.
    if (FContext.PartOfKind() == poWhole)
      FContext.CheckInput(1);
    else
      FContext.PartsQueued(queued);
  }
  EnableCoreErrors(errors);
  // Without this the next call would queue the same objects again.
  FFinder.ClearObjects();
  return true;
}
