#include "video/videovcl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QElapsedTimer>

#include <thread>

#include <filesystem>
#include <fstream>

#include "geometry/base/session.h"
#include "platform/diag/diagnostics.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "video/testvideo.h"
#include "video/tests/fakev4l2.h"
#include "video/videocap.h"
#include "platform/win32/dll.h"

namespace fs = std::filesystem;

namespace {
// Runs the event loop for about ms milliseconds.
void Wait(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (t.elapsed() < ms);
}
void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::ShiftModifier);
  QCoreApplication::sendEvent(w, &e);
}

class VideoVCLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    dir = fs::temp_directory_path() / ("meskora_videovcl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    video.SwitchDelayMs = 0;
    video.resize(200, 150);
  }
  void TearDown() override {
    video.Terminate();
    LiveOverlay().Reset();
    fs::remove_all(dir);
  }
  // Runs the event loop until the panel has shown a live frame.
  bool WaitForLivePicture() {
    for (int i = 0; i < 200; ++i) {
      QCoreApplication::processEvents();
      const QImage p = video.PanelPicture();
      if (qRed(p.pixel(40, 30)) == qGreen(p.pixel(40, 30)) && qRed(p.pixel(4, 4)) > 200) return true;
      Wait(5);
    }
    return false;
  }
  TFakeV4L2 fake;
  TFakeV4L2Scope scope{fake};
  TScriptedDialogsScope dialogs;
  fs::path dir;
  TVideoVCL video;
};

bool IsPatternGrey(QRgb c, int x, int y, int tolerance = 1) {
  for (int n = 0; n < 10; ++n) {
    const int g = TFakeV4L2::Grey(x, y, std::uint64_t(n));
    if (std::abs(qRed(c) - g) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
        std::abs(qBlue(c) - g) <= tolerance)
      return true;
  }
  return false;
}
}  // namespace

TEST_F(VideoVCLTest, FrameFlowsThroughTheOverlayIntoThePanelAndTheGrabbedPicture) {
  TPen pen;
  pen.Color = clRed;
  video.SetOverlayPen(pen);
  video.SetOverlayPattern(opTEN);
  video.SetOverlayCenter(32, 24);
  TImage image;
  video.SetImage(&image);
  video.SetImageOverlay(true);
  video.SetConnected(true);
  ASSERT_TRUE(video.GetConnected());
  ASSERT_NE(video.GetVideo(), nullptr);
  EXPECT_EQ(video.GetVideo()->GetDescription(), "Fake Camera(5.10.7)");
  // The panel took the camera's size.
  EXPECT_EQ(video.width(), 64);
  EXPECT_EQ(video.height(), 48);
  // The controller's mask layer: white is transparent, a blue block shows.
  TBitmap mask;
  mask.SetSize(64, 48);
  mask.Canvas()->Brush->Color = clBlue;
  mask.Canvas()->FillRect(Rect(48, 32, 56, 40));
  ASSERT_TRUE(LiveOverlay().SetVideoMaskBitmap(mask.Handle()));
  ASSERT_TRUE(WaitForLivePicture());
  Wait(20);  // frames composed after the mask was set
  // Panel: the frame's pixels with the cross over them (the cross centre
  // here is the panel's: the placement scales 640 x 480 to the frame).
  const QImage panel = video.PanelPicture();
  EXPECT_EQ(panel.pixel(50, 34), qRgb(0, 0, 255));
  EXPECT_TRUE(IsPatternGrey(panel.pixel(40, 30), 40, 30));
  EXPECT_GT(qRed(panel.pixel(4, 4)), 200);
  int redPixels = 0;
  for (int x = 16; x < 64; ++x) redPixels += panel.pixel(x, 2) == qRgb(255, 0, 0);
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 64; ++x) redPixels += panel.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(redPixels, 20) << "no cross drawn over the frame";
  // The grabbed picture: the frame, with the pattern drawn on it.
  ASSERT_TRUE(video.GrabImage());
  ASSERT_FALSE(image.Picture()->Bitmap()->Empty());
  const QImage grabbed = image.Picture()->Bitmap()->Handle()->Image();
  EXPECT_EQ(grabbed.width(), 64);
  EXPECT_TRUE(IsPatternGrey(grabbed.pixel(60, 40), 60, 40)) << std::hex << grabbed.pixel(60, 40);
  EXPECT_EQ(grabbed.pixel(50, 34), qRgb(0, 0, 255));
  int grabbedRed = 0;
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 64; ++x) grabbedRed += grabbed.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(grabbedRed, 20);
}

