/*
 * Drives TVideoCap over a fake V4L2 device passed to its constructor, so that no camera is needed.
 * The fake paints numbered frames in a known pattern, and PatternPhase reads the number back from
 * a grabbed or shown picture, which proves both content and freshness. The fake also records the
 * driver calls and counts open descriptors and mapped buffers; both counts must be zero after
 * closing. Frames arrive on a capture thread, so the test screens guard their pictures with a
 * mutex.
 */
#include "video/videocap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "geometry/base/session.h"
#include "platform/diag/diagnostics.h"
#include "platform/ui/dialogs.h"
#include "video/tests/fakev4l2.h"

namespace {
// Keeps the last picture for the test thread to inspect while the capture thread goes on showing
// new ones.
class TNullScreen : public TVideoScreen {
 public:
  void ShowPicture(const QImage& picture, bool) override {
    std::lock_guard l(FLock);
    // A deep copy: a plain QImage assignment would share pixels with the picture the capture code
    // passed in.
    FLast = picture.copy();
    ++FShown;
  }
  void ResizeScreen(int w, int h) override { FSize = {w, h}; }
  TSize ScreenSize() const override { return FSize; }
  QImage Last() {
    std::lock_guard l(FLock);
    return FLast;
  }
  TSize FSize{0, 0};

 private:
  std::mutex FLock;
  QImage FLast;
  int FShown = 0;
};

// The frame number (mod 10) a grabbed picture shows, or -1 when a pixel is
// off the fake's pattern by more than 'tolerance' (grey blocks, red corner).
int PatternPhase(const QImage& img, int tolerance) {
  // Tries each of the ten frame numbers and returns the first that fits at every sampled pixel. On
  // a 64x48 picture the steps give 16 columns by 6 rows, or 96 samples, and the first mismatch
  // ends a try.
  for (int phase = 0; phase < 10; ++phase) {
    bool all = true;
    for (int y = 2; y < img.height() && all; y += 8)
      for (int x = 2; x < img.width() && all; x += 4) {
        const QRgb c = img.pixel(x, y);
        if (TFakeV4L2::InRed(x, y)) {
          // The red corner looks the same in each phase, so it tells nothing about the frame
          // number but does catch swapped colour channels.
          all = qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
        } else {
          const int g = TFakeV4L2::Grey(x, y, std::uint64_t(phase));
          all = std::abs(qRed(c) - g) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
                std::abs(qBlue(c) - g) <= tolerance;
        }
      }
    if (all) return phase;
  }
  return -1;
}

// The session is reset on both sides of a test because settings such as the live overlay are
// shared by the whole process. A TVideoCap is a local of the test body and so is destroyed before
// the fake and the screen it uses.
class VideoCapTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
  TFakeV4L2 fake;
  TNullScreen screen;
  TScriptedDialogsScope dialogs;
};
}  // namespace

TEST_F(VideoCapTest, FramesInEachCameraFormatReachTheGrabAsThePattern) {
  struct {
    std::uint32_t format;
    int tolerance;
  } cases[] = {{V4L2_PIX_FMT_YUYV, 1}, {V4L2_PIX_FMT_MJPEG, 6}};
  // MJPEG is lossy and gets a tolerance of 6 grey levels, while YUYV needs only 1 for rounding.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // H264 is listed first, so the capture has to pass over a format it cannot use to find the
    // second.
    fake.Formats = {V4L2_PIX_FMT_H264, c.format};
    TVideoCap cap(&screen, "panel", 0, fake);
    EXPECT_EQ(cap.GetDescription(), "Fake Camera(5.10.7)");
    ASSERT_TRUE(cap.Open()) << cap.LastError();
    EXPECT_EQ(cap.CameraFormat(), c.format);
    // The size is the one the driver gave, and the screen follows it.
    EXPECT_EQ(cap.GetWidth(), 64);
    EXPECT_EQ(cap.GetHeight(), 48);
    EXPECT_EQ(screen.ScreenSize(), (TSize{64, 48}));
    // Two grabs in a row are two different frames.
    HBITMAP a = cap.GrabBitmap();
    // The phases of the two grabs must differ, so a grab that handed out the previous frame again
    // would fail.
    HBITMAP b = cap.GrabBitmap();
    ASSERT_TRUE(a && b);
    const int pa = PatternPhase(a->Image(), c.tolerance), pb = PatternPhase(b->Image(), c.tolerance);
    EXPECT_GE(pa, 0);
    EXPECT_GE(pb, 0);
    EXPECT_NE(pa, pb);
    DeleteObject(a);
    DeleteObject(b);
    // The live picture shown on the screen carries the same frame.
    EXPECT_GE(PatternPhase(screen.Last(), c.tolerance), 0);
    EXPECT_TRUE(cap.Close());
    // Checked in each round: a descriptor or mapping left by one format would show before the next
    // begins.
    EXPECT_EQ(fake.OpenFds(), 0);
    EXPECT_EQ(fake.MappedBuffers(), 0);
  }
}

