/*
 * Drives a video device through opening, scanning, grabbing, freezing, saving and closing, using a
 * source that generates a numbered test pattern. Frames arrive while the test thread sleeps or
 * works, pass through the shared overlay and end at a recording screen, which locks its picture
 * and count for that reason. The red of pixel 0, 0 carries the frame number, so a test can tell
 * which frame it holds and rebuild the pixels it expects. The fixture resets the session and the
 * overlay before each test, because both outlive a single device.
 */
#include "video/testvideo.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"

namespace fs = std::filesystem;

namespace {
// The panel stand-in: keeps the last picture and its size.
class TRecordingScreen : public TVideoScreen {
 public:
  void ShowPicture(const QImage& picture, bool) override {
    std::lock_guard lock(FLock);
    // The deep copy separates the kept picture from the caller's pixel buffer, which may be
    // refilled for the next frame.
    FPicture = picture.copy();
    ++FShown;
  }
  void ResizeScreen(int w, int h) override { FSize = {w, h}; }
  TSize ScreenSize() const override { return FSize; }
  QImage Last() {
    std::lock_guard lock(FLock);
    return FPicture;
  }
  int Shown() {
    std::lock_guard lock(FLock);
    return FShown;
  }
  TSize FSize{100, 100};

 private:
  std::mutex FLock;
  QImage FPicture;
  int FShown = 0;
};

class VideoDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    LiveOverlay().Reset();
    // The process id keeps parallel runs apart. Tests in one process share the name, so TearDown
    // has to remove the directory for the next test to start empty.
    dir = fs::temp_directory_path() / ("meskora_video_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    LiveOverlay().Reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  TRecordingScreen screen;
};

// The frame number of a grabbed test-pattern bitmap (red of pixel 0, 0),
// checking the whole pattern on the way.
int FrameNumberOf(HBITMAP bitmap, int w, int h) {
  const QImage img = bitmap->Image();
  // Red is one byte, so the number lies between 0 and 255. Comparing two grabs by it works while a
  // test takes fewer than 256 frames.
  const int n = qRed(img.pixel(0, 0));
  // Steps of 7 and 5 sample the picture instead of reading it whole: 64 by 48 gives 7 rows of 13
  // pixels, 91 checks.
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 5) {
      std::uint8_t bgr[3];
      TTestVideo::PatternPixel(x, y, std::uint64_t(n), bgr);
      // The pattern bytes are in blue, green, red order and are turned round for qRgb. The -1 for
      // a mismatch fails the callers' checks, since they expect a number of 0 or more.
      if (img.pixel(x, y) != qRgb(bgr[2], bgr[1], bgr[0])) return -1;
    }
  return n;
}
}  // namespace

TEST_F(VideoDeviceTest, BaseDefaults) {
  TVideo v(&screen, "cam");
  // The last row is a value beyond the named formats and must fall back to four bytes, as cfRGB32
  // does.
  struct { tagColorFormat format; int bpp; } cases[] = {
      {cfRGB24, 3}, {cfGray, 1}, {cfRGB32, 4}, {tagColorFormat(7), 4}};
  for (const auto& c : cases) {
    v.SetColorFormat(c.format);
    EXPECT_EQ(v.GetBytesPerPixel(), c.bpp) << int(c.format);
  }
  EXPECT_EQ(v.GetDescription(), "cam");
  EXPECT_EQ(v.GrabBitmap(), nullptr);
  EXPECT_FALSE(v.SaveToFile((dir / "x.bmp").string()));
  EXPECT_FALSE(v.HasSetupSource());
  EXPECT_EQ(v.SetupSource(), 0);
  // The return value is not an echo of the request: asking for rate 15 gives 30, and channel 5
  // gives 0.
  EXPECT_EQ(v.SetRate(15), 30);
  EXPECT_EQ(v.SetChannel(5), 0);
  // FitWindow resizes the screen unless scaled.
  v.SetScaled(true);
  v.FitWindow();
  EXPECT_EQ(screen.ScreenSize(), (TSize{100, 100}));
  v.SetScaled(false);
  v.FitWindow();
  EXPECT_EQ(screen.ScreenSize(), (TSize{640, 480}));
}

