/*
 * Joins the views, the feature document, the picture tables, the feature tree and the macro
 * program, any of which may be absent, so links are tested before use. A click enters at IPoint,
 * goes into the shared point queue through PushPoint2D, and CheckInput then builds features from
 * the queue and the feature memory as long as the chosen type allows. AddTreeObj passes each new
 * document feature on to the views and the tree. Operations append their step through Record,
 * which keeps it only while recording is on and no replay runs. The tools and the macro player
 * reach the same methods through TDocContext, so a replayed step takes the path of the user's
 * action.
 */
#include "app/mapimgdoc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/autocalib.h"
#include "app/doctoolcontext.h"
#include "app/inputdialogs.h"
#include "app/livetools.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "app/stilltools.h"
#include "core/draw/pens.h"
#include "geometry/features/solidfactory.h"
#include "geometry/base/solidmap.h"
#include "geometry/document/docfiles.h"
#include "geometry/document/program.h"
#include "geometry/features/axiscursor.h"
#include "geometry/features/saxis.h"
#include "geometry/features/scircle.h"
#include "geometry/features/scurve.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "platform/events/events.h"
#include "platform/vcl/picture.h"
#include "readout/machine.h"

namespace {

// The live controllers, told when features leave a document so that none
// keeps a selection that points at a deleted feature.
std::vector<TMapImgDocVCL*>& LiveControllers() {
  // A function-local static is built at the first call, so the list exists before the first
  // controller enters itself, whatever the order in which other statics are initialised.
  static std::vector<TMapImgDocVCL*> live;
  return live;
}

// A plain function with an untyped pointer, because the readout's callback carries its receiver
// that way; the pointer must be the controller registered in the constructor.
void LengthUnitFromReadout(void* controller, bool metric) {
  static_cast<TMapImgDocVCL*>(controller)->SetLengthUnitCallBack(metric ? unMM : unINCH);
}

// A view that is a widget counts only while it is shown; a view without a
// screen always does.
bool ViewShown(TImgView* v) {
  if (!v) return false;
  if (auto* w = dynamic_cast<TImgVcl*>(v)) return w->isVisible();
  return true;
}

// FindIndex packs two numbers into one int: 0x00020005 splits into 5 here and 2 in HighWord. The
// cast to short keeps the sign, so the -1 of a failed search stays -1 in both halves.
int LowWord(int k) { return static_cast<short>(k & 0xFFFF); }
int HighWord(int k) { return static_cast<short>((k >> 16) & 0xFFFF); }

}  // namespace

// Gives the place in SolidMinInputs that holds the least point count of a type. Types of one
// family share a count, so changing it for siLEASTCIRCLE changes it for siCIRCIRL too. Types not
// listed use place 2.
int LeastNoFamily(int inputData) {
  switch (inputData) {
    case siLEASTCIRCLE:
    case siCIRCIRL:
      return 0;
    case siARC:
      return 1;
    case siSPHERE:
      return 3;
    case siPLANE:
      return 4;
    default:
      return 2;
  }
}

// ---- what the tool objects see of the controller -------------------------------------------

class TDocContext : public TDocToolContext, public TMacroHost {
 public:
  // Keeps only the reference, because the controller creates this object in its own initialiser
  // list, before its construction is finished. Where both bases declare the same function, one
  // override here serves both.
  explicit TDocContext(TMapImgDocVCL& doc) : D(doc) {}

  TImgView* MeasuringView() override { return D.FIMEAVcl; }
  TImgView* OverviewView() override { return D.FImgWholeVcl; }
  TImgTabVcl* ImageTables() override { return D.FImgTabVcl; }
  TImgTabVcl* VideoTables() override { return D.FVideoTabVcl; }
  TImage* PreviewImage() override { return D.FImageTmp; }
  TVideoLink* Video() override { return D.FVideoVcl; }
  TMachineLink* Machine() override { return D.FMachineXYZ; }
  TSolidObjVcl* Objects() override { return D.FObjVcl; }
  TComponent* DialogOwner() override { return &D; }

  int InputData() override { return D.FInputData; }
  void SetInputData(int type) override { D.SetInputData(type); }
  int InputMethod() override { return D.FInputMethod; }
  void SetInputMethod(int method) override { D.SetInputMethod(method); }
  int PreviousInputMethod() override { return D.FPreviousMethod; }
  tagPartOfKind PartOfKind() override { return D.FPartOfKind; }
  void SetPartOfKind(tagPartOfKind kind) override { D.SetPartOfKind(kind); }

  int PushPoint2D(const TPoint2D& p, int notify) override { return D.PushPoint2D(p, notify); }
  TPoint2D PopPoint2D() override { return D.PopPoint2D(); }
  void CheckInput(int force) override { D.CheckInput(force); }
  // Reports a count of queued parts through the event that otherwise reports points; the needed
  // count is given as 0, where FireBnkPoint would give that of the input type.
  void PartsQueued(int queued) override {
    if (D.OnBnkPoint) D.OnBnkPoint(&D, queued, 0);
  }
  int IPoint(int x, int y) override { return D.IPoint(x, y); }
  TSolid* Select(int x, int y, bool recall) override { return D.Select(x, y, recall); }
  bool DrawAtOnce() override { return D.FDrawAtOnce; }

