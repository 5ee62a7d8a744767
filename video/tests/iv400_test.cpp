/*
 * Runs a TIV400 against the fake IV4DLL95.DLL and checks the exact text and order of the calls it
 * makes. The fixture loads the kit and supplies a TKitScreen that counts pictures and holds the
 * size the card sets. Each Take returns the calls since the last one and empties the log, so an
 * expectation covers just the steps before it. Kit settings and scripted dialog answers have to be
 * in place before Open, which uses both.
 */
#include "video/iv400.h"

#include <gtest/gtest.h>

#include "geometry/base/session.h"
#include "kits/kitlog.h"
#include "platform/ui/dialogs.h"

namespace {
TScriptedDialogs& Scripted() { return static_cast<TScriptedDialogs&>(Dialogs()); }

const TCalls kOpen = {"IV4Open(338)", "IV4Init(0)", "IV4SetTVStandard(0)", "IV4SetChannel(0)", "IV4StartGrab(1)"};
// The last two calls are the first frame being read: 640 * 480 = 307200 pixels at 24 bits. Preview
// changes just the final overlay mode, 0x5000000 when on and 0x1000000 when off.
TCalls FitCalls(bool preview) {
  return Join({{"IV4StopGrab()", "IV4SetOverlayMode(0x1000000)", "IV4SetVideoFrame(2,0,0,0)",
                "IV4SetImageFrameOnVideoFrame(0,0,640,480)", "IV4SetImageWndOnScreen(0,0)",
                "IV4SetGrabWindow(68,51,10,640,480)", "IV4SetRGBColorKey(255,0,255)",
                preview ? "IV4SetOverlayMode(0x5000000)" : "IV4SetOverlayMode(0x1000000)", "IV4StartGrab(1)"},
               {"IV4RdPixelRect(0,0,640,480,2)", "IV4Yuv2Rgb(307200,24,0)"}});
}

class IV400Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    Scripted().ClearCalls();
    // A fatal failure here keeps the test body from running, where Take would call through null
    // pointers.
    ASSERT_TRUE(Kit.Loaded());
  }
  TFakeKit Kit{"IV4DLL95.DLL"};
  TKitScreen Screen;
};
}  // namespace

TEST_F(IV400Test, OpenFitChannelGrabCloseReopenCallByCall) {
  TIV400 card(&Screen);
  EXPECT_EQ(card.GetDriverFileName(), "IV4DLL95.DLL");
  ASSERT_TRUE(card.Open());
  EXPECT_EQ(Kit.Take(), kOpen);
  EXPECT_TRUE(card.IsLive());

  card.FitWindow();
  EXPECT_EQ(Kit.Take(), FitCalls(true));
  EXPECT_TRUE(card.GetPreview());
  EXPECT_EQ(Screen.ScreenSize().cx, 640);
  EXPECT_EQ(card.FrameCount(), 1u);  // the first frame drawn after fitting

  // The fake answers 40 + channel, so 43 shows that the kit's result is passed on.
  EXPECT_EQ(card.SetChannel(3), 43);  // the SDK's answer
  EXPECT_EQ(Kit.Take(), (TCalls{"IV4SetChannel(3)", "IV4StartGrab(1)"}));
  EXPECT_EQ(card.GetChannel(), 3);

  HBITMAP bitmap = card.GrabBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Kit.Take(), (TCalls{"IV4RdPixelRect(0,0,640,480,2)", "IV4Yuv2Rgb(307200,24,0)"}));
  const std::uint8_t* px = bitmap->Bits() + bitmap->Stride() * 7 + 9 * 3;
  // Blue is x + n and red is n, so at x = 9 blue is red + 9, wrapped to a byte, whatever frame was
  // grabbed.
  EXPECT_EQ(px[0], std::uint8_t(9 + px[2]));
  EXPECT_EQ(px[1], 7);
  DeleteObject(bitmap);
  EXPECT_GE(Screen.Shown(), 2);  // frames go to the screen with the overlay

  EXPECT_TRUE(card.Close());
  EXPECT_EQ(Kit.Take(), (TCalls{"IV4StopGrab()", "IV4SetOverlayMode(0x1000000)", "IV4Close()"}));
  // A closed card refuses both requests without calling the kit.
  EXPECT_EQ(card.GrabBitmap(), nullptr);
  EXPECT_FALSE(card.SaveToFile("x.bmp"));
  EXPECT_TRUE(Kit.Take().empty());

  ASSERT_TRUE(card.Open());
  // Channel 3, chosen before Close, is used again instead of 0.
  EXPECT_EQ(Kit.Take(), (TCalls{"IV4Open(338)", "IV4Init(0)", "IV4SetTVStandard(0)", "IV4SetChannel(3)",
                                "IV4StartGrab(1)"}));
  EXPECT_TRUE(card.SaveToFile("pic.bmp"));
  EXPECT_EQ(Kit.Take(), (TCalls{"IV4BMPSave(pic.bmp,0,0,640,480,4)"}));
}

TEST_F(IV400Test, FittingWithPreviewOffKeepsItOff) {
  TIV400 card(&Screen);
  ASSERT_TRUE(card.Open());
  card.SetPreview(false);
  // Drops the calls made by Open and SetPreview.
  Kit.Take();
  card.FitWindow();
  EXPECT_EQ(Kit.Take(), FitCalls(false));
  EXPECT_FALSE(card.GetPreview());
}

TEST_F(IV400Test, ABoardThatDoesNotOpenIsReported) {
  Kit.Set("OpenResult", 1);
  Scripted().ExpectMessageBox(IDOK);
  TIV400 card(&Screen);
  EXPECT_FALSE(card.Open());
  EXPECT_FALSE(card.IsOpened());
  EXPECT_EQ(Scripted().LastCall().Text, "Can not open board, program terminiated!");
  EXPECT_EQ(Scripted().LastCall().Caption, "message");
  // After the failed open, neither IV4Init nor IV4Close may follow.
  EXPECT_EQ(Kit.Take(), (TCalls{"IV4Open(338)"}));
}
