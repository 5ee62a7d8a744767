// The commands part of the main window: the command table and what each
// command runs (see app/datatool_actions.h).
#include "app/datatool_actions.h"

#include "app/datatool_parts.h"

#include <QAction>
#include <QMainWindow>
#include <QStatusBar>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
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
#include <cstdlib>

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

// Builds the window's menus, tool panel pages, bars and buttons from one constant table, and
// carries out the command behind each row. Build turns a row into a QAction, hangs it in its menu
// and wraps it in its buttons; a click, a menu choice or a shortcut then arrives through the
// triggered signal at the row's Run function, which calls Doc, the readout, the video or a method
// here. Retranslate fills in the captions Build leaves blank, and ShowStartState needs the buttons
// Build made. FBars, AxisLineKind and P.TableName keep state from one command to the next.
static_assert(TOLVARXY == 29 && TOLVARYZ == 30 && TOLVARXZ == 31, "readout kind numbers");
// The SetKind rows of the command table pass these constants. Pinning the numbers makes a shifted
// enumeration stop the build instead of selecting a different readout kind at run time.
static_assert(FAGORXY == 48 && FAGORYZ == 49 && FAGORXZ == 50, "readout kind numbers");
static_assert(ES_5XY == 53 && ES_5YZ == 54 && ES_5XZ == 55, "readout kind numbers");