  int RestoreImage() override { return D.RestoreImage(); }
  int SetWorld(float x1, float y1, float x2, float y2, int w, int h) override {
    return D.SetWorld(x1, y1, x2, y2, w, h);
  }
  int SetView(int x1, int y1, int x2, int y2, int w, int h) override { return D.SetView(x1, y1, x2, y2, w, h); }

  bool IsRecording() override { return D.GetIsRecording(); }
  void Record(TPrgCode* code) override { D.AddPrgCode(code); }
  bool Replaying() override { return D.MacroRunning(); }

  void ImgProcessed(int points) override {
    if (D.OnImgProcess) D.OnImgProcess(&D, points);
  }
  void ThresholdChanged(int level) override {
    if (D.OnImgThreshold) D.OnImgThreshold(&D, level);
  }
  void AutoThresholdChanged(tagAutoThreshold kind) override {
    if (D.OnAutoThresholdKind) D.OnAutoThresholdKind(&D, kind);
  }

  // ---- replay
  TPrgVcl* Program() override { return D.FPrgVcl; }
  TPrgListBox* ProgramList() override { return D.FPrgListBox; }
  int FeatureCount() override { return D.FeatureCount(); }
  void StopRecording() override { D.SetIsRecording(false); }
  int IWaitPoint(int x, int y) override { return D.IWaitPoint(x, y); }
  void DeleteAll() override { D.DeleteAll(); }
  int CancelInput() override { return D.CancelInput(); }
  void DeleteSelect(int n) override { D.DeleteSelect(n); }
  void SetPartOfKind(bool parts) override { D.SetPartOfKind(parts ? poPart : poWhole); }
  bool Parts() override { return D.FPartOfKind == poPart; }
  void SetLeastNo(int n) override { D.SetLeastNo(n); }
  int ZoomAll() override { return D.ZoomAll(); }
  void PastRead(int n, int m) override { D.PastRead(n, m); }

 private:
  TMapImgDocVCL& D;
};

// ---- life ---------------------------------------------------------------------------------

TMapImgDocVCL::TMapImgDocVCL(TComponent* owner)
    : TComponent(owner), TDocLinks(static_cast<TComponent&>(*this)), FContext(std::make_unique<TDocContext>(*this)) {
  // The same object is passed twice, once as the context of the tools and once as the host of the
  // macro player.
  MakeTools(*FContext, *FContext);
  // The closure holds this controller, so the destructor has to withdraw it; otherwise the next
  // measured point would call into a destroyed object.
  SetPointInputCallback([this] { ForceInput(); });
  SetLengthUnitCallback(&LengthUnitFromReadout, this);
  // The initialiser of a local static runs once per process, so a second controller does not
  // register the listener again. One registration is enough, since SolidsGone walks all live
  // controllers.
  static const bool listening = (AddSolidsGoneListener(&TMapImgDocVCL::SolidsGone), true);
  (void)listening;
  LiveControllers().push_back(this);
}

TMapImgDocVCL::~TMapImgDocVCL() {
  SetVideoVcl(nullptr);  // the panel's mouse no longer reaches this controller
  SetPointInputCallback(TPointInputClosure());
  SetLengthUnitCallback(nullptr, nullptr);
  // Once out of the list, this controller is no longer visited by SolidsGone.
  auto& live = LiveControllers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// The predicate says which features are leaving. The selection is only handed to it and then
// cleared, with no redraw, so nothing here reads a feature that is on its way out.
void TMapImgDocVCL::SolidsGone(const TSolidsGonePredicate& gone) {
  for (TMapImgDocVCL* c : LiveControllers())
    if (c->FSelected && gone(c->FSelected)) c->FSelected = nullptr;
}

void TMapImgDocVCL::Loaded() { TComponent::Loaded(); }

bool TMapImgDocVCL::Loading() const { return ComponentState().Contains(csLoading); }

// Setters that test this keep the new value but leave out the work on linked objects, the events
// and the recording while properties are being streamed in or edited in a designer.
bool TMapImgDocVCL::LoadingOrDesigning() const {
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning);
}

// Without a program there is no replay, so callers need not test the link first.
bool TMapImgDocVCL::MacroRunning() const { return FPrgVcl && FPrgVcl->GetIsRun(); }

// ---- links --------------------------------------------------------------------------------

void TMapImgDocVCL::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) LinkRemoved(component);
}

void TMapImgDocVCL::VideoLinkChanged(TVideoLink* old, TVideoLink* now) {
  // The handlers come off only when the link really changes. They refer to the live tools, so an
  // old panel that kept them would go on feeding its mouse to this controller's tools.
  if (old && old != now) {
    old->OnMouseDown = nullptr;
    old->OnMouseMove = nullptr;
    old->OnMouseUp = nullptr;
  }
  if (!now) return;
  TLiveTools& live = LiveTools();
  now->OnMouseDown = [&live](int b, unsigned s, int x, int y) { live.VideoMouseDown(b, s, x, y); };
  now->OnMouseMove = [&live](unsigned s, int x, int y) { live.VideoMouseMove(s, x, y); };
  now->OnMouseUp = [&live](int b, unsigned s, int x, int y) { live.VideoMouseUp(b, s, x, y); };
}

