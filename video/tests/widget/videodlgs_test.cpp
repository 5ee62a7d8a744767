// The card and sensitivity windows of the live video and the circle ratio
// window: their rules driven through the state classes against a real
// component (a test-pattern device or the fake camera behind it), the
// windows' wiring through their controls, and the settings they change
// kept through the settings file.
#include "video/videodlgs.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "video/tests/fakev4l2.h"
#include "video/tests/kits/kitlog.h"
#include "video/testvideo.h"

namespace fs = std::filesystem;

namespace {

TScriptedDialogs& Scripted() { return static_cast<TScriptedDialogs&>(Dialogs()); }

// Cards made by the component come from here: a test-pattern device that
// notes which kind it was made for.
struct TMadeDevices {
  // One entry per device made, in order, so a test can tell a new device from one that was kept.
  std::vector<tagCardKind> Kinds;
  // Copied into each device as it is made. A change later does not reach a device that already
  // exists.
  bool Connectable = true;
};

class VideoDlgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    LiveOverlay().Reset();
    Scripted().ClearCalls();
    // Every kind from ckVFW to ckVideoDLL gets the test maker, so connecting never reaches a real
    // board. The kind is copied into a constant for the capture, because k moves on. The makers
    // also hold the fixture's address and must be taken out again in TearDown.
    for (int k = ckVFW; k <= ckVideoDLL; ++k) {
      const auto kind = tagCardKind(k);
      old[k] = SetVideoDeviceMaker(kind, [this, kind](TVideoScreen* panel, const std::string&, int) {
        made.Kinds.push_back(kind);
        auto v = std::make_unique<TTestVideo>(panel, 64, 48);
        v->Connectable = made.Connectable;
        return v;
      });
    }
    // Made after the makers are in place, so that any device it creates comes from them.
    video = std::make_unique<TVideoVCL>();
    video->SwitchDelayMs = 0;
    video->resize(64, 48);
  }
  void TearDown() override {
    // The order matters: the windows go first, then the component they may be bound to, and the
    // makers are put back once no component of the fixture can call them.
    FreeVideoDialogs();
    video.reset();
    for (int k = ckVFW; k <= ckVideoDLL; ++k) SetVideoDeviceMaker(tagCardKind(k), std::move(old[k]));
    LiveOverlay().Reset();
  }
  TFakeV4L2 fake;  // the only camera: /dev/video0
  // Declared after the fake camera it refers to. Members are destroyed in reverse order, so the
  // scope ends while the camera still exists.
  TFakeV4L2Scope scope{fake};
  TMadeDevices made;
  // Indexed by the card kind itself, hence one element more than the highest kind.
  TVideoDeviceMaker old[ckVideoDLL + 1];
  std::unique_ptr<TVideoVCL> video;
};

}  // namespace

// ---- card dialog -----------------------------------------------------------------

TEST_F(VideoDlgsTest, DriverListAndControlsFollowTheCardKind) {
  // Each row gives a card and driver index set on the component, then what the window must show. A
  // driver index of -1 means the component's index matches no listed driver, as with index 4 when
  // the one camera is at 0.
  struct TCase {
    int card;
    int index;  // the component's driver index
    std::vector<std::string> drivers;
    int driverIndex;
    bool preview, rate;
  } cases[] = {
      {ckVFW, 0, {"Fake Camera(5.10.7)[0]"}, 0, true, true},
      {ckVFW, 4, {"Fake Camera(5.10.7)[0]"}, -1, true, true},  // no camera at index 4
      {ckTEKCARD, 0, {"tekdci32.dll"}, 0, true, false},
      {ckIV400, 0, {"IV4DLL95.DLL"}, 0, false, false},
      {ckPICOLO, 0, {"Picolo"}, 0, true, false},
      {ckPICOLOEZ, 0, {"Picolo (MultiCam)"}, 0, false, false},
      {ckVideoDLL, 0, {""}, 0, true, false},  // not in the list: no device, no file
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.card);
    video->SetCard(tagCardKind(c.card));
    video->SetIndex(c.index);
    // A new state for each row, so nothing shown can be left over from the previous card.
    TVideoSetupState s;
    s.SetVideo(video.get());
    // Kinds from VideoCardCount upwards have no item in the card list and show as -1, although the
    // component keeps its kind.
    EXPECT_EQ(s.CardIndex, c.card < VideoCardCount ? c.card : -1);
    EXPECT_EQ(video->GetCard(), c.card);  // showing it changes nothing
    EXPECT_EQ(s.Drivers, c.drivers);
    EXPECT_EQ(s.DriverIndex, c.driverIndex);
    EXPECT_EQ(s.PreviewEnabled, c.preview);
    EXPECT_EQ(s.RateEnabled, c.rate);
    EXPECT_EQ(s.RateText, "30");
    // Nothing is connected here, so none of the four device dialogs may be offered.
    EXPECT_FALSE(s.SourceEnabled || s.FormatEnabled || s.DisplayEnabled || s.CompressionEnabled);
  }
}

