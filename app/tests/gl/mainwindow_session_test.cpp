// The main window as the program starts it (StartMainWindow, the function
// main runs) on the sample plate beside the program, driven through its
// menus, buttons, mouse and keys. The screenshots go to the build tree's
// artefacts folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/datatool.h"
#include "app/datatool_actions.h"
#include "app/defaultini.h"
#include "app/languagevcl.h"
#include "app/led.h"
#include "app/logo.h"
#include "app/mapimgdoc.h"
#include "app/objtree.h"
#include "app/opengl3d.h"
#include "app/startup.h"
#include "geometry/base/session.h"
#include "geometry/base/solid.h"
#include "geometry/features/scircle.h"
#include "geometry/features/sline.h"
#include "geometry/document/solidobj.h"
#include "geometry/input/pointqueue.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgvcl.h"
#include "platform/office/automation.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "readout/machinekinds.h"
#include "readout/machinexyz.h"
#include "readout/tests/ptypeer.h"
#include "app/passwddlg.h"
#include "spc/vcl/prgspcvcl.h"
#include "spc/vcl/spcgrids.h"

namespace {

const std::string kBin = std::string(MESKORA_BINARY_DIR) + "/app/";

std::string Artefact(const std::string& name) {
  const std::string dir = std::string(MESKORA_BINARY_DIR) + "/artefacts/";
  QDir().mkpath(QString::fromStdString(dir));
  return dir + name;
}

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  do QApplication::processEvents(QEventLoop::AllEvents, 5);
  while (t.elapsed() < ms);
}

