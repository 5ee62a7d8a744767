// The controller's windows: the angle dialog, the calibration hint and the
// macro list it records into.
#include "app/mapimgdoc.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <string>
#include <vector>

#include "app/autocalib.h"
#include "app/inputdialogs.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "geometry/base/session.h"
#include "geometry/document/program.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/tests/view_fixture.h"
#include "platform/ui/dialogs.h"

namespace {

// Session state and the input dialogs are reached through free functions, so they outlive any one
// test. Both are cleared before and after each test, or an angle or window left by one would turn
// up in the next. The script member exists from before SetUp until after TearDown, so it covers
// both.
class MapImgDocWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    FreeInputDialogs();
  }
  void TearDown() override {
    FreeInputDialogs();
    ResetSession();
  }
  TScriptedDialogsScope script;
};

TEST_F(MapImgDocWidgets, AngleIsKeyedInTheControllersDialog) {
  TMapImgDocVCL doc(nullptr);
  // The answer has to be queued before AngleInput is called: the modal call runs this function
  // with the dialog instead of waiting for a user.
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    // Widgets are looked up by object name, so renaming one in the dialog breaks this test and not
    // the build.
    auto* edit = d->findChild<QLineEdit*>("edtAngle");
    EXPECT_NE(edit, nullptr);
    if (edit) edit->setText("30");
    d->findChild<QPushButton*>("BitBtn1")->click();
    return mrOk;
  });
  EXPECT_TRUE(doc.AngleInput());
  EXPECT_EQ(script->LastCall().Text, "TAngleInputDlg");
  // The dialog takes degrees and GetInputAngle returns radians: 30 * pi / 180 = pi / 6, about
  // 0.5236.
  EXPECT_NEAR(GetInputAngle(), 3.14159265f / 6, 1e-6);
  // No owner is passed here, yet the owner is doc, so the call returns the dialog that AngleInput
  // made earlier.
  EXPECT_EQ(AngleInputDlg(nullptr)->Owner(), &doc) << "made on first use, owned by the controller";
}

TEST_F(MapImgDocWidgets, AutomaticCalibrationShowsItsHintAndKeepsThePreviousTool) {
  TfmtAngel* hint = nullptr;
  {
    TMapImgDocVCL doc(nullptr);
    // One entry is put in first, so that the count of 0 below proves that entering imAutoCorrect
    // empties the list.
    doc.CalibrationPositions().Add(TTabPos());
    int method = -1;
    doc.OnInputMethod = [&](TComponent*, int m) { method = m; };
    // Gives the controller an earlier tool to remember; the next call must keep this one as the
    // previous method.
    doc.SetInputMethod(imZoomIn);
    doc.SetInputMethod(imAutoCorrect);
    EXPECT_EQ(method, imAutoCorrect);
    EXPECT_EQ(doc.GetPreviousInputMethod(), imZoomIn);
    EXPECT_EQ(doc.CalibrationPositions().GetCount(), 0);
    hint = fmtAngel(nullptr);
    EXPECT_EQ(hint->Owner(), &doc);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(hint->isModal());
  }
  // The controller took its hint window with it; the next use makes a new one.
  EXPECT_NE(fmtAngel(nullptr), nullptr);
}

TEST_F(MapImgDocWidgets, RecordedStepsAreListed) {
  TSolidObjVcl obj(nullptr);
  TPrgVcl prg(nullptr);
  TPrgListBox list;
  list.SetPrgVcl(&prg);
  TMapImgDocVCL doc(nullptr);
  doc.SetObjVcl(&obj);
  doc.SetPrgVcl(&prg);
  doc.SetPrgListBox(&list);
  // Recording is switched on before the three calls below, each of which then adds one step to the
  // program and one line to the list.
  doc.SetIsRecording(true);
  doc.SetInputData(siLEASTCIRCLE);
  doc.SetLeastNo(5);
  doc.DeleteAll();
  // The counts are asserted, not just expected, because the loop below indexes both the program
  // and the list up to 2.
  ASSERT_EQ(prg.GetItemNo(), 3);
  ASSERT_EQ(list.count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.item(i)->text().toStdString(), prg.GetPrgCode(i)->GetText());
  EXPECT_EQ(list.GetItemIndex(), 2);
}

