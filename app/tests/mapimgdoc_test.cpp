/*
 * Exercises the controller TMapImgDocVCL against a real solid document, image table set and
 * measuring view, with fakes standing in for the tree, the SPC link and the readout. The fixture
 * links these to the controller and turns its callbacks into text entries in events, while the
 * fake tree writes its own log, so a test can compare what happened and in which order. Points
 * enter by view click, machine reading, tool push or recall of an existing feature, and wait in a
 * queue that belongs to the session and not to the controller. That shared state is why the
 * session is reset before and after each test and the controller is destroyed before the
 * components it is linked to.
 */
#include "app/mapimgdoc.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/prgvcl.h"
#include "core/draw/pens.h"
#include "geometry/base/session.h"
#include "geometry/features/solidfactory.h"
#include "geometry/document/program.h"
#include "geometry/features/axiscursor.h"
#include "geometry/features/spoint.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/tests/view_fixture.h"
#include "platform/ui/dialogs.h"
#include "readout/machine.h"

namespace {

// Expected and actual coordinates both pass through here, so 12 becomes "12.000" on either side
// and differences too small for three decimals do not fail a comparison.
std::string Str(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

// A tree that keeps a log of what the controller asks of it.
class TFakeTree : public TComponent, public TObjTreeLink {
 public:
  TFakeTree() : TComponent(nullptr) {}
  TComponent* LinkComponent() override { return this; }
  // Only the index is logged, not the feature. The flow test counts the "add -1" entries to see
  // that each new feature got one node.
  void AddTreeObj(TSolid*, int index) override { Log.push_back("add " + std::to_string(index)); }
  // The two texts tell a refresh aimed at a feature from one called with null, which is how the
  // coordinate system test knows the latter happened.
  void RefreshTree(TSolid* f) override { Log.push_back(f ? "refresh sel" : "refresh"); }
  bool DeleteSelect(int n) override {
    Log.push_back("delete " + std::to_string(n));
    return true;
  }
  // The node is cast straight to a feature, so a test must pass a TSolid pointer (or null) as the
  // node; anything else would make GetSelectedObj return a bad pointer.
  void NodeChange(TObjTreeNode node) override {
    Log.push_back("node");
    Selected = static_cast<TSolid*>(node);
  }
  TSolid* GetSelectedObj() override { return Selected; }
  void SelectFeatureNode(int index) override { Log.push_back("select " + std::to_string(index)); }
  void ClearSelection() override { Log.push_back("unselect"); }
  void ClearTree() override { Log.push_back("clear"); }
  std::vector<std::string> Log;
  TSolid* Selected = nullptr;
};

// An SPC link with a settable period that counts the delete requests. It is its own link
// component, so destroying it is also what must clear the controller's link.
class TFakeSpc : public TComponent, public TSpcPrgLink {
 public:
  TFakeSpc() : TComponent(nullptr) {}
  TComponent* LinkComponent() override { return this; }
  void DeleteSpcLastOne() override { ++Deleted; }
  int GetPeriod() override { return Period; }
  int Period = 5;
  int Deleted = 0;
};

// A readout or video stand-in: an adapter that names another component.
class TFakeAdapter : public TMachineLink, public TVideoLink {
 public:
  // The component is borrowed, not owned. It can therefore be destroyed while the adapter lives
  // on, which is what the link test does with the readout.
  explicit TFakeAdapter(TComponent* c) : C(c) {}
  TComponent* LinkComponent() override { return C; }
  TComponent* C;
};

// Members are destroyed in reverse order of declaration, so the dialog scope outlives the others
// and the tree outlives the controller that points at it.
class MapImgDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    AxisCursorSwitch = 0;
    tab = std::make_unique<TImgTabVcl>(nullptr);
    obj = std::make_unique<TSolidObjVcl>(nullptr);
    view = std::make_unique<TImgView>();
    // One table is calibrated before the view is linked to the set; the coordinate system test
    // later reads it back as Table(0).
    view_test::Calibrate(tab->GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, 320, 240, 80), cam);
    view->SetTabVcl(tab.get());
    view->SetObjVcl(obj.get());
    MakeDoc();
  }
  // Builds a fresh controller on the same components. Neither the solid document nor the events
  // and tree log are emptied, so a caller that wants a clean start must do that itself, as the
  // flow test does.
  void MakeDoc() {
    doc.reset();  // the old one unregisters its callbacks when it goes
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(obj.get());
    doc->SetIMEAVcl(view.get());
    doc->SetImgTabVcl(tab.get());
    doc->SetObjTree(&tree);
    doc->OnPushPoint = [this](double x, double y) { events.push_back("push " + Str(x) + " " + Str(y)); };
    doc->OnBnkPoint = [this](TComponent*, int n, int need) {
      events.push_back("bnk " + std::to_string(n) + "/" + std::to_string(need));
    };
    // Runs while the controller is still inside its check, so it proves that the feature is
    // already in the document when the event fires. Axis types are left out because they are
    // applied and not stored.
    doc->OnCheckInput = [this](TComponent* sender, TSolid* p) {
      EXPECT_EQ(sender, doc.get());
      events.push_back("check " + std::to_string(p->GetType()));
      if (!IsAxisSolidID(p->GetType())) {
        // Guards the index below: with an empty document GetItemNo() - 1 would be -1. In a lambda
        // the assertion leaves only the lambda, not the test.
        ASSERT_GT(obj->GetItemNo(), 0);
        EXPECT_EQ(obj->GetObj()->GetItem(obj->GetItemNo() - 1), p) << "the document owns it, as its last";
      }
    };
    doc->OnPastRead = [this](TComponent*, int n, int m) {
      events.push_back("past " + std::to_string(n) + " " + std::to_string(m));
    };
  }
  // The controller goes first, while the components it refers to still exist, then the view before
  // the document and tables it was given. The session is reset last so that no queued point
  // reaches the next test.
  void TearDown() override {
    doc.reset();
    view.reset();
    obj.reset();
    tab.reset();
    ResetSession();
  }
  // The screen pixel of a world point on the measuring view.
  TPoint Screen(float wx, float wy) { return view->T2DToScr(TPoint2D(wx, wy)); }
  // The axes are set before the point is taken, and the controller is not called directly: it
  // hears of the reading through the session's callback.
  void Machine(float x, float y, float z) {
    SetWorkpieceAxis(0, x);
    SetWorkpieceAxis(1, y);
    SetWorkpieceAxis(2, z);
    TakeMachinePoint();
  }
  // Adds behind the controller's back: no event, no tree entry and no recorded step. Tests can
  // thus fill the document without disturbing the logs they compare. The document takes over the
  // pointer.
  TSPoint* AddPoint(float x, float y) {
    auto* p = new TSPoint(x, y, 0);
    obj->GetObj()->Add(p);
    return p;
  }

  TScriptedDialogsScope script;
  view_test::TAffineCamera cam;
  std::unique_ptr<TImgTabVcl> tab;
  std::unique_ptr<TSolidObjVcl> obj;
  std::unique_ptr<TImgView> view;
  TFakeTree tree;
  std::unique_ptr<TMapImgDocVCL> doc;
  std::vector<std::string> events;
};