bool TMapImgDocVCL::InDocument(TSolid* s) const { return s && FObjVcl && FObjVcl->FindIndex(s) != -1; }

// Counts 0 without a document, so the range tests in PastRead and DeleteSelect then refuse every
// number.
int TMapImgDocVCL::FeatureCount() const { return FObjVcl ? FObjVcl->GetItemNo() : 0; }

// ---- recording ----------------------------------------------------------------------------

bool TMapImgDocVCL::GetIsRecording() const { return FIsRecording && FPrgVcl && !FPrgVcl->GetIsRun(); }

// Takes ownership of the step on every path, also when it returns false; the caller must not touch
// the pointer afterwards.
bool TMapImgDocVCL::AddPrgCode(TPrgCode* code) {
  if (!code) return false;
  // GetIsRecording is false during a replay, so the operations a replay performs do not append
  // themselves to the program they come from.
  if (!GetIsRecording()) {
    delete code;
    return false;
  }
  // The text is fetched before Add, since a refused step is already deleted when Add returns.
  const std::string text = code->GetText();
  // Add takes the step over, deleting it when the list cannot take it.
  if (FPrgVcl->Add(code) == 0) return false;
  // The visible list gets its line only after the program has accepted the step, which keeps the
  // two in the same order and length.
  if (FPrgListBox) FPrgListBox->AddLine(text);
  return true;
}

// ---- input state --------------------------------------------------------------------------

void TMapImgDocVCL::FireBnkPoint() {
  // Sends the number of queued points together with the number the current type needs, so a
  // display can show both.
  if (OnBnkPoint && !Loading()) OnBnkPoint(this, GetInputPointCount(), GetSolidInputCount(FInputData));
}

void TMapImgDocVCL::DiscardQueuedPoints() {
  // Newest first, one cancellation recorded per point, as the operator's
  // cancel does; but nothing is built from what is being thrown away.
  while (GetInputPointCount() > 0) {
    // Calls the queue directly instead of CancelInput, because that one ends in CheckInput and
    // could build a feature from the points still left.
    CancelLastInputPoint();
    Record(new TPrgCode(pcCancelInput));
  }
}

void TMapImgDocVCL::SetInputData(int v) {
  v = static_cast<short>(v);
  // In a replay, choosing the type already in force does nothing, so queued points survive.
  // Outside a replay the same choice goes on and discards them.
  if (!Loading() && v == FInputData && MacroRunning()) return;
  FInputData = v;
  if (LoadingOrDesigning()) return;
  // The cancellations are recorded here, ahead of the type step below, so a replay empties the
  // queue before it changes the type.
  DiscardQueuedPoints();
  if (OnInputData) OnInputData(this, v);
  if (OnLeastNo) OnLeastNo(this, GetLeastNo());
  {
    // The step carries the least point count in force, so a replay restores it.
    auto* code = new TPrgCode(pcInputData, static_cast<short>(v), AxisLineKind);
    code->Head[1] = static_cast<short>(GetLeastNo());
    Record(code);
  }
  // The points are gone but the feature memory is not, so recalled features may already be enough
  // for the new type.
  CheckInput(0);
}

void TMapImgDocVCL::SetInputMethod(int v) {
  v = static_cast<signed char>(v);
  if (!Loading() && v == FInputMethod && MacroRunning()) return;
  // Kept before the overwrite, so the tools can ask through PreviousInputMethod which method was
  // in force before.
  FPreviousMethod = FInputMethod;
  FInputMethod = v;
  if (v == imAutoCorrect) Calibration().Begin();
  if (LoadingOrDesigning()) return;
  if (OnInputMethod) OnInputMethod(this, v);
  CheckInput(0);
}

void TMapImgDocVCL::SetPartOfKind(tagPartOfKind v) {
  FPartOfKind = v;
  if (OnPartOfKind) OnPartOfKind(this, v);
}

int TMapImgDocVCL::GetLeastNo() const { return SolidMinInputs[LeastNoFamily(FInputData)]; }

void TMapImgDocVCL::SetLeastNo(int n) {
  if (LoadingOrDesigning()) return;
  const int family = LeastNoFamily(FInputData);
  // A sphere has four unknowns and so needs four points; the other families are held to at least
  // three. Asking for 2 with siSPHERE stores 4, with siPLANE 3.
  const int least = family == 3 ? 4 : 3;
  if (n < least) n = least;
  SolidMinInputs[family] = n;
  // Recorded after the limit was applied, so the step holds the count really in force, along with
  // the type whose family it belongs to.
  Record(new TPrgCode(pcLeastNo, n, static_cast<short>(FInputData)));
  if (OnLeastNo) OnLeastNo(this, GetLeastNo());
  FireBnkPoint();
}

// ---- points and features ------------------------------------------------------------------

