// A whole inspection on the simulated machine: recorded live on the video
// at two stage positions, saved as a macro file, opened again and replayed.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/mapimgdoc.h"
#include "app/prgvcl.h"
#include "app/tests/simmachine.h"
#include "geometry/base/session.h"
#include "geometry/document/program.h"
#include "geometry/features/scircle.h"
#include "geometry/input/pointqueue.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"

namespace {

using sim_test::kH;
using sim_test::kW;

class InspectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ResetInputPointState();
    old = SetTickCountSource([this] { return now; });
    tab = std::make_unique<TImgTabVcl>(nullptr);
    tab->GetImgTabs().AddTable()->Picture = TBmp24(kW, kH, 255);
    videoTab = std::make_unique<TImgTabVcl>(nullptr);
    view_test::Calibrate(videoTab->GetImgTabs().AddTable(), TBmp24(kW, kH, 255), sim.Cam);
    // The stage point under the overlay centre is the machine position: the
    // video table's reference pixel follows the stage.
    double cx = 0, cy = 0;
    sim.Cam.ToWorld(320, 240, cx, cy);
    sim.ShiftX = cx, sim.ShiftY = cy;
    sim.OnMoved = [this](float x, float y) { videoTab->SetMapPos(x, y); };
    sim.Disks = {{12.0, 8.0, 25}, {30.0, 15.0, 35}};
    obj = std::make_unique<TSolidObjVcl>(nullptr);
    prg = std::make_unique<TPrgVcl>(nullptr);
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(obj.get());
    doc->SetImgTabVcl(tab.get());
    doc->SetVideoTabVcl(videoTab.get());
    doc->SetPrgVcl(prg.get());
    doc->SetMachineXYZ(&sim);
    doc->SetVideoVcl(&sim);
    sim.MoveTo(0, 0);
  }
  void TearDown() override {
    doc.reset();
    prg.reset();
    obj.reset();
    videoTab.reset();
    tab.reset();
    SetTickCountSource(old);
    ResetInputPointState();
    ResetSession();
  }
  // A band over the disk as it shows now, margin pixels around it.
  void BandOver(const sim_test::TDisk& d, int margin) {
    float x = 0, y = 0, z = 0;
    GetWorkpiecePosition(&x, &y, &z);
    double px = 0, py = 0;
    sim.DiskPixel(d, x, y, px, py);
    const int r = static_cast<int>(d.R) + margin;
    sim.OnMouseDown(mbLeft, 0, int(px) - r, int(py) - r);
    sim.OnMouseMove(0, int(px) + r, int(py) + r);
    sim.OnMouseUp(mbLeft, 0, int(px) + r, int(py) + r);
  }
  // Replays to the end; the operator moves the stage to each position the
  // program waits for after a few ticks, as a manual machine needs.
  int ReplayToEnd(int limit = 2000) {
    int ticks = 0, waited = 0, last = -1;
    while (prg->GetIsRun() && ticks < limit) {
      const int index = prg->GetRunIndex();
      waited = index == last ? waited + 1 : 0;
      last = index;
      TPrgCode* code = index >= 0 && index < prg->GetItemNo() ? prg->GetPrgCode(index) : nullptr;
      if (code && code->GetValue(0) == pcMachinePos && waited == 5)
        sim.MoveTo(float(code->At(3)), float(code->At(4)), float(code->At(5)));
      doc->TimerRun();
      now += 20;
      ++ticks;
    }
    return ticks;
  }

  TScriptedDialogsScope script;
  sim_test::TSimMachine sim;
  std::unique_ptr<TImgTabVcl> tab, videoTab;
  std::unique_ptr<TSolidObjVcl> obj;
  std::unique_ptr<TPrgVcl> prg;
  std::unique_ptr<TMapImgDocVCL> doc;
  TTickSource old;
  DWORD now = 1000;
};

