#include "app/datatool.h"

#include "app/datatool_links.h"
#include "app/defaultini.h"
#include "app/videolink.h"
#include "app/languagevcl.h"
#include "app/mapimgdoc.h"
#include "app/opengl3d.h"
#include "app/objtree.h"
#include "app/objtreelink.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "readout/machinexyz.h"
#include "spc/advice.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/prgspcvcl.h"
#include "spc/vcl/spcgrids.h"
#include "video/videovcl.h"
#include "video/videodock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QAction>
#include <QLineEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const char* const kDesktop = "Desktop";
// A settings value longer than this is not a file or slot name anybody
// typed; it is refused and the default used instead.
constexpr std::size_t kMaxValue = 1024;

std::string FolderOf(const std::string& f) {
  const auto p = f.find_last_of('/');
  return p == std::string::npos ? std::string() : f.substr(0, p + 1);
}

std::string NameOf(const std::string& f) {
  const auto p = f.find_last_of('/');
  return p == std::string::npos ? f : f.substr(p + 1);
}

std::string ChangeExt(const std::string& name, const std::string& ext) {
  const auto dot = name.find_last_of('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

std::string ReadBounded(const TIniFile& ini, const char* key, const std::string& def) {
  std::string v = ini.ReadString(kDesktop, key, def);
  if (v.size() > kMaxValue || v.find('\0') != std::string::npos) return def;
  return v;
}

bool SameFile(const std::string& a, const std::string& b) {
  const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
  return fa.absoluteFilePath() == fb.absoluteFilePath();
}

bool FileExists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

QWidget* NewPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(name);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  tabs->addTab(page, caption);
  return page;
}

}  // namespace

