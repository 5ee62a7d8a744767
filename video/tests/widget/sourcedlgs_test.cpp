// The boards' source windows: their rules against a device that records
// what it is asked, and each board's SetupSource through its fake kit, call
// by call, with the window's controls clicked by the modal script.
#include "video/sourcedlgs.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

#include "video/iv400.h"
#include "video/multicam.h"
#include "video/picolo.h"
#include "video/tests/kits/kitlog.h"
#include "video/videovcl.h"

namespace {

// The cast is unchecked: it needs the program's Dialogs() object to be the scripted one.
TScriptedDialogs& Scripted() { return static_cast<TScriptedDialogs&>(Dialogs()); }

// A device that notes every picture control it is given.
class TRecordingVideo : public TVideo {
 public:
  // There is no panel, because these tests look at the calls the device receives and not at
  // pictures.
  TRecordingVideo() : TVideo(nullptr, "") {}
  std::vector<std::string> Calls;
  // The base setter runs while the arguments are evaluated, so the value is stored before the call
  // is noted, and the base's result is passed on unchanged.
  int SetBrightness(int v) override { return Note("Brightness", v, TVideo::SetBrightness(v)); }
  int SetContrast(int v) override { return Note("Contrast", v, TVideo::SetContrast(v)); }
  int SetSaturation(int v) override { return Note("Saturation", v, TVideo::SetSaturation(v)); }
  int SetHue(int v) override { return Note("Hue", v, TVideo::SetHue(v)); }
  int SetChannel(int c) override { return Note("Channel", c, TVideo::SetChannel(c)); }
  tagInputSource SetInputSource(tagInputSource s) override {
    // Here the note comes first and its result is dropped; the answer comes from the base class.
    Note("InputSource", s, 0);
    return TVideo::SetInputSource(s);
  }
  void SetColorFormat(tagColorFormat f) override {
    Note("ColorFormat", f, 0);
    TVideo::SetColorFormat(f);
  }

 private:
  int Note(const char* what, int v, int r) {
    Calls.push_back(std::string(what) + "=" + std::to_string(v));
    return r;
  }
};

class SourceDlgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    LiveOverlay().Reset();
    Scripted().ClearCalls();
  }
  void TearDown() override {
    // The source windows are kept between showings. Freeing them here lets the next test start
    // with none, which the MultiCam test needs when it expects PicoloDlg() to be null.
    FreeSourceDialogs();
    LiveOverlay().Reset();
  }
  TKitScreen Screen;
};

// QButtonGroup::button gives null for an unknown id, so the id must belong to an item of the
// group.
std::string ItemText(QButtonGroup* group, int id) { return group->button(id)->text().toStdString(); }

}  // namespace

