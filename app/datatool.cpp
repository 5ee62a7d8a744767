/*
 * Builds the main window, ties its components to its views, and moves its state between a settings
 * file and the work files named in it. The constructor makes the non-visual parts first, then the
 * pages, then the measuring controller that borrows both. The first show reads the default
 * settings file; a zero timer then calls RestoreOnFirstIdle, which loads the readout and video
 * sections. IniFileName, DesktopLoaded and FirstIdleDone carry the state between these steps.
 * Loading, saving and a language change switch both devices off before they go on. Menu and status
 * work is handed to FCommands and FStatus.
 */
#include "app/datatool.h"

#include "app/datatool_actions.h"
#include "app/datatool_links.h"
#include "app/datatool_status.h"
#include "app/defaultini.h"
#include "app/videolink.h"
#include "app/languagevcl.h"
#include "app/logo.h"
#include "app/mapimgdoc.h"
#include "app/opengl3d.h"
#include "app/objtree.h"
#include "app/objtreelink.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "geometry/base/solid.h"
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

// The section holds the window's own keys and also those of the measuring controller, which is
// given this same name, so a new key must not clash with one of either.
const char* const kDesktop = "Desktop";
// The titles of the five SPC data grids in the string table.
constexpr int kSpcGridTitleFirst = 14457;
// A settings value longer than this is not a file or slot name anybody
// typed; it is refused and the default used instead.
constexpr std::size_t kMaxValue = 1024;

// The trailing slash is kept so that a file name can be appended directly: "/set/desk.ini" gives
// "/set/", while a bare "desk.ini" gives an empty string and what is appended stays relative to
// the current folder.
std::string FolderOf(const std::string& f) {
  const auto p = f.find_last_of('/');
  return p == std::string::npos ? std::string() : f.substr(0, p + 1);
}

std::string NameOf(const std::string& f) {
  const auto p = f.find_last_of('/');
  return p == std::string::npos ? f : f.substr(p + 1);
}