namespace {

// Texts of the window outside the command table.
enum : int {
  // Names ending in First are the base of a run: the code adds an index to them. The ten menus
  // take 14400 to 14409, so an eleventh would land on sidPageLeftFirst. In the same way the four
  // tool pages take 14450 to 14453 and sidDemoDelayHint follows at once. A new text needs a number
  // outside these runs and outside the command table's own captions and hints.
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

// One row describes a command completely: its texts, its key, where it appears and what it runs.
// Rows are constant data, so nothing that changes at run time belongs here; the pressed state
// lives in the QAction that Build makes from the row. A Hint of 0 means that Retranslate shows the
// caption as the hint.
struct TCommandDef {
  const char* Name;
  int Caption, Hint;
  const char* Shortcut;
  // Index into the menus Build creates, in the order of its menuNames: 4 is mnuObject, 5 mnuMacro,
  // 8 mnuManual. Reordering that list moves commands to other menus.
  int Menu;             // top-level menu, -1 none
  const char* Buttons;  // buttons that run it, separated by blanks
  // A '-' stands in rows that name no button, so Build never has to place it. Buttons whose name
  // starts with SpeedButton go to the results page's bar whatever this letter says.
  char Bar;             // T tool bar, F feature, I image, C calibration, V view page, S SPC bar, R display
  // 0 means no group: a checkable command then switches on and off by itself. Within a group Qt
  // releases the button pressed before, and clicking the pressed one again does not release it.
  int Group;            // buttons of one group stay pressed alone
  bool Checkable;
  // A plain function pointer, so the lambdas in the table cannot capture; what they need comes
  // through w.
  void (*Run)(TDataToolCommands& w);
};

// Name is the key for Action() and becomes the object name, and the words in Buttons are the keys
// for Button(). Other code here looks both up by text, so a renamed row must be followed in
// ShowStartState, SetBars, AutDemoExecute and the other places that use the name. In the texts
// column the caption has the even number and its hint, where there is one, the number after it.
// The order of rows is also the order of the entries in each menu and of the buttons on each page.
const TCommandDef kCommands[] = {
  {"ObjOpen", 14100, 0, "", 4, "SpeedButton2 spdLoadObj", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.ObjOpenExecute();
  }},
  {"ObjSave", 14102, 0, "", 4, "SpeedButton3 spdSaveObj", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.ObjSaveExecute();
  }},
  {"ObjClear", 14104, 14105, "", 4, "SpeedButton1 spdClearObj", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.ObjClearExecute();
  }},
  {"ObjDelete", 14106, 14107, "", -1, "spdObjDelete", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->DeleteSelect(-1);
  }},
  {"HeadData", 14108, 0, "", 6, "spdFormData", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.P.SolidObjVcl1()->ShowHeadDataDlg();
  }},
  {"AutOpen", 14110, 0, "", 5, "spdLoadPrg", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.AutOpenExecute();
  }},
  {"AutSave", 14112, 0, "", 5, "spdSavePrg", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.AutSaveExecute();
  }},
  {"actSaveTab", 14114, 0, "", -1, "spdTabSave", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.actSaveTabExecute();
  }},
  {"spdTabLoadClick", 14116, 14117, "", -1, "spdTabLoad", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.spdTabLoadClick();
  }},
  {"spdTab1Click", 14118, 14119, "", -1, "spdTab1", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.CalibrationSlot(1, false);
  }},
  {"spdTab2Click", 14120, 14121, "", -1, "spdTab2", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.CalibrationSlot(2, false);
  }},
  {"spdTab3Click", 14122, 14123, "", -1, "spdTab3", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.CalibrationSlot(3, false);
  }},
  {"spdTab4Click", 14124, 14125, "", -1, "spdTab4", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.CalibrationSlot(4, false);
  }},
  {"spdTab5Click", 14126, 14127, "", -1, "spdTab5", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.CalibrationSlot(5, false);
  }},
  {"spdLoadPicClick", 14128, 14129, "", -1, "spdLoadPic", 'I', 0, false,
   [](TDataToolCommands& w) {
    w.spdLoadPicClick();
  }},
  {"spdGrabClick", 14130, 14131, "", -1, "spdGrab", 'I', 0, false,
   [](TDataToolCommands& w) {
    w.spdGrabClick();
  }},
  {"MenuItem2Click", 14132, 0, "", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.SavePictureOf(false);
  }},
  {"MenuItem4Click", 14134, 0, "", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.SavePictureOf(true);
  }},
  {"TranWord", 14136, 0, "", 0, "spdWord", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.ExportOffice(false);
  }},
  {"TranExcel", 14138, 0, "", 0, "spdExcel", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.ExportOffice(true);
  }},
  {"TranDxf", 14140, 0, "", 0, "spdDxf", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.TranDxfExecute();
  }},
  {"spdPrintClick", 14142, 14143, "", -1, "spdPrint", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.spdPrintClick();
  }},
  {"execlSpcClick", 14144, 14145, "", -1, "execlSpc", 'S', 0, false,
   [](TDataToolCommands& w) {
    // The chart's workbook follows when the chart is shown; tests in rows
    // when the horizontal grid is the grid shown.
    auto* pages = qobject_cast<QStackedWidget*>(w.P.SpcDataAllHor->parentWidget());
    // Passing a null chart leaves the chart's workbook out. The cast gives null when the grid's
    // parent is not a stacked widget, and the last argument is then false.
    SpcExcelReport(*w.P.PrgSpcVcl1(), w.P.SpcChart->isVisible() ? w.P.SpcChart : nullptr,
                   pages && pages->currentWidget() == w.P.SpcDataAllHor);
  }},
  {"AutRecording", 14146, 0, "", 5, "spdRecording", 'T', 5, true,
   [](TDataToolCommands& w) {
    w.AutRecordingExecute();
  }},
  {"AutStop", 14148, 14149, "", 5, "spdStop", 'T', 5, true,
   [](TDataToolCommands& w) {
    w.AutStopExecute();
  }},
  {"AutPlay", 14150, 0, "", 5, "spdPlay", 'T', 5, true,
   [](TDataToolCommands& w) {
    w.AutPlayExecute(false);
  }},
  {"AutPlayNoStop", 14152, 14153, "", 5, "spdContinuous", 'T', 5, true,
   [](TDataToolCommands& w) {
    w.AutPlayExecute(true);
  }},
  {"AutClear", 14154, 0, "", 5, "spdClear", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.AutClearExecute();
  }},
  {"AutDelete", 14156, 14157, "", 5, "spdRewind", 'T', 0, false,
   [](TDataToolCommands& w) {
    w.AutDeleteExecute();
  }},
  {"AutDemo", 14158, 14159, "", -1, "spdDemo", 'T', 0, true,
   [](TDataToolCommands& w) {
    w.AutDemoExecute();
  }},
  {"CalPoint", 14160, 14161, "", 2, "spdPoint", 'F', 1, true,
   [](TDataToolCommands& w) {
    // The number is the feature type, the same one ShowStartState uses as index for
    // FeatureButtons: 1 leads to spdPoint there, 5 to spdLeastCircle. A new feature command needs
    // an entry in both places.
    w.P.Doc()->SetInputData(1);
  }},
  {"CalMidPP", 14162, 14163, "", 2, "spdMidPP", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(2);
  }},
  {"CalMidPLin", 14164, 14165, "", 2, "spdMidPLin", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(3);
  }},
  {"CalLeastCircle", 14166, 14167, "", 2, "spdLeastCircle", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(5);
  }},
  {"CalCirCir", 14168, 14169, "", 2, "spdCirCir", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(6);
  }},
  {"CalLine", 14170, 14171, "", 2, "spdLine", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(7);
  }},
  {"CalLinLin", 14172, 14173, "", 2, "spdLinLin", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(8);
  }},
  {"CalLinCir", 14174, 14175, "", 2, "spdLinCir", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(9);
  }},
  {"CalArc", 14176, 14177, "", 2, "spdArc", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(10);
  }},
  {"CalRectangle", 14178, 14179, "", 2, "spdRectangle", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(12);
  }},
  {"CalCirCirL", 14180, 14181, "", 2, "spdCirCirL", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(13);
  }},
  {"CalBSpline", 14182, 14183, "", 2, "spdSpline", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(14);
  }},
  {"actLeastLine", 14184, 14185, "", 2, "spdLeastLine", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(16);
  }},
  {"actSphere", 14186, 14187, "", 2, "spdSphere", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(17);
  }},
  {"actPointCir", 14188, 14189, "", 2, "spdPointCir", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(20);
  }},
  {"actLinCir1", 14190, 14191, "", 2, "spdLinCir1", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(21);
  }},
  {"spdIILineClick", 14192, 14193, "", 2, "spdIILine", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(22);
  }},
  {"spdLinLinMidClick", 14194, 14195, "", 2, "spdLinLinMid", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(23);
  }},
  {"spdSplineRectClick", 14196, 14197, "", 2, "spdSplineRect", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(24);
  }},
  {"spdIILineAngClick", 14198, 14199, "", 2, "spdIILineAng", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->AngleInput();
    w.P.Doc()->SetInputData(25);
  }},
  {"AxisTriXY", 14200, 14201, "", 1, "spdAxisTriXY", 'F', 1, true,
   [](TDataToolCommands& w) {
    // Coordinate-system types are 256 plus a small number, which keeps them apart from the feature
    // types. 257 has the low byte 1, and entry 1 of AxisButtons is spdAxisTriXY, the button of
    // this row.
    w.P.Doc()->SetInputData(257);
  }},
  {"AxisTriOrg", 14202, 14203, "", 1, "spdAxisTriOrg", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(258);
  }},
  {"AxisTwoPoint", 14204, 14205, "", 1, "spdAxisMidPP", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(259);
  }},
  {"AxisTwoLine", 14206, 14207, "", 1, "spdAxisLinLin", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(260);
  }},
  {"AxisTranslation", 14208, 14209, "", 1, "spdAxisTranslate", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(261);
  }},
  {"AxisRotate", 14210, 14211, "", 1, "spdAxisRotate", 'F', 1, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(262);
  }},
  {"AxisOringe", 14212, 14213, "", 1, "spdAxisOringe", 'F', 0, false,
   [](TDataToolCommands& w) {
    w.AxisOringeExecute();
  }},
  {"InpCircle", 14214, 14215, "", -1, "spdSqrCircle", 'I', 2, true,
   [](TDataToolCommands& w) {
    // The image commands choose two things: the feature to build and the way its points are taken.
    // Here feature 5 goes with method 2; spdMagicCircleClick uses the same feature 5 with method
    // 21. Group 2 therefore follows the method, and several of its buttons share one feature type.
    w.P.Doc()->SetInputData(5);
    w.P.Doc()->SetInputMethod(2);
  }},
  {"actInpArc", 14216, 14217, "", -1, "spdSqrArc", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(10);
    w.P.Doc()->SetInputMethod(17);
  }},
  {"actInpLinePoint", 14218, 14219, "", -1, "spdSqrLinePoint", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(1);
    w.P.Doc()->SetInputMethod(18);
  }},
  {"actInpLeastLine", 14220, 14221, "", -1, "spdSqrLine", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(16);
    w.P.Doc()->SetInputMethod(14);
  }},
  {"actInpBSpline", 14222, 14223, "", -1, "spdSqrBSpline", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(14);
    w.P.Doc()->SetInputMethod(13);
  }},
  {"actInpLineLeft", 14224, 14225, "", -1, "spdSqrLineLeft", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(16);
    w.P.Doc()->SetInputMethod(19);
  }},
  {"actInpLineRight", 14226, 14227, "", -1, "spdSqrLineRight", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(16);
    w.P.Doc()->SetInputMethod(20);
  }},
  {"spdMagicCircleClick", 14228, 14229, "", -1, "spdMagicCircle", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(5);
    w.P.Doc()->SetInputMethod(21);
  }},
  {"spdMagicBSplineClick", 14230, 14231, "", -1, "spdMagicBSpline", 'I', 2, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputData(24);
    w.P.Doc()->SetInputMethod(22);
  }},
  {"spdSqrPoint1Click", 14232, 14233, "", -1, "spdSqrPoint1", 'I', 2, true,
   [](TDataToolCommands& w) {
    // Sets the method alone, so the feature type chosen before stays in force.
    w.P.Doc()->SetInputMethod(9);
  }},
  {"spdSqrBSplinePartClick", 14234, 14235, "", -1, "spdSqrBSplinePart", 'I', 0, true,
   [](TDataToolCommands& w) {
    // Switches between the two kinds: poWhole becomes poPart, and any other value goes back to
    // poWhole.
    w.P.Doc()->SetPartOfKind(w.P.Doc()->GetPartOfKind() == poWhole ? poPart : poWhole);
  }},
  {"actImgRun", 14236, 14237, "", -1, "spdSqrRun", 'I', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->ImgPartInput();
  }},
  {"actImgRunTest", 14238, 14239, "", -1, "spdSqrRunTest", 'I', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->ImgRun();
  }},
  {"actImgInverse", 14240, 14241, "", -1, "spdSqrInverse", 'I', 0, true,
   [](TDataToolCommands& w) {
    w.actImgInverseExecute();
  }},
  {"actImgAutoThreshold", 14242, 14243, "", -1, "spdAutoThreshold", 'I', 0, false,
   [](TDataToolCommands& w) {
    w.actImgAutoThresholdExecute();
  }},
  {"InpAssign", 14244, 14245, "", 3, "spdDotPoint", 'V', 3, true,
   [](TDataToolCommands& w) {
    w.ViewTool(0, Qt::CrossCursor);
  }},
  {"DspMemOut", 14246, 14247, "", 3, "spdPastRead", 'V', 3, true,
   [](TDataToolCommands& w) {
    w.ViewTool(3, Qt::ArrowCursor);
  }},
  {"DspZoomIn", 14248, 14249, "", 3, "spdZoomIn", 'V', 3, true,
   [](TDataToolCommands& w) {
    w.ViewTool(4, Qt::ArrowCursor);
  }},
  {"DspZoomOut", 14250, 14251, "", 3, "spdZoomOut", 'V', 3, true,
   [](TDataToolCommands& w) {
    w.ViewTool(5, Qt::ArrowCursor);
  }},
  {"DspPan", 14252, 14253, "", 3, "spdPan", 'V', 3, true,
   [](TDataToolCommands& w) {
    w.ViewTool(6, Qt::OpenHandCursor);
  }},
  {"DspWindow", 14254, 14255, "", 3, "spdZoomWindow", 'V', 3, true,
   [](TDataToolCommands& w) {
    w.ViewTool(8, Qt::ArrowCursor);
  }},
  {"DspZoomAll", 14256, 14257, "", 3, "spdZoomAll", 'V', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->ZoomAll();
  }},
  {"actMarkInput", 14258, 14259, "F5", -1, "spdForce", 'V', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->CheckInput(1);
  }},
  {"actForceInput", 14260, 14261, "Space", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->ForceRead();
    w.P.Doc()->CheckInput(0);
  }},
  {"actCancelInput", 14262, 14263, "", -1, "spdCancel", 'V', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->CancelInput();
  }},
  {"spdCorrectSetClick", 14264, 14265, "", -1, "spdCorrectSet", 'C', 0, false,
   [](TDataToolCommands& w) {
    // The image is restored only when the dialog answers 1; with another answer the picture is
    // left as it was.
    if (w.P.ImgTab()->DlgSetUnit(0, 0) == 1) w.P.Doc()->RestoreImage();
  }},
  {"spdCorrectSetHClick", 14266, 14267, "", -1, "spdCorrectSetH", 'C', 4, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputMethod(11);
  }},
  {"spdCorrectSetVClick", 14268, 14269, "", -1, "spdCorrectSetV", 'C', 4, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetInputMethod(12);
  }},
  {"spdCorrectVideoClick", 14270, 14271, "", -1, "spdCorrectVideo", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->CorrectVideo();
  }},
  {"spdCorrectVideoCircleClick", 14272, 14273, "", -1, "spdCorrectVideoCircle", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->CorrectVideoCircle();
  }},
  {"actCorrectAuto", 14274, 14275, "", -1, "spdCorrectSetAuto", 'C', 4, true,
   [](TDataToolCommands& w) {
    w.CorrectAuto(4);
  }},
  {"actCorrectAutoN", 14276, 14277, "", -1, "spdCorrectSetAutoN", 'C', 4, true,
   [](TDataToolCommands& w) {
    w.CorrectAuto(100);
  }},
  {"CfgSound", 14278, 14279, "", 3, "spdSound", 'V', 0, true,
   [](TDataToolCommands& w) {
    // Qt has already flipped the button's check mark when this runs, and the flag in Doc is
    // flipped beside it. The two stay in step because ShowStartState sets the mark from the flag
    // first. The four display switches below work the same way.
    w.P.Doc()->SetIsSoundEcho(!w.P.Doc()->GetIsSoundEcho());
  }},
  {"CfgPixelSize", 14280, 14281, "", 3, "spdPixelSize", 'V', 0, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetIsAxisCursorDraw(!w.P.Doc()->GetIsAxisCursorDraw());
  }},
  {"SetupTextDraw", 14282, 14283, "", 3, "spdTextDraw", 'V', 0, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetIsDrawText(!w.P.Doc()->GetIsDrawText());
  }},
  {"SetupMark", 14284, 14285, "", 3, "spdMark", 'V', 0, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetIsDrawMark(!w.P.Doc()->GetIsDrawMark());
  }},
  {"actBackground", 14286, 14287, "", 3, "spdBackground", 'V', 0, true,
   [](TDataToolCommands& w) {
    w.P.Doc()->SetIsBackImage(!w.P.Doc()->GetIsBackImage());
  }},
  {"UnitChange", 14288, 14289, "", 3, "spdMMInch", 'V', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->ChangeMMUnit();
    w.P.ImageMea->RestoreCursor();
  }},
  {"DegChange", 14290, 14291, "", 3, "spdAngle", 'V', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->ChangeDegUnit();
  }},
  {"spdMouseDspClick", 14292, 14293, "", -1, "spdMouseDsp", 'R', 0, true,
   [](TDataToolCommands& w) {
    // The flag is the master here: the check mark is set from it afterwards, so the button agrees
    // with MouseXYShow even if the two had drifted apart.
    w.P.MouseXYShow = !w.P.MouseXYShow;
    w.Action("spdMouseDspClick")->setChecked(w.P.MouseXYShow);
  }},
  {"tbrObj", 14294, 14295, "", 7, "", '-', 0, true,
   [](TDataToolCommands& w) {
    // The argument is the bar's index in FBars: 0 status, 1 macro, 2 tool panel, 3 machine
    // display. It must match the order in which SetBars stores them.
    w.ToggleBar(2);
  }},
  {"tbrAut", 14296, 14297, "", 7, "", '-', 0, true,
   [](TDataToolCommands& w) {
    w.ToggleBar(1);
  }},
  {"actMachineDisplay", 14298, 14299, "", 7, "", '-', 0, true,
   [](TDataToolCommands& w) {
    w.ToggleBar(3);
  }},
  {"tbrStatus", 14300, 14301, "", 7, "", '-', 0, true,
   [](TDataToolCommands& w) {
    w.ToggleBar(0);
  }},
  {"SetupMachine", 14302, 0, "", 6, "", '-', 0, false,
   [](TDataToolCommands& w) {
    if (!w.SetupAllowed()) return;
    w.P.MachineXYZ1()->Setup();
    // Read after Setup has returned, so the number of decimals is the one the setup leaves behind.
    SetValueDecimals(w.P.MachineXYZ1()->DigNo());
  }},
  {"actMachineLookup", 14304, 0, "", 6, "", '-', 0, false,
   [](TDataToolCommands& w) {
    if (w.SetupAllowed()) w.P.MachineXYZ1()->SetLookupTableDlg();
  }},
  {"actMachineConnect", 14306, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.actMachineConnectExecute();
  }},
  {"actKeyShow", 14308, 14309, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->KeyInShow();
  }},
  {"actLargeXYZShow", 14310, 14311, "", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->LargeDlgShow();
  }},
  {"actRS232Monitor", 14312, 14313, "Ctrl+Alt+M", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->ShowRS232Monitor();
  }},
  {"TolvarXY1", 14314, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(TOLVARXY);
  }},
  {"TolvarYZ1", 14316, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(TOLVARYZ);
  }},
  {"TolvarZX1", 14318, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(TOLVARXZ);
  }},
  {"FagorXY1", 14320, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(FAGORXY);
  }},
  {"FagorYZ1", 14322, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(FAGORYZ);
  }},
  {"FagorZX1", 14324, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(FAGORXZ);
  }},
  {"ES53AxisXY1", 14326, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(ES_5XY);
  }},
  {"ES5YZ1", 14328, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(ES_5YZ);
  }},
  {"ES5ZX1", 14330, 0, "", 8, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.MachineXYZ1()->SetKind(ES_5XZ);
  }},
  {"SetupVideo", 14332, 0, "", 6, "", '-', 0, false,
   [](TDataToolCommands& w) {
    if (w.SetupAllowed()) w.P.Video->Setup();
  }},
  {"SetuoSensity", 14334, 0, "", 6, "", '-', 0, false,
   [](TDataToolCommands& w) {
    if (w.SetupAllowed()) w.P.Video->SetupSensity();
  }},
  {"actRectSizeX", 14336, 0, "Ctrl+Q", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    // Each press works from the overlay's present size and changes it by 1, so repeated presses
    // add up: from 40, three presses of Ctrl+Q ask for 43. No limit is applied here. The other
    // actRect and actCent commands follow the same pattern.
    w.P.Video->SetRectX(w.P.Video->GetOverlayRectX() + 1);
  }},
  {"actRectSizeXm", 14338, 0, "Ctrl+Z", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetRectX(w.P.Video->GetOverlayRectX() - 1);
  }},
  {"actRectSizeY", 14340, 0, "Ctrl+E", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetRectY(w.P.Video->GetOverlayRectY() + 1);
  }},
  {"actRectSizeYm", 14342, 0, "Ctrl+C", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetRectY(w.P.Video->GetOverlayRectY() - 1);
  }},
  {"actRectSizeXY", 14344, 0, "Ctrl+R", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetRectX(w.P.Video->GetOverlayRectX() + 1);
    w.P.Video->SetRectY(w.P.Video->GetOverlayRectY() + 1);
  }},
  {"actRectSizeXYm", 14346, 0, "Ctrl+F", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetRectX(w.P.Video->GetOverlayRectX() - 1);
    w.P.Video->SetRectY(w.P.Video->GetOverlayRectY() - 1);
  }},
  {"actCentX", 14348, 0, "Ctrl+D", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetCentX(w.P.Video->GetOverlayCentX() + 1);
  }},
  {"actCentXm", 14350, 0, "Ctrl+A", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetCentX(w.P.Video->GetOverlayCentX() - 1);
  }},
  {"actCentY", 14352, 0, "Ctrl+X", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetCentY(w.P.Video->GetOverlayCentY() + 1);
  }},
  {"actCentYm", 14354, 0, "Ctrl+W", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    w.P.Video->SetCentY(w.P.Video->GetOverlayCentY() - 1);
  }},
  {"actSquarVideo", 14356, 0, "Ctrl+S", -1, "", '-', 0, false,
   [](TDataToolCommands& w) {
    // Takes the rectangle's present X size as the circle's radius; a later change of the rectangle
    // does not carry over until the command is run again.
    w.P.Video->SetCirR(w.P.Video->GetOverlayRectX());
  }},
  {"actFocusReset", 14358, 0, "", -1, "", '-', 0, false,
   [](TDataToolCommands&) {
    LiveOverlay().ResetFocusPeaks();
  }},
  {"actDrawVideoMEA", 14360, 14361, "", -1, "spdDrawVideo", 'C', 0, false,
   [](TDataToolCommands& w) {
    // Drawn first, then the video page is brought to the front so that the result can be seen.
    w.P.Doc()->DrawSolidToVideo();
    w.ShowVideoPage();
  }},
  {"actClearVideoMEA", 14362, 14363, "", -1, "spdDrawVideoNo", 'C', 0, false,
   [](TDataToolCommands& w) {
    w.P.Doc()->ClearVideoMask(1);
    w.ShowVideoPage();
  }},
  {"spdNewSprClick", 14364, 14365, "", -1, "spdNewSpr", 'S', 0, false,
   [](TDataToolCommands& w) {
    w.spdNewSprClick();
  }},
  {"spdOpenSprClick", 14366, 14367, "", -1, "spdOpenSpr", 'S', 0, false,
   [](TDataToolCommands& w) {
    w.spdOpenSprClick();
  }},
  {"spdSaveSprClick", 14368, 14369, "", -1, "spdSaveSpr", 'S', 0, false,
   [](TDataToolCommands& w) {
    w.spdSaveSprClick();
  }},
  {"spdClearSprClick", 14370, 14371, "", -1, "spdClearSpr", 'S', 0, false,
   [](TDataToolCommands& w) {
    w.spdClearSprClick();
  }},
  {"spdDeleteSpcLastOneClick", 14372, 14373, "", -1, "spdDeleteSpcLastOne", 'S', 0, false,
   [](TDataToolCommands& w) {
    // Removing the entry changes the data behind both the object tree and the statistics views, so
    // both are refreshed.
    w.P.Doc()->DeleteSpcLastOne();
    w.RefreshObjectsAndSpc();
  }},
  {"spdXRClick", 14374, 14375, "", -1, "spdXR", 'S', 6, true,
   [](TDataToolCommands& w) {
    // The figure number picks the chart, 5 to 8 for the four buttons of group 6. The refresh
    // afterwards gives the chart its test index again and redraws the grids.
    w.P.SpcChart->SetFig(5);
    w.RefreshSpcViews();
  }},
  {"spdXmRClick", 14376, 14377, "", -1, "spdXmR", 'S', 6, true,
   [](TDataToolCommands& w) {
    w.P.SpcChart->SetFig(6);
    w.RefreshSpcViews();
  }},
  {"spdXRmClick", 14378, 14379, "", -1, "spdXRm", 'S', 6, true,
   [](TDataToolCommands& w) {
    w.P.SpcChart->SetFig(7);
    w.RefreshSpcViews();
  }},
  {"spdXSClick", 14380, 14381, "", -1, "spdXS", 'S', 6, true,
   [](TDataToolCommands& w) {
    w.P.SpcChart->SetFig(8);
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
  // Empty unless Build assigns it; a button without it handles double clicks as an ordinary tool
  // button does.
  std::function<void()> OnDblClick;

 protected:
  // Qt delivers the first click in full before the double click, so the button's command has
  // already run once when this is called. Returning without the base class leaves out the second
  // press that QWidget would make of a double click, and so the command does not run a second time
  // after OnDblClick. Other mouse buttons, and buttons with no handler, go the normal way.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (OnDblClick && e->button() == Qt::LeftButton) {
      OnDblClick();
      return;
    }
    QToolButton::mouseDoubleClickEvent(e);
  }
};