// ---- points become features ---------------------------------------------------------------

enum TSource { srcView, srcMachine, srcTool };

// One row of the flow test. The third coordinate of a point matters only for machine readings;
// clicks and tool points use the first two.
struct TFlowCase {
  const char* name;
  int type;
  TSource source;
  std::vector<std::array<float, 3>> points;
  int features;      // made by the end
  int leftQueued;    // points still queued at the end
};

// The expected log comes from a small model that counts queued points and compares them with the
// number the type needs. For a circle, which needs three, the first click gives a push and then
// "bnk 1/3" twice; the third gives a push, "bnk 3/3", the check and "bnk 0/3".
TEST_F(MapImgDocTest, PointsOfEachSourceBecomeFeaturesWithTheirEvents) {
  const std::vector<TFlowCase> cases = {
      {"point from a click", siPOINT, srcView, {{12, 3, 0}}, 1, 0},
      {"two points from two clicks", siPOINT, srcView, {{12, 3, 0}, {14, 5, 0}}, 2, 0},
      {"circle at its third click", siLEASTCIRCLE, srcView, {{15, 5, 0}, {17, 7, 0}, {19, 5, 0}}, 1, 0},
      {"line from the readout", siLINE, srcMachine, {{0, 0, 0}, {10, 0, 0}}, 1, 0},
      {"sphere from four readings", siSPHERE, srcMachine, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 0},
      {"line waiting for its second reading", siLINE, srcMachine, {{0, 0, 0}}, 0, 1},
      {"circle of a tool's many points", siLEASTCIRCLE, srcTool,
       {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {7.0710678f, 7.0710678f, 0}}, 1, 0},
  };
  for (const TFlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSession();
    AxisCursorSwitch = 0;
    obj->Flush();
    MakeDoc();
    // Choosing the type produces events of its own, so the logs are emptied only after it.
    doc->SetInputData(c.type);
    events.clear();
    tree.Log.clear();
    const int need = GetSolidInputCount(c.type);
    std::vector<std::string> expected;
    int queued = 0, built = 0;
    // Adds the entry without testing anything; the callers compare the counts first. The model's
    // queue drops to zero because one build uses up all queued points, not just the needed number.
    auto buildIfDue = [&] {
      expected.push_back("check " + std::to_string(c.type));
      ++built;
      queued = 0;
    };
    // Five quiet pushes against a need of three give a single circle from all five, with one check
    // and one final "bnk 0/3". A check after each push would have built at the third point and
    // left two over.
    if (c.source == srcTool) {
      for (const auto& p : c.points) {
        doc->PushPoint2D(TPoint2D(p[0], p[1]), 0);  // a tool queues quietly, then asks once
        ++queued;
      }
      doc->CheckInput(0);
      if (queued >= need) buildIfDue();
      expected.push_back("bnk " + std::to_string(queued) + "/" + std::to_string(need));
    }
    for (const auto& p : c.points) {
      if (c.source == srcTool) break;
      ++queued;
      // A click reports the queue twice, once when the point is queued and once after the check. A
      // machine reading has no push entry and reports only after the check.
      if (c.source == srcView) {
        const TPoint s = Screen(p[0], p[1]);
        doc->IPoint(s.x, s.y);
        // The expected position is computed back from the pixel and not taken from the table row,
        // because rounding to a whole pixel moves the point slightly.
        const TPoint2D w = view->TScrTo2D(s);
        expected.push_back("push " + Str(w.x) + " " + Str(w.y));
        expected.push_back("bnk " + std::to_string(queued) + "/" + std::to_string(need));
      } else {
        Machine(p[0], p[1], p[2]);
      }
      if (queued >= need) buildIfDue();
      expected.push_back("bnk " + std::to_string(queued) + "/" + std::to_string(need));
    }
    EXPECT_EQ(events, expected);
    EXPECT_EQ(built, c.features);
    EXPECT_EQ(obj->GetItemNo(), c.features);
    EXPECT_EQ(GetInputPointCount(), c.leftQueued);
    // Each new feature got its node.
    EXPECT_EQ(std::count(tree.Log.begin(), tree.Log.end(), "add -1"), c.features);
    events.clear();
  }
}

