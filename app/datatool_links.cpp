/*
 * Ties the window's components together with pointers, adapters and callbacks, so that they need
 * not know each other. LinkSpcViews joins the statistics views to their component; Link hands the
 * measuring controller its views and adapters and installs handlers that pass events to the status
 * display, the commands or the controller. The handlers capture this object and reach the
 * components through P, so both must be alive while an event can arrive. Unlink empties the
 * readout, SPC and table callbacks.
 */
#include "app/datatool_links.h"

#include <QAction>
#include <QEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "app/datatool_actions.h"
#include "app/datatool_parts.h"
#include "app/datatool_status.h"
#include "app/mapimgdoc.h"
#include "app/objtree.h"
#include "app/objtreelink.h"
#include "app/opengl3d.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "app/videolink.h"
#include "geometry/base/solid.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "platform/strings/strings.h"
#include "readout/machinexyz.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/spcgrids.h"
#include "video/overlay.h"
#include "video/videovcl.h"

namespace {

// Runs a function after every event of one type (the event goes on).
class TEventHook : public QObject {
 public:
  // The parent owns the hook and deletes it with itself, so the caller keeps no pointer.
  TEventHook(QObject* parent, QEvent::Type type, std::function<void()> run)
      : QObject(parent), FType(type), FRun(std::move(run)) {}

 protected:
  // Qt calls a filter before the watched object handles the event, so FRun must not count on the
  // widget's own reaction having happened.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == FType) FRun();
    return QObject::eventFilter(o, e);
  }

 private:
  QEvent::Type FType;
  std::function<void()> FRun;
};

}  // namespace

TDataToolLinks::TDataToolLinks(TDataToolParts& parts, TDataToolCommands& commands, TDataToolStatus& status)
    : P(parts), C(commands), S(status) {}

// Defaulted here and not in the header, because deleting the adapters needs their complete types.
TDataToolLinks::~TDataToolLinks() = default;

void TDataToolLinks::LinkSpcViews() {
  TPrgSpcVcl* spc = P.PrgSpcVcl1();
  spc->SetObjVcl(P.SolidObjVcl1());
  P.ObjTree1->SetSpcVcl(spc);
  P.SpcFeatureVcl1->SetSpcVcl(spc);
  P.SpcChart->SetPrgSpcVcl(spc);
  P.SpcChart->SetFig(5);  // X-R
  P.SpcData->SetPrgSpcVcl(spc);
  P.SpcDataAllHor->SetPrgSpcVcl(spc);
  P.SpcDataAll->SetPrgSpcVcl(spc);
  P.SpcDataAll->SetSpcChart(P.SpcChart);
  P.SpcAnalysis->SetPrgSpcVcl(spc);
  P.SpcAnalysis->SetSpcChart(P.SpcChart);
  P.SpcResult->SetSpcChart(P.SpcChart);
  // The result and analysis views hold a pointer to the chart, so they are refreshed whenever the
  // chart reports a refresh of its own.
  P.SpcChart->OnSpcChartRefresh = [this](TCounterChartVCL*) {
    P.SpcResult->Refresh();
    P.SpcAnalysis->Refresh();
  };
}

void TDataToolLinks::Unlink() {
  TMachineXYZ* m = P.MachineXYZ1();
  m->OnPositionSet = nullptr;
  m->OnConnected = nullptr;
  m->OnMachineXYZRx = nullptr;
  m->OnMachineXYZTx = nullptr;
  m->OnFootSwitchRx = nullptr;
  m->OnFootSwitchTx = nullptr;
  P.PrgSpcVcl1()->OnAddSpcTest = nullptr;
  P.ImgTab()->OnCountTab = nullptr;
  P.SpcChart->OnSpcChartRefresh = nullptr;
}

void TDataToolLinks::AddSpcTestFromResult(TSolid* feature) {
  // A null feature or an axis kind is no measured result for the statistics and adds no test.
  if (!feature || IsAxisSolidID(feature->GetType())) return;
  P.PrgSpcVcl1()->AddSpcTest(-1);
  P.SpcFeatureVcl1->CheckStatus();
}

