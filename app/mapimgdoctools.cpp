/*
 * Builds the five tool objects of a measuring controller and forwards the controller's calls to
 * them. MakeTools has to run before the forwarding methods are used, because they dereference the
 * tool pointers without a check and the constructor leaves these null. After that, image settings
 * go to the finder, picture work and mouse events to the still tools, video work to the live
 * tools, and calibration and replay calls to their own objects. One path runs the other way: a
 * click reported by the live tools enters the calibration through a callback.
 */
#include "app/mapimgdoctools.h"

#include "app/autocalib.h"
#include "app/livetools.h"
#include "app/stilltools.h"
#include "platform/events/events.h"

// Defined here and not in the header, since the header knows most of the tool classes by forward
// declaration alone and unique_ptr needs the complete types to destroy them.
TMapImgDocTools::TMapImgDocTools() = default;
// The tools go in the reverse order of their declaration, the player first and the finder last, so
// none outlives a tool it was built on.
TMapImgDocTools::~TMapImgDocTools() = default;

// Call it once: a second call would replace the finder first, while the older tools built on it
// still exist.
void TMapImgDocTools::MakeTools(TDocToolContext& context, TMacroHost& host) {
  FFinder = std::make_unique<TImageFinder>(context, *this);
  FStill = std::make_unique<TStillTools>(context, *FFinder);
  FLive = std::make_unique<TLiveTools>(context, *FFinder);
  FCalibration = std::make_unique<TAutoCalibration>(context, *FLive, ImgAutoCorrectPointNo);
  // The lambda looks up FCalibration when the click comes and drops the result of ICorrectAuto. It
  // is set after the calibration exists, so a click can't meet a null pointer.
  FLive->OnCalibrationClick = [this](int x, int y) { FCalibration->ICorrectAuto(x, y); };
  FPlayer = std::make_unique<TMacroPlayer>(host, *this, *FStill, *FLive);
}

// ---- image settings -------------------------------------------------------------------------

int TMapImgDocTools::GetThreshold() { return FFinder->GetThreshold(); }
void TMapImgDocTools::SetThreshold(int v) { FFinder->SetThreshold(v); }
void TMapImgDocTools::SetImgAutoThreshold(int kind) { FFinder->SetImgAutoThreshold(kind); }
// SetImgDilate and SetImgErode end here too, each with the other value unchanged: with ImgErode at
// 1, SetImgDilate(3) arrives as (3, 1).
void TMapImgDocTools::SetImgDilateErode(int dilate, int erode) { FFinder->SetImgDilateErode(dilate, erode); }
void TMapImgDocTools::SetImgInverse(bool on) { FFinder->SetImgInverse(on); }
void TMapImgDocTools::SetImgSample(int n) {
  // The new sample number must be stored before the objects are redrawn, or the drawing would
  // still follow the old one.
  FFinder->SetImgSample(n);
  FStill->DrawRGBObjects();
}
int TMapImgDocTools::GetImgDataNo() const { return FFinder->GetImgDataNo(); }
const TRGBObjects& TMapImgDocTools::ImageObjects() const { return FFinder->Objects(); }
// A static function of the finder does the work, so this needs no finder object.
int TMapImgDocTools::PushPoints2DXX(TMapArr<TPoint2D>& old, TMapArr<TPoint2D>& added) {
  return TImageFinder::PushPoints2DXX(old, added);
}

// ---- still tools ----------------------------------------------------------------------------

