// Replay of the recorded macro program: one step per tick of the
// controller's 20 ms timer, waiting where a step needs a point or a machine
// position.
#include <cmath>
#include <string>

#include "app/mapimgdoc.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "geometry/document/program.h"
#include "geometry/features/saxis.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgvcl.h"
#include "platform/events/events.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"
#include "readout/kindops.h"
#include "readout/machine.h"

namespace {
// Machine mode of the serial CNC stage.
constexpr int kCncStageMode = 2;
}  // namespace

bool TMapImgDocVCL::GetIsCycleRun() const { return FPrgVcl && FPrgVcl->GetIsCycleRun(); }

void TMapImgDocVCL::SetIsCycleRun(bool cycle) {
  if (FPrgVcl) FPrgVcl->SetIsCycleRun(cycle);
}

void TMapImgDocVCL::Timer(TComponent*) { TimerRun(); }

int TMapImgDocVCL::StartRun(bool cycle) {
  SetIsCycleRun(cycle);
  IsUserBreak = false;
  FRunError.clear();
  if (FPrgVcl) FPrgVcl->SetRunIndex(0);
  PrgStartIndex = FeatureCount();
  FTimer->OnTimer = [this] { Timer(this); };
  FTimer->SetEnabled(true);
  return 1;
}

int TMapImgDocVCL::StopRun() {
  IsUserBreak = true;
  if (GetIsRecording()) SetIsRecording(false);
  if (MacroRunning()) {
    FPrgVcl->SetRunIndex(-1);
    // A step that was waiting for a point waits no more.
    SetWaitingForPoint(false);
  }
  PrgStartIndex = 0;
  FTimer->SetEnabled(false);
  return 1;
}

int TMapImgDocVCL::TimerRun() {
  if (!FPrgVcl || FInStep) return 0;
  if (FPrgVcl->GetRunIndex() < 0 || IsUserBreak) return 0;
  TPrgCode* code = FPrgVcl->GetRunningPrgCode();
  if (!code) return 0;
  const int index = FPrgVcl->GetRunIndex();
  if (FPrgListBox) {
    FPrgListBox->SetItemIndex(index);
    FPrgListBox->repaint();
  }
  if (index == 0) PrgStartIndex = FeatureCount();
  FInStep = true;
  const bool done = RunPrgCode(code);
  FInStep = false;
  // A failed step stopped the run; the step index stays where it is then.
  if (done && MacroRunning() && !IsUserBreak) FPrgVcl->SetRunIndex(index + 1);
  return 1;
}

void TMapImgDocVCL::FailStep(TPrgCode* code, const std::string& why) {
  const int index = FPrgVcl ? FPrgVcl->GetRunIndex() : -1;
  FRunError = std::to_string(index + 1) + " " + code->GetName() + ": " + why;
  StopRun();
  Dialogs().ShowMessage(FRunError);
}

bool TMapImgDocVCL::RunMachinePos(TPrgCode* code) {
  if (!FMachineXYZ || !FMachineXYZ->IsReadoutEnabled()) return true;
  const unsigned now = GetTickCount();
  if (!FPosTimeTaken) {
    FPosTimeTaken = true;
    FPosTime = now;
  }
  const float target[3] = {static_cast<float>(code->At(3)), static_cast<float>(code->At(4)),
                          static_cast<float>(code->At(5))};
  float pos[3] = {0, 0, 0};
  GetWorkpiecePosition(&pos[0], &pos[1], &pos[2]);
  bool near = true;
  for (int a = 0; a < 3; ++a) near = near && std::fabs(target[a] - pos[a]) < MachinePosTolerance;
  if (FVideoVcl) FVideoVcl->SetOverlayCentre(code->GetValue(1), code->GetValue(2));
  const bool cnc = GetMachineMode() == kCncStageMode;
  auto reset = [&] {
    FPosTime = now;
    FPosReached = false;
  };
  if (cnc && IsCncMoving()) {
    reset();
    return false;
  }
  if (near) {
    if (FPosReached) return now - FPosTime > MachinePosSettleMs;
    FPosReached = true;
    FPosTime = now;
    return false;
  }
  if (cnc) {
    for (int axis : {2, 0, 1}) {
      if (std::fabs(target[axis] - pos[axis]) > MachinePosTolerance && IsAxisEnabled(axis)) {
        RequestCncMove(axis, target[axis]);
        break;
      }
    }
  }
  reset();
  return false;
}

bool TMapImgDocVCL::CombineEndsJoined() const {
  if (!MacroRunning()) return false;
  for (int i = FPrgVcl->GetRunIndex() + 1; i < FPrgVcl->GetItemNo(); ++i) {
    const int c = FPrgVcl->GetPrgCode(i)->GetValue(0);
    if (c == pcIBSplinePart || c == pcInputData || c == pcLeastNo) continue;
    return c == pcImgRun;
  }
  return false;
}