TDataToolDlg::TDataToolDlg(QWidget* parent) : QMainWindow(parent) {
  setObjectName("DataToolDlg");
  setWindowTitle("Meskora 2.5D");
  resize(1024, 768);

  // Non-visual components first: the views link to them.
  FSolidObjVcl1 = std::make_unique<TSolidObjVcl>(nullptr);
  FSolidObjVcl1->SetName("SolidObjVcl1");
  FImgTab = std::make_unique<TImgTabVcl>(nullptr);
  FImgTab->SetName("ImgTab");
  FImgTab->SetThreshold(200);
  FImgTab->SetLeastOrder(3);
  FVideoTab = std::make_unique<TImgTabVcl>(nullptr);
  FVideoTab->SetName("VideoTab");
  FVideoTab->SetThreshold(100);
  FVideoTab->SetLeastOrder(3);
  FPrgVcl = std::make_unique<TPrgVcl>(nullptr);
  FPrgVcl->SetName("PrgVcl");
  FMachineXYZ1 = std::make_unique<TMachineXYZ>(nullptr);
  FMachineXYZ1->SetName("MachineXYZ1");
  FMachineXYZ1->SetDigNo(4);
  FPrgSpcVcl1 = std::make_unique<TPrgSpcVcl>(nullptr);
  FPrgSpcVcl1->SetName("PrgSpcVcl1");

  toolAut = addToolBar("toolAut");
  toolAut->setObjectName("toolAut");

  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(2, 2, 2, 2);
  panMachineDisplay = new QWidget(central);
  panMachineDisplay->setObjectName("panMachineDisplay");
  new QHBoxLayout(panMachineDisplay);
  outer->addWidget(panMachineDisplay);
  auto* body = new QHBoxLayout();
  outer->addLayout(body, 1);
  panTool = new QWidget(central);
  panTool->setObjectName("panTool");
  panTool->setMinimumWidth(48);
  (new QVBoxLayout(panTool))->setContentsMargins(0, 0, 0, 0);
  body->addWidget(panTool);
  auto* split = new QSplitter(Qt::Horizontal, central);
  body->addWidget(split, 1);

  PageControlLeft = new QTabWidget(split);
  PageControlLeft->setObjectName("PageControlLeft");
  tabMea = NewPage(PageControlLeft, "tabMea", QString::fromUtf8("量測"));
  tabCapVideo = NewPage(PageControlLeft, "tabCapVideo", QString::fromUtf8("影像"));
  tabSpc = NewPage(PageControlLeft, "tabSpc", QString::fromUtf8("SPC統計"));
  Tab3D = NewPage(PageControlLeft, "Tab3D", "3D");
  PageControlRight = new QTabWidget(split);
  PageControlRight->setObjectName("PageControlRight");
  tabResult = NewPage(PageControlRight, "tabResult", QString::fromUtf8("結果"));
  tabMacro = NewPage(PageControlRight, "tabMacro", QString::fromUtf8("巨集"));
  tabZoomAll = NewPage(PageControlRight, "tabZoomAll", QString::fromUtf8("全覽"));
  tabImageTmp = NewPage(PageControlRight, "tabImageTmp", "Image");
  for (int i = 0; i < 4; ++i) {
    AddText(PageControlLeft, 2, 14410 + i, i);
    AddText(PageControlRight, 2, 14414 + i, i);
  }
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);

  ImageMea = new TImgVcl(tabMea);
  ImageMea->setObjectName("ImageMea");
  ImageMea->setMinimumSize(540, 300);
  ImageMea->setCursor(Qt::CrossCursor);
  tabMea->layout()->addWidget(ImageMea);
  WholeImg = new TImgVcl(tabZoomAll);
  WholeImg->setObjectName("WholeImg");
  WholeImg->setMinimumSize(200, 200);
  WholeImg->setCursor(Qt::OpenHandCursor);
  tabZoomAll->layout()->addWidget(WholeImg);
  ImageTmp = new TImgVcl(tabImageTmp);
  ImageTmp->setObjectName("ImageTmp");
  tabImageTmp->layout()->addWidget(ImageTmp);
  for (TImgVcl* v : {ImageMea, WholeImg}) {
    v->SetObjVcl(FSolidObjVcl1.get());
    v->SetTabVcl(FImgTab.get());
  }

  Video = new TVideoVCL(tabCapVideo);
  Video->setObjectName("Video");
  Video->SetImage(ImageMea);  // the live picture is measured in the measuring view
  // The panel's stored properties, taken in as a form loads them (nothing
  // reaches a device or a file); the settings file, when there is one,
  // overrides them on the first idle. The overlay: a 50 x 50 rectangle and
  // two circles of radius 50 about (250, 250).
  Video->BeginLoading();
  Video->Color = clFuchsia;
  TPen overlayPen = Video->OverlayPen();
  overlayPen.Color = clRed;
  Video->SetOverlayPen(overlayPen);
  Video->SetOverlay(false);
  Video->SetOverlayPattern(opCROSS);
  Video->SetInputSource(isNTSC);
  Video->SetVideoColorFormat(cfRGB24);
  Video->SetChannel(5);
  Video->SetContrast(125);
  Video->SetOverlayCenter(250, 250);
  Video->SetOverlayRectangle(50, 50, Video->GetOverlaynCir());
  Video->SetOverlayCircle(50, 2);
  Video->UseThread = true;
  Video->Interval = 50;
  Video->SetFocusKind(fkVariant);
  Video->FinishLoading();
  AddText(Video, 1, 14456);
  // The panel docks in its page; Ctrl-drag takes it out as a floating window.
  auto* videoSite = new TVideoDockSite(tabCapVideo);
  tabCapVideo->layout()->addWidget(videoSite);
  videoSite->SetVideo(Video);
  // The 3D view fills this page.
  auto* glPlace = new QWidget(Tab3D);
  glPlace->setObjectName("OpenGLPlace");
  (new QVBoxLayout(glPlace))->setContentsMargins(0, 0, 0, 0);
  Tab3D->layout()->addWidget(glPlace);
  // The 3D view is made when its page is first shown: a GL widget turns the
  // whole window to GL composition, which a platform without OpenGL (the
  // offscreen one) cannot show.
  connect(PageControlLeft, &QTabWidget::currentChanged, this, [this, glPlace] {
    if (OpenGLObj1 || PageControlLeft->currentWidget() != Tab3D) return;
    if (QGuiApplication::platformName() == "offscreen") return;
    OpenGLObj1 = new TOpenGLObj(glPlace);
    OpenGLObj1->setObjectName("OpenGLObj1");
    OpenGLObj1->SetSolidObj(FSolidObjVcl1.get());
    glPlace->layout()->addWidget(OpenGLObj1);
  });

  ObjTree1 = new TObjTree(tabResult);
  ObjTree1->setObjectName("ObjTree1");
  ObjTree1->SetObjVcl(FSolidObjVcl1.get());
  tabResult->layout()->addWidget(ObjTree1);
  ListBox1 = new TPrgListBox(tabMacro);
  ListBox1->setObjectName("ListBox1");
  ListBox1->SetPrgVcl(FPrgVcl.get());
  tabMacro->layout()->addWidget(ListBox1);

  {
    auto* spcSplit = new QSplitter(Qt::Vertical, tabSpc);
    SpcFeatureVcl1 = new TSpcFeatureVcl(spcSplit);
    SpcFeatureVcl1->setObjectName("SpcFeatureVcl1");
    AddText(SpcFeatureVcl1, 1, 14455);
    SpcChart = new TCounterChartVCL(spcSplit);
    SpcChart->setObjectName("SpcChart");
    auto* grids = new QTabWidget(spcSplit);
    SpcData = new TSpcDataVertical(grids);
    SpcData->setObjectName("SpcData");
    grids->addTab(SpcData, "SpcData");
    SpcDataAllHor = new TSpcDataHorizontal(grids);
    SpcDataAllHor->setObjectName("SpcDataAllHor");
    grids->addTab(SpcDataAllHor, "SpcDataAllHor");
    SpcAnalysis = new TSpcDataAnalysis(grids);
    SpcAnalysis->setObjectName("SpcAnalysis");
    grids->addTab(SpcAnalysis, "SpcAnalysis");
    SpcDataAll = new TSpcDataSampled(grids);
    SpcDataAll->setObjectName("SpcDataAll");
    grids->addTab(SpcDataAll, "SpcDataAll");
    SpcResult = new TSpcDataResult(grids);
    SpcResult->setObjectName("SpcResult");
    grids->addTab(SpcResult, "SpcResult");
    tabSpc->layout()->addWidget(spcSplit);
  }

  setCentralWidget(central);
  StatusBar1 = statusBar();
  StatusBar1->setObjectName("StatusBar1");

  // The SPC component and its views.
  FPrgSpcVcl1->SetObjVcl(FSolidObjVcl1.get());
  ObjTree1->SetSpcVcl(FPrgSpcVcl1.get());
  SpcFeatureVcl1->SetSpcVcl(FPrgSpcVcl1.get());
  SpcChart->SetPrgSpcVcl(FPrgSpcVcl1.get());
  SpcChart->SetFig(5);  // X-R
  SpcData->SetPrgSpcVcl(FPrgSpcVcl1.get());
  SpcDataAllHor->SetPrgSpcVcl(FPrgSpcVcl1.get());
  SpcDataAll->SetPrgSpcVcl(FPrgSpcVcl1.get());
  SpcDataAll->SetSpcChart(SpcChart);
  SpcAnalysis->SetPrgSpcVcl(FPrgSpcVcl1.get());
  SpcAnalysis->SetSpcChart(SpcChart);
  SpcResult->SetSpcChart(SpcChart);
  SpcChart->OnSpcChartRefresh = [this](TCounterChartVCL*) {
    SpcResult->Refresh();
    SpcAnalysis->Refresh();
  };

  FLanguageVcl1 = std::make_unique<TLanguageVcl>(nullptr);
  FLanguageVcl1->SetName("LanguageVcl1");
  FLanguageVcl1->OnSwitchBefore = [this](TLanguageVcl*) {
    HlpExpert().Reload();  // the capability advice in the new language
    Retranslate();
  };
  FLanguageVcl1->OnSwitchAfter = [this](TLanguageVcl*) {
    RefreshObjectsAndSpc();
    RefreshMacroList();
  };

  BuildStatus();
  BuildCommands();

  // The measuring controller and its links.
  FDoc = std::make_unique<TMapImgDocVCL>(nullptr);
  FDoc->SetName("Doc");
  FDoc->SetImgTabVcl(FImgTab.get());
  FDoc->SetVideoTabVcl(FVideoTab.get());
  FDoc->SetIMEAVcl(ImageMea);
  FDoc->SetImageSrc(ImageMea);
  FDoc->SetImageTmp(ImageTmp);
  FDoc->SetImgWholeVcl(WholeImg);
  FDoc->SetObjVcl(FSolidObjVcl1.get());
  FDoc->SetPrgVcl(FPrgVcl.get());
  FDoc->SetPrgListBox(ListBox1);
  FTreeLink = std::make_unique<TObjTreeAdapter>(ObjTree1);
  FDoc->SetObjTree(FTreeLink.get());
  FVideoLink = std::make_unique<TVideoVclLink>(Video);
  FDoc->SetVideoVcl(FVideoLink.get());
  FMachineLink = std::make_unique<TMachineXYZLink>(FMachineXYZ1.get());
  FDoc->SetMachineXYZ(FMachineLink.get());
  FSpcLink = std::make_unique<TSpcPrgLinkAdapter>(FPrgSpcVcl1.get());
  FDoc->SetPrgSpcVcl(FSpcLink.get());
  LinkEvents();
  FDoc->SetIsSoundEcho(true);
  FDoc->SetIsAxisCursorDraw(true);
  FDoc->SetIsDrawText(true);
  FDoc->SetIsDrawMark(true);
  FDoc->Threshold = 200;
  FDoc->SetLeastNo(3);
  FDoc->SetInputData(1);
  FDoc->SetLengthUnit(static_cast<tagLengthUnit>(0));

  // The button tables: the button of a coordinate-system type (low byte),
  // of a feature type and of an input method.
  const std::pair<int, const char*> axes[] = {{1, "spdAxisTriXY"}, {2, "spdAxisTriOrg"}, {3, "spdAxisMidPP"},
                                              {4, "spdAxisLinLin"}, {5, "spdAxisTranslate"}, {6, "spdAxisRotate"},
                                              {7, "spdAxisOringe"}};
  for (const auto& [i, n] : axes) AxisButtons[i] = Button(n);
  const std::pair<int, const char*> features[] = {
      {1, "spdPoint"},      {2, "spdMidPP"},     {3, "spdMidPLin"},     {5, "spdLeastCircle"}, {6, "spdCirCir"},
      {7, "spdLine"},       {8, "spdLinLin"},    {9, "spdLinCir"},      {10, "spdArc"},        {11, "spdLine"},
      {12, "spdRectangle"}, {13, "spdCirCirL"},  {14, "spdSpline"},     {15, "spdLeastCircle"}, {16, "spdLeastLine"},
      {17, "spdSphere"},    {18, "spdPlane"},    {20, "spdPointCir"},   {21, "spdLinCir1"},    {22, "spdIILine"},
      {23, "spdLinLinMid"}, {24, "spdSplineRect"}, {25, "spdIILineAng"}};
  for (const auto& [i, n] : features) FeatureButtons[i] = Button(n);
  const std::pair<int, const char*> methods[] = {
      {0, "spdDotPoint"},      {2, "spdSqrCircle"},     {3, "spdPastRead"},    {4, "spdZoomIn"},
      {5, "spdZoomOut"},       {6, "spdPan"},           {7, "spdZoomAll"},     {8, "spdZoomWindow"},
      {9, "spdSqrPoint1"},     {11, "spdCorrectSetH"},  {12, "spdCorrectSetV"}, {13, "spdSqrBSpline"},
      {14, "spdSqrLine"},      {15, "spdCorrectSetAuto"}, {17, "spdSqrArc"},    {18, "spdSqrLinePoint"},
      {19, "spdSqrLineLeft"},  {20, "spdSqrLineRight"}, {21, "spdMagicCircle"}, {22, "spdMagicBSpline"},
      {23, "spdSqrBSplinePart"}};
  for (const auto& [i, n] : methods) MethodButtons[i] = Button(n);

  // The buttons show the controller's starting state.
  Action("CfgSound")->setChecked(FDoc->GetIsSoundEcho());
  Action("CfgPixelSize")->setChecked(FDoc->GetIsAxisCursorDraw());
  Action("SetupTextDraw")->setChecked(FDoc->GetIsDrawText());
  Action("SetupMark")->setChecked(FDoc->GetIsDrawMark());
  Action("actImgInverse")->setChecked(FDoc->GetImgInverse());
  Action("spdMouseDspClick")->setChecked(MouseXYShow);
  Button("spdSqrRun")->setEnabled(FDoc->GetPartOfKind() != poWhole);
  for (const char* n : {"spdGrab", "spdLoadPic", "spdCorrectSetH", "spdCorrectSetV", "spdCorrectVideo",
                        "spdCorrectVideoCircle"})
    Button(n)->setEnabled(FDoc->GetIsBackImage());
  PressToolButton(FDoc->GetInputData());
  MethodButtons[0]->defaultAction()->setChecked(true);
  MachineXYZ1Connected(false);
  FDoc->OnImgThreshold(FDoc.get(), FDoc->GetThreshold());
  ShowThresholdControls();

  Retranslate();
  SetBars(false, true, true, true);
  PageControlLeft->setCurrentWidget(tabMea);
  PageControlRight->setCurrentWidget(tabResult);
}

