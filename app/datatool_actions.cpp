// The main window's commands: one table names every menu item, tool button
// and shortcut with its texts (numbers of the string table) and what it
// calls; the window builds its menus and bars from it and re-reads the texts
// from it after a language switch.
#include "app/datatool.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QIcon>
#include <QPixmap>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "app/languagevcl.h"
#include "app/led.h"
#include "app/mapimgdoc.h"
#include "app/objtree.h"
#include "app/opengl3d.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "app/printpages.h"
#include "geometry/base/solid.h"
#include "geometry/features/saxis.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "readout/machinexyz.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/prgspcvcl.h"
#include "spc/vcl/spcexcel.h"
#include "spc/vcl/spcgrids.h"
#include "video/overlay.h"
#include "video/videovcl.h"

static_assert(TOLVARXY == 29 && TOLVARYZ == 30 && TOLVARXZ == 31, "readout kind numbers");
static_assert(FAGORXY == 48 && FAGORYZ == 49 && FAGORXZ == 50, "readout kind numbers");
static_assert(ES_5XY == 53 && ES_5YZ == 54 && ES_5XZ == 55, "readout kind numbers");

namespace {

// Texts of the window outside the command table.
enum : int {
  sidMenuFirst = 14400,  // the ten top-level menus
  sidPageLeftFirst = 14410,
  sidPageRightFirst = 14414,
  sidLoadSetup = 14420,
  sidSaveSetup = 14421,
  sidSaveDefaultDesktop = 14422,
  sidLanguageFirst = 14430,  // six languages
  sidConnectVideoFirst = 14440,
  sidClearAll = 14441,
  sidDeleteCaption = 14442,
  sidSpcNewQuestion = 14443,
  sidDataCaption = 14444,
  sidSpcClearQuestion = 14445,
  sidSpcNoise = 14446,
  sidPointCountHint = 14447,
  sidLeastHint = 14448,
  sidSpreadHint = 14449,
  sidToolPageFirst = 14450,  // four pages of the tool panel
  sidDemoDelayHint = 14454,
};

struct TCommandDef {
  const char* Name;
  int Caption, Hint;
  const char* Shortcut;
  int Menu;             // top-level menu, -1 none
  const char* Buttons;  // buttons that run it, separated by blanks
  char Bar;             // T tool bar, F feature, I image, C calibration, V view page, S SPC bar, R display
  int Group;            // buttons of one group stay pressed alone
  bool Checkable;
  void (*Run)(TDataToolDlg& w);
};

const TCommandDef kCommands[] = {
  {"ObjOpen", 14100, 0, "", 4, "SpeedButton2 spdLoadObj", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.ObjOpenExecute();
  }},
  {"ObjSave", 14102, 0, "", 4, "SpeedButton3 spdSaveObj", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.ObjSaveExecute();
  }},
  {"ObjClear", 14104, 14105, "", 4, "SpeedButton1 spdClearObj", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.ObjClearExecute();
  }},
  {"ObjDelete", 14106, 14107, "", -1, "spdObjDelete", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->DeleteSelect(-1);
  }},
  {"HeadData", 14108, 0, "", 6, "spdFormData", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.SolidObjVcl1()->ShowHeadDataDlg();
  }},
  {"AutOpen", 14110, 0, "", 5, "spdLoadPrg", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.AutOpenExecute();
  }},
  {"AutSave", 14112, 0, "", 5, "spdSavePrg", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.AutSaveExecute();
  }},
  {"actSaveTab", 14114, 0, "", -1, "spdTabSave", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.actSaveTabExecute();
  }},
  {"spdTabLoadClick", 14116, 14117, "", -1, "spdTabLoad", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.spdTabLoadClick();
  }},
  {"spdTab1Click", 14118, 14119, "", -1, "spdTab1", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.CalibrationSlot(1, false);
  }},
  {"spdTab2Click", 14120, 14121, "", -1, "spdTab2", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.CalibrationSlot(2, false);
  }},
  {"spdTab3Click", 14122, 14123, "", -1, "spdTab3", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.CalibrationSlot(3, false);
  }},
  {"spdTab4Click", 14124, 14125, "", -1, "spdTab4", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.CalibrationSlot(4, false);
  }},
  {"spdTab5Click", 14126, 14127, "", -1, "spdTab5", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.CalibrationSlot(5, false);
  }},
  {"spdLoadPicClick", 14128, 14129, "", -1, "spdLoadPic", 'I', 0, false,
   [](TDataToolDlg& w) {
    w.spdLoadPicClick();
  }},
  {"spdGrabClick", 14130, 14131, "", -1, "spdGrab", 'I', 0, false,
   [](TDataToolDlg& w) {
    w.spdGrabClick();
  }},
  {"MenuItem2Click", 14132, 0, "", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.SavePictureOf(false);
  }},
  {"MenuItem4Click", 14134, 0, "", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.SavePictureOf(true);
  }},
  {"TranWord", 14136, 0, "", 0, "spdWord", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.ExportOffice(false);
  }},
  {"TranExcel", 14138, 0, "", 0, "spdExcel", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.ExportOffice(true);
  }},
  {"TranDxf", 14140, 0, "", 0, "spdDxf", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.TranDxfExecute();
  }},
  {"spdPrintClick", 14142, 14143, "", -1, "spdPrint", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.spdPrintClick();
  }},
  {"execlSpcClick", 14144, 14145, "", -1, "execlSpc", 'S', 0, false,
   [](TDataToolDlg& w) {
    // The chart's workbook follows when the chart is shown; tests in rows
    // when the horizontal grid is the grid shown.
    auto* pages = qobject_cast<QStackedWidget*>(w.SpcDataAllHor->parentWidget());
    SpcExcelReport(*w.PrgSpcVcl1(), w.SpcChart->isVisible() ? w.SpcChart : nullptr,
                   pages && pages->currentWidget() == w.SpcDataAllHor);
  }},
  {"AutRecording", 14146, 0, "", 5, "spdRecording", 'T', 5, true,
   [](TDataToolDlg& w) {
    w.AutRecordingExecute();
  }},
  {"AutStop", 14148, 14149, "", 5, "spdStop", 'T', 5, true,
   [](TDataToolDlg& w) {
    w.AutStopExecute();
  }},
  {"AutPlay", 14150, 0, "", 5, "spdPlay", 'T', 5, true,
   [](TDataToolDlg& w) {
    w.AutPlayExecute(false);
  }},
  {"AutPlayNoStop", 14152, 14153, "", 5, "spdContinuous", 'T', 5, true,
   [](TDataToolDlg& w) {
    w.AutPlayExecute(true);
  }},
  {"AutClear", 14154, 0, "", 5, "spdClear", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.AutClearExecute();
  }},
  {"AutDelete", 14156, 14157, "", 5, "spdRewind", 'T', 0, false,
   [](TDataToolDlg& w) {
    w.AutDeleteExecute();
  }},
  {"AutDemo", 14158, 14159, "", -1, "spdDemo", 'T', 0, true,
   [](TDataToolDlg& w) {
    w.AutDemoExecute();
  }},
  {"CalPoint", 14160, 14161, "", 2, "spdPoint", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(1);
  }},
  {"CalMidPP", 14162, 14163, "", 2, "spdMidPP", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(2);
  }},
  {"CalMidPLin", 14164, 14165, "", 2, "spdMidPLin", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(3);
  }},
  {"CalLeastCircle", 14166, 14167, "", 2, "spdLeastCircle", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(5);
  }},
  {"CalCirCir", 14168, 14169, "", 2, "spdCirCir", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(6);
  }},
  {"CalLine", 14170, 14171, "", 2, "spdLine", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(7);
  }},
  {"CalLinLin", 14172, 14173, "", 2, "spdLinLin", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(8);
  }},
  {"CalLinCir", 14174, 14175, "", 2, "spdLinCir", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(9);
  }},
  {"CalArc", 14176, 14177, "", 2, "spdArc", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(10);
  }},
  {"CalRectangle", 14178, 14179, "", 2, "spdRectangle", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(12);
  }},
  {"CalCirCirL", 14180, 14181, "", 2, "spdCirCirL", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(13);
  }},
  {"CalBSpline", 14182, 14183, "", 2, "spdSpline", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(14);
  }},
  {"actLeastLine", 14184, 14185, "", 2, "spdLeastLine", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(16);
  }},
  {"actSphere", 14186, 14187, "", 2, "spdSphere", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(17);
  }},
  {"actPointCir", 14188, 14189, "", 2, "spdPointCir", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(20);
  }},
  {"actLinCir1", 14190, 14191, "", 2, "spdLinCir1", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(21);
  }},
  {"spdIILineClick", 14192, 14193, "", 2, "spdIILine", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(22);
  }},
  {"spdLinLinMidClick", 14194, 14195, "", 2, "spdLinLinMid", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(23);
  }},
  {"spdSplineRectClick", 14196, 14197, "", 2, "spdSplineRect", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(24);
  }},
  {"spdIILineAngClick", 14198, 14199, "", 2, "spdIILineAng", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->AngleInput();
    w.Doc()->SetInputData(25);
  }},
  {"AxisTriXY", 14200, 14201, "", 1, "spdAxisTriXY", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(257);
  }},
  {"AxisTriOrg", 14202, 14203, "", 1, "spdAxisTriOrg", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(258);
  }},
  {"AxisTwoPoint", 14204, 14205, "", 1, "spdAxisMidPP", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(259);
  }},
  {"AxisTwoLine", 14206, 14207, "", 1, "spdAxisLinLin", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(260);
  }},
  {"AxisTranslation", 14208, 14209, "", 1, "spdAxisTranslate", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(261);
  }},
  {"AxisRotate", 14210, 14211, "", 1, "spdAxisRotate", 'F', 1, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(262);
  }},
  {"AxisOringe", 14212, 14213, "", 1, "spdAxisOringe", 'F', 0, false,
   [](TDataToolDlg& w) {
    w.AxisOringeExecute();
  }},
  {"InpCircle", 14214, 14215, "", -1, "spdSqrCircle", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(5);
    w.Doc()->SetInputMethod(2);
  }},
  {"actInpArc", 14216, 14217, "", -1, "spdSqrArc", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(10);
    w.Doc()->SetInputMethod(17);
  }},
  {"actInpLinePoint", 14218, 14219, "", -1, "spdSqrLinePoint", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(1);
    w.Doc()->SetInputMethod(18);
  }},
  {"actInpLeastLine", 14220, 14221, "", -1, "spdSqrLine", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(16);
    w.Doc()->SetInputMethod(14);
  }},
  {"actInpBSpline", 14222, 14223, "", -1, "spdSqrBSpline", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(14);
    w.Doc()->SetInputMethod(13);
  }},
  {"actInpLineLeft", 14224, 14225, "", -1, "spdSqrLineLeft", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(16);
    w.Doc()->SetInputMethod(19);
  }},
  {"actInpLineRight", 14226, 14227, "", -1, "spdSqrLineRight", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(16);
    w.Doc()->SetInputMethod(20);
  }},
  {"spdMagicCircleClick", 14228, 14229, "", -1, "spdMagicCircle", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(5);
    w.Doc()->SetInputMethod(21);
  }},
  {"spdMagicBSplineClick", 14230, 14231, "", -1, "spdMagicBSpline", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputData(24);
    w.Doc()->SetInputMethod(22);
  }},
  {"spdSqrPoint1Click", 14232, 14233, "", -1, "spdSqrPoint1", 'I', 2, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputMethod(9);
  }},
  {"spdSqrBSplinePartClick", 14234, 14235, "", -1, "spdSqrBSplinePart", 'I', 0, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetPartOfKind(w.Doc()->GetPartOfKind() == poWhole ? poPart : poWhole);
  }},
  {"actImgRun", 14236, 14237, "", -1, "spdSqrRun", 'I', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->ImgPartInput();
  }},
  {"actImgRunTest", 14238, 14239, "", -1, "spdSqrRunTest", 'I', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->ImgRun();
  }},
  {"actImgInverse", 14240, 14241, "", -1, "spdSqrInverse", 'I', 0, true,
   [](TDataToolDlg& w) {
    w.actImgInverseExecute();
  }},
  {"actImgAutoThreshold", 14242, 14243, "", -1, "spdAutoThreshold", 'I', 0, false,
   [](TDataToolDlg& w) {
    w.actImgAutoThresholdExecute();
  }},
  {"InpAssign", 14244, 14245, "", 3, "spdDotPoint", 'V', 3, true,
   [](TDataToolDlg& w) {
    w.ViewTool(0, Qt::CrossCursor);
  }},
  {"DspMemOut", 14246, 14247, "", 3, "spdPastRead", 'V', 3, true,
   [](TDataToolDlg& w) {
    w.ViewTool(3, Qt::ArrowCursor);
  }},
  {"DspZoomIn", 14248, 14249, "", 3, "spdZoomIn", 'V', 3, true,
   [](TDataToolDlg& w) {
    w.ViewTool(4, Qt::ArrowCursor);
  }},
  {"DspZoomOut", 14250, 14251, "", 3, "spdZoomOut", 'V', 3, true,
   [](TDataToolDlg& w) {
    w.ViewTool(5, Qt::ArrowCursor);
  }},
  {"DspPan", 14252, 14253, "", 3, "spdPan", 'V', 3, true,
   [](TDataToolDlg& w) {
    w.ViewTool(6, Qt::OpenHandCursor);
  }},
  {"DspWindow", 14254, 14255, "", 3, "spdZoomWindow", 'V', 3, true,
   [](TDataToolDlg& w) {
    w.ViewTool(8, Qt::ArrowCursor);
  }},
  {"DspZoomAll", 14256, 14257, "", 3, "spdZoomAll", 'V', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->ZoomAll();
  }},
  {"actMarkInput", 14258, 14259, "F5", -1, "spdForce", 'V', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->CheckInput(1);
  }},
  {"actForceInput", 14260, 14261, "Space", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->ForceRead();
    w.Doc()->CheckInput(0);
  }},
  {"actCancelInput", 14262, 14263, "", -1, "spdCancel", 'V', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->CancelInput();
  }},
  {"spdCorrectSetClick", 14264, 14265, "", -1, "spdCorrectSet", 'C', 0, false,
   [](TDataToolDlg& w) {
    if (w.ImgTab()->DlgSetUnit(0, 0) == 1) w.Doc()->RestoreImage();
  }},
  {"spdCorrectSetHClick", 14266, 14267, "", -1, "spdCorrectSetH", 'C', 4, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputMethod(11);
  }},
  {"spdCorrectSetVClick", 14268, 14269, "", -1, "spdCorrectSetV", 'C', 4, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetInputMethod(12);
  }},
  {"spdCorrectVideoClick", 14270, 14271, "", -1, "spdCorrectVideo", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->CorrectVideo();
  }},
  {"spdCorrectVideoCircleClick", 14272, 14273, "", -1, "spdCorrectVideoCircle", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->CorrectVideoCircle();
  }},
  {"actCorrectAuto", 14274, 14275, "", -1, "spdCorrectSetAuto", 'C', 4, true,
   [](TDataToolDlg& w) {
    w.CorrectAuto(4);
  }},
  {"actCorrectAutoN", 14276, 14277, "", -1, "spdCorrectSetAutoN", 'C', 4, true,
   [](TDataToolDlg& w) {
    w.CorrectAuto(100);
  }},
  {"CfgSound", 14278, 14279, "", 3, "spdSound", 'V', 0, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetIsSoundEcho(!w.Doc()->GetIsSoundEcho());
  }},
  {"CfgPixelSize", 14280, 14281, "", 3, "spdPixelSize", 'V', 0, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetIsAxisCursorDraw(!w.Doc()->GetIsAxisCursorDraw());
  }},
  {"SetupTextDraw", 14282, 14283, "", 3, "spdTextDraw", 'V', 0, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetIsDrawText(!w.Doc()->GetIsDrawText());
  }},
  {"SetupMark", 14284, 14285, "", 3, "spdMark", 'V', 0, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetIsDrawMark(!w.Doc()->GetIsDrawMark());
  }},
  {"actBackground", 14286, 14287, "", 3, "spdBackground", 'V', 0, true,
   [](TDataToolDlg& w) {
    w.Doc()->SetIsBackImage(!w.Doc()->GetIsBackImage());
  }},
  {"UnitChange", 14288, 14289, "", 3, "spdMMInch", 'V', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->ChangeMMUnit();
    w.ImageMea->RestoreCursor();
  }},
  {"DegChange", 14290, 14291, "", 3, "spdAngle", 'V', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->ChangeDegUnit();
  }},
  {"spdMouseDspClick", 14292, 14293, "", -1, "spdMouseDsp", 'R', 0, true,
   [](TDataToolDlg& w) {
    w.MouseXYShow = !w.MouseXYShow;
    w.Action("spdMouseDspClick")->setChecked(w.MouseXYShow);
  }},
  {"tbrObj", 14294, 14295, "", 7, "", '-', 0, true,
   [](TDataToolDlg& w) {
    w.ToggleBar(2);
  }},
  {"tbrAut", 14296, 14297, "", 7, "", '-', 0, true,
   [](TDataToolDlg& w) {
    w.ToggleBar(1);
  }},
  {"actMachineDisplay", 14298, 14299, "", 7, "", '-', 0, true,
   [](TDataToolDlg& w) {
    w.ToggleBar(3);
  }},
  {"tbrStatus", 14300, 14301, "", 7, "", '-', 0, true,
   [](TDataToolDlg& w) {
    w.ToggleBar(0);
  }},
  {"SetupMachine", 14302, 0, "", 6, "", '-', 0, false,
   [](TDataToolDlg& w) {
    if (!w.SetupAllowed()) return;
    w.MachineXYZ1()->Setup();
    SetValueDecimals(w.MachineXYZ1()->DigNo());
  }},
  {"actMachineLookup", 14304, 0, "", 6, "", '-', 0, false,
   [](TDataToolDlg& w) {
    if (w.SetupAllowed()) w.MachineXYZ1()->SetLookupTableDlg();
  }},
  {"actMachineConnect", 14306, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.actMachineConnectExecute();
  }},
  {"actKeyShow", 14308, 14309, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->KeyInShow();
  }},
  {"actLargeXYZShow", 14310, 14311, "", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->LargeDlgShow();
  }},
  {"actRS232Monitor", 14312, 14313, "Ctrl+Alt+M", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->ShowRS232Monitor();
  }},
  {"TolvarXY1", 14314, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(TOLVARXY);
  }},
  {"TolvarYZ1", 14316, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(TOLVARYZ);
  }},
  {"TolvarZX1", 14318, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(TOLVARXZ);
  }},
  {"FagorXY1", 14320, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(FAGORXY);
  }},
  {"FagorYZ1", 14322, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(FAGORYZ);
  }},
  {"FagorZX1", 14324, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(FAGORXZ);
  }},
  {"ES53AxisXY1", 14326, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(ES_5XY);
  }},
  {"ES5YZ1", 14328, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(ES_5YZ);
  }},
  {"ES5ZX1", 14330, 0, "", 8, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.MachineXYZ1()->SetKind(ES_5XZ);
  }},
  {"SetupVideo", 14332, 0, "", 6, "", '-', 0, false,
   [](TDataToolDlg& w) {
    if (w.SetupAllowed()) w.Video->Setup();
  }},
  {"SetuoSensity", 14334, 0, "", 6, "", '-', 0, false,
   [](TDataToolDlg& w) {
    if (w.SetupAllowed()) w.Video->SetupSensity();
  }},
  {"actRectSizeX", 14336, 0, "Ctrl+Q", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetRectX(w.Video->GetOverlayRectX() + 1);
  }},
  {"actRectSizeXm", 14338, 0, "Ctrl+Z", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetRectX(w.Video->GetOverlayRectX() - 1);
  }},
  {"actRectSizeY", 14340, 0, "Ctrl+E", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetRectY(w.Video->GetOverlayRectY() + 1);
  }},
  {"actRectSizeYm", 14342, 0, "Ctrl+C", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetRectY(w.Video->GetOverlayRectY() - 1);
  }},
  {"actRectSizeXY", 14344, 0, "Ctrl+R", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetRectX(w.Video->GetOverlayRectX() + 1);
    w.Video->SetRectY(w.Video->GetOverlayRectY() + 1);
  }},
  {"actRectSizeXYm", 14346, 0, "Ctrl+F", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetRectX(w.Video->GetOverlayRectX() - 1);
    w.Video->SetRectY(w.Video->GetOverlayRectY() - 1);
  }},
  {"actCentX", 14348, 0, "Ctrl+D", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetCentX(w.Video->GetOverlayCentX() + 1);
  }},
  {"actCentXm", 14350, 0, "Ctrl+A", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetCentX(w.Video->GetOverlayCentX() - 1);
  }},
  {"actCentY", 14352, 0, "Ctrl+X", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetCentY(w.Video->GetOverlayCentY() + 1);
  }},
  {"actCentYm", 14354, 0, "Ctrl+W", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetCentY(w.Video->GetOverlayCentY() - 1);
  }},
  {"actSquarVideo", 14356, 0, "Ctrl+S", -1, "", '-', 0, false,
   [](TDataToolDlg& w) {
    w.Video->SetCirR(w.Video->GetOverlayRectX());
  }},
  {"actFocusReset", 14358, 0, "", -1, "", '-', 0, false,
   [](TDataToolDlg&) {
    LiveOverlay().ResetFocusPeaks();
  }},
  {"actDrawVideoMEA", 14360, 14361, "", -1, "spdDrawVideo", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->DrawSolidToVideo();
    w.ShowVideoPage();
  }},
  {"actClearVideoMEA", 14362, 14363, "", -1, "spdDrawVideoNo", 'C', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->ClearVideoMask(1);
    w.ShowVideoPage();
  }},
  {"spdNewSprClick", 14364, 14365, "", -1, "spdNewSpr", 'S', 0, false,
   [](TDataToolDlg& w) {
    w.spdNewSprClick();
  }},
  {"spdOpenSprClick", 14366, 14367, "", -1, "spdOpenSpr", 'S', 0, false,
   [](TDataToolDlg& w) {
    w.spdOpenSprClick();
  }},
  {"spdSaveSprClick", 14368, 14369, "", -1, "spdSaveSpr", 'S', 0, false,
   [](TDataToolDlg& w) {
    w.spdSaveSprClick();
  }},
  {"spdClearSprClick", 14370, 14371, "", -1, "spdClearSpr", 'S', 0, false,
   [](TDataToolDlg& w) {
    w.spdClearSprClick();
  }},
  {"spdDeleteSpcLastOneClick", 14372, 14373, "", -1, "spdDeleteSpcLastOne", 'S', 0, false,
   [](TDataToolDlg& w) {
    w.Doc()->DeleteSpcLastOne();
    w.RefreshObjectsAndSpc();
  }},
  {"spdXRClick", 14374, 14375, "", -1, "spdXR", 'S', 6, true,
   [](TDataToolDlg& w) {
    w.SpcChart->SetFig(5);
    w.RefreshSpcViews();
  }},
  {"spdXmRClick", 14376, 14377, "", -1, "spdXmR", 'S', 6, true,
   [](TDataToolDlg& w) {
    w.SpcChart->SetFig(6);
    w.RefreshSpcViews();
  }},
  {"spdXRmClick", 14378, 14379, "", -1, "spdXRm", 'S', 6, true,
   [](TDataToolDlg& w) {
    w.SpcChart->SetFig(7);
    w.RefreshSpcViews();
  }},
  {"spdXSClick", 14380, 14381, "", -1, "spdXS", 'S', 6, true,
   [](TDataToolDlg& w) {
    w.SpcChart->SetFig(8);
    w.RefreshSpcViews();
  }},
};