int TMapImgDocVCL::PushPoint2D(const TPoint2D& p, int notify) {
  // Only queues the point, with z as 0. Building is left to the caller, which follows with
  // CheckInput; a notify of 0 also leaves the events out.
  PushInputPoint(p.x, p.y, 0);
  if (!Loading() && notify) {
    if (OnPushPoint) OnPushPoint(p.x, p.y);
    FireBnkPoint();
  }
  return GetInputPointCount();
}

TPoint2D TMapImgDocVCL::PopPoint2D() {
  // Zeroed first, so the returned point is defined even if the queue writes nothing.
  float x = 0, y = 0, z = 0;
  PopInputPoint(&x, &y, &z);
  if (!Loading()) {
    if (OnPopPoint) OnPopPoint(x, y);
    FireBnkPoint();
  }
  return TPoint2D(x, y);
}

int TMapImgDocVCL::BnkPointNo() const { return GetInputPointCount(); }

int TMapImgDocVCL::IPoint(int x, int y) {
  if (!FIMEAVcl) return 1;
  if (FDrawAtOnce) FIMEAVcl->DrawMark(x, y);
  // The view turns the pixel into document coordinates before queueing, but the step below records
  // the pixel. A replay therefore meets the same place only under the same view, which is why
  // SetWorld records its range and size.
  PushPoint2D(FIMEAVcl->TScrTo2D(TPoint(x, y)), 1);
  CheckInput(0);
  Record(new TPrgCode(pcWaitPoint, x, y));
  return 1;
}

// Called again at each tick until it returns 1. The waiting flag is raised on the first call and
// lowered only once the point is there, so a result of 0 leaves the wait standing.
int TMapImgDocVCL::IWaitPoint(int x, int y) {
  if (!IsWaitingForPoint()) SetWaitingForPoint(true);
  if (IsDemo) {
    const int r = SpcDemoRnd;
    auto rnd = [this](int n) {
      // A linear congruential generator. The unsigned arithmetic wraps by definition, and the
      // result is taken from the upper bits because the low ones repeat with short periods.
      FRandom = FRandom * 1103515245u + 12345u;
      return n > 0 ? static_cast<int>((FRandom >> 16) % static_cast<unsigned>(n)) : 0;
    };
    // Each draw lies between 0 and 2r - 1, so the click moves by -r + 1 to r pixels: with r at 10,
    // by -9 to +10. An r of 0 gives no jitter.
    const int dy = rnd(2 * r);
    const int dx = rnd(2 * r);
    IPoint(x + r - dx, y + r - dy);
  } else if (IsInputPointArrived()) {
    // An arrived point is already in the queue, so only the building is left to do.
    CheckInput(0);
  } else {
    return 0;
  }
  SetWaitingForPoint(false);
  return 1;
}

void TMapImgDocVCL::ForceInput() {
  // The automatic calibration keeps the machine point for itself.
  if (!(FInputMethod == imAutoCorrect && FVideoVcl)) CheckInput(0);
  Record(new TPrgCode(pcForceInput));
}

// Builds from what is queued and records a wait step without coordinates, unlike IPoint, which
// stores the pixel.
void TMapImgDocVCL::ForceReadNum() {
  CheckInput(0);
  Record(new TPrgCode(pcWaitPoint));
}

int TMapImgDocVCL::CancelInput() {
  // With points queued, the newest one is cancelled; with none, the features recalled into memory
  // are dropped instead. Both cases record the same step, and a replay makes the same choice from
  // its own queue.
  if (GetInputPointCount() == 0) ClearSolidMemory();
  CancelLastInputPoint();
  Record(new TPrgCode(pcCancelInput));
  CheckInput(0);
  return 1;
}

// Builds as many features as the queue and memory allow. If a type takes three points and seven
// are queued, the passes leave four and then one, and the next InputSolid returns null and ends
// the loop.
void TMapImgDocVCL::CheckInput(int force) {
  if (!FObjVcl) return;
  for (;;) {
    // Taken before the build, so the test after it can tell whether this build consumed anything.
    const int queued = GetInputPointCount(), memory = GetSolidMemoryCount();
    TSolid* f = FObjVcl->InputSolid(FInputData, force);
    if (!f) break;
    if (!dynamic_cast<TSAxis*>(f)) {
      AddTreeObj(f);
      if (OnCheckInput && !Loading()) OnCheckInput(this, f);
      // A type that builds from nothing would be built for ever: go on only
      // while the last build used inputs and some are left.
      const int queuedNow = GetInputPointCount(), memoryNow = GetSolidMemoryCount();
      if (queuedNow >= queued && memoryNow >= memory) break;
      if (queuedNow == 0 && memoryNow == 0) break;
      continue;
    }
    // A coordinate system was applied to the document: the tables take the
    // new transform, the views and the tree show the document in it.
    const TMatrix m = GetCurrentMatrix();
    // The tables get the matrix before the views and the tree are refreshed, so that those show
    // the new coordinate system.
    if (FImgTabVcl) FImgTabVcl->SetAxis(m);
    RestoreImageAxis();
    RefreshObjTree();
    if (OnCheckInput && !Loading()) OnCheckInput(this, f);
    // An applied axis is not given to the tree and belongs to this method. It is deleted only
    // after the event, whose handler still receives it.
    delete f;
    break;
  }
  // Sent even when nothing was built, since the queue or the needed count may have changed before
  // the call.
  if (!Loading()) FireBnkPoint();
}