TEST_F(VideoCapTest, OpenAndCloseMakeTheStreamingSequence) {
  TVideoCap cap(&screen, "panel", 0, fake);
  // Drops what the constructor recorded, so that the list starts with the calls of Open.
  fake.ClearCalls();
  ASSERT_TRUE(cap.Open());
  HBITMAP grabbed = cap.GrabBitmap();  // at least one frame went round
  ASSERT_NE(grabbed, nullptr);
  DeleteObject(grabbed);
  ASSERT_TRUE(cap.Close());
  // Our own calls in order; libv4lconvert's questions (formats, sizes,
  // controls) come between the mapping and STREAMON.
  std::vector<std::string> calls = fake.SetupCalls();
  // Four buffers are each queried and mapped, and only then are the four queued. The list is
  // compared as a prefix, since the calls after it belong to the conversion library.
  const std::vector<std::string> ours = {
      "open", "VIDIOC_QUERYCAP", "VIDIOC_ENUM_FMT", "VIDIOC_ENUM_FMT", "VIDIOC_S_FMT",
      "VIDIOC_G_PARM", "VIDIOC_S_PARM", "VIDIOC_REQBUFS",
      "VIDIOC_QUERYBUF", "mmap", "VIDIOC_QUERYBUF", "mmap", "VIDIOC_QUERYBUF", "mmap",
      "VIDIOC_QUERYBUF", "mmap", "VIDIOC_QBUF", "VIDIOC_QBUF", "VIDIOC_QBUF", "VIDIOC_QBUF"};
  ASSERT_GE(calls.size(), ours.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(ours.size())), ours);
  const auto on = std::find(calls.begin(), calls.end(), "VIDIOC_STREAMON");
  ASSERT_NE(on, calls.end());
  const std::vector<std::string> closing = {"VIDIOC_STREAMOFF", "munmap", "munmap", "munmap",
                                            "munmap", "VIDIOC_REQBUFS", "close"};
  // Checking the distance first keeps the subtraction below from reaching back before STREAMON.
  ASSERT_GE(calls.end() - on, long(closing.size()));
  EXPECT_EQ(std::vector<std::string>(calls.end() - long(closing.size()), calls.end()), closing);
  // The rate (milliseconds per frame) became the frame time.
  EXPECT_EQ(fake.TimePerFrame().numerator, 30u);
  EXPECT_EQ(fake.TimePerFrame().denominator, 1000u);
  EXPECT_FALSE(cap.Close());  // nothing open any more
}

