#pragma once
// What the measuring controller's tool objects (still-image tools, live-video
// tools, automatic calibration) may ask of the controller: its links, its
// input state, the point queue's front door, the views and recording. The
// controller implements it; the tools see nothing else of it, so no tool
// reaches around the controller's own rules (events, loading, recording).
#include "app/mapimgdoc_types.h"
#include "core/maths/point.h"

class TComponent;
class TImage;
class TImgTabVcl;
class TImgView;
class TMachineLink;
class TPrgCode;
class TSolid;
class TSolidObjVcl;
class TVideoLink;
enum tagAutoThreshold : int;

class TDocToolContext {
 public:
  virtual ~TDocToolContext() = default;

  // ---- links (each may be none)
  virtual TImgView* MeasuringView() = 0;
  virtual TImgView* OverviewView() = 0;
  virtual TImgTabVcl* ImageTables() = 0;
  virtual TImgTabVcl* VideoTables() = 0;
  virtual TImage* PreviewImage() = 0;
  virtual TVideoLink* Video() = 0;
  virtual TMachineLink* Machine() = 0;
  virtual TSolidObjVcl* Objects() = 0;
  // The owner of the dialogs a tool shows.
  virtual TComponent* DialogOwner() = 0;

  // ---- input state
  virtual int InputData() = 0;
  virtual void SetInputData(int type) = 0;
  virtual int InputMethod() = 0;
  virtual void SetInputMethod(int method) = 0;
  virtual int PreviousInputMethod() = 0;
  virtual tagPartOfKind PartOfKind() = 0;
  virtual void SetPartOfKind(tagPartOfKind kind) = 0;

  // ---- points and features
  virtual int PushPoint2D(const TPoint2D& p, int notify) = 0;
  virtual TPoint2D PopPoint2D() = 0;
  virtual void CheckInput(int force) = 0;
  // Parts were queued: the count is reported, none needed yet.
  virtual void PartsQueued(int queued) = 0;
  // A click with the point tool on the measuring view.
  virtual int IPoint(int x, int y) = 0;
  virtual TSolid* Select(int x, int y, bool recall) = 0;
  // Each new feature and the selection are drawn into the measuring view at once.
  virtual bool DrawAtOnce() = 0;

  // ---- views
  virtual int RestoreImage() = 0;
  virtual int SetWorld(float x1, float y1, float x2, float y2, int w, int h) = 0;
  virtual int SetView(int x1, int y1, int x2, int y2, int w, int h) = 0;

  // ---- recording and replay
  virtual bool IsRecording() = 0;
  // Takes the step over (recorded or deleted).
  virtual void Record(TPrgCode* code) = 0;
  // A macro is being replayed: its steps report their own failures.
  virtual bool Replaying() = 0;

  // ---- events of the image tools
  virtual void ImgProcessed(int points) = 0;
  virtual void ThresholdChanged(int level) = 0;
  virtual void AutoThresholdChanged(tagAutoThreshold kind) = 0;
};