// With ".scn", "desk.ini" becomes "desk.scn" and "desk" becomes "desk.scn". The last dot counts
// wherever it stands, so callers pass a name already stripped of its folder by NameOf.
std::string ChangeExt(const std::string& name, const std::string& ext) {
  const auto dot = name.find_last_of('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// A value with an embedded NUL is refused as well, since it would be cut short wherever it is
// passed on as a C string. The length is counted in bytes and exactly 1024 still passes. The
// default is handed back unchecked.
std::string ReadBounded(const TIniFile& ini, const char* key, const std::string& def) {
  std::string v = ini.ReadString(kDesktop, key, def);
  if (v.size() > kMaxValue || v.find('\0') != std::string::npos) return def;
  return v;
}

// Compares absolute paths as text, so a relative and a full spelling of one path match. Neither
// file has to exist, and a symbolic link counts as a different file from its target.
bool SameFile(const std::string& a, const std::string& b) {
  const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
  return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing. A folder gives false too, which is what lets an empty work file name fall through in
// LoadDesktopSettings.
bool FileExists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// The page gets a layout without margins, and callers put their view in through page->layout().
// The tab widget owns the page, so nobody deletes it by hand.
QWidget* NewPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(name);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  tabs->addTab(page, caption);
  return page;
}

}  // namespace

// Leaves the window with built-in values only; no settings file is read until the first showEvent.
// The components are made without a parent and belong to the window's unique pointers, while the
// widgets belong to their Qt parents. With splash false the logo object is still made, but not
// shown.
TDataToolDlg::TDataToolDlg(QWidget* parent, bool splash) : QMainWindow(parent) {
  setObjectName("DataToolDlg");
  setWindowTitle("Meskora 2.5D");
  resize(1024, 768);
  Window = this;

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

  // The order is fixed by the arguments: the status part takes the commands, and the links take
  // both. BuildPages registers its captions through FCommands and hands the components to the
  // views, so these and the components must exist before it runs, and LinkSpcViews needs the views
  // it makes.
  FCommands = std::make_unique<TDataToolCommands>(*this);
  FStatus = std::make_unique<TDataToolStatus>(*this, *FCommands);
  FLinks = std::make_unique<TDataToolLinks>(*this, *FCommands, *FStatus);
  // The hooks let the commands start actions that live in the window. They capture this without
  // owning it, which holds because the window owns FCommands.
  FCommands->Hooks.LoadSetup = [this] { actLoadSetupExecute(); };
  FCommands->Hooks.SaveSetup = [this] { actSaveSetupExecute(); };
  FCommands->Hooks.SaveDefaultDesktop = [this] { actSaveDefaultDesktopExecute(); };
  FCommands->Hooks.Language = [this](int tag) { actLanguageExecute(tag); };

  BuildPages();
  FLinks->LinkSpcViews();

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

  FStatus->Build();
  FCommands->Build();

  // The measuring controller and its links.
  FDoc = std::make_unique<TMapImgDocVCL>(nullptr);
  // The links are made before the start values are set, so whatever a setter announces can already
  // reach the window.
  FDoc->SetName("Doc");
  FLinks->Link();
  FDoc->SetIsSoundEcho(true);
  FDoc->SetIsAxisCursorDraw(true);
  FDoc->SetIsDrawText(true);
  FDoc->SetIsDrawMark(true);
  FDoc->Threshold = 200;
  FDoc->SetLeastNo(3);
  FDoc->SetInputData(1);
  FDoc->SetLengthUnit(unMM);

  // The splash, once the components are built: the program's picture
  // beside it, else the one drawn by code.
  FLogo1 = std::make_unique<TLogo>(nullptr);
  FLogo1->SetName("Logo1");
  FLogo1->Enabled = true;
  FLogo1->FileName = "desktop.bmp";
  FLogo1->WavName = "Head.wav";
  if (splash && FLogo1->Enabled) {
    // Folder and name are joined with nothing between them, so ProgramFolder() has to end in a
    // slash.
    if (!FileExists(ProgramFolder() + FLogo1->FileName)) {
      TBitmap picture;
      MakeSplashPicture(&picture);
      FLogo1->SetPicture(&picture);
    }
    FLogo1->Show();
  }

  FCommands->ShowStartState();
  FStatus->PressToolButton(FDoc->GetInputData());
  // The button and its default action are used without a test, so this has to stay after the
  // helpers have filled MethodButtons.
  MethodButtons[0]->defaultAction()->setChecked(true);
  FStatus->MachineXYZ1Connected(false);
  // The threshold was assigned directly above instead of through SetThreshold, so the handler is
  // called by hand with the value now in force.
  FDoc->OnImgThreshold(FDoc.get(), FDoc->GetThreshold());
  FStatus->ShowThresholdControls();

  Retranslate();
  // The arguments are the status bar, macro bar, object tool bar and machine display, in the order
  // that BarShown numbers from 0. The window therefore starts without its status bar, as it also
  // does when the settings file has no such key.
  FCommands->SetBars(false, true, true, true);
  PageControlLeft->setCurrentWidget(tabMea);
  PageControlRight->setCurrentWidget(tabResult);
}

// The pages, views and bars of the window.
void TDataToolDlg::BuildPages() {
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
  // Page i of the left side takes string 14410 + i and page i of the right side 14414 + i: for i =
  // 2 that is 14412 for tabSpc and 14416 for tabZoomAll. Adding or moving a page shifts this
  // pairing, so the string table must follow.
  for (int i = 0; i < 4; ++i) {
    FCommands->AddText(PageControlLeft, 2, 14410 + i, i);
    FCommands->AddText(PageControlRight, 2, 14414 + i, i);
  }
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);

  ImageMea = new TImgVcl(tabMea);
  ImageMea->setObjectName("ImageMea");
  ImageMea->setMinimumSize(540, 300);
  ImageMea->setCursor(Qt::CrossCursor);
  // The measuring view finds the feature under a click (selection, recall,
  // constructions picked in the picture) through its pick map.
  ImageMea->SetUseMap(true);
  tabMea->layout()->addWidget(ImageMea);
  WholeImg = new TImgVcl(tabZoomAll);
  WholeImg->setObjectName("WholeImg");
  WholeImg->setMinimumSize(200, 200);
  WholeImg->setCursor(Qt::OpenHandCursor);
  tabZoomAll->layout()->addWidget(WholeImg);
  ImageTmp = new TImgVcl(tabImageTmp);
  ImageTmp->setObjectName("ImageTmp");
  tabImageTmp->layout()->addWidget(ImageTmp);
  // The measuring view and the whole-picture view share one object list and one calibration table,
  // so both work from the same features and scale. ImageTmp is given neither.
  for (TImgVcl* v : {ImageMea, WholeImg}) {
    v->SetObjVcl(SolidObjVcl1());
    v->SetTabVcl(ImgTab());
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
  // The pen is changed in a local copy and handed back through the setter; changing the copy alone
  // would leave the panel's pen as it was.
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
  // The third argument passes back the circle count in force, so that this call is about the
  // rectangle's size; the next call then sets the radius and the count of two.
  Video->SetOverlayRectangle(50, 50, Video->GetOverlaynCir());
  Video->SetOverlayCircle(50, 2);
  Video->UseThread = true;
  Video->Interval = 50;
  Video->SetFocusKind(fkVariant);
  Video->FinishLoading();
  FCommands->AddText(Video, 1, 14456);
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
    // A view once made is kept, so a later visit to the page ends here. Until the 3D page is first
    // opened, and for good on the offscreen platform, OpenGLObj1 stays null, and code that uses it
    // has to test for that.
    if (OpenGLObj1 || PageControlLeft->currentWidget() != Tab3D) return;
    if (QGuiApplication::platformName() == "offscreen") return;
    OpenGLObj1 = new TOpenGLObj(glPlace);
    OpenGLObj1->setObjectName("OpenGLObj1");
    OpenGLObj1->SetSolidObj(SolidObjVcl1());
    OpenGLObj1->SetColor(clWhite);
    OpenGLObj1->SetColorUsedForBackground(true);
    OpenGLObj1->SetPixelsPerInch(96);
    glPlace->layout()->addWidget(OpenGLObj1);
  });

  ObjTree1 = new TObjTree(tabResult);
  ObjTree1->setObjectName("ObjTree1");
  ObjTree1->Images = MakeObjTreeImages();
  ObjTree1->SetObjVcl(SolidObjVcl1());
  tabResult->layout()->addWidget(ObjTree1);
  ListBox1 = new TPrgListBox(tabMacro);
  ListBox1->setObjectName("ListBox1");
  ListBox1->SetPrgVcl(PrgVcl());
  tabMacro->layout()->addWidget(ListBox1);

  {
    auto* spcSplit = new QSplitter(Qt::Vertical, tabSpc);
    SpcFeatureVcl1 = new TSpcFeatureVcl(spcSplit);
    SpcFeatureVcl1->setObjectName("SpcFeatureVcl1");
    FCommands->AddText(SpcFeatureVcl1, 1, 14455);
    SpcChart = new TCounterChartVCL(spcSplit);
    SpcChart->setObjectName("SpcChart");
    auto* grids = new QTabWidget(spcSplit);
    SpcData = new TSpcDataVertical(grids);
    SpcData->setObjectName("SpcData");
    grids->addTab(SpcData, QString());
    SpcDataAllHor = new TSpcDataHorizontal(grids);
    SpcDataAllHor->setObjectName("SpcDataAllHor");
    grids->addTab(SpcDataAllHor, QString());
    SpcAnalysis = new TSpcDataAnalysis(grids);
    SpcAnalysis->setObjectName("SpcAnalysis");
    grids->addTab(SpcAnalysis, QString());
    SpcDataAll = new TSpcDataSampled(grids);
    SpcDataAll->setObjectName("SpcDataAll");
    grids->addTab(SpcDataAll, QString());
    SpcResult = new TSpcDataResult(grids);
    SpcResult->setObjectName("SpcResult");
    grids->addTab(SpcResult, QString());
    grids->setObjectName("SpcGrids");
    // The tabs were added with empty titles, and each takes its string by position: SpcData 14457,
    // SpcDataAllHor 14458, SpcAnalysis 14459, SpcDataAll 14460, SpcResult 14461. The order of the
    // addTab calls is therefore bound to the string table.
    for (int i = 0; i < grids->count(); ++i) FCommands->AddText(grids, 2, kSpcGridTitleFirst + i, i);
    // The chart has no natural height of its own: the panes share the page
    // (grid of features, chart, data grids), the chart taking the most.
    spcSplit->setObjectName("SpcSplitter");
    SpcChart->setMinimumHeight(160);
    spcSplit->setStretchFactor(0, 1);
    spcSplit->setStretchFactor(1, 3);
    spcSplit->setStretchFactor(2, 2);
    // The start sizes have the same 1:3:2 ratio as the stretch factors, so the panes begin in the
    // shares in which they later grow.
    spcSplit->setSizes({150, 450, 300});
    tabSpc->layout()->addWidget(spcSplit);
  }

  setCentralWidget(central);
  StatusBar1 = statusBar();
  StatusBar1->setObjectName("StatusBar1");
}

void TDataToolDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QMainWindow::changeEvent(event);
}

// Only what depends on order is done here. The remaining owned components go after this body, and
// the child widgets last, when the base class deletes its children.
TDataToolDlg::~TDataToolDlg() {
  // No component's event reaches the window while it is taken apart.
  FLinks->Unlink();
  // The controller goes first: it borrows every other component.
  FDoc.reset();
  // The panel and the view are both child widgets still alive at this point; the panel lets go of
  // the view now, so it holds no pointer to it when Qt deletes them one after the other.
  Video->SetImage(nullptr);
}

// Switches both devices off, reads the window's keys, loads the work files and then lets the
// controller read its own keys. The readout and video sections are left to RestoreOnFirstIdle. A
// work file that fails is listed in the closing message and does not stop the rest, and the result
// is true in either case.
bool TDataToolDlg::LoadDesktopSettings(const std::string& fileName) {
  IniFileName = fileName;
  if (Video->GetConnected()) Video->SetConnected(false);
  if (FMachineXYZ1->Enabled()) FMachineXYZ1->SetEnabled(false);
  const std::string d = FolderOf(fileName);
  const std::string n = NameOf(fileName);
  std::vector<std::string> failed;
  {
    const TIniFile ini(fileName);
    FCommands->SetBars(ini.ReadBool(kDesktop, "StatusBar", false), ini.ReadBool(kDesktop, "MacroBar", true),
            ini.ReadBool(kDesktop, "ToolObjBar", true), ini.ReadBool(kDesktop, "MachineDisplay", true));
    for (int i = 0; i < 5; ++i) {
      // The keys count from 1 and the array from 0: "TableName1" goes to TableName[0].
      // SaveDesktopSettings writes them with the same shift.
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
      bool (TDataToolCommands::*Load)(const std::string&);
    };
    // SaveDesktopSettings builds its file names from the same three keys and extensions, so a
    // change here has to be made there as well, or a saved desktop would not find its own files.
    static const TWork works[] = {{"Table", ".scn", &TDataToolCommands::LoadCalibrationTable},
                                  {"Object", ".mea", &TDataToolCommands::OpenObjectFile},
                                  {"AutoMea", ".aut", &TDataToolCommands::OpenMacroFile}};
    for (const TWork& w : works) {
      const bool named = ini.ValueExists(kDesktop, w.Key);
      // For "/set/desk.ini" without a Table key this tries "/set/desk.scn" and passes over it
      // silently if absent. With Table=plate.scn it looks for "/set/plate.scn" and lists it as
      // missing. A key present but empty means no file and is not reported.
      const std::string rel = ReadBounded(ini, w.Key, ChangeExt(n, w.Ext));
      const std::string path = d + rel;
      if (!FileExists(path)) {
        if (named && !rel.empty()) failed.push_back(path + " (missing)");
        continue;
      }
      // A file that exists but fails to load is reported even when it was found by its default
      // name.
      if (!((*FCommands).*w.Load)(path)) failed.push_back(path + " (cannot be read)");
    }

    const int left = ini.ReadInteger(kDesktop, "ActivePageLeft", 0);
    PageControlLeft->setCurrentWidget(left == 1 ? tabCapVideo : tabMea);
    const int right = ini.ReadInteger(kDesktop, "ActivePageRight", 0);
    // 0 is the result page, 1 the macro page and any other number the whole-picture page, so an
    // odd value in the file still opens a page. On the left, any value but 1 opens the measuring
    // page.
    PageControlRight->setCurrentWidget(right == 0 ? tabResult : right == 1 ? tabMacro : tabZoomAll);
    // Only the program's own settings file may switch the lock: a file
    // loaded by the operator could otherwise turn it off.
    if (SameFile(fileName, DefaultIniFileName()))
      IsUseSetupPasswd = ini.ReadBool(kDesktop, "IsUseSetupPasswd", IsUseSetupPasswd);
  }
  // A load made before the window is first shown also sets this, which keeps showEvent from
  // reading the default file over it.
  DesktopLoaded = true;
  FDoc->LoadIniFile(fileName.c_str(), kDesktop);
  // The controller may just have read another threshold, so the controls are brought into line
  // afterwards.
  FStatus->ShowThresholdControls();
  // Lets the next call of RestoreOnFirstIdle do its work again, this time with the file just
  // loaded.
  FirstIdleDone = false;
  // The box comes last because it runs its own event loop, in which the window can be painted; by
  // then the new desktop is in place.
  if (!failed.empty()) {
    std::string text = "These files named in " + fileName + " were not loaded:";
    for (const std::string& f : failed) text += "\n" + f;
    MessageBox(this, text, "Warning", MB_OK | MB_ICONWARNING);
  }
  return true;
}

