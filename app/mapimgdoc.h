#pragma once
// TMapImgDocVCL: the measuring controller. A non-visual component that holds
// the input state (feature type, tool, whole or parts, least point count),
// turns queued points into features of the document through the
// measured-object component, keeps the views, the tree and the calibration
// tables in step with the document, records user steps while recording is
// on, and tells the main window of every change through its events.
//
// Links are borrowed components, each cleared when its component goes
// away. Everything runs on the main thread; machine points reach it through
// the point queue's callback (ForceInput), which the queue runs there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/inputdialogs.h"
#include "app/mapimgdoclinks.h"
#include "core/image/bmp24.h"
#include "core/image/pointlist.h"
#include "core/maths/point.h"
#include "core/maths/transform.h"
#include "geometry/base/solid.h"
#include "imaging/imgtabs.h"
#include "imaging/masktools.h"
#include "imaging/threshold.h"
#include "platform/component/component.h"

class TChainCodeObjects;
class TImage;
class TImgPic;
class TImgView;
class TImgTabVcl;
class TPrgCode;
class TPrgListBox;
class TPrgVcl;
class TSolidObjVcl;
class TTimer;

enum tagInputMethod : int {
  imPoint = 0,
  imImageRect = 1,
  imImageCircle = 2,
  imRecall = 3,
  imZoomIn = 4,
  imZoomOut = 5,
  imDrag = 6,
  imShowAll = 7,
  imZoomRect = 8,
  imImageRect1 = 9,
  imImageCircle1 = 10,
  imScaleH = 11,
  imScaleV = 12,
  imImageCurve = 13,
  imImageLine = 14,
  imAutoCorrect = 15,
  imImagePoint = 16,
  imImageArc = 17,
  imImageLinePoint = 18,
  imImageLineLeft = 19,
  imImageLineRight = 20,
  imImageClickCircle = 21,
  imImageClickCurve = 22,
  imImageCombine = 23,
};

enum tagPartOfKind : unsigned char { poWhole = 0, poPart = 1 };

// The family whose least point count (SolidMinInputs) a feature type uses:
// its index there.
int LeastNoFamily(int inputData);

class TMapImgDocVCL : public TComponent, public TAutoCorrectHost {
 public:
  explicit TMapImgDocVCL(TComponent* owner);
  ~TMapImgDocVCL() override;

  // ---- input state
  int GetInputData() const { return FInputData; }
  void SetInputData(int v);
  int GetInputMethod() const { return FInputMethod; }
  void SetInputMethod(int v);
  int GetPreviousInputMethod() const { return FPreviousMethod; }
  tagPartOfKind GetPartOfKind() const { return FPartOfKind; }
  void SetPartOfKind(tagPartOfKind v);
  int GetLeastNo() const;
  void SetLeastNo(int n);

  // ---- points and features
  int PushPoint2D(const TPoint2D& p, int notify);
  TPoint2D PopPoint2D();
  int BnkPointNo() const;
  int IPoint(int x, int y);
  int IWaitPoint(int x, int y);
  void ForceInput();
  void ForceReadNum();
  int CancelInput();
  void CheckInput(int force);
  void AddTreeObj(TSolid* feature);

  // ---- selection, recall, deletion, files
  TSolid* Select(int x, int y, bool recall);
  TSolid* GetSelected() const { return FSelected; }
  void NodeChange(TObjTreeNode node);
  void PastRead(int n, int m);
  void DeleteAll();
  void DeleteSelect(int n);
  void DeleteSpcLastOne();
  // 1 when the file was read. A file that cannot be read changes nothing
  // (document, queue, tree): 0, and LastLoadError() says why.
  int LoadObjectFile(const std::string& name);
  const std::string& LastLoadError() const { return FLastLoadError; }
  int LoadTable(const char* name);
  int PrintTableReport(const char* path);

  // ---- setup lock: 1 when the password was given, 2 when cancelled
  int CheckPassword();

  // ==== live-video tools and automatic calibration (app/mapimgdoc_live.cpp) ====
  // Grid calibration from the dot or circle grid shown in the measuring view:
  // the result of RestoreImage, 0 when the grid-size dialog was cancelled.
  int CorrectVideo();
  int CorrectVideoCircle();

