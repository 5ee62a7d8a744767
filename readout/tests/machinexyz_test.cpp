// The readout component against simulated readouts on pseudo-terminals:
// timer and thread pace, presets, forced readings, settings, and the serial
// devices that answer at connect (multiplexer, CNC stage).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/maths/matrix.h"
#include "geometry/base/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/diag/diagnostics.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "readout/com.h"
#include "readout/kindops.h"
#include "readout/machine.h"
#include "readout/machinexyz.h"
#include "readout/tests/ptypeer.h"
#include "readout/waits.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

struct TShown {
  int Count = 0;
  float X = 0, Y = 0, Z = 0, R = 0, A = 0;
  std::string Fmt;
};

class MachineXYZTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    TMachineXYZ::SetPauseFunction([](unsigned) {});
  }
  void TearDown() override {
    TMachineXYZ::SetPauseFunction(nullptr);
    Reset();
  }
  static void Reset() { ResetSession(); }
  static void Watch(TMachineXYZ& m, TShown& shown) {
    m.OnPositionSet = [&shown](TComponent*, float x, float y, float z, float r, float a, const std::string& fmt) {
      ++shown.Count;
      shown.X = x;
      shown.Y = y;
      shown.Z = z;
      shown.R = r;
      shown.A = a;
      shown.Fmt = fmt;
    };
  }
  std::string TempFile(const char* name) {
    const std::string f = ::testing::TempDir() + "/meskora_" + name + "_" + std::to_string(::getpid()) + ".ini";
    std::remove(f.c_str());
    files.push_back(f);
    return f;
  }
  ~MachineXYZTest() override {
    for (const std::string& f : files) std::remove(f.c_str());
  }

  std::vector<std::string> files;
  TDiagCapture diag;
  TScriptedDialogsScope script;
};

TEST_F(MachineXYZTest, TheTimerPollsARequestedReadoutToThePositionEvent) {
  TPtyPeer peer;
  peer.MapTo(0);
  TResponder device(peer, {{"O", "X12.345Y-3.2Z0.5T\r"}});
  TMachineXYZ m(nullptr);
  TShown shown;
  Watch(m, shown);
  bool connected = false;
  m.OnConnected = [&](TComponent*, bool on) { connected = on; };
  m.SetInterval(20);
  m.SetUseThread(false);
  m.SetKind(ACURITE);
  m.SetEnabled(true);
  ASSERT_TRUE(connected);
  ASSERT_TRUE(m.PollTimer() && m.PollTimer()->Enabled());
  ASSERT_TRUE(PumpUntil([&] { return shown.X == 12.345f && GetInputPointCount() > 0; }, 3000));
  EXPECT_EQ(shown.Y, -3.2f);
  EXPECT_EQ(shown.Z, 0.5f);
  EXPECT_NEAR(shown.R, std::sqrt(12.345 * 12.345 + 3.2 * 3.2 + 0.25), 1e-4);
  EXPECT_NEAR(shown.A, std::atan2(-3.2, 12.345) * 180.0 / M_PI, 1e-4);
  EXPECT_EQ(shown.Fmt, "##0.0000");
  float x, y, z;
  ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);  // the T marks a point
  EXPECT_EQ(x, 12.345f);

  // While Working is raised a tick does nothing, not even the display.
  m.SetWorking(true);
  const int before = shown.Count;
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(shown.Count, before);
  m.SetWorking(false);
  m.SetEnabled(false);
  EXPECT_FALSE(GetMainPort()->IsOpen());
  EXPECT_FALSE(m.PollTimer()->Enabled());
}

// The polling thread's suite: its name puts it in the ThreadSanitizer run.
class MachineXYZThread : public MachineXYZTest {};