TEST_F(VideoDlgsTest, AnotherCardWhileConnectedTakesEffectAtTheNextConnect) {
  TVideoSetupState s;
  s.SetVideo(video.get());
  s.chkConnectedClick(true);
  ASSERT_TRUE(video->GetConnected());
  EXPECT_TRUE(s.Connected);
  EXPECT_TRUE(s.SourceEnabled);  // the test device has a source dialog
  EXPECT_FALSE(s.FormatEnabled);
  // Kept to show below that choosing another card does not replace the running device.
  TVideo* device = video->GetVideo();

  s.cmbCardChange(ckPICOLO);
  EXPECT_EQ(video->GetCard(), ckPICOLO);
  EXPECT_EQ(video->GetVideo(), device);
  EXPECT_TRUE(s.Connected);
  EXPECT_EQ(s.Drivers, std::vector<std::string>{"Picolo"});
  // Still one entry: the new card is stored and its driver listed, but no device is made for it
  // yet.
  EXPECT_EQ(made.Kinds, std::vector<tagCardKind>{ckVFW});

  s.chkConnectedClick(false);
  EXPECT_FALSE(video->GetConnected());
  EXPECT_FALSE(s.SourceEnabled);
  // Disconnecting and connecting again is what makes the device for the chosen card, so the second
  // entry appears here.
  s.chkConnectedClick(true);
  EXPECT_EQ(made.Kinds, (std::vector<tagCardKind>{ckVFW, ckPICOLO}));
  EXPECT_TRUE(s.Connected);
}

TEST_F(VideoDlgsTest, ACardThatDoesNotConnectLeavesTheBoxClear) {
  // Has to be set before connecting, since the device takes the flag when it is made.
  made.Connectable = false;
  TVideoSetupState s;
  s.SetVideo(video.get());
  s.chkConnectedClick(true);
  EXPECT_FALSE(video->GetConnected());
  // The state follows what the component reached and not the click, which asked for true.
  EXPECT_FALSE(s.Connected);
  EXPECT_FALSE(s.SourceEnabled);
}

TEST_F(VideoDlgsTest, SwitchesAndRateReachTheComponent) {
  TVideoSetupState s;
  s.SetVideo(video.get());
  s.chkPreviewClick(false);
  s.chkScaledClick(true);
  s.chkOverlayClick(false);
  EXPECT_FALSE(video->GetPreview());
  EXPECT_TRUE(video->GetScaled());
  EXPECT_FALSE(video->GetOverlay());
  // Blanks around the number are accepted.
  s.edtRateChange(" 15 ");
  EXPECT_EQ(video->GetRate(), 15);
  // Empty text, trailing letters and a fraction are all refused for the rate, although the message
  // speaks of a floating point value.
  for (const char* wrong : {"", "1x", "1.5"}) {
    SCOPED_TRACE(wrong);
    // The answer is queued beforehand, because the box opens inside edtRateChange.
    Scripted().ExpectMessageBox(IDOK);
    s.edtRateChange(wrong);
    EXPECT_EQ(Scripted().LastCall().Text, std::string("'") + wrong + "' is not a valid floating point value.");
    // The mask keeps the icon bits, so the choice of buttons does not affect the comparison.
    EXPECT_EQ(Scripted().LastCall().Flags & MB_ICONMASK, unsigned(MB_ICONSTOP));
    EXPECT_EQ(video->GetRate(), 15);
  }
  // Shown again, the window reads the component back.
  TVideoSetupState again;
  again.SetVideo(video.get());
  EXPECT_FALSE(again.Preview);
  EXPECT_TRUE(again.Scaled);
  EXPECT_FALSE(again.Overlay);
  EXPECT_EQ(again.RateText, "15");
}