void TDataToolDlg::ShowThresholdControls() {
  scrThreshold->setValue(FDoc->GetThreshold());
  edtThreshold->setText(QString::number(FDoc->GetThreshold()));
  {
    const QSignalBlocker block(scrDilateErode);
    scrDilateErode->setValue(FDoc->GetImgErode());
  }
  edtDilateErode->setText(QString::number(FDoc->GetImgErode()));
  {
    const QSignalBlocker block(scrImgSample);
    scrImgSample->setValue(FDoc->GetImgSample());
  }
  edtImgSample->setText(QString::number(FDoc->GetImgSample()));
}

void TDataToolDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QMainWindow::changeEvent(event);
}

TDataToolDlg::~TDataToolDlg() {
  // No component's event reaches the window while it is taken apart.
  FMachineXYZ1->OnPositionSet = nullptr;
  FMachineXYZ1->OnConnected = nullptr;
  FMachineXYZ1->OnMachineXYZRx = nullptr;
  FMachineXYZ1->OnMachineXYZTx = nullptr;
  FMachineXYZ1->OnFootSwitchRx = nullptr;
  FMachineXYZ1->OnFootSwitchTx = nullptr;
  FPrgSpcVcl1->OnAddSpcTest = nullptr;
  FImgTab->OnCountTab = nullptr;
  SpcChart->OnSpcChartRefresh = nullptr;
  // The controller goes first: it borrows every other component.
  FDoc.reset();
  Video->SetImage(nullptr);
}