TEST_F(MapImgDocWidgets, GridCalibrationRefusesAPictureThatIsNoGridAndKeepsTheTables) {
  constexpr int w = 320, h = 240;
  // A plain picture and a random texture: neither holds a grid to count.
  TBmp24 plain(w, h, 180), texture(w, h, 0);
  // A fixed seed gives the same texture on every run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The grey value
      // comes from bits 16 to 23 because the low bits of such a generator repeat after short
      // periods.
      seed = seed * 1103515245u + 12345u;
      const unsigned char v = static_cast<unsigned char>((seed >> 16) & 0xFF);
      texture.Rows()[y][x] = TRGBPixel(v, v, v);
    }
  // A few dark disks strewn at random: points, but no lattice.
  TBmp24 strewn(w, h, 220);
  const float spots[][3] = {{40, 50, 9}, {180, 30, 7}, {260, 160, 11}, {90, 190, 8}, {150, 120, 10}, {300, 60, 6}};
  for (const auto& s : spots) {
    const TBmp24 one = view_test::DiskPicture(w, h, s[0], s[1], s[2]);
    // The darker pixel wins, so a new disk is laid over the earlier ones without its light
    // surroundings wiping them out.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (one.Rows()[y][x].Red < strewn.Rows()[y][x].Red) strewn.Rows()[y][x] = one.Rows()[y][x];
  }
  struct TCase {
    const char* name;
    const TBmp24* picture;
    bool circles;
  } cases[] = {
      {"strewn disks, dots", &strewn, false},
      {"strewn disks, circles", &strewn, true},
      {"plain, dots", &plain, false},
      {"plain, circles", &plain, true},
      {"texture, dots", &texture, false},
      {"texture, circles", &texture, true},
  };
  // The table, view and controller are built anew for each case, so no calibration or error text
  // carries over. The script is the one thing shared, hence ClearCalls below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImgTabVcl tab(nullptr);
    view_test::TAffineCamera cam;
    cam.H = h;
    // Puts a calibration in force before the count, so that there is something a refused count
    // could damage.
    view_test::Calibrate(tab.GetImgTabs().AddTable(), *c.picture, cam);
    TSolidObjVcl obj(nullptr);
    TImgView view;
    view.SetViewSize(w, h);
    view.SetTabVcl(&tab);
    view.SetObjVcl(&obj);
    TMapImgDocVCL doc(nullptr);
    doc.SetObjVcl(&obj);
    doc.SetIMEAVcl(&view);
    doc.SetImgTabVcl(&tab);
    // Two points that differ in both x and y are mapped: a shift shows at either point, a changed
    // scale in the distance between them.
    float before[4] = {};
    tab.TScrTo2D(10.0f, 20.0f, before[0], before[1]);
    tab.TScrTo2D(300.0f, 200.0f, before[2], before[3]);

    script->ClearCalls();
    // The dialog is answered with a valid unit and OK, so the refusal comes from the picture and
    // not from a cancelled question.
    script->ExpectModal([](QDialog* d) -> TModalResult {
      d->findChild<QLineEdit*>("edtGridUnit")->setText("2");
      return mrOk;
    });
    script->ExpectShowMessage();
    EXPECT_EQ(c.circles ? doc.CorrectVideoCircle() : doc.CorrectVideo(), 0);
    int messages = 0;
    // The call list also holds the modal dialog, so only the ShowMessage entries are counted.
    for (const auto& call : script->Calls()) {
      if (call.Kind != TScriptedDialogs::TCall::ckShowMessage) continue;
      ++messages;
      EXPECT_NE(call.Text, "OK");
    }
    EXPECT_EQ(messages, 1);
    EXPECT_NE(doc.Calibration().LastError().find("unchanged"), std::string::npos) << doc.Calibration().LastError();
    // and the counting's own reason after it
    EXPECT_NE(doc.Calibration().LastError().find('\n'), std::string::npos) << doc.Calibration().LastError();
    float after[4] = {};
    tab.TScrTo2D(10.0f, 20.0f, after[0], after[1]);
    tab.TScrTo2D(300.0f, 200.0f, after[2], after[3]);
    // Exact float comparison is intended: the same input through an untouched table gives the same
    // bits, while a table that was recomputed, even closely, could differ.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << "the calibration in force is kept";
  }
}