TEST_F(VideoDlgsTest, AStateWithoutComponentOrWhoseComponentWasFreedDoesNothing) {
  TVideoSetupState s;
  // Without a component each handler must return quietly. The bad rate text would otherwise open a
  // message box that this test has not scripted.
  s.cmbCardChange(ckIV400);
  s.chkConnectedClick(true);
  s.edtRateChange("x");  // no box either
  EXPECT_EQ(s.BitBtn2Click(), 0);
  s.SetVideo(video.get());
  TSensityState t;
  t.SetVideo(video.get());
  // Both states were bound to this component. Once it is gone, Video() must give null in each and
  // not a pointer to freed memory.
  video.reset();
  EXPECT_EQ(s.Video(), nullptr);
  EXPECT_EQ(t.Video(), nullptr);
  s.chkConnectedClick(true);
  t.trkWidthChange(5);
  t.cmbPatternChange(opCIRCLE);
  // Width 1 and opNO are the overlay's start values, so the two calls above did not reach the
  // overlay either, even though it exists without the component.
  EXPECT_EQ(LiveOverlay().Snapshot().PenWidth, 1);
  EXPECT_EQ(LiveOverlay().Snapshot().Pattern, opNO);
}

TEST_F(VideoDlgsTest, BoardsWhoseKitDoesNotLoadAreNotOffered) {
  video->Setup();
  TVideoSetupDlg* dlg = VideoSetupDlg();
  ASSERT_NE(dlg, nullptr);
  // The enabled flag of a single item is reached through the standard item model, so the card box
  // has to keep that kind of model.
  auto* model = qobject_cast<QStandardItemModel*>(dlg->cmbCard->model());
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->rowCount(), VideoCardCount);
  // With no kit loaded, the first card, ckVFW, is the one that can be offered.
  EXPECT_EQ(dlg->State().CardWorking, (std::array<bool, VideoCardCount>{true, false, false, false, false}));
  EXPECT_TRUE(model->item(ckVFW)->isEnabled());
  EXPECT_FALSE(model->item(ckPICOLOEZ)->isEnabled());
  // A disabled item explains itself: its text is the card name followed by the load failure and
  // the library's name.
  EXPECT_EQ(model->item(ckPICOLOEZ)->text().toStdString(),
            "Picolo (MultiCam) - Load Library failed ! (MultiCam32.DLL)");
  EXPECT_EQ(model->item(ckTEKCARD)->text().toStdString(), "TEK PV100 - Load Library failed ! (tekdci32.DLL)");

  // With the kits where the loader finds them, every board is offered.
  TFakeKit kit("picolo32.DLL");
  ASSERT_TRUE(kit.Loaded());
  // Showing the window again repeats the kit check and updates the same items, so dlg and model
  // stay valid.
  video->Setup();
  EXPECT_EQ(dlg->State().CardWorking, (std::array<bool, VideoCardCount>{true, true, true, true, true}));
  for (int i = 0; i < VideoCardCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(model->item(i)->isEnabled());
    // The failure text is gone again and the plain card name is back.
    EXPECT_EQ(model->item(i)->text().toStdString(), VideoCardName(i));
  }
}