TEST_F(SourceDlgsTest, PictureBarsSetOnlyWhatDiffersFromTheDevice) {
  TRecordingVideo device;
  device.SetChannel(6);
  device.SetInputSource(isPAL);
  device.SetColorFormat(cfGray);
  device.SetBrightness(40);
  device.SetContrast(50);
  device.SetSaturation(60);
  // The setup calls are dropped, so an empty list after SetVideo shows that binding reads the
  // device without setting anything.
  device.Calls.clear();

  TPicoloSourceState s;
  s.Saturation = 9;  // kept from an earlier showing
  s.SetVideo(&device);
  EXPECT_EQ(s.Channel, 6);
  EXPECT_EQ(s.InputSource, isPAL);
  EXPECT_EQ(s.ColorFormat, cfGray);
  EXPECT_EQ(s.Brightness, 40);
  EXPECT_EQ(s.Contrast, 50);
  EXPECT_EQ(s.Saturation, 9);
  EXPECT_TRUE(device.Calls.empty());

  // Rows come in pairs: a position equal to the device's value, which must call nothing, then a
  // different one, which must call once. For saturation the state still holds 9 while the device
  // has 60, and moving to 60 is silent, so the comparison is made with the device and not with the
  // state.
  struct TCase {
    void (TPicoloSourceState::*change)(int);
    int position;
    std::vector<std::string> calls;
  } cases[] = {
      {&TPicoloSourceState::scrBrightnessChange, 40, {}},
      {&TPicoloSourceState::scrBrightnessChange, 41, {"Brightness=41"}},
      {&TPicoloSourceState::scrContrastChange, 50, {}},
      {&TPicoloSourceState::scrContrastChange, 0, {"Contrast=0"}},
      {&TPicoloSourceState::scrSaturationChange, 60, {}},
      {&TPicoloSourceState::scrSaturationChange, 255, {"Saturation=255"}},
      {&TPicoloSourceState::scrHueChange, 0, {}},
      {&TPicoloSourceState::scrHueChange, 128, {"Hue=128"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.position);
    (s.*c.change)(c.position);
    EXPECT_EQ(device.Calls, c.calls);
    // Emptied after each row, so the next row is compared with its own calls alone.
    device.Calls.clear();
  }
  s.RadioGroup1Click(3);
  s.RadioGroup2Click(isRS170);
  s.RadioGroup3Click(cfRGB24);
  // The radio items pass the enumeration values straight through: isRS170 arrives as 0 and cfRGB24
  // as 1.
  EXPECT_EQ(device.Calls, (std::vector<std::string>{"Channel=3", "InputSource=0", "ColorFormat=1"}));

  // A channel the choice has no item for shows none; unbound, nothing is called.
  device.SetChannel(9);
  s.SetVideo(&device);
  EXPECT_EQ(s.Channel, -1);
  device.Calls.clear();
  s.SetVideo(nullptr);
  s.RadioGroup1Click(1);
  s.scrHueChange(3);
  EXPECT_TRUE(device.Calls.empty());
}

TEST_F(SourceDlgsTest, PicoloSourceGoesToTheKitAndBackToTheComponent) {
  TFakeKit kit("picolo32.DLL");
  ASSERT_TRUE(kit.Loaded());
  // The maker table outlives the test, so the previous maker is kept and put back at the end,
  // after the inner block has destroyed the component.
  TVideoDeviceMaker old = SetVideoDeviceMaker(ckPICOLO, [](TVideoScreen* panel, const std::string&, int index) {
    return std::make_unique<TPicoloCard>(panel, index);
  });
  {
    TVideoVCL video;
    video.SwitchDelayMs = 0;
    video.SetCard(ckPICOLO);
    video.SetConnected(true);
    ASSERT_TRUE(video.GetConnected());
    ASSERT_TRUE(video.HasSetupSource());
    // Taking the calls also empties the list, so what connecting did is not counted against the
    // window.
    kit.Take();

    std::vector<std::string> shown;
    // The script runs inside SetupSource, while the window is modal, and its result becomes the
    // return value. A window of another type yields mrCancel, which fails the mrOk check below.
    Scripted().ExpectModal([&](QDialog* d) {
      auto* dlg = dynamic_cast<TPicoloDlg*>(d);
      if (!dlg) return mrCancel;
      shown = {dlg->windowTitle().toStdString(), ItemText(dlg->Channels, 7),
               std::to_string(dlg->Channels->checkedId()), std::to_string(dlg->Formats->checkedId()),
               std::to_string(dlg->Colors->checkedId())};
      // The order of the clicks matters, because the kit calls are compared from the front and
      // from the back of the list.
      dlg->Channels->button(5)->click();
      dlg->Formats->button(isPAL)->click();
      // Position 51 reaches the kit as 0.2, which is 51 / 255.
      dlg->scrBrightness->setValue(51);
      return mrOk;
    });
    EXPECT_EQ(video.SetupSource(), mrOk);
    EXPECT_EQ(Scripted().LastCall().Text, "TPicoloDlg");
    EXPECT_EQ(shown, (std::vector<std::string>{"頻道設定", "Luma MiniDin4 7", "0", "1", "2"}));
    const TCalls calls = kit.Take();
    // The checks below step 3 calls from the front and 6 from the back, so a shorter list has to
    // stop the test before those iterators leave it.
    ASSERT_GE(calls.size(), 9u);
    // Shown: brightness and contrast read. Channel 5 chosen (NTSC).
    EXPECT_EQ(TCalls(calls.begin(), calls.begin() + 3),
              (TCalls{"PicoloReadOffset(7)", "PicoloReadGain(7)", "PicoloSelectVideoInput(7,5,2)"}));
    // PAL chosen: the board reformats for the other standard.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "PicoloSelectVideoInput(7,5,1)"), calls.end());
    // The bar moved: read, differs, written as the kit's offset; then the
    // component reads the picture controls back.
    EXPECT_EQ(TCalls(calls.end() - 6, calls.end()),
              (TCalls{"PicoloReadOffset(7)", "PicoloWriteOffset(7,0.2)", "PicoloReadOffset(7)", "PicoloReadGain(7)",
                      "PicoloReadUGain(7)", "PicoloReadHue(7)"}));
    // The component reads the device back.
    EXPECT_EQ(video.GetChannel(), 5);
    EXPECT_EQ(video.GetInputSource(), isPAL);
    // One window, kept, and bound only while it runs.
    TPicoloDlg* dlg = PicoloDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->State().Device(), nullptr);
    // The second showing touches no control. It only has to return the scripted result and reuse
    // the same window.
    Scripted().ExpectModal(mrCancel);
    EXPECT_EQ(video.SetupSource(), mrCancel);
    EXPECT_EQ(PicoloDlg(), dlg);
    video.Terminate();
  }
  SetVideoDeviceMaker(ckPICOLO, std::move(old));
}

