/*
 * Drives the grabber card against a fake kit library that logs its calls as text, and compares
 * that log with an expected list, so the order of the calls counts as much as their values. Taking
 * the log also empties it, so a test takes it after a step whose calls it does not care about.
 * Settings on the fake choose the board and channel counts or make one step fail, and they stay in
 * force until set back. The last test leaves the log aside: frames arrive on the kit's thread and
 * the test polls the screen's counter against a deadline.
 */
#include "video/multicam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "geometry/base/session.h"
#include "kits/kitlog.h"
#include "platform/diag/diagnostics.h"

namespace {
// The calls that create channel i (handle 20 + i, surfaces s and s + 1).
TCalls CreateChannel(int i, int format, int bytesPerPixel, int board = 100) {
  // Channel 1 has handle 21 and surfaces 42 and 43. The fake numbers from the same start after a
  // close, which the reopening test relies on.
  const int h = 20 + i, s = 40 + 2 * i;
  auto set = [h](int p, int v) { return "Set(" + std::to_string(h) + "," + std::to_string(p) + "," + std::to_string(v) + ")"; };
  TCalls calls = {"ChannelCreate(0,%" + std::to_string(board) + "," + std::to_string(i) + ")"};
  // Whole lists are compared, so the order of the pairs matters. Parameter 146 is the one value
  // here that the caller varies.
  const int params[][2] = {{163, 0}, {149, 0}, {150, 0}, {151, 1}, {152, 0}, {153, 0}, {154, 0}, {155, 1}, {156, 0},
                           {157, -1}, {158, 0}, {159, 0}, {160, 1}, {146, format}, {13, 3}, {14, 0}, {15, 0}, {18, 2}};
  for (const auto& p : params) calls.push_back(set(p[0], p[1]));
  calls.push_back("Get(" + std::to_string(h) + ",60)");
  calls.push_back("Get(" + std::to_string(h) + ",63)");
  for (int k = 0; k < 2; ++k) {
    // Size and row length scale with the pixel: 4 bytes give 1920000 and 256, 3 bytes give 1440000
    // and 192. The first figure returns in the failed-surface message further down.
    calls.push_back("SurfaceCreate(24,1," + std::to_string(bytesPerPixel * 480000) + "," +
                    std::to_string(64 * bytesPerPixel) + ",1)");
    calls.push_back("AddSurface(" + std::to_string(h) + "," + std::to_string(s + k) + ")");
  }
  return calls;
}
// Expected once, after the last channel has its surfaces; acquisition starts last.
const TCalls kSignals = {"SignalRegister(3,device)", "SignalMask(3,1)", "SignalRegister(5,device)",
                         "AcquisitionStart()"};

class MultiCamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ASSERT_TRUE(Kit.Loaded());
  }
  // Built before SetUp runs and destroyed after the test body, so the kit and the screen outlive a
  // card that is a local of the test.
  TFakeKit Kit{"MultiCam32.DLL"};
  TKitScreen Screen;
};
}  // namespace

TEST_F(MultiCamTest, OpenFormatChannelGrabCloseReopenCallByCall) {
  TPicoloEZ card(&Screen, 0);
  ASSERT_TRUE(card.Open());
  const TCalls open = Join({{"SystemInitialize()", "SystemGetBoardInfo(10)"}, CreateChannel(0, 1, 4),
                            CreateChannel(1, 1, 4), kSignals});
  EXPECT_EQ(Kit.Take(), open);
  EXPECT_EQ(card.ChannelCount(), 2);
  EXPECT_TRUE(card.IsAcquiring());
  EXPECT_EQ(card.GetWidth(), 64);

  // On an open card the new format goes to the current channel alone. Channel 21 gets it on the
  // reopen below, where both channels are created with format 2 and 3 bytes a pixel.
  card.SetColorFormat(cfRGB24);
  EXPECT_EQ(Kit.Take(), (TCalls{"Set(20,146,2)"}));
  // A channel beyond the board's becomes channel 0.
  EXPECT_EQ(card.SetChannel(1), 1);
  EXPECT_EQ(card.SetChannel(7), 0);
  EXPECT_TRUE(Kit.Take().empty());

  HBITMAP bitmap = card.GrabBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Kit.Take(), (TCalls{"Set(20,163,0)", "Set(20,157,0)", "Set(20,163,1)"}));
  // Row 3, column 5. The fake's picture holds the row in the second byte, and its first byte
  // exceeds the third by the column, so swapped axes or a wrong stride would show. The cast lets
  // the sum wrap as a byte does.
  const std::uint8_t* px = bitmap->Bits() + bitmap->Stride() * 3 + 5 * 3;
  EXPECT_EQ(px[0], std::uint8_t(5 + px[2]));
  EXPECT_EQ(px[1], 3);
  DeleteObject(bitmap);

  // The callbacks go before the surfaces they read.
  EXPECT_TRUE(card.Close());
  EXPECT_EQ(Kit.Take(), (TCalls{"Set(20,163,0)", "Set(21,163,0)", "SignalUnregister(3)", "SignalUnregister(5)",
                                "AcquisitionStop()", "SurfaceDelete(40)", "SurfaceDelete(41)", "ChannelDelete(20)",
                                "SurfaceDelete(42)", "SurfaceDelete(43)", "ChannelDelete(21)", "SystemTerminate()"}));
  EXPECT_FALSE(card.Close());
  EXPECT_EQ(card.GrabBitmap(), nullptr);

  ASSERT_TRUE(card.Open());
  EXPECT_EQ(Kit.Take(), Join({{"SystemInitialize()", "SystemGetBoardInfo(10)"}, CreateChannel(0, 2, 3),
                              CreateChannel(1, 2, 3), kSignals}));
}

