#pragma once
// TMapImgDocVCL: the measuring controller. A non-visual component that holds
// the input state (feature type, tool, whole or parts, least point count),
// turns queued points into features through the measured-object component,
// keeps the views, the tree and the calibration tables in step with the
// document, records user steps while recording is on, and tells the main
// window of every change through its events (app/mapimgdocevents.h).
//
// Its links are TDocLinks (app/doclinks.h). The tool work is done by objects
// it owns through TMapImgDocTools (app/mapimgdoctools.h), each with its own
// state and file: the image finder, the still tools, the live tools, the
// calibrations and the macro player. They reach the controller only through
// the interfaces it gives them (TDocToolContext, TMacroHost), implemented in
// app/mapimgdoc.cpp. Everything runs on the main thread.
#include <memory>
#include <string>

#include "app/doclinks.h"
#include "app/mapimgdoc_types.h"
#include "app/mapimgdocevents.h"
#include "app/mapimgdoctools.h"
#include "geometry/base/solid.h"
#include "platform/component/component.h"

class TDocContext;
class TPrgCode;

// The tools' part comes first, at the object's own address: calls of its
// operations through member pointers then need no address adjustment (which
// the undefined-behaviour sanitizer misreads).
class TMapImgDocVCL : public TMapImgDocTools, public TComponent, public TDocLinks, public TMapImgDocEvents {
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
  // The setup lock: 1 when the password was given, 2 when cancelled.
  int CheckPassword();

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
  double Resolution = 0.05;

  // ---- recording: false while no macro component is linked or a macro runs
  bool GetIsRecording() const;
  void SetIsRecording(bool on) { FIsRecording = on; }
  // Appends the step to the program (and its line to the list) while
  // recording: true. Otherwise the step is deleted: false.
  bool AddPrgCode(TPrgCode* code);

  // ---- settings of the image tools and the least counts in a section of a
  // settings file (app/ctrlsettings.cpp); false when the file cannot be used
  bool SaveIniFile(const char* file, const char* section);
  bool LoadIniFile(const char* file, const char* section);

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDocContext;
  bool Loading() const;
  bool LoadingOrDesigning() const;
  bool MacroRunning() const;
  void FireBnkPoint();
  // Drops every queued point without building from them.
  void DiscardQueuedPoints();
  // The selection forgotten when its feature left the document.
  static void SolidsGone(const TSolidsGonePredicate& gone);
  void RedrawSelection(TSolid* s);
  void DocumentLinkChanged() override { FSelected = nullptr; }
  void VideoLinkChanged(TVideoLink* old, TVideoLink* now) override;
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
  unsigned FRandom = 1;
  std::string FLastLoadError;

  std::unique_ptr<TDocContext> FContext;
};
