/*
 * Runs TPicoloCard against a substitute picolo32.DLL that logs its calls as text, so the exact
 * calls and their order can be compared. Kit.Take() returns the log and empties it, so an
 * expectation covers just the calls since the previous Take(). The fixture resets the session and
 * loads the kit; the tests without it set up the kit or the library search path themselves.
 * Message boxes go to a scripted dialog object that is given its answer beforehand and keeps the
 * text for checking.
 */
#include "video/picolo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "geometry/base/session.h"
#include "kits/kitlog.h"
#include "platform/ui/dialogs.h"

namespace {
// The cast is unchecked, so Dialogs() has to return the scripted kind whenever this runs.
TScriptedDialogs& Scripted() { return static_cast<TScriptedDialogs&>(Dialogs()); }

// The end of acquisition is waited for before the buffer changes; input and format are then
// selected again ahead of the next PicoloAcquire. This list stands before kOpen because kOpen
// copies it, and globals of one file are initialised in order.
const TCalls kSelectBuffer0 = {"PicoloAcquire(7,4,1)", "PicoloWaitAcquisitionEnd(7)", "PicoloSelectBuffer(7,0)",
                               "PicoloSelectVideoInput(7,0,2)", "PicoloSelectImageFormat(7,1)",
                               "PicoloAcquire(7,1,1)"};
// The four PicoloSetImageBuffer calls yield the buffers 10 to 13 that the list call names. The
// callback is registered last, after buffer 0 is selected.
const TCalls kOpen = Join({{"PicoloStart(0)", "PicoloSelectVideoInput(7,0,2)", "PicoloSelectImageFormat(7,1)",
                            "PicoloGetImageSize(7)", "PicoloGetImageSize(7)", "PicoloGetImageBufferSize(7)"},
                           Times(4, "PicoloSetImageBuffer(7,1920000,32)"),
                           {"PicoloSetBufferList(7,10,11,12,13,4)"},
                           kSelectBuffer0,
                           {"PicoloRegisterAcquisitionCallback(7,device)"}});
// The callback goes first so that no frame is delivered into a released buffer, and the board is
// stopped last.
const TCalls kClose = {"PicoloUnregisterAcquisitionCallback(7)", "PicoloReleaseImageBuffer(7,10)",
                       "PicoloReleaseImageBuffer(7,11)", "PicoloReleaseImageBuffer(7,12)",
                       "PicoloReleaseImageBuffer(7,13)", "PicoloStop(7)"};

// Kit and Screen are members while a card is a local of the test body, so the card is destroyed
// first, with both still alive.
class PicoloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    Scripted().ClearCalls();
    // A fatal failure in SetUp keeps the test body from running without a kit.
    ASSERT_TRUE(Kit.Loaded());
  }
  TFakeKit Kit{"picolo32.DLL"};
  TKitScreen Screen;
};
}  // namespace

TEST_F(PicoloTest, OpenFormatChannelGrabCloseReopenCallByCall) {
  TPicoloCard card(&Screen, 0);
  ASSERT_TRUE(card.Open());
  EXPECT_EQ(Kit.Take(), kOpen);
  EXPECT_TRUE(card.IsOpened());
  EXPECT_EQ(card.GetWidth(), 64);
  EXPECT_EQ(card.GetHeight(), 48);
  EXPECT_EQ(Screen.ScreenSize().cx, 64);

  // A format of the same frame size: selected, size read, nothing rebuilt.
  card.SetColorFormat(cfRGB24);
  EXPECT_EQ(Kit.Take(), (TCalls{"PicoloGetImageSize(7)", "PicoloSelectImageFormat(7,2)", "PicoloGetImageSize(7)"}));
  card.SetColorFormat(cfRGB24);
  card.SetInputSource(isNTSC);  // unchanged values call nothing
  EXPECT_TRUE(Kit.Take().empty());

  EXPECT_EQ(card.SetChannel(2), 2);
  // The third argument stays 2 for NTSC; the next test shows PAL turning it into 1.
  EXPECT_EQ(Kit.Take(), (TCalls{"PicoloSelectVideoInput(7,2,2)"}));

  // A grab while stopped asks for one frame and waits for it.
  HBITMAP bitmap = card.GrabBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Kit.Take(), (TCalls{"PicoloAcquire(7,1,2)"}));
  EXPECT_EQ(bitmap->Width(), 64);
  EXPECT_EQ(bitmap->Height(), 48);
  const std::uint8_t* px = bitmap->Bits() + bitmap->Stride() * 3 + 5 * 3;
  // The kit paints a known picture: blue is the column plus the frame number, green the row, red
  // the frame number. With n = 254 the blue at column 5 would be 259, which wraps to 3, hence the
  // cast to one byte.
  const int n = px[2];  // the frame's number, modulo 256
  EXPECT_EQ(px[0], std::uint8_t(5 + n));
  EXPECT_EQ(px[1], 3);
  DeleteObject(bitmap);

  EXPECT_TRUE(card.Close());
  EXPECT_EQ(Kit.Take(), kClose);
  // A closed card refuses both a second Close and a grab, and the empty log below shows that
  // neither reached the kit.
  EXPECT_FALSE(card.Close());
  EXPECT_EQ(card.GrabBitmap(), nullptr);
  EXPECT_TRUE(Kit.Take().empty());

  // Reopening goes the same way with the settings kept.
  ASSERT_TRUE(card.Open());
  TCalls reopen = kOpen;
  // The input and format calls each occur twice in kOpen, once directly and once through
  // kSelectBuffer0, so the loop goes over the whole list.
  for (std::string& call : reopen) {
    if (call == "PicoloSelectVideoInput(7,0,2)") call = "PicoloSelectVideoInput(7,2,2)";
    if (call == "PicoloSelectImageFormat(7,1)") call = "PicoloSelectImageFormat(7,2)";
  }
  EXPECT_EQ(Kit.Take(), reopen);
}