TEST_F(VideoDlgsTest, SetupShowsOneKeptWindowBoundToTheLatestComponent) {
  // The window is created by the first Setup, not before.
  EXPECT_EQ(VideoSetupDlg(), nullptr);
  video->SetCard(ckTEKCARD);
  EXPECT_EQ(video->Setup(), 0);
  TVideoSetupDlg* dlg = VideoSetupDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->isModal());
  EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "影像介面卡設定");
  EXPECT_EQ(dlg->cmbCard->currentIndex(), ckTEKCARD);
  EXPECT_EQ(dlg->cmbDriver->currentText().toStdString(), "tekdci32.dll");
  // isVisibleTo asks whether the control would show together with its window, so it tells a hidden
  // control from one whose window is closed.
  EXPECT_FALSE(dlg->chkOverlay->isVisibleTo(dlg));
  EXPECT_FALSE(dlg->edtRate->isVisibleTo(dlg));

  // The controls drive the rules: a card chosen, then connecting.
  dlg->cmbCard->setCurrentIndex(ckPICOLOEZ);
  // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is emitted
  // by hand to reach the handler.
  emit dlg->cmbCard->activated(ckPICOLOEZ);
  EXPECT_EQ(video->GetCard(), ckPICOLOEZ);
  EXPECT_FALSE(dlg->chkPreview->isEnabled());
  EXPECT_EQ(dlg->cmbDriver->currentText().toStdString(), "Picolo (MultiCam)");
  dlg->chkConnected->click();
  EXPECT_TRUE(video->GetConnected());
  EXPECT_TRUE(dlg->BitBtn2->isEnabled());
  EXPECT_FALSE(dlg->BitBtn1->isEnabled());
  // Choosing a driver does nothing.
  dlg->cmbDriver->setCurrentIndex(0);
  EXPECT_EQ(video->GetIndex(), 0);
  EXPECT_TRUE(video->GetConnected());
  // The button hides the window without destroying it, and the same pointer is found again below.
  dlg->BitBtn4->click();
  EXPECT_FALSE(dlg->isVisible());

  // A second component takes over the kept window. It is destroyed at the end of this test, before
  // TearDown frees the window, so the window must survive the loss of its component.
  TVideoVCL other;
  other.SwitchDelayMs = 0;
  other.SetCard(ckIV400);
  other.Setup();
  EXPECT_EQ(VideoSetupDlg(), dlg);
  EXPECT_EQ(dlg->State().Video(), &other);
  EXPECT_EQ(dlg->cmbDriver->currentText().toStdString(), "IV4DLL95.DLL");
}

// ---- cursor sensitivity ----------------------------------------------------------------

TEST_F(VideoDlgsTest, TheSensitivityWindowShowsTheOverlayAndTheComponent) {
  // Values away from the start settings are used, so a field that is not read from the overlay
  // shows up.
  TLiveOverlay& o = LiveOverlay();
  o.SetOverlaySensity(77, 9);
  o.SetSensityCount(5);
  o.SetSensityMask(2, false);
  o.SetOverlayPens(4, psSolid, clBlue);
  o.SelectOverlayPattern(opCIRCLE);
  o.SetOverlayCircles(40, 3);
  o.SetOverlayCross(30);
  video->SetFocusKind(fkSobel);
  video->SetImageOverlay(true);
  TSensityState s;
  s.SetVideo(video.get());
  EXPECT_EQ(s.Sensity, 77);
  EXPECT_EQ(s.SensityLen, 9);
  EXPECT_EQ(s.SensityNo, 5);
  // Mask entry n belongs to box n, counted from 1, and is held in Checks[n - 1]. Clearing entry 2
  // therefore clears the second element.
  EXPECT_EQ(s.Checks, (std::array<bool, 8>{true, false, true, true, true, true, true, true}));
  EXPECT_EQ(s.Pattern, opCIRCLE);
  EXPECT_EQ(s.Width, 4);
  // The circle box holds an item index from 0, so three circles are item 2.
  EXPECT_EQ(s.nCir, 2);
  EXPECT_EQ(s.AngleText, "30");
  EXPECT_EQ(s.Focus, fkSobel);
  EXPECT_TRUE(s.ImageOverlay);
  // The component's pen takes the overlay's width and colour.
  EXPECT_EQ(video->OverlayPen().Width, 4);
  EXPECT_EQ(video->OverlayPen().Color, clBlue);
  // Binding copies the pen from the overlay to the component. If it went the other way, the blue
  // set above would be lost.
  EXPECT_EQ(o.Snapshot().PenColor, clBlue);
}

