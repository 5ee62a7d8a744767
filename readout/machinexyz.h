#pragma once
// The readout component: the pace of polling (a timer, or the polling
// thread), connecting the readout link, the displayed position X, Y, Z and
// its spherical form R, A, AZ, presets, and the readout's settings
// (sections "MachineXYZ" and "LookupTable" of the settings file).
//
// All readout work runs on the main thread: the timer fires there, and the
// polling thread only hands its poll and display steps to Synchronize.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/component/component.h"
#include "platform/events/events.h"
#include "readout/machinekinds.h"

class TIniFile;
class TMachineThread;
struct TProtocolState;

// The display step's share of the large position window (machinexyzdlgs.h):
// its texts follow while it is shown.
void FeedMachineXYZDlg(float x, float y, float z, float r, float a, const std::string& fmt);

class TMachineXYZ : public TComponent {
 public:
  explicit TMachineXYZ(TComponent* owner);
  ~TMachineXYZ() override;

  std::function<void(TComponent* sender, bool connected)> OnConnected;
  std::function<void(TComponent* sender, int inQue)> OnMachineXYZRx;
  std::function<void(TComponent* sender)> OnMachineXYZTx;
  std::function<void(TComponent* sender, int inQue)> OnFootSwitchRx;
  std::function<void(TComponent* sender)> OnFootSwitchTx;
  std::function<void(TComponent* sender, float x, float y, float z, float r, float a, const std::string& fmt)>
      OnPositionSet;

  float GetX() const { return FX; }
  float GetY() const { return FY; }
  float GetZ() const { return FZ; }
  float GetR() const { return FR; }
  float GetA() const { return FA; }
  float GetAZ() const { return FAZ; }
  // Presets of the workpiece position (no display event).
  void SetX(float v);
  void SetY(float v);
  void SetZ(float v);
  // In the XY plane at the stored A (SetR) or R (SetA); Z stays.
  void SetR(float v);
  void SetA(float v);
  void SetAZ(float v);
  // Presets all three and shows the position.
  void SetPosition(float x, float y, float z);

  tagMachineKind GetKind();
  void SetKind(tagMachineKind kind);
  tagFootSwitchKind GetFSKind();
  void SetFSKind(tagFootSwitchKind kind);
  std::string GetName();

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on);
  int DigNo() const { return FDigNo; }
  // Decimals shown, 0 .. 10 (others keep the current number).
  void SetDigNo(int n);
  const std::string& DigitFormat() const { return FDigitFormat; }
  bool GetWorking();
  void SetWorking(bool on);
  bool UseThread() const { return FUseThread; }
  virtual void SetUseThread(bool on);
  int Interval() const { return FInterval; }
  // The polling interval in ms, 1 .. 60000 (others keep the current one).
  void SetInterval(int ms);
  std::string GetIniFile() const { return FIniFile; }
  void SetIniFile(const std::string& name);

  // The connect sequence: pace suspended, link opened or closed, pace
  // resumed when on and the link came up, OnConnected.
  void SetConnectedType(bool on);
  void Resume();
  void Suspend();
  void Terminate();

  // One step of timer mode: a poll and the display, unless Working.
  void Timer();
  // Reads the workpiece position and shows it.
  void UpdateCounter();
  void PositionSet(float x, float y, float z, float r, float a, const std::string& fmt);

  // Nothing while the link is lost (IsMachineLinkLost).
  void ForceRead();
  void ResetCounter(int axis);
  bool ShowRS232Monitor();
  // The readout's own dialogs; the first three are modal with polling paused.
  int Setup();
  int KeyInShow();
  int SetLookupTableDlg();
  bool LargeDlgShow();

  bool LoadIniFile(const std::string& file, const std::string& section);
  // Throws EIniFileException when the file cannot be written.
  bool SaveIniFile(const std::string& file, const std::string& section);
  void LoadSetupIni(TIniFile* ini, const std::string& section);
  void SaveSetupIni(TIniFile* ini, const std::string& section);

  TMachineThread* Thread() const { return FThread; }
  TTimer* PollTimer() const { return FTimer; }

  // The pauses of the connect and pace sequences (Sleep by default); tests
  // shorten them. Empty restores Sleep.
  static void SetPauseFunction(std::function<void(unsigned ms)> pause);

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void Recompute();
  // The link went away: the pace stops, Enabled drops, OnConnected tells.
  void LinkLost();
  // Makes this component's protocol state the link's while it works it.
  void UseLink();
  static void Pause(unsigned ms);

  bool FEnabled = false;
  float FR = 0, FA = 0, FAZ = 90;
  float FX = 0, FY = 0, FZ = 0;
  int FDigNo = 4;
  uint8_t FKind = 0, FFSKind = 0;
  TMachineThread* FThread = nullptr;
  TTimer* FTimer = nullptr;
  bool FUseThread = false;
  int FInterval = 300;
  std::string FIniFile;
  int FWorking = 0;
  std::string FDigitFormat;
  std::unique_ptr<TProtocolState> FProtocol;  // this component's link state
  bool FConnecting = false;  // inside the connect sequence
  int FWish = -1;            // Enabled asked for meanwhile: 0 off, 1 on, -1 none
};

// The polling thread: alternates a poll and a display step, each run in
// the main thread through Synchronize, and waits its interval after each
// display step; it waits (does not spin) while suspended or while Working.
class TMachineThread : public TThread {
 public:
  explicit TMachineThread(bool createSuspended = true);
  ~TMachineThread() override;

  // Main-thread closure of the display step.
  std::function<void(TMachineThread* sender)> OnText;

  void SetWorking(bool on);
  bool GetWorking() const { return FWorking.load() != 0; }
  void CheckMachine();
  void CheckText();

  void SetInterval(int ms);
  // Ends the loop and wakes its wait; WaitFor (or deleting) then returns.
  void Terminate();
  void Suspend();
  void Resume();
  bool Suspended() const;

  // The pause of SetWorking when called from inside a step.
  int WorkingWait = 300;
  // Installed for each poll step (the component's protocol state).
  TProtocolState* Protocol = nullptr;

 protected:
  void Execute() override;

 private:
  // Waits ms or until woken; false when terminated.
  bool Wait(int ms);

  std::atomic<int> FWorking{0};
  std::atomic<int> FChecking{0};
  std::atomic<int> FInterval{300};
  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FSuspended = true;  // guarded by FLock
  bool FStop = false;      // guarded by FLock
};