QString Str(int id) { return QString::fromStdString(LoadStr(id)); }

}  // namespace

// A dialog's starting folder: the named one where it exists, else the
// current folder (a missing folder would be offered as a file name).
std::string ExistingFolder(const std::string& dir) {
  // An empty name is read as the current folder. For a relative name such as "MEA" the answer is
  // the full path of that folder below the current one if it exists, and otherwise the current
  // folder itself, so the caller gets a folder that can be opened.
  const QFileInfo fi(QString::fromStdString(dir.empty() ? std::string(".") : dir));
  return (fi.isDir() ? fi.absoluteFilePath() : QDir::currentPath()).toStdString();
}

namespace {

// The common part of the open and save dialogs. Options are added to those the dialog already has,
// not put in their place. On cancel it returns false and leaves file untouched, which
// CalibrationSlot needs, since it passes in a name already in use.
bool RunDialog(TFileDialogBase& dlg, const char* filter, const char* ext, const char* dir, unsigned options,
               std::string& file) {
  dlg.Filter = filter;
  dlg.DefaultExt = ext;
  dlg.InitialDir = ExistingFolder(dir);
  dlg.Options |= options;
  if (!dlg.Execute()) return false;
  file = dlg.FileName;
  return true;
}

// A caller that passes its own options replaces the default, so it must name ofFileMustExist again
// if it wants it, as AutOpenExecute does.
bool OpenFile(const char* filter, const char* ext, const char* dir, std::string& file,
              unsigned options = ofFileMustExist) {
  TOpenDialog dlg;
  return RunDialog(dlg, filter, ext, dir, options, file);
}

// ofOverwritePrompt makes the dialog ask before an existing file is chosen, so the save commands
// ask nothing themselves.
bool SaveFile(const char* filter, const char* ext, const char* dir, std::string& file) {
  TSaveDialog dlg;
  return RunDialog(dlg, filter, ext, dir, ofOverwritePrompt, file);
}

// A filter alternates a label and its patterns, parted by '|', with ';' between several patterns
// of one entry. An odd number of parts would pair labels with the wrong patterns.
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
  // Keeps a reference to the window's parts and asks for them anew at each call. The parts must
  // outlive the source, and the source the printer object that uses it.
  explicit TWindowPrintSource(TDataToolParts& w) : W(w) {}
  TSolidObjVcl* PrintObjVcl() override { return W.SolidObjVcl1(); }
  TPrgSpcVcl* PrintSpcVcl() override { return W.PrgSpcVcl1(); }
  TImgViewSeam* PrintMeasureView() override { return W.ImageMea; }
  TDataToolParts& W;
};

}  // namespace