void TDataToolDlg::SetBars(bool status, bool macro, bool tool, bool machine) {
  FBars[0] = status;
  FBars[1] = macro;
  FBars[2] = tool;
  FBars[3] = machine;
  StatusBar1->setVisible(status);
  toolAut->setVisible(macro);
  panTool->setVisible(tool);
  panMachineDisplay->setVisible(machine);
  // The menu's check marks follow the bars.
  const char* const names[4] = {"tbrStatus", "tbrAut", "tbrObj", "actMachineDisplay"};
  for (int i = 0; i < 4; ++i)
    if (QAction* a = Action(names[i])) a->setChecked(FBars[i]);
}

bool TDataToolDlg::LoadCalibrationTable(const std::string& name) {
  const int r = FDoc->LoadTable(name.c_str());
  FVideoTab->LoadTable(name.c_str());
  return r != 0;
}

bool TDataToolDlg::SaveCalibrationTable(const std::string& name) {
  return FImgTab->SaveTable(name.c_str()) != 0;
}

bool TDataToolDlg::OpenObjectFile(const std::string& name) { return FDoc->LoadObjectFile(name) != 0; }

bool TDataToolDlg::SaveObjectFile(const std::string& name) {
  return FSolidObjVcl1->SaveAs(name.c_str()) != 0;
}

