#pragma once
// TMacroPlayer: replay of the recorded macro program, one step per tick of
// its 20 ms timer, waiting where a step needs a point or a machine
// position. Each step is done by the same operation a user action calls:
// the still-image and live-video tools directly, the controller's own
// operations through TMacroHost. A step that cannot be done stops the run
// and says which step and why. Its state: the timer, the position-reached
// flag of the machine-position step and the last error.
#include <memory>
#include <string>

class TImgTabVcl;
class TLiveTools;
class TMachineLink;
class TPrgCode;
class TPrgListBox;
class TPrgVcl;
class TSolid;
class TStillTools;
class TTimer;
class TVideoLink;

// The replay settings, published by the controller under these names.
struct TReplaySettings {
  bool IsDemo = false;
  // Milliseconds of message processing after each step of a demonstration.
  int DemoDelay = 0;
  // Stops the replay steps.
  bool IsUserBreak = false;
  // The feature count when the replay (or its current cycle) started.
  int PrgStartIndex = 0;
  // Jitter in screen pixels of simulated clicks in a demonstration.
  int SpcDemoRnd = 10;
};

// What replay asks of the controller beyond the tools.
class TMacroHost {
 public:
  virtual ~TMacroHost() = default;
  virtual TPrgVcl* Program() = 0;
  virtual TPrgListBox* ProgramList() = 0;
  virtual TMachineLink* Machine() = 0;
  virtual TVideoLink* Video() = 0;
  virtual TImgTabVcl* VideoTables() = 0;
  virtual int FeatureCount() = 0;
  virtual bool IsRecording() = 0;
  virtual void StopRecording() = 0;
  virtual int IWaitPoint(int x, int y) = 0;
  virtual void DeleteAll() = 0;
  virtual int CancelInput() = 0;
  virtual void DeleteSelect(int n) = 0;
  virtual void SetInputData(int type) = 0;
  virtual void SetInputMethod(int method) = 0;
  virtual void SetPartOfKind(bool parts) = 0;
  virtual bool Parts() = 0;
  virtual void SetLeastNo(int n) = 0;
  virtual int ZoomAll() = 0;
  virtual void PastRead(int n, int m) = 0;
  virtual TSolid* Select(int x, int y, bool recall) = 0;
  virtual int IPoint(int x, int y) = 0;
  virtual int SetView(int x1, int y1, int x2, int y2, int w, int h) = 0;
  virtual int SetWorld(float x1, float y1, float x2, float y2, int w, int h) = 0;
};

class TMacroPlayer {
 public:
  TMacroPlayer(TMacroHost& host, TReplaySettings& settings, TStillTools& still, TLiveTools& live);
  ~TMacroPlayer();

  int StartRun(bool cycle);
  int StopRun();
  int TimerRun();
  // True when the step is done (false: run it again at the next tick, or no step).
  bool RunPrgCode(TPrgCode* code);
  bool GetIsCycleRun();
  void SetIsCycleRun(bool cycle);
  bool Running();
  const std::string& LastRunError() const { return FRunError; }
  TTimer* Timer() const { return FTimer.get(); }

  // A machine position within this of its target on every axis ...
  static constexpr float MachinePosTolerance = 0.005f;
  // ... for longer than this (ms) is reached.
  static constexpr unsigned MachinePosSettleMs = 400;

 private:
  bool RunMachinePos(TPrgCode* code);
  // The combine steps from the running one on end in the joining step.
  bool CombineEndsJoined();
  // Stops the replay and tells the operator which step failed and why.
  void FailStep(TPrgCode* code, const std::string& why);

  TMacroHost& FHost;
  TReplaySettings& FSettings;
  TStillTools& FStill;
  TLiveTools& FLive;
  std::unique_ptr<TTimer> FTimer;
  bool FPosReached = false;
  bool FPosTimeTaken = false;
  unsigned FPosTime = 0;
  bool FInStep = false;  // a demonstration pause runs ticks; they start no step
  std::string FRunError;
};