// Stores the reference and does no more. Menus, buttons and lookups exist only after Build, which
// in turn needs the window's panels and pages to be there already.
TDataToolCommands::TDataToolCommands(TDataToolParts& parts) : P(parts) {}

TDataToolCommands::~TDataToolCommands() = default;

// Finds commands of the table alone; the settings and language entries that Build adds by hand are
// not in the map. An unknown name gives null, and many callers here use the result without a test
// because the name is fixed in the table.
QAction* TDataToolCommands::Action(const std::string& name) const {
  const auto it = FActions.find(name);
  return it == FActions.end() ? nullptr : it->second;
}

// Two names may lead to two buttons of one command: SpeedButton2 and spdLoadObj are separate
// widgets sharing the action ObjOpen. Disabling one of them leaves the other and the menu entry
// usable.
QToolButton* TDataToolCommands::Button(const std::string& name) const {
  const auto it = FButtons.find(name);
  return it == FButtons.end() ? nullptr : it->second;
}

// In table order, and without the settings and language entries.
std::vector<QAction*> TDataToolCommands::Actions() const {
  std::vector<QAction*> out;
  for (const TCommand& c : FCommands) out.push_back(c.Action);
  return out;
}

// Notes that an object shows string id, for Retranslate to fill in. kind says where the text goes:
// 0 an action or label, 1 a tool tip, 2 the title of tab number extra, 3 a menu title. The pointer
// is kept but not owned, so the object has to live as long as Retranslate may be called.
void TDataToolCommands::AddText(QObject* o, int kind, int id, int extra) { FTexts.push_back({o, kind, id, extra}); }