TEST_F(MapImgDocTest, SwitchingTheTypeDiscardsTheQueuedPointsWithoutBuildingFromThem) {
  TPrgVcl prg(nullptr);
  doc->SetPrgVcl(&prg);
  doc->SetInputData(siLEASTCIRCLE);
  doc->PushPoint2D(TPoint2D(12, 3), 1);
  doc->PushPoint2D(TPoint2D(14, 5), 1);
  // Recording starts after the two pushes, so the three steps found below all come from the change
  // of type: two cancels and the type itself.
  doc->SetIsRecording(true);
  events.clear();
  // One point would do for a point: none may be made of the circle's two.
  doc->SetInputData(siPOINT);
  EXPECT_EQ(obj->GetItemNo(), 0);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"bnk 0/1"}));
  // The same steps as before are recorded: a cancel per point, then the type.
  ASSERT_EQ(prg.GetItemNo(), 3);
  EXPECT_EQ(prg.GetPrgCode(0)->GetValue(0), pcCancelInput);
  EXPECT_EQ(prg.GetPrgCode(1)->GetValue(0), pcCancelInput);
  EXPECT_EQ(prg.GetPrgCode(2)->GetValue(0), pcInputData);
  EXPECT_EQ(prg.GetPrgCode(2)->GetValue(1), siPOINT);
  // The unchanged type outside replay still discards and records.
  doc->PushPoint2D(TPoint2D(12, 3), 0);
  EXPECT_EQ(obj->GetItemNo(), 0) << "quiet pushes wait for CheckInput";
  doc->SetInputData(siPOINT);
  EXPECT_EQ(obj->GetItemNo(), 0);
  // Three steps before, plus one cancel for the single queued point and one for the type.
  EXPECT_EQ(prg.GetItemNo(), 5);
  // During replay an unchanged type is no change at all (and nothing is recorded).
  doc->PushPoint2D(TPoint2D(12, 3), 0);
  // Giving the macro a run index puts it into replay, during which the controller reports that it
  // is not recording. The queued point must survive the call that follows.
  prg.SetRunIndex(0);
  EXPECT_FALSE(doc->GetIsRecording());
  doc->SetInputData(siPOINT);
  EXPECT_EQ(GetInputPointCount(), 1);
  EXPECT_EQ(prg.GetItemNo(), 5);
}