TEST_F(MachineXYZThread, PollsADeviceSentReadoutAndStopsWithoutDeadlock) {
  TPtyPeer peer;
  peer.MapTo(0);
  auto m = std::make_unique<TMachineXYZ>(nullptr);
  TShown shown;
  Watch(*m, shown);
  m->SetInterval(10);
  m->SetUseThread(true);
  ASSERT_NE(m->Thread(), nullptr);
  EXPECT_EQ(m->PollTimer(), nullptr);
  m->SetKind(P300);
  m->SetEnabled(true);
  EXPECT_FALSE(m->Thread()->Suspended());
  peer.Send("7 1.5 -2.5\r\n");
  ASSERT_TRUE(PumpUntil([&] { return shown.X == 1.5f && GetInputPointCount() == 1; }, 3000));
  EXPECT_EQ(shown.Y, -2.5f);
  EXPECT_EQ(shown.Z, 0.0f);
  EXPECT_NEAR(shown.R, std::sqrt(1.5 * 1.5 + 2.5 * 2.5), 1e-5);
  EXPECT_NEAR(shown.A, std::atan2(-2.5, 1.5) * 180.0 / M_PI, 1e-4);
  // Between display steps the thread waits its interval: a thread that
  // spun would show thousands of times here.
  m->SetInterval(100);
  const int shownBefore = shown.Count;
  PumpUntil([] { return false; }, 500);
  EXPECT_LE(shown.Count - shownBefore, 8);
  // While Working is raised it takes no step at all.
  m->SetWorking(true);
  const int working = shown.Count;
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(shown.Count, working);
  m->SetWorking(false);
  m->SetInterval(10);
  // Back to the timer and to the thread again while polling.
  m->SetUseThread(false);
  EXPECT_EQ(m->Thread(), nullptr);
  m->SetUseThread(true);
  m->Resume();
  peer.Send("8 2.5 -3.5\r\n");
  ASSERT_TRUE(PumpUntil([&] { return shown.X == 2.5f; }, 3000));
  // Deleted while its steps keep coming: the main thread serves them while it waits.
  m.reset();
  EXPECT_FALSE(GetMainPort()->IsOpen());
}

TEST_F(MachineXYZTest, ALinkThatDoesNotComeUpLeavesTheComponentDisabled) {
  SetComPortDevice(0, "/dev/meskora-no-such-tty");
  TMachineXYZ m(nullptr);
  m.SetUseThread(false);
  m.SetKind(ACURITE);
  int reports = 0;
  bool reported = true;
  m.OnConnected = [&](TComponent*, bool on) {
    ++reports;
    reported = on;
  };
  script->ExpectMessageBox(IDOK);
  m.SetEnabled(true);
  EXPECT_FALSE(m.Enabled());
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(reported);
  EXPECT_FALSE(m.PollTimer()->Enabled());
  EXPECT_TRUE(script->AllAnswersUsed());
  // The device is back: the next try connects.
  TPtyPeer peer;
  peer.MapTo(0);
  m.SetEnabled(true);
  EXPECT_TRUE(m.Enabled());
  EXPECT_TRUE(reported);
  m.SetEnabled(false);
}

TEST_F(MachineXYZTest, ALostLinkDisablesTheComponentAndTakesNoPointsUntilItIsBack) {
  auto peer = std::make_unique<TPtyPeer>();
  peer->MapTo(0);
  TMachineXYZ m(nullptr);
  m.SetUseThread(false);
  m.SetInterval(20);
  m.SetKind(STCOUNTER2);  // polled: a forced reading is the position at once
  std::vector<bool> reports;
  m.OnConnected = [&](TComponent*, bool on) { reports.push_back(on); };
  m.SetEnabled(true);
  ASSERT_TRUE(m.Enabled());
  SetAxisRawValue(0, 4.0f);
  m.ForceRead();
  EXPECT_EQ(GetInputPointCount(), 1);

  script->ExpectMessageBox(IDOK);
  peer->CloseMaster();
  // The component's own pace notices it.
  ASSERT_TRUE(PumpUntil([&] { return !m.Enabled(); }, 3000));
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  EXPECT_FALSE(m.PollTimer()->Enabled());
  EXPECT_TRUE(IsMachineLinkLost());
  EXPECT_TRUE(script->AllAnswersUsed());
  // The position shown before is stale: neither a forced reading nor the
  // foot switch takes it.
  m.ForceRead();
  ForceMachineRead();
  EXPECT_EQ(GetInputPointCount(), 1);

  peer = std::make_unique<TPtyPeer>();
  peer->MapTo(0);
  m.SetEnabled(true);
  EXPECT_TRUE(m.Enabled());
  EXPECT_EQ(reports.back(), true);
  m.ForceRead();
  EXPECT_EQ(GetInputPointCount(), 2);
  m.SetEnabled(false);
}

