/*
 * Checks that a single ResetSession call returns process-wide measuring state to its start-up
 * values, and that the global names still refer to the same objects afterwards. The first test
 * runs on a table whose rows pair an action that disturbs one piece of state with a predicate that
 * recognises its start-up value. The rows are disturbed one after another, one reset follows, and
 * the predicates are asked again, so a failure names the piece left behind. The second test
 * compares addresses around a reset and then pushes a point through the live queue.
 */
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/draw/pens.h"
#include "core/base/progress.h"
#include "core/maths/transform.h"
#include "geometry/features/axiscursor.h"
#include "geometry/features/curvenum.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/features/saxis.h"
#include "geometry/base/solidmap.h"
#include "geometry/features/spoint.h"
#include "platform/ini/settingsfolder.h"
#include "platform/office/automation.h"
#include "platform/serial/comport.h"

namespace {

class SessionTest : public ::testing::Test {
 protected:
  // The session outlives a test, so it is reset on both sides: before, to drop what earlier tests
  // left, and after, because a failed ASSERT leaves the body before its own reset is reached.
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
};

// Compares exactly, without a tolerance, since an identity matrix holds plain zeros and ones. The
// translation by 5 used in the table is enough to make it false.
bool TransformIsIdentity() {
  const TMatrix m = GetCurrentMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != (i == j ? 1.0 : 0.0)) return false;
  return true;
}

