/*
 * Plays a recorded program step by step from a timer. Each tick takes the step at the program's
 * run index and executes it; a finished step advances the index, while one that still waits for a
 * point or for the stage is simply tried again at the next tick. The run index lives in the
 * program and the break flag in the shared settings, so a stop from elsewhere is seen between and
 * during steps. A step that cannot be carried out ends the whole run with a message, because later
 * steps may build on its result.
 */
#include "app/macroplayer.h"

#include <cmath>
#include <string>

#include "app/livetools.h"
#include "app/mapimgdoc_types.h"
#include "app/mapimgdoclinks.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "app/stilltools.h"
#include "geometry/document/program.h"
#include "geometry/features/saxis.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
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

TMacroPlayer::TMacroPlayer(TMacroHost& host, TReplaySettings& settings, TStillTools& still, TLiveTools& live)
    : FHost(host), FSettings(settings), FStill(still), FLive(live), FTimer(std::make_unique<TTimer>()) {
  // The timer stays off until StartRun; StopRun turns it off again.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(20);
  FTimer->OnTimer = [this] { TimerRun(); };
}

TMacroPlayer::~TMacroPlayer() = default;

bool TMacroPlayer::Running() {
  TPrgVcl* prg = FHost.Program();
  return prg && prg->GetIsRun();
}

bool TMacroPlayer::GetIsCycleRun() {
  TPrgVcl* prg = FHost.Program();
  return prg && prg->GetIsCycleRun();
}

void TMacroPlayer::SetIsCycleRun(bool cycle) {
  if (TPrgVcl* prg = FHost.Program()) prg->SetIsCycleRun(cycle);
}

// The break flag, the last error and the run index are reset before the timer is enabled, so the
// first tick finds a fresh state.
int TMacroPlayer::StartRun(bool cycle) {
  SetIsCycleRun(cycle);
  FSettings.IsUserBreak = false;
  FRunError.clear();
  if (TPrgVcl* prg = FHost.Program()) prg->SetRunIndex(0);
  // Recalled features are numbered from here: with 5 features already in the document, the
  // program's feature 0 is document index 5.
  FSettings.PrgStartIndex = FHost.FeatureCount();
  FTimer->SetEnabled(true);
  return 1;
}

int TMacroPlayer::StopRun() {
  // Set first, so that a step still in progress, such as one in its demo pause, sees the stop and
  // does not advance the index.
  FSettings.IsUserBreak = true;
  if (FHost.IsRecording()) FHost.StopRecording();
  if (Running()) {
    FHost.Program()->SetRunIndex(-1);
    // A step that was waiting for a point waits no more.
    SetWaitingForPoint(false);
  }
  FSettings.PrgStartIndex = 0;
  FTimer->SetEnabled(false);
  return 1;
}

// Returns 1 when a step was executed, whether or not it finished, and 0 when there was nothing to
// do.
int TMacroPlayer::TimerRun() {
  TPrgVcl* prg = FHost.Program();
  // A step may pump messages, and a tick delivered meanwhile would start a second step inside the
  // first; FInStep turns such ticks away.
  if (!prg || FInStep) return 0;
  if (prg->GetRunIndex() < 0 || FSettings.IsUserBreak) return 0;
  TPrgCode* code = prg->GetRunningPrgCode();
  if (!code) return 0;
  const int index = prg->GetRunIndex();
  if (TPrgListBox* list = FHost.ProgramList()) {
    list->SetItemIndex(index);
    list->repaint();
  }
  // Taken again whenever step 0 runs, so a program that starts over recalls the features of its
  // current pass and not those of the first.
  if (index == 0) FSettings.PrgStartIndex = FHost.FeatureCount();
  FInStep = true;
  const bool done = RunPrgCode(code);
  FInStep = false;
  // A failed step stopped the run; the step index stays where it is then.
  if (done && Running() && !FSettings.IsUserBreak) prg->SetRunIndex(index + 1);
  return 1;
}

void TMacroPlayer::FailStep(TPrgCode* code, const std::string& why) {
  // Read before StopRun, which sets the index to -1. The message counts from 1, so index 4 is
  // reported as step 5. The timer is already off when the message appears.
  const int index = Running() ? FHost.Program()->GetRunIndex() : -1;
  FRunError = std::to_string(index + 1) + " " + code->GetName() + ": " + why;
  StopRun();
  Dialogs().ShowMessage(FRunError);
}