// Runs once, and its order matters: menus and pages come first because the command loop fills
// them, the double clicks and pop-up menus come after the loop because they look up what it made.
// It sets no translated captions, so Retranslate has to follow before the window can be read.
void TDataToolCommands::Build() {
  QMenuBar* menu = P.Window->menuBar();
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
    // The hook is looked up when the entry is chosen, not now, so the hooks may be filled in after
    // Build; an empty one makes the entry do nothing. These entries are added before the command
    // loop and therefore stand above the separator, with the table's setup commands below it.
    QAction* a = m->addAction(QString(), P.Window, [this] { if (Hooks.LoadSetup) Hooks.LoadSetup(); });
    a->setObjectName("actLoadSetup");
    AddText(a, 0, sidLoadSetup);
    a = m->addAction(QString(), P.Window, [this] { if (Hooks.SaveSetup) Hooks.SaveSetup(); });
    a->setObjectName("actSaveSetup");
    AddText(a, 0, sidSaveSetup);
    a = m->addAction(QString(), P.Window, [this] { if (Hooks.SaveDefaultDesktop) Hooks.SaveDefaultDesktop(); });
    a->setObjectName("actSaveDefaultDesktop");
    AddText(a, 0, sidSaveDefaultDesktop);
    m->addSeparator();
  }
  for (int tag = 0; tag < 6; ++tag) {
    // tag is captured by value, since the loop variable is gone by the time the entry is chosen.
    // It is passed on unchanged as the language number 0 to 5 and also picks the caption,
    // sidLanguageFirst + tag.
    QAction* a = menus[9]->addAction(QString(), P.Window, [this, tag] {
      if (Hooks.Language) Hooks.Language(tag);
    });
    a->setObjectName(QString("mnuLanguage%1").arg(tag));
    AddText(a, 0, sidLanguageFirst + tag);
  }

  // The tool panel's pages.
  auto* tools = new QTabWidget(P.panTool);
  tools->setObjectName("panToolPages");
  // The panel must already have a layout; Build creates none for it.
  P.panTool->layout()->addWidget(tools);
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
    // The stretch takes the spare height, so the buttons stay together at the top of the page.
    outer->addStretch(1);
    tools->addTab(page, QString());
    // Kept for FitToolButtons, which goes through the pages again after each change of language.
    FBarPages[i] = page;
    // The object is the tab widget, not the page, because a tab's title belongs to the tab widget;
    // the last argument tells Retranslate which tab.
    AddText(tools, 2, sidToolPageFirst + i, i);
  }
  auto* spcBar = new QToolBar(P.tabSpc);
  spcBar->setObjectName("toolSpc");
  // Position 0 puts the bar above what the page already holds. The cast is not checked, so the
  // page's layout has to be a QVBoxLayout; the results page and the 3D page rely on the same.
  static_cast<QVBoxLayout*>(P.tabSpc->layout())->insertWidget(0, spcBar);

  // The results page has its own buttons for the measured-object files.
  auto* resultBar = new QToolBar(P.tabResult);
  resultBar->setObjectName("toolResult");
  static_cast<QVBoxLayout*>(P.tabResult->layout())->insertWidget(0, resultBar);

  std::map<int, QActionGroup*> groups;
  // How many buttons each page has so far; it gives the next free cell, and below the first free
  // row for the other controls.
  int placed[4] = {};
  for (const TCommandDef& d : kCommands) {
    auto* a = new QAction(P.Window);
    a->setObjectName(d.Name);
    if (*d.Shortcut) {
      a->setShortcut(QKeySequence(QString::fromLatin1(d.Shortcut)));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(d.Checkable);
    // The group is made when its number first turns up and is shared by later rows with that
    // number. The reference into the map lets the new pointer be stored where it was looked up.
    if (d.Group) {
      QActionGroup*& g = groups[d.Group];
      if (!g) g = new QActionGroup(P.Window);
      g->addAction(a);
    }
    auto run = d.Run;
    // Only triggered is connected. Code that calls setChecked to show a state therefore changes
    // the look of the button without running the command again, and the handlers below depend on
    // that.
    QObject::connect(a, &QAction::triggered, P.Window, [this, run] { run(*this); });
    P.Window->addAction(a);  // shortcuts work wherever the focus is in the window
    if (d.Menu >= 0) menus[d.Menu]->addAction(a);
    FActions[d.Name] = a;
    FCommands.push_back({a, d.Caption, d.Hint});

    const QStringList names = QString::fromLatin1(d.Buttons).split(' ', Qt::SkipEmptyParts);
    for (const QString& n : names) {
      auto* b = new TSpeedButton();
      b->setObjectName(n);
      // The button takes text, tool tip, enabled and checked state from the action and follows its
      // changes, so Retranslate and the handlers deal with the action alone.
      b->setDefaultAction(a);
      b->setAutoRaise(true);
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      FButtons[n.toStdString()] = b;
      const char bar = n.startsWith("SpeedButton") ? 'O' : d.Bar;
      switch (bar) {
        case 'O': resultBar->addWidget(b); break;
        case 'T': P.toolAut->addWidget(b); break;
        case 'S': spcBar->addWidget(b); break;
        case 'R': P.panMachineDisplay->layout()->addWidget(b); break;
        default: {
          const int page = d.Bar == 'F' ? 0 : d.Bar == 'I' ? 1 : d.Bar == 'C' ? 2 : 3;
          b->setParent(FBarPages[page]);
          b->setMinimumWidth(84);
          // Two columns, filled from left to right: the fifth button finds 4 placed and goes to
          // row 2, column 0.
          grids[page]->addWidget(b, placed[page] / 2, placed[page] % 2);
          ++placed[page];
        }
      }
    }
  }
  // Double clicks.
  for (const char* n : {"spdSpline", "spdSplineRect"})
    static_cast<TSpeedButton*>(Button(n))->OnDblClick = [this] { P.SolidObjVcl1()->SetupBSpline(); };
  // The first click of the pair has already run the slot's normal load, so the double click
  // arrives as a second call with true, which asks for a file even when the slot has one. n is
  // captured by value for each button. The cast holds because Build puts nothing but TSpeedButton
  // objects in the map.
  for (int n = 1; n <= 5; ++n)
    static_cast<TSpeedButton*>(Button("spdTab" + std::to_string(n)))->OnDblClick = [this, n] {
      CalibrationSlot(n, true);
    };
  // The axis constructions: a double click swaps the axis the measured line gives.
  for (const char* n : kAxisKindButtons) {
    auto* b = static_cast<TSpeedButton*>(Button(n));
    // Shows the X or Y picture beside the caption; other buttons are text only and would hide it.
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->OnDblClick = [this] { SetupAxisCountKind(); };
  }
  // The pictures are put on the buttons' actions, so this has to wait until the loop has made
  // them.
  ShowAxisKind();

  // The least point count, on the feature page.
  P.edtLeast = new QSpinBox(FBarPages[0]);
  P.edtLeast->setObjectName("edtLeast");
  // Range and starting value are set before the signal is connected, so building the box does not
  // call SetLeastNo. Moving the connection up would push this 3 into Doc.
  P.edtLeast->setRange(1, 1000);
  P.edtLeast->setValue(3);
  AddText(P.edtLeast, 1, sidLeastHint);
  // First row below the buttons: the feature page has 27, which fill rows 0 to 13, and 27 / 2 + 1
  // is 14. The box spans both columns.
  grids[0]->addWidget(P.edtLeast, placed[0] / 2 + 1, 0, 1, 2);
  QObject::connect(P.edtLeast, &QSpinBox::valueChanged, P.Window, [this](int v) { P.Doc()->SetLeastNo(v); });

  // The image page's bars: threshold, dilate/erode, sample step.
  struct TBarDef {
    QScrollBar** Bar;
    QLineEdit** Edit;
    const char* BarName;
    const char* EditName;
    int Min, Max;
  };
  // Each entry points at the members of P that are to receive the new widgets, so one loop can
  // make all three pairs. The ranges are the limits the user can reach with the bars.
  const TBarDef bars[] = {{&P.scrThreshold, &P.edtThreshold, "scrThreshold", "edtThreshold", 0, 255},
                          {&P.scrDilateErode, &P.edtDilateErode, "scrDilateErode", "edtDilateErode", 0, 10},
                          {&P.scrImgSample, &P.edtImgSample, "scrImgSample", "edtImgSample", 1, 200}};
  // The same rule as on the feature page: 17 buttons fill rows 0 to 8 and the bars start in row 9.
  // Each pass of the loop uses one row and the data count takes the row after them.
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
  P.edtImgDataNo = new QLineEdit(FBarPages[1]);
  P.edtImgDataNo->setObjectName("edtImgDataNo");
  P.edtImgDataNo->setReadOnly(true);
  grids[1]->addWidget(P.edtImgDataNo, row, 0, 1, 2);
  // The comparison keeps a bar that is merely following Doc from setting the same threshold again.
  // The number beside this bar is not written here.
  QObject::connect(P.scrThreshold, &QScrollBar::valueChanged, P.Window, [this](int v) {
    if (P.Doc()->GetThreshold() != v) P.Doc()->SetThreshold(v);
  });
  // One value serves for both dilating and eroding. The field shows what Doc holds afterwards, not
  // the bar's position, so a value Doc changed is shown as it stands.
  QObject::connect(P.scrDilateErode, &QScrollBar::valueChanged, P.Window, [this](int v) {
    P.Doc()->SetImgDilateErode(v, v);
    P.edtDilateErode->setText(QString::number(P.Doc()->GetImgErode()));
  });
  // The text follows the bar in any case, but Doc is told only of a real change. The data count
  // depends on the sample step and is read after the step has been set.
  QObject::connect(P.scrImgSample, &QScrollBar::valueChanged, P.Window, [this](int v) {
    P.edtImgSample->setText(QString::number(v));
    if (P.Doc()->GetImgSample() != v) {
      P.Doc()->SetImgSample(v);
      P.edtImgDataNo->setText(QString::number(P.Doc()->GetImgDataNo()));
    }
  });

  // The demonstration's bars, shown while it is on.
  P.trkSpcDemo = new QSlider(Qt::Horizontal, P.toolAut);
  P.trkSpcDemo->setObjectName("trkSpcDemo");
  P.trkSpcDemo->setRange(0, 20);
  // Set before the connection below, so SpcDemoRnd is not touched by the 4; Doc receives a value
  // once the user moves the bar.
  P.trkSpcDemo->setValue(4);
  P.trkSpcDemo->setMaximumWidth(100);
  AddText(P.trkSpcDemo, 1, sidSpreadHint);
  P.lblSpcDemo = new QLabel(P.toolAut);
  P.lblSpcDemo->setObjectName("lblSpcDemo");
  P.trkDemoDelay = new QSlider(Qt::Horizontal, P.toolAut);
  P.trkDemoDelay->setObjectName("trkDemoDelay");
  P.trkDemoDelay->setRange(0, 2000);
  P.trkDemoDelay->setMaximumWidth(100);
  AddText(P.trkDemoDelay, 1, sidDemoDelayHint);
  // A tool bar hides a widget through its action.
  for (QWidget* wdg : {static_cast<QWidget*>(P.trkSpcDemo), static_cast<QWidget*>(P.lblSpcDemo),
                       static_cast<QWidget*>(P.trkDemoDelay)}) {
    // addWidget returns the action that stands for the widget in the bar. Its object name, such as
    // trkSpcDemoAction, is what AutDemoExecute searches for to show it, so the suffix must stay
    // the same in both places.
    QAction* a = P.toolAut->addWidget(wdg);
    a->setObjectName(wdg->objectName() + "Action");
    a->setVisible(false);
  }
  QObject::connect(P.trkSpcDemo, &QSlider::valueChanged, P.Window, [this](int v) {
    P.Doc()->SpcDemoRnd = v;
    P.lblSpcDemo->setText(Str(sidSpcNoise) + QString::number(v));
  });
  QObject::connect(P.trkDemoDelay, &QSlider::valueChanged, P.Window, [this](int v) { P.Doc()->DemoDelay = v; });

  // Pop-up menus of the overview and of the video.
  P.WholeImg->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The pop-up menu is made of the actions added to the widget. They come from the table by name,
  // so this must stand after the command loop.
  P.WholeImg->addAction(Action("MenuItem2Click"));
  P.Video->setContextMenuPolicy(Qt::ActionsContextMenu);
  P.Video->addAction(Action("MenuItem4Click"));
  P.Video->addAction(Action("actFocusReset"));

  // The 3D page's eighteen views.
  auto* bar3d = new QToolBar(P.Tab3D);
  bar3d->setObjectName("tool3D");
  static_cast<QVBoxLayout*>(P.Tab3D->layout())->insertWidget(0, bar3d);
  static const char* const views[18] = {"Front",    "Rear",     "Left",     "Right",    "Top",      "Bottom",
                                        "YXEqualA", "YXEqualB", "YXEqualC", "YXEqualD", "ZXEqualA", "ZXEqualB",
                                        "ZXEqualC", "ZXEqualD", "Equal2A",  "Equal2B",  "Equal2C",  "Equal2D"};
  for (int tag = 0; tag < 18; ++tag) {
    // OpenGLObj1 is tested at each click, so the bar may exist before the 3D view does; until then
    // the buttons do nothing. tag, 0 to 17, is the figure kind, so the order of the names above
    // must follow the view's numbering.
    QAction* a = bar3d->addAction(views[tag], P.Window, [this, tag] {
      if (P.OpenGLObj1) P.OpenGLObj1->SetFigKind(tag);
    });
    a->setToolTip(views[tag]);
    a->setObjectName(QString("ToolButton%1").arg(tag + 1));
  }
}

