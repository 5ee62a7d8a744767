/*
 * Runs macro programs, recorded live or put together by hand, through a document and checks the
 * features, recalls and errors they leave. The fixture gives the document a calibrated picture, a
 * feature list, a view and a program, all owned by the fixture and shared with the document by
 * pointer. StartRun only arms a run; the steps advance when the test calls TimerRun, mostly
 * through RunToEnd. The clock is the fixture's now, so waiting times are exact and no test sleeps.
 * Replay tests first keep what the live input produced, then run the same steps and compare the
 * values for equality.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/mapimgdoc.h"
#include "app/prgvcl.h"
#include "geometry/base/session.h"
#include "geometry/features/solidfactory.h"
#include "geometry/document/program.h"
#include "geometry/features/spoint.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/tests/view_fixture.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"

namespace {

// Stands for both the machine and the video link, so one object can be handed to SetMachineXYZ and
// SetVideoVcl. It keeps the last overlay centre; -1 means that none was set.
class TFakeReadout : public TMachineLink, public TVideoLink {
 public:
  TComponent* LinkComponent() override { return &C; }
  bool IsReadoutEnabled() override { return Enabled; }
  void SetOverlayCentre(int x, int y) override {
    CentX = x;
    CentY = y;
  }
  TComponent C{nullptr};
  bool Enabled = true;
  int CentX = -1, CentY = -1;
};

class MacroPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    tab = std::make_unique<TImgTabVcl>(nullptr);
    obj = std::make_unique<TSolidObjVcl>(nullptr);
    view = std::make_unique<TImgView>();
    view_test::Calibrate(tab->GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, 320, 240, 80), cam);
    view->SetTabVcl(tab.get());
    view->SetObjVcl(obj.get());
    prg = std::make_unique<TPrgVcl>(nullptr);
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(obj.get());
    doc->SetIMEAVcl(view.get());
    doc->SetImgTabVcl(tab.get());
    doc->SetPrgVcl(prg.get());
    old = SetTickCountSource([this] { return now; });
  }
  void TearDown() override {
    // The clock's lambda refers to this fixture, so the old source is put back before anything is
    // released. The document then goes ahead of the components it was given pointers to.
    SetTickCountSource(old);
    doc.reset();
    prg.reset();
    view.reset();
    obj.reset();
    tab.reset();
    ResetSession();
  }
  TPoint Screen(float wx, float wy) { return view->T2DToScr(TPoint2D(wx, wy)); }
  void AddPoint(float x, float y) { obj->GetObj()->Add(new TSPoint(x, y, 0)); }
  // Ticks until the run ends or the limit; the number of ticks taken.
  int RunToEnd(int limit = 100) {
    int ticks = 0;
    // The limit ends the loop for a step that never finishes, so a caller has to check GetIsRun
    // itself. The clock moves after each tick, so the first tick still sees the time at which the
    // run started.
    while (prg->GetIsRun() && ticks < limit) {
      doc->TimerRun();
      now += 20;
      ++ticks;
    }
    return ticks;
  }
  void Add(TPrgCode* c) { prg->Add(c); }

  TScriptedDialogsScope script;
  view_test::TAffineCamera cam;
  std::unique_ptr<TImgTabVcl> tab;
  std::unique_ptr<TSolidObjVcl> obj;
  std::unique_ptr<TImgView> view;
  std::unique_ptr<TPrgVcl> prg;
  std::unique_ptr<TMapImgDocVCL> doc;
  TTickSource old;
  DWORD now = 1000;
};

TEST_F(MacroPlayTest, RecordedMeasurementReplaysToTheSameFeatures) {
  doc->SetIsRecording(true);
  doc->PrgStartIndex = 0;
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetLeastNo(5);
  // Five points on a circle of radius 10, the last at 45 degrees (10 / sqrt 2 = 7.0710678). The
  // loop shifts them to the centre (20, 15) and enters them as screen pixels.
  const float pts[5][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {7.0710678f, 7.0710678f}};
  for (auto& p : pts) {
    const TPoint s = Screen(p[0] + 20, p[1] + 15);
    doc->IPoint(s.x, s.y);
  }
  doc->PastRead(0, 0);
  doc->SetIsRecording(false);
  ASSERT_EQ(obj->GetItemNo(), 1);
  std::vector<int> codes;
  for (int i = 0; i < prg->GetItemNo(); ++i) {
    TPrgCode* c = prg->GetPrgCode(i);
    codes.push_back(c->GetValue(0));
    if (c->GetValue(0) != pcWaitPoint) {
      EXPECT_EQ(c->GetName(), LoadStr(9640 + (c->GetValue(0) & 0xFFFF))) << "step " << i;
    }
  }
  // The five clicks become five point steps, which with the type, the count and the recall makes
  // eight.
  EXPECT_EQ(codes, (std::vector<int>{pcInputData, pcLeastNo, pcWaitPoint, pcWaitPoint, pcWaitPoint, pcWaitPoint,
                                     pcWaitPoint, pcPastRead}));
  TSolid* live = obj->GetObj()->GetItem(0);

  // Another part: the same steps give the same feature behind the first.
  // The demonstration clicks the recorded pixels (no random offset here).
  doc->SetLeastNo(3);
  doc->CancelInput();  // the recall left the circle in the memory: the next part starts empty
  doc->IsDemo = true;
  doc->SpcDemoRnd = 0;
  doc->StartRun(false);
  // The live circle is already there, so the run starts at index 1 and its recorded recall of 0
  // means feature 1, the run's own circle, not feature 0.
  EXPECT_EQ(doc->PrgStartIndex, 1);
  RunToEnd();
  EXPECT_FALSE(prg->GetIsRun());
  ASSERT_EQ(obj->GetItemNo(), 2);
  TSolid* played = obj->GetObj()->GetItem(1);
  EXPECT_EQ(played->GetType(), live->GetType());
  ASSERT_EQ(played->GetValueCount(), live->GetValueCount());
  // Exact equality can be asked for because the replay clicks the same whole pixels that were
  // recorded.
  for (int i = 0; i < live->GetValueCount(); ++i) EXPECT_EQ(played->GetValue(i), live->GetValue(i)) << i;
  EXPECT_EQ(doc->GetLeastNo(), 5);
  EXPECT_EQ(prg->GetItemNo(), 8) << "nothing is recorded during replay";
}

TEST_F(MacroPlayTest, InputDataStepRestoresTheLeastCountOfItsRecording) {
  // Set before recording starts, so no count step holds the 7; it can reach the replay only in the
  // header of the later type step.
  doc->SetInputData(siLEASTLINE);
  doc->SetLeastNo(7);
  doc->SetIsRecording(true);
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetLeastNo(6);
  doc->SetInputData(siLEASTLINE);
  doc->SetIsRecording(false);
  ASSERT_EQ(prg->GetItemNo(), 3);
  EXPECT_EQ(prg->GetPrgCode(2)->Head[1], 7);
  // The count travels in the macro file.
  QTemporaryDir dir;
  const std::string file = (dir.path() + "/least.aut").toStdString();
  ASSERT_EQ(prg->SaveAs(file.c_str()), 1);
  // Emptied first, so that the steps checked next can only come from the file.
  prg->Flush();
  ASSERT_EQ(prg->OpenReplacing(file.c_str()), 1);
  ASSERT_EQ(prg->GetItemNo(), 3);
  EXPECT_EQ(prg->GetPrgCode(2)->Head[1], 7);
  // Each feature type keeps its own count. Both are overwritten with 3 here, so the 7 and the 6
  // checked after the run can come only from the replayed steps.
  doc->SetInputData(siLEASTLINE);
  doc->SetLeastNo(3);
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetLeastNo(3);
  doc->StartRun(false);
  RunToEnd();
  EXPECT_EQ(doc->GetInputData(), siLEASTLINE);
  EXPECT_EQ(doc->GetLeastNo(), 7);
  doc->SetInputData(siLEASTCIRCLE);
  EXPECT_EQ(doc->GetLeastNo(), 6);
  // A step made by the program itself (header word 0) gives the floor.
  prg->Flush();
  Add(new TPrgCode(pcInputData, static_cast<short>(siLEASTLINE), 0));
  doc->StartRun(false);
  RunToEnd();
  EXPECT_EQ(doc->GetLeastNo(), 3);
}

TEST_F(MacroPlayTest, RecallCountsFromTheRunsStartAndCyclesCountAnew) {
  for (int i = 0; i < 5; ++i) AddPoint(10.0f + 4 * i, 4);
  view->SetUseMap(true);
  view->ShowDoc();
  std::vector<std::string> recalls;
  doc->OnPastRead = [&](TComponent*, int n, int) {
    recalls.push_back(std::to_string(n));
    // A tick that arrives while a step runs (a demonstration pause) starts no other step.
    EXPECT_EQ(doc->TimerRun(), 0);
  };
  doc->SetInputData(siPOINT);
  const TPoint s = Screen(20, 8);
  Add(new TPrgCode(pcPoint, s.x, s.y));         // the run's first feature ...
  Add(new TPrgCode(pcPastRead, 0, 0));          // ... recalled
  Add(new TPrgCode(pcImagePoint, 1.0f, 2.0f));  // shown, does nothing
  const TPoint first = Screen(10, 4);
  Add(new TPrgCode(pcMouseDown, first.x, first.y));  // selects and recalls feature 0
  // Continuous play: of the six ticks below, four run the first cycle and two run the point and
  // the recall of the second.
  doc->StartRun(true);
  // The recall builds a point of its own: each cycle makes two features.
  for (int i = 0; i < 6; ++i) doc->TimerRun();
  EXPECT_TRUE(prg->GetIsRun()) << "continuous play starts again";
  // Five points stand before the run, so the first recall of 0 means feature 5. The first cycle
  // leaves eight features, and in the second the same step means feature 8. The 0 between them
  // comes from the mouse step, which picks by place and not from the run's start.
  EXPECT_EQ(doc->PrgStartIndex, 8);
  EXPECT_EQ(recalls, (std::vector<std::string>{"5", "0", "8"}));
  doc->StopRun();
  EXPECT_FALSE(prg->GetIsRun());
  EXPECT_EQ(doc->TimerRun(), 0);
}

TEST_F(MacroPlayTest, FailedStepStopsTheRunNamingIt) {
  struct TCase {
    const char* name;
    TPrgCode* code;
  };
  // Both steps ask for a feature that is not there. With one point before the run, recall 3 counts
  // from index 1 and so means feature 4; the deletion asks for feature 9.
  const TCase cases[] = {
      {"recall of a feature the run has not made", new TPrgCode(pcPastRead, 3, 0)},
      {"deletion of a feature not there", new TPrgCode(pcDeleteSelect, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prg->Flush();
    Add(new TPrgCode(pcZoomAll));
    Add(c.code);
    Add(new TPrgCode(pcDeleteAll));
    AddPoint(1, 1);
    script->ExpectShowMessage();
    doc->StartRun(false);
    RunToEnd();
    EXPECT_FALSE(prg->GetIsRun());
    // Had the run gone on, the delete step behind the failing one would have left 0 features.
    EXPECT_EQ(obj->GetItemNo(), 1) << "the steps behind it did not run";
    // A prefix test: rfind with position 0 can match only at the start. The text opens with the
    // step's number counted from 1, so the step at index 1 shows as 2, followed by its name.
    EXPECT_EQ(doc->LastRunError().rfind("2 " + c.code->GetName(), 0), 0u) << doc->LastRunError();
    // Takes the point away, so that the next case starts with exactly one feature again.
    obj->GetObj()->DeleteAll();
  }
}

TEST_F(MacroPlayTest, PointStepWaitsUntilItsPointOrTheUsersStop) {
  doc->SetInputData(siPOINT);
  Add(new TPrgCode(pcForceInput));
  doc->StartRun(false);
  for (int i = 0; i < 10; ++i) doc->TimerRun();
  // Ten ticks without a point leave the run on its first step: waiting is neither a failure nor an
  // end.
  EXPECT_EQ(prg->GetRunIndex(), 0);
  EXPECT_TRUE(IsWaitingForPoint());
  doc->StopRun();
  EXPECT_FALSE(prg->GetIsRun());
  EXPECT_FALSE(IsWaitingForPoint()) << "a stopped run waits for nothing";
  doc->StartRun(false);
  // One tick lets the restarted step begin its wait before the machine point is taken; that point
  // must then build the feature and end the run.
  doc->TimerRun();
  SetWorkpieceAxis(0, 4);
  SetWorkpieceAxis(1, 5);
  TakeMachinePoint();
  RunToEnd();
  EXPECT_FALSE(prg->GetIsRun());
  EXPECT_EQ(obj->GetItemNo(), 1);
}

TEST_F(MacroPlayTest, MachinePositionIsReachedAfterItHasSettled) {
  TFakeReadout readout;
  doc->SetMachineXYZ(&readout);
  doc->SetVideoVcl(&readout);
  Add(new TPrgCode(pcMachinePos, 300, 200, 10.0f, 20.0f, 0.0f));
  Add(new TPrgCode(pcMachinePos, 300, 200, 10.0f, 20.0f, 0.0f));
  // Exactly the tolerance away on one axis is not near.
  SetWorkpieceAxis(0, 10.005f);
  SetWorkpieceAxis(1, 20);
  SetWorkpieceAxis(2, 0);
  doc->StartRun(false);
  // Forty ticks are 800 ms, longer than the settling time measured below, so it is the distance
  // and not the time that holds the step.
  for (int i = 0; i < 40; ++i, now += 20) doc->TimerRun();
  EXPECT_EQ(prg->GetRunIndex(), 0);
  EXPECT_EQ(readout.CentX, 300);
  EXPECT_EQ(readout.CentY, 200);
  SetWorkpieceAxis(0, 10.001f);
  int ticks = 0;
  while (prg->GetRunIndex() == 0 && ticks < 100) {
    doc->TimerRun();
    now += 20;
    ++ticks;
  }
  // With 20 ms a tick the bounds mean 21 to 23 ticks: the position has to stay near for about 400
  // ms before the step ends. The time spent out of tolerance does not count towards it.
  EXPECT_GT(ticks * 20, 400);
  EXPECT_LE(ticks * 20, 460);
  doc->TimerRun();
  EXPECT_EQ(prg->GetRunIndex(), 2) << "the second step with the same target is done at once";
  // A disabled readout makes the step done at once.
  readout.Enabled = false;
  // X is now 10 away from the target, so the position cannot be what finishes the steps.
  SetWorkpieceAxis(0, 0);
  doc->StartRun(false);
  EXPECT_LE(RunToEnd(), 3);
  // The readout is a local and dies with the test body, before TearDown releases the document, so
  // both links are cut here.
  doc->SetMachineXYZ(nullptr);
  doc->SetVideoVcl(nullptr);
}

// Every step the image tools record, replayed on the same picture, builds
// the same features as the live steps did.
TEST_F(MacroPlayTest, ProgramOfTheImageToolsReplaysToTheSameDocument) {
  view->SetViewSize(640, 480);
  doc->RestoreImage();
  doc->SetThreshold(120);
  auto world = [&](double px, double py) {
    double x, y;
    cam.ToWorld(px, py, x, y);
    return TPoint2D(static_cast<float>(x), static_cast<float>(y));
  };
  // The dark disk of the picture: centre (320, 240), radius 80 pixels.
  const TPoint2D a = world(220, 140), b = world(420, 340);   // around it
  const TPoint2D l1 = world(220, 140), l2 = world(420, 240);  // its top half
  // The disk's top lies at row 240 - 80 = 160, inside the rows 140 to 180 of this rectangle, so
  // the rectangle holds a piece of the edge.
  const TPoint2D e1 = world(300, 180), e2 = world(340, 140);  // across its top edge
  // The two click tools take this point in screen pixels, while the rectangle tools take world
  // coordinates.
  const TPoint centre = view->T2DToScr(world(320, 240));
  doc->SetIsRecording(true);
  doc->PrgStartIndex = 0;
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetLeastNo(6);
  EXPECT_EQ(doc->ICircle(a.x, a.y, b.x, b.y), 1);
  EXPECT_EQ(doc->IImageCircle(static_cast<float>(centre.x), static_cast<float>(centre.y)), 1);
  EXPECT_EQ(doc->IImageBSpline(static_cast<float>(centre.x), static_cast<float>(centre.y)), 1);
  EXPECT_EQ(doc->IArc(l1.x, l1.y, l2.x, l2.y), 1);
  EXPECT_EQ(doc->ILeastLine(l1.x, l1.y, l2.x, l2.y), 1);
  EXPECT_EQ(doc->IBSpline(a.x, a.y, b.x, b.y), 1);
  EXPECT_EQ(doc->ILinePoint(world(320, 240).x, world(320, 240).y, world(320, 100).x, world(320, 100).y), 1);
  doc->SetInputData(siBSPLINE);
  // In part mode the two calls below only gather points; ImgPartInput then builds one spline from
  // both.
  doc->SetPartOfKind(poPart);
  EXPECT_EQ(doc->IBSplinePart(l1.x, l1.y, l2.x, l2.y), 1);
  EXPECT_EQ(doc->IBSplinePart(e1.x, e1.y, e2.x, e2.y), 1);
  doc->ImgPartInput();
  doc->SetPartOfKind(poWhole);
  doc->PastRead(0, 0);
  doc->DeleteSelect(1);
  doc->SetIsRecording(false);
  const int n = obj->GetItemNo();
  // Seven calls that each build a feature and one spline from the parts make the eight; the recall
  // adds none.
  ASSERT_EQ(n, 7) << "eight measured, one deleted";
  std::vector<int> codes;
  for (int i = 0; i < prg->GetItemNo(); ++i) codes.push_back(prg->GetPrgCode(i)->GetValue(0));
  // Each tool sets its own feature type first (recorded when it changes).
  EXPECT_EQ(codes, (std::vector<int>{pcInputData, pcLeastNo, pcICircle, pcIImageCircle, pcInputData, pcIImageBSpline, pcInputData, pcIArc,
                                     pcInputData, pcILeastLine, pcInputData, pcIBSpline, pcInputData, pcILinePoint,
                                     pcInputData, pcIBSplinePart, pcIBSplinePart, pcImgRun, pcPastRead,
                                     pcDeleteSelect}));
  // Types and values are copied out because DeleteAll removes the live features before the replay.
  std::vector<std::vector<long double>> live;
  std::vector<int> types;
  for (int i = 0; i < n; ++i) {
    TSolid* f = obj->GetObj()->GetItem(i);
    types.push_back(f->GetType());
    live.emplace_back();
    for (int k = 0; k < f->GetValueCount(); ++k) live.back().push_back(f->GetValue(k));
  }

  obj->GetObj()->DeleteAll();
  doc->CancelInput();
  // Starts from a type the program does not use, so the replay has to set the right ones by its
  // own steps.
  doc->SetInputData(siPOINT);
  doc->SetPartOfKind(poWhole);
  doc->RestoreImage();  // the live features leave the picture
  doc->StartRun(false);
  RunToEnd();
  EXPECT_FALSE(prg->GetIsRun());
  EXPECT_TRUE(doc->LastRunError().empty()) << doc->LastRunError();
  ASSERT_EQ(obj->GetItemNo(), n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE("feature " + std::to_string(i));
    TSolid* f = obj->GetObj()->GetItem(i);
    EXPECT_EQ(f->GetType(), types[i]);
    ASSERT_EQ(f->GetValueCount(), static_cast<int>(live[i].size()));
    for (int k = 0; k < f->GetValueCount(); ++k) EXPECT_EQ(f->GetValue(k), live[i][k]) << k;
  }
}

TEST_F(MacroPlayTest, MouseStepsReplayARightButtonSelection) {
  for (int i = 0; i < 3; ++i) AddPoint(10.0f + 4 * i, 4);
  view->SetUseMap(true);
  view->ShowDoc();
  std::vector<int> recalls;
  doc->OnPastRead = [&](TComponent*, int n, int) { recalls.push_back(n); };
  // These are features 1 and 2. Had the move or the release selected anything, recalls would hold
  // more than the single 1 of the press.
  const TPoint second = Screen(14, 4), third = Screen(18, 4);
  Add(new TPrgCode(pcMouseMove, second.x, second.y));
  Add(new TPrgCode(pcMouseUp, third.x, third.y));
  Add(new TPrgCode(pcMouseDown, second.x, second.y));
  doc->StartRun(false);
  RunToEnd();
  EXPECT_FALSE(prg->GetIsRun());
  // The move and the release select nothing; the press recalls feature 1.
  EXPECT_EQ(recalls, (std::vector<int>{1}));
}

}  // namespace