void TMapImgDocVCL::AddTreeObj(TSolid* feature) {
  if (!feature) return;
  // Switching off immediate drawing silences only the two still views; the tree and the live
  // picture get the feature all the same.
  if (FDrawAtOnce) {
    if (FIMEAVcl) FIMEAVcl->AppendDraw();
    if (FImgWholeVcl) FImgWholeVcl->AppendDraw();
  }
  if (FObjTree) FObjTree->AddTreeObj(feature, -1);
  if (LiveTools().VideoInput()) LiveTools().VideoAppendDraw(feature);
}

// ---- selection and recall -----------------------------------------------------------------

void TMapImgDocVCL::RedrawSelection(TSolid* s) {
  // Callers set State first, because the drawing has to show the feature in its new state. The
  // overview is redrawn even when immediate drawing is off.
  if (FDrawAtOnce && FIMEAVcl) FIMEAVcl->Draw(s, -1);
  if (FImgWholeVcl) FImgWholeVcl->Draw(s, -1);
}

namespace {

// Whether a construction of the type takes a feature like s from the
// feature memory (the kinds its CanBuildFromMemory looks for).
bool TakesFromMemory(int type, TSolid* s) {
  // The casts also accept derived classes. A new construction that takes features from memory
  // needs a case here, otherwise a click on an outline keeps picking the measured point.
  switch (type) {
    case siMIDPLIN:
    case siLINLIN:
    case siLINLINMID:
    case siAXISTRIXY:
    case siAXISTRIORG:
    case siAXISMIDPP:
    case siAXISLINLIN:
    case siAXISROTATE:
    case siAXISROTATEANGLE: return dynamic_cast<TSLine*>(s) != nullptr;
    case siIILINE:
    case siIILINEANG: return dynamic_cast<TSLeastLine*>(s) != nullptr;
    case siCIRCIR:
    case siCIRCIRL:
    case siPOINTCIR: return dynamic_cast<TSLeastCircle*>(s) != nullptr;
    case siLINCIR:
    case siLINCIR1: return dynamic_cast<TSLine*>(s) || dynamic_cast<TSLeastCircle*>(s);
    case siCIRCLE: return dynamic_cast<TSCircle*>(s) != nullptr;
    default: return false;
  }
}

}  // namespace

TSolid* TMapImgDocVCL::Select(int x, int y, bool recall) {
  if (!FIMEAVcl) return nullptr;
  TSolid* f = FIMEAVcl->Select(x, y);
  if (!f) return nullptr;
  int k = FObjVcl ? FObjVcl->FindIndex(f) : -1;
  // A picked feature that is not in the document is returned as it is, without recall and without
  // changing the selection.
  if (k == -1) return f;
  // A fitted line's or circle's measured points, centre and end points
  // cover its outline in the pick map, so a pick there finds a point. When
  // the chosen construction takes features of the owner's kind, the pick
  // means the feature (a document's feature, or a construction's input):
  // it is recalled and selected whole. Constructions from points keep the
  // point.
  TSolidMap* map = FIMEAVcl->GetSolidMap();
  TSolid* owner = map ? map->FindOwner(TPoint(x, y)) : nullptr;
  if (owner && TakesFromMemory(FInputData, owner)) {
    const int whole = FObjVcl->FindIndex(owner);
    if (whole != -1) {
      f = owner;
      k = whole;
    }
  }
  if (recall) PastRead(LowWord(k), HighWord(k));
  if (FObjTree) FObjTree->SelectFeatureNode(LowWord(k));
  // The old selection is reset before the new one is set, so picking the same feature twice leaves
  // it selected. Membership is tested first, as the recall above may have changed the document.
  if (FSelected && InDocument(FSelected)) {
    FSelected->State = 0;
    RedrawSelection(FSelected);
  }
  FSelected = f;
  f->State = 1;
  RedrawSelection(f);
  return f;
}

void TMapImgDocVCL::NodeChange(TObjTreeNode node) {
  if (!FObjVcl) return;
  if (FSelected) {
    // A feature no longer in the document is only forgotten, not redrawn.
    if (!InDocument(FSelected)) {
      FSelected = nullptr;
    } else {
      FSelected->State = 0;
      if (FIMEAVcl) FIMEAVcl->Draw(FSelected, -1);
      if (FImgWholeVcl) FImgWholeVcl->Draw(FSelected, -1);
    }
  }
  if (!FObjTree) return;
  FObjTree->NodeChange(node);
  FSelected = FObjTree->GetSelectedObj();
  // The tree may hand back null or an object outside the document; neither has an index to draw
  // with.
  if (!InDocument(FSelected)) return;
  const int index = LowWord(FObjVcl->FindIndex(FSelected));
  if (ViewShown(FIMEAVcl)) FIMEAVcl->Draw(FSelected, index);
  if (ViewShown(FImgWholeVcl)) FImgWholeVcl->Draw(FSelected, index);
}