  void CheckVideoMask();
  void ClearVideoMask(int hand);
  void VideoAppendDraw(TSolid* feature);
  int DrawSolidToVideo();
  void VideoDrawRGBObjects();
  void VideoDrawRect(int x1, int y1, int x2, int y2, int unused = 0);
  void VideoRestoreRect();
  // The video panel's mouse (hooked when the video link is set).
  void VideoMouseDown(TComponent* sender, int button, unsigned shift, int x, int y);
  void VideoMouseMove(TComponent* sender, unsigned shift, int x, int y);
  void VideoMouseUp(TComponent* sender, int button, unsigned shift, int x, int y);
  bool VideoGrab();
  int VideoXY(int x, int y);
  int VideoRect(int x1, int y1, int x2, int y2);
  bool VideoProcess(int x1, int y1, int x2, int y2);
  bool VideoProcessPart(int x1, int y1, int x2, int y2);
  bool VideoProcessLine(int x1, int y1, int x2, int y2);
  int PushVideoRGBObject(TRGBObject& object);
  bool VideoRGBPointsInput();
  // The positions held after the click; -1 when no machine point was
  // queued or the target was not found (the position is not taken).
  int ICorrectAuto(int x, int y);
  // Builds the tables from the positions held; refuses (message, tables
  // unchanged) positions that do not span both axes. 1 either way.
  int ICorrectAutoCount() override;
  int ICorrectAutoCancel() override;
  int GetImgAutoCorrectPointNo() override { return ImgAutoCorrectPointNo; }
  // Why the last automatic calibration refused a click or its positions.
  const std::string& LastCalibrationError() const { return FCalibrationError; }
  TImage* VideoMask() const { return FVideoMask.get(); }
  // The band picture over the live video: its place and whether it shows.
  TImage* VideoToolPicture() const { return FVideoToolPicture.get(); }
  const TRect& VideoToolRect() const { return FVideoToolRect; }
  bool VideoToolVisible() const { return FVideoToolVisible; }
  bool VideoBandOpen() const { return FVideoBandOpen; }

 private:
  bool VideoProcessRect(int x1, int y1, int x2, int y2, bool part);
  void RecordVideoPosition();
  void PassVideoMask();
  void DrawCalibrationLabels();
  bool CalibrationSpansBothAxes() const;
  void EndAutoCorrect();
  std::unique_ptr<TImage> FVideoMask;
  std::unique_ptr<TImage> FVideoToolPicture;
  std::unique_ptr<TMTool> FVideoMaskTool;
  TRect FVideoToolRect{0, 0, 0, 0};
  bool FVideoToolVisible = false;
  TPoint FVideoBandStart{0, 0}, FVideoBandEnd{0, 0};
  bool FVideoBandOpen = false;
  std::string FCalibrationError;
  int FVideoGrabs = 0;         // grabs tried, and whether the last gave a frame
  bool FVideoGrabbed = false;  // (a replayed video step without a frame fails)

 public:
  // ==== end of live-video tools ====

  // ---- views
  void RedrawObj();
  void RefreshObjTree();
  void WorldDisplay();
  int SetWorld(float x1, float y1, float x2, float y2, int w, int h);
  int SetView(int x1, int y1, int x2, int y2, int w, int h);
  int ZoomAll();
  void ReadImg();
  int RestoreImage();
  int RestoreImageAxis() { return RestoreImage(); }

  // ---- units and flags
  tagLengthUnit GetLengthUnit() const;
  void SetLengthUnit(tagLengthUnit u);
  tagLengthUnit ChangeMMUnit();
  void SetLengthUnitCallBack(int unit);
  tagAngleUnit GetAngleUnit() const;
  void SetAngleUnit(tagAngleUnit a);
  tagAngleUnit ChangeDegUnit();
  bool GetIsSoundEcho();
  void SetIsSoundEcho(bool on);
  bool GetIsAxisCursorDraw();
  void SetIsAxisCursorDraw(bool on);
  bool GetIsDrawText();
  void SetIsDrawText(bool on);
  bool GetIsDrawMark();
  void SetIsDrawMark(bool on);
  bool GetIsBackImage() const { return FIsBackImage; }
  void SetIsBackImage(bool on);
  int GetDemoIndex() const { return FDemoIndex; }
  void SetDemoIndex(int i);
  bool AngleInput();
  void SetVideoTool(TImage* tool);

  // ---- recording
  // False while no macro component is linked or a macro is running.
  bool GetIsRecording() const;
  void SetIsRecording(bool on) { FIsRecording = on; }
  // Appends the step to the program (and its line to the list) while
  // recording: true. Otherwise the step is deleted: false.
  bool AddPrgCode(TPrgCode* code);