TEST_F(MultiCamTest, BoardsAndChannelsFromTheKitAreBounded) {
  struct {
    int boards, channels, index, board, count;
  } cases[] = {
      {2, 2, 1, 101, 2},   // board 1 of 2
      {2, 2, 5, 100, 2},   // beyond the count: board 0
      {1, 40, 0, 100, 30}, // more channels than a record holds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Kit.Set("Boards", c.boards);
    Kit.Set("Channels", c.channels);
    TPicoloEZ card(&Screen, c.index);
    card.SetColorFormat(cfGray);
    ASSERT_TRUE(card.Open());
    const TCalls calls = Kit.Take();
    // Entry 2 is the first call after the two system calls, so the log must be longer than that
    // before it is indexed.
    ASSERT_GT(calls.size(), 2u);
    EXPECT_EQ(calls[2], "ChannelCreate(0,%" + std::to_string(c.board) + ",0)");
    EXPECT_EQ(card.ChannelCount(), c.count);
    EXPECT_GT(card.ChannelHandle(c.count - 1), 0);
    card.Close();
    // Drops the calls made by closing, so that entry 2 of the next log is again its first channel.
    Kit.Take();
  }
}

TEST_F(MultiCamTest, FailedStepsAreReportedAndOpenFails) {
  struct {
    const char* key;
    const char* report;
    bool opens;
  } cases[] = {
      {"InitResult", "Cannot Initialize device driver: ", false},
      {"BoardInfoResult", "Cannot GetBoard Information: ", false},
      {"Channels", "No Channel to board %100: ", false},
      {"FailSurface", "Cannot Create Surface 0 Channel Handle 20 : ImgSize 1920000: ", false},
      {"FailSource", "The source is free.1 Invalid SourceID.: ", true},  // only that channel is missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The value 1 makes a result fail, and for FailSource it picks channel 1. Channels fails by
    // being 0.
    Kit.Set(c.key, std::string(c.key) == "Channels" ? 0 : 1);
    TDiagCapture diag;
    TPicoloEZ card(&Screen, 0);
    EXPECT_EQ(card.Open(), c.opens);
    EXPECT_EQ(card.IsOpened(), c.opens);
    EXPECT_EQ(diag.Count(c.report), 1) << (diag.Lines().empty() ? "" : diag.Lines()[0]);
    if (c.opens) {
      EXPECT_EQ(card.ChannelHandle(1), 0);
    }
    card.Close();
    // A kit that initialised is terminated again.
    const TCalls calls = Kit.Take();
    EXPECT_EQ(calls.back(), std::string(c.key) == "InitResult" ? "SystemInitialize()" : "SystemTerminate()");
    // The fake outlives the loop, so each setting is undone. FailSource goes to -100 because 0
    // would pick channel 0.
    Kit.Set(c.key, std::string(c.key) == "Channels" ? 2 : std::string(c.key) == "FailSource" ? -100 : 0);
  }
}

TEST_F(MultiCamTest, AnotherStandardResizesTheSurfaces) {
  TPicoloEZ card(&Screen, 0);
  card.SetColorFormat(cfRGB24);
  ASSERT_TRUE(card.Open());
  Kit.Take();
  card.SetInputSource(isPAL);
  // No surface is created or deleted: the existing ones serve the new size, and signal 3 is masked
  // off and on again after the two reads.
  EXPECT_EQ(Kit.Take(), (TCalls{"Set(20,13,2)", "Set(20,14,0)", "Set(20,15,0)", "Set(20,18,2)", "Get(20,60)",
                                "Get(20,63)", "SignalMask(3,0)", "SignalMask(3,1)"}));
  EXPECT_EQ(card.GetWidth(), 76);
  EXPECT_EQ(card.GetHeight(), 57);
  HBITMAP bitmap = card.GrabBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 76);
  DeleteObject(bitmap);
}

TEST(MultiCamFramesThread, LiveFramesFromTheKitThreadReachTheScreen) {
  LiveOverlay().Reset();
  TFakeKit kit("MultiCam32.DLL");
  ASSERT_TRUE(kit.Loaded());
  TKitScreen screen;
  TPicoloEZ card(&screen, 0);
  ASSERT_TRUE(card.Open());
  ASSERT_TRUE(card.Scan());
  // The deadline ends the wait if no frames come; the check after the loop then fails instead of
  // the test hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (screen.Shown() < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(screen.Shown(), 3);
  for (int i = 0; i < 10; ++i) {
    HBITMAP b = card.GrabBitmap();
    EXPECT_NE(b, nullptr);
    DeleteObject(b);
  }
  EXPECT_TRUE(card.Close());
  // The count is read after Close has returned, so a frame shown later would mean that the kit's
  // thread still reaches the screen.
  const int shown = screen.Shown();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(screen.Shown(), shown);
}