TEST_F(MapImgDocTest, FeaturesRecalledIntoTheMemoryBuildTheNextConstruction) {
  AddPoint(12, 2);
  AddPoint(16, 6);
  doc->SetInputData(siMIDPP);
  events.clear();
  // The midpoint needs two inputs. The first recall leaves "bnk 1/2", the second completes the
  // pair, so the build follows at once without a separate CheckInput.
  doc->PastRead(0, 0);
  EXPECT_EQ(obj->GetItemNo(), 2);
  doc->PastRead(1, 0);
  ASSERT_EQ(obj->GetItemNo(), 3);
  EXPECT_EQ(obj->GetObj()->GetItem(2)->GetType(), siMIDPP);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  // A recalled point is queued as a point.
  EXPECT_EQ(events, (std::vector<std::string>{"past 0 0", "bnk 1/2", "past 1 0", "check 2", "bnk 0/2"}));
  // Numbers outside the document, and -1 without a selection, recall nothing.
  events.clear();
  // The document now holds features 0 to 2, so 3 is the first number past its end.
  doc->PastRead(3, 0);
  doc->PastRead(-1, 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(GetSolidMemoryCount(), 0);
}

TEST_F(MapImgDocTest, CancelDropsTheNewestPointAndOnAnEmptyQueueEmptiesTheMemory) {
  doc->SetInputData(siLEASTCIRCLE);
  doc->PushPoint2D(TPoint2D(12, 3), 0);
  doc->PushPoint2D(TPoint2D(14, 5), 0);
  EXPECT_EQ(doc->CancelInput(), 1);
  ASSERT_EQ(GetInputPointCount(), 1);
  const TPoint2D first = doc->PopPoint2D();
  EXPECT_EQ(first.x, 12);
  EXPECT_EQ(first.y, 3);
  doc->CancelInput();
  // A recalled line waits in the memory; a cancel with nothing queued drops it.
  doc->SetInputData(siLINE);
  doc->PushPoint2D(TPoint2D(12, 2), 0);
  doc->PushPoint2D(TPoint2D(16, 6), 0);
  doc->CheckInput(0);
  ASSERT_EQ(obj->GetItemNo(), 1);
  doc->SetInputData(siLINLIN);
  // Unlike a recalled point, a line goes to the solid memory and leaves the point queue at zero.
  // One line is not enough for this type, so it stays there until the cancel.
  doc->PastRead(0, 0);
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  ASSERT_EQ(GetInputPointCount(), 0);
  doc->CancelInput();
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(obj->GetItemNo(), 1);
}

TEST_F(MapImgDocTest, CoordinateSystemGoesToTheTablesAndEndsTheBuilding) {
  AddPoint(20, 8);
  doc->SetInputData(siAXISTRANSLATE);
  tree.Log.clear();
  events.clear();
  // The new origin is (15, 6), so the point at (20, 8) must read (5, 2) afterwards.
  doc->PushPoint2D(TPoint2D(15, 6), 0);
  doc->CheckInput(0);
  EXPECT_EQ(events, (std::vector<std::string>{"check " + std::to_string(siAXISTRANSLATE), "bnk 0/1"}));
  EXPECT_EQ(obj->GetItemNo(), 1) << "the system is applied, not kept";
  EXPECT_EQ(tree.Log, (std::vector<std::string>{"refresh"}));
  // The document is in the new system, and so are the tables.
  auto* p = dynamic_cast<TSPoint*>(obj->GetObj()->GetItem(0));
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->x, 5, 1e-4);
  EXPECT_NEAR(p->y, 2, 1e-4);
  const TMatrix current = GetCurrentMatrix();
  const TMatrix table = tab->GetImgTabs().Table(0)->GetAxis();
  // Two untouched identity matrices would also compare equal. At least one nonzero element off the
  // diagonal proves that the system really changed.
  bool moved = false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_DOUBLE_EQ(table[i][j], current[i][j]) << i << "," << j;
      if (i != j && current[i][j] != 0) moved = true;
    }
  EXPECT_TRUE(moved);
  // A system that needs no input is built once, not for ever.
  doc->SetInputData(siAXISORINGE);
  EXPECT_EQ(obj->GetItemNo(), 1);
  events.clear();
  doc->CheckInput(0);
  EXPECT_EQ(events, (std::vector<std::string>{"check " + std::to_string(siAXISORINGE), "bnk 0/0"}));
}