TEST_F(InspectionTest, TwoHolesRecordedOnTheVideoReplayFromTheMacroFileToTheSameResults) {
  doc->SetIsRecording(true);
  doc->PrgStartIndex = 0;
  doc->SetInputData(siLEASTCIRCLE);
  doc->SetInputMethod(imImageCircle);
  sim.MoveTo(12.5f, 7.5f);
  BandOver(sim.Disks[0], 20);
  sim.MoveTo(29.0f, 15.5f);
  BandOver(sim.Disks[1], 20);
  doc->SetIsRecording(false);

  // The measured holes are where they are on the stage.
  ASSERT_EQ(obj->GetItemNo(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* c = dynamic_cast<TSLeastCircle*>(obj->GetObj()->GetItem(i));
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->Centre.x, sim.Disks[i].X, 0.01) << i;
    EXPECT_NEAR(c->Centre.y, sim.Disks[i].Y, 0.01) << i;
  }
  // The program: the type, then each position with the band measured there.
  std::vector<int> codes;
  for (int i = 0; i < prg->GetItemNo(); ++i) {
    TPrgCode* c = prg->GetPrgCode(i);
    codes.push_back(c->GetValue(0));
    EXPECT_EQ(c->GetName(), LoadStr(9640 + (c->GetValue(0) & 0xFFFF))) << i;
  }
  ASSERT_EQ(codes, (std::vector<int>{pcInputData, pcMachinePos, pcVideoRect, pcMachinePos, pcVideoRect}));
  EXPECT_FLOAT_EQ(static_cast<float>(prg->GetPrgCode(3)->At(3)), 29.0f);
  EXPECT_EQ(prg->GetPrgCode(4)->GetValue(2), imImageCircle);

  std::vector<std::vector<double>> live;
  for (int i = 0; i < 2; ++i) {
    TSolid* s = obj->GetObj()->GetItem(i);
    live.emplace_back();
    for (int k = 0; k < s->GetValueCount(); ++k) live.back().push_back(s->GetValue(k));
  }

  QTemporaryDir dir;
  const std::string file = (dir.path() + "/holes.aut").toStdString();
  ASSERT_EQ(prg->SaveAs(file.c_str()), 1);
  prg->Flush();
  ASSERT_EQ(prg->OpenReplacing(file.c_str()), 1);
  ASSERT_EQ(prg->GetItemNo(), 5);

  // The next part: an empty document, the stage elsewhere, another tool chosen.
  doc->DeleteAll();
  doc->SetInputData(siPOINT);
  doc->SetInputMethod(imPoint);
  sim.MoveTo(0, 0);
  sim.CentX = sim.CentY = 0;
  doc->StartRun(false);
  ReplayToEnd();
  EXPECT_FALSE(prg->GetIsRun());
  EXPECT_TRUE(doc->LastRunError().empty()) << doc->LastRunError();
  EXPECT_EQ(sim.CentX, 320) << "the overlay centre of the recording";
  ASSERT_EQ(obj->GetItemNo(), 2);
  for (int i = 0; i < 2; ++i) {
    TSolid* s = obj->GetObj()->GetItem(i);
    ASSERT_EQ(s->GetType(), siLEASTCIRCLE) << i;
    ASSERT_EQ(s->GetValueCount(), static_cast<int>(live[i].size())) << i;
    for (int k = 0; k < s->GetValueCount(); ++k) EXPECT_NEAR(s->GetValue(k), live[i][k], 1e-5) << i << " " << k;
  }
  EXPECT_EQ(prg->GetItemNo(), 5) << "nothing is recorded during replay";

  // Without frames the video step fails and stops the run, naming the step.
  doc->DeleteAll();
  sim.NoFrame = true;
  sim.MoveTo(0, 0);
  script->ExpectShowMessage();
  doc->StartRun(false);
  ReplayToEnd();
  EXPECT_FALSE(prg->GetIsRun());
  EXPECT_EQ(doc->LastRunError().rfind("3 " + prg->GetPrgCode(2)->GetName(), 0), 0u) << doc->LastRunError();
  EXPECT_EQ(obj->GetItemNo(), 0);
}

TEST_F(InspectionTest, CameraUnpluggedMidRunStopsTheReplayWithoutAFeatureFromAnOldFrame) {
  // Two holes measured live, by band and by click, recorded at their
  // stage positions; the camera goes away after the first hole of the replay.
  struct TCase {
    const char* name;
    int method;
  } cases[] = {{"band", imImageCircle}, {"click", imImageClickCircle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prg->Flush();
    doc->DeleteAll();
    sim.NoFrame = false;
    sim.Disks = {{12.0, 8.0, 25}, {30.0, 15.0, 35}};
    doc->SetIsRecording(true);
    doc->PrgStartIndex = 0;
    doc->SetInputData(siLEASTCIRCLE);
    doc->SetInputMethod(c.method);
    const float stops[2][2] = {{12.5f, 7.5f}, {29.0f, 15.5f}};
    for (int i = 0; i < 2; ++i) {
      sim.MoveTo(stops[i][0], stops[i][1]);
      if (c.method == imImageCircle) {
        BandOver(sim.Disks[i], 20);
      } else {
        double px = 0, py = 0;
        sim.DiskPixel(sim.Disks[i], stops[i][0], stops[i][1], px, py);
        sim.OnMouseDown(mbLeft, 0, int(px) + 4, int(py) - 3);
      }
    }
    doc->SetIsRecording(false);
    ASSERT_EQ(obj->GetItemNo(), 2);
    ASSERT_EQ(prg->GetItemNo(), 5);

    doc->DeleteAll();
    sim.MoveTo(0, 0);
    doc->StartRun(false);
    // The operator moves the stage to each position the program waits for;
    // once the first hole is measured the camera is unplugged and the
    // holes are gone from under it.
    script->ExpectShowMessage();
    int waited = 0, last = -1;
    for (int ticks = 0; prg->GetIsRun() && ticks < 2000; ++ticks) {
      const int index = prg->GetRunIndex();
      waited = index == last ? waited + 1 : 0;
      last = index;
      TPrgCode* code = index >= 0 && index < prg->GetItemNo() ? prg->GetPrgCode(index) : nullptr;
      if (code && code->GetValue(0) == pcMachinePos && waited == 5)
        sim.MoveTo(float(code->At(3)), float(code->At(4)), float(code->At(5)));
      if (obj->GetItemNo() == 1 && !sim.NoFrame) {
        sim.NoFrame = true;
        sim.Disks.clear();
      }
      doc->TimerRun();
      now += 20;
    }
    EXPECT_FALSE(prg->GetIsRun()) << "the run stopped";
    EXPECT_EQ(obj->GetItemNo(), 1) << "only the hole whose frame came";
    EXPECT_EQ(doc->LastRunError(), "5 " + prg->GetPrgCode(4)->GetName() + ": Error Grab Image !");
    EXPECT_EQ(script->LastCall().Text, doc->LastRunError()) << "one box, naming the step";
    EXPECT_EQ(GetInputPointCount(), 0);
  }
}

}  // namespace