// The buttons whose double click swaps the reference axis.
constexpr const char* kAxisKindButtons[] = {"spdAxisTriXY", "spdAxisTriOrg", "spdAxisMidPP", "spdAxisLinLin",
                                            "spdAxisRotate"};

// A speed button: a tool button that also reports double clicks.
class TSpeedButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  std::function<void()> OnDblClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (OnDblClick && e->button() == Qt::LeftButton) {
      OnDblClick();
      return;
    }
    QToolButton::mouseDoubleClickEvent(e);
  }
};

QString Str(int id) { return QString::fromStdString(LoadStr(id)); }

bool RunDialog(TFileDialogBase& dlg, const char* filter, const char* ext, const char* dir, unsigned options,
               std::string& file) {
  dlg.Filter = filter;
  dlg.DefaultExt = ext;
  dlg.InitialDir = dir;
  dlg.Options |= options;
  if (!dlg.Execute()) return false;
  file = dlg.FileName;
  return true;
}

bool OpenFile(const char* filter, const char* ext, const char* dir, std::string& file,
              unsigned options = ofFileMustExist) {
  TOpenDialog dlg;
  return RunDialog(dlg, filter, ext, dir, options, file);
}

bool SaveFile(const char* filter, const char* ext, const char* dir, std::string& file) {
  TSaveDialog dlg;
  return RunDialog(dlg, filter, ext, dir, ofOverwritePrompt, file);
}