TEST_F(VideoDlgsTest, AngleIsBroughtIntoAQuarterTurn) {
  // The angle is reduced by quarter turns into the range from 0 up to but not including 90: 100 -
  // 90 = 10, -30 + 90 = 60 and 720.25 - 8 * 90 = 0.25. Both 90 and -90 give 0.
  struct TCase {
    const char* text;
    double angle;
  } cases[] = {{"100", 10}, {"-30", 60}, {"90", 0}, {"45.5", 45.5}, {" 12 ", 12}, {"-90", 0}, {"720.25", 0.25}};
  TSensityState s;
  s.SetVideo(video.get());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    s.edtAngleChange(c.text);
    EXPECT_DOUBLE_EQ(video->GetAngle(), c.angle);
    // The component and the overlay each keep the angle, and the two must agree.
    EXPECT_DOUBLE_EQ(LiveOverlay().Snapshot().Angle, c.angle);
  }
  // A huge number still ends in range.
  s.edtAngleChange("1e300");
  // The range alone is checked, because neighbouring doubles near 1e300 lie much further apart
  // than 90 and the remainder has no useful meaning.
  EXPECT_GE(video->GetAngle(), 0.0);
  EXPECT_LT(video->GetAngle(), 90.0);
  // A known value for the checks below, which expect it to stay.
  s.edtAngleChange("20");
  // Empty is ignored; a text that is not a number is reported and changes nothing.
  s.edtAngleChange("");
  EXPECT_DOUBLE_EQ(video->GetAngle(), 20);
  // The C library's number reading accepts nan and inf, but neither can be brought into a quarter
  // turn, so they are refused like plain text.
  for (const char* wrong : {"-", "1,5", "abc", "nan", "inf"}) {
    SCOPED_TRACE(wrong);
    Scripted().ExpectMessageBox(IDOK);
    s.edtAngleChange(wrong);
    EXPECT_EQ(Scripted().LastCall().Text, std::string("'") + wrong + "' is not a valid floating point value.");
    EXPECT_DOUBLE_EQ(video->GetAngle(), 20);
  }
}

TEST_F(VideoDlgsTest, SensitivityControlsReachTheOverlayAndTheComponent) {
  video->SetConnected(true);  // the sensitivity goes through the device
  ASSERT_TRUE(video->GetConnected());
  // The size 35 set here is checked again after the circle count changes.
  video->SetOverlayCircle(35, 3);
  TSensityState s;
  s.SetVideo(video.get());
  TLiveOverlay& o = LiveOverlay();

  s.trkSensityChange(120, 7);
  EXPECT_EQ(o.Snapshot().SensityGray, 120);
  EXPECT_EQ(o.Snapshot().SensityLen, 7);
  s.trkSensityNoChange(6);
  EXPECT_EQ(o.Snapshot().SensityCount, 6);
  s.CheckBoxClick(8, false);
  // Box 3 is cleared and set again and must end up set, while box 8 stays clear.
  s.CheckBoxClick(3, false);
  s.CheckBoxClick(3, true);
  EXPECT_EQ(o.Snapshot().SensityMask,
            (std::array<bool, SensityPointCount>{false, true, true, true, true, true, true, true, false}));

  s.cmbPatternChange(opRECTANGLE);
  EXPECT_EQ(o.OverlayPattern(), opRECTANGLE);
  EXPECT_EQ(video->GetOverlayPattern(), opRECTANGLE);
  // Item "1" gives one circle, of the overlay's size.
  s.cmbnCirChange(0);
  EXPECT_EQ(o.Snapshot().CircleCount, 1);
  EXPECT_EQ(o.Snapshot().RectX, 35);
  EXPECT_EQ(video->GetOverlaynCir(), 1);

  // This width is used again below, where a confirmed colour must keep it at 6.
  s.trkWidthChange(6);
  EXPECT_EQ(o.Snapshot().PenWidth, 6);
  EXPECT_EQ(video->OverlayPen().Width, 6);
  // A colour confirmed in the dialog is taken with the bar's width; a
  // cancelled dialog changes nothing.
  s.spdColorClick(true, clLime);
  EXPECT_EQ(video->OverlayPen().Color, clLime);
  EXPECT_EQ(o.Snapshot().PenColor, clLime);
  EXPECT_EQ(o.Snapshot().PenWidth, 6);
  // The first argument tells whether the dialog was confirmed. Here it was not, so yellow must not
  // appear and lime stays.
  s.spdColorClick(false, clYellow);
  EXPECT_EQ(o.Snapshot().PenColor, clLime);

  s.cmbFocusChange(fkVariant);
  EXPECT_EQ(video->GetFocusKind(), fkVariant);
  // The focus kind is held by the component and by the overlay, so both have to be set.
  EXPECT_EQ(o.Snapshot().FocusKind, fkVariant);
  s.chkImageOverlayClick(true);
  EXPECT_TRUE(video->GetImageOverlay());
}