  // ---- settings of the image tools, kept here for them
  int Threshold = 100;
  tagAutoThreshold ImgAutoThreshold = atNone;
  int ImgSample = 1;
  int ImgErode = 2, ImgDilate = 2;
  bool ImgInverse = true;
  int ImgAutoCorrectPointNo = 4;
  bool IsDemo = false;
  int DemoDelay = 0;
  bool IsUserBreak = false;
  int PrgStartIndex = 0;
  int SpcDemoRnd = 10;
  double Resolution = 0.05;
  // Set while finished features are also drawn into the video mask.
  bool VideoInput = false;
  TTabPoses& CalibrationPositions() { return FTabPoses; }
  TTimer* ReplayTimer() const { return FTimer.get(); }

  // ---- links (borrowed; cleared when the component goes)
  TImgTabVcl* GetImgTabVcl() const { return FImgTabVcl; }
  void SetImgTabVcl(TImgTabVcl* c);
  TImgTabVcl* GetVideoTabVcl() const { return FVideoTabVcl; }
  void SetVideoTabVcl(TImgTabVcl* c);
  TMachineLink* GetMachineXYZ() const { return FMachineXYZ; }
  void SetMachineXYZ(TMachineLink* c);
  TImage* GetImageSrc() const { return FImageSrc; }
  void SetImageSrc(TImage* c);
  TImage* GetImageTmp() const { return FImageTmp; }
  void SetImageTmp(TImage* c);
  TImgView* GetIMEAVcl() const { return FIMEAVcl; }
  void SetIMEAVcl(TImgView* c);
  TImgView* GetImgWholeVcl() const { return FImgWholeVcl; }
  void SetImgWholeVcl(TImgView* c);
  TSpcPrgLink* GetPrgSpcVcl() const { return FPrgSpcVcl; }
  void SetPrgSpcVcl(TSpcPrgLink* c);
  TObjTreeLink* GetObjTree() const { return FObjTree; }
  void SetObjTree(TObjTreeLink* c);
  TPrgListBox* GetPrgListBox() const { return FPrgListBox; }
  void SetPrgListBox(TPrgListBox* c);
  TSolidObjVcl* GetObjVcl() const { return FObjVcl; }
  void SetObjVcl(TSolidObjVcl* c);
  TPrgVcl* GetPrgVcl() const { return FPrgVcl; }
  void SetPrgVcl(TPrgVcl* c);
  TVideoLink* GetVideoVcl() const { return FVideoVcl; }
  void SetVideoVcl(TVideoLink* c);

  // ---- events
  std::function<void(double x, double y)> OnPushPoint;
  std::function<void(double x, double y)> OnPopPoint;
  std::function<void(TComponent* sender, TSolid* p)> OnCheckInput;
  std::function<void(TComponent* sender, double left, double top, double right, double bottom)>
      OnWorldDisplay;
  std::function<void(TComponent* sender, int input)> OnInputData;
  std::function<void(TComponent* sender, int input)> OnInputMethod;
  std::function<void(TComponent* sender, int input)> OnPartOfKind;
  std::function<void(TComponent* sender, int input)> OnLeastNo;
  std::function<void(TComponent* sender, int input)> OnDemoIndex;
  std::function<void(TComponent* sender, int index, int sel)> OnPastRead;
  std::function<void(TComponent* sender, int index, int sel)> OnBnkPoint;
  std::function<void(TComponent* sender, int input)> OnImgProcess;
  std::function<void(bool set)> OnSoundSwitch;
  std::function<void(bool set)> OnAxisCursorSwitch;
  std::function<void(bool set)> OnDrawTextSwitch;
  std::function<void(bool set)> OnDrawMarkSwitch;
  std::function<void(bool set)> OnBackImage;
  std::function<void(TComponent* sender, int input)> OnImgThreshold;
  std::function<void(TComponent* sender, tagAutoThreshold kind)> OnAutoThresholdKind;
  std::function<void(TComponent* sender, tagLengthUnit unit)> OnLengthUnit;
  std::function<void(TComponent* sender, tagAngleUnit unit)> OnAngleUnit;

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool Loading() const;
  bool LoadingOrDesigning() const;
  bool MacroRunning() const;
  void FireBnkPoint();
  // Drops every queued point without building from them.
  void DiscardQueuedPoints();
  // The selection forgotten when its feature left the document.
  static void SolidsGone(const TSolidsGonePredicate& gone);
  void RedrawSelection(TSolid* s);
  // The links in the order a removal is matched; each keeps the component
  // it names, so a removal is matched without touching the dying object.
  enum TLinkId {
    lkImgTabVcl, lkImageSrc, lkIMEAVcl, lkImgWholeVcl, lkPrgSpcVcl, lkObjTree, lkPrgListBox,
    lkVideoTabVcl, lkMachineXYZ, lkImageTmp, lkObjVcl, lkPrgVcl, lkVideoVcl, lkVideoTool, lkCount
  };
  void Link(TLinkId id, TComponent* component);
  void ClearLink(TLinkId id);
  bool InDocument(TSolid* s) const;
  int FeatureCount() const;
  void Record(TPrgCode* code) { AddPrgCode(code); }