// Devices that keep the readout waiting: the window's event loop keeps
// turning, an operator's Disable or the application's Quit ends the wait at
// once, and a device that never answered is not connected.
TEST_F(MachineXYZTest, TheWindowNeverWaitsOnASilentDevice) {
  constexpr qint64 kLongestTurnMs = 100;
  {
    // A CNC stage that answers at connect and then says nothing: every poll
    // waits for it, the window does not.
    TPtyPeer peer;
    peer.MapTo(0);
    TResponder device(peer, {{"\x11\x01\x13", "\x11P\x13"}, {"\x11\x02\x13", "\x11Q\x13"}});
    TMachineXYZ m(nullptr);
    m.SetUseThread(false);
    m.SetInterval(50);
    m.SetKind(CNCTOLVARRS232);
    std::vector<bool> reports;
    m.OnConnected = [&](TComponent*, bool on) { reports.push_back(on); };
    m.SetEnabled(true);
    ASSERT_TRUE(m.Enabled());
    TLoopGapMeter gaps;
    // No poll step waits for the stage: its send time-out (60 s) runs on
    // across the polls, so it is asked once meanwhile.
    qint64 longestStep = 0;
    QElapsedTimer clock;
    clock.start();
    PumpUntil([&] {
      QElapsedTimer step;
      step.start();
      m.Timer();
      longestStep = std::max(longestStep, step.elapsed());
      return false;
    }, 1500);
    EXPECT_LE(longestStep, kLongestTurnMs);
    const std::string heard = device.Heard();
    std::size_t requests = 0;
    for (std::size_t at = heard.find("\x11\x05\x13"); at != std::string::npos; at = heard.find("\x11\x05\x13", at + 1))
      ++requests;
    EXPECT_EQ(requests, 1u);
    QTimer::singleShot(100, [&] { m.SetEnabled(false); });
    ASSERT_TRUE(PumpUntil([&] { return !m.Enabled(); }, 5000));
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_LE(gaps.WorstMs(), kLongestTurnMs);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  }
  {
    // Quit while connecting to a multiplexer that never answers.
    TPtyPeer peer;
    peer.MapTo(0);
    TMachineXYZ m(nullptr);
    m.SetUseThread(false);
    m.SetKind(MUTUOYO);
    std::vector<bool> reports;
    m.OnConnected = [&](TComponent*, bool on) { reports.push_back(on); };
    TLoopGapMeter gaps;
    QElapsedTimer sinceQuit;
    QTimer::singleShot(0, [&] { m.SetEnabled(true); });
    QTimer::singleShot(700, [&] {
      sinceQuit.start();
      QCoreApplication::quit();
    });
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::exec();
    ASSERT_TRUE(sinceQuit.isValid());
    EXPECT_LT(sinceQuit.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_LE(gaps.WorstMs(), kLongestTurnMs);
    EXPECT_FALSE(m.Enabled());
    EXPECT_FALSE(IsMachineConnected());
    EXPECT_EQ(reports, (std::vector<bool>{false}));
    EXPECT_TRUE(IsReadoutQuitting());
  }
  ResetSession();
  EXPECT_FALSE(IsReadoutQuitting());
  {
    // A stage that answers its type queries with something else never
    // answered: not connected, and the operator is told.
    TPtyPeer peer;
    peer.MapTo(0);
    TResponder device(peer, {{"\x11\x01\x13", "\x11X\x13"}, {"\x11\x02\x13", "junk\x13"}});
    TMachineXYZ m(nullptr);
    m.SetUseThread(false);
    m.SetKind(CNCTOLVARRS232);
    std::vector<bool> reports;
    m.OnConnected = [&](TComponent*, bool on) { reports.push_back(on); };
    TLoopGapMeter gaps;
    script->ExpectMessageBox(IDOK);
    m.SetEnabled(true);
    EXPECT_FALSE(m.Enabled());
    EXPECT_EQ(reports, (std::vector<bool>{false}));
    EXPECT_NE(GetMachineLinkError().find("did not answer"), std::string::npos);
    EXPECT_LE(gaps.WorstMs(), kLongestTurnMs);
    EXPECT_TRUE(script->AllAnswersUsed());
  }
}

TEST_F(MachineXYZTest, EachComponentAndEachConnectKeepsItsOwnProtocolState) {
  // The Fagor readout's first Y line after its start makes no point, the
  // next ones do: its count is the protocol state under test.
  TPtyPeer peer;
  peer.MapTo(0);
  TMachineXYZ a(nullptr);
  a.SetUseThread(false);
  a.SetKind(FAGUR);
  a.SetEnabled(true);
  ASSERT_TRUE(a.Enabled());
  auto line = [&](TMachineXYZ& m, const char* text, float y) {
    peer.Send(text);
    return PumpUntil([&] {
      m.Timer();
      return GetAxisRawValue(1) == y;
    }, 3000);
  };
  ASSERT_TRUE(line(a, "Y: 1\r\n", 1.0f));
  EXPECT_EQ(GetInputPointCount(), 0);
  // A reconnect starts afresh: its first Y line again makes no point.
  a.SetEnabled(false);
  a.SetEnabled(true);
  ASSERT_TRUE(line(a, "Y: 2\r\n", 2.0f));
  EXPECT_EQ(GetInputPointCount(), 0);
  {
    // Another component polls with a state of its own ...
    TMachineXYZ b(nullptr);
    b.SetUseThread(false);
    ASSERT_TRUE(line(b, "Y: 3\r\n", 3.0f));
    EXPECT_EQ(GetInputPointCount(), 0);
  }
  // ... and leaves the first one's as it was: its second Y line is a point.
  ASSERT_TRUE(line(a, "Y: 4\r\n", 4.0f));
  EXPECT_EQ(GetInputPointCount(), 1);
  a.SetEnabled(false);
}

TEST_F(MachineXYZTest, ForcedReadingsBecomePoints) {
  TPtyPeer peer;
  peer.MapTo(0);
  TResponder device(peer, {{"PRINT\r", "X 1.25mm\rY -2.5mm\r"}});
  TMachineXYZ m(nullptr);
  m.SetUseThread(false);
  // Not enabled: the current position at once.
  SetAxisRawValue(0, 4.0f);
  m.ForceRead();
  EXPECT_EQ(GetInputPointCount(), 1);
  ClearInputPoints();
  // A device-sent kind with a request is asked; its reply makes the point.
  m.SetKind(QC2000);
  m.SetEnabled(true);
  m.ForceRead();
  EXPECT_EQ(GetInputPointCount(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    m.Timer();
    return GetInputPointCount() == 1;
  }, 3000));
  float x, y, z;
  ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, 1.25f);
  EXPECT_EQ(y, -2.5f);
  EXPECT_NE(device.Heard().find("PRINT\r"), std::string::npos);
  m.SetEnabled(false);
}