// Each case sets a rate before Open and another while frames flow, then compares what the camera
// was told with what it granted. The two can differ: 150 ms is sent as 150/1000, but the camera
// has no such step and grants 1/5 s, read back as 200 ms.
TEST_F(VideoCapTest, TheRateReachesTheCameraAndTheGrantedFrameTimeIsReadBack) {
  // A camera with three frame times that takes a new one only while not
  // streaming, as drivers do.
  const std::vector<v4l2_fract> steps{{1, 30}, {1, 15}, {1, 5}};
  // An asked value of 0/0 means that no frame time was set at all, and a granted 0.0 that none
  // could be read back. The cases with two diagnostics lines have two rates to report on, the one
  // at Open and the one set later.
  struct {
    const char* what;
    void (*setup)(TFakeV4L2&);
    int before, after;           // rate before Open, then set while open
    v4l2_fract asked;            // what the camera was told last
    double granted;              // read back, milliseconds
    int lines;                   // diagnostics lines written
  } cases[] = {
      {"set before open", [](TFakeV4L2&) {}, 200, 200, {200, 1000}, 200.0, 0},
      {"changed while streaming", [](TFakeV4L2&) {}, 30, 66, {66, 1000}, 1000.0 / 15, 0},
      {"streaming driver takes it at once",
       [](TFakeV4L2& f) { f.ParmBusyWhileStreaming = false; }, 30, 150, {150, 1000}, 200.0, 0},
      {"driver without frame timing", [](TFakeV4L2& f) { f.FrameTiming = false; }, 100, 40, {0, 0}, 0.0, 0},
      {"driver answers no frame time", [](TFakeV4L2& f) { f.ParmAnswer = false; }, 30, 66, {66, 1000}, 0.0, 2},
      {"driver refuses", [](TFakeV4L2& f) { f.ParmRefused = true; }, 30, 66, {0, 0}, 0.0, 2},
      {"no rate: the driver's own", [](TFakeV4L2&) {}, 0, 0, {0, 0}, 0.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeV4L2 f;
    f.Intervals = steps;
    c.setup(f);
    // Created before the capture object, so that lines written from its construction onwards are
    // counted.
    TDiagCapture diag;
    TVideoCap cap(&screen, "panel", 0, f);
    // SetRate returns the rate it replaces, here the default of 30.
    EXPECT_EQ(cap.SetRate(c.before), 30);
    ASSERT_TRUE(cap.Open()) << cap.LastError();
    HBITMAP first = cap.GrabBitmap();
    ASSERT_NE(first, nullptr);
    DeleteObject(first);
    EXPECT_EQ(cap.SetRate(c.after), c.before);
    EXPECT_EQ(cap.GetRate(), c.after);
    EXPECT_EQ(f.TimePerFrame().numerator, c.asked.numerator);
    EXPECT_EQ(f.TimePerFrame().denominator, c.asked.denominator);
    EXPECT_DOUBLE_EQ(cap.GrantedRateMs(), c.granted);
    // Frames go on arriving at the new rate.
    EXPECT_TRUE(f.Streaming());
    HBITMAP next = cap.GrabBitmap();
    EXPECT_NE(next, nullptr);
    DeleteObject(next);
    EXPECT_TRUE(cap.Close());
    EXPECT_EQ(diag.Count("Camera /dev/video0"), c.lines);
    // The granted time belongs to an open stream and goes back to zero on closing.
    EXPECT_EQ(cap.GrantedRateMs(), 0.0);
    EXPECT_EQ(f.OpenFds(), 0);
    EXPECT_EQ(f.MappedBuffers(), 0);
  }
}

TEST_F(VideoCapTest, SettingTheSameRateAgainDoesNotRestartTheStream) {
  TVideoCap cap(&screen, "panel", 0, fake);
  ASSERT_TRUE(cap.Open());
  // A baseline, because Open has already set the frame time.
  const int sets = fake.ParmSets();
  fake.ClearCalls();
  cap.SetRate(cap.GetRate());
  EXPECT_EQ(fake.ParmSets(), sets);
  const auto calls = fake.SetupCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "VIDIOC_STREAMOFF"), 0);
}