TEST_F(VideoDlgsTest, TheSensitivityWindowsControlsDriveItsRules) {
  video->SetupSensity();
  TSensityDlg* dlg = SensityDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "游標感應設定");
  // Moving the bar goes through the window's own signal connections, so the overlay and the label
  // next to the bar are both expected to follow.
  dlg->trkSensityNo->setValue(7);
  EXPECT_EQ(LiveOverlay().Snapshot().SensityCount, 7);
  EXPECT_EQ(dlg->lblSensityNo->text().toStdString(), "7");
  dlg->trkWidth->setValue(3);
  EXPECT_EQ(LiveOverlay().Snapshot().PenWidth, 3);
  EXPECT_EQ(dlg->lblLineWidth->text().toStdString(), "3");
  // The control array counts from 0 and the mask entries of the boxes from 1, so CheckBox[4]
  // clears entry 5.
  dlg->CheckBox[4]->click();
  EXPECT_FALSE(LiveOverlay().Snapshot().SensityMask[5]);
  // Qt sends textEdited for typing and not for setText, so the signal is emitted directly. 95 is
  // reduced to 5.
  emit dlg->edtAngle->textEdited("95");
  EXPECT_DOUBLE_EQ(video->GetAngle(), 5);

  // The colour button runs the colour dialog.
  Scripted().ExpectModal([](QDialog* d) {
    auto* colours = dynamic_cast<QColorDialog*>(d);
    if (!colours) return mrCancel;
    // The colour has to be chosen before mrOk is returned, because the button's handler takes it
    // from the dialog afterwards.
    colours->setCurrentColor(QColor(10, 20, 30));
    return mrOk;
  });
  dlg->spdColor->click();
  EXPECT_EQ(Scripted().LastCall().Text, "TColorDialog");
  EXPECT_EQ(video->OverlayPen().Color, RGB(10, 20, 30));
  // The width of 3 set with the bar above must survive the change of colour.
  EXPECT_EQ(video->OverlayPen().Width, 3);

  // The ratio window: one instance kept by this window, its edits not
  // filled from the overlay.
  LiveOverlay().SetCircleRatio(1, 0.33);
  Scripted().ExpectModal([](QDialog* d) {
    auto* r = dynamic_cast<TRatioSetDlg*>(d);
    if (!r) return mrCancel;
    // MaskEdit counts from 0, so element 1 changes CircleRatio[1] and replaces the 0.33 set above.
    emit r->MaskEdit[1]->textEdited("0.75");
    return mrOk;
  });
  dlg->Button1->click();
  EXPECT_EQ(Scripted().LastCall().Text, "TRatioSetDlg");
  EXPECT_DOUBLE_EQ(LiveOverlay().Snapshot().CircleRatio[1], 0.75);
  TRatioSetDlg* ratios = dlg->RatioSetDlg();
  EXPECT_EQ(ratios, dlg->RatioSetDlg());
  EXPECT_EQ(ratios->windowTitle().toStdString(), "Ratio Setup");
  dlg->BitBtn1->click();
  EXPECT_FALSE(dlg->isVisible());
}

// ---- circle ratios ---------------------------------------------------------------------

TEST_F(VideoDlgsTest, RatioEditsSetTheirRatioAndRefuseWhatIsNotANumber) {
  TRatioSetState r;
  // The start texts are padded with blanks to six characters, so the parser has to accept trailing
  // blanks.
  EXPECT_EQ(r.Texts[0], "1.00  ");
  EXPECT_EQ(r.Texts[9], "0.1   ");
  // Edits are numbered from 1 and ratios from 0: edit 1 sets CircleRatio[0] and edit 10 sets
  // CircleRatio[9].
  r.MaskEditChange(1, "0.95  ");
  r.MaskEditChange(10, "0.05");
  // A number still being typed is accepted: "0." reads as 0.
  r.MaskEditChange(3, "0.");
  EXPECT_DOUBLE_EQ(LiveOverlay().Snapshot().CircleRatio[0], 0.95);
  EXPECT_DOUBLE_EQ(LiveOverlay().Snapshot().CircleRatio[9], 0.05);
  EXPECT_DOUBLE_EQ(LiveOverlay().Snapshot().CircleRatio[2], 0.0);
  Scripted().ExpectMessageBox(IDOK);
  r.MaskEditChange(1, " .    ");
  // The message quotes the text as entered, with its blanks, and the ratio keeps its 0.95.
  EXPECT_EQ(Scripted().LastCall().Text, "' .    ' is not a valid floating point value.");
  EXPECT_DOUBLE_EQ(LiveOverlay().Snapshot().CircleRatio[0], 0.95);
  r.MaskEditChange(11, "0.5");  // no such edit
  // Index 10 exists in the array although no edit leads to it, so it must still hold its start
  // value.
  EXPECT_DOUBLE_EQ(LiveOverlay().Snapshot().CircleRatio[10], TOverlaySettings{}.CircleRatio[10]);
}