TEST_F(VideoVCLTest, TheComponentsRateReachesTheCameraBeforeAndWhileConnected) {
  fake.Intervals = {{1, 30}, {1, 10}, {1, 5}};
  video.SetRate(100);
  video.SetConnected(true);
  ASSERT_TRUE(video.GetConnected());
  auto* cap = dynamic_cast<TVideoCap*>(video.GetVideo());
  ASSERT_NE(cap, nullptr);
  // Asked once, at the format: no stream restart while connecting.
  EXPECT_EQ(fake.ParmSets(), 1);
  EXPECT_EQ(fake.TimePerFrame().numerator, 100u);
  EXPECT_DOUBLE_EQ(cap->GrantedRateMs(), 100.0);
  video.SetRate(190);
  EXPECT_EQ(fake.TimePerFrame().numerator, 190u);
  EXPECT_DOUBLE_EQ(cap->GrantedRateMs(), 200.0);
  EXPECT_TRUE(fake.Streaming());  // started again after the change
  ASSERT_TRUE(WaitForLivePicture());
  // The panel as it paints itself: the live frame.
  const QImage painted = video.grab().toImage();
  ASSERT_EQ(painted.size(), QSize(64, 48));
  EXPECT_TRUE(IsPatternGrey(painted.pixel(40, 30), 40, 30));
  EXPECT_GT(qRed(painted.pixel(4, 4)), 200);
  EXPECT_EQ(video.GetRate(), 190);
}

TEST_F(VideoVCLTest, ACameraThatDoesNotConnectLeavesTheComponentDisconnected) {
  fake.BusyOnOpen = true;
  TImage image;
  video.SetImage(&image);
  dialogs->ExpectShowMessage();
  video.SetConnected(true);
  EXPECT_NE(dialogs->LastCall().Text.find("busy"), std::string::npos);
  EXPECT_FALSE(video.GetConnected());
  EXPECT_EQ(video.GetVideo(), nullptr);
  EXPECT_FALSE(video.GrabImage());  // no device, no box
  EXPECT_EQ(video.GrabBitmap(), nullptr);
  EXPECT_FALSE(video.SaveToFile((dir / "x.bmp").string()));
  EXPECT_EQ(fake.OpenFds(), 0);
  // The camera freed: connecting works.
  fake.BusyOnOpen = false;
  video.SetConnected(true);
  EXPECT_TRUE(video.GetConnected());
  EXPECT_NE(video.GetVideo(), nullptr);
}

namespace {
// Pixels of the panel that are not its colour, in a band of rows.
int TextPixels(const QImage& panel, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < panel.height(); ++y)
    for (int x = 0; x < panel.width(); ++x) n += panel.pixel(x, y) != qRgb(255, 0, 255);
  return n;
}
}  // namespace