TEST_F(SourceDlgsTest, MultiCamSourceUsesItsOwnWindow) {
  TFakeKit kit("MultiCam32.DLL");
  ASSERT_TRUE(kit.Loaded());
  // The card is used directly, without the component around it, so the card's own SetupSource is
  // what opens the window.
  TPicoloEZ card(&Screen, 0);
  ASSERT_TRUE(card.Open());
  kit.Take();
  std::vector<std::string> shown;
  Scripted().ExpectModal([&](QDialog* d) {
    auto* dlg = dynamic_cast<TPicoloMultiDlg*>(d);
    if (!dlg) return mrCancel;
    // The window lists channel 7 although the board lacks it, so a listed item is no proof that
    // the channel exists.
    shown = {dlg->windowTitle().toStdString(), ItemText(dlg->Channels, 0), ItemText(dlg->Channels, 7)};
    dlg->Channels->button(1)->click();  // the fake board has channels 0 and 1
    dlg->Colors->button(cfGray)->click();
    return mrOk;
  });
  EXPECT_EQ(card.SetupSource(), mrOk);
  EXPECT_EQ(Scripted().LastCall().Text, "TPicoloMultiDlg");
  EXPECT_EQ(shown, (std::vector<std::string>{"Channel", "channel 0", "channel 7"}));
  EXPECT_EQ(card.GetChannel(), 1);
  EXPECT_EQ(card.GetColorFormat(), cfGray);
  EXPECT_FALSE(kit.Take().empty());
  EXPECT_NE(PicoloMultiDlg(), nullptr);
  EXPECT_EQ(PicoloDlg(), nullptr);  // not the Picolo card's window
  card.Close();
}

TEST_F(SourceDlgsTest, IV400SourceShowsTheBoardsChannelAndSetsTheChosenOne) {
  TFakeKit kit("IV4DLL95.DLL");
  ASSERT_TRUE(kit.Loaded());
  TIV400 card(&Screen);
  ASSERT_TRUE(card.Open());
  // The channel is set before the window opens, so a checked item of 3 can only have been read
  // from the card.
  card.SetChannel(3);
  kit.Take();
  std::vector<std::string> shown;
  Scripted().ExpectModal([&](QDialog* d) {
    auto* dlg = dynamic_cast<TIV400SrcDlg*>(d);
    if (!dlg) return mrCancel;
    shown = {dlg->windowTitle().toStdString(), std::to_string(dlg->Channels->checkedId()),
             ItemText(dlg->Channels, 5)};
    dlg->Channels->button(1)->click();
    return mrOk;
  });
  EXPECT_EQ(card.SetupSource(), mrOk);
  EXPECT_EQ(Scripted().LastCall().Text, "TIV400SrcDlg");
  EXPECT_EQ(shown, (std::vector<std::string>{"頻道設定", "3", "SVideo2   5"}));
  // Exactly two calls: the new channel is selected, then grabbing starts on it. Opening the window
  // and reading the current channel make no kit call.
  EXPECT_EQ(kit.Take(), (TCalls{"IV4SetChannel(1)", "IV4StartGrab(1)"}));
  EXPECT_EQ(card.GetChannel(), 1);
  card.Close();
}
