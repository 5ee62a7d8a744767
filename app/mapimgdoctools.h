#pragma once
// TMapImgDocTools: the measuring controller's tool objects and the part of
// its published interface that is theirs. It owns the image finder, the
// still tools, the live tools, the calibrations and the macro player; each
// operation here passes the call on to the one that does the work (see its
// header for the rules). The image and replay settings are published here
// under the controller's names.
#include <memory>
#include <optional>
#include <string>

#include "app/imagefinder.h"
#include "app/inputdialogs.h"
#include "app/macroplayer.h"
#include "core/image/bmp24.h"
#include "imaging/imgtabs.h"
#include "platform/raster/types.h"

class TAutoCalibration;
class TDocToolContext;
class TLiveTools;
class TStillTools;

class TMapImgDocTools : public TAutoCorrectHost, public TImageToolSettings, public TReplaySettings {
 public:
  TImageFinder& Finder() { return *FFinder; }
  TStillTools& StillTools() { return *FStill; }
  TLiveTools& LiveTools() { return *FLive; }
  TAutoCalibration& Calibration() { return *FCalibration; }
  TMacroPlayer& Player() { return *FPlayer; }

  // ---- image settings (each setter tells its event and refreshes the preview)
  int GetThreshold();
  void SetThreshold(int v);
  tagAutoThreshold GetImgAutoThreshold() const { return ImgAutoThreshold; }
  void SetImgAutoThreshold(int kind);
  int GetImgDilate() const { return ImgDilate; }
  void SetImgDilate(int v) { SetImgDilateErode(v, ImgErode); }
  int GetImgErode() const { return ImgErode; }
  void SetImgErode(int v) { SetImgDilateErode(ImgDilate, v); }
  void SetImgDilateErode(int dilate, int erode);
  bool GetImgInverse() const { return ImgInverse; }
  void SetImgInverse(bool on);
  int GetImgSample() const { return ImgSample; }
  void SetImgSample(int n);
  int GetImgDataNo() const;
  const TRGBObjects& ImageObjects() const;
  int PushPoints2DXX(TMapArr<TPoint2D>& old, TMapArr<TPoint2D>& added);

  // ---- still tools
  bool ImgSizeSet(float x1, float y1, float x2, float y2);
  bool ImgRun();
  bool ImgPartInput();
  int PushRGBObject(TRGBObject& object);
  int ICircle(float x1, float y1, float x2, float y2);
  int IArc(float x1, float y1, float x2, float y2);
  int IBSpline(float x1, float y1, float x2, float y2);
  int IBSplinePart(float x1, float y1, float x2, float y2);
  int ILeastLine(float x1, float y1, float x2, float y2);
  int ILinePoint(float x1, float y1, float x2, float y2);
  int IRectangle(float x1, float y1, float x2, float y2);
  int IRectangle1(float x1, float y1, float x2, float y2);
  int ICircle1(float x1, float y1, float x2, float y2);
  int IImageCircle(float x, float y);
  int IImageBSpline(float x, float y);
  void MouseDown(int button, unsigned shift, int x, int y);
  void MouseMove(unsigned shift, int x, int y);
  void MouseUp(int button, unsigned shift, int x, int y);
  void MouseDown1(int button, unsigned shift, int x, int y);
  void MouseMove1(unsigned shift, int x, int y);
  void MouseUp1(int button, unsigned shift, int x, int y);

  // ---- live tools
  std::optional<TBmp24> VideoGrab();
  int VideoXY(int x, int y);
  int VideoRect(int x1, int y1, int x2, int y2);
  void ClearVideoMask(int hand);
  int DrawSolidToVideo();
  bool VideoBandOpen() const;
  const TRect& VideoToolRect() const;
  bool VideoToolVisible() const;

  // ---- calibrations
  int CorrectVideo();
  int CorrectVideoCircle();
  int ICorrectAuto(int x, int y);
  int ICorrectAutoCount() override;
  int ICorrectAutoCancel() override;
  int GetImgAutoCorrectPointNo() override { return ImgAutoCorrectPointNo; }
  const std::string& LastCalibrationError() const;
  TTabPoses& CalibrationPositions();
  int ImgAutoCorrectPointNo = 4;

  // ---- macro replay
  int StartRun(bool cycle);
  int StopRun();
  int TimerRun();
  int IdleRun() { return 1; }
  bool RunPrgCode(TPrgCode* code);
  bool GetIsCycleRun() const;
  void SetIsCycleRun(bool cycle);
  const std::string& LastRunError() const;
  TTimer* ReplayTimer() const;

 protected:
  TMapImgDocTools();
  ~TMapImgDocTools() override;
  void MakeTools(TDocToolContext& context, TMacroHost& host);

 private:
  // In the order they are made (each uses those before it).
  std::unique_ptr<TImageFinder> FFinder;
  std::unique_ptr<TStillTools> FStill;
  std::unique_ptr<TLiveTools> FLive;
  std::unique_ptr<TAutoCalibration> FCalibration;
  std::unique_ptr<TMacroPlayer> FPlayer;
};