TEST_F(MapImgDocTest, ForcedInputBuildsOnceFromWhatIsQueued) {
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetLeastNo(8);
  // Five points on the circle of radius 10 about (20, 20); the last lies at 45 degrees, since 10
  // divided by the square root of 2 is about 7.071. They fit exactly but stay below the least
  // number of 8.
  const float pts[][2] = {{20, 10}, {30, 20}, {20, 30}, {10, 20}, {27.0710678f, 27.0710678f}};
  for (const auto& p : pts) doc->PushPoint2D(TPoint2D(p[0], p[1]), 0);
  doc->CheckInput(0);
  EXPECT_EQ(obj->GetItemNo(), 0) << "fewer than the least number";
  events.clear();
  // The argument 1 builds despite the shortage, 5 of 8. It must do so once only: the queue is
  // empty afterwards, and a second forced round would try to fit a circle to nothing.
  doc->CheckInput(1);  // an unexpected fit-failure box would fail the test
  EXPECT_EQ(obj->GetItemNo(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"check 5", "bnk 0/8"}));
}

TEST_F(MapImgDocTest, SelectionHighlightsOneFeatureAndRecallsWithIt) {
  TSPoint* a = AddPoint(14, 4);
  TSPoint* b = AddPoint(30, 12);
  view->SetUseMap(true);
  view->ShowDoc();
  const TPoint sa = Screen(14, 4), sb = Screen(30, 12);
  EXPECT_EQ(doc->Select(sa.x, sa.y, false), a);
  EXPECT_EQ(a->State, 1);
  EXPECT_EQ(doc->GetSelected(), a);
  EXPECT_EQ(doc->Select(sb.x, sb.y, false), b);
  EXPECT_EQ(a->State, 0);
  EXPECT_EQ(b->State, 1);
  EXPECT_EQ(tree.Log, (std::vector<std::string>{"select 0", "select 1"}));
  EXPECT_EQ(doc->Select(2, 2, false), nullptr);
  EXPECT_EQ(doc->GetSelected(), b) << "a miss keeps the selection";
  // With recall the feature also enters the memory.
  doc->SetInputData(siMIDPP);
  events.clear();
  // Recall reports the feature's number, and the later call with -1 is resolved to the same number
  // 0 before its event. The same point may serve as both inputs of the midpoint.
  doc->Select(sa.x, sa.y, true);
  EXPECT_EQ(GetInputPointCount(), 1);
  doc->PastRead(-1, 0);  // the selected one again
  EXPECT_EQ(events, (std::vector<std::string>{"past 0 0", "bnk 1/2", "past 0 0", "check 2", "bnk 0/2"}));
  // A selected feature that leaves the document is forgotten.
  doc->Select(sb.x, sb.y, false);
  // Two points and the midpoint made three features; detaching the selected one leaves two, the
  // count that the delete without a selection must not change.
  obj->Detach(1);
  EXPECT_EQ(doc->GetSelected(), nullptr);
  doc->DeleteSelect(-1);
  EXPECT_EQ(obj->GetItemNo(), 2) << "nothing selected: nothing deleted";
}

// Starts with a highlight set from the view, so the node change has to clear the old feature's
// State as well as select the new one.
TEST_F(MapImgDocTest, TreeSelectionTakesOverTheHighlight) {
  TSPoint* a = AddPoint(14, 4);
  TSPoint* b = AddPoint(30, 12);
  const TPoint sa = Screen(14, 4);
  view->SetUseMap(true);
  view->ShowDoc();
  doc->Select(sa.x, sa.y, false);
  doc->NodeChange(b);  // the fake tree's node is its feature
  EXPECT_EQ(a->State, 0);
  EXPECT_EQ(doc->GetSelected(), b);
}

TEST_F(MapImgDocTest, DeletionKeepsTheTreeAndSelectionInStep) {
  for (int i = 0; i < 3; ++i) AddPoint(12 + 4 * i, 4);
  tree.Log.clear();
  doc->DeleteSelect(5);
  EXPECT_EQ(obj->GetItemNo(), 3);
  EXPECT_TRUE(tree.Log.empty()) << "a number outside the document changes nothing";
  // The selection is dropped before the feature goes. Afterwards the feature now at the same
  // number is selected, or the last one if that number no longer exists: deleting 2 of three
  // selects 1, deleting 0 of two selects 0.
  doc->DeleteSelect(2);
  EXPECT_EQ(obj->GetItemNo(), 2);
  EXPECT_EQ(tree.Log, (std::vector<std::string>{"unselect", "delete 2", "select 1"}));
  tree.Log.clear();
  doc->DeleteSelect(0);
  EXPECT_EQ(tree.Log, (std::vector<std::string>{"unselect", "delete 0", "select 0"}));
  tree.Log.clear();
  PushInputPoint(1, 2, 0);
  doc->DeleteAll();
  EXPECT_EQ(obj->GetItemNo(), 0);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(tree.Log, (std::vector<std::string>{"unselect", "clear"}));
}