bool PumpUntil(const std::function<bool()>& cond, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The screen as the operator sees it (ImageMagick's import of the root
// window); the window's own picture where import is missing.
std::string Shoot(const std::string& name, QWidget* w) {
  const std::string png = Artefact(name);
  QFile::remove(QString::fromStdString(png));
  Pump(100);
  if (QProcess::execute("import", {"-window", "root", QString::fromStdString(png)}) != 0 && w)
    w->grab().save(QString::fromStdString(png));
  return png;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, mods);
  QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  Mouse(w, QEvent::MouseButtonPress, at, button, button);
  Mouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  Pump(20);
}

// The sample picture's pixel (px, py) in the table's world: 0.05 mm a
// pixel, (400, 300) at the origin, y up.
TPoint2D World(double px, double py) { return TPoint2D(float((px - 400) * 0.05), float((300 - py) * 0.05)); }

class MainWindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();  // the start resets it again, as main does
    Ini = DefaultIniFileName();
    Stem = Ini.substr(0, Ini.size() - 4);
    Clean();
    // The settings of a first start beside the program: the shipped
    // default desktop on the sample plate.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kBin + "meskora.INI"), QString::fromStdString(Ini)));
  }
  void TearDown() override {
    if (W) Quit();
    Clean();
    ResetSession();
  }
  void Clean() {
    for (const char* ext : {".INI", ".mea", ".aut"}) QFile::remove(QString::fromStdString(Stem + ext));
  }
  void AppendIni(const std::string& text) { std::ofstream(Ini, std::ios::app) << text; }

  // The program's start, until the first idle has restored the desktop.
  void Start() {
    W = StartMainWindow("Meskora 2.5D");
    ASSERT_TRUE(PumpUntil([&] { return W->DesktopLoaded && W->FirstIdleDone && W->isVisible(); }));
    Pump(200);
  }
  void Quit() {
    script->ExpectMessageBox(IDYES);
    EXPECT_TRUE(W->close());
    W.reset();
  }
  QAction* Act(const char* name) {
    QAction* a = W->Action(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  QPoint Screen(const TPoint2D& p) {
    const TPoint s = W->ImageMea->T2DToScr(p);
    return QPoint(s.x, s.y);
  }
  // A rectangle dragged from one picture pixel to another with the tool of
  // action tool, then the run: the feature it finds.
  TSolid* MeasureByDrag(const char* tool, QPointF fromPx, QPointF toPx) {
    Act(tool)->trigger();
    const int before = W->SolidObjVcl1()->GetItemNo();
    const QPoint from = Screen(World(fromPx.x(), fromPx.y())), to = Screen(World(toPx.x(), toPx.y()));
    TImgVcl* view = W->ImageMea;
    EXPECT_TRUE(view->rect().contains(from) && view->rect().contains(to)) << tool;
    Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k) Mouse(view, QEvent::MouseMove, from + (to - from) * k / 4, Qt::NoButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    Pump(50);
    Act("actImgRunTest")->trigger();
    Pump(50);
    if (W->SolidObjVcl1()->GetItemNo() != before + 1) return nullptr;
    return W->SolidObjVcl1()->GetObj()->GetItem(before);
  }
  TSolid* BigBore() { return MeasureByDrag("InpCircle", {386, 216}, {554, 384}); }
  TSolid* SmallBore() { return MeasureByDrag("InpCircle", {146, 136}, {254, 244}); }
  // The plate's left edge, x = 90 pixels, between the two small bores.
  TSolid* LeftEdge() { return MeasureByDrag("actInpLeastLine", {70, 250}, {110, 350}); }

  // A right click on a feature's drawn outline in the measuring view.
  void RightClickAt(const TPoint2D& world) { Click(W->ImageMea, Screen(world), Qt::RightButton); }
  std::string Counter() const { return W->edtDlgNo->text().toStdString(); }

  std::string Ini, Stem;
  TScriptedDialogsScope script;
  std::unique_ptr<TDataToolDlg> W;
};

// The program's start: the splash stands while the window is built, and the
// language chosen in the menu before the last quit is the one it starts in.
TEST_F(MainWindowSession, StartsBehindTheSplashInTheLanguageChosenLastTime) {
  bool splashSeen = false;
  std::string splashShot;
  QElapsedTimer t;
  t.start();
  QTimer::singleShot(500, [&] {
    splashSeen = HeadDlg && HeadDlg->isVisible() && HeadDlg->HasPicture();
    splashShot = Shoot("session_splash.png", HeadDlg);
  });
  Start();
  EXPECT_TRUE(splashSeen) << "no splash half a second into the start";
  EXPECT_GE(t.elapsed(), 1500);
  EXPECT_EQ(HeadDlg, nullptr) << "gone once the window stands";
  EXPECT_TRUE(W->isMaximized());
  EXPECT_EQ(GetStringLanguage(), "zh-TW");

  // English (US) from the menu "語言", then quit and start again.
  QAction* english = W->menuBar()->findChild<QAction*>("mnuLanguage1");
  ASSERT_NE(english, nullptr);
  english->trigger();
  ASSERT_EQ(GetStringLanguage(), "en-US");
  Quit();
  SetStringLanguage("zh-TW");  // what a fresh process has before it reads the choice
  Start();
  EXPECT_EQ(GetStringLanguage(), "en-US");
  EXPECT_EQ(W->LanguageVcl1()->GetLanguage(), lgENU);
  EXPECT_EQ(W->menuBar()->findChild<QMenu*>("mnuSetup")->title(), "Setup");
  Shoot("session_restart_english.png", W.get());

  // Every label of the tool pages fits its button in English.
  auto* pages = W->panTool->findChild<QTabWidget*>("panToolPages");
  ASSERT_NE(pages, nullptr);
  for (int p = 0; p < pages->count(); ++p) {
    pages->setCurrentIndex(p);
    Pump(50);
    QWidget* page = pages->widget(p);
    for (QToolButton* b : page->findChildren<QToolButton*>()) {
      if (!b->isVisible()) continue;
      const std::string what = b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"";
      // Each line of the label within the button and, as the button shows
      // it, within the page.
      const QRect onPage(b->mapTo(page, QPoint(0, 0)), b->size());
      const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
      for (const QString& line : b->text().split('\n')) {
        const int need = b->fontMetrics().horizontalAdvance(line) + icon;
        EXPECT_LE(need, b->width() - 4) << what;
        EXPECT_LE(onPage.center().x() + need / 2, page->width()) << what;
        EXPECT_GE(onPage.center().x() - need / 2, 0) << what;
      }
    }
    Shoot("session_english_tools_" + std::to_string(p) + ".png", W.get());
  }
  pages->setCurrentIndex(0);

  // Back to Traditional Chinese, recorded for the next test's start.
  W->menuBar()->findChild<QAction*>("mnuLanguage0")->trigger();
  EXPECT_EQ(GetStringLanguage(), "zh-TW");
}

// Measured features are picked in the picture: a right click on one takes
// it into the feature memory of the chosen construction, and the counter
// shows it.
TEST_F(MainWindowSession, ARightClickOnAMeasuredFeatureCountsItForAConstruction) {
  Start();
  TSolid* circle = BigBore();
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(double(circle->GetValue(0)), 3.5, 0.01);
  TSolid* line = LeftEdge();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(W->SolidObjVcl1()->GetItemNo(), 2);

  // "線圓距": the line-to-circle distance from two picked features.
  W->Button("spdLinCir1")->click();
  Pump(20);
  const std::string before = Counter();
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  RightClickAt(TPoint2D(3.5f + 3.5f, 0));  // on the bore's outline
  EXPECT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_NE(Counter(), before) << "the picked circle is counted";
  EXPECT_EQ(Counter().substr(Counter().find(':')), ":1");
  // A cancel takes the pick back.
  while (GetSolidMemoryCount() > 0 || GetInputPointCount() > 0) Act("actCancelInput")->trigger();
  EXPECT_EQ(Counter().substr(Counter().find(':')), ":0");
  RightClickAt(TPoint2D(3.5f + 3.5f, 0));
  EXPECT_EQ(GetSolidMemoryCount(), 1);
  RightClickAt(World(90, 300));  // on the edge: the second input, the distance is built
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(Counter().substr(Counter().find(':')), ":0");
  ASSERT_EQ(W->SolidObjVcl1()->GetItemNo(), 3);
  EXPECT_EQ(W->SolidObjVcl1()->GetObj()->GetItem(2)->GetType(), siLINCIR1);
  Shoot("session_picked_features.png", W.get());
  // A click where nothing is drawn picks nothing.
  RightClickAt(World(300, 450));
  EXPECT_EQ(GetSolidMemoryCount(), 0);
}

// Constructions from features picked in the picture, by a right click or
// with the recall tool and Shift. The fitted features' measured points lie
// all along their outlines; a pick there takes the feature when the chosen
// construction is built from features of its kind, and the measured point
// when it is built from points.
TEST_F(MainWindowSession, ConstructionsFromFeaturesPickedInThePicture) {
  Start();
  TSolid* big = BigBore();
  TSolid* small = SmallBore();
  TSolid* edge = LeftEdge();
  ASSERT_TRUE(big && small && edge);
  TSolidObj* doc = W->SolidObjVcl1()->GetObj();
  // Once the line-circle distances are drawn, their feet lie on the edge at
  // y = 0 and a pick there means the foot; edgeLow lies clear of them.
  const TPoint2D edgeAt = World(90, 300), edgeLow = World(90, 330), bigRight(7.0f, 0), bigLeft(0.0f, 0), bigCentre(3.5f, 0),
                 bigTop(3.5f, 3.5f), smallTop(-10.0f, 7.75f);
  struct Case {
    const char* name;
    const char* button;
    bool recallTool;  // Shift-click with "呼出", else a right click
    bool redraw;      // the whole picture drawn again first ("預覽全部")
    std::vector<TPoint2D> picks;
    std::vector<TSolid*> recalled;  // the feature each pick means; null: a measured point
    int type;
    int value;
    double expected;  // mm
  };
  const Case cases[] = {
      // The edge between pixels 89 and 90, x = -15.525 mm; the big bore
      // 3.525 mm about (3.5, 0): its sides 15.5 and 22.55 mm from the edge.
      {"line_circle", "spdLinCir1", false, false, {edgeAt, bigRight}, {edge, big}, siLINCIR1, 7, 19.025 - 3.525},
      {"circle_line", "spdLinCir1", false, false, {bigRight, edgeAt}, {big, edge}, siLINCIR1, 6, 19.025 + 3.525},
      // The bores' centres 14.577 mm apart.
      {"circle_circle", "spdCirCirL", false, false, {bigTop, smallTop}, {big, small}, siCIRCIRL, 3, 14.577},
      // Drawn again in order, the constructions lie over the bores with their
      // own copies of them: a pick there means the bore all the same.
      {"over_constructions", "spdLinCir1", false, true, {edgeLow, bigTop}, {edge, big}, siLINCIR1, 7, 19.025 - 3.525},
      // A pick at a bore's centre means the bore.
      {"centre_circle", "spdCirCirL", false, false, {bigCentre, smallTop}, {big, small}, siCIRCIRL, 3, 14.577},
      {"recall_tool", "spdLinCir1", true, false, {bigRight, edgeLow}, {big, edge}, siLINCIR1, 6, 19.025 + 3.525},
      // A construction from points takes the measured points under the picks:
      // the bore's diameter across.
      {"points", "spdMidPP", false, false, {bigRight, bigLeft}, {nullptr, nullptr}, siMIDPP, 3, 2 * 3.525},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W->Button(c.button)->click();
    if (c.recallTool) W->Button("spdPastRead")->click();
    if (c.redraw) Act("DspZoomAll")->trigger();
    Pump(20);
    const int before = W->SolidObjVcl1()->GetItemNo();
    auto pick = [&](const TPoint2D& at) {
      if (!c.recallTool) return RightClickAt(at);
      const QPoint p = Screen(at);
      Mouse(W->ImageMea, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
      Mouse(W->ImageMea, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
      Pump(20);
    };
    for (size_t k = 0; k + 1 < c.picks.size(); ++k) {
      pick(c.picks[k]);
      ASSERT_EQ(GetSolidMemoryCount(), int(k) + 1) << Counter();
      TSolid* got = SolidMemory.GetItems()[k];
      EXPECT_NE(got->State, 0) << "the pick selects what it recalls";
      if (const TSolid* want = c.recalled[k]) {
        // The document's feature, or a construction's copy of it.
        const bool line = dynamic_cast<const TSLine*>(want);
        EXPECT_TRUE(line ? dynamic_cast<TSLine*>(got) != nullptr : dynamic_cast<TSLeastCircle*>(got) != nullptr)
            << "the picked feature itself, type " << got->GetType();
        EXPECT_EQ(got->GetValue(0), const_cast<TSolid*>(want)->GetValue(0));
        EXPECT_EQ(got->GetValue(1), const_cast<TSolid*>(want)->GetValue(1));
        EXPECT_EQ(GetInputPointCount(), 0) << "no measured point queued: " << Counter();
      } else {
        EXPECT_EQ(got->GetType(), siPOINT);
        EXPECT_GT(doc->FindElement(got), 0xFFFF) << "a part of a feature";
        EXPECT_EQ(GetInputPointCount(), int(k) + 1) << "its coordinates queued";
      }
      EXPECT_EQ(W->SolidObjVcl1()->GetItemNo(), before) << "nothing built yet";
    }
    pick(c.picks.back());
    ASSERT_EQ(W->SolidObjVcl1()->GetItemNo(), before + 1) << "built from the picks; " << Counter();
    TSolid* built = doc->GetItem(before);
    EXPECT_EQ(built->GetType(), c.type);
    EXPECT_NEAR(double(built->GetValue(c.value)), c.expected, 0.02);
    EXPECT_EQ(W->ObjTree1->topLevelItemCount(), before + 1) << "the results tree shows it";
    EXPECT_EQ(GetSolidMemoryCount(), 0);
    EXPECT_EQ(Counter().substr(0, 2), "0/");
    EXPECT_EQ(Counter().substr(Counter().find(':')), ":0");
    W->PageControlRight->setCurrentWidget(W->tabResult);  // the results tree in the shot
    Shoot(std::string("pick_") + c.name + ".png", W.get());
  }
}

// What the first start shows: millimetres, the readout's decimals, the
// buttons' pictures, the tree's icons, the SPC page's panes, a white 3D view.
TEST_F(MainWindowSession, TheFirstStartShowsOneUnitOneDecimalCountAndItsPictures) {
  Start();
  EXPECT_EQ(W->Doc()->GetLengthUnit(), unMM);
  EXPECT_EQ(DefaultLengthUnit, unMM);
  // The readout's stored digits (4) are the values' decimals from the start.
  TSolid* circle = BigBore();
  ASSERT_NE(circle, nullptr);
  QTreeWidgetItem* top = W->ObjTree1->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  ASSERT_GT(top->childCount(), 0);
  const QRegularExpression fourDecimals(R"(\d\.\d{4}(\D|$))");
  const QString valueText = top->child(0)->text(0);
  EXPECT_TRUE(fourDecimals.match(valueText).hasMatch()) << valueText.toStdString();

  // The tree shows the type icon and, for a value bound to SPC, the SPC mark.
  EXPECT_FALSE(top->icon(0).isNull());
  EXPECT_FALSE(top->child(0)->icon(0).isNull());
  W->ObjTree1->setCurrentItem(top->child(0));
  script->ExpectMessageBox(IDYES);  // the period: one feature
  script->ExpectModal(mrOk);
  emit W->ObjTree1->itemDoubleClicked(top->child(0), 0);
  Pump(50);
  top = W->ObjTree1->topLevelItem(0);
  EXPECT_EQ(TObjTree::ImageIndexOf(top->child(0)), W->ObjTree1->SpcImageIndex);
  EXPECT_NE(top->child(0)->icon(0).pixmap(16).toImage(), top->child(1)->icon(0).pixmap(16).toImage());

  // The background switch shows the controller's state from the start.
  EXPECT_EQ(W->Button("spdBackground")->isChecked(), W->Doc()->GetIsBackImage());

  // The unit and threshold buttons show pictures, not numbers after their captions.
  for (const char* n : {"spdMMInch", "spdAutoThreshold"}) {
    QToolButton* b = W->Button(n);
    EXPECT_FALSE(b->icon().isNull()) << n;
    EXPECT_FALSE(b->text().contains(QRegularExpression(R"(\d$)"))) << n << ": " << b->text().toStdString();
  }
  const QImage mm = W->Button("spdMMInch")->icon().pixmap(16).toImage();
  W->Button("spdMMInch")->click();
  EXPECT_NE(W->Doc()->GetLengthUnit(), unMM);
  EXPECT_NE(W->Button("spdMMInch")->icon().pixmap(16).toImage(), mm);
  while (W->Doc()->GetLengthUnit() != unMM) W->Button("spdMMInch")->click();
  const QImage none = W->Button("spdAutoThreshold")->icon().pixmap(16).toImage();
  W->Button("spdAutoThreshold")->click();
  EXPECT_NE(W->Button("spdAutoThreshold")->icon().pixmap(16).toImage(), none);

  // A value that rounds to zero shows no sign.
  W->ShowCursorPosition(-0.00004, 0.00004);
  EXPECT_EQ(W->edtX->text(), "0.0000");
  EXPECT_EQ(W->edtY->text(), "0.0000");

  // The SPC page: the grids under their titles, the chart with a height.
  W->PageControlLeft->setCurrentWidget(W->tabSpc);
  Pump(100);
  auto* grids = W->tabSpc->findChild<QTabWidget*>("SpcGrids");
  ASSERT_NE(grids, nullptr);
  for (int i = 0; i < grids->count(); ++i) {
    EXPECT_EQ(grids->tabText(i).toStdString(), LoadStr(14457 + i));
    EXPECT_NE(grids->tabText(i), grids->widget(i)->objectName());
  }
  auto* split = W->tabSpc->findChild<QSplitter*>("SpcSplitter");
  ASSERT_NE(split, nullptr);
  EXPECT_GE(split->sizes().at(1), 150) << "the chart pane";
  Shoot("session_spc_page.png", W.get());

  // The 3D view on a white ground.
  W->PageControlLeft->setCurrentWidget(W->Tab3D);
  ASSERT_TRUE(PumpUntil([&] { return W->OpenGLObj1 != nullptr; }));
  Pump(200);
  const QImage gl = W->OpenGLObj1->grabFramebuffer();
  ASSERT_FALSE(gl.isNull());
  EXPECT_EQ(gl.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  Shoot("session_3d.png", W.get());
  W->PageControlLeft->setCurrentWidget(W->tabMea);

  // The object file's save dialog opens in a folder, with no file name made
  // up from a folder that is not there.
  script->ExpectFileDialogCancel();
  Act("ObjSave")->trigger();
  ASSERT_FALSE(script->Calls().empty());
  const TFileDialogRequest& req = script->LastCall().File;
  EXPECT_TRUE(QFileInfo(QString::fromStdString(req.InitialDir)).isDir()) << req.InitialDir;
  EXPECT_TRUE(req.FileName.empty());
}

// The values print with as many decimals as the readout's stored digits,
// from the first idle on.
TEST_F(MainWindowSession, ValuesTakeTheReadoutsStoredDigits) {
  struct TCase {
    const char* section;
    int digits;
  };
  const TCase cases[] = {{"", 4}, {"[MachineXYZ]\nFloatDigNo=2\n", 2}, {"[MachineXYZ]\nFloatDigNo=6\n", 6}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.digits);
    TearDown();
    SetUp();
    AppendIni(c.section);
    Start();
    EXPECT_EQ(W->MachineXYZ1()->DigNo(), c.digits);
    ASSERT_NE(BigBore(), nullptr);
    const QString text = W->ObjTree1->topLevelItem(0)->child(0)->text(0);
    const QRegularExpression exact(QString(R"(\d\.\d{%1}(\D|$))").arg(c.digits));
    EXPECT_TRUE(exact.match(text).hasMatch()) << text.toStdString();
  }
}

// The readout named in the settings comes up with the window and lights
// the lamp; the readout's report of a lost link puts it out.
TEST_F(MainWindowSession, TheLampFollowsTheReadoutsLink) {
  TPtyPeer peer;
  peer.MapTo(0);
  AppendIni("[MachineXYZ]\nMachineKind=" + std::to_string(int(P300)) + "\nEnabled=1\n");
  Start();
  TMachineXYZ* m = W->MachineXYZ1();
  ASSERT_TRUE(m->Enabled());
  EXPECT_TRUE(W->spdMachineConnect->GetLightOn());
  ASSERT_TRUE(m->OnConnected);
  m->OnConnected(m, false);  // what the readout raises when its device goes away
  EXPECT_FALSE(W->spdMachineConnect->GetLightOn());
  Shoot("session_lamp_out.png", W.get());
  m->OnConnected(m, true);
  EXPECT_TRUE(W->spdMachineConnect->GetLightOn());
  EXPECT_EQ(W->spdMachineConnect->GetColor(), clBlue);
  // Switched off from the lamp: out, and the axis labels red.
  Click(W->spdMachineConnect, QPoint(5, 5));
  EXPECT_FALSE(m->Enabled());
  EXPECT_FALSE(W->spdMachineConnect->GetLightOn());
  EXPECT_TRUE(W->StaticText1->styleSheet().contains("#ff0000"));
}

// After a password change the focus is on OK: Enter goes on, and does not
// open the change dialog again.
TEST_F(MainWindowSession, AfterAPasswordChangeEnterConfirms) {
  Start();
  QWidget* focus = nullptr;
  QPushButton* ok = nullptr;
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    auto* dlg = static_cast<TDlgPasswd*>(d);
    dlg->edtPasswd->setText("gulmand");
    ok = dlg->btnOK;
    dlg->btnChangePasswd->click();
    focus = dlg->focusWidget();
    return mrCancel;
  });
  script->ExpectModal([](QDialog* d) -> TModalResult {
    static_cast<TDlgOldPasswd*>(d)->edtOldPasswd->setText("gulmand");
    return mrOk;
  });
  for (int i = 0; i < 2; ++i)
    script->ExpectModal([](QDialog* d) -> TModalResult {
      static_cast<TDlgNewPasswd*>(d)->edtNewPasswd->setText("Other7");
      return mrOk;
    });
  script->ExpectShowMessage();
  Act("SetupMachine")->trigger();  // locked: asks for the password first
  EXPECT_TRUE(script->AllAnswersUsed());
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(focus, ok);
}

// An operator's day on the sample plate, through the window's buttons, menus
// and mouse: features measured in the picture, features picked in the
// picture and in the results tree, save and reopen, the printed report as
// PDF, the office and DXF exports, an SPC binding, a language switch and a
// restart. Each step leaves a screenshot.
TEST_F(MainWindowSession, AnOperatorsDayOnTheSamplePlate) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const std::string dir = work.path().toStdString() + "/";
  Start();
  // The start resets the session, the office stand-in's settings with it.
  OfficeSettings().OutputDir = dir + "reports";
  OfficeSettings().OpenWithDesktop = false;  // no office program on the test machine
  Shoot("day_01_first_start.png", W.get());

  // Two bores and an edge, each dragged round in the picture and run.
  TSolid* big = BigBore();
  ASSERT_NE(big, nullptr);
  EXPECT_NEAR(double(big->GetValue(0)), 3.5, 0.01);
  EXPECT_NEAR(double(big->GetValue(4)), 3.525, 0.01);
  TSolid* small = SmallBore();
  ASSERT_NE(small, nullptr);
  EXPECT_NEAR(double(small->GetValue(0)), -10.0, 0.02);
  EXPECT_NEAR(double(small->GetValue(1)), 5.5, 0.02);
  TSolid* edge = LeftEdge();
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(W->ObjTree1->topLevelItemCount(), 3);
  Shoot("day_02_measured.png", W.get());

  // A distance picked in the picture: "兩圓圓心距" with both bores picked
  // by a right click; the first pick is counted, the second builds it.
  W->Button("spdCirCirL")->click();
  RightClickAt(TPoint2D(3.5f, 3.5f));
  EXPECT_EQ(GetSolidMemoryCount(), 1) << Counter();
  RightClickAt(TPoint2D(-10.0f, 5.5f + 2.25f));
  EXPECT_EQ(GetSolidMemoryCount(), 0) << Counter();
  ASSERT_EQ(W->SolidObjVcl1()->GetItemNo(), 4) << "centre distance picked in the picture";
  EXPECT_EQ(W->SolidObjVcl1()->GetObj()->GetItem(3)->GetType(), siCIRCIRL);
  Shoot("day_03_picked_in_picture.png", W.get());

  // Constructions from features picked in the results tree (a right click
  // recalls the selected one): the centre distance of the two bores, the
  // line-to-circle distance of the edge and the big bore.
  auto pickInTree = [&](int feature) {
    QTreeWidgetItem* node = W->ObjTree1->topLevelItem(feature);
    ASSERT_NE(node, nullptr);
    W->ObjTree1->setCurrentItem(node);
    const QRect r = W->ObjTree1->visualItemRect(node);
    emit W->ObjTree1->customContextMenuRequested(r.center());
    Pump(20);
  };
  W->Button("spdCirCirL")->click();
  pickInTree(0);
  pickInTree(1);
  ASSERT_EQ(W->SolidObjVcl1()->GetItemNo(), 5) << "centre distance";
  TSolid* centres = W->SolidObjVcl1()->GetObj()->GetItem(4);
  EXPECT_EQ(centres->GetType(), siCIRCIRL);
  W->Button("spdLinCir1")->click();
  pickInTree(2);
  pickInTree(0);
  ASSERT_EQ(W->SolidObjVcl1()->GetItemNo(), 6) << "line-circle distance";
  EXPECT_EQ(W->SolidObjVcl1()->GetObj()->GetItem(5)->GetType(), siLINCIR1);
  Shoot("day_04_constructions.png", W.get());

  // Save, clear, reopen: the same features.
  const int count = W->SolidObjVcl1()->GetItemNo();
  script->ExpectFileDialog(dir + "plate.mea");
  Act("ObjSave")->trigger();
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "plate.mea")));
  script->ExpectMessageBox(IDYES);
  Act("ObjClear")->trigger();
  EXPECT_EQ(W->SolidObjVcl1()->GetItemNo(), 0);
  EXPECT_EQ(W->ObjTree1->topLevelItemCount(), 0);
  script->ExpectFileDialog(dir + "plate.mea");
  Act("ObjOpen")->trigger();
  ASSERT_EQ(W->SolidObjVcl1()->GetItemNo(), count);
  EXPECT_EQ(W->ObjTree1->topLevelItemCount(), count);
  EXPECT_NEAR(double(W->SolidObjVcl1()->GetObj()->GetItem(0)->GetValue(0)), 3.5, 0.01);
  Shoot("day_05_reopened.png", W.get());

  // The printed report into a PDF.
  const std::string pdf = dir + "report.pdf";
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    QPrinter* printer = static_cast<QPrintDialog*>(d)->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    return mrOk;
  });
  Act("spdPrintClick")->trigger();
  ASSERT_TRUE(QFileInfo(QString::fromStdString(pdf)).size() > 0);
  // Its first page as a picture, kept with the screenshots.
  const std::string pagePng = Artefact("day_06_report_page");
  if (QProcess::execute("pdftoppm", {"-png", "-r", "40", "-f", "1", "-l", "1", QString::fromStdString(pdf),
                                     QString::fromStdString(pagePng)}) == 0) {
    QDir pages(QString::fromStdString(std::string(MESKORA_BINARY_DIR) + "/artefacts"));
    EXPECT_FALSE(pages.entryList({"day_06_report_page*.png"}).isEmpty());
  }

  // Word, Excel and DXF.
  script->ExpectModal(mrOk);
  Act("TranWord")->trigger();
  script->ExpectModal(mrOk);
  Act("TranExcel")->trigger();
  Pump(300);  // the stand-in writes its files once the calls are done
  const QDir reports(QString::fromStdString(dir + "reports"));
  EXPECT_FALSE(reports.entryList({"*.docx"}).isEmpty());
  EXPECT_FALSE(reports.entryList({"*.xlsx"}).isEmpty());
  script->ExpectFileDialog(dir + "plate.dxf");
  Act("TranDxf")->trigger();
  QFile dxf(QString::fromStdString(dir + "plate.dxf"));
  ASSERT_TRUE(dxf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(dxf.readAll().contains("CIRCLE"));

  // A value bound to SPC: its mark in the tree, its characteristic in the
  // SPC page, and the next measurement of the plate adds a sample.
  QTreeWidgetItem* radius = W->ObjTree1->topLevelItem(0)->child(0);
  W->ObjTree1->setCurrentItem(radius);
  script->ExpectMessageBox(IDYES);  // the period: the features on the plate
  script->ExpectModal(mrOk);
  emit W->ObjTree1->itemDoubleClicked(radius, 0);
  Pump(50);
  EXPECT_EQ(TObjTree::ImageIndexOf(W->ObjTree1->topLevelItem(0)->child(0)), W->ObjTree1->SpcImageIndex);
  EXPECT_EQ(W->PrgSpcVcl1()->GetSpcPrg()->GetCount(), 1);
  W->PageControlLeft->setCurrentWidget(W->tabSpc);
  Pump(100);
  EXPECT_GE(W->SpcFeatureVcl1->rowCount(), 2);
  Shoot("day_07_spc.png", W.get());
  W->PageControlLeft->setCurrentWidget(W->tabMea);

  // English, quit, start again: English.
  W->menuBar()->findChild<QAction*>("mnuLanguage1")->trigger();
  ASSERT_EQ(GetStringLanguage(), "en-US");
  Shoot("day_08_english.png", W.get());
  Quit();
  SetStringLanguage("zh-TW");
  Start();
  EXPECT_EQ(GetStringLanguage(), "en-US");
  EXPECT_EQ(W->Action("ObjOpen")->text().toStdString(), LoadStr(14100));
  Shoot("day_09_restarted.png", W.get());
  W->menuBar()->findChild<QAction*>("mnuLanguage0")->trigger();
  OfficeSettings() = TOfficeSettings();
}

}  // namespace