// ---- kept through the settings file ----------------------------------------------------------

TEST_F(VideoDlgsTest, WhatTheWindowsChangeIsKeptThroughTheSettingsFile) {
  const fs::path dir = fs::temp_directory_path() / ("meskora_videodlgs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "cncmap.ini").string();

  TVideoSetupState card;
  card.SetVideo(video.get());
  card.chkConnectedClick(true);
  // The card is changed after connecting, so what is saved is a connected component with ckPICOLO
  // chosen, while its running device is still the ckVFW one.
  card.cmbCardChange(ckPICOLO);
  TSensityState sens;
  sens.SetVideo(video.get());
  sens.trkSensityChange(90, 12);
  sens.trkSensityNoChange(4);
  sens.CheckBoxClick(6, false);
  sens.cmbPatternChange(opCIRCLE);
  sens.cmbnCirChange(4);
  sens.trkWidthChange(2);
  sens.spdColorClick(true, clAqua);
  sens.edtAngleChange("33.5");
  sens.cmbFocusChange(fkSobel);
  sens.chkImageOverlayClick(true);
  TRatioSetState ratios;
  // Edit 2 sets CircleRatio[1], which is checked after loading.
  ratios.MaskEditChange(2, "0.66  ");
  ASSERT_TRUE(video->SaveIniFile(file, "Video"));
  // Taken before the overlay is cleared, to compare all the ratios with what comes back.
  const TOverlaySettings saved = LiveOverlay().Snapshot();

  // A fresh program: the overlay at its start values, a new component.
  LiveOverlay().Reset();
  TVideoVCL loaded;
  loaded.SwitchDelayMs = 0;
  // One load has to restore both sides: the component's card, focus kind and image overlay, and
  // the shared overlay's settings.
  ASSERT_TRUE(loaded.LoadIniFile(file, "Video"));
  EXPECT_EQ(loaded.GetCard(), ckPICOLO);
  EXPECT_TRUE(loaded.GetImageOverlay());
  EXPECT_EQ(loaded.GetFocusKind(), fkSobel);
  const TOverlaySettings back = LiveOverlay().Snapshot();
  EXPECT_DOUBLE_EQ(back.CircleRatio[1], 0.66);
  EXPECT_EQ(back.CircleRatio, saved.CircleRatio);
  TSensityState shown;
  // The values are read back through a new window state, so the checks below also cover what a
  // user would see after a restart.
  shown.SetVideo(&loaded);
  EXPECT_EQ(shown.Sensity, 90);
  EXPECT_EQ(shown.SensityLen, 12);
  EXPECT_EQ(shown.SensityNo, 4);
  EXPECT_EQ(shown.Checks, sens.Checks);
  EXPECT_FALSE(shown.Checks[5]);
  EXPECT_EQ(shown.Pattern, opCIRCLE);
  // Item 4 was chosen, which is five circles, and it has to come back as item 4 and not as the
  // count.
  EXPECT_EQ(shown.nCir, 4);
  EXPECT_EQ(shown.Width, 2);
  EXPECT_EQ(shown.Color, clAqua);
  EXPECT_EQ(shown.AngleText, "33.5");
  EXPECT_EQ(shown.Focus, fkSobel);
  EXPECT_TRUE(shown.ImageOverlay);
  TVideoSetupState shownCard;
  shownCard.SetVideo(&loaded);
  EXPECT_EQ(shownCard.CardIndex, ckPICOLO);
  EXPECT_TRUE(shownCard.Connected);  // saved connected, so it connects again
  // The loaded component has connected again, so it is shut down here, while the fixture's makers
  // are still in place.
  loaded.Terminate();
  fs::remove_all(dir);
}
