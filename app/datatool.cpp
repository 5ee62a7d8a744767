#include "app/datatool.h"

#include "app/mapimgdoc.h"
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
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/prgspcvcl.h"
#include "spc/vcl/spcgrids.h"
#include "video/videovcl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardPaths>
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

  QMenuBar* menu = menuBar();
  menu->setObjectName("MainMenu1");
  // The commands of the other menus are added by the windows' actions.
  for (const char* title : {"轉換", "定位", "計算", "顯示", "量測", "巨集", "設定", "工具箱", "手動", "語言"}) {
    QMenu* m = menu->addMenu(QString::fromUtf8(title));
    if (std::string(title) == "設定") {
      m->setObjectName("mnuSetup");
      m->addAction(QString::fromUtf8("載入設定"), this, [this] { actLoadSetupExecute(); })
          ->setObjectName("actLoadSetup");
      m->addAction(QString::fromUtf8("儲存設定"), this, [this] { actSaveSetupExecute(); })
          ->setObjectName("actSaveSetup");
      m->addAction(QString::fromUtf8("桌面儲存"), this, [this] { actSaveDefaultDesktopExecute(); })
          ->setObjectName("actSaveDefaultDesktop");
    }
  }

  toolAut = addToolBar("toolAut");
  toolAut->setObjectName("toolAut");

  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(2, 2, 2, 2);
  panMachineDisplay = new QWidget(central);
  panMachineDisplay->setObjectName("panMachineDisplay");
  {
    auto* lay = new QHBoxLayout(panMachineDisplay);
    for (const char* axis : {"X", "Y", "Z", "R", "A"}) {
      auto* l = new QLabel(QString("%1: 0.0000").arg(axis), panMachineDisplay);
      l->setObjectName(QString("lbl%1").arg(axis));
      lay->addWidget(l);
    }
    // The connection lamp goes here.
    lay->addStretch(1);
  }
  outer->addWidget(panMachineDisplay);
  auto* body = new QHBoxLayout();
  outer->addLayout(body, 1);
  panTool = new QWidget(central);
  panTool->setObjectName("panTool");
  panTool->setMinimumWidth(48);
  new QVBoxLayout(panTool);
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
  tabCapVideo->layout()->addWidget(Video);
  // The 3D view fills this page.
  auto* glPlace = new QLabel(Tab3D);
  glPlace->setObjectName("OpenGLPlace");
  Tab3D->layout()->addWidget(glPlace);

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
    tabSpc->layout()->addWidget(spcSplit);
  }

  setCentralWidget(central);
  StatusBar1 = statusBar();
  StatusBar1->setObjectName("StatusBar1");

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
  FDoc->SetIsSoundEcho(true);
  FDoc->SetIsAxisCursorDraw(true);
  FDoc->SetIsDrawText(true);
  FDoc->SetIsDrawMark(true);
  FDoc->Threshold = 200;
  FDoc->SetLeastNo(3);
  FDoc->SetInputData(1);
  FDoc->SetLengthUnit(static_cast<tagLengthUnit>(0));

  SetBars(false, true, true, true);
  PageControlLeft->setCurrentWidget(tabMea);
  PageControlRight->setCurrentWidget(tabResult);
}

TDataToolDlg::~TDataToolDlg() {
  // The controller goes first: it borrows every other component.
  FDoc.reset();
  Video->SetImage(nullptr);
}

std::string TDataToolDlg::DefaultIniFileName() {
  const QString app = QCoreApplication::applicationFilePath();
  const QFileInfo fi(app);
  const QString beside = fi.absolutePath() + "/" + fi.completeBaseName() + ".INI";
  if (QFileInfo(fi.absolutePath()).isWritable()) return beside.toStdString();
  const QString user =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Meskora";
  QDir().mkpath(user);
  return (user + "/" + fi.completeBaseName() + ".INI").toStdString();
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
    IsUseSetupPasswd = ini.ReadBool(kDesktop, "IsUseSetupPasswd", IsUseSetupPasswd);
  }
  DesktopLoaded = true;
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