// Waits until the stage has stayed at the target for the settle time, keeping its progress in the
// FPos fields from tick to tick. Without an enabled readout the step counts as done, so the
// program can still go on. Outside CNC mode no move is requested and the step just waits for the
// position to be reached.
bool TMacroPlayer::RunMachinePos(TPrgCode* code) {
  TMachineLink* machine = FHost.Machine();
  if (!machine || !machine->IsReadoutEnabled()) return true;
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
  // All three axes must be strictly inside the tolerance; one axis outside starts the settling
  // over.
  for (int a = 0; a < 3; ++a) near = near && std::fabs(target[a] - pos[a]) < MachinePosTolerance;
  if (TVideoLink* video = FHost.Video()) video->SetOverlayCentre(code->GetValue(1), code->GetValue(2));
  const bool cnc = GetMachineMode() == kCncStageMode;
  auto reset = [&] {
    FPosTime = now;
    FPosReached = false;
  };
  // A position passed during a move does not count as reached, and no further move is requested
  // until this one has ended.
  if (cnc && IsCncMoving()) {
    reset();
    return false;
  }
  if (near) {
    // The first tick near the target only notes the time. If that was at 1000, the step ends at
    // the first tick where now - 1000 exceeds MachinePosSettleMs, provided the stage has not left
    // the target in between.
    if (FPosReached) return now - FPosTime > MachinePosSettleMs;
    FPosReached = true;
    FPosTime = now;
    return false;
  }
  if (cnc) {
    // One axis moves at a time, the third before the first and second. The loop breaks after one
    // request; a later tick, when the stage is at rest, finds the next axis that is still off.
    // Disabled axes are passed over.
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

// Looks ahead from the current step, skipping further parts and input settings; the first other
// step decides. Part, part, pcImgRun gives true; part, pcZoomAll, pcImgRun gives false, and so
// does reaching the end of the program.
bool TMacroPlayer::CombineEndsJoined() {
  if (!Running()) return false;
  TPrgVcl* prg = FHost.Program();
  for (int i = prg->GetRunIndex() + 1; i < prg->GetItemNo(); ++i) {
    const int c = prg->GetPrgCode(i)->GetValue(0);
    if (c == pcIBSplinePart || c == pcInputData || c == pcLeastNo) continue;
    return c == pcImgRun;
  }
  return false;
}

// Value 0 selects the step and the rest are its operands. False means either "not finished, try
// again" or "failed"; in the second case FailStep has already stopped the run, which is how
// TimerRun's checks tell them apart.
bool TMacroPlayer::RunPrgCode(TPrgCode* code) {
  if (!code || code->GetCount() == 0) return false;
  const int n = code->GetCount();
  // Operands beyond the recorded count read as 0, so a short step never reads past its end.
  auto arg = [&](int i) { return i < n ? code->GetValue(i) : 0; };
  auto argf = [&](int i) { return i < n ? static_cast<float>(code->At(i)) : 0.0f; };
  bool done = true;
  switch (code->GetValue(0)) {
    case pcWaitPoint: done = FHost.IWaitPoint(arg(1), arg(2)) == 1; break;
    case pcForceInput: done = FHost.IWaitPoint(0, 0) == 1; break;
    case pcDeleteAll: FHost.DeleteAll(); break;
    case pcCancelInput: FHost.CancelInput(); break;
    case pcDeleteSelect:
      // This index counts from the document's first feature, unlike pcPastRead, which adds
      // PrgStartIndex.
      if (arg(1) < 0 || arg(1) >= FHost.FeatureCount()) {
        FailStep(code, "feature " + std::to_string(arg(1) + 1) + " is not in the document");
        return false;
      }
      FHost.DeleteSelect(arg(1));
      break;
    case pcInputData:
      // Steps too short to carry the line kind leave the present one unchanged.
      if (n >= 3) AxisLineKind = arg(2) == 1 ? 1 : 0;
      FHost.SetInputData(static_cast<short>(arg(1)));
      FHost.SetLeastNo(code->Head[1]);
      break;
    case pcInputMethod: FHost.SetInputMethod(static_cast<signed char>(arg(1))); break;
    case pcLeastNo:
      if (n >= 3) FHost.SetInputData(static_cast<short>(arg(2)));
      FHost.SetLeastNo(arg(1));
      break;
    case pcZoomAll: FHost.ZoomAll(); break;
    case pcPastRead: {
      // With a start index of 5, operand 2 recalls index 7, which an error message would call
      // feature 8.
      const int index = arg(1) + FSettings.PrgStartIndex;
      if (index < 0 || index >= FHost.FeatureCount()) {
        FailStep(code, "feature " + std::to_string(index + 1) + " is not in the document");
        return false;
      }
      FHost.PastRead(index, arg(2));
      break;
    }
    case pcMouseDown:
      // A right-button press: the selection with recall at the pixel.
      FHost.Select(arg(1), arg(2), true);
      break;
    case pcPoint: FHost.IPoint(arg(1), arg(2)); break;
    // The count includes the step number itself, so fewer than 7 values means operand 6 is absent;
    // operand 5 then serves for both.
    case pcSetView: FHost.SetView(arg(1), arg(2), arg(3), arg(4), arg(5), n < 7 ? arg(5) : arg(6)); break;
    case pcSetWorld:
      FHost.SetWorld(argf(1), argf(2), argf(3), argf(4), arg(5), n < 7 ? arg(5) : arg(6));
      break;
    case pcMachinePos: done = RunMachinePos(code); break;
    case pcMouseMove: FStill.MouseMove(0, arg(1), arg(2)); break;
    case pcMouseUp:
      FStill.MouseMove(0, arg(1), arg(2));
      FStill.MouseUp(mbRight, 0, arg(1), arg(2));
      break;
    case pcIRectangle: FStill.IRectangle(argf(1), argf(2), argf(3), argf(4)); break;
    case pcICircle: FStill.ICircle(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIRectangle1: FStill.IRectangle1(argf(1), argf(2), argf(3), argf(4)); break;
    case pcICircle1: FStill.ICircle1(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIBSpline: FStill.IBSpline(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILeastLine: FStill.ILeastLine(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIArc: FStill.IArc(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILinePoint: FStill.ILinePoint(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILeastLineLeft: FStill.ILeastLineLeft(argf(1), argf(2), argf(3), argf(4)); break;
    case pcILeastLineRight: FStill.ILeastLineRight(argf(1), argf(2), argf(3), argf(4)); break;
    case pcIBSplinePart:
      // The part kind is not in the program, but a combine that was joined
      // ends in the joining step, which only parts record: without it each
      // part would be replayed as a feature of its own.
      if (CombineEndsJoined()) FHost.SetPartOfKind(true);
      FStill.IBSplinePart(argf(1), argf(2), argf(3), argf(4));
      break;
    case pcIImageCircle: FStill.IImageCircle(argf(1), argf(2)); break;
    case pcIImageBSpline: FStill.IImageBSpline(argf(1), argf(2)); break;
    case pcVideoXY:
    case pcVideoRect: {
      // Without the camera and its table the step would measure nothing
      // and the steps behind it would work on a missing feature.
      if (!FHost.Video() || !FHost.VideoTables()) {
        FailStep(code, "no live video or video calibration");
        return false;
      }
      FHost.SetInputData(static_cast<short>(arg(1)));
      FHost.SetInputMethod(static_cast<signed char>(arg(2)));
      const bool rect = code->GetValue(0) == pcVideoRect;
      // The part kind follows the coordinates: operand 5 after one point, operand 7 after the two
      // corners of a rectangle.
      FHost.SetPartOfKind(arg(rect ? 7 : 5) == poPart);
      const int measured =
          rect ? FLive.VideoRect(arg(3), arg(4), arg(5), arg(6)) : FLive.VideoXY(arg(3), arg(4));
      // No frame came: nothing was built, and the steps behind would miss it.
      if (!measured) {
        FailStep(code, FLive.LastError().empty() ? "no frame from the camera" : FLive.LastError());
        return false;
      }
      break;
    }
    case pcImgRun:
      FHost.SetInputData(static_cast<short>(arg(1)));
      FHost.SetInputMethod(static_cast<signed char>(arg(2)));
      FHost.SetPartOfKind(arg(3) == poPart);
      if (FHost.Parts())
        FStill.ImgPartInput();
      else
        FStill.ImgRun();
      break;
    default:
      // Steps without action here (scale steps, image points) and unknown numbers.
      break;
  }
  // Only finished steps pause, so a waiting step is not slowed at each try. Despite its name, end
  // holds the time the pause began. FInStep is still set here, so timer ticks handled by
  // ProcessMessages do nothing.
  if (FSettings.IsDemo && done && !FSettings.IsUserBreak) {
    const unsigned end = GetTickCount();
    // The operator may stop the run during the pause.
    while (!FSettings.IsUserBreak && GetTickCount() - end < static_cast<unsigned>(FSettings.DemoDelay))
      ProcessMessages();
  }
  return done;
}