// Loads each text again from the current string table, and can be called as often as the language
// changes. It needs what Build registered and ends by fitting the buttons, since new captions have
// new widths.
void TDataToolCommands::Retranslate() {
  for (const TCommand& c : FCommands) {
    const QString caption = Str(c.Caption);
    QString hint = c.Hint ? Str(c.Hint) : caption;
    c.Action->setText(caption);
    // A two-part hint: the short part as tool tip, the long one in the status line.
    const int bar = hint.indexOf('|');
    // With the hint "Point|Measure one point" the tool tip is "Point" and the status line shows
    // "Measure one point". Without a '|' both show the whole hint. Only the first bar divides; a
    // later one stays in the long part.
    if (bar >= 0) {
      c.Action->setStatusTip(hint.mid(bar + 1).trimmed());
      hint = hint.left(bar).trimmed();
    } else {
      c.Action->setStatusTip(hint);
    }
    c.Action->setToolTip(hint);
  }
  // The casts are checked, so an object that does not fit its kind is passed over.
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
  // This text also holds the bar's number, so it is put together here and cannot be an entry of
  // FTexts.
  if (P.lblSpcDemo) P.lblSpcDemo->setText(Str(sidSpcNoise) + QString::number(P.trkSpcDemo->value()));
  FitToolButtons();
}

void TDataToolCommands::SetupAxisCountKind() {
  // 1 becomes 0 and any other value becomes 1, so the kind is one of these two after the first
  // swap. ShowAxisKind draws 0 as a red X and 1 as a green Y.
  AxisLineKind = AxisLineKind == 1 ? 0 : 1;
  ShowAxisKind();
}