TEST_F(MapImgDocWidgets, GridCalibrationOfACircleGridReportsOnlyAfterTheCount) {
  constexpr int w = 320, h = 240;
  // Seven by five disks at a pitch of 40 pixels: centres run from 40 to 280 in x and from 40 to
  // 200 in y, so each disk lies wholly inside the 320 x 240 picture.
  TBmp24 grid(w, h, 230);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 7; ++i) {
      const TBmp24 one = view_test::DiskPicture(w, h, 40.0f + 40 * i, 40.0f + 40 * j, 9);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (one.Rows()[y][x].Red < grid.Rows()[y][x].Red) grid.Rows()[y][x] = one.Rows()[y][x];
    }
  TImgTabVcl tab(nullptr);
  view_test::TAffineCamera cam;
  cam.H = h;
  view_test::Calibrate(tab.GetImgTabs().AddTable(), grid, cam);
  TSolidObjVcl obj(nullptr);
  TImgView view;
  view.SetViewSize(w, h);
  view.SetTabVcl(&tab);
  view.SetObjVcl(&obj);
  TMapImgDocVCL doc(nullptr);
  doc.SetObjVcl(&obj);
  doc.SetIMEAVcl(&view);
  doc.SetImgTabVcl(&tab);
  script->ExpectModal([](QDialog* d) -> TModalResult {
    d->findChild<QLineEdit*>("edtGridUnit")->setText("2");
    return mrOk;
  });
  script->ExpectShowMessage();
  EXPECT_EQ(doc.CorrectVideoCircle(), 1) << doc.Calibration().LastError();
  EXPECT_EQ(script->LastCall().Text, "OK") << "the count's answer, shown once it has returned";
  // The grid's pitch is the cell size now.
  float ax = 0, ay = 0, bx = 0, by = 0;
  // Two neighbouring centres, 40 pixels apart, must now be 2 units apart, or 0.05 per pixel. The
  // distance is taken with hypot, so the direction of the world axes does not matter.
  tab.TScrTo2D(40.0f, 40.0f, ax, ay);
  tab.TScrTo2D(80.0f, 40.0f, bx, by);
  EXPECT_NEAR(std::hypot(bx - ax, by - ay), 2.0, 0.05);
}

// A count always answers once: "OK" when it counted, the reason when it
// refused (a line grid rotated by 4 degrees used to fail without a word).
TEST_F(MapImgDocWidgets, GridCountOfARotatedLineGridAnswersOnce) {
  constexpr int w = 320, h = 240;
  TBmp24 grid(w, h, 230);
  const double a = 4 * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Turns the pixel into the grid's own axes about the picture centre (160, 120), where the
      // lines lie at multiples of 30.
      const double u = c * (x - w / 2.0) + s * (y - h / 2.0), v = -s * (x - w / 2.0) + c * (y - h / 2.0);
      // std::remainder measures from the nearest multiple, giving -15 to 15, so its absolute value
      // is the distance to the nearest line. For u = 59 it is -1, so du = 1 and the pixel is dark;
      // lines come out about 3 pixels wide.
      const double du = std::fabs(std::remainder(u, 30.0)), dv = std::fabs(std::remainder(v, 30.0));
      if (du < 1.5 || dv < 1.5) grid.Rows()[y][x] = TRGBPixel(20, 20, 20);
    }
  for (const bool circles : {false, true}) {
    SCOPED_TRACE(circles ? "circles" : "dots");
    TImgTabVcl tab(nullptr);
    view_test::TAffineCamera cam;
    cam.H = h;
    view_test::Calibrate(tab.GetImgTabs().AddTable(), grid, cam);
    TSolidObjVcl obj(nullptr);
    TImgView view;
    view.SetViewSize(w, h);
    view.SetTabVcl(&tab);
    view.SetObjVcl(&obj);
    TMapImgDocVCL doc(nullptr);
    doc.SetObjVcl(&obj);
    doc.SetIMEAVcl(&view);
    doc.SetImgTabVcl(&tab);
    float before[2] = {}, after[2] = {};
    tab.TScrTo2D(300.0f, 200.0f, before[0], before[1]);
    script->ClearCalls();
    script->ExpectModal([](QDialog* d) -> TModalResult {
      d->findChild<QLineEdit*>("edtGridUnit")->setText("2");
      return mrOk;
    });
    script->ExpectShowMessage();
    const int result = circles ? doc.CorrectVideoCircle() : doc.CorrectVideo();
    std::vector<std::string> messages;
    for (const auto& call : script->Calls())
      if (call.Kind == TScriptedDialogs::TCall::ckShowMessage) messages.push_back(call.Text);
    ASSERT_EQ(messages.size(), 1u);
    tab.TScrTo2D(300.0f, 200.0f, after[0], after[1]);
    // Either outcome is accepted. What must hold is that the return value, the message and the
    // tables agree: a refusal may not say "OK" or move the mapped point.
    if (result) {
      EXPECT_EQ(messages[0], "OK");
    } else {
      EXPECT_NE(messages[0], "OK");
      EXPECT_EQ(after[0], before[0]);
      EXPECT_EQ(after[1], before[1]);
    }
  }
}

}  // namespace
