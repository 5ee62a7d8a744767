/*
 * Drives the progress calls as a calculation loop does: ProgressBegin, a ProgressStep for each
 * pass until one returns false, then ProgressEnd. Hooks, flags and the status text live in one
 * shared ProgressRecord, so the fixture resets the session around each test. The tests cover
 * disabled reporting, stopping, cancelling and the event pump.
 */
#include "core/base/progress.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>
#include <string>

#include "core/session/session.h"

namespace {

class Progress : public testing::Test {
 protected:
  void SetUp() override { ResetCoreSession(); }
  void TearDown() override { ResetCoreSession(); }
};

// A loop written the way the calibration loops are.
int RunLoop(int steps) {
  int done = 0;
  ProgressBegin("CountTab", steps, 0);
  for (int i = 0; i < steps; ++i) {
    // A refused step is not counted, and the break still leads to ProgressEnd.
    if (!ProgressStep(i, nullptr)) break;
    ++done;
  }
  ProgressEnd();
  return done;
}

TEST_F(Progress, DefaultsRunEveryLoopToItsEnd) {
  EXPECT_EQ(ProgressBegin("x", 3, 0), 1);
  EXPECT_EQ(ProgressEnd(), 1);
  EXPECT_EQ(RunLoop(25), 25);
}

TEST_F(Progress, HooksSeeTheCallsOnlyWhileEnabled) {
  int begins = 0, steps = 0, ends = 0;
  std::string name;
  TProgressRecord& r = ProgressRecord();
  // The hooks refer to local variables of this test, so they may be called only while its body
  // runs.
  r.BeginHook = [&](const char* n, int count, int) { ++begins, name = n; return count; };
  r.StepHook = [&](int, const char*) { ++steps; return true; };
  r.EndHook = [&] { ++ends; return 7; };
  EXPECT_EQ(RunLoop(4), 4);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(name, "CountTab");

  const bool was = ProgressEnable(false);
  EXPECT_TRUE(was);
  EXPECT_EQ(ProgressBegin("x", 3, 0), 0);
  EXPECT_TRUE(ProgressStep(0, nullptr));
  EXPECT_EQ(ProgressEnd(), 0);
  // Still 1 + 4 + 1 from the loop above: none of the disabled calls reached a hook.
  EXPECT_EQ(begins + steps + ends, 6);
  EXPECT_FALSE(ProgressEnable(was));
  EXPECT_EQ(ProgressEnd(), 7);
}

TEST_F(Progress, StopAndCancel) {
  int steps = 0;
  ProgressRecord().StepHook = [&](int step, const char*) { ++steps; return step < 2; };
  // Steps 0 and 1 pass and step 2 is refused: two passes done, three hook calls.
  EXPECT_EQ(RunLoop(10), 2);
  EXPECT_EQ(steps, 3);

  ProgressRecord().Cancelled = true;
  // A disabled step normally returns true, so the second round shows that cancelling takes
  // precedence.
  for (bool enabled : {true, false}) {
    ProgressEnable(enabled);
    EXPECT_FALSE(ProgressStep(0, nullptr));
  }
  EXPECT_EQ(steps, 3);  // no hook once cancelled
}

TEST_F(Progress, PumpShowsItsTextAndDoesNotNest) {
  AppendStatusText("Ready");
  std::string seenOuter, seenInner;
  // The timer can fire only when events are processed, which happens inside the ProgressStep
  // below, while its text is still appended.
  QTimer::singleShot(0, [&] {
    seenOuter = ProgressRecord().StatusText;
    ProgressPump(" inner");  // already pumping: returns at once
    seenInner = ProgressRecord().StatusText;
  });
  ProgressRecord().PumpOnStep = true;
  EXPECT_TRUE(ProgressStep(0, " 50%"));
  EXPECT_EQ(seenOuter, "Ready 50%");
  EXPECT_EQ(seenInner, "Ready 50%");
  EXPECT_STREQ(ProgressRecord().StatusText, "Ready");
  EXPECT_FALSE(ProgressRecord().InPump);
}

TEST_F(Progress, StatusTextIsCutAtTheBuffer) {
  const std::string longText(2000, 'x');
  AppendStatusText("ab");
  AppendStatusText(nullptr);
  AppendStatusText(longText.c_str());
  // The last place of the buffer is kept for the terminating zero.
  EXPECT_EQ(std::strlen(ProgressRecord().StatusText), size_t(ProgressTextSize - 1));
  EXPECT_EQ(std::string(ProgressRecord().StatusText, 3), "abx");
}

}  // namespace