  int FInputData = 1;
  int FInputMethod = imPoint;
  int FPreviousMethod = imPoint;
  tagPartOfKind FPartOfKind = poWhole;
  bool FIsRecording = false;
  bool FIsBackImage = false;
  int FDemoIndex = 0;
  tagLengthUnit FLengthUnit = unINCH;
  tagAngleUnit FAngleUnit = auDEG;
  // Copies of the core flags, refreshed by their getters.
  bool FIsAxisCursorDraw = false, FIsSoundEcho = false, FIsDrawText = false, FIsDrawMark = false;
  // Each new feature and the selection are drawn into the measuring view at once.
  bool FDrawAtOnce = true;
  TSolid* FSelected = nullptr;
  TTabPoses FTabPoses;
  std::unique_ptr<TTimer> FTimer;
  unsigned FRandom = 1;
  std::string FLastLoadError;

  TComponent* FLinkComponent[lkCount] = {};
  TImgTabVcl* FImgTabVcl = nullptr;
  TImgTabVcl* FVideoTabVcl = nullptr;
  TMachineLink* FMachineXYZ = nullptr;
  TImage* FImageSrc = nullptr;
  TImage* FImageTmp = nullptr;
  TImgView* FIMEAVcl = nullptr;
  TImgView* FImgWholeVcl = nullptr;
  TSpcPrgLink* FPrgSpcVcl = nullptr;
  TObjTreeLink* FObjTree = nullptr;
  TPrgListBox* FPrgListBox = nullptr;
  TSolidObjVcl* FObjVcl = nullptr;
  TPrgVcl* FPrgVcl = nullptr;
  TVideoLink* FVideoVcl = nullptr;
  TImage* FVideoTool = nullptr;

  // ==== macro replay (app/macroplay.cpp) ===========================================
 public:
  // Replay starts at step 0 on the 20 ms timer; cycle: again from step 0
  // after the last one. Both return 1.
  int StartRun(bool cycle);
  int StopRun();
  // One tick: 1 when a step was run, else 0.
  int TimerRun();
  int IdleRun() { return 1; }
  void Timer(TComponent* sender);
  // True when the step is done (false: run it again at the next tick, or no step).
  bool RunPrgCode(TPrgCode* code);
  bool GetIsCycleRun() const;
  void SetIsCycleRun(bool cycle);
  // Why the last replay stopped on a step (empty when none did).
  const std::string& LastRunError() const { return FRunError; }
  // A machine position within this of its target on every axis ...
  static constexpr float MachinePosTolerance = 0.005f;
  // ... for longer than this (ms) is reached.
  static constexpr unsigned MachinePosSettleMs = 400;

 private:
  bool RunMachinePos(TPrgCode* code);
  // The combine steps from the running one on end in the joining step.
  bool CombineEndsJoined() const;
  // Stops the replay and tells the operator which step failed and why.
  void FailStep(TPrgCode* code, const std::string& why);
  bool FPosReached = false;
  bool FPosTimeTaken = false;
  unsigned FPosTime = 0;
  bool FInStep = false;  // a demonstration pause runs ticks; they start no step
  std::string FRunError;
  // ==== end of macro replay ================================================================
  // ==== still-image tools and controller settings (mapimgdoc_still.cpp, ctrlsettings.cpp) ====
 public:
  int GetThreshold();
  void SetThreshold(int v);
  tagAutoThreshold GetImgAutoThreshold() const { return ImgAutoThreshold; }
  void SetImgAutoThreshold(int kind);
  int GetImgDilate() const { return ImgDilate; }
  void SetImgDilate(int v);
  int GetImgErode() const { return ImgErode; }
  void SetImgErode(int v);
  void SetImgDilateErode(int dilate, int erode);
  bool GetImgInverse() const { return ImgInverse; }
  void SetImgInverse(bool on);
  int GetImgSample() const { return ImgSample; }
  void SetImgSample(int n);
  int GetImgDataNo() const;
  const TRGBObjects& ImageObjects() const { return FRGBObjects; }

