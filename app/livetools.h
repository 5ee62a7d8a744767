#pragma once
// TLiveTools: the measuring controller's tools on the live video. Clicks
// and bands on the video panel grab a frame, find image objects in it
// (through the shared finder), turn its pixels into world points through
// the video calibration tables and queue them; results are drawn into the
// mask that the live overlay lays over the video. A grab hands its frame to
// the step that asked for it, so nothing is ever measured on an older one.
// Its state: the mask, the band picture and the band, and whether finished
// features are drawn into the mask.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/image/bmp24.h"
#include "core/image/pointlist.h"
#include "platform/raster/types.h"

class TBitmap;
class TCanvas;
class TDocToolContext;
class TImage;
class TImageFinder;
class TMTool;
class TSolid;

// What a failed grab tells the operator.
extern const char* const kGrabErrorText;

class TLiveTools {
 public:
  TLiveTools(TDocToolContext& context, TImageFinder& finder);
  ~TLiveTools();

  // ---- the mask over the video
  void CheckVideoMask();
  void ClearVideoMask(int hand);
  // Hands the mask to the live overlay.
  void PassVideoMask();
  // The mask's canvas, none before it was made or while the video has no size.
  TCanvas* MaskCanvas();
  void VideoAppendDraw(TSolid* feature);
  int DrawSolidToVideo();
  void VideoDrawRGBObjects();
  TImage* VideoMask() const { return FVideoMask.get(); }

  // ---- the band over the video
  void VideoDrawRect(int x1, int y1, int x2, int y2);
  void VideoRestoreRect() { FVideoToolVisible = false; }
  TImage* VideoToolPicture() const { return FVideoToolPicture.get(); }
  const TRect& VideoToolRect() const { return FVideoToolRect; }
  bool VideoToolVisible() const { return FVideoToolVisible; }
  bool VideoBandOpen() const { return FVideoBandOpen; }

  // ---- the video panel's mouse; the calibration tool's clicks go to
  // OnCalibrationClick (with the machine read and the preview frozen).
  void VideoMouseDown(int button, unsigned shift, int x, int y);
  void VideoMouseMove(unsigned shift, int x, int y);
  void VideoMouseUp(int button, unsigned shift, int x, int y);
  std::function<void(int x, int y)> OnCalibrationClick;

  // ---- grabbing and measuring
  // The frozen frame while the preview is off, else a new one; none when
  // the camera gave none.
  std::optional<TBmp24> VideoGrab();
  // 1 when measured; 0 without the video tables or when no frame came
  // (nothing is built, LastError() says why).
  int VideoXY(int x, int y);
  int VideoRect(int x1, int y1, int x2, int y2);
  const std::string& LastError() const { return FLastError; }
  // On a frame (video pixels): true when enough points were found.
  bool VideoProcess(TBmp24& frame, int x1, int y1, int x2, int y2);
  bool VideoProcessPart(TBmp24& frame, int x1, int y1, int x2, int y2);
  bool VideoProcessLine(TBmp24& frame, int x1, int y1, int x2, int y2);
  int PushVideoRGBObject(TRGBObject& object);
  bool VideoRGBPointsInput();
  // Set while finished features are also drawn into the mask.
  bool VideoInput() const { return FVideoInput; }

 private:
  bool VideoProcessRect(TBmp24& frame, int x1, int y1, int x2, int y2, bool part);
  void RecordVideoPosition();
  // Nothing is measured: the operator is told why (a replay reports it itself).
  int GrabFailed();

  TDocToolContext& FContext;
  TImageFinder& FFinder;
  std::unique_ptr<TImage> FVideoMask;
  std::unique_ptr<TImage> FVideoToolPicture;
  std::unique_ptr<TMTool> FVideoMaskTool;
  TRect FVideoToolRect{0, 0, 0, 0};
  bool FVideoToolVisible = false;
  TPoint FVideoBandStart{0, 0}, FVideoBandEnd{0, 0};
  bool FVideoBandOpen = false;
  bool FVideoInput = false;
  std::string FLastError;
};