// Every piece of measuring state is changed away from its start-up value;
// one reset must bring each back. A piece the reset forgets fails its row.
TEST_F(SessionTest, OneResetBringsEveryPartBack) {
  // The session is handed the addresses of these two objects, so they are declared ahead of the
  // table and live past the reset.
  TSPoint held(1, 2, 3);
  mTPen other(clRed);
  // These start-up values depend on the machine, so they are recorded before any change and
  // compared later, not written as literals.
  const std::string folder = SettingsFolder(), port = ComPortDevice(0);
  const std::string otherFolder = ::testing::TempDir() + "session_settings";
  struct {
    const char* what;
    std::function<void()> change;
    // Runs three times per row, twice while earlier rows are still changed, so it must not disturb
    // state another row looks at.
    std::function<bool()> isStartUp;
  } parts[] = {
      {"feature memory", [&] { AddToSolidMemory(&held); }, [] { return GetSolidMemoryCount() == 0; }},
      {"input points", [] { PushInputPoint(1, 2, 3); }, [] { return GetInputPointCount() == 0; }},
      {"default unit", [] { SetDefaultLengthUnit(unINCH); }, [] { return DefaultLengthUnit == unMM; }},
      {"minimum inputs", [] { SolidMinInputs[smiSphere] = 9; },
       [] { return SolidMinInputs[smiSphere] == 4; }},
      {"value format", [] { SetValueDecimals(6); }, [] { return SharedValueFormat() == "%.3f"; }},
      {"core errors", [] { EnableCoreErrors(false); }, [] { return CoreErrorsEnabled(); }},
      {"input angle", [] { SetInputAngle(1.5f); }, [] { return GetInputAngle() == 0.0f; }},
      {"text hook", [] { SetAskTextHook([](auto&, auto&, auto&, int) { return 1; }); },
       [] {
         // With no hook installed the answer is 0, while the replacement hook answers 1, so the
         // return value alone tells the two apart.
         std::string t;
         return AskText("", "", t, 5) == 0;
       }},
      {"tolerance hook", [] { SetAskToleranceHook([](TSolid&) { return 1; }); },
       [&] { return AskTolerance(held) == 0; }},
      {"echo", [] { SetSoundEcho(0); }, [] { return GetSoundEcho() == 1; }},
      {"awaited point", [] { SetWaitingForPoint(true); }, [] { return !IsWaitingForPoint(); }},
      {"point callback", [] { SetPointInputCallback([] { PushInputPoint(0, 0, 0); }); },
       [] {
         // Without a callback only the machine point itself is queued.
         const int before = GetInputPointCount();
         // Counted as a difference because the "input points" row has already queued a point when
         // this row is first checked.
         TakeMachinePoint();
         const int added = GetInputPointCount() - before;
         // Takes back what the probe queued, leaving the queue at the length it had before.
         for (int k = 0; k < added; ++k) CancelLastInputPoint();
         return added == 1;
       }},
      {"axis cursor switch", [] { AxisCursorSwitch = 0; }, [] { return AxisCursorSwitch == 1; }},
      {"number switch", [] { SetSolidDrawText(0); }, [] { return GetSolidDrawText() == 1; }},
      {"axis line kind", [] { AxisLineKind = 1; }, [] { return AxisLineKind == 0; }},
      {"spline settings", [] { SetSplineKind(skLagrange), SetSplineSmooth(50), SetSplineUnitArea(2); },
       [] {
         // One leftover spline setting is enough to fail the row after the reset.
         return GetSplineKind() == skBSpline && GetSplineSmooth() == 10 &&
                GetSplineUnitArea() == 1.0f;
       }},
      {"position transform", [] { SetCurrentMatrix(MatrixTranslate(5, 0, 0)); },
       [] { return TransformIsIdentity(); }},
      // No reading yet: the first one always applies.
      {"axis reading", [] { SetAxisRawValue(0, 7); }, [] { return GetAxisRawValue(0) != 7.0f; }},
      {"axis scale", [] { SetAxisSigns(TPoint3D(-1, 1, 1)); },
       [] {
         TPoint3D s;
         GetAxisSigns(s);
         return s.x == 1.0f;
       }},
      {"pens", [&] { SolidPens[spNormal] = &other; },
       [&] { return SolidPens[spNormal] != &other && SolidPens[spNormal]->Color == clBlue; }},
      {"draw-mark switch", [] { SetSolidDrawMark(0); }, [] { return GetSolidDrawMark() == 1; }},
      {"progress record", [] { ProgressRecord().Cancelled = true; },
       [] { return !ProgressRecord().Cancelled; }},
      {"office settings", [] { OfficeSettings().OpenWithDesktop = false; },
       [] { return OfficeSettings().OpenWithDesktop; }},
      {"settings folder", [&] { SetSettingsFolder(otherFolder); },
       [&] { return SettingsFolder() == folder; }},
      {"serial port map", [] { SetComPortDevice(0, "/dev/null"); },
       [&] { return ComPortDevice(0) == port; }},
  };
  for (const auto& p : parts) {
    // Also shows that no earlier row's change has spilled into this one.
    ASSERT_TRUE(p.isStartUp()) << p.what << " before the change";
    p.change();
    // Without this check, a change that had no effect would let the row pass after the reset even
    // if the reset did nothing.
    ASSERT_FALSE(p.isStartUp()) << p.what << " did not change";
  }
  ResetSession();
  // EXPECT lets the loop go on, so one run lists every piece the reset missed.
  for (const auto& p : parts) EXPECT_TRUE(p.isStartUp()) << p.what;
}

// The system's names keep referring to the live state across a reset.
TEST_F(SessionTest, NamesReferToTheSessionAcrossAReset) {
  TSolidGroup* memory = &SolidMemory;
  TPoints3DBuf* points = &InputPoints;
  ResetSession();
  EXPECT_EQ(&SolidMemory, memory);
  EXPECT_EQ(&InputPoints, points);
  EXPECT_EQ(&SolidMemory, &Session().Solid.Memory);
  EXPECT_EQ(&InputPoints, &Session().PointQueue.Points);
  EXPECT_EQ(&PosBuf(), &Session().Position.Buffer);
  // Pushed through the function and counted through the name: the count is 1 only if both reach
  // the same queue and the reset emptied it.
  PushInputPoint(4, 5, 6);
  EXPECT_EQ(InputPoints.GetCount(), 1);
}

}  // namespace