void TMapImgDocVCL::PastRead(int n, int m) {
  if (!FObjVcl) return;
  // A negative number stands for the selected feature, which is turned into its index before the
  // range test.
  if (n < 0) {
    if (!FSelected) return;
    const int k = FObjVcl->FindIndex(FSelected);
    if (k == -1) return;
    n = LowWord(k);
  }
  if (n < 0 || n >= FeatureCount()) return;
  FObjVcl->PastRead(n, m);
  if (OnPastRead) OnPastRead(this, n, m);
  // Recorded relative to the count at the start: with PrgStartIndex 4, feature 6 becomes 2. The
  // step thus counts from the program's own first feature, even when the document already held
  // others.
  Record(new TPrgCode(pcPastRead, n - PrgStartIndex, m));
  // The recalled feature may be the last input the current construction was waiting for.
  CheckInput(0);
}

// ---- deletion and files -------------------------------------------------------------------

void TMapImgDocVCL::DeleteAll() {
  if (FObjTree) {
    // The tree and the selection let go of the features before Flush removes them from the
    // document.
    FObjTree->ClearSelection();
    FObjTree->ClearTree();
  }
  FSelected = nullptr;
  if (FObjVcl) FObjVcl->Flush();
  RedrawObj();
  Record(new TPrgCode(pcDeleteAll));
}

void TMapImgDocVCL::DeleteSelect(int n) {
  if (!FObjVcl) return;
  if (n < 0) {
    if (!FSelected) return;
    const int k = FObjVcl->FindIndex(FSelected);
    if (k == -1) return;
    n = LowWord(k);
  }
  // A number outside the document deletes nothing, so nothing else changes.
  if (n < 0 || n >= FeatureCount()) return;
  if (FObjTree) FObjTree->ClearSelection();
  FObjVcl->Detach(n);
  FSelected = nullptr;
  if (FObjTree) FObjTree->DeleteSelect(n);
  RedrawObj();
  Record(new TPrgCode(pcDeleteSelect, n));
  // After the deletion the same number means the next feature. Deleting 4 of 0 to 4 leaves four
  // features, so 3 is selected; deleting the only one gives -1.
  if (n >= FeatureCount()) n = FeatureCount() - 1;
  if (FObjTree) FObjTree->SelectFeatureNode(n);
}

void TMapImgDocVCL::DeleteSpcLastOne() {
  // Stops the replay steps before features are taken from under them.
  if (MacroRunning()) IsUserBreak = true;
  int k = 0;
  if (FPrgSpcVcl) {
    FPrgSpcVcl->DeleteSpcLastOne();
    k = FPrgSpcVcl->GetPeriod();
  }
  if (FObjVcl && k > 0) {
    int count = FeatureCount();
    // Removes the last cycle, whole or begun. With a period of 5, twelve features shrink to ten;
    // ten lose one here and four more in the loop, leaving five. An empty document stays as it is.
    if (count != 0 && count % k == 0) FObjVcl->Detach(count - 1);
    while ((count = FeatureCount()) % k != 0)
      if (FObjVcl->Detach(count - 1) < 0) break;
  }
  RedrawObj();
}

int TMapImgDocVCL::LoadObjectFile(const std::string& name) {
  FLastLoadError.clear();
  if (!FObjVcl) return 0;
  {
    // Read once aside: a file that cannot be read must not cost the
    // document, the queued points or the tree.
    TMeaFile probe;
    if (!probe.Load(name.c_str())) {
      FLastLoadError = probe.GetLastError();
      return 0;
    }
  }
  DeleteAll();
  while (GetInputPointCount() > 0) CancelInput();
  // The file is read a second time, now into the document. If this reading fails, the document
  // stays empty and the reason is kept in FLastLoadError.
  if (!FObjVcl->Open(name.c_str())) {
    FLastLoadError = FObjVcl->GetFile()->GetLastError();
    return 0;
  }
  const tagLengthUnit u = FObjVcl->GetLengthUnit();
  if (FImgTabVcl) FImgTabVcl->SetUnitType(u);
  SetLengthUnit(u);
  // Called here as well, because SetLengthUnit returns early without redrawing when the file's
  // unit is already the current one.
  RedrawObj();
  RefreshObjTree();
  return 1;
}

int TMapImgDocVCL::LoadTable(const char* name) {
  if (!FImgTabVcl) return 0;
  const int r = FImgTabVcl->LoadTable(name);
  // The controller follows the unit the tables hold after loading; SetLengthUnit ignores a value
  // outside its range.
  SetLengthUnit(static_cast<tagLengthUnit>(FImgTabVcl->GetLengthUnit()));
  return r;
}

int TMapImgDocVCL::PrintTableReport(const char* path) { return FImgTabVcl ? FImgTabVcl->PrintReport(path) : 0; }

// ---- views --------------------------------------------------------------------------------