  void ProcessImageObject(TImgPic* pic);
  void DrawRGBObjects();
  int GetImgRGBObjects(TImgPic* pic, int x, int y);
  int GetImgRGBObjectsPart(TImgPic* pic, int x, int y);
  bool ImgProcess(float x1, float y1, float x2, float y2);
  bool ImgProcessPart(float x1, float y1, float x2, float y2);
  bool ImgProcessLine(float x1, float y1, float x2, float y2);
  bool ImgSizeSet(float x1, float y1, float x2, float y2);
  bool ImgSizeSetPart(float x1, float y1, float x2, float y2);
  bool ImgSetLine(float x1, float y1, float x2, float y2);
  void ImgPointSet(float x, float y);
  bool ImgRun();
  bool ImgRunTest();
  bool ImgPartInput();

  bool RGBPointsInput(tagSolidID type);
  int PushRGBObject(TRGBObject& object);
  int PushPoints2DXX(TMapArr<TPoint2D>& old, TMapArr<TPoint2D>& added);

  int ICircle(float x1, float y1, float x2, float y2);
  int IArc(float x1, float y1, float x2, float y2);
  int IBSpline(float x1, float y1, float x2, float y2);
  int IBSplinePart(float x1, float y1, float x2, float y2);
  int ILeastLine(float x1, float y1, float x2, float y2);
  int ILeastLineLeft(float x1, float y1, float x2, float y2);
  int ILeastLineRight(float x1, float y1, float x2, float y2);
  int ILinePoint(float x1, float y1, float x2, float y2);
  int IRectangle(float x1, float y1, float x2, float y2);
  int IRectangle1(float x1, float y1, float x2, float y2);
  int ICircle1(float x1, float y1, float x2, float y2);
  int IImageCircle(float x, float y);
  int IImageCircleProcess(TImgPic* pic, float x, float y);
  int IImageBSpline(float x, float y);
  int IImageBSplineProcess(TImgPic* pic, float x, float y);

  void MouseDown(int button, unsigned shift, int x, int y);
  void MouseMove(unsigned shift, int x, int y);
  void MouseUp(int button, unsigned shift, int x, int y);
  // The overview: a frame of the measuring view's window follows the
  // pointer; where it is let go becomes the measuring view's window.
  void MouseDown1(int button, unsigned shift, int x, int y);
  void MouseMove1(unsigned shift, int x, int y);
  void MouseUp1(int button, unsigned shift, int x, int y);

  // Settings of the image tools and the least counts in a section of a
  // settings file; false when the file cannot be used.
  bool SaveIniFile(const char* file, const char* section);
  bool LoadIniFile(const char* file, const char* section);

 private:
  bool ProcessRect(float x1, float y1, float x2, float y2, bool part);
  // The objects of a cut (picture pixel left, top), whole or in parts, after
  // the automatic threshold and the binarising steps: the still and video
  // rectangle tools share them.
  void FindCutObjects(TImgPic* cut, int left, int top, bool part);
  // The one edge point along the line (cut pixels) as the only image object,
  // in picture pixels; false when the line crosses no edge.
  bool FindLineEdgePoint(TImgPic* cut, int x1, int y1, int x2, int y2, int left, int top);
  void TraceObjects(TImgPic* pic, int ox, int oy, TRGBObjects& out);
  int RectTool(float x1, float y1, float x2, float y2, bool part, tagSolidID type, int code);
  int PatternTool(float x1, float y1, float x2, float y2, int kind, int code);
  void ScaleCorrection(bool horizontal, int x, int y);
  void ClickProcess(bool curve, int x, int y);
  // The grabbed picture processed into the preview, when there is one.
  void RefreshPreview();
  void BandFromTo(int x, int y);

  // The world positions of the image objects' points, moved onto their
  // edges between pixels; object by object, point by point. A point whose
  // pixel no longer matches is taken as it is.
  struct TFinePoint {
    int ix, iy;
    bool ok;
    TPoint2D world;
  };
  void RefineObjectEdges(const TImgPic* pic);
  bool RefineToWorld(const TImgPic* pic, double sx, double sy, double dx, double dy, TPoint2D& world,
                     int across = 1);
  bool FinePoint(const TRGBObject& object, int k, TPoint2D& world) const;
  std::vector<std::vector<TFinePoint>> FRGBFine;

  TBmp24 FGrabbed;
  TRGBObjects FRGBObjects;
  float FWorkX1 = 0, FWorkY1 = 0, FWorkX2 = 0, FWorkY2 = 0;
  float FWorkX = 0, FWorkY = 0;
  int FBandStartX = 0, FBandStartY = 0, FBandEndX = 0, FBandEndY = 0;
  int FBandX = 0, FBandY = 0, FBandW = 0, FBandH = 0;
  bool FBandOpen = false;
  TRGBPixel FLowColor{255, 255, 255}, FHighColor{0, 0, 0};
  // ==== end of still-image tools and controller settings ====
};
