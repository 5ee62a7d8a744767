/*
 * Paces the polling of a measuring readout and keeps a copy of its position in Cartesian and
 * spherical form. A timer tick, or two alternating steps of the thread, calls PollMachine and then
 * UpdateCounter, which fetches the workpiece position, recomputes R, A, AZ and hands the result to
 * PositionSet. Presets run the other way: the workpiece axis is written first, then the copy. Work
 * that must not meet a poll is bracketed by SetWorking(true) and SetWorking(false), a nesting
 * count that makes polls skip. Opening and closing the link goes through SetConnectedType, so
 * settings are loaded with the link off and it is enabled last.
 */
#include "readout/machinexyz.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <sys/stat.h>

#include "core/maths/matrix.h"
#include "core/maths/point.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/diag/diagnostics.h"
#include "platform/ini/inifile.h"
#include "platform/win32/system.h"
#include "readout/kindops.h"
#include "readout/machine.h"
#include "readout/waits.h"

namespace {

// A preset that differs by no more than this is taken as no change. At 1.0 a step of 0.000005 is
// ignored; from 128 up neighbouring floats lie further apart than this, so any different value
// counts.
constexpr float kPresetThreshold = 1e-5f;
constexpr double kRadToDeg = (1.0 / 3.141592653589793) * 180.0;
constexpr double kDegToRad = (1.0 / 180.0) * 3.141592653589793;
// A quarter turn in radians, the third spherical coordinate of a point in the XY plane; it matches
// the 90 degrees that FAZ starts with.
constexpr float kXYPlane = 1.5707964f;
constexpr int kMaxDigNo = 10;
constexpr int kMaxTableRows = 3;      // one row per axis
constexpr int kMaxTableCols = 1000;   // table points
constexpr double kMaxAxisSign = 1e6;  // an axis scale beyond this is no scale

// One function for all components. As a local static it is built at first use, so it can be set
// before the other statics of the program are ready.
std::function<void(unsigned)>& PauseFunction() {
  static std::function<void(unsigned)> f;
  return f;
}

// An empty name and a directory both count as no file.
bool FileExists(const std::string& file) {
  struct stat st;
  return !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Shortest text that reads back as the same double; the settings file's
// own form where that is exact already.
std::string ExactFloatText(double v) {
  // The float 0.1 widened to double is 0.10000000149011612. A text with fewer digits reads back as
  // another number, fails the comparison and goes on to to_chars.
  std::string text = TIniFile::FloatToText(v);
  double back;
  if (TIniFile::TextToFloat(text, back) && back == v) return text;
  char buf[64];
  // to_chars writes no terminating zero, so the length comes from the end pointer it returns. The
  // shortest form of a double fits well within 64 characters.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Loading and saving share this form and its zero-based indices: "NewM", 0, 2 gives "NewM(0,2)".
std::string ElementKey(const char* table, int i, int j) {
  return std::string(table) + "(" + std::to_string(i) + "," + std::to_string(j) + ")";
}

// The program-wide turn of the polling thread: even polls, odd shows.
std::atomic<int> gThreadTurn{0};

}  // namespace

// ---- TMachineXYZ ----

TMachineXYZ::TMachineXYZ(TComponent* owner)
    : TComponent(owner), FProtocol(std::make_unique<TProtocolState>()) {
  // Builds FDigitFormat, which is empty until then.
  SetDigNo(4);
  SetMachinePollPeriod(FInterval);
}

TMachineXYZ::~TMachineXYZ() {
  // The link goes down while the pace objects still exist. After that the link-lost closure, which
  // holds this, is removed, and the protocol state is withdrawn unless another component has
  // installed its own meanwhile.
  Terminate();
  SetMachineLinkLostEvent(nullptr);
  if (InstalledProtocolState() == FProtocol.get()) InstallProtocolState(nullptr);
  if (FThread) {
    // A display step served during the delete would otherwise call into a component that is half
    // gone.
    FThread->OnText = nullptr;
    delete FThread;  // its WaitFor serves a step it has handed over
    FThread = nullptr;
  }
  delete FTimer;
  FTimer = nullptr;
}

void TMachineXYZ::SetPauseFunction(std::function<void(unsigned)> pause) { PauseFunction() = std::move(pause); }

// The default wait runs the window, so handlers can call back into this component during any
// pause. Callers must have their state in order before pausing.
void TMachineXYZ::Pause(unsigned ms) {
  if (PauseFunction()) PauseFunction()(ms);
  else ReadoutWait(ms);  // the window keeps running
}

void TMachineXYZ::Loaded() {
  TComponent::Loaded();
  // The timer or thread must exist before the connect, because Resume has nothing to start
  // otherwise.
  SetUseThread(FUseThread);
  SetConnectedType(FEnabled);
}

void TMachineXYZ::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
}

void TMachineXYZ::SetEnabled(bool on) {
  if (on == FEnabled) return;
  // Set before the connect; SetConnectedType takes it back when the link does not come up. While
  // loading, the value is just stored, and Loaded acts on it.
  FEnabled = on;
  if (!ComponentState().Contains(csLoading)) SetConnectedType(on);
}

void TMachineXYZ::SetConnectedType(bool on) {
  if (FConnecting) {
    // Asked again from inside the sequence (its waits run the window): an
    // off gives up the connect under way; the last wish is applied after.
    FWish = on ? 1 : 0;
    if (!on) AbortMachineConnect();
    return;
  }
  // Guards against a second sequence starting inside the pauses below.
  FConnecting = true;
  FWish = -1;
  UseLink();
  Suspend();
  Pause(1000);
  SetWorking(true);
  SetMachinePortEvents(
      [this](int n) {
        if (OnMachineXYZRx) OnMachineXYZRx(this, n);
      },
      [this] {
        if (OnMachineXYZTx) OnMachineXYZTx(this);
      });
  SetMachineLinkLostEvent([this](const std::string&) { LinkLost(); });
  SetMachineConnected(on);
  if (on && !IsMachineConnected()) {
    // The link did not come up (reported by the link): not enabled.
    FEnabled = false;
  } else if (on) {
    // Working is still up here, so the pace runs but its steps skip until the closing
    // SetWorking(false).
    Resume();
  }
  // Passes FEnabled and not the wish, so a connect that failed is told as false.
  if (OnConnected) OnConnected(this, FEnabled);
  Pause(1000);
  SetWorking(false);
  FConnecting = false;
  if (IsReadoutQuitting()) return;
  const int wish = FWish;
  FWish = -1;
  if (wish >= 0 && (wish == 1) != IsMachineConnected()) SetEnabled(wish == 1);
}

void TMachineXYZ::UseLink() { InstallProtocolState(FProtocol.get()); }

void TMachineXYZ::LinkLost() {
  // Told from inside a poll: no pauses here, the pace just stops.
  if (FTimer) FTimer->SetEnabled(false);
  if (FThread) FThread->Suspend();
  // FEnabled is dropped directly, since SetEnabled would run the whole sequence with its pauses. A
  // second report of the same loss tells nobody.
  const bool was = FEnabled;
  FEnabled = false;
  if (was && OnConnected) OnConnected(this, false);
}

// Swaps one pace for the other. The new one is made stopped and waits for Resume; a call with the
// mode already in place builds nothing.
void TMachineXYZ::SetUseThread(bool on) {
  FUseThread = on;
  if (!on) {
    if (FThread) {
      // Cleared before the pause, which can still serve a display step already handed over.
      FThread->OnText = nullptr;
      FThread->Terminate();
      Pause(static_cast<unsigned>(FInterval));
      delete FThread;
      FThread = nullptr;
    }
    if (!FTimer) {
      FTimer = new TTimer(nullptr);
      FTimer->SetEnabled(false);
      FTimer->SetInterval(static_cast<unsigned>(FInterval));
      FTimer->OnTimer = [this] { Timer(); };
    }
  } else {
    if (FTimer) {
      FTimer->SetEnabled(false);
      Pause(static_cast<unsigned>(FInterval));
      Pause(static_cast<unsigned>(FInterval));
      delete FTimer;
      FTimer = nullptr;
    }
    if (!FThread) {
      FThread = new TMachineThread(true);
      FThread->SetInterval(FInterval);
      FThread->Protocol = FProtocol.get();
      FThread->OnText = [this](TMachineThread*) { UpdateCounter(); };
    }
  }
}

// The thread reads its interval at the start of a wait, so a wait under way still runs its old
// length.
void TMachineXYZ::SetInterval(int ms) {
  if (ms < 1 || ms > 60000) return;
  FInterval = ms;
  SetMachinePollPeriod(ms);
  if (FTimer) FTimer->SetInterval(static_cast<unsigned>(ms));
  if (FThread) FThread->SetInterval(ms);
}

void TMachineXYZ::Suspend() {
  if (FUseThread && FThread) {
    if (!FThread->Suspended()) FThread->Suspend();
  } else if (!FUseThread && FTimer) {
    if (FTimer->Enabled()) FTimer->SetEnabled(false);
  } else {
    return;
  }
  // Gives a step under way time to end. The pause also runs when the pace was stopped already, but
  // not when there is no pace at all.
  Pause(200);
}

void TMachineXYZ::Resume() {
  if (FUseThread && FThread) {
    if (FThread->Suspended()) FThread->Resume();
  } else if (!FUseThread && FTimer) {
    if (!FTimer->Enabled()) FTimer->SetEnabled(true);
  } else {
    return;
  }
  Pause(200);
}

// Closes the link first, then ends the pace. A thread ended here keeps its stop flag, so Resume
// cannot bring its loop back; SetUseThread(false) followed by SetUseThread(true) makes a fresh
// one.
void TMachineXYZ::Terminate() {
  if (FEnabled) SetEnabled(false);
  if (FUseThread && FThread) FThread->Terminate();
  else if (!FUseThread && FTimer) {
    if (FTimer->Enabled()) FTimer->SetEnabled(false);
  } else {
    return;
  }
  Pause(500);
}

bool TMachineXYZ::GetWorking() {
  if (FUseThread && FThread) return FThread->GetWorking();
  return FWorking != 0;
}

// Every true needs its false. In thread mode both counts move, but GetWorking then asks the
// thread's.
void TMachineXYZ::SetWorking(bool on) {
  FWorking += on ? 1 : -1;
  if (FUseThread && FThread) FThread->SetWorking(on);
}

void TMachineXYZ::SetDigNo(int n) {
  if (n > kMaxDigNo) return;
  FDigNo = n;
  // With n = 4 the picture becomes "##0.0000".
  FDigitFormat = "##0.";
  for (int i = 0; i < n; ++i) FDigitFormat += '0';
}

void TMachineXYZ::Timer() {
  if (GetWorking()) return;
  // Raised for the step itself, so a tick that arrives while the step is still waiting is dropped
  // and not nested.
  SetWorking(true);
  UseLink();
  PollMachine();
  UpdateCounter();
  SetWorking(false);
}

void TMachineXYZ::Recompute() {
  // The spherical functions work in radians, the fields in degrees. X 3, Y 4, Z 0 gives R 5.
  const TPoint3D s = ToSpherical(TPoint3D(FX, FY, FZ));
  FR = s.x;
  FA = static_cast<float>(s.y * kRadToDeg);
  FAZ = static_cast<float>(s.z * kRadToDeg);
}

void TMachineXYZ::UpdateCounter() {
  // The getters return these copies, so they are as old as the last call or preset.
  GetWorkpiecePosition(&FX, &FY, &FZ);
  Recompute();
  PositionSet(FX, FY, FZ, FR, FA, FDigitFormat);
}

void TMachineXYZ::PositionSet(float x, float y, float z, float r, float a, const std::string& fmt) {
  FeedMachineXYZDlg(x, y, z, r, a, fmt);
  if (OnPositionSet) OnPositionSet(this, x, y, z, r, a, fmt);
}

void TMachineXYZ::SetX(float v) {
  // Written as a negated "greater than" so that a NaN is turned away too: every comparison with it
  // is false.
  if (!(std::fabs(v - FX) > kPresetThreshold)) return;
  SetWorkpieceAxis(0, v);
  FX = v;
  Recompute();
}

void TMachineXYZ::SetY(float v) {
  if (!(std::fabs(v - FY) > kPresetThreshold)) return;
  SetWorkpieceAxis(1, v);
  FY = v;
  Recompute();
}

void TMachineXYZ::SetZ(float v) {
  if (!(std::fabs(v - FZ) > kPresetThreshold)) return;
  SetWorkpieceAxis(2, v);
  FZ = v;
  Recompute();
}

// R and A place the point in the XY plane; Z is not the operator's to
// change through them, so it keeps its value.
void TMachineXYZ::SetR(float v) {
  if (!(std::fabs(v - FR) > kPresetThreshold)) return;
  // Recompute is not called, so R keeps the value as given until the next UpdateCounter derives it
  // from X, Y and Z.
  FR = v;
  const TPoint3D p = FromSpherical(TPoint3D(FR, static_cast<float>(FA * kDegToRad), kXYPlane));
  SetWorkpieceAxis(0, p.x);
  SetWorkpieceAxis(1, p.y);
  FX = p.x;
  FY = p.y;
}

void TMachineXYZ::SetA(float v) {
  if (!(std::fabs(v - FA) > kPresetThreshold)) return;
  FA = v;
  const TPoint3D p = FromSpherical(TPoint3D(FR, static_cast<float>(FA * kDegToRad), kXYPlane));
  SetWorkpieceAxis(0, p.x);
  SetWorkpieceAxis(1, p.y);
  FX = p.x;
  FY = p.y;
}

// Unlike SetR and SetA this has no threshold and moves all three axes, Z included.
void TMachineXYZ::SetAZ(float v) {
  FAZ = v;
  const TPoint3D p = FromSpherical(
      TPoint3D(FR, static_cast<float>(FA * kDegToRad), static_cast<float>(FAZ * kDegToRad)));
  SetWorkpieceAxis(0, p.x);
  SetWorkpieceAxis(1, p.y);
  SetWorkpieceAxis(2, p.z);
  FX = p.x;
  FY = p.y;
  FZ = p.z;
}

void TMachineXYZ::SetPosition(float x, float y, float z) {
  SetWorkpieceAxis(0, x);
  SetWorkpieceAxis(1, y);
  SetWorkpieceAxis(2, z);
  FX = x;
  FY = y;
  FZ = z;
  Recompute();
  PositionSet(FX, FY, FZ, FR, FA, FDigitFormat);
}

tagMachineKind TMachineXYZ::GetKind() {
  SetWorking(true);
  // The link holds the kind in force; the field is refreshed from it.
  FKind = GetMachineKind();
  SetWorking(false);
  return static_cast<tagMachineKind>(FKind);
}

void TMachineXYZ::SetKind(tagMachineKind kind) {
  FKind = kind;
  if (ComponentState().Contains(csLoading)) return;
  const bool was = FEnabled;
  // The kind is changed with the link closed, and an enabled component then connects again with
  // the new one.
  if (was) SetEnabled(false);
  SetWorking(true);
  UseLink();
  SelectMachineKind(kind, true);
  SetWorking(false);
  if (was) SetEnabled(true);
}

tagFootSwitchKind TMachineXYZ::GetFSKind() {
  SetWorking(true);
  FFSKind = GetFootSwitchKind();
  SetWorking(false);
  return static_cast<tagFootSwitchKind>(FFSKind);
}

void TMachineXYZ::SetFSKind(tagFootSwitchKind kind) {
  if (kind == FFSKind) return;
  const bool was = FEnabled;
  if (was) SetEnabled(false);
  FFSKind = kind;
  SetFootSwitchKind(kind);
  if (was) SetEnabled(true);
}

std::string TMachineXYZ::GetName() {
  const char* name = GetMachineKindName(GetKind());
  return name ? name : "";
}

void TMachineXYZ::ForceRead() {
  // After the link went away the last position shown is stale: no point
  // until it is back.
  if (IsMachineLinkLost()) return;
  SetWorking(true);
  UseLink();
  // With the link off there is no device to ask, so the position as it stands becomes the point.
  if (FEnabled) ForceMachineRead();
  else TakeMachinePoint();
  SetWorking(false);
}

void TMachineXYZ::ResetCounter(int axis) {
  SetWorking(true);
  ResetAxisCounter(axis);
  SetWorking(false);
}

bool TMachineXYZ::ShowRS232Monitor() { return ShowMachineMonitor(); }

void TMachineXYZ::SetIniFile(const std::string& name) {
  // Names are cut at 255 bytes. A file that does not exist is remembered but not loaded.
  FIniFile = name.substr(0, 255);
  const TComponentState st = ComponentState();
  if (st.Contains(csLoading) || st.Contains(csDesigning)) return;
  if (FileExists(FIniFile)) LoadIniFile(FIniFile, "MachineXYZ");
}

// Values are checked one by one, and a bad one leaves its setting as it is. A missing digit count
// reads as 4 and a missing sign as 1.
void TMachineXYZ::LoadSetupIni(TIniFile* ini, const std::string& section) {
  if (!ini) return;
  const int digits = ini->ReadInteger(section, "FloatDigNo", 4);
  if (digits >= 0 && digits <= kMaxDigNo) SetDigNo(digits);
  else DiagWrite(section + "/FloatDigNo: " + std::to_string(digits) + " is not 0 .. 10; kept");
  TPoint3D signs;
  // Starting from the signs in force lets an axis whose key is refused keep its own.
  GetAxisSigns(signs);
  float* s[3] = {&signs.x, &signs.y, &signs.z};
  const char* keys[3] = {"IOXSign", "IOYSign", "IOZSign"};
  for (int i = 0; i < 3; ++i) {
    const double v = ini->ReadFloat(section, keys[i], 1.0);
    if (std::isfinite(v) && std::fabs(v) <= kMaxAxisSign) *s[i] = static_cast<float>(v);
    else DiagWrite(section + "/" + keys[i] + ": not an axis scale; kept");
  }
  SetAxisSigns(signs);
  const int kind = ini->ReadInteger(section, "MachineKind", GetMachineKind());
  if (kind >= 0 && kind < MAXRS232NO) {
    FKind = static_cast<uint8_t>(kind);
    SelectMachineKind(FKind, false);
  }
  const int fs = ini->ReadInteger(section, "FootSwitchKind", GetFootSwitchKind());
  // SetFSKind would cycle an open link; LoadIniFile has closed it before coming here.
  if (fs >= fsNone && fs <= fsRS232) SetFSKind(static_cast<tagFootSwitchKind>(fs));

  if (!ini->ReadBool("LookupTable", "Enabled", false)) return;
  const int oldRows = ini->ReadInteger("LookupTable", "OldM Row", 0);
  const int oldCols = ini->ReadInteger("LookupTable", "OldM Col", 0);
  const int newRows = ini->ReadInteger("LookupTable", "NewM Row", 0);
  const int newCols = ini->ReadInteger("LookupTable", "NewM Col", 0);
  auto sane = [](int rows, int cols) {
    return rows >= 0 && rows <= kMaxTableRows && cols >= 0 && cols <= kMaxTableCols;
  };
  if (!sane(oldRows, oldCols) || !sane(newRows, newCols)) {
    // A damaged section changes nothing: the installed tables stay.
    DiagWrite("LookupTable: table size out of range (at most 3 rows of 1000 points); tables kept");
    return;
  }
  // A table without rows is no compensation, whatever its column count:
  // installed as none, so that it saves and reads back as off.
  if (oldRows == 0 || newRows == 0) {
    SetCompensationTables(TMatrix(), TMatrix());
    return;
  }
  // A row is an axis and a column a point, so OldM(1,4) is the Y reading of the fifth point. An
  // element missing from the file reads as 0.
  TMatrix readings(oldRows, oldCols), corrected(newRows, newCols);
  for (int i = 0; i < newRows; ++i)
    for (int j = 0; j < newCols; ++j) corrected[i][j] = ini->ReadFloat("LookupTable", ElementKey("NewM", i, j), 0.0);
  for (int i = 0; i < oldRows; ++i)
    for (int j = 0; j < oldCols; ++j) readings[i][j] = ini->ReadFloat("LookupTable", ElementKey("OldM", i, j), 0.0);
  SetCompensationTables(readings, corrected);
}

void TMachineXYZ::SaveSetupIni(TIniFile* ini, const std::string& section) {
  if (!ini) return;
  ini->WriteInteger(section, "FloatDigNo", FDigNo);
  // LoadSetupIni does not read this key; LoadIniFile does, once everything else is in place.
  ini->WriteBool(section, "Enabled", FEnabled);
  ini->WriteInteger(section, "MachineKind", GetKind());
  TPoint3D signs;
  GetAxisSigns(signs);
  ini->WriteString(section, "IOXSign", ExactFloatText(signs.x));
  ini->WriteString(section, "IOYSign", ExactFloatText(signs.y));
  ini->WriteString(section, "IOZSign", ExactFloatText(signs.z));
  ini->WriteInteger(section, "FootSwitchKind", GetFSKind());
  const bool tables = IsCompensationEnabled();
  ini->WriteBool("LookupTable", "Enabled", tables);
  if (!tables) return;
  TMatrix readings, corrected;
  GetCompensationTables(readings, corrected);
  ini->WriteInteger("LookupTable", "OldM Row", readings.GetRows());
  ini->WriteInteger("LookupTable", "OldM Col", readings.GetCols());
  ini->WriteInteger("LookupTable", "NewM Row", corrected.GetRows());
  ini->WriteInteger("LookupTable", "NewM Col", corrected.GetCols());
  for (int i = 0; i < corrected.GetRows(); ++i)
    for (int j = 0; j < corrected.GetCols(); ++j)
      ini->WriteString("LookupTable", ElementKey("NewM", i, j), ExactFloatText(corrected[i][j]));
  for (int i = 0; i < readings.GetRows(); ++i)
    for (int j = 0; j < readings.GetCols(); ++j)
      ini->WriteString("LookupTable", ElementKey("OldM", i, j), ExactFloatText(readings[i][j]));
}

bool TMachineXYZ::LoadIniFile(const std::string& file, const std::string& section) {
  if (FEnabled) SetEnabled(false);
  LoadMachinePortsIni(file);
  SetWorking(true);
  {
    TIniFile ini(file);
    LoadSetupIni(&ini, section);
  }
  SetWorking(false);
  bool enabled;
  {
    TIniFile ini(file);
    enabled = ini.ReadBool(section, "Enabled", false);
  }
  // Last, so the link opens with the loaded port, kind and signs. The method returns true even
  // when the link fails; Enabled() tells.
  SetEnabled(enabled);
  return true;
}

bool TMachineXYZ::SaveIniFile(const std::string& file, const std::string& section) {
  {
    // One write of the file for the whole section: a compensation table
    // holds thousands of keys.
    TIniFile ini(file);
    ini.BeginUpdate();
    SaveSetupIni(&ini, section);
    ini.UpdateFile();
  }
  // Runs after the block above has closed its settings object on the same file.
  SaveMachinePortsIni(file);
  return true;
}

// ---- TMachineThread ----

TMachineThread::TMachineThread(bool createSuspended) {
  if (!createSuspended) Resume();
}

TMachineThread::~TMachineThread() {
  // The loop uses this class's mutex and members, so it must have ended before they are destroyed.
  Terminate();
  WaitFor();
}

void TMachineThread::SetInterval(int ms) {
  if (ms >= 1 && ms <= 60000) FInterval = ms;
}

void TMachineThread::Terminate() {
  {
    // Set under the lock so that a waiter cannot test the flag, miss the notify and then sleep on.
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  TThread::Terminate();
  FWake.notify_all();
}

void TMachineThread::Suspend() {
  std::lock_guard<std::mutex> lock(FLock);
  // Just a flag: a step under way finishes, and the loop stops at its next Wait.
  FSuspended = true;
}

void TMachineThread::Resume() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FSuspended = false;
  }
  FWake.notify_all();
  // A thread built suspended has no running loop until its first Resume.
  Start();
}