TEST_F(VideoDeviceTest, OpenFailsWhenTheDeviceDoesNotConnect) {
  TTestVideo v(&screen, 64, 48);
  v.Connectable = false;
  EXPECT_FALSE(v.Open());
  EXPECT_FALSE(v.Scan());
  EXPECT_FALSE(v.IsLive());
  EXPECT_EQ(v.GrabBitmap(), nullptr);  // never an uninitialised bitmap
  // The same object is opened again, so a failed Open must leave nothing behind that blocks a
  // later one.
  v.Connectable = true;
  ASSERT_TRUE(v.Open());
  EXPECT_TRUE(v.Scan());
  EXPECT_TRUE(v.IsLive());
}

TEST_F(VideoDeviceTest, GrabWithoutFrameIsNullAndEveryGrabIsFresh) {
  TTestVideo v(&screen, 64, 48, 2);
  EXPECT_EQ(v.GetFrameBits(), nullptr);
  EXPECT_EQ(v.GrabBitmap(), nullptr);  // not opened, no frame bits
  ASSERT_TRUE(v.Open());
  // Opened but stopped: the device captures on request.
  HBITMAP a = v.GrabBitmap();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FrameNumberOf(a, 64, 48), 0);
  HBITMAP b = v.GrabBitmap();
  EXPECT_EQ(FrameNumberOf(b, 64, 48), 1);
  // Live: each grab waits for a frame after the call.
  ASSERT_TRUE(v.Scan());
  // Grab b was frame 1, so the first live grab must be frame 2 or later.
  int last = 1;
  for (int i = 0; i < 3; ++i) {
    HBITMAP c = v.GrabBitmap();
    ASSERT_NE(c, nullptr);
    const int n = FrameNumberOf(c, 64, 48);
    EXPECT_GT(n, last);
    last = n;
    // Each grab hands over a bitmap of its own, which the caller releases with DeleteObject.
    DeleteObject(c);
  }
  DeleteObject(a);
  DeleteObject(b);
  EXPECT_EQ(v.GetFrameBytes(), 64 * 48 * 3);
}