TEST_F(MachineXYZTest, Presets) {
  TMachineXYZ m(nullptr);
  TShown shown;
  Watch(m, shown);
  m.SetPosition(3.0f, 4.0f, 5.0f);
  EXPECT_EQ(shown.Count, 1);
  EXPECT_NEAR(m.GetR(), std::sqrt(50.0), 1e-5);
  float p[3];
  GetWorkpiecePosition(&p[0], &p[1], &p[2]);
  EXPECT_EQ(p[2], 5.0f);

  // Within 1e-5 nothing changes.
  m.SetX(3.000001f);
  EXPECT_EQ(m.GetX(), 3.0f);
  m.SetX(6.0f);
  GetWorkpiecePosition(&p[0], &p[1], &p[2]);
  EXPECT_EQ(p[0], 6.0f);
  EXPECT_EQ(shown.Count, 1);  // presets do not show

  // R and A move the point in the XY plane; Z keeps its value.
  m.SetA(90.0f);
  GetWorkpiecePosition(&p[0], &p[1], &p[2]);
  EXPECT_EQ(p[2], 5.0f);
  EXPECT_EQ(m.GetZ(), 5.0f);
  EXPECT_NEAR(p[0], 0.0f, 1e-5);
  m.SetR(2.0f);
  GetWorkpiecePosition(&p[0], &p[1], &p[2]);
  EXPECT_EQ(p[2], 5.0f);
  EXPECT_NEAR(p[1], 2.0f, 1e-5);
  // AZ always applies.
  m.SetAZ(0.0f);
  GetWorkpiecePosition(&p[0], &p[1], &p[2]);
  EXPECT_NEAR(p[2], 2.0f, 1e-5);
  EXPECT_NEAR(p[1], 0.0f, 1e-5);

  m.SetDigNo(0);
  EXPECT_EQ(m.DigitFormat(), "##0.");
  m.SetDigNo(11);
  EXPECT_EQ(m.DigNo(), 0);
  m.SetDigNo(6);
  EXPECT_EQ(m.DigitFormat(), "##0.000000");
  m.SetInterval(0);
  EXPECT_EQ(m.Interval(), 300);
}