void TMapImgDocVCL::RedrawObj() {
  if (FIMEAVcl) FIMEAVcl->ShowDoc();
  if (FImgWholeVcl) FImgWholeVcl->ShowDoc();
  // Comes last because it draws the frame of the measured range on top of the overview just
  // painted.
  WorldDisplay();
}

void TMapImgDocVCL::RefreshObjTree() {
  if (FObjTree) FObjTree->RefreshTree(FSelected);
}

void TMapImgDocVCL::WorldDisplay() {
  if (!FIMEAVcl) return;
  TImgPic* pic = FIMEAVcl->GetImg();
  if (!pic || pic->GetWidth() < 1 || pic->GetHeight() < 1) return;
  Resolution = FIMEAVcl->GetImgDoc()->GetResolution();
  const mTRect r = FIMEAVcl->GetRange();
  if (FImgWholeVcl) {
    // The document's y axis runs up and the screen's runs down, so p2.y is the upper edge. With p1
    // at (10, 80) and p2 at (50, 20), the frame starts at (10, 20) and is 41 by 61 pixels, both
    // edges counted.
    const TPoint p1 = FImgWholeVcl->T2DToScr(TPoint2D(r.left, r.top));
    const TPoint p2 = FImgWholeVcl->T2DToScr(TPoint2D(r.right, r.bottom));
    // Takes the previous frame away before the new one is drawn; otherwise old frames would pile
    // up on the overview.
    FImgWholeVcl->RestoreRect();
    FImgWholeVcl->DrawRect(p1.x, p2.y, std::abs(p2.x - p1.x) + 1, std::abs(p2.y - p1.y) + 1, true);
  }
  if (OnWorldDisplay) OnWorldDisplay(this, r.left, r.top, r.right, r.bottom);
}

int TMapImgDocVCL::SetWorld(float x1, float y1, float x2, float y2, int w, int h) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  // Written as a negated condition so that NaN is refused too, since comparisons with it are
  // false. Empty, tiny and huge ranges return 0 before the view or the recording is touched.
  if (!(dx > 1e-5 && dx < 1e10 && dy > 1e-5 && dy < 1e10)) return 0;
  mTRect rect(x1, y1, x2, y2);
  if (FIMEAVcl) FIMEAVcl->RestoreImgView(rect, w, h);
  WorldDisplay();
  Record(new TPrgCode(pcSetWorld, rect.left, rect.top, rect.right, rect.bottom, w, h));
  return 1;
}

int TMapImgDocVCL::SetView(int x1, int y1, int x2, int y2, int w, int h) {
  // A span of one pixel or less is refused, so a mere click does not zoom: 100 to 101 fails, 100
  // to 102 passes. The corners may come in any order, as SetWorld sorts them.
  if (std::abs(x2 - x1) <= 1 || std::abs(y2 - y1) <= 1 || !FIMEAVcl) return 0;
  const TPoint2D a = FIMEAVcl->TScrTo2D(TPoint(x1, y1)), b = FIMEAVcl->TScrTo2D(TPoint(x2, y2));
  return SetWorld(a.x, a.y, b.x, b.y, w, h);
}

int TMapImgDocVCL::ZoomAll() {
  mTRect all;
  if (FImgWholeVcl) {
    all = FImgWholeVcl->GetAllRange();
    // The overview widens its copy to its own proportions; the measuring
    // view fits the range itself, else it would show the overview's scale.
    mTRect whole = all;
    FImgWholeVcl->RestoreImgView(whole, FImgWholeVcl->Width(), FImgWholeVcl->Height());
  } else if (FIMEAVcl) {
    all = FIMEAVcl->GetAllRange();
  } else {
    return 1;
  }
  // Goes through SetWorld, so zooming to everything is recorded as a plain range step.
  if (FIMEAVcl) SetWorld(all.left, all.top, all.right, all.bottom, FIMEAVcl->Width(), FIMEAVcl->Height());
  return 1;
}

void TMapImgDocVCL::ReadImg() {
  if (FImgTabVcl && FImageSrc) FImgTabVcl->ReadImage(FImageSrc);
  RestoreImage();
}

int TMapImgDocVCL::RestoreImage() {
  if (!FImgTabVcl) return 0;
  TImgTabs& tabs = FImgTabVcl->GetImgTabs();
  // Without fitted tables there is no picture to show, so the views stay as they are and 0 is
  // returned.
  if (tabs.GetCount() < 1 || !tabs.IsFitted()) return 0;
  mTRect all;
  if (FImgWholeVcl) {
    all = FImgWholeVcl->GetAllRange();
    mTRect whole = all;  // recentred by the overview to its own proportions
    FImgWholeVcl->RestoreImgView(whole, FImgWholeVcl->Width(), FImgWholeVcl->Height());
  } else if (FIMEAVcl) {
    all = FIMEAVcl->GetAllRange();
  }
  if (FIMEAVcl) {
    // Set directly on the view rather than through SetWorld, so restoring the picture adds no step
    // to the program.
    FIMEAVcl->RestoreImgView(all, FIMEAVcl->Width(), FIMEAVcl->Height());
    // A new picture: all of the view is painted again, not only where the
    // picture lies, so nothing of the old one stays on the screen.
    FIMEAVcl->Refresh();
  }
  WorldDisplay();
  return 1;
}