TEST_F(VideoDeviceTest, FreezeHoldsOneFrameAndNestsOnce) {
  TTestVideo v(&screen, 64, 48, 2);
  ASSERT_TRUE(v.Open());
  ASSERT_TRUE(v.Scan());
  while (v.FrameCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(v.Unfreeze());
  EXPECT_TRUE(v.Freeze());
  // A second Freeze is refused and not counted, so the single Unfreeze further down is enough to
  // go live again.
  EXPECT_FALSE(v.Freeze());
  EXPECT_FALSE(v.GetPreview());
  const auto held = v.CopyFrame();
  const auto count = v.FrameCount();
  // The pause gives a source that is still running time to deliver. An unchanged count and
  // unchanged bytes then show that delivery has stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(v.FrameCount(), count);
  EXPECT_EQ(v.CopyFrame(), held);
  HBITMAP frozen = v.GrabBitmap();  // the frozen frame
  ASSERT_NE(frozen, nullptr);
  // Byte 2 of the copied frame is the red of its first pixel, which is the frame number.
  EXPECT_EQ(FrameNumberOf(frozen, 64, 48), int(held[2]));
  DeleteObject(frozen);
  EXPECT_TRUE(v.Unfreeze());
  EXPECT_TRUE(v.IsLive());
  HBITMAP next = v.GrabBitmap();
  ASSERT_NE(next, nullptr);
  EXPECT_GT(FrameNumberOf(next, 64, 48), int(held[2]));
  DeleteObject(next);
}

TEST_F(VideoDeviceTest, FramesFlowThroughTheOverlayToTheScreen) {
  TTestVideo v(&screen, 160, 120, 2);
  ASSERT_TRUE(v.Open());
  v.SetOverlayPattern(opTEN);
  v.SetOverlayCenter(40, 30);
  ASSERT_TRUE(v.Scan());
  while (screen.Shown() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Scanning stops first, so no later picture can replace the one under test.
  v.Stop();
  const QImage pic = screen.Last();
  ASSERT_EQ(pic.size(), QSize(160, 120));
  // The mask drops the alpha byte. With the centre at 40, 30, pixel 40, 100 lies on the vertical
  // line and 150, 30 on the horizontal one.
  EXPECT_EQ(pic.pixel(40, 100) & 0xFFFFFF, 0xFF0000u);  // cross, red
  EXPECT_EQ(pic.pixel(150, 30) & 0xFFFFFF, 0xFF0000u);
  // Pixel 0, 0 is off both lines and still holds the frame number, from which the untouched
  // pattern at 100, 90 is rebuilt.
  const int n = qRed(pic.pixel(0, 0));
  std::uint8_t bgr[3];
  TTestVideo::PatternPixel(100, 90, std::uint64_t(n), bgr);
  EXPECT_EQ(pic.pixel(100, 90), qRgb(bgr[2], bgr[1], bgr[0]));
  // Without preview nothing is shown.
  const int shown = screen.Shown();
  // Preview goes off before scanning restarts, so not even the first new frame may reach the
  // screen.
  v.SetPreview(false);
  v.Scan();
  while (v.FrameCount() < std::uint64_t(shown + 3)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(screen.Shown(), shown);
}

TEST_F(VideoDeviceTest, SaveToFilePicksTheFormatByExtension) {
  TTestVideo v(&screen, 64, 48);
  EXPECT_FALSE(v.SaveToFile((dir / "none.bmp").string()));  // no frame: nothing written
  EXPECT_FALSE(fs::exists(dir / "none.bmp"));
  ASSERT_TRUE(v.Open());
  // The extension is matched without regard to case. Bitmap names are kept, while any other
  // extension, or none, is replaced: c.tif is written as c.JPG and e as e.JPG.
  struct { const char* name; const char* written; bool bmp; } cases[] = {
      {"a.bmp", "a.bmp", true}, {"b.BMP", "b.BMP", true}, {"c.tif", "c.JPG", false},
      {"d.jpeg", "d.JPG", false}, {"e", "e.JPG", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(v.SaveToFile((dir / c.name).string())) << c.name;
    const fs::path out = dir / c.written;
    ASSERT_TRUE(fs::exists(out)) << c.written;
    std::ifstream in(out, std::ios::binary);
    // A bitmap file starts with the letters BM, so the content is checked as well as the name.
    char magic[2] = {};
    in.read(magic, 2);
    EXPECT_EQ(magic[0] == 'B' && magic[1] == 'M', c.bmp) << c.name;
    TPicture pic;
    pic.LoadFromFile(out.string());
    EXPECT_EQ(pic.Width(), 64);
  }
  EXPECT_FALSE(fs::exists(dir / "c.tif"));
  EXPECT_FALSE(v.SaveToFile((dir / "missing" / "x.bmp").string()));
}

TEST_F(VideoDeviceTest, SettingsFilesThroughTheDevice) {
  TTestVideo v(&screen, 640, 480);
  v.SetOverlayPen(2, psSolid, 0x00FF00);
  v.SetOverlayCircle(80, 5);
  v.SetOverlayCenter(200, 100);
  const std::string file = (dir / "s.dat").string();
  ASSERT_TRUE(v.SaveSensity(file));
  // Clearing the overlay between saving and loading means the values checked below can come from
  // the file alone.
  LiveOverlay().Reset();
  ASSERT_TRUE(v.LoadSensity(file));
  const auto s = LiveOverlay().Snapshot();
  EXPECT_EQ(s.CentX, 200);
  EXPECT_EQ(s.CircleCount, 5);
  EXPECT_EQ(s.PenColor, TColor(0x00FF00));
}

TEST_F(VideoDeviceTest, OpenCloseAndReopenWhileFramesArrive) {
  TTestVideo v(&screen, 160, 120, 1);
  std::atomic<bool> done{false};
  // Settings change from another thread all the while.
  std::thread settings([&] {
    for (int i = 0; !done; ++i) {
      // Sizes run from 10 to 59 and counts from 1 to 5, so the overlay keeps changing while frames
      // are drawn with it.
      LiveOverlay().SetOverlayCircles(10 + i % 50, 1 + i % 5);
      LiveOverlay().SelectOverlayPattern(i % 2 ? opCIRCLE : opCROSS);
      LiveOverlay().SelectFocusKind(i % 3);
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(v.Open());
    ASSERT_TRUE(v.Scan());
    if (round % 4 == 0) {
      HBITMAP b = v.GrabBitmap();
      EXPECT_NE(b, nullptr);
      DeleteObject(b);
    }
    if (round % 5 == 0) {
      v.Freeze();
      v.Unfreeze();
      // Freeze switches preview off, as the freeze test shows. It is turned on explicitly so that
      // the following rounds still feed the screen.
      v.SetPreview(true);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (round % 2) v.Close();  // else the next Open closes it
  }
  // The flag must be set before the join, or the settings loop never ends.
  done = true;
  settings.join();
  v.Close();
  EXPECT_FALSE(v.IsLive());
  const auto count = v.FrameCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(v.FrameCount(), count);  // nothing arrives after Close
  EXPECT_GT(screen.Shown(), 0);
}