bool TMapImgDocVCL::RunPrgCode(TPrgCode* code) {
  if (!code || code->GetCount() == 0) return false;
  const int n = code->GetCount();
  auto arg = [&](int i) { return i < n ? code->GetValue(i) : 0; };
  auto argf = [&](int i) { return i < n ? static_cast<float>(code->At(i)) : 0.0f; };
  bool done = true;
  switch (code->GetValue(0)) {
    case pcWaitPoint:
      done = IWaitPoint(arg(1), arg(2)) == 1;
      break;
    case pcForceInput:
      done = IWaitPoint(0, 0) == 1;
      break;
    case pcDeleteAll:
      DeleteAll();
      break;
    case pcCancelInput:
      CancelInput();
      break;
    case pcDeleteSelect:
      if (arg(1) < 0 || arg(1) >= FeatureCount()) {
        FailStep(code, "feature " + std::to_string(arg(1) + 1) + " is not in the document");
        return false;
      }
      DeleteSelect(arg(1));
      break;
    case pcInputData:
      if (n >= 3) AxisLineKind = arg(2) == 1 ? 1 : 0;
      SetInputData(static_cast<short>(arg(1)));
      SetLeastNo(code->Head[1]);
      break;
    case pcInputMethod:
      SetInputMethod(static_cast<signed char>(arg(1)));
      break;
    case pcLeastNo:
      if (n >= 3) SetInputData(static_cast<short>(arg(2)));
      SetLeastNo(arg(1));
      break;
    case pcZoomAll:
      ZoomAll();
      break;
    case pcPastRead: {
      const int index = arg(1) + PrgStartIndex;
      if (index < 0 || index >= FeatureCount()) {
        FailStep(code, "feature " + std::to_string(index + 1) + " is not in the document");
        return false;
      }
      PastRead(index, arg(2));
      break;
    }
    case pcMouseDown:
      // A right-button press: the selection with recall at the pixel.
      Select(arg(1), arg(2), true);
      break;
    case pcPoint:
      IPoint(arg(1), arg(2));
      break;
    case pcSetView:
      SetView(arg(1), arg(2), arg(3), arg(4), arg(5), n < 7 ? arg(5) : arg(6));
      break;
    case pcSetWorld:
      SetWorld(argf(1), argf(2), argf(3), argf(4), arg(5), n < 7 ? arg(5) : arg(6));
      break;
    case pcMachinePos:
      done = RunMachinePos(code);
      break;
    case pcMouseMove:
      MouseMove(0, arg(1), arg(2));
      break;
    case pcMouseUp:
      MouseMove(0, arg(1), arg(2));
      MouseUp(mbRight, 0, arg(1), arg(2));
      break;
    case pcIRectangle: IRectangle(argf(1), argf(2), argf(3), argf(4)); break;
    case pcICircle: ICircle(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIRectangle1: IRectangle1(argf(1), argf(2), argf(3), argf(4)); break;
    case pcICircle1: ICircle1(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIBSpline: IBSpline(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILeastLine: ILeastLine(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIArc: IArc(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILinePoint: ILinePoint(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILeastLineLeft: ILeastLineLeft(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILeastLineRight: ILeastLineRight(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIBSplinePart:
      // The part kind is not in the program, but a combine that was joined
      // ends in the joining step, which only parts record: without it each
      // part would be replayed as a feature of its own.
      if (CombineEndsJoined()) SetPartOfKind(poPart);
      IBSplinePart(argf(1), argf(2), argf(3), argf(4));
      break;
    case pcIImageCircle: IImageCircle(argf(1), argf(2)); break;
    case pcIImageBSpline: IImageBSpline(argf(1), argf(2)); break;
    case pcVideoXY:
    case pcVideoRect: {
      // Without the camera and its table the step would measure nothing
      // and the steps behind it would work on a missing feature.
      if (!FVideoVcl || !FVideoTabVcl) {
        FailStep(code, "no live video or video calibration");
        return false;
      }
      SetInputData(static_cast<short>(arg(1)));
      SetInputMethod(static_cast<signed char>(arg(2)));
      const bool rect = code->GetValue(0) == pcVideoRect;
      SetPartOfKind(arg(rect ? 7 : 5) == poPart ? poPart : poWhole);
      const int grabs = FVideoGrabs;
      if (rect)
        VideoRect(arg(3), arg(4), arg(5), arg(6));
      else
        VideoXY(arg(3), arg(4));
      if (FVideoGrabs != grabs && !FVideoGrabbed) {
        FailStep(code, "no frame from the camera");
        return false;
      }
      break;
    }
    case pcImgRun:
      SetInputData(static_cast<short>(arg(1)));
      SetInputMethod(static_cast<signed char>(arg(2)));
      SetPartOfKind(arg(3) == poPart ? poPart : poWhole);
      if (FPartOfKind == poPart)
        ImgPartInput();
      else
        ImgRun();
      break;
    default:
      // Steps without action here (scale steps, image points) and unknown numbers.
      break;
  }
  if (IsDemo && done && !IsUserBreak) {
    const unsigned end = GetTickCount();
    // The operator may stop the run during the pause.
    while (!IsUserBreak && GetTickCount() - end < static_cast<unsigned>(DemoDelay)) ProcessMessages();
  }
  return done;
}