TEST_F(PicoloTest, BufferIndexWrapsAndAFrameSizeChangeRebuildsTheBuffers) {
  TPicoloCard card(&Screen, 0);
  ASSERT_TRUE(card.Open());
  Kit.Take();
  // With four buffers, 6 wraps to 6 mod 4 = 2. The 0 handed back is the index that opening had
  // selected.
  EXPECT_EQ(card.SetBufferIndex(6), 0);
  EXPECT_EQ(card.GetBufferIndex(), 2);
  EXPECT_EQ(Kit.Take(), (TCalls{"PicoloAcquire(7,4,1)", "PicoloWaitAcquisitionEnd(7)", "PicoloSelectBuffer(7,2)",
                                "PicoloSelectVideoInput(7,0,2)", "PicoloSelectImageFormat(7,1)",
                                "PicoloAcquire(7,1,1)"}));

  // PAL frames are larger: the buffers are released and registered again.
  card.SetInputSource(isPAL);
  // The size is read before and after the input change, and the difference leads to the rebuild.
  // The old buffers are released before new ones are set, and the chosen index 2 is kept.
  EXPECT_EQ(Kit.Take(), Join({{"PicoloGetImageSize(7)", "PicoloSelectVideoInput(7,0,1)", "PicoloGetImageSize(7)"},
                              {"PicoloReleaseImageBuffer(7,10)", "PicoloReleaseImageBuffer(7,11)",
                               "PicoloReleaseImageBuffer(7,12)", "PicoloReleaseImageBuffer(7,13)"},
                              Times(4, "PicoloSetImageBuffer(7,1920000,32)"),
                              {"PicoloSetBufferList(7,10,11,12,13,4)", "PicoloSelectBuffer(7,2)",
                               "PicoloAcquire(7,1,1)"}}));
  EXPECT_EQ(card.GetWidth(), 76);
  EXPECT_EQ(card.GetHeight(), 57);
}

TEST_F(PicoloTest, ColourControlsAreScaledToTheKitsFloats) {
  TPicoloCard card(&Screen, 0);
  ASSERT_TRUE(card.Open());
  Kit.Take();
  // 125 goes out as gain 1, and 51 as offset 51 / 255 = 0.2.
  card.SetContrast(125);
  card.SetBrightness(51);
  EXPECT_EQ(Kit.Take(), (TCalls{"PicoloWriteGain(7,1)", "PicoloWriteOffset(7,0.2)"}));
  // Changes the gain inside the kit, past the card, so GetContrast has to ask the kit instead of
  // remembering 125. The result 0.5 * 125 = 62.5 comes back as the integer 62.
  Kit.Entry<void (*)(float)>("FakePicoloSetGain")(0.5f);
  EXPECT_EQ(card.GetContrast(), 62);
}