bool TDataToolDlg::OpenMacroFile(const std::string& name) {
  // Reads aside first, so a damaged file leaves the program in memory.
  const bool ok = FPrgVcl->OpenReplacing(name.c_str()) != 0;
  RefreshMacroList();
  return ok;
}

bool TDataToolDlg::SaveMacroFile(const std::string& name) { return FPrgVcl->SaveAs(name.c_str()) != 0; }

void TDataToolDlg::RefreshMacroList() {
  if (ListBox1) ListBox1->RefreshList();
}

void TDataToolDlg::RefreshObjectsAndSpc() {
  if (ObjTree1) ObjTree1->RefreshTree(nullptr);
  RefreshSpcViews();
}

bool TDataToolDlg::LoadDesktopSettings(const std::string& fileName) {
  IniFileName = fileName;
  if (Video->GetConnected()) Video->SetConnected(false);
  if (FMachineXYZ1->Enabled()) FMachineXYZ1->SetEnabled(false);
  const std::string d = FolderOf(fileName);
  const std::string n = NameOf(fileName);
  std::vector<std::string> failed;
  {
    const TIniFile ini(fileName);
    SetBars(ini.ReadBool(kDesktop, "StatusBar", false), ini.ReadBool(kDesktop, "MacroBar", true),
            ini.ReadBool(kDesktop, "ToolObjBar", true), ini.ReadBool(kDesktop, "MachineDisplay", true));
    for (int i = 0; i < 5; ++i) {
      TableName[i] = ReadBounded(ini, ("TableName" + std::to_string(i + 1)).c_str(), "");
    }
    FImgTab->LoadSetupIni(const_cast<TIniFile*>(&ini));
    FVideoTab->LoadSetupIni(const_cast<TIniFile*>(&ini));
    ProgramName = ReadBounded(ini, "ProgramName", "Meskora 2.5D");
    setWindowTitle(QString::fromStdString(ProgramName));

    // A work file named by hand that cannot be loaded is worth a word; one
    // of the default names that is simply absent is not.
    struct TWork {
      const char* Key;
      const char* Ext;
      bool (TDataToolDlg::*Load)(const std::string&);
    };
    static const TWork works[] = {{"Table", ".scn", &TDataToolDlg::LoadCalibrationTable},
                                  {"Object", ".mea", &TDataToolDlg::OpenObjectFile},
                                  {"AutoMea", ".aut", &TDataToolDlg::OpenMacroFile}};
    for (const TWork& w : works) {
      const bool named = ini.ValueExists(kDesktop, w.Key);
      const std::string rel = ReadBounded(ini, w.Key, ChangeExt(n, w.Ext));
      const std::string path = d + rel;
      if (!FileExists(path)) {
        if (named && !rel.empty()) failed.push_back(path + " (missing)");
        continue;
      }
      if (!(this->*w.Load)(path)) failed.push_back(path + " (cannot be read)");
    }

    const int left = ini.ReadInteger(kDesktop, "ActivePageLeft", 0);
    PageControlLeft->setCurrentWidget(left == 1 ? tabCapVideo : tabMea);
    const int right = ini.ReadInteger(kDesktop, "ActivePageRight", 0);
    PageControlRight->setCurrentWidget(right == 0 ? tabResult : right == 1 ? tabMacro : tabZoomAll);
    // Only the program's own settings file may switch the lock: a file
    // loaded by the operator could otherwise turn it off.
    if (SameFile(fileName, DefaultIniFileName()))
      IsUseSetupPasswd = ini.ReadBool(kDesktop, "IsUseSetupPasswd", IsUseSetupPasswd);
  }
  DesktopLoaded = true;
  FDoc->LoadIniFile(fileName.c_str(), kDesktop);
  ShowThresholdControls();
  FirstIdleDone = false;
  if (!failed.empty()) {
    std::string text = "These files named in " + fileName + " were not loaded:";
    for (const std::string& f : failed) text += "\n" + f;
    MessageBox(this, text, "Warning", MB_OK | MB_ICONWARNING);
  }
  return true;
}