void TDataToolLinks::Link() {
  TMapImgDocVCL* d = P.Doc();
  d->SetImgTabVcl(P.ImgTab());
  d->SetVideoTabVcl(P.VideoTab());
  d->SetIMEAVcl(P.ImageMea);
  d->SetImageSrc(P.ImageMea);
  d->SetImageTmp(P.ImageTmp);
  d->SetImgWholeVcl(P.WholeImg);
  d->SetObjVcl(P.SolidObjVcl1());
  d->SetPrgVcl(P.PrgVcl());
  d->SetPrgListBox(P.ListBox1);
  // The controller gets bare pointers to the adapters, so they are kept as members. A second call
  // of Link would free each old adapter before the controller receives its replacement.
  FTreeLink = std::make_unique<TObjTreeAdapter>(P.ObjTree1);
  d->SetObjTree(FTreeLink.get());
  FVideoLink = std::make_unique<TVideoVclLink>(P.Video);
  d->SetVideoVcl(FVideoLink.get());
  FMachineLink = std::make_unique<TMachineXYZLink>(P.MachineXYZ1());
  d->SetMachineXYZ(FMachineLink.get());
  FSpcLink = std::make_unique<TSpcPrgLinkAdapter>(P.PrgSpcVcl1());
  d->SetPrgSpcVcl(FSpcLink.get());

  d->OnInputData = [this](TComponent*, int code) {
    S.PressToolButton(code);
    C.ShowAxisKind();  // a replayed input step may have swapped the reference axis
  };
  d->OnInputMethod = [this](TComponent*, int m) { S.PressMethodButton(m); };
  // The kind is read back from the controller; the number passed in is ignored. As in the other
  // handlers, the results of Button and Action are used without a test, so the commands must
  // already hold these names when an event arrives.
  d->OnPartOfKind = [this](TComponent*, int) {
    C.Button("spdSqrRun")->setEnabled(P.Doc()->GetPartOfKind() != poWhole);
    C.Action("spdSqrBSplinePartClick")->setChecked(P.Doc()->GetPartOfKind() != poWhole);
  };
  d->OnLeastNo = [this](TComponent*, int n) {
    if (P.edtLeast->value() != n) {
      // Keeps the box from emitting valueChanged for a value that came from the controller itself.
      const QSignalBlocker block(P.edtLeast);
      P.edtLeast->setValue(n);
    }
  };
  d->OnDemoIndex = [this](TComponent*, int n) { C.Action("AutDemo")->setIconText(QString::number(n)); };
  d->OnPushPoint = [this](double x, double y) { S.ShowCursorPosition(x, y); };
  d->OnPopPoint = [this](double x, double y) { S.ShowCursorPosition(x, y); };
  d->OnCheckInput = [this](TComponent*, TSolid* s) { AddSpcTestFromResult(s); };
  d->OnBnkPoint = [this](TComponent*, int queued, int needed) { S.ShowPointCount(queued, needed); };
  d->OnImgProcess = [this](TComponent*, int n) {
    C.Button("spdSqrRun")->setEnabled(true);
    // A third of n, but at least 1, so the bar keeps a usable range: n = 100 gives 33, n = 2 gives
    // 1.
    P.scrImgSample->setMaximum(std::max(1, n / 3));
    P.edtImgDataNo->setText(QString::number(P.Doc()->GetImgDataNo()));
  };
  d->OnImgThreshold = [this](TComponent*, int t) {
    // Signals are not blocked here, so setValue emits valueChanged; the comparisons end the round
    // when the same threshold is reported back.
    if (P.scrThreshold->value() != t) P.scrThreshold->setValue(t);
    if (P.edtThreshold->text() != QString::number(t)) P.edtThreshold->setText(QString::number(t));
  };
  d->OnAutoThresholdKind = [this](TComponent*, tagAutoThreshold k) { C.ShowAutoThresholdKind(int(k)); };
  d->OnSoundSwitch = [this](bool on) { C.Action("CfgSound")->setChecked(on); };
  d->OnAxisCursorSwitch = [this](bool on) {
    C.Action("CfgPixelSize")->setChecked(on);
    P.ImageMea->ShowDoc();
    P.WholeImg->ShowDoc();
  };
  d->OnDrawTextSwitch = [this](bool on) {
    C.Action("SetupTextDraw")->setChecked(on);
    P.ImageMea->ShowDoc();
    P.WholeImg->ShowDoc();
  };
  d->OnDrawMarkSwitch = [this](bool on) {
    C.Action("SetupMark")->setChecked(on);
    P.ImageMea->ShowDoc();
    P.WholeImg->ShowDoc();
  };
  d->OnBackImage = [this](bool on) {
    C.Action("actBackground")->setChecked(on);
    for (const char* n : {"spdGrab", "spdLoadPic", "spdCorrectSetH", "spdCorrectSetV", "spdCorrectVideo",
                          "spdCorrectVideoCircle"})
      C.Button(n)->setEnabled(on);
  };
  d->OnLengthUnit = [this](TComponent*, tagLengthUnit u) {
    SetDefaultLengthUnit(u);
    // The enum's value is passed on as ShowLengthUnit's picture number, so the two numberings must
    // stay equal.
    C.ShowLengthUnit(int(u));
  };
  d->OnAngleUnit = [this](TComponent*, tagAngleUnit u) {
    C.Action("DegChange")->setChecked(u != 0);
  };

  TMachineXYZ* m = P.MachineXYZ1();
  m->OnPositionSet = [this](TComponent*, float x, float y, float z, float r, float a, const std::string& fmt) {
    S.MachineXYZ1PositionSet(x, y, z, r, a, fmt);
  };
  m->OnConnected = [this](TComponent*, bool on) { S.MachineXYZ1Connected(on); };
  // Readout and foot switch share one lamp: what either receives or sends shows in the same way.
  m->OnMachineXYZRx = [this](TComponent*, int) { S.LampTraffic(true); };
  m->OnFootSwitchRx = [this](TComponent*, int) { S.LampTraffic(true); };
  m->OnMachineXYZTx = [this](TComponent*) { S.LampTraffic(false); };
  m->OnFootSwitchTx = [this](TComponent*) { S.LampTraffic(false); };

  P.PrgSpcVcl1()->OnAddSpcTest = [this](TPrgSpcVcl*, int test, int sample, float value) {
    P.SpcData->OnAddSpcTest(test, sample, value);
    P.SpcDataAll->OnAddSpcTest(test, sample, value);
    P.SpcDataAllHor->OnAddSpcTest(test, sample, value);
  };
  P.ImgTab()->OnCountTab = [this](TImgTabVcl*) { P.VideoTab()->AssignTab(P.ImgTab()); };

  // The live overlay's focus bar lies along the bottom of the video page.
  const auto focusBar = [this] {
    // For a page of 640 by 480 the arguments are 2, 430, 618 and 20. They follow the page's size
    // and must be set again when it changes.
    LiveOverlay().SetFocusBarRect(2, P.tabCapVideo->height() - 50, P.tabCapVideo->width() - 22, 20);
  };
  // One hook per event type. Qt sends Resize after the new geometry is set, so focusBar reads the
  // new width and height.
  for (QEvent::Type t : {QEvent::Resize, QEvent::MouseButtonPress})
    P.tabCapVideo->installEventFilter(new TEventHook(P.tabCapVideo, t, focusBar));

  P.ImageMea->OnMouseDown = [this](TMouseButton b, unsigned s, int x, int y) { P.Doc()->MouseDown(b, s, x, y); };
  P.ImageMea->OnMouseUp = [this](TMouseButton b, unsigned s, int x, int y) { P.Doc()->MouseUp(b, s, x, y); };
  // Moves take a detour through the status display, which updates cursor and title and then calls
  // the controller's MouseMove itself.
  P.ImageMea->OnMouseMove = [this](unsigned s, int x, int y) { S.ImageMeaMouseMove(s, x, y); };
  // The whole view uses the controller's second set of mouse handlers, which keeps its coordinates
  // apart from those of the measuring view.
  P.WholeImg->OnMouseDown = [this](TMouseButton b, unsigned s, int x, int y) { P.Doc()->MouseDown1(b, s, x, y); };
  P.WholeImg->OnMouseMove = [this](unsigned s, int x, int y) { P.Doc()->MouseMove1(s, x, y); };
  P.WholeImg->OnMouseUp = [this](TMouseButton b, unsigned s, int x, int y) { P.Doc()->MouseUp1(b, s, x, y); };

  // P.Window is the context object of these connections, so Qt drops them together with the
  // window.
  QObject::connect(P.SpcFeatureVcl1, &QTableWidget::cellPressed, P.Window, [this](int row, int) {
    // Table row 0 stands for no test: row 3 selects test index 2, while row 0 would give -1 and is
    // ignored.
    if (row - 1 >= 0) {
      P.SpcChart->SetTestIndex(row - 1);
      C.RefreshSpcViews();
    }
  });
  QObject::connect(P.ObjTree1, &QTreeWidget::itemDoubleClicked, P.Window, [this] {
    // The code is set first so that the refreshes after it work on the changed tree.
    P.ObjTree1->SetSpcCode();
    C.RefreshObjectsAndSpc();
    P.SpcFeatureVcl1->CheckStatus();
  });
  QObject::connect(P.ObjTree1, &QTreeWidget::currentItemChanged, P.Window, [this](QTreeWidgetItem* node) {
    P.Doc()->NodeChange(node);
    // The 3D view may be absent, and it is repainted just while its page is in front.
    if (P.OpenGLObj1 && P.PageControlLeft->currentWidget() == P.Tab3D) P.OpenGLObj1->update();
  });
  // A right click on the tree recalls the selected feature.
  P.ObjTree1->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(P.ObjTree1, &QWidget::customContextMenuRequested, P.Window, [this] { P.Doc()->PastRead(-1, 0); });
}