TEST_F(PicoloTest, FailuresLeaveTheDeviceClosed) {
  struct {
    const char* key;
    int value;
    const char* text;
    const char* caption;
    bool stopped;  // the board was started and is stopped again
  } cases[] = {
      {"StartResult", -2, "Picolo is already started", "Hardware Error", false},
      {"StartResult", -3, "Picolo board not found", "Hardware Error", false},
      {"FailBuffer", 1, "Cannot set image buffer", "Software Error", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Kit.Set(c.key, c.value);
    Scripted().ClearCalls();
    Scripted().ExpectMessageBox(IDOK);
    TPicoloCard card(&Screen, 0);
    EXPECT_FALSE(card.Open());
    EXPECT_FALSE(card.IsOpened());
    EXPECT_EQ(Scripted().LastCall().Text, c.text);
    EXPECT_EQ(Scripted().LastCall().Caption, c.caption);
    EXPECT_EQ(Scripted().LastCall().Flags, unsigned(MB_OK | MB_ICONSTOP));
    const TCalls calls = Kit.Take();
    // The test for an empty log comes first because back() on an empty vector is undefined. A
    // board that did not start must not be stopped, while one whose buffers failed must be.
    EXPECT_EQ(!calls.empty() && calls.back() == "PicoloStop(7)", c.stopped);
    // Put back so that the next case fails for its own reason alone.
    Kit.Set(c.key, 0);
  }
}

TEST(PicoloKit, AKitLackingAnEntryPointIsNotUsed) {
  SetLibrarySearchPath({TFakeKit::Folder() + "/partial"});
  {
    // Card and screen end with this block, before the search path is put back.
    TKitScreen screen;
    TPicoloCard card(&screen, 0);
    EXPECT_FALSE(card.Open());
    EXPECT_FALSE(card.IsOpened());
    EXPECT_FALSE(card.IsUsable());
    // These are 32-bit stdcall export names: the number after @ is the size of the arguments in
    // bytes.
    EXPECT_EQ(card.MissingEntries(), (std::vector<std::string>{"_PicoloWriteHue@8", "_PicoloReadHue@8"}));
    EXPECT_FALSE(card.Open());  // loaded once, still refused, nothing called
  }
  SetLibrarySearchPath({});
}

TEST(PicoloKit, NoKitIsReportedByFileName) {
  SetLibrarySearchPath({"/nonexistent-kit-folder"});
  Scripted().ClearCalls();
  Scripted().ExpectMessageBox(IDOK);
  {
    TKitScreen screen;
    TPicoloCard card(&screen, 0);
    EXPECT_FALSE(card.Open());
  }
  SetLibrarySearchPath({});
  EXPECT_EQ(Scripted().LastCall().Caption, "picolo32.DLL");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(Scripted().LastCall().Text.rfind("Load Library failed !", 0), 0u);
}

// Frames come from the kit's thread while live and reach the screen with the
// overlay, as a camera's do; closing stops them before the buffers go.
TEST(PicoloFramesThread, LiveFramesFromTheKitThreadReachTheScreen) {
  LiveOverlay().Reset();
  LiveOverlay().SelectOverlayPattern(opCROSS);
  // (32, 24) is the centre of the 64x48 frame, so the cross's upright falls on column 32, where a
  // pixel is checked below.
  LiveOverlay().SetOverlayPlacement(32, 24, 64, 48);
  TFakeKit kit("picolo32.DLL");
  ASSERT_TRUE(kit.Loaded());
  TKitScreen screen;
  TPicoloCard card(&screen, 0);
  ASSERT_TRUE(card.Open());
  ASSERT_TRUE(card.Scan());
  // The deadline makes a kit that delivers nothing fail the test instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (screen.Shown() < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(screen.Shown(), 3);
  const QImage picture = screen.Last();
  ASSERT_EQ(picture.width(), 64);
  // The picture carries the overlay's cross through the centre, on the frame.
  EXPECT_EQ(picture.pixel(32, 5) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(picture.pixel(10, 5) & 0xFF00u, 5u << 8);  // frame pixel: green is the row
  for (int i = 0; i < 20; ++i) {
    card.SetContrast(i);  // the main thread works on while frames come
    HBITMAP b = card.GrabBitmap();
    EXPECT_NE(b, nullptr);
    DeleteObject(b);
  }
  EXPECT_TRUE(card.Close());
  // Read once Close has returned: an equal count 20 ms later shows that no frame trails after it.
  const int shown = screen.Shown();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(screen.Shown(), shown);
}

TEST(PicoloKit, PresenceIsAskedWithoutABox) {
  Scripted().ClearCalls();
  {
    TFakeKit kit("picolo32.DLL");
    for (const char* file : {"picolo32.DLL", "MultiCam32.DLL", "IV4DLL95.DLL", "tekdci32.DLL"})
      EXPECT_TRUE(KitLibraryPresent(file)) << file;
  }
  SetLibrarySearchPath({"/nonexistent-kit-folder"});
  EXPECT_FALSE(KitLibraryPresent("picolo32.DLL"));
  SetLibrarySearchPath({});
  // Neither the libraries found nor the missing one may have opened a dialog.
  EXPECT_TRUE(Scripted().Calls().empty());
}