bool TDataToolDlg::SaveDesktopSettings(const std::string& fileName, bool keepLinksOff) {
  const std::string d = FolderOf(fileName);
  const std::string n = NameOf(fileName);
  // Everything goes to a copy beside the file, renamed over it only when
  // every write went through.
  const std::string tmp = fileName + ".~tmp";
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
  if (FileExists(fileName)) std::filesystem::copy_file(fileName, tmp, ec);
  const bool wasEnabled = FMachineXYZ1->Enabled();
  const bool wasConnected = Video->GetConnected();
  bool ok = !ec;
  std::string why = ec ? ec.message() : std::string();
  if (ok) {
    if (wasEnabled) FMachineXYZ1->SetEnabled(false);
    if (wasConnected) Video->SetConnected(false);
    try {
      if (!FMachineXYZ1->SaveIniFile(tmp, "MachineXYZ")) throw EIniFileException("the readout's keys");
      TIniFile ini(tmp);
      SaveCalibrationTable(d + ReadBounded(ini, "Table", ChangeExt(n, ".scn")));
      SaveObjectFile(d + ReadBounded(ini, "Object", ChangeExt(n, ".mea")));
      SaveMacroFile(d + ReadBounded(ini, "AutoMea", ChangeExt(n, ".aut")));
      FImgTab->SaveSetupIni(&ini);
      Video->SaveSetupIni(ini, "Video");
      ini.WriteInteger(kDesktop, "ActivePageLeft", PageControlLeft->currentWidget() == tabMea ? 0 : 1);
      QWidget* r = PageControlRight->currentWidget();
      ini.WriteInteger(kDesktop, "ActivePageRight", r == tabResult ? 0 : r == tabMacro ? 1 : 2);
      for (int i = 0; i < 5; ++i) ini.WriteString(kDesktop, "TableName" + std::to_string(i + 1), TableName[i]);
      ini.WriteBool(kDesktop, "StatusBar", FBars[0]);
      ini.WriteBool(kDesktop, "MacroBar", FBars[1]);
      ini.WriteBool(kDesktop, "ToolObjBar", FBars[2]);
      ini.WriteBool(kDesktop, "MachineDisplay", FBars[3]);
      ini.WriteBool("Video", "Connected", wasConnected);
      ini.UpdateFile();
      if (!FDoc->SaveIniFile(tmp.c_str(), kDesktop)) throw EIniFileException("the measuring keys");
    } catch (const std::exception& e) {
      ok = false;
      why = e.what();
    }
    if (ok) {
      std::filesystem::rename(tmp, fileName, ec);
      if (ec) {
        ok = false;
        why = ec.message();
      }
    }
    if (!keepLinksOff && wasEnabled) FMachineXYZ1->SetEnabled(true);
    if (!keepLinksOff && wasConnected) Video->SetConnected(true);
  }
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    MessageBox(this, "The settings could not be saved to " + fileName + ": " + why, "Error",
               MB_OK | MB_ICONERROR);
  }
  return ok;
}