TEST_F(VideoVCLTest, WithoutACameraThePanelAndTheMessageNameTheCamerasThatAnswer) {
  video.Color = clFuchsia;
  video.resize(420, 300);
  struct {
    const char* what;
    void (*setup)(TFakeV4L2&);
    const char* listed;  // in the message and on the panel
  } cases[] = {
      {"no camera at all", [](TFakeV4L2& f) { f.Absent = true; },
       "No camera answers at /dev/video0 to /dev/video9."},
      {"another camera", [](TFakeV4L2& f) { f.Path = "/dev/video3"; },
       "Camera here: /dev/video3 Fake Camera(5.10.7)."},
      {"a node that is no camera", [](TFakeV4L2& f) { f.Path = "/dev/video1"; f.CaptureCapable = false; },
       "No camera answers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeV4L2 f;
    c.setup(f);
    TFakeV4L2Scope inner(f);
    video.setToolTip(QString());
    dialogs->ExpectShowMessage();
    video.SetConnected(true);
    EXPECT_FALSE(video.GetConnected());
    const std::string text = dialogs->LastCall().Text;
    EXPECT_EQ(text.rfind("Camera /dev/video0: no such device\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.listed), std::string::npos) << text;
    EXPECT_NE(text.find("影像介面卡設定"), std::string::npos) << text;
    ASSERT_EQ(video.CameraHint().size(), 2u);
    EXPECT_NE(video.CameraHint()[0].find(c.listed), std::string::npos) << video.CameraHint()[0];
    EXPECT_EQ(video.CameraHint()[1], CameraChoiceText);
    // The panel shows the lines at its top, and its hint below them.
    const QImage bare = video.PanelPicture();
    EXPECT_GT(TextPixels(bare, 0, 40), 50);
    EXPECT_EQ(TextPixels(bare, 150, 300), 0);
    video.setToolTip(QString::fromUtf8("按Shift+滑鼠左鍵可移動中心點位置"));
    const QImage hinted = video.PanelPicture();
    EXPECT_GT(TextPixels(hinted, 0, 300), TextPixels(bare, 0, 300) + 50);
  }
  // Plugged in where the component looks: it connects and the text goes.
  fake.Path = "/dev/video0";
  video.SetConnected(true);
  ASSERT_TRUE(video.GetConnected());
  ASSERT_TRUE(WaitForLivePicture());
  const QImage live = video.PanelPicture();
  EXPECT_TRUE(IsPatternGrey(live.pixel(40, 30), 40, 30));
  // Disconnected again, the panel names the camera that is there.
  video.SetConnected(false);
  ASSERT_FALSE(video.CameraHint().empty());
  EXPECT_NE(video.CameraHint()[0].find("Camera here: /dev/video0 Fake Camera(5.10.7)."), std::string::npos);
  // A board kind says how to connect it; the camera list is not asked.
  fake.ClearCalls();
  video.SetCard(ckPICOLO);
  EXPECT_TRUE(fake.Calls().empty());
  ASSERT_EQ(video.CameraHint().size(), 1u);
  EXPECT_NE(video.CameraHint()[0].find("連線"), std::string::npos);
}

TScriptedDialogs& ScriptedBoxes() { return static_cast<TScriptedDialogs&>(Dialogs()); }

TEST_F(VideoVCLTest, TheCardKindChoosesTheDevice) {
  // A registered maker wins; otherwise each board kind makes its own device and
  // the camera takes the rest, unknown kinds included.
  TVideoDeviceMaker old = SetVideoDeviceMaker(ckPICOLO, [](TVideoScreen* panel, const std::string&, int) {
    return std::make_unique<TTestVideo>(panel, 32, 32);
  });
  struct {
    tagCardKind kind;
    bool camera;
  } cases[] = {{ckVFW, true}, {ckVideoDLL, true}, {tagCardKind(9), true}, {ckPICOLO, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    video.SetCard(c.kind);
    video.SetConnected(true);
    ASSERT_TRUE(video.GetConnected());
    EXPECT_EQ(dynamic_cast<TVideoCap*>(video.GetVideo()) != nullptr, c.camera);
    EXPECT_EQ(dynamic_cast<TTestVideo*>(video.GetVideo()) != nullptr, !c.camera);
    video.SetConnected(false);
    EXPECT_EQ(video.GetVideo(), nullptr);
  }
  SetVideoDeviceMaker(ckPICOLO, std::move(old));

  // Without their kits the boards' own devices report the missing library by
  // name and do not connect; the TEK card shows on a fuchsia panel.
  SetLibrarySearchPath({"/nonexistent-kit-folder"});
  struct {
    tagCardKind kind;
    const char* kit;
  } boards[] = {{ckTEKCARD, "tekdci32.DLL"}, {ckIV400, "IV4DLL95.DLL"}, {ckPICOLO, "picolo32.DLL"},
                {ckPICOLOEZ, "MultiCam32.DLL"}};
  for (const auto& b : boards) {
    SCOPED_TRACE(b.kit);
    ScriptedBoxes().ClearCalls();
    ScriptedBoxes().ExpectMessageBox(IDOK);
    video.SetCard(b.kind);
    video.SetConnected(true);
    EXPECT_FALSE(video.GetConnected());
    EXPECT_EQ(ScriptedBoxes().LastCall().Caption, b.kit);
    EXPECT_EQ(ScriptedBoxes().LastCall().Text.rfind("Load Library failed !", 0), 0u);
    if (b.kind == ckTEKCARD) {
      EXPECT_EQ(video.Color, TColor(0xFF00FF));
    }
    video.SetConnected(false);
  }
  SetLibrarySearchPath({});
}

TEST_F(VideoVCLTest, GrabWithoutAFrameIsReportedAndLeavesThePicture) {
  fake.LoseAfterFrames = true;  // connects, then never delivers
  TDiagCapture diag;
  TImage image;
  image.Picture()->Bitmap()->SetSize(8, 8);
  video.SetImage(&image);
  video.SetConnected(true);
  ASSERT_TRUE(video.GetConnected());
  static_cast<TBmpVideo*>(video.GetVideo())->GrabTimeoutMs = 50;
  dialogs->ExpectShowMessage();
  EXPECT_FALSE(video.GrabImage());
  EXPECT_EQ(dialogs->LastCall().Text, "Error Grab Image !");
  EXPECT_EQ(image.Picture()->Width(), 8);
  video.Terminate();
}

TEST_F(VideoVCLTest, SettingsThatCannotBeWrittenReportFalse) {
  EXPECT_FALSE(video.SaveIniFile((dir / "missing" / "x.ini").string(), "Video"));
  // A name is kept to 255 characters, counted as characters, not bytes.
  std::string name;
  for (int i = 0; i < 300; ++i) name += "\xe5\x90\x8d";
  video.SetIniFile(name);
  EXPECT_EQ(video.GetIniFile().size(), 255u * 3);
}

TEST_F(VideoVCLTest, FreezingKeepsOneFrameAndFramesGoToFiles) {
  video.SetConnected(true);
  ASSERT_TRUE(WaitForLivePicture());
  video.SetPreview(false);
  ASSERT_NE(video.GrabBitmapPreview(), nullptr);
  const QImage frozen = video.PanelPicture();
  Wait(30);
  QCoreApplication::processEvents();
  EXPECT_EQ(video.PanelPicture(), frozen) << "the frozen picture changed";
  EXPECT_TRUE(IsPatternGrey(frozen.pixel(40, 30), 40, 30));
  video.SetPreview(true);
  EXPECT_EQ(video.GrabBitmapPreview(), nullptr);
  // Frame files: BMP under the name, anything else as JPEG.
  const fs::path bmp = dir / "f.bmp", tif = dir / "g.tif";
  ASSERT_TRUE(video.SaveToFile(bmp.string()));
  ASSERT_TRUE(video.SaveToFile(tif.string()));
  TBitmap back;
  back.LoadFromFile(bmp.string());
  EXPECT_EQ(back.Width(), 64);
  EXPECT_TRUE(IsPatternGrey(back.Handle()->Image().pixel(40, 30), 40, 30));
  EXPECT_TRUE(fs::exists(dir / "g.JPG"));
}

TEST_F(VideoVCLTest, SettingsRoundTripThroughTheVideoSection) {
  const std::string file = (dir / "cncmap.ini").string();
  video.SetChannel(5);
  video.SetInputSource(isPAL);
  video.SetVideoColorFormat(cfRGB24);
  video.SetImageOverlay(true);
  video.SetContrast(125);
  video.SetOverlayPattern(opCROSS);
  video.SetOverlayCenter(20, 30);
  video.SetOverlayCircle(50, 2);
  video.SetFocusKind(fkVariant);
  video.SetConnected(true);
  ASSERT_TRUE(video.GetConnected());
  ASSERT_TRUE(video.SaveIniFile(file, "Video"));
  // Saving while connected ends connected, with the device made anew.
  EXPECT_TRUE(video.GetConnected());

  // The camera streams to one program at a time: free it first.
  video.Terminate();
  LiveOverlay().Reset();
  TVideoVCL other;
  other.SwitchDelayMs = 0;
  other.SetIniFile(file);
  EXPECT_EQ(other.GetIniFile(), file);
  EXPECT_EQ(other.GetChannel(), 5);
  EXPECT_EQ(other.GetInputSource(), isPAL);
  EXPECT_EQ(other.GetImageOverlay(), true);
  EXPECT_EQ(other.GetContrast(), 125);
  EXPECT_EQ(other.GetOverlayPattern(), opCROSS);
  EXPECT_EQ(other.GetOverlayCentX(), 20);
  EXPECT_EQ(other.GetOverlayCirR(), 50);
  EXPECT_EQ(other.GetOverlaynCir(), 2);
  EXPECT_EQ(other.GetFocusKind(), fkVariant);
  EXPECT_TRUE(other.GetConnected());  // "Connected" was saved as 1
  EXPECT_EQ(other.GetVideoColorFormat(), cfRGB24);
  other.Terminate();

  // A file without the section: index and picture controls 0, the rest kept.
  const std::string empty = (dir / "empty.ini").string();
  std::ofstream(empty) << "[Other]\nx=1\n";
  TIniFile ini(empty);
  other.SetIndex(4);
  other.LoadSetupIni(ini, "Video");
  EXPECT_EQ(other.GetIndex(), 0);
  EXPECT_EQ(other.GetContrast(), 0);
  EXPECT_EQ(other.GetChannel(), 5);
  EXPECT_FALSE(other.GetConnected());

  // Overlay file round trip through the component.
  const std::string sens = (dir / "s.ovl").string();
  ASSERT_TRUE(other.SaveSensity(sens));
  other.SetOverlayCenter(1, 2);
  ASSERT_TRUE(other.LoadSensity(sens));
  EXPECT_EQ(other.GetOverlayCentX(), 20);
  std::ofstream(sens, std::ios::binary | std::ios::trunc) << "short";
  dialogs->ExpectShowMessage();
  EXPECT_FALSE(other.LoadSensity(sens));
  EXPECT_EQ(dialogs->LastCall().Text, sens + ": overlay settings file is truncated");
  EXPECT_EQ(other.GetOverlayCentX(), 20);
  // A file with a pen no frame can hold is refused by name and reason.
  TOverlayFileRecord wide;
  wide.PenWidth = 1698892341;
  wide.CentX = 33;
  const auto bytes = WriteOverlayFileRecord(wide);
  std::ofstream(sens, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  dialogs->ExpectShowMessage();
  EXPECT_FALSE(other.LoadSensity(sens));
  EXPECT_NE(dialogs->LastCall().Text.find("pen width of 1698892341"), std::string::npos);
  EXPECT_EQ(other.GetOverlayCentX(), 20);
  EXPECT_EQ(other.OverlayPen().Width, LiveOverlay().Snapshot().PenWidth);
  // A missing file is only false.
  const auto calls = dialogs->Calls().size();
  EXPECT_FALSE(other.LoadSensity((dir / "none.ovl").string()));
  EXPECT_EQ(dialogs->Calls().size(), calls);
}

TEST_F(VideoVCLTest, OverlayEditsAndTheMouse) {
  // The rectangle keeps its width as the circle radius.
  video.SetOverlayRectangle(30, 40, 2);
  EXPECT_EQ(video.GetOverlayCirR(), 30);
  EXPECT_EQ(video.GetOverlayRectY(), 40);
  // Shift-drag from (100, 100) to (140, 100): centre (120, 100), radius 20.
  video.resize(300, 300);
  SendMouse(&video, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(&video, QEvent::MouseMove, {140, 100}, Qt::NoButton, Qt::LeftButton);
  SendMouse(&video, QEvent::MouseButtonRelease, {140, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(video.GetOverlayCentX(), 120);
  EXPECT_EQ(video.GetOverlayCentY(), 100);
  EXPECT_EQ(video.GetOverlayCirR(), 20);
  // The same index while connected does not reconnect.
  video.SetConnected(true);
  ASSERT_NE(video.GetVideo(), nullptr);
  TVideo* device = video.GetVideo();
  video.SetIndex(0);
  EXPECT_EQ(video.GetVideo(), device);
  // Connected set while the form loads takes effect once loading ends.
  TVideoVCL loading;
  loading.SwitchDelayMs = 0;
  video.Terminate();
  loading.BeginLoading();
  loading.SetConnected(true);
  EXPECT_EQ(loading.GetVideo(), nullptr);
  loading.FinishLoading();
  EXPECT_NE(loading.GetVideo(), nullptr);
  loading.Terminate();
}

TEST(VideoVCLThreads, ConnectDisconnectAndReconnectWhileFramesArrive) {
  LiveOverlay().Reset();
  TFakeV4L2 fake;
  fake.IntervalMs = 1;
  TFakeV4L2Scope scope(fake);
  TImage image;
  {
    TVideoVCL video;
    video.SwitchDelayMs = 0;
    video.SetImage(&image);
    video.SetOverlayPattern(opCIRCLE);
    for (int round = 0; round < 15; ++round) {
      video.SetConnected(true);
      QCoreApplication::processEvents();
      if (round % 3 == 0) {
        EXPECT_TRUE(video.GrabImage());
      }
      if (round % 2) video.SetPreview(round % 4 == 1);
      Wait(2);
      if (round % 5 == 4) video.SetConnected(false);
    }
  }  // destroyed while connected and frames arrive
  EXPECT_EQ(fake.OpenFds(), 0);
  EXPECT_EQ(fake.MappedBuffers(), 0);
  LiveOverlay().Reset();
}