bool TMapImgDocTools::ImgSizeSet(float x1, float y1, float x2, float y2) {
  return FStill->ImgSizeSet(x1, y1, x2, y2);
}
bool TMapImgDocTools::ImgRun() { return FStill->ImgRun(); }
bool TMapImgDocTools::ImgPartInput() { return FStill->ImgPartInput(); }
int TMapImgDocTools::PushRGBObject(TRGBObject& object) { return FStill->PushRGBObject(object); }
int TMapImgDocTools::ICircle(float x1, float y1, float x2, float y2) {
  return FStill->ICircle(x1, y1, x2, y2);
}
int TMapImgDocTools::IArc(float x1, float y1, float x2, float y2) { return FStill->IArc(x1, y1, x2, y2); }
int TMapImgDocTools::IBSpline(float x1, float y1, float x2, float y2) {
  return FStill->IBSpline(x1, y1, x2, y2);
}
int TMapImgDocTools::IBSplinePart(float x1, float y1, float x2, float y2) {
  return FStill->IBSplinePart(x1, y1, x2, y2);
}
int TMapImgDocTools::ILeastLine(float x1, float y1, float x2, float y2) {
  return FStill->ILeastLine(x1, y1, x2, y2);
}
int TMapImgDocTools::ILinePoint(float x1, float y1, float x2, float y2) {
  return FStill->ILinePoint(x1, y1, x2, y2);
}
int TMapImgDocTools::IRectangle(float x1, float y1, float x2, float y2) {
  return FStill->IRectangle(x1, y1, x2, y2);
}
int TMapImgDocTools::IRectangle1(float x1, float y1, float x2, float y2) {
  return FStill->IRectangle1(x1, y1, x2, y2);
}
int TMapImgDocTools::ICircle1(float x1, float y1, float x2, float y2) {
  return FStill->ICircle1(x1, y1, x2, y2);
}
int TMapImgDocTools::IImageCircle(float x, float y) { return FStill->IImageCircle(x, y); }
int TMapImgDocTools::IImageBSpline(float x, float y) { return FStill->IImageBSpline(x, y); }
void TMapImgDocTools::MouseDown(int button, unsigned shift, int x, int y) {
  FStill->MouseDown(button, shift, x, y);
}
void TMapImgDocTools::MouseMove(unsigned shift, int x, int y) { FStill->MouseMove(shift, x, y); }
void TMapImgDocTools::MouseUp(int button, unsigned shift, int x, int y) {
  FStill->MouseUp(button, shift, x, y);
}
// The handlers ending in 1 are a second mouse path with its own functions in the still tools; keep
// down, move and up of one path together.
void TMapImgDocTools::MouseDown1(int button, unsigned shift, int x, int y) {
  FStill->MouseDown1(button, shift, x, y);
}
void TMapImgDocTools::MouseMove1(unsigned shift, int x, int y) { FStill->MouseMove1(shift, x, y); }
void TMapImgDocTools::MouseUp1(int button, unsigned shift, int x, int y) {
  FStill->MouseUp1(button, shift, x, y);
}

// ---- live tools -----------------------------------------------------------------------------

std::optional<TBmp24> TMapImgDocTools::VideoGrab() { return FLive->VideoGrab(); }
int TMapImgDocTools::VideoXY(int x, int y) { return FLive->VideoXY(x, y); }
int TMapImgDocTools::VideoRect(int x1, int y1, int x2, int y2) { return FLive->VideoRect(x1, y1, x2, y2); }
void TMapImgDocTools::ClearVideoMask(int hand) { FLive->ClearVideoMask(hand); }
int TMapImgDocTools::DrawSolidToVideo() { return FLive->DrawSolidToVideo(); }
bool TMapImgDocTools::VideoBandOpen() const { return FLive->VideoBandOpen(); }
const TRect& TMapImgDocTools::VideoToolRect() const { return FLive->VideoToolRect(); }
bool TMapImgDocTools::VideoToolVisible() const { return FLive->VideoToolVisible(); }

// ---- calibrations ---------------------------------------------------------------------------

int TMapImgDocTools::CorrectVideo() { return FCalibration->CorrectVideo(); }
int TMapImgDocTools::CorrectVideoCircle() { return FCalibration->CorrectVideoCircle(); }
// Same entry as the click callback set in MakeTools, so typed and clicked points take one route.
int TMapImgDocTools::ICorrectAuto(int x, int y) { return FCalibration->ICorrectAuto(x, y); }
int TMapImgDocTools::ICorrectAutoCount() { return FCalibration->ICorrectAutoCount(); }
int TMapImgDocTools::ICorrectAutoCancel() { return FCalibration->ICorrectAutoCancel(); }
const std::string& TMapImgDocTools::LastCalibrationError() const { return FCalibration->LastError(); }
// The reference is not const: a caller changes the calibration's own table through it.
TTabPoses& TMapImgDocTools::CalibrationPositions() { return FCalibration->Positions(); }

// ---- macro replay ---------------------------------------------------------------------------

int TMapImgDocTools::StartRun(bool cycle) { return FPlayer->StartRun(cycle); }
int TMapImgDocTools::StopRun() { return FPlayer->StopRun(); }
int TMapImgDocTools::TimerRun() { return FPlayer->TimerRun(); }
// The pointer is passed on unchecked; what null means is decided by the player.
bool TMapImgDocTools::RunPrgCode(TPrgCode* code) { return FPlayer->RunPrgCode(code); }
bool TMapImgDocTools::GetIsCycleRun() const { return FPlayer->GetIsCycleRun(); }
void TMapImgDocTools::SetIsCycleRun(bool cycle) { FPlayer->SetIsCycleRun(cycle); }
// Replay errors are kept apart from calibration errors, which LastCalibrationError returns.
const std::string& TMapImgDocTools::LastRunError() const { return FPlayer->LastRunError(); }
TTimer* TMapImgDocTools::ReplayTimer() const { return FPlayer->Timer(); }