// Each failure must give one message that names the device node and the reason, and leave nothing
// open. Some strike only after the device was opened, as with the busy buffers, so the descriptor
// count matters as much as the result of Open.
TEST_F(VideoCapTest, CamerasThatCannotBeUsedAreReportedByNameAndStayClosed) {
  struct {
    const char* what;
    void (*setup)(TFakeV4L2&);
    const char* reason;
  } cases[] = {
      {"absent", [](TFakeV4L2& f) { f.Absent = true; }, "no such device"},
      {"busy on open", [](TFakeV4L2& f) { f.BusyOnOpen = true; }, "busy"},
      {"streaming elsewhere", [](TFakeV4L2& f) { f.BusyOnBuffers = true; }, "busy"},
      {"no usable format", [](TFakeV4L2& f) { f.Formats = {V4L2_PIX_FMT_H264}; }, "no usable picture format"},
      {"not a capture device", [](TFakeV4L2& f) { f.CaptureCapable = false; }, "not a capture device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeV4L2 f;
    c.setup(f);
    TVideoCap cap(&screen, "panel", 0, f);
    dialogs->ClearCalls();
    dialogs->ExpectShowMessage();
    EXPECT_FALSE(cap.Open());
    ASSERT_EQ(dialogs->Calls().size(), 1u);
    const std::string text = dialogs->LastCall().Text;
    EXPECT_NE(text.find("/dev/video0"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    // The text stays readable after the dialog, for callers that report it elsewhere.
    EXPECT_EQ(cap.LastError(), text);
    EXPECT_FALSE(cap.IsOpened());
    EXPECT_FALSE(cap.Scan());
    EXPECT_EQ(cap.GrabBitmap(), nullptr);
    EXPECT_EQ(f.OpenFds(), 0);
    EXPECT_EQ(f.MappedBuffers(), 0);
  }
  // Another index is another device node: the fake answers only video0.
  TVideoCap other(&screen, "panel", 3, fake);
  // No device answers at this index, so the description is the name given to the constructor.
  EXPECT_EQ(other.GetDescription(), "panel");
  EXPECT_EQ(other.DevicePath(), "/dev/video3");
  dialogs->ExpectShowMessage();
  EXPECT_FALSE(other.Open());
}

TEST_F(VideoCapTest, GreyFormatGivesGreyFramesAndTheOverlayReadsThreeBytes) {
  fake.Formats = {V4L2_PIX_FMT_YUYV};
  TVideoCap cap(&screen, "panel", 0, fake);
  cap.SetColorFormat(cfGray);
  ASSERT_TRUE(cap.Open());
  EXPECT_EQ(cap.GetColorFormat(), cfGray);
  EXPECT_EQ(cap.GetBytesPerPixel(), 1);
  // The overlay is told three bytes although the grabbed picture has one byte per pixel, so the
  // two sizes must not be mixed up.
  EXPECT_EQ(LiveOverlay().Snapshot().BytesPerPixel, 3);
  HBITMAP bmp = cap.GrabBitmap();
  ASSERT_NE(bmp, nullptr);
  const QImage img = bmp->Image();
  // (4, 4) lies in the red corner and (40, 30) in the grey blocks, so a coloured and a neutral
  // source are both checked.
  const QRgb red = img.pixel(4, 4), grey = img.pixel(40, 30);
  EXPECT_TRUE(qRed(red) == qGreen(red) && qGreen(red) == qBlue(red));
  // With the usual luma weight for red, 0.299 * 255 = 76.2.
  EXPECT_NEAR(qRed(red), 76, 3);  // the luma of pure red
  EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
  DeleteObject(bmp);
}

TEST_F(VideoCapTest, LostDeviceEndsTheFramesAndClosesCleanly) {
  fake.LoseAfterFrames = true;
  fake.LoseAt = 3;
  TDiagCapture diag;
  TVideoCap cap(&screen, "panel", 0, fake);
  // Shortened so that the grab from the lost device gives up after 300 ms.
  cap.GrabTimeoutMs = 300;
  ASSERT_TRUE(cap.Open());
  // Waits at most 50 * 5 = 250 ms for the third frame; the pause after it gives the capture thread
  // time to notice the loss.
  for (int i = 0; i < 50 && fake.Served() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(cap.GrabBitmap(), nullptr);
  EXPECT_TRUE(cap.Close());  // joins the capture thread, which wrote the line
  // Exactly one line: the loss is reported once, not on each further attempt to read.
  EXPECT_EQ(diag.Count("Camera /dev/video0: the device stopped"), 1);
  EXPECT_EQ(fake.OpenFds(), 0);
  EXPECT_EQ(fake.MappedBuffers(), 0);
  // Plugged in again: it opens and delivers.
  fake.LoseAfterFrames = false;
  ASSERT_TRUE(cap.Open());
  HBITMAP b = cap.GrabBitmap();
  EXPECT_NE(b, nullptr);
  DeleteObject(b);
}

TEST_F(VideoCapTest, OpeningTwiceClosesTheFirstStream) {
  TVideoCap cap(&screen, "panel", 0, fake);
  ASSERT_TRUE(cap.Open());
  ASSERT_TRUE(cap.Open());
  EXPECT_EQ(fake.OpenFds(), 1);
  EXPECT_EQ(fake.MappedBuffers(), 4);
  const auto calls = fake.SetupCalls();
  // The one STREAMOFF belongs to the first stream, which the second Open stops before it starts
  // its own.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "VIDIOC_STREAMOFF"), 1);
}

TEST(VideoCapThreads, PicturesTheScreenStillHoldsAreNeverDrawnOver) {
  // A screen that keeps the last pictures it was given (sharing, not
  // copying them), each with the frame it showed when it came.
  class THoldingScreen : public TVideoScreen {
   public:
    void ShowPicture(const QImage& picture, bool) override {
      std::lock_guard l(Lock);
      // Copying a QImage shares its pixels, so the entry changes if the capture code draws into
      // that memory again. The phase is worked out on arrival, as the value to compare with later.
      Held.push_back({picture, PatternPhase(picture, 1)});
      // With up to three pictures held here, the capture code has to find other memory for its
      // next frames.
      if (Held.size() > 3) Held.erase(Held.begin());
      ++Shown;
    }
    void ResizeScreen(int, int) override {}
    TSize ScreenSize() const override { return {64, 48}; }
    std::mutex Lock;
    std::vector<std::pair<QImage, int>> Held;
    int Shown = 0;
  };
  // A pattern left over from another test would be drawn on the frames and spoil the phase check.
  LiveOverlay().Reset();
  TFakeV4L2 fake;
  THoldingScreen screen;
  TVideoCap cap(&screen, "panel", 0, fake);
  ASSERT_TRUE(cap.Open());
  for (int i = 0; i < 200; ++i) {
    {
      // While this lock is held ShowPicture waits, so the list stays put during the check. The
      // inner block releases it before the sleep, so that frames can come in.
      std::lock_guard l(screen.Lock);
      if (screen.Shown >= 30) break;
      for (const auto& [picture, phase] : screen.Held) {
        ASSERT_GE(phase, 0);
        ASSERT_EQ(PatternPhase(picture, 1), phase) << "a held picture was drawn over";
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // After closing no more frames arrive, so Shown can be read below without the lock.
  cap.Close();
  EXPECT_GE(screen.Shown, 30);
}

TEST(VideoCapThreads, OpenCloseAndReopenWhileFramesArrive) {
  LiveOverlay().Reset();
  LiveOverlay().SelectOverlayPattern(opCROSS);
  TFakeV4L2 fake;
  // One millisecond between frames makes it likelier that opening and closing meet a frame in
  // progress.
  fake.IntervalMs = 1;
  TNullScreen screen;
  TVideoCap cap(&screen, "panel", 0, fake);
  // The remainders mix the paths: rounds 0, 4, 8, 12 and 16 close the stream, and after the others
  // Open meets one still running. Grabs fall on every third round and pauses on the odd ones.
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(cap.Open());
    cap.Scan();
    if (round % 3 == 0) {
      HBITMAP b = cap.GrabBitmap();
      EXPECT_NE(b, nullptr);
      if (b) DeleteObject(b);
    }
    if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Overlay settings change while frames are drawn.
    LiveOverlay().SetOverlayPlacement(round, round, 64, 48);
    if (round % 4 == 0) {
      ASSERT_TRUE(cap.Close());
    }
  }
  // Round 19 leaves the stream open, so it is closed here before the counts are checked.
  cap.Close();
  EXPECT_EQ(fake.OpenFds(), 0);
  EXPECT_EQ(fake.MappedBuffers(), 0);
  // The overlay outlives this test, so its cross and placement are cleared for the next one.
  LiveOverlay().Reset();
}