TEST_F(MachineXYZTest, SettingsRoundTripExactly) {
  const std::string file = TempFile("readout");
  TMatrix readings(3, 4), corrected(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      readings[i][j] = j * 10.0 + i / 3.0;
      corrected[i][j] = j * 10.0 + 0.1 + 1e-13 * i;
    }
  {
    TMachineXYZ m(nullptr);
    m.SetDigNo(6);
    SetAxisSigns(TPoint3D(-1.0f, 1.0f, 0.1f));
    SetCompensationTables(readings, corrected);
    m.SetKind(SONY);
    SetFootSwitchKind(fsRS232);
    ASSERT_TRUE(m.SaveIniFile(file, "MachineXYZ"));
  }
  Reset();
  GetMainPort()->SetParams(1, 2400, 0, 1, 0, 8);
  TMachineXYZ m(nullptr);
  ASSERT_TRUE(m.LoadIniFile(file, "MachineXYZ"));
  EXPECT_EQ(m.DigNo(), 6);
  EXPECT_EQ(m.GetKind(), SONY);
  EXPECT_EQ(m.GetFSKind(), fsRS232);
  EXPECT_FALSE(m.Enabled());
  TPoint3D s;
  GetAxisSigns(s);
  EXPECT_EQ(s.x, -1.0f);
  EXPECT_EQ(s.y, 1.0f);
  EXPECT_EQ(s.z, 0.1f);
  ASSERT_TRUE(IsCompensationEnabled());
  TMatrix r, c;
  GetCompensationTables(r, c);
  ASSERT_EQ(r.GetRows(), 3);
  ASSERT_EQ(c.GetCols(), 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(r[i][j], readings[i][j]);
      EXPECT_EQ(c[i][j], corrected[i][j]);
    }

  // Edits of the file: each row names what changes and what stays.
  struct TEdit {
    const char* Section;
    const char* Key;
    const char* Value;
  };
  const struct {
    const char* Name;
    std::vector<TEdit> Edits;
    int DigNo;
    bool Tables;
  } cases[] = {
      {"digits out of range are kept", {{"MachineXYZ", "FloatDigNo", "99"}}, 3, true},
      {"tables off keep the installed ones", {{"LookupTable", "Enabled", "0"}}, 6, true},
      {"a huge table size is refused", {{"LookupTable", "OldM Col", "100000000"}}, 6, true},
      {"too many rows are refused", {{"LookupTable", "NewM Row", "4"}, {"LookupTable", "OldM Row", "4"}}, 6, true},
      {"tables of unequal size leave none", {{"LookupTable", "NewM Col", "3"}}, 6, false},
      {"tables without rows are none",
       {{"LookupTable", "OldM Row", "0"}, {"LookupTable", "NewM Row", "0"}, {"LookupTable", "OldM Col", "3"},
        {"LookupTable", "NewM Col", "3"}},
       6, false},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.Name);
    const std::string edited = TempFile("edited");
    {
      TIniFile out(edited);
      TIniFile in(file);
      for (const std::string& sec : in.ReadSections())
        for (const std::string& key : in.ReadSection(sec)) out.WriteString(sec, key, in.ReadString(sec, key, ""));
      for (const TEdit& e : cs.Edits) out.WriteString(e.Section, e.Key, e.Value);
    }
    SetCompensationTables(readings, corrected);
    m.SetDigNo(3);
    ASSERT_TRUE(m.LoadIniFile(edited, "MachineXYZ"));
    EXPECT_EQ(m.DigNo(), cs.DigNo);
    EXPECT_EQ(IsCompensationEnabled(), cs.Tables);
  }

  // A missing kind keeps the current one; loading applies no serial settings.
  const std::string bare = TempFile("bare");
  {
    TIniFile ini(bare);
    ini.WriteInteger("MachineXYZ", "FloatDigNo", 2);
  }
  GetMainPort()->SetParams(1, 2400, 0, 1, 0, 8);
  m.SetKind(NIKON);
  GetMainPort()->SetParams(1, 2400, 0, 1, 0, 8);
  ASSERT_TRUE(m.LoadIniFile(bare, "MachineXYZ"));
  EXPECT_EQ(m.GetKind(), NIKON);
  EXPECT_EQ(GetMainPort()->GetBaudRate(), 2400);
  EXPECT_EQ(m.DigNo(), 2);

  // The settings file named while the form is streamed is only stored.
  TMachineXYZ streamed(nullptr);
  streamed.BeginLoading();
  streamed.SetIniFile(file);
  EXPECT_EQ(streamed.DigNo(), 4);
  streamed.FinishLoading();
  EXPECT_EQ(streamed.GetIniFile(), file);
  EXPECT_NE(streamed.PollTimer(), nullptr);  // the default pace is made once loaded
  TMachineXYZ named(nullptr);
  named.SetIniFile(file);
  EXPECT_EQ(named.DigNo(), 6);
}