const char* const kMeaFilter = "*.mea|*.mea";
const char* const kAutFilter = "巨集(*.aut)|*.aut";
// The calibration tables are written as .scn files: the dialogs offer that.
const char* const kTabFilter = "校正檔(*.scn)|*.scn";
const char* const kPictureFilter =
    "Pictures (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg";
// The overview writes JPEG for ".jpg", a bitmap otherwise; the live video
// always writes a bitmap.
const char* const kSavePictureFilter = "Bitmaps (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg";
const char* const kSaveVideoFilter = "Bitmaps (*.bmp)|*.bmp";

// What the printed report takes from the window.
class TWindowPrintSource : public TPrintSource {
 public:
  explicit TWindowPrintSource(TDataToolDlg& w) : W(w) {}
  TSolidObjVcl* PrintObjVcl() override { return W.SolidObjVcl1(); }
  TPrgSpcVcl* PrintSpcVcl() override { return W.PrgSpcVcl1(); }
  TImgViewSeam* PrintMeasureView() override { return W.ImageMea; }
  double PrintOverviewAspect() override {
    return W.WholeImg && W.WholeImg->width() > 0 ? double(W.WholeImg->height()) / W.WholeImg->width() : 0.75;
  }
  TDataToolDlg& W;
};

}  // namespace