bool TMachineThread::Suspended() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSuspended;
}

void TMachineThread::SetWorking(bool on) {
  // The count stops at zero, because a thread may be created between an on and its off and so see
  // the off alone.
  if (on) ++FWorking;
  else if (FWorking.load() > 0) --FWorking;
  if (FChecking.load() != 0) ReadoutWait(static_cast<unsigned>(WorkingWait));
}

void TMachineThread::CheckMachine() {
  // Tested again here, since Working may have risen between the loop's own test and the moment the
  // main thread serves the step.
  if (FWorking.load() != 0) return;
  FChecking = 1;
  // Another component may have installed its state since the last poll.
  if (Protocol) InstallProtocolState(Protocol);
  PollMachine();
  FChecking = 0;
}

void TMachineThread::CheckText() {
  if (FWorking.load() != 0) return;
  FChecking = 1;
  if (OnText) OnText(this);
  FChecking = 0;
}

bool TMachineThread::Wait(int ms) {
  std::unique_lock<std::mutex> lock(FLock);
  // A stop cuts this short, a suspend does not. With ms = 0 it does not sleep, yet the second wait
  // still holds a suspended thread.
  FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStop; });
  // Suspended: sleep until resumed or stopped.
  FWake.wait(lock, [this] { return FStop || !FSuspended; });
  return !FStop;
}

void TMachineThread::Execute() {
  while (Wait(0)) {
    if (FWorking.load() != 0 || FChecking.load() != 0) {
      if (!Wait(FInterval.load())) break;
      continue;
    }
    int turn = gThreadTurn.load();
    const bool poll = turn % 2 == 0;
    // From turn 0 the loop polls, goes straight on to turn 1, displays, and then waits the
    // interval. The turn moves on even when the step skipped itself.
    if (poll) Synchronize([this] { CheckMachine(); });
    else Synchronize([this] { CheckText(); });
    if (++turn < 0) turn = 0;
    gThreadTurn = turn;
    if (!poll && !Wait(FInterval.load())) break;
  }
}