// The axis buttons carry the letter of the axis a measured line becomes.
void TDataToolCommands::ShowAxisKind() {
  const bool y = AxisLineKind == 1;
  QPixmap pic(16, 16);
  pic.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is handed to the icons. ShowAutoThresholdKind
    // uses the same arrangement.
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

// With the switch off the answer is true and no password is asked for. With it on, only the result
// 1 from CheckPassword lets the command go on; callers simply return otherwise.
bool TDataToolCommands::SetupAllowed() { return !P.IsUseSetupPasswd || P.Doc()->CheckPassword() == 1; }

void TDataToolCommands::ObjOpenExecute() {
  std::string f;
  if (OpenFile(kMeaFilter, "mea", "MEA", f)) OpenObjectFile(f);
}

void TDataToolCommands::ObjSaveExecute() {
  std::string f;
  if (SaveFile(kMeaFilter, "mea", "Mea", f)) SaveObjectFile(f);
}

// Asks first and does nothing unless the answer is Yes. After the objects it also takes back
// points already entered for a feature in progress: with 3 queued it cancels at most 3 times and
// stops sooner if the queue empties sooner.
void TDataToolCommands::ObjClearExecute() {
  if (MessageBox(P.Window, LoadStr(sidClearAll), LoadStr(sidDeleteCaption), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  P.Doc()->DeleteAll();
  // Each cancel takes one queued point; the count bounds the loop.
  for (int n = P.Doc()->BnkPointNo(); n > 0 && P.Doc()->BnkPointNo() != 0; --n) P.Doc()->CancelInput();
}

void TDataToolCommands::AutOpenExecute() {
  std::string f;
  if (OpenFile(kAutFilter, "aut", "Aut", f, ofFileMustExist | ofPathMustExist)) OpenMacroFile(f);
}

void TDataToolCommands::AutSaveExecute() {
  std::string f;
  if (SaveFile(kAutFilter, "aut", "Aut", f)) SaveMacroFile(f);
}

void TDataToolCommands::actSaveTabExecute() {
  std::string f;
  if (SaveFile(kTabFilter, "scn", "TAB", f)) SaveCalibrationTable(f);
}

void TDataToolCommands::spdTabLoadClick() {
  std::string f;
  if (!OpenFile(kTabFilter, "scn", "TAB", f)) return;
  LoadCalibrationTable(f);
  // The image is restored after the load, so the picture goes with the table now in use.
  P.Doc()->RestoreImage();
}

// Slots are numbered 1 to 5 and kept in TableName[0] to [4]; other numbers are ignored. A single
// click loads the remembered file, and asks for one only if the slot is empty or the file is gone;
// a double click always asks. Cancelling returns before anything is loaded, so the slot keeps its
// old name.
void TDataToolCommands::CalibrationSlot(int n, bool doubleClick) {
  if (n < 1 || n > 5) return;
  std::string f = P.TableName[n - 1];
  if (doubleClick || f.empty() || !QFileInfo::exists(QString::fromStdString(f))) {
    if (!OpenFile(kTabFilter, "scn", "TAB", f)) return;
  }
  LoadCalibrationTable(f);
  P.Doc()->RestoreImage();
  P.TableName[n - 1] = f;
  if (!doubleClick) Button("spdTab" + std::to_string(n))->setToolTip(QString::fromStdString(f));
}

void TDataToolCommands::spdLoadPicClick() {
  std::string f;
  if (!OpenFile(kPictureFilter, "bmp", "", f)) return;
  P.ImgTab()->LoadPictureFile(f);
  P.Doc()->RestoreImage();
}

void TDataToolCommands::spdGrabClick() {
  // Without a connected video there is nothing to grab: the user is told, and the image now held
  // is left alone.
  if (!P.Video->GetConnected()) {
    ShowMessage(LoadStr(sidConnectVideoFirst));
    return;
  }
  // The grab comes first, because ReadImg takes over the picture afterwards.
  P.Video->GrabImage();
  P.Doc()->ReadImg();
}

// One routine for both pop-up menus. The video's dialog offers bitmaps alone, to agree with what
// the video can write; the overview's offers JPEG as well.
void TDataToolCommands::SavePictureOf(bool video) {
  std::string f;
  if (!SaveFile(video ? kSaveVideoFilter : kSavePictureFilter, "bmp", "", f)) return;
  if (video) P.Video->SaveToFile(f);
  else P.WholeImg->SavePictureToFile(f);
}

void TDataToolCommands::ExportOffice(bool excel) {
  // The state is remembered so that the video is connected again only if it was connected before;
  // a video the user had switched off stays off.
  const bool connected = P.Video->GetConnected();
  if (connected) P.Video->SetConnected(false);
  if (excel) P.SolidObjVcl1()->ExcelOut(P.ImageMea);
  else P.SolidObjVcl1()->WordOut(P.ImageMea);
  if (connected) P.Video->SetConnected(true);
}

void TDataToolCommands::TranDxfExecute() {
  const bool connected = P.Video->GetConnected();
  if (connected) P.Video->SetConnected(false);
  // The dialog runs while the video is disconnected. There is no early return on cancel, because
  // the line that connects the video again has to be reached either way.
  std::string f;
  if (SaveFile("Autocad圖形交換檔(*.dxf)|*.dxf", "dxf", "", f)) P.SolidObjVcl1()->DxfOut(f.c_str());
  if (connected) P.Video->SetConnected(true);
}

// The report keeps using the source, so the source is declared first and is destroyed last.
void TDataToolCommands::spdPrintClick() {
  TWindowPrintSource source(P);
  TReportPrinter report(source);
  QPrinter printer(QPrinter::HighResolution);
  report.Print(&printer, 0);
}

// A running program is stopped first. The order matters: AutStopExecute presses AutStop, which is
// in the same group, so AutRecording can be marked only afterwards. The start index is the number
// of objects present now; with 12 objects in the list it is 12.
void TDataToolCommands::AutRecordingExecute() {
  if (P.PrgVcl()->GetIsRun()) AutStopExecute();
  Action("AutRecording")->setChecked(true);
  P.Doc()->SetIsRecording(Action("AutRecording")->isChecked());
  P.Doc()->PrgStartIndex = P.SolidObjVcl1()->GetItemNo();
}

// Called by the button and also by the recording and demonstration commands, so it sets its own
// check mark instead of relying on a click.
void TDataToolCommands::AutStopExecute() {
  Action("AutStop")->setChecked(true);
  // Stop ends a recording too: its button is no longer pressed.
  P.Doc()->SetIsRecording(false);
  P.Doc()->StopRun();
}

// cycle tells continuous running from a single run and selects the matching button to mark.
// Setting the mark does not start a second run, since setChecked sends no triggered signal.
void TDataToolCommands::AutPlayExecute(bool cycle) {
  Action(cycle ? "AutPlayNoStop" : "AutPlay")->setChecked(true);
  P.Doc()->StartRun(cycle);
}

// After a Yes, recording and running are brought to an end before the steps are thrown away: the
// break flag is raised, recording is switched off and the run index is set to -1, and then Flush
// empties the program. The list is cleared along with it so that it shows no steps that no longer
// exist, and AutStop is left as the pressed button.
void TDataToolCommands::AutClearExecute() {
  if (MessageBox(P.Window, LoadStr(sidClearAll), LoadStr(sidDeleteCaption), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  P.Doc()->IsUserBreak = true;
  if (P.Doc()->GetIsRecording()) P.Doc()->SetIsRecording(false);
  if (P.PrgVcl()->GetIsRun()) P.PrgVcl()->SetRunIndex(-1);
  P.PrgVcl()->Flush();
  P.ListBox1->clear();
  Action("AutStop")->setChecked(true);
}

// Removes the last step from the program and from the list, and selects the one before. With 3
// steps, index 2 goes and row 1 is selected; with 1 step nothing is left and the selection is
// cleared. An empty program is left alone.
void TDataToolCommands::AutDeleteExecute() {
  const int n = P.PrgVcl()->GetItemNo();
  if (n == 0) return;
  P.PrgVcl()->Detach(n - 1);
  // takeItem hands the item over to the caller, who has to delete it. The count is compared first
  // because the list may be shorter than the program.
  if (P.ListBox1->count() >= n) delete P.ListBox1->takeItem(n - 1);
  if (n - 2 >= 0) P.ListBox1->SetItemIndex(n - 2);
  else P.ListBox1->setCurrentRow(-1);
}

// Turns the demonstration on or off; turning it on starts again from index 0. Bars and check mark
// are set from the flag in Doc, so they match it whatever Qt did to the button. A running program
// is stopped on either change.
void TDataToolCommands::AutDemoExecute() {
  P.Doc()->IsDemo = !P.Doc()->IsDemo;
  if (P.Doc()->IsDemo) P.Doc()->SetDemoIndex(0);
  for (const char* n : {"trkSpcDemoAction", "lblSpcDemoAction", "trkDemoDelayAction"})
    P.toolAut->findChild<QAction*>(n)->setVisible(P.Doc()->IsDemo);
  Action("AutDemo")->setChecked(P.Doc()->IsDemo);
  if (P.PrgVcl()->GetIsRun()) AutStopExecute();
}

// A one-time command, not a mode: type 263 is set and the previous type is put back at once, so
// the feature the user was measuring stays selected. That is why its row is neither checkable nor
// in a group.
void TDataToolCommands::AxisOringeExecute() {
  const int before = P.Doc()->GetInputData();
  P.Doc()->SetInputData(263);
  P.Doc()->SetInputData(before);
}

void TDataToolCommands::actImgInverseExecute() {
  P.Doc()->SetImgInverse(!P.Doc()->GetImgInverse());
  Action("actImgInverse")->setChecked(P.Doc()->GetImgInverse());
}

void TDataToolCommands::actImgAutoThresholdExecute() {
  const int k = P.Doc()->GetImgAutoThreshold();
  // Steps through the kinds 0 to 4 and starts over: 3 gives 4, and 4 gives 0.
  P.Doc()->SetImgAutoThreshold(k >= 4 ? 0 : k + 1);
}

// Sets the method, then the pointer's shape. setCursor comes last so that the tool's shape is what
// remains after RestoreCursor.
void TDataToolCommands::ViewTool(int method, Qt::CursorShape cursor) {
  P.Doc()->SetInputMethod(method);
  P.ImageMea->RestoreCursor();
  P.ImageMea->setCursor(cursor);
}

// The number of points is stored before the method is switched on, so the method finds it in
// place. The two commands that come here ask for 4 and for 100.
void TDataToolCommands::CorrectAuto(int points) {
  ShowVideoPage();
  P.Doc()->ImgAutoCorrectPointNo = points;
  P.Doc()->SetInputMethod(imAutoCorrect);
}

// Works on a copy with one entry turned over and gives all four to SetBars, the one place that
// changes FBars, the widgets and the check marks together.
void TDataToolCommands::ToggleBar(int bar) {
  bool b[4] = {FBars[0], FBars[1], FBars[2], FBars[3]};
  b[bar] = !b[bar];
  SetBars(b[0], b[1], b[2], b[3]);
}

void TDataToolCommands::actMachineConnectExecute() {
  // The button is disabled while SetEnabled runs, so it cannot be pressed again in the middle of
  // the change. Afterwards the window's title is set back to the program's name.
  P.spdMachineConnect->setEnabled(false);
  P.MachineXYZ1()->SetEnabled(!P.MachineXYZ1()->Enabled());
  P.Window->setWindowTitle(QString::fromStdString(P.ProgramName));
  P.spdMachineConnect->setEnabled(true);
}

void TDataToolCommands::ShowVideoPage() { P.PageControlLeft->setCurrentWidget(P.tabCapVideo); }

void TDataToolCommands::spdNewSprClick() {
  if (MessageBox(P.Window, LoadStr(sidSpcNewQuestion), LoadStr(sidDataCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  P.PrgSpcVcl1()->New();
  RefreshSpcViews();
}

void TDataToolCommands::spdOpenSprClick() {
  std::string f;
  if (!OpenFile("SPC巨集(*.spr)|*.spr", "spr", "spc", f)) return;
  P.PrgSpcVcl1()->Open(f);
  RefreshObjectsAndSpc();
}

void TDataToolCommands::spdSaveSprClick() {
  std::string f;
  if (!SaveFile("SPC巨集(*.spr)|*.spr|SPC資料(*.spc)|*.spc", "spr", "spc", f)) return;
  const auto dot = f.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : f.substr(dot);
  // Upper case makes the comparison independent of how the name was typed: "run.Spc" gives ".SPC"
  // and is written as data, while other endings, or none, are written as the macro. The cast is
  // needed because toupper is undefined for negative char values.
  for (char& ch : ext) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (ext == ".SPC") P.PrgSpcVcl1()->SaveSpcObj(f);
  else P.PrgSpcVcl1()->SaveAs(f);
}

void TDataToolCommands::spdClearSprClick() {
  if (MessageBox(P.Window, LoadStr(sidSpcClearQuestion), LoadStr(sidDataCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  P.PrgSpcVcl1()->ClearData();
  RefreshSpcViews();
}

// Brings the statistics views up to date and returns at once while the feature grid does not
// exist. The grid is refreshed first because its current row selects the chart's test. Row 0 is
// not a test: row 3 gives test 2, and row 0 or no row gives test 0 if there are tests. Without
// tests the chart keeps its index.
void TDataToolCommands::RefreshSpcViews() {
  if (!P.SpcFeatureVcl1) return;
  P.SpcFeatureVcl1->RefreshAll();
  int test = P.SpcFeatureVcl1->currentRow() - 1;
  if (test < 0 && P.PrgSpcVcl1()->GetSpcObj()->Tests.GetCount() > 0) test = 0;
  if (test >= 0 && P.SpcChart) P.SpcChart->SetTestIndex(test);
  if (P.SpcData) P.SpcData->Refresh();
  if (P.SpcDataAll) P.SpcDataAll->Refresh();
  if (P.SpcDataAllHor) P.SpcDataAllHor->Refresh();
}

// Stores the wanted state first and then applies it to the widgets, so the record stays right even
// when the window is hidden. Checking the menu entries sends no triggered signal and therefore
// does not lead back into ToggleBar.
void TDataToolCommands::SetBars(bool status, bool macro, bool tool, bool machine) {
  FBars[0] = status;
  FBars[1] = macro;
  FBars[2] = tool;
  FBars[3] = machine;
  P.StatusBar1->setVisible(status);
  P.toolAut->setVisible(macro);
  P.panTool->setVisible(tool);
  P.panMachineDisplay->setVisible(machine);
  // The menu's check marks follow the bars.
  const char* const names[4] = {"tbrStatus", "tbrAut", "tbrObj", "actMachineDisplay"};
  for (int i = 0; i < 4; ++i)
    if (QAction* a = Action(names[i])) a->setChecked(FBars[i]);
}

// The table goes to two places, Doc and the video's own table. The result tells only how Doc's
// load went.
bool TDataToolCommands::LoadCalibrationTable(const std::string& name) {
  const int r = P.Doc()->LoadTable(name.c_str());
  P.VideoTab()->LoadTable(name.c_str());
  return r != 0;
}

bool TDataToolCommands::SaveCalibrationTable(const std::string& name) {
  return P.ImgTab()->SaveTable(name.c_str()) != 0;
}

bool TDataToolCommands::OpenObjectFile(const std::string& name) { return P.Doc()->LoadObjectFile(name) != 0; }

bool TDataToolCommands::SaveObjectFile(const std::string& name) {
  return P.SolidObjVcl1()->SaveAs(name.c_str()) != 0;
}

bool TDataToolCommands::OpenMacroFile(const std::string& name) {
  // Reads aside first, so a damaged file leaves the program in memory.
  const bool ok = P.PrgVcl()->OpenReplacing(name.c_str()) != 0;
  // The list is rebuilt whether or not the file could be read, so it shows the program actually in
  // memory.
  RefreshMacroList();
  return ok;
}

bool TDataToolCommands::SaveMacroFile(const std::string& name) { return P.PrgVcl()->SaveAs(name.c_str()) != 0; }

void TDataToolCommands::RefreshMacroList() {
  if (P.ListBox1) P.ListBox1->RefreshList();
}

void TDataToolCommands::RefreshObjectsAndSpc() {
  // Tree first, then the statistics; a tree that does not exist yet is passed over.
  if (P.ObjTree1) P.ObjTree1->RefreshTree(nullptr);
  RefreshSpcViews();
}

// Call it after Build and once Doc exists. It fills the tables that lead from a type or method
// number to its button, then sets check marks, enabled states and pictures from Doc. Marks are set
// in this direction only, so Doc is not changed.
void TDataToolCommands::ShowStartState() {
  TMapImgDocVCL* doc = P.Doc();
  // The button tables: the button of a coordinate-system type (low byte),
  // of a feature type and of an input method.
  const std::pair<int, const char*> axes[] = {{1, "spdAxisTriXY"}, {2, "spdAxisTriOrg"}, {3, "spdAxisMidPP"},
                                              {4, "spdAxisLinLin"}, {5, "spdAxisTranslate"}, {6, "spdAxisRotate"},
                                              {7, "spdAxisOringe"}};
  for (const auto& [i, n] : axes) P.AxisButtons[i] = Button(n);
  // Two types may share a button: 7 and 11 both lead to spdLine, 5 and 15 to spdLeastCircle.
  const std::pair<int, const char*> features[] = {
      {1, "spdPoint"},      {2, "spdMidPP"},     {3, "spdMidPLin"},     {5, "spdLeastCircle"}, {6, "spdCirCir"},
      {7, "spdLine"},       {8, "spdLinLin"},    {9, "spdLinCir"},      {10, "spdArc"},        {11, "spdLine"},
      {12, "spdRectangle"}, {13, "spdCirCirL"},  {14, "spdSpline"},     {15, "spdLeastCircle"}, {16, "spdLeastLine"},
      {17, "spdSphere"},    {18, "spdPlane"},    {20, "spdPointCir"},   {21, "spdLinCir1"},    {22, "spdIILine"},
      {23, "spdLinLinMid"}, {24, "spdSplineRect"}, {25, "spdIILineAng"}};
  for (const auto& [i, n] : features) P.FeatureButtons[i] = Button(n);
  const std::pair<int, const char*> methods[] = {
      {0, "spdDotPoint"},      {2, "spdSqrCircle"},     {3, "spdPastRead"},    {4, "spdZoomIn"},
      {5, "spdZoomOut"},       {6, "spdPan"},           {7, "spdZoomAll"},     {8, "spdZoomWindow"},
      {9, "spdSqrPoint1"},     {11, "spdCorrectSetH"},  {12, "spdCorrectSetV"}, {13, "spdSqrBSpline"},
      {14, "spdSqrLine"},      {15, "spdCorrectSetAuto"}, {17, "spdSqrArc"},    {18, "spdSqrLinePoint"},
      {19, "spdSqrLineLeft"},  {20, "spdSqrLineRight"}, {21, "spdMagicCircle"}, {22, "spdMagicBSpline"},
      {23, "spdSqrBSplinePart"}};
  // The keys are the numbers given to SetInputMethod, so 9 leads to spdSqrPoint1, whose command
  // sets method 9.
  for (const auto& [i, n] : methods) P.MethodButtons[i] = Button(n);

  // The buttons show the controller's starting state.
  Action("CfgSound")->setChecked(doc->GetIsSoundEcho());
  Action("CfgPixelSize")->setChecked(doc->GetIsAxisCursorDraw());
  Action("SetupTextDraw")->setChecked(doc->GetIsDrawText());
  Action("SetupMark")->setChecked(doc->GetIsDrawMark());
  Action("actImgInverse")->setChecked(doc->GetImgInverse());
  Action("spdMouseDspClick")->setChecked(P.MouseXYShow);
  Action("actBackground")->setChecked(doc->GetIsBackImage());
  // This button works on a part, so it is enabled only when a kind other than poWhole is set.
  Button("spdSqrRun")->setEnabled(doc->GetPartOfKind() != poWhole);
  for (const char* n : {"spdGrab", "spdLoadPic", "spdCorrectSetH", "spdCorrectSetV", "spdCorrectVideo",
                        "spdCorrectVideoCircle"})
    Button(n)->setEnabled(doc->GetIsBackImage());
  // The unit and threshold buttons show their pictures beside the caption.
  for (const char* n : {"spdMMInch", "spdAutoThreshold"})
    Button(n)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ShowLengthUnit(doc->GetLengthUnit());
  ShowAutoThresholdKind(doc->GetImgAutoThreshold());
}

namespace {

// A 16 x 16 picture: a frame and a short label in it.
QIcon LabelPicture(const QString& label, QColor ink, QColor ground) {
  QPixmap pic(16, 16);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 1));
  p.setBrush(ground);
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont f = p.font();
  // Three letters need the smaller size to stay inside the frame: "mil" is drawn at 7 pixels, "mm"
  // at 9.
  f.setPixelSize(label.size() > 2 ? 7 : 9);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pic.rect(), Qt::AlignCenter, label);
  return QIcon(pic);
}

}  // namespace

// Unit numbers 0 to 3 index the labels. Any other number removes the picture and returns before
// the table is read.
void TDataToolCommands::ShowLengthUnit(int unit) {
  static const char* const labels[4] = {"in", "mm", "mil", "\u00b5m"};
  QAction* a = Action("UnitChange");
  if (!a) return;
  if (unit < 0 || unit > 3) {
    a->setIcon(QIcon());
    return;
  }
  a->setIcon(LabelPicture(QString::fromUtf8(labels[unit]), QColor(0, 0, 128), QColor(255, 255, 224)));
  // The number is kept with the action as well, so the unit shown can be read back without looking
  // at the picture.
  a->setData(unit);
}

void TDataToolCommands::ShowAutoThresholdKind(int kind) {
  QAction* a = Action("actImgAutoThreshold");
  if (!a) return;
  // A grey ramp with the threshold mark where the kind tends to put it;
  // kind 0 (none) shows the ramp alone.
  QPixmap pic(16, 16);
  pic.fill(Qt::transparent);
  {
    QPainter p(&pic);
    QLinearGradient g(0, 0, 16, 0);
    g.setColorAt(0, Qt::black);
    g.setColorAt(1, Qt::white);
    p.fillRect(QRect(1, 4, 14, 8), g);
    p.setPen(QColor(64, 64, 64));
    p.drawRect(QRect(1, 4, 13, 7));
    if (kind >= 1 && kind <= 4) {
      // Spreads four marks over the 16 pixels: kinds 1, 2, 3 and 4 give x = 4, 7, 9 and 12,
      // because the last term is a whole-number division.
      const int x = 2 + kind * 2 + kind / 2;
      p.setPen(QPen(QColor(220, 0, 0), 2));
      p.drawLine(x, 1, x, 14);
    }
  }
  a->setIcon(QIcon(pic));
  a->setData(kind);
}

// Every label of the tool pages fits its button in the current language: a
// caption wider than a column is wrapped at the blank nearest its middle,
// and the columns are as wide as their widest line.
void TDataToolCommands::FitToolButtons() {
  constexpr int kColumn = 100;
  for (QWidget* page : FBarPages) {
    if (!page) continue;
    const auto buttons = page->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Starts from 84 on each call, so columns made wide by one language can become narrow again in
    // the next.
    int wide = 84;
    for (QToolButton* b : buttons) {
      QAction* a = b->defaultAction();
      if (!a) continue;
      // Taken from the full text and not from the icon text set below, so a line break from an
      // earlier call is not carried into the new label.
      QString label = a->text();
      const QFontMetrics fm(b->font());
      if (fm.horizontalAdvance(label) > kColumn) {
        int best = -1;
        // Keeps the blank closest to the middle, the earlier one on a tie. "Least Square Circle"
        // has 19 characters and its middle at 9; the blanks at 5 and 12 are 4 and 3 away, so it
        // breaks after "Square".
        for (int i = 0; i < label.size(); ++i)
          if (label[i] == ' ' && (best < 0 || std::abs(i - label.size() / 2) < std::abs(best - label.size() / 2)))
            best = i;
        // The blank itself is replaced by the line break. Position 0 is excluded, since it would
        // leave an empty first line, and a caption without blanks stays on one line.
        if (best > 0) label = label.left(best) + '\n' + label.mid(best + 1);
      }
      // Tool buttons show the icon text, while menus show the text, so the line break appears on
      // the button and not in the menu.
      a->setIconText(label);
      wide = std::max(wide, b->sizeHint().width());
    }
    // A second pass is needed because the widest button is known only after the first. With one
    // width for all, both columns come out equal.
    for (QToolButton* b : buttons) b->setMinimumWidth(wide);
  }
}