void TDataToolDlg::actLoadSetupExecute() {
  TOpenDialog dlg;
  dlg.Filter = "系統設定檔(*.ini)|*.ini";
  dlg.DefaultExt = "ini";
  dlg.InitialDir = "Ini";
  dlg.Options |= ofFileMustExist;
  if (dlg.Execute()) LoadDesktopSettings(dlg.FileName);
}

void TDataToolDlg::actSaveSetupExecute() {
  TSaveDialog dlg;
  dlg.Filter = "系統設定檔(*.ini)|*.ini";
  dlg.DefaultExt = "INI";
  dlg.InitialDir = "Ini";
  dlg.Options |= ofOverwritePrompt;
  if (dlg.Execute()) SaveDesktopSettings(dlg.FileName, false);
}

void TDataToolDlg::actSaveDefaultDesktopExecute() {
  if (MessageBox(this, "Save as default desktop seting ?", "Information", MB_YESNO | MB_ICONQUESTION) ==
      IDYES) {
    SaveDesktopSettings(DefaultIniFileName(), true);
  }
}

void TDataToolDlg::RestoreOnFirstIdle() {
  if (FirstIdleDone) return;
  FirstIdleDone = true;
  if (!FileExists(IniFileName)) return;
  FDoc->RestoreImage();
  if (ObjTree1) ObjTree1->RefreshTree(nullptr);
  FMachineXYZ1->LoadIniFile(IniFileName, "MachineXYZ");
  Video->LoadIniFile(IniFileName, "Video");
}

void TDataToolDlg::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!DesktopLoaded) {
    LoadDesktopSettings(DefaultIniFileName());
    DesktopLoaded = true;
  }
  // The restore needs the views' final sizes: it runs once the event loop
  // is idle again.
  QTimer::singleShot(0, this, [this] { RestoreOnFirstIdle(); });
}

void TDataToolDlg::closeEvent(QCloseEvent* event) {
  if (MessageBox(this, "Quit ?", "Information", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    event->ignore();
    return;
  }
  Video->SetConnected(false);
  FMachineXYZ1->SetEnabled(false);
  event->accept();
}