// ---- units and flags ----------------------------------------------------------------------

tagLengthUnit TMapImgDocVCL::GetLengthUnit() const { return FObjVcl ? FObjVcl->GetLengthUnit() : FLengthUnit; }

void TMapImgDocVCL::SetLengthUnit(tagLengthUnit u) {
  if (u < unINCH || u >= unMax) return;
  if (u == FLengthUnit) return;
  // Stored before the linked objects are told, so if one of them reports the unit back, the
  // equality test above ends the round trip.
  FLengthUnit = u;
  if (LoadingOrDesigning()) return;
  if (FIMEAVcl) FIMEAVcl->SetLengthUnit(u);
  if (FImgWholeVcl) FImgWholeVcl->SetLengthUnit(u);
  if (FObjVcl) FObjVcl->SetLengthUnit(u);
  if (FImgTabVcl) FImgTabVcl->SetLengthUnit(u);
  RedrawObj();
  RefreshObjTree();
  if (OnLengthUnit) OnLengthUnit(this, u);
}

tagLengthUnit TMapImgDocVCL::ChangeMMUnit() {
  // The remainder wraps the last unit below unMax round to 0, so repeated calls go through all
  // units.
  const tagLengthUnit next = static_cast<tagLengthUnit>((GetLengthUnit() + 1) % unMax);
  SetLengthUnit(next);
  return GetLengthUnit();
}

void TMapImgDocVCL::SetLengthUnitCallBack(int unit) { SetLengthUnit(static_cast<tagLengthUnit>(unit)); }

tagAngleUnit TMapImgDocVCL::GetAngleUnit() const { return FObjVcl ? FObjVcl->GetAngleUnit() : FAngleUnit; }

void TMapImgDocVCL::SetAngleUnit(tagAngleUnit a) {
  if (a == FAngleUnit) return;
  FAngleUnit = a;
  if (LoadingOrDesigning()) return;
  if (FObjVcl) FObjVcl->SetAngleUnit(a);
  RefreshObjTree();
  if (OnAngleUnit) OnAngleUnit(this, a);
}

tagAngleUnit TMapImgDocVCL::ChangeDegUnit() {
  // A two-way switch: auDEG becomes auDEG60, and any other unit becomes auDEG.
  SetAngleUnit(GetAngleUnit() == auDEG ? auDEG60 : auDEG);
  RefreshObjTree();
  return GetAngleUnit();
}

// The switch lives outside the controller and may be changed elsewhere, so the getter reads it
// afresh and updates its own copy. The axis cursor, text and mark switches work alike.
bool TMapImgDocVCL::GetIsSoundEcho() { return FIsSoundEcho = GetSoundEcho() != 0; }
void TMapImgDocVCL::SetIsSoundEcho(bool on) {
  // Takes effect during loading as well; only the event is held back then. The three setters that
  // follow keep to the same rule.
  SetSoundEcho(on);
  FIsSoundEcho = on;
  if (OnSoundSwitch && !Loading()) OnSoundSwitch(on);
}

bool TMapImgDocVCL::GetIsAxisCursorDraw() { return FIsAxisCursorDraw = AxisCursorSwitch != 0; }
void TMapImgDocVCL::SetIsAxisCursorDraw(bool on) {
  AxisCursorSwitch = on;
  FIsAxisCursorDraw = on;
  if (OnAxisCursorSwitch && !Loading()) OnAxisCursorSwitch(on);
}

bool TMapImgDocVCL::GetIsDrawText() { return FIsDrawText = GetSolidDrawText() != 0; }
void TMapImgDocVCL::SetIsDrawText(bool on) {
  SetSolidDrawText(on);
  FIsDrawText = on;
  if (OnDrawTextSwitch && !Loading()) OnDrawTextSwitch(on);
}

bool TMapImgDocVCL::GetIsDrawMark() { return FIsDrawMark = GetSolidDrawMark() != 0; }
void TMapImgDocVCL::SetIsDrawMark(bool on) {
  SetSolidDrawMark(on);
  FIsDrawMark = on;
  if (OnDrawMarkSwitch && !Loading()) OnDrawMarkSwitch(on);
}

void TMapImgDocVCL::SetIsBackImage(bool on) {
  // An unchanged value stops here, so neither the views nor the event handler are bothered.
  if (on == FIsBackImage) return;
  FIsBackImage = on;
  if (FIMEAVcl) FIMEAVcl->SetBackground(on);
  if (FImgWholeVcl) FImgWholeVcl->SetBackground(on);
  if (OnBackImage) OnBackImage(on);
}

void TMapImgDocVCL::SetDemoIndex(int i) {
  // Kept even while loading; only the event waits for a change made afterwards.
  FDemoIndex = i;
  if (OnDemoIndex && !Loading()) OnDemoIndex(this, i);
}

bool TMapImgDocVCL::AngleInput() {
  AngleInputDlg(this)->Execute();
  return true;
}