TEST_F(MapImgDocTest, LastSpcPartIsDeletedByItsPeriod) {
  struct TCase {
    int count, period, left;
  };
  // The last part is the remainder of count by period, or a full period when it divides evenly: 7
  // by 5 removes 2, 10 by 5 removes 5. A period of 0 removes nothing, yet the SPC link is still
  // told.
  const TCase cases[] = {{10, 5, 5}, {7, 5, 5}, {5, 5, 0}, {0, 5, 0}, {3, 0, 3}, {4, 1, 3}};
  TFakeSpc spc;
  doc->SetPrgSpcVcl(&spc);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " by " + std::to_string(c.period));
    obj->Flush();
    for (int i = 0; i < c.count; ++i) AddPoint(12 + i, 4);
    spc.Period = c.period;
    const int before = spc.Deleted;
    doc->DeleteSpcLastOne();
    EXPECT_EQ(obj->GetItemNo(), c.left);
    EXPECT_EQ(spc.Deleted, before + 1);
  }
}

// Numbers below a family's floor are raised to it: a line asked for 2 stores 3, a sphere asked for
// 3 stores 4. Both circle types share entry 0, so setting one changes the other.
TEST_F(MapImgDocTest, LeastNumberIsKeptPerFamilyWithItsFloor) {
  struct TCase {
    int type, asked, stored, family;
  };
  const TCase cases[] = {
      {siLEASTLINE, 2, 3, 2}, {siSPHERE, 3, 4, 3}, {siLEASTCIRCLE, 7, 7, 0},
      {siCIRCIRL, 1, 3, 0},   {siARC, 9, 9, 1},    {siPLANE, 5, 5, 4},
  };
  TPrgVcl prg(nullptr);
  doc->SetPrgVcl(&prg);
  doc->SetIsRecording(true);
  int fired = -1;
  doc->OnLeastNo = [&](TComponent*, int n) { fired = n; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.type);
    doc->SetInputData(c.type);
    // Choosing the type was recorded too; flushing leaves the least number as the only step. That
    // step holds the stored value, not the one asked for.
    prg.Flush();
    fired = -1;
    doc->SetLeastNo(c.asked);
    EXPECT_EQ(SolidMinInputs[c.family], c.stored);
    EXPECT_EQ(doc->GetLeastNo(), c.stored);
    EXPECT_EQ(fired, c.stored);
    ASSERT_EQ(prg.GetItemNo(), 1);
    EXPECT_EQ(prg.GetPrgCode(0)->GetValue(0), pcLeastNo);
    EXPECT_EQ(prg.GetPrgCode(0)->GetValue(1), c.stored);
  }
}