// With keepLinksOff true the readout and the video stay off after the save; with false, whichever
// was on is switched on again. If the temporary copy cannot be made, neither device is touched. A
// failure is shown in a box and returned as false.
bool TDataToolDlg::SaveDesktopSettings(const std::string& fileName, bool keepLinksOff) {
  const std::string d = FolderOf(fileName);
  const std::string n = NameOf(fileName);
  // Everything goes to a copy beside the file, renamed over it only when
  // every write went through.
  const std::string tmp = fileName + ".~tmp";
  std::error_code ec;
  // A leftover copy is removed first because copy_file refuses an existing target. Starting from
  // the old file keeps the keys that nothing below writes; when there is no old file, the save
  // starts from nothing.
  std::filesystem::remove(tmp, ec);
  if (FileExists(fileName)) std::filesystem::copy_file(fileName, tmp, ec);
  // Both states are noted before the devices are switched off, since afterwards they could no
  // longer be asked for. They decide what is switched on again and what is written as "Connected".
  const bool wasEnabled = FMachineXYZ1->Enabled();
  const bool wasConnected = Video->GetConnected();
  bool ok = !ec;
  std::string why = ec ? ec.message() : std::string();
  if (ok) {
    if (wasEnabled) FMachineXYZ1->SetEnabled(false);
    if (wasConnected) Video->SetConnected(false);
    try {
      // The writers take turns on the copy: the readout finishes before ini opens it, and
      // UpdateFile writes the held keys out before the controller opens it by name. Overlapping
      // them could let one writer's older content replace another's keys.
      if (!FMachineXYZ1->SaveIniFile(tmp, "MachineXYZ")) throw EIniFileException("the readout's keys");
      TIniFile ini(tmp);
      ini.BeginUpdate();  // one write of the file for all these keys
      // The names are read from the copy, so a desktop that names its own table, object or macro
      // file goes on using it; otherwise "desk.ini" leads to "desk.scn", "desk.mea" and "desk.aut"
      // in the same folder.
      SaveCalibrationTable(d + ReadBounded(ini, "Table", ChangeExt(n, ".scn")));
      SaveObjectFile(d + ReadBounded(ini, "Object", ChangeExt(n, ".mea")));
      SaveMacroFile(d + ReadBounded(ini, "AutoMea", ChangeExt(n, ".aut")));
      FImgTab->SaveSetupIni(&ini);
      Video->SaveSetupIni(ini, "Video");
      ini.WriteInteger(kDesktop, "ActivePageLeft", PageControlLeft->currentWidget() == tabMea ? 0 : 1);
      QWidget* r = PageControlRight->currentWidget();
      ini.WriteInteger(kDesktop, "ActivePageRight", r == tabResult ? 0 : r == tabMacro ? 1 : 2);
      for (int i = 0; i < 5; ++i) ini.WriteString(kDesktop, "TableName" + std::to_string(i + 1), TableName[i]);
      ini.WriteBool(kDesktop, "StatusBar", FCommands->BarShown(0));
      ini.WriteBool(kDesktop, "MacroBar", FCommands->BarShown(1));
      ini.WriteBool(kDesktop, "ToolObjBar", FCommands->BarShown(2));
      ini.WriteBool(kDesktop, "MachineDisplay", FCommands->BarShown(3));
      // The panel is off by now, so the state noted earlier is written, and after SaveSetupIni so
      // that this value is the one that stands.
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
    // This also runs after a failed save, so an error does not leave the devices off when the
    // caller wanted them back.
    if (!keepLinksOff && wasEnabled) FMachineXYZ1->SetEnabled(true);
    if (!keepLinksOff && wasConnected) Video->SetConnected(true);
  }
  if (!ok) {
    // The reason is already held in why, so ec can be used again and the outcome of this removal
    // is ignored.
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
  dlg.InitialDir = ExistingFolder("Ini");
  dlg.Options |= ofFileMustExist;
  if (dlg.Execute()) LoadDesktopSettings(dlg.FileName);
}

void TDataToolDlg::actSaveSetupExecute() {
  TSaveDialog dlg;
  dlg.Filter = "系統設定檔(*.ini)|*.ini";
  dlg.DefaultExt = "INI";
  dlg.InitialDir = ExistingFolder("Ini");
  dlg.Options |= ofOverwritePrompt;
  if (dlg.Execute()) SaveDesktopSettings(dlg.FileName, false);
}

void TDataToolDlg::actSaveDefaultDesktopExecute() {
  if (MessageBox(this, "Save as default desktop seting ?", "Information", MB_YESNO | MB_ICONQUESTION) ==
      IDYES) {
    // Passing true leaves the readout and the video off after the save, unlike
    // actSaveSetupExecute, which brings them back.
    SaveDesktopSettings(DefaultIniFileName(), true);
  }
}

// The flag is set before the work starts, so several queued timers, or an event raised while a
// device loads, do not run it twice. It stays set when the settings file is missing, and only a
// new load or a language change clears it.
void TDataToolDlg::RestoreOnFirstIdle() {
  if (FirstIdleDone) return;
  FirstIdleDone = true;
  if (!FileExists(IniFileName)) return;
  FDoc->RestoreImage();
  if (ObjTree1) ObjTree1->RefreshTree(nullptr);
  FMachineXYZ1->LoadIniFile(IniFileName, "MachineXYZ");
  // Values print with as many decimals as the readout shows.
  SetValueDecimals(FMachineXYZ1->DigNo());
  Video->LoadIniFile(IniFileName, "Video");
}

// A window can be shown many times; DesktopLoaded limits the reading of the default file to the
// first, and FirstIdleDone makes the timers queued by later shows do nothing. With this as its
// context, the timer is dropped if the window is destroyed first.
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

// Any answer but yes keeps the window open with both devices still running. On yes they are
// switched off before the event is accepted; the settings are not saved here.
void TDataToolDlg::closeEvent(QCloseEvent* event) {
  if (MessageBox(this, "Quit ?", "Information", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    event->ignore();
    return;
  }
  Video->SetConnected(false);
  FMachineXYZ1->SetEnabled(false);
  event->accept();
}

// The desktop is carried over the switch by the two callbacks, one saving it to a file and the
// other loading it back. As the devices are off before that save, it records the video as not
// connected.
void TDataToolDlg::actLanguageExecute(int tag) {
  if (Video->GetConnected()) Video->SetConnected(false);
  if (FMachineXYZ1->Enabled()) FMachineXYZ1->SetEnabled(false);
  FLanguageVcl1->SwitchLanguageKeeping(
      tag, [this](const std::string& f) { return SaveDesktopSettings(f, false); },
      [this](const std::string& f) {
        activateWindow();
        return LoadDesktopSettings(f);
      });
  // A load has already cleared the flag; clearing it here too covers a switch that ended without
  // calling the load callback.
  FirstIdleDone = false;
}

void TDataToolDlg::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A size event can arrive while the controller does not exist yet, as the constructor sizes the
  // window long before making it, so the pointer is tested.
  if (Doc()) Doc()->RestoreImage();
}

// What hands on to the parts.
bool TDataToolDlg::LoadCalibrationTable(const std::string& n) { return FCommands->LoadCalibrationTable(n); }
bool TDataToolDlg::SaveCalibrationTable(const std::string& n) { return FCommands->SaveCalibrationTable(n); }
bool TDataToolDlg::OpenObjectFile(const std::string& n) { return FCommands->OpenObjectFile(n); }
bool TDataToolDlg::SaveObjectFile(const std::string& n) { return FCommands->SaveObjectFile(n); }
bool TDataToolDlg::OpenMacroFile(const std::string& n) { return FCommands->OpenMacroFile(n); }
bool TDataToolDlg::SaveMacroFile(const std::string& n) { return FCommands->SaveMacroFile(n); }
void TDataToolDlg::RefreshMacroList() { FCommands->RefreshMacroList(); }
void TDataToolDlg::RefreshObjectsAndSpc() { FCommands->RefreshObjectsAndSpc(); }
void TDataToolDlg::RefreshSpcViews() { FCommands->RefreshSpcViews(); }
QAction* TDataToolDlg::Action(const std::string& n) const { return FCommands->Action(n); }
QToolButton* TDataToolDlg::Button(const std::string& n) const { return FCommands->Button(n); }
std::vector<QAction*> TDataToolDlg::Actions() const { return FCommands->Actions(); }
// A change event can come before the constructor has made FCommands, hence the test, which the
// other forwarding methods do without.
void TDataToolDlg::Retranslate() {
  if (FCommands) FCommands->Retranslate();
}
void TDataToolDlg::ShowCursorPosition(double x, double y) { FStatus->ShowCursorPosition(x, y); }
void TDataToolDlg::PressToolButton(int code) { FStatus->PressToolButton(code); }
void TDataToolDlg::DrawCursors(double x, double y) { FStatus->DrawCursors(x, y); }
void TDataToolDlg::ImageMeaMouseMove(unsigned s, int x, int y) { FStatus->ImageMeaMouseMove(s, x, y); }
void TDataToolDlg::MachineXYZ1PositionSet(float x, float y, float z, float r, float a, const std::string& f) {
  FStatus->MachineXYZ1PositionSet(x, y, z, r, a, f);
}
void TDataToolDlg::MachineXYZ1Connected(bool c) { FStatus->MachineXYZ1Connected(c); }
void TDataToolDlg::LampTraffic(bool received) { FStatus->LampTraffic(received); }
// The number is the bar's place in the arguments of SetBars, and SaveDesktopSettings uses the same
// numbers; a bar inserted in the middle would shift those after it in each of these places.
bool TDataToolDlg::StatusBarShown() const { return FCommands->BarShown(0); }
bool TDataToolDlg::MacroBarShown() const { return FCommands->BarShown(1); }
bool TDataToolDlg::ToolObjBarShown() const { return FCommands->BarShown(2); }
bool TDataToolDlg::MachineDisplayShown() const { return FCommands->BarShown(3); }