QAction* TDataToolDlg::Action(const std::string& name) const {
  const auto it = FActions.find(name);
  return it == FActions.end() ? nullptr : it->second;
}

QToolButton* TDataToolDlg::Button(const std::string& name) const {
  const auto it = FButtons.find(name);
  return it == FButtons.end() ? nullptr : it->second;
}

std::vector<QAction*> TDataToolDlg::Actions() const {
  std::vector<QAction*> out;
  for (const TCommand& c : FCommands) out.push_back(c.Action);
  return out;
}

void TDataToolDlg::AddText(QObject* o, int kind, int id, int extra) { FTexts.push_back({o, kind, id, extra}); }

void TDataToolDlg::BuildCommands() {
  QMenuBar* menu = menuBar();
  menu->setObjectName("MainMenu1");
  QMenu* menus[10];
  static const char* const menuNames[10] = {"mnuTrans", "mnuAxis", "mnuCal", "mnuDisplay", "mnuObject",
                                            "mnuMacro", "mnuSetup", "mnuBars", "mnuManual", "mnuLanguage"};
  for (int i = 0; i < 10; ++i) {
    menus[i] = menu->addMenu(QString());
    menus[i]->setObjectName(menuNames[i]);
    AddText(menus[i], 3, sidMenuFirst + i);
  }
  {
    QMenu* m = menus[6];
    QAction* a = m->addAction(QString(), this, [this] { actLoadSetupExecute(); });
    a->setObjectName("actLoadSetup");
    AddText(a, 0, sidLoadSetup);
    a = m->addAction(QString(), this, [this] { actSaveSetupExecute(); });
    a->setObjectName("actSaveSetup");
    AddText(a, 0, sidSaveSetup);
    a = m->addAction(QString(), this, [this] { actSaveDefaultDesktopExecute(); });
    a->setObjectName("actSaveDefaultDesktop");
    AddText(a, 0, sidSaveDefaultDesktop);
    m->addSeparator();
  }
  for (int tag = 0; tag < 6; ++tag) {
    QAction* a = menus[9]->addAction(QString(), this, [this, tag] { actLanguageExecute(tag); });
    a->setObjectName(QString("mnuLanguage%1").arg(tag));
    AddText(a, 0, sidLanguageFirst + tag);
  }

  // The tool panel's pages.
  auto* tools = new QTabWidget(panTool);
  tools->setObjectName("panToolPages");
  panTool->layout()->addWidget(tools);
  QGridLayout* grids[4];
  static const char* const pageNames[4] = {"tabFeature", "tabImage", "tabAxis", "tabView"};
  for (int i = 0; i < 4; ++i) {
    auto* page = new QWidget(tools);
    page->setObjectName(pageNames[i]);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    grids[i] = new QGridLayout();
    grids[i]->setSpacing(1);
    outer->addLayout(grids[i]);
    outer->addStretch(1);
    tools->addTab(page, QString());
    FBarPages[i] = page;
    AddText(tools, 2, sidToolPageFirst + i, i);
  }
  auto* spcBar = new QToolBar(tabSpc);
  spcBar->setObjectName("toolSpc");
  static_cast<QVBoxLayout*>(tabSpc->layout())->insertWidget(0, spcBar);

  // The results page has its own buttons for the measured-object files.
  auto* resultBar = new QToolBar(tabResult);
  resultBar->setObjectName("toolResult");
  static_cast<QVBoxLayout*>(tabResult->layout())->insertWidget(0, resultBar);

  std::map<int, QActionGroup*> groups;
  int placed[4] = {};
  for (const TCommandDef& d : kCommands) {
    auto* a = new QAction(this);
    a->setObjectName(d.Name);
    if (*d.Shortcut) {
      a->setShortcut(QKeySequence(QString::fromLatin1(d.Shortcut)));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(d.Checkable);
    if (d.Group) {
      QActionGroup*& g = groups[d.Group];
      if (!g) g = new QActionGroup(this);
      g->addAction(a);
    }
    auto run = d.Run;
    connect(a, &QAction::triggered, this, [this, run] { run(*this); });
    addAction(a);  // shortcuts work wherever the focus is in the window
    if (d.Menu >= 0) menus[d.Menu]->addAction(a);
    FActions[d.Name] = a;
    FCommands.push_back({a, d.Caption, d.Hint});

    const QStringList names = QString::fromLatin1(d.Buttons).split(' ', Qt::SkipEmptyParts);
    for (const QString& n : names) {
      auto* b = new TSpeedButton();
      b->setObjectName(n);
      b->setDefaultAction(a);
      b->setAutoRaise(true);
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      FButtons[n.toStdString()] = b;
      const char bar = n.startsWith("SpeedButton") ? 'O' : d.Bar;
      switch (bar) {
        case 'O': resultBar->addWidget(b); break;
        case 'T': toolAut->addWidget(b); break;
        case 'S': spcBar->addWidget(b); break;
        case 'R': panMachineDisplay->layout()->addWidget(b); break;
        default: {
          const int page = d.Bar == 'F' ? 0 : d.Bar == 'I' ? 1 : d.Bar == 'C' ? 2 : 3;
          b->setParent(FBarPages[page]);
          b->setMinimumWidth(84);
          grids[page]->addWidget(b, placed[page] / 2, placed[page] % 2);
          ++placed[page];
        }
      }
    }
  }
  // Double clicks.
  for (const char* n : {"spdSpline", "spdSplineRect"})
    static_cast<TSpeedButton*>(Button(n))->OnDblClick = [this] { SolidObjVcl1()->SetupBSpline(); };
  for (int n = 1; n <= 5; ++n)
    static_cast<TSpeedButton*>(Button("spdTab" + std::to_string(n)))->OnDblClick = [this, n] {
      CalibrationSlot(n, true);
    };
  // The axis constructions: a double click swaps the axis the measured line gives.
  for (const char* n : kAxisKindButtons) {
    auto* b = static_cast<TSpeedButton*>(Button(n));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->OnDblClick = [this] { SetupAxisCountKind(); };
  }
  ShowAxisKind();

  // The least point count, on the feature page.
  edtLeast = new QSpinBox(FBarPages[0]);
  edtLeast->setObjectName("edtLeast");
  edtLeast->setRange(1, 1000);
  edtLeast->setValue(3);
  AddText(edtLeast, 1, sidLeastHint);
  grids[0]->addWidget(edtLeast, placed[0] / 2 + 1, 0, 1, 2);
  connect(edtLeast, &QSpinBox::valueChanged, this, [this](int v) { Doc()->SetLeastNo(v); });

  // The image page's bars: threshold, dilate/erode, sample step.
  struct TBarDef {
    QScrollBar** Bar;
    QLineEdit** Edit;
    const char* BarName;
    const char* EditName;
    int Min, Max;
  };
  const TBarDef bars[] = {{&scrThreshold, &edtThreshold, "scrThreshold", "edtThreshold", 0, 255},
                          {&scrDilateErode, &edtDilateErode, "scrDilateErode", "edtDilateErode", 0, 10},
                          {&scrImgSample, &edtImgSample, "scrImgSample", "edtImgSample", 1, 200}};
  int row = placed[1] / 2 + 1;
  for (const TBarDef& b : bars) {
    *b.Bar = new QScrollBar(Qt::Horizontal, FBarPages[1]);
    (*b.Bar)->setObjectName(b.BarName);
    (*b.Bar)->setRange(b.Min, b.Max);
    *b.Edit = new QLineEdit(FBarPages[1]);
    (*b.Edit)->setObjectName(b.EditName);
    (*b.Edit)->setReadOnly(true);
    (*b.Edit)->setMaximumWidth(48);
    grids[1]->addWidget(*b.Bar, row, 0);
    grids[1]->addWidget(*b.Edit, row, 1);
    ++row;
  }
  edtImgDataNo = new QLineEdit(FBarPages[1]);
  edtImgDataNo->setObjectName("edtImgDataNo");
  edtImgDataNo->setReadOnly(true);
  grids[1]->addWidget(edtImgDataNo, row, 0, 1, 2);
  connect(scrThreshold, &QScrollBar::valueChanged, this, [this](int v) {
    if (Doc()->GetThreshold() != v) Doc()->SetThreshold(v);
  });
  connect(scrDilateErode, &QScrollBar::valueChanged, this, [this](int v) {
    Doc()->SetImgDilateErode(v, v);
    edtDilateErode->setText(QString::number(Doc()->GetImgErode()));
  });
  connect(scrImgSample, &QScrollBar::valueChanged, this, [this](int v) {
    edtImgSample->setText(QString::number(v));
    if (Doc()->GetImgSample() != v) {
      Doc()->SetImgSample(v);
      edtImgDataNo->setText(QString::number(Doc()->GetImgDataNo()));
    }
  });

  // The demonstration's bars, shown while it is on.
  trkSpcDemo = new QSlider(Qt::Horizontal, toolAut);
  trkSpcDemo->setObjectName("trkSpcDemo");
  trkSpcDemo->setRange(0, 20);
  trkSpcDemo->setValue(4);
  trkSpcDemo->setMaximumWidth(100);
  AddText(trkSpcDemo, 1, sidSpreadHint);
  lblSpcDemo = new QLabel(toolAut);
  lblSpcDemo->setObjectName("lblSpcDemo");
  trkDemoDelay = new QSlider(Qt::Horizontal, toolAut);
  trkDemoDelay->setObjectName("trkDemoDelay");
  trkDemoDelay->setRange(0, 2000);
  trkDemoDelay->setMaximumWidth(100);
  AddText(trkDemoDelay, 1, sidDemoDelayHint);
  // A tool bar hides a widget through its action.
  for (QWidget* wdg : {static_cast<QWidget*>(trkSpcDemo), static_cast<QWidget*>(lblSpcDemo),
                       static_cast<QWidget*>(trkDemoDelay)}) {
    QAction* a = toolAut->addWidget(wdg);
    a->setObjectName(wdg->objectName() + "Action");
    a->setVisible(false);
  }
  connect(trkSpcDemo, &QSlider::valueChanged, this, [this](int v) {
    Doc()->SpcDemoRnd = v;
    lblSpcDemo->setText(Str(sidSpcNoise) + QString::number(v));
  });
  connect(trkDemoDelay, &QSlider::valueChanged, this, [this](int v) { Doc()->DemoDelay = v; });

  // Pop-up menus of the overview and of the video.
  WholeImg->setContextMenuPolicy(Qt::ActionsContextMenu);
  WholeImg->addAction(Action("MenuItem2Click"));
  Video->setContextMenuPolicy(Qt::ActionsContextMenu);
  Video->addAction(Action("MenuItem4Click"));
  Video->addAction(Action("actFocusReset"));

  // The 3D page's eighteen views.
  auto* bar3d = new QToolBar(Tab3D);
  bar3d->setObjectName("tool3D");
  static_cast<QVBoxLayout*>(Tab3D->layout())->insertWidget(0, bar3d);
  static const char* const views[18] = {"Front",    "Rear",     "Left",     "Right",    "Top",      "Bottom",
                                        "YXEqualA", "YXEqualB", "YXEqualC", "YXEqualD", "ZXEqualA", "ZXEqualB",
                                        "ZXEqualC", "ZXEqualD", "Equal2A",  "Equal2B",  "Equal2C",  "Equal2D"};
  for (int tag = 0; tag < 18; ++tag) {
    QAction* a = bar3d->addAction(views[tag], this, [this, tag] {
      if (OpenGLObj1) OpenGLObj1->SetFigKind(tag);
    });
    a->setToolTip(views[tag]);
    a->setObjectName(QString("ToolButton%1").arg(tag + 1));
  }
}

void TDataToolDlg::Retranslate() {
  for (const TCommand& c : FCommands) {
    const QString caption = Str(c.Caption);
    QString hint = c.Hint ? Str(c.Hint) : caption;
    c.Action->setText(caption);
    // A two-part hint: the short part as tool tip, the long one in the status line.
    const int bar = hint.indexOf('|');
    if (bar >= 0) {
      c.Action->setStatusTip(hint.mid(bar + 1).trimmed());
      hint = hint.left(bar).trimmed();
    } else {
      c.Action->setStatusTip(hint);
    }
    c.Action->setToolTip(hint);
  }
  for (const TText& t : FTexts) {
    const QString s = Str(t.Id);
    switch (t.Kind) {
      case 0:
        if (auto* a = qobject_cast<QAction*>(t.Object)) a->setText(s);
        else if (auto* l = qobject_cast<QLabel*>(t.Object)) l->setText(s);
        break;
      case 1:
        if (auto* w = qobject_cast<QWidget*>(t.Object)) w->setToolTip(s);
        break;
      case 2:
        if (auto* tabs = qobject_cast<QTabWidget*>(t.Object)) tabs->setTabText(t.Extra, s);
        break;
      case 3:
        if (auto* m = qobject_cast<QMenu*>(t.Object)) m->setTitle(s);
        break;
    }
  }
  if (lblSpcDemo) lblSpcDemo->setText(Str(sidSpcNoise) + QString::number(trkSpcDemo->value()));
}

void TDataToolDlg::SetupAxisCountKind() {
  AxisLineKind = AxisLineKind == 1 ? 0 : 1;
  ShowAxisKind();
}

// The axis buttons carry the letter of the axis a measured line becomes.
void TDataToolDlg::ShowAxisKind() {
  const bool y = AxisLineKind == 1;
  QPixmap pic(16, 16);
  pic.fill(Qt::transparent);
  {
    QPainter p(&pic);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(y ? QColor(0, 128, 0) : QColor(192, 0, 0));
    p.drawText(pic.rect(), Qt::AlignCenter, y ? "Y" : "X");
  }
  for (const char* n : kAxisKindButtons)
    if (QToolButton* b = Button(n)) b->defaultAction()->setIcon(QIcon(pic));
}

bool TDataToolDlg::SetupAllowed() { return !IsUseSetupPasswd || Doc()->CheckPassword() == 1; }

void TDataToolDlg::ObjOpenExecute() {
  std::string f;
  if (OpenFile(kMeaFilter, "mea", "MEA", f)) OpenObjectFile(f);
}

void TDataToolDlg::ObjSaveExecute() {
  std::string f;
  if (SaveFile(kMeaFilter, "mea", "Mea", f)) SaveObjectFile(f);
}

void TDataToolDlg::ObjClearExecute() {
  if (MessageBox(this, LoadStr(sidClearAll), LoadStr(sidDeleteCaption), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  Doc()->DeleteAll();
  // Each cancel takes one queued point; the count bounds the loop.
  for (int n = Doc()->BnkPointNo(); n > 0 && Doc()->BnkPointNo() != 0; --n) Doc()->CancelInput();
}

void TDataToolDlg::AutOpenExecute() {
  std::string f;
  if (OpenFile(kAutFilter, "aut", "Aut", f, ofFileMustExist | ofPathMustExist)) OpenMacroFile(f);
}

void TDataToolDlg::AutSaveExecute() {
  std::string f;
  if (SaveFile(kAutFilter, "aut", "Aut", f)) SaveMacroFile(f);
}

void TDataToolDlg::actSaveTabExecute() {
  std::string f;
  if (SaveFile(kTabFilter, "scn", "TAB", f)) SaveCalibrationTable(f);
}

void TDataToolDlg::spdTabLoadClick() {
  std::string f;
  if (!OpenFile(kTabFilter, "scn", "TAB", f)) return;
  LoadCalibrationTable(f);
  Doc()->RestoreImage();
}

void TDataToolDlg::CalibrationSlot(int n, bool doubleClick) {
  if (n < 1 || n > 5) return;
  std::string f = TableName[n - 1];
  if (doubleClick || f.empty() || !QFileInfo::exists(QString::fromStdString(f))) {
    if (!OpenFile(kTabFilter, "scn", "TAB", f)) return;
  }
  LoadCalibrationTable(f);
  Doc()->RestoreImage();
  TableName[n - 1] = f;
  if (!doubleClick) Button("spdTab" + std::to_string(n))->setToolTip(QString::fromStdString(f));
}

void TDataToolDlg::spdLoadPicClick() {
  std::string f;
  if (!OpenFile(kPictureFilter, "bmp", "", f)) return;
  ImgTab()->LoadPictureFile(f);
  Doc()->RestoreImage();
}

void TDataToolDlg::spdGrabClick() {
  if (!Video->GetConnected()) {
    ShowMessage(LoadStr(sidConnectVideoFirst));
    return;
  }
  Video->GrabImage();
  Doc()->ReadImg();
}

void TDataToolDlg::SavePictureOf(bool video) {
  std::string f;
  if (!SaveFile(video ? kSaveVideoFilter : kSavePictureFilter, "bmp", "", f)) return;
  if (video) Video->SaveToFile(f);
  else WholeImg->SavePictureToFile(f);
}

void TDataToolDlg::ExportOffice(bool excel) {
  const bool connected = Video->GetConnected();
  if (connected) Video->SetConnected(false);
  if (excel) SolidObjVcl1()->ExcelOut(ImageMea);
  else SolidObjVcl1()->WordOut(ImageMea);
  if (connected) Video->SetConnected(true);
}

void TDataToolDlg::TranDxfExecute() {
  const bool connected = Video->GetConnected();
  if (connected) Video->SetConnected(false);
  std::string f;
  if (SaveFile("Autocad圖形交換檔(*.dxf)|*.dxf", "dxf", "", f)) SolidObjVcl1()->DxfOut(f.c_str());
  if (connected) Video->SetConnected(true);
}

void TDataToolDlg::spdPrintClick() {
  TWindowPrintSource source(*this);
  TReportPrinter report(source);
  QPrinter printer(QPrinter::HighResolution);
  report.Print(&printer, 0);
}

void TDataToolDlg::AutRecordingExecute() {
  if (PrgVcl()->GetIsRun()) AutStopExecute();
  Action("AutRecording")->setChecked(true);
  Doc()->SetIsRecording(Action("AutRecording")->isChecked());
  Doc()->PrgStartIndex = SolidObjVcl1()->GetItemNo();
}

void TDataToolDlg::AutStopExecute() {
  Action("AutStop")->setChecked(true);
  // Stop ends a recording too: its button is no longer pressed.
  Doc()->SetIsRecording(false);
  Doc()->StopRun();
}

void TDataToolDlg::AutPlayExecute(bool cycle) {
  Action(cycle ? "AutPlayNoStop" : "AutPlay")->setChecked(true);
  Doc()->StartRun(cycle);
}

void TDataToolDlg::AutClearExecute() {
  if (MessageBox(this, LoadStr(sidClearAll), LoadStr(sidDeleteCaption), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  Doc()->IsUserBreak = true;
  if (Doc()->GetIsRecording()) Doc()->SetIsRecording(false);
  if (PrgVcl()->GetIsRun()) PrgVcl()->SetRunIndex(-1);
  PrgVcl()->Flush();
  ListBox1->clear();
  Action("AutStop")->setChecked(true);
}

void TDataToolDlg::AutDeleteExecute() {
  const int n = PrgVcl()->GetItemNo();
  if (n == 0) return;
  PrgVcl()->Detach(n - 1);
  if (ListBox1->count() >= n) delete ListBox1->takeItem(n - 1);
  if (n - 2 >= 0) ListBox1->SetItemIndex(n - 2);
  else ListBox1->setCurrentRow(-1);
}

void TDataToolDlg::AutDemoExecute() {
  Doc()->IsDemo = !Doc()->IsDemo;
  if (Doc()->IsDemo) Doc()->SetDemoIndex(0);
  for (const char* n : {"trkSpcDemoAction", "lblSpcDemoAction", "trkDemoDelayAction"})
    toolAut->findChild<QAction*>(n)->setVisible(Doc()->IsDemo);
  Action("AutDemo")->setChecked(Doc()->IsDemo);
  if (PrgVcl()->GetIsRun()) AutStopExecute();
}

void TDataToolDlg::AxisOringeExecute() {
  const int before = Doc()->GetInputData();
  Doc()->SetInputData(263);
  Doc()->SetInputData(before);
}

void TDataToolDlg::actImgInverseExecute() {
  Doc()->SetImgInverse(!Doc()->GetImgInverse());
  Action("actImgInverse")->setChecked(Doc()->GetImgInverse());
}

void TDataToolDlg::actImgAutoThresholdExecute() {
  const int k = Doc()->GetImgAutoThreshold();
  Doc()->SetImgAutoThreshold(k >= 4 ? 0 : k + 1);
}

void TDataToolDlg::ViewTool(int method, Qt::CursorShape cursor) {
  Doc()->SetInputMethod(method);
  ImageMea->RestoreCursor();
  ImageMea->setCursor(cursor);
}

void TDataToolDlg::CorrectAuto(int points) {
  ShowVideoPage();
  Doc()->ImgAutoCorrectPointNo = points;
  Doc()->SetInputMethod(imAutoCorrect);
}

void TDataToolDlg::ToggleBar(int bar) {
  bool b[4] = {FBars[0], FBars[1], FBars[2], FBars[3]};
  b[bar] = !b[bar];
  SetBars(b[0], b[1], b[2], b[3]);
}

void TDataToolDlg::actMachineConnectExecute() {
  spdMachineConnect->setEnabled(false);
  MachineXYZ1()->SetEnabled(!MachineXYZ1()->Enabled());
  setWindowTitle(QString::fromStdString(ProgramName));
  spdMachineConnect->setEnabled(true);
}

void TDataToolDlg::ShowVideoPage() { PageControlLeft->setCurrentWidget(tabCapVideo); }

void TDataToolDlg::spdNewSprClick() {
  if (MessageBox(this, LoadStr(sidSpcNewQuestion), LoadStr(sidDataCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  PrgSpcVcl1()->New();
  RefreshSpcViews();
}

void TDataToolDlg::spdOpenSprClick() {
  std::string f;
  if (!OpenFile("SPC巨集(*.spr)|*.spr", "spr", "spc", f)) return;
  PrgSpcVcl1()->Open(f);
  RefreshObjectsAndSpc();
}

void TDataToolDlg::spdSaveSprClick() {
  std::string f;
  if (!SaveFile("SPC巨集(*.spr)|*.spr|SPC資料(*.spc)|*.spc", "spr", "spc", f)) return;
  const auto dot = f.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : f.substr(dot);
  for (char& ch : ext) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (ext == ".SPC") PrgSpcVcl1()->SaveSpcObj(f);
  else PrgSpcVcl1()->SaveAs(f);
}

void TDataToolDlg::spdClearSprClick() {
  if (MessageBox(this, LoadStr(sidSpcClearQuestion), LoadStr(sidDataCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  PrgSpcVcl1()->ClearData();
  RefreshSpcViews();
}

void TDataToolDlg::RefreshSpcViews() {
  if (!SpcFeatureVcl1) return;
  SpcFeatureVcl1->RefreshAll();
  int test = SpcFeatureVcl1->currentRow() - 1;
  if (test < 0 && PrgSpcVcl1()->GetSpcObj()->Tests.GetCount() > 0) test = 0;
  if (test >= 0 && SpcChart) SpcChart->SetTestIndex(test);
  if (SpcData) SpcData->Refresh();
  if (SpcDataAll) SpcDataAll->Refresh();
  if (SpcDataAllHor) SpcDataAllHor->Refresh();
}

void TDataToolDlg::actLanguageExecute(int tag) {
  if (Video->GetConnected()) Video->SetConnected(false);
  if (MachineXYZ1()->Enabled()) MachineXYZ1()->SetEnabled(false);
  FLanguageVcl1->SwitchLanguageKeeping(
      tag, [this](const std::string& f) { return SaveDesktopSettings(f, false); },
      [this](const std::string& f) {
        activateWindow();
        return LoadDesktopSettings(f);
      });
  FirstIdleDone = false;
}