TEST_F(MachineXYZTest, AMultiplexerEnablesTheChannelsThatAnswer) {
  TPtyPeer peer;
  peer.MapTo(0);
  TResponder device(peer, {{"1\r", "01A+0001.000\r"}, {"2\r", "9 error\r"}, {"3\r", "03A+0003.000\r"}});
  ASSERT_TRUE(SelectMachineKind(MUTUOYO, true));
  ASSERT_TRUE(SetMachineConnected(true));
  EXPECT_TRUE(IsAxisEnabled(0));
  EXPECT_FALSE(IsAxisEnabled(1));
  EXPECT_TRUE(IsAxisEnabled(2));
  EXPECT_EQ(GetMachineWaiting(), 0);
}

TEST_F(MachineXYZTest, TheCncStageMovesOnRequest) {
  TPtyPeer peer;
  peer.MapTo(0);
  const std::string move = std::string("\x11") + "0+12500 +2000\x13";
  TResponder device(peer, {{"\x11\x01\x13", "\x11P\x13"},
                           {"\x11\x02\x13", "\x11Q\x13"},
                           {"\x11\x05\x13", "\x11\x90 1000 2000 3000\x13"},
                           {move, "\x11R\x13"}});
  ASSERT_TRUE(SelectMachineKind(CNCTOLVARRS232, true));
  ASSERT_TRUE(SetMachineConnected(true));
  for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(IsAxisEnabled(axis));
  auto pollUntil = [](const std::function<bool()>& cond) {
    return PumpUntil([&] {
      PollMachine();
      return cond();
    }, 3000);
  };
  ASSERT_TRUE(pollUntil([] { return GetAxisRawValue(2) == 3.0f; }));
  EXPECT_EQ(GetAxisRawValue(0), 1.0f);
  EXPECT_EQ(GetInputPointCount(), 0);  // a position reply is no point

  RequestCncMove(0, 12.5f);
  ASSERT_TRUE(pollUntil([&] { return device.Heard().find(move) != std::string::npos; }));
  ASSERT_TRUE(pollUntil([] { return !IsCncMoving() && GetAxisRawValue(0) == 12.5f; }));

  SetMachineConnected(false);
}

}  // namespace