TEST_F(MapImgDocTest, WorldWindowIsOrderedAndDegenerateOnesRefused) {
  std::vector<double> shown;
  doc->OnWorldDisplay = [&](TComponent*, double l, double t, double r, double b) { shown = {l, t, r, b}; };
  // The corners come in reverse order. The bounds are tested as at least 20 to 30, because a
  // square window of 10 by 10 on 640 by 480 pixels may be widened to match the proportions.
  EXPECT_EQ(doc->SetWorld(30, 15, 20, 5, 640, 480), 1);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_LE(shown[0], 20.001);
  EXPECT_GE(shown[2], 29.999);
  EXPECT_LT(shown[0], shown[2]);
  EXPECT_LT(shown[1], shown[3]);
  EXPECT_NEAR(doc->Resolution, view->GetImgDoc()->GetResolution(), 1e-9);
  shown.clear();
  // Near 20 a float moves in steps of about 0.0000019, so this right edge is one step from the
  // left one: a width that is not zero but still too small.
  EXPECT_EQ(doc->SetWorld(20, 5, 20.000001f, 15, 640, 480), 0);
  EXPECT_EQ(doc->SetWorld(20, 5, 30, 5, 640, 480), 0);
  EXPECT_EQ(doc->SetWorld(-1e10f, 5, 1e10f, 15, 640, 480), 0);
  EXPECT_EQ(doc->SetView(10, 10, 11, 200, 640, 480), 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(doc->SetView(100, 100, 300, 250, 640, 480), 1);
  EXPECT_EQ(shown.size(), 4u);
}

TEST_F(MapImgDocTest, LinksAreClearedWhenTheirComponentsGo) {
  auto prg = std::make_unique<TPrgVcl>(nullptr);
  auto spc = std::make_unique<TFakeSpc>();
  auto machine = std::make_unique<TComponent>(nullptr);
  // The adapter itself outlives the test's resets. The link must follow the component that
  // LinkComponent names, which is the one destroyed here.
  TFakeAdapter readout(machine.get());
  doc->SetPrgVcl(prg.get());
  doc->SetPrgSpcVcl(spc.get());
  doc->SetMachineXYZ(&readout);
  doc->SetImgWholeVcl(view.get());
  doc->SetImageSrc(view.get());  // one view in three links
  prg.reset();
  spc.reset();
  machine.reset();
  EXPECT_EQ(doc->GetPrgVcl(), nullptr);
  EXPECT_EQ(doc->GetPrgSpcVcl(), nullptr);
  EXPECT_EQ(doc->GetMachineXYZ(), nullptr);
  EXPECT_FALSE(doc->GetIsRecording());
  view.reset();
  EXPECT_EQ(doc->GetIMEAVcl(), nullptr);
  EXPECT_EQ(doc->GetImgWholeVcl(), nullptr);
  EXPECT_EQ(doc->GetImageSrc(), nullptr);
  obj.reset();
  EXPECT_EQ(doc->GetObjVcl(), nullptr);
  doc->CheckInput(1);  // nothing to build into
  doc->DeleteAll();
  tab.reset();
  EXPECT_EQ(doc->GetImgTabVcl(), nullptr);
  EXPECT_EQ(doc->LoadTable("x.scn"), 0);
  EXPECT_EQ(doc->RestoreImage(), 0);
}

TEST_F(MapImgDocTest, DocumentFileIsLoadedAndARefusedOneChangesNothing) {
  QTemporaryDir dir;
  const std::string good = dir.path().toStdString() + "/part.mea";
  const std::string bad = dir.path().toStdString() + "/bad.mea";
  AddPoint(12, 4);
  AddPoint(16, 4);
  ASSERT_EQ(obj->SaveAs(good.c_str()), 1);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load tries it.
  std::ofstream(bad, std::ios::binary) << "not a measurement";
  obj->Flush();
  // One feature and one queued point differ from the saved file's two features and none queued, so
  // both a partial load and a refused one would show in the counts.
  AddPoint(20, 8);
  PushInputPoint(1, 2, 0);
  tree.Log.clear();
  EXPECT_EQ(doc->LoadObjectFile(bad), 0);
  EXPECT_FALSE(doc->LastLoadError().empty());
  EXPECT_EQ(obj->GetItemNo(), 1);
  EXPECT_EQ(GetInputPointCount(), 1);
  EXPECT_TRUE(tree.Log.empty());
  EXPECT_EQ(doc->LoadObjectFile(good), 1);
  EXPECT_EQ(obj->GetItemNo(), 2);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(tree.Log.back(), "refresh");
}

TEST_F(MapImgDocTest, UnitsReachEveryLinkAndTheReadoutCanSetThem) {
  std::vector<int> units;
  doc->OnLengthUnit = [&](TComponent*, tagLengthUnit u) { units.push_back(u); };
  doc->SetLengthUnit(unMM);
  CallLengthUnitCallback(false);  // the device counts in inches
  EXPECT_EQ(obj->GetLengthUnit(), unINCH);
  EXPECT_EQ(view->GetLengthUnit(), unINCH);
  EXPECT_EQ(tab->GetLengthUnit(), unINCH);
  doc->SetLengthUnit(unINCH);  // unchanged: nothing
  EXPECT_EQ(doc->ChangeMMUnit(), unMM);
  EXPECT_EQ(units, (std::vector<int>{unMM, unINCH, unMM}));
  // The document was left in millimetres by the last change. With the controller gone, a callback
  // asking for inches must not reach it.
  doc.reset();
  CallLengthUnitCallback(false);  // unregistered with the controller
  EXPECT_EQ(obj->GetLengthUnit(), unMM);
  MakeDoc();
  doc->SetAngleUnit(auRAD);
  EXPECT_EQ(doc->ChangeDegUnit(), auDEG);
  EXPECT_EQ(doc->ChangeDegUnit(), auDEG60);
}

TEST_F(MapImgDocTest, WhileLoadingTheSettersStoreAndStayQuiet) {
  int fired = 0;
  doc->OnInputData = [&](TComponent*, int) { ++fired; };
  doc->OnInputMethod = [&](TComponent*, int) { ++fired; };
  doc->OnSoundSwitch = [&](bool) { ++fired; };
  // Queued before loading starts and enough for a point feature, so a setter that built or
  // discarded anything would change one of the two counts checked below.
  PushInputPoint(12, 3, 0);
  doc->BeginLoading();
  doc->SetInputData(siPOINT);
  doc->SetInputMethod(imRecall);
  doc->SetIsSoundEcho(false);
  doc->SetLeastNo(9);
  doc->FinishLoading();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(doc->GetInputData(), siPOINT);
  EXPECT_EQ(doc->GetInputMethod(), imRecall);
  EXPECT_EQ(SolidMinInputs[2], 3);
  EXPECT_EQ(GetInputPointCount(), 1) << "nothing discarded or built while loading";
  EXPECT_EQ(obj->GetItemNo(), 0);
  doc->SetInputMethod(imPoint);
  EXPECT_EQ(doc->GetPreviousInputMethod(), imRecall);
  EXPECT_EQ(obj->GetItemNo(), 1) << "a new method keeps the points and builds from them";
}

TEST_F(MapImgDocTest, ReplayedPointWaitsForItsPoint) {
  doc->SetInputData(siPOINT);
  // Replay polls with the same call: it returns 0 and starts the wait, keeps returning 0 while
  // nothing arrives, then returns 1 once and ends the wait when a point has come in.
  EXPECT_EQ(doc->IWaitPoint(100, 100), 0);
  EXPECT_TRUE(IsWaitingForPoint());
  EXPECT_EQ(doc->IWaitPoint(100, 100), 0);
  Machine(15, 6, 0);  // the callback builds it at once
  EXPECT_EQ(obj->GetItemNo(), 1);
  EXPECT_EQ(doc->IWaitPoint(100, 100), 1);
  EXPECT_FALSE(IsWaitingForPoint());
  // Demonstration replay clicks near the pixel and never waits.
  doc->IsDemo = true;
  doc->SpcDemoRnd = 3;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(doc->IWaitPoint(200, 150), 1);
  // One feature from the machine reading and five from the demonstration clicks. The assertion
  // also protects the indexes 1 to 5 used in the loop.
  ASSERT_EQ(obj->GetItemNo(), 6);
  for (int i = 1; i < 6; ++i) {
    auto* p = dynamic_cast<TSPoint*>(obj->GetObj()->GetItem(i));
    ASSERT_NE(p, nullptr);
    const TPoint s = Screen(p->x, p->y);
    // One pixel more than SpcDemoRnd allows, which leaves room for rounding on the way from pixel
    // to world and back.
    EXPECT_LE(std::abs(s.x - 200), 4);
    EXPECT_LE(std::abs(s.y - 150), 4);
  }
}

TEST_F(MapImgDocTest, RecordedStepsNameWhatTheOperatorDid) {
  TPrgVcl prg(nullptr);
  doc->SetPrgVcl(&prg);
  doc->SetIsRecording(true);
  // Recorded feature numbers are relative to this index: recalling feature 1 is stored as 1 - 1 =
  // 0.
  doc->PrgStartIndex = 1;
  AddPoint(12, 4);
  AddPoint(16, 4);
  doc->SetInputData(siPOINT);
  const TPoint s = Screen(20, 8);
  doc->IPoint(s.x, s.y);
  doc->PastRead(1, 0);
  Machine(3, 4, 0);
  doc->SetWorld(20, 5, 30, 15, 640, 480);
  doc->DeleteSelect(0);
  doc->DeleteAll();
  std::vector<int> codes;
  for (int i = 0; i < prg.GetItemNo(); ++i) codes.push_back(prg.GetPrgCode(i)->GetValue(0));
  // The click is recorded as a wait at its pixel, and the machine reading as a forced input. The
  // two points added directly leave no step.
  EXPECT_EQ(codes, (std::vector<int>{pcInputData, pcWaitPoint, pcPastRead, pcForceInput, pcSetWorld,
                                     pcDeleteSelect, pcDeleteAll}));
  EXPECT_EQ(prg.GetPrgCode(1)->GetValue(1), s.x);
  EXPECT_EQ(prg.GetPrgCode(1)->GetValue(2), s.y);
  EXPECT_EQ(prg.GetPrgCode(2)->GetValue(1), 0) << "feature number counted from the start index";
  // Without the macro component nothing is recorded and the step is freed.
  doc->SetPrgVcl(nullptr);
  EXPECT_FALSE(doc->AddPrgCode(new TPrgCode(pcDeleteAll)));
}

}  // namespace

namespace {
TEST_F(MapImgDocTest, TypeThatNeedsNoInputIsNotBuiltForEver) {
  // Every check builds one, from nothing; a loop that went on while
  // features came would never end.
  doc->SetInputData(siSOLID);
  // Unlike the coordinate systems, these features are kept, so the item count directly shows how
  // many builds took place: one from choosing the type and one from each later check.
  EXPECT_EQ(obj->GetItemNo(), 1);
  doc->CheckInput(0);
  EXPECT_EQ(obj->GetItemNo(), 2);
}
}  // namespace
