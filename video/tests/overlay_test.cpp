/*
 * Checks the live overlay: the settings that place and shape it, the focus and change measures
 * read from frame bytes, and the pixels that result when it is drawn over a frame. The tests set
 * up one shared overlay object, then look either at a snapshot of its state or at single pixels of
 * a composed picture. Settings depend on the frame size, so a placement is normally given before
 * values that are derived from it are checked. Peaks and the blink counter carry over from one
 * composed frame to the next, so the order of frames within a test matters. Settings from an ini
 * section are brought within bounds, while an overlay file with a value out of bounds is refused
 * whole.
 */
#include "video/overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "geometry/base/session.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/graphics.h"

namespace fs = std::filesystem;

namespace {
// Written as red, green, blue from the high byte down, which is what Px returns. A TColor holds
// the same parts in the opposite order, so these cannot be passed as pen colours.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // The process id keeps test programs that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("meskora_overlay_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    ResetSession();
    fs::remove_all(dir);
  }
  // A reference to the one shared overlay, not a copy: what a test sets would reach the next one
  // without the resets in SetUp and TearDown.
  TLiveOverlay& ov = LiveOverlay();
  fs::path dir;
};

// A 24-bit top-down frame of one grey level, or of a horizontal ramp.
std::vector<std::uint8_t> Frame(int w, int h, int grey, bool ramp = false) {
  // Rows are packed without padding. That fits a 24-bit bitmap because the widths used here, such
  // as 64 or 160, make w * 3 a multiple of 4; another width would need padded rows. The ramp wraps
  // at 256: x 40 in row 0 gives 280, stored as 24, so it also has sharp edges.
  std::vector<std::uint8_t> f(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) f[(std::size_t(y) * w + x) * 3 + c] = std::uint8_t(ramp ? (x * 7 + y * 3) : grey);
  return f;
}

BITMAPINFO Header24(int w, int h) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  // A negative height marks the rows as running from the top down, the order in which Frame writes
  // them.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  return info;
}

// The alpha byte is masked off, so a pixel compares equal to the colour constants whatever its
// alpha is.
std::uint32_t Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// Canvas over a white 32-bit picture.
struct TPicture32 {
  explicit TPicture32(int w, int h) : image(w, h, QImage::Format_RGB32), canvas(&image) {
    image.fill(0xFFFFFFFFu);
  }
  // Declared before the canvas, since members are built in this order and the canvas is given the
  // picture's address.
  QImage image;
  TCanvas canvas;
};
}  // namespace

TEST_F(OverlayTest, PlacementMovesCentresNearTheBorderToTheMiddle) {
  // The border zone is 10 pixels deep and includes its last pixel: 11 and 469 stay, 10 and 470
  // move in a height of 480. Each axis is judged by itself, so (5, 300) changes x to 320 and keeps
  // y.
  struct { int x, y, cx, cy; } cases[] = {
      {5, 300, 320, 300}, {635, 475, 320, 240}, {100, 100, 100, 100}, {11, 469, 11, 469}, {10, 470, 320, 240}};
  for (const auto& c : cases) {
    ov.SetOverlayPlacement(c.x, c.y, 640, 480);
    const auto s = ov.Snapshot();
    EXPECT_EQ(s.CentX, c.cx) << c.x << "," << c.y;
    EXPECT_EQ(s.CentY, c.cy) << c.x << "," << c.y;
  }
  // A frame without size changes nothing.
  ov.SetOverlayPlacement(100, 100, 0, 480);
  EXPECT_EQ(ov.Snapshot().ImageHeight, 480);
}

TEST_F(OverlayTest, SensitivityOffsetsFollowRowOrderAndSettings) {
  ov.SetOverlayBytesPerPixel(3);
  ov.SetOverlayPlacement(100, 50, 640, 480);
  auto s = ov.Snapshot();
  // An offset is (x + row * width) * bytes per pixel. With the centre at (100, 50) and length 3,
  // point 1 gives (103 + 32000) * 3 = 96309.
  EXPECT_EQ(s.SensityByteOffsets[1], (103 + 50 * 640) * 3);     // (+3, 0)
  EXPECT_EQ(s.SensityByteOffsets[3], (100 + 47 * 640) * 3);     // (0, -3)
  // Bottom-up frames: rows counted from the bottom, and a new length takes
  // effect without the centre moving.
  ov.UpdateOverlayPlacement(100, 50, 640, -480);
  ov.SetOverlaySensity(30, 5);
  s = ov.Snapshot();
  EXPECT_TRUE(s.UpSideDown);
  // The point (0, -5) lies in picture row 45, which is row 479 - 45 = 434 when counted from the
  // bottom. The negative height given above is what turns the count round.
  EXPECT_EQ(s.SensityByteOffsets[3], (100 + (479 - 45) * 640) * 3);
  // Points outside the frame have offset 0.
  ov.SetOverlayPlacement(12, 12, 640, 480);
  // From 12 a length of 20 reaches to -8, outside the frame. The offset 0 stands for such a point,
  // so code that reads the frame cannot take it for a real position.
  ov.SetOverlaySensity(30, 20);
  EXPECT_EQ(ov.Snapshot().SensityByteOffsets[5], 0);
}

TEST_F(OverlayTest, CrossAngleBelowAThousandthIsThePlainCross) {
  ov.SetOverlayPlacement(200, 100, 640, 480);
  ov.SetOverlayCross(0.0005);
  auto s = ov.Snapshot();
  EXPECT_EQ(s.Angle, 0.0);
  // The array holds two lines as start x, start y, end x, end y. The plain cross ends at the
  // frame's edges: (0, 100) to (640, 100) and (200, 0) to (200, 480).
  EXPECT_EQ(s.RotatedCross, (std::array<int, 8>{0, 100, 640, 100, 200, 0, 200, 480}));
  ov.SetOverlayCross(90);
  s = ov.Snapshot();
  // cos 90 is not exactly 0: the lines are truncated toward zero.
  EXPECT_EQ(s.RotatedCross[0], 199);
  EXPECT_EQ(s.RotatedCross[1], 100 - 640 - 0);
  ov.SetOverlayCross(std::nan(""));
  // An angle that is not a number is ignored and the one in force stays.
  EXPECT_EQ(ov.OverlayAngle(), 90);
}

TEST_F(OverlayTest, FocusBarCellsForPercentages) {
  // Defaults: bar width 600, 50 cells: 9 px wide every 12 px, 12 px high.
  struct { int percent, lit; } cases[] = {{100, 50}, {50, 14}, {0, 0}, {99, 49}, {10, 1}};
  for (const auto& c : cases) {
    TPicture32 pic(640, 480);
    auto s = ov.Snapshot();
    TLiveOverlay::DrawFocusBar(pic.canvas.Handle(), s, c.percent);
    EXPECT_EQ(s.FocusBarHeight, 12);
    int lit = 0;
    for (int i = 0; i < 50; ++i) {
      // A cell starts every 12 pixels from x 10, so the last begins at 598. The outline is green
      // even on an unlit cell, so the lit state has to be read inside it, at left + 4.
      const int left = 10 + 12 * i;
      EXPECT_EQ(Px(pic.image, left, 410), kGreen) << i;        // outline always
      EXPECT_EQ(Px(pic.image, left + 9, 415), 0xFFFFFFu) << i;  // gap
      if (Px(pic.image, left + 4, 415) == kGreen) ++lit;
    }
    EXPECT_EQ(lit, c.lit) << c.percent;
    // Row 422 is the first below the bar, as 410 + 12 = 422.
    EXPECT_EQ(Px(pic.image, 14, 422), 0xFFFFFFu);  // 12 rows high
  }
}

TEST_F(OverlayTest, GridNumberFromSettingsIsClampedAndDividedAsFloat) {
  TIniFile ini((dir / "v.ini").string());
  struct { int stored, grid, litAt100; } cases[] = {{30, 30, 30}, {0, 1, 1}, {1000, 100, 100}, {-5, 1, 1}};
  for (const auto& c : cases) {
    ini.WriteInteger("Video", "FocusGridNo", c.stored);
    ov.LoadOverlayIni(ini);
    auto s = ov.Snapshot();
    EXPECT_EQ(s.FocusGridNo, c.grid);
    // Fixes the width in the snapshot, so that the cell positions computed below do not depend on
    // what the load left there. The shared overlay is not touched.
    s.FocusBarWidth = 600;
    TPicture32 pic(640, 480);
    TLiveOverlay::DrawFocusBar(pic.canvas.Handle(), s, 100);
    // Half the distance between two cells: 30 cells give 10, 100 cells give 3 and a single cell
    // gives 300. The sample below is taken d / 2 into each cell, which misses both the outline and
    // the gap.
    const int d = int(600 / (c.grid * 2.0));
    int lit = 0;
    for (int i = 0; i < c.grid; ++i)
      if (Px(pic.image, 10 + 2 * d * i + d / 2, 412) == kGreen) ++lit;
    EXPECT_EQ(lit, c.litAt100) << c.stored;
  }
}

TEST_F(OverlayTest, CircleCountIsClampedWhereverItIsStored) {
  TIniFile ini((dir / "c.ini").string());
  ini.WriteInteger("Video", "nCir", 500);
  ov.LoadOverlayIni(ini);
  EXPECT_EQ(ov.Snapshot().CircleCount, OverlayCircleMax);
  ov.SetOverlayCircles(40, 0);
  EXPECT_EQ(ov.Snapshot().CircleCount, 1);
  ov.SetOverlayCircleCount(31);
  EXPECT_EQ(ov.Snapshot().CircleCount, 30);
  // Ratios have the indexes 0 to 29, so 30 is the first one refused.
  EXPECT_FALSE(ov.SetCircleRatio(30, 0.5));
}

TEST_F(OverlayTest, MeasuresStayInsideTheFrameBytes) {
  // Offsets computed for 4 bytes a pixel on a 3-byte frame, samples all
  // over the frame and near its last pixel: no read may leave the buffer
  // (the sanitizer build checks), and the results stay finite.
  const int w = 64, h = 48;
  // A rectangle far larger than the 64 by 48 frame, so the samples would spread past it on every
  // side.
  ov.SetOverlayRect(200, 200, 3);
  // The nearest place to the corner that is not moved to the middle: 53 is below 64 - 10. With
  // length 12 the points then reach x 65, outside the frame.
  ov.SetOverlayPlacement(w - 11, h - 11, w, h);
  ov.SetOverlaySensity(30, 12);
  const auto s = ov.Snapshot();
  auto bytes = Frame(w, h, 0, true);
  // The buffer must end exactly at the frame's last byte, or a read just past it would go
  // unnoticed. At 4 bytes a pixel the last pixel's offset is 3071 * 4 = 12284, while the buffer
  // has 9216 bytes.
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  exact.shrink_to_fit();
  TOverlayFrame f{exact.data(), w, h, exact.size()};
  EXPECT_GE(TLiveOverlay::FocusVariance(s, f), 0.0);
  EXPECT_GE(TLiveOverlay::FocusSobel(s, f), 0.0);
  ov.DetectImageChange(s, f);
  // A frame too short for any point reads nothing.
  TOverlayFrame tiny{exact.data(), w, h, 2};
  EXPECT_EQ(TLiveOverlay::FocusVariance(s, tiny), 0.0);
  EXPECT_EQ(TLiveOverlay::FocusSobel(s, tiny), 0.0);
  EXPECT_FALSE(ov.DetectImageChange(s, tiny));
}

TEST_F(OverlayTest, FocusMeasuresAndChangeDetection) {
  const int w = 160, h = 120;
  ov.SetOverlayBytesPerPixel(3);
  ov.SetOverlayPlacement(80, 60, w, h);
  // The offsets in this snapshot serve both to alter pixels and to detect the change, so the
  // placement must not move in between.
  const auto s = ov.Snapshot();
  auto flat = Frame(w, h, 90), ramp = Frame(w, h, 0, true);
  TOverlayFrame ff{flat.data(), w, h, flat.size()}, fr{ramp.data(), w, h, ramp.size()};
  EXPECT_EQ(TLiveOverlay::FocusVariance(s, ff), 0.0);
  EXPECT_EQ(TLiveOverlay::FocusSobel(s, ff), 0.0);
  EXPECT_GT(TLiveOverlay::FocusVariance(s, fr), 0.0);
  EXPECT_GT(TLiveOverlay::FocusSobel(s, fr), 0.0);
  EXPECT_EQ(TLiveOverlay::FocusVariance(s, {}), 0.0);

  EXPECT_FALSE(ov.DetectImageChange(s, ff));
  // Two of the eight outer points brighter than the centre: a change. The
  // centre itself is never checked.
  auto spot = flat;
  for (int i : {1, 2}) {
    const int off = s.SensityByteOffsets[i];
    // The three colour bytes are raised together, so the point is brighter by 110 however grey is
    // computed from them.
    spot[off] = spot[off + 1] = spot[off + 2] = 200;
  }
  EXPECT_TRUE(ov.DetectImageChange(s, {spot.data(), w, h, spot.size()}));
  // A single bright point stays below the count needed for a change, so one noisy pixel does not
  // set it off.
  auto one = flat;
  one[s.SensityByteOffsets[1]] = one[s.SensityByteOffsets[1] + 1] = one[s.SensityByteOffsets[1] + 2] = 200;
  EXPECT_FALSE(ov.DetectImageChange(s, {one.data(), w, h, one.size()}));
}

TEST_F(OverlayTest, FramePassesThroughLayerAndPatternOnPixels) {
  const int w = 640, h = 480;
  ov.SelectFocusKind(fkVariant);
  ov.SelectOverlayPattern(opCIRCLE);
  ov.SetOverlayBytesPerPixel(3);
  ov.SetOverlayPlacement(320, 240, w, h);
  // The layer is created and cleared before the mask goes in; the mask picture is drawn into this
  // layer.
  ov.CreateOverlayLayer(w, h);
  ov.ClearOverlayLayer();
  // The controller's mask picture: white (transparent) with a blue square.
  HBITMAP mask = NewDib(32, -32, 24);
  {
    TBitmap b;
    // From here the TBitmap owns the handle and frees it at the end of the block. The frame is
    // composed after that, so the layer must hold the mask's pixels itself.
    b.SetHandle(mask);
    b.Canvas()->Brush->Color = clWhite;
    b.Canvas()->FillRect(Rect(0, 0, 32, 32));
    b.Canvas()->Brush->Color = clBlue;
    // The right and bottom edges are excluded, so the square covers pixels 4 to 8. The samples
    // below take (5, 5) inside it and (20, 20) in the white around it.
    b.Canvas()->FillRect(Rect(4, 4, 9, 9));
    ASSERT_TRUE(ov.SetVideoMaskBitmap(b.Handle()));
  }
  auto frame = Frame(w, h, 0, true);
  const BITMAPINFO info = Header24(w, h);
  const QImage out = ComposeFrameWithOverlay(&info, frame.data());
  ASSERT_EQ(out.size(), QSize(w, h));
  auto framePx = [&](int x, int y) {
    const std::uint8_t* p = &frame[(std::size_t(y) * w + x) * 3];
    // The bytes lie in the order blue, green, red and are put together in the form Px returns. The
    // ramp is grey throughout, so a pure red, green or blue pixel can come from the overlay alone.
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  };
  EXPECT_EQ(Px(out, 600, 20), framePx(600, 20));      // untouched frame
  EXPECT_EQ(Px(out, 5, 5), kBlue);                    // mask layer
  EXPECT_EQ(Px(out, 20, 20), framePx(20, 20));        // layer's white is transparent
  EXPECT_EQ(Px(out, 320, 10), kRed);                  // long vertical line
  EXPECT_EQ(Px(out, 600, 240), kRed);                 // long horizontal line
  EXPECT_EQ(Px(out, 14, 415), kGreen);                // focus bar, first reading 100 %
  EXPECT_EQ(Px(out, 598, 415), kGreen);               // ... all 50 cells lit
  // Circles of radius 50, 45, 40 cross row 260 near x = 274, 280, 285.
  int ringPixels = 0;
  for (int x = 270; x < 290; ++x) ringPixels += Px(out, x, 260) == kRed;
  EXPECT_GE(ringPixels, 3);
  EXPECT_EQ(Px(out, 292, 260), framePx(292, 260));
  ov.FreeOverlayLayer();
  EXPECT_FALSE(ov.SetVideoMaskBitmap(nullptr));
}

TEST_F(OverlayTest, CrossBlinksWhileThePictureChanges) {
  const int w = 160, h = 120;
  ov.SelectOverlayPattern(opTEN);
  ov.SetOverlayBytesPerPixel(3);
  ov.SetOverlayPlacement(80, 60, w, h);
  const auto s = ov.Snapshot();
  auto changed = Frame(w, h, 90);
  // Three points are 160 brighter than the centre, one more than the change detection test needs.
  for (int i : {1, 2, 3}) {
    const int off = s.SensityByteOffsets[i];
    changed[off] = changed[off + 1] = changed[off + 2] = 250;
  }
  const BITMAPINFO info = Header24(w, h);
  // The counter goes up with each changed frame, so the loop sees 1, 2 and 3. Cyan is the inverse
  // of the red pen and not of the grey frame, which would give 0xA5A5A5.
  const std::uint32_t expected[] = {0x00FFFF, kRed, 0x00FFFF};  // inverted, normal, inverted
  for (std::uint32_t colour : expected) {
    const QImage out = ComposeFrameWithOverlay(&info, changed.data());
    EXPECT_EQ(Px(out, 80, 5), colour);  // long line: odd counter = inverted
  }
  auto still = Frame(w, h, 90);
  // One still frame brings back the normal colour and sets the counter to 0, so the next change
  // begins with the inverted cross.
  EXPECT_EQ(Px(ComposeFrameWithOverlay(&info, still.data()), 80, 5), kRed);
  EXPECT_EQ(ov.Snapshot().BlinkCounter, 0);
}

TEST_F(OverlayTest, UnknownPatternIsReportedAndKeepsTheDrawing) {
  auto& dialogs = static_cast<TScriptedDialogs&>(Dialogs());
  ov.SelectOverlayPattern(opCIRCLE);
  // The answer has to be queued before the call, because the message box is asked for inside it.
  dialogs.ExpectMessageBox(IDOK);
  ov.SelectOverlayPattern(9);
  EXPECT_EQ(dialogs.LastCall().Text, "Pattern no error !");
  EXPECT_EQ(dialogs.LastCall().Caption, "");
  // The number is stored although it is unknown, while the shape drawn stays the last valid one.
  // The two can therefore differ.
  EXPECT_EQ(ov.OverlayPattern(), 9);
  EXPECT_EQ(ov.Snapshot().Shape, TPatternShape::Circles);
}

TEST_F(OverlayTest, OverlayFileRoundTripsAndTruncatedFilesAreRefused) {
  ov.SetOverlayPlacement(100, 200, 640, 480);
  ov.SetOverlayPens(3, psDash, 0x123456);
  ov.SetOverlayCircles(60, 7);
  ov.SetOverlaySensity(44, 6);
  ov.SetOverlayCross(12.5);
  ov.SelectOverlayPattern(opRECTANGLE);
  const std::string name = (dir / "ov.dat").string();
  ASSERT_TRUE(ov.SaveOverlayFile(name));
  ASSERT_EQ(fs::file_size(name), OverlayFileSize);
  // Golden bytes of a few fields.
  std::ifstream in(name, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(b[0], opRECTANGLE);
  EXPECT_EQ(b[4], 3);
  // The colour is stored with its low byte first. The single-byte checks around it work for the
  // same reason: values below 256 sit in the first byte of their field.
  EXPECT_EQ((std::vector<unsigned char>(b.begin() + 12, b.begin() + 16)), (std::vector<unsigned char>{0x56, 0x34, 0x12, 0}));
  EXPECT_EQ(b[16], 100);
  EXPECT_EQ(b[24], 7);
  EXPECT_EQ(b[40], 0);
  EXPECT_EQ(b[41], 1);

  const auto saved = ov.Snapshot();
  ov.Reset();
  // The file brings its own centre but is applied to the frame size in force. The same 640 by 480
  // is needed for the byte offsets to match the saved ones, and the centre of 300 shows that the
  // file's 100 replaces it.
  ov.SetOverlayPlacement(300, 300, 640, 480);
  ASSERT_TRUE(ov.LoadOverlayFile(name));
  auto s = ov.Snapshot();
  EXPECT_EQ(s.Pattern, opRECTANGLE);
  EXPECT_EQ(s.PenWidth, 3);
  EXPECT_EQ(s.PenColor, TColor(0x123456));
  EXPECT_EQ(s.CentX, 100);
  EXPECT_EQ(s.CircleCount, 7);
  EXPECT_EQ(s.SensityLen, 6);
  EXPECT_EQ(s.SensityGray, 44);
  EXPECT_EQ(s.Angle, 12.5);
  EXPECT_EQ(s.ScaledOffsets[1], TPoint(6, 0));  // in step with the loaded length
  EXPECT_EQ(s.SensityByteOffsets, saved.SensityByteOffsets);

  // Cut files, a missing file and a damaged angle change nothing.
  ov.Reset();
  const auto before = ov.Snapshot();
  const std::string cut = (dir / "cut.dat").string();
  // The full record has 57 bytes, so 56 loses just the last byte of the angle.
  for (std::size_t len : {std::size_t(0), std::size_t(28), std::size_t(56)}) {
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(len));
    EXPECT_FALSE(ov.LoadOverlayFile(cut)) << len;
  }
  auto nan = b;
  const double bad = std::nan("");
  // The angle starts at byte 49, which is not aligned for a double, so it is copied in as bytes.
  // This file has its full length and is refused for the value alone.
  std::memcpy(&nan[49], &bad, 8);
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(nan.data()), 57);
  EXPECT_FALSE(ov.LoadOverlayFile(cut));
  EXPECT_FALSE(ov.LoadOverlayFile((dir / "none.dat").string()));
  s = ov.Snapshot();
  EXPECT_EQ(s.Pattern, before.Pattern);
  EXPECT_EQ(s.PenWidth, before.PenWidth);
  EXPECT_EQ(s.CircleCount, before.CircleCount);
  // A save into a folder that does not exist fails.
  EXPECT_FALSE(ov.SaveOverlayFile((dir / "no" / "ov.dat").string()));
}

TEST_F(OverlayTest, IniSettingsRoundTrip) {
  ov.SetOverlayPlacement(100, 200, 640, 480);
  ov.SetOverlayPens(2, psDot, 0x00AA00);
  ov.SetOverlayRect(70, 30, 4);
  ov.SetCircleRatio(3, 0.25);
  ov.SetOverlaySensity(12, 7);
  ov.SetOverlayCross(-30);
  ov.SelectFocusKind(fkSobel);
  ov.SelectOverlayPattern(opCROSS);
  TIniFile ini((dir / "r.ini").string());
  ov.SaveOverlayIni(ini);
  // The default of -1 is no pattern, so a missing key cannot pass as a saved one.
  EXPECT_EQ(ini.ReadInteger("Video", "StyleofPattern", -1), opCROSS);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Video", "CirRate 3", 0), 0.25);
  // Ratios are written up to the circle count, here 4, so the keys end at 3. The mask keys run to
  // 8, for the centre and its eight outer points.
  EXPECT_FALSE(ini.ValueExists("Video", "CirRate 4"));
  EXPECT_TRUE(ini.ValueExists("Video", "SensityMask8"));
  const auto saved = ov.Snapshot();

  ov.Reset();
  // The starting centre differs from the saved one, but the frame size is the same, which the
  // rotated cross needs to come out equal.
  ov.SetOverlayPlacement(300, 300, 640, 480);
  ov.LoadOverlayIni(ini);
  const auto s = ov.Snapshot();
  EXPECT_EQ(s.Pattern, opCROSS);
  EXPECT_EQ(s.PenColor, saved.PenColor);
  EXPECT_EQ(s.PenStyle, psDot);
  EXPECT_EQ(s.RectX, 70);
  EXPECT_EQ(s.RectY, 30);
  EXPECT_EQ(s.CircleCount, 4);
  EXPECT_EQ(s.CircleRatio[3], 0.25);
  EXPECT_EQ(s.SensityLen, 7);
  EXPECT_EQ(s.Angle, -30);
  EXPECT_EQ(s.CentX, 100);
  EXPECT_EQ(s.FocusKind, fkSobel);
  EXPECT_EQ(s.FocusDrawn, fkNone);  // the bar follows only SelectFocusKind
  EXPECT_EQ(s.RotatedCross, saved.RotatedCross);
}

TEST_F(OverlayTest, SettingsChangeWhileFramesAreDrawn) {
  // Each frame draws from one snapshot; settings change on another thread.
  const int w = 320, h = 240;
  ov.SelectOverlayPattern(opCIRCLE);
  ov.SelectFocusKind(fkSobel);
  ov.SetOverlayBytesPerPixel(3);
  auto frame = Frame(w, h, 0, true);
  const BITMAPINFO info = Header24(w, h);
  std::atomic<bool> done{false};
  // The thread borrows the frame and the header by reference and must be joined before they go.
  // Leaving the test early with an ASSERT would destroy a running thread and end the whole
  // program.
  std::thread drawer([&] {
    while (!done) ComposeFrameWithOverlay(&info, frame.data());
  });
  for (int i = 0; i < 300; ++i) {
    // The counts run to 40, beyond the limit of 30, and the centres below start at 0, inside the
    // border zone, so clamping and centring also happen while frames are drawn.
    ov.SetOverlayCircles(10 + i % 100, 1 + i % 40);
    ov.SetOverlaySensity(20, 1 + i % 9);
    ov.SetOverlayCross(i * 1.5);
    ov.SetOverlayPlacement(i % w, i % h, w, h);
    // The layer is replaced six times in the run, while the other thread may be composing with it.
    if (i % 50 == 0) { ov.CreateOverlayLayer(w, h); ov.ClearOverlayLayer(); }
  }
  done = true;
  drawer.join();
  EXPECT_LE(ov.Snapshot().CircleCount, OverlayCircleMax);
}

TEST(OverlayHelpers, BitmapInfoBlock) {
  const auto b = MakeBitmapInfo(640, -480, 8);
  // The header takes 40 bytes and the palette 256 entries of 4 bytes, together 1064. The image
  // size is positive although the height is negative.
  ASSERT_EQ(b.size(), 1064u);
  BITMAPINFO info;
  std::memcpy(&info, b.data(), sizeof info);
  EXPECT_EQ(info.bmiHeader.biSize, 40u);
  EXPECT_EQ(info.bmiHeader.biPlanes, 1);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 640u * 480);
  EXPECT_EQ(info.bmiColors[200].rgbRed, 200);
  EXPECT_EQ(info.bmiColors[200].rgbReserved, 0);
}

namespace {
// Lit cells of the default bar (50 cells every 12 pixels from x 10, y 410).
int LitCells(const QImage& img) {
  int lit = 0;
  // Samples 4 pixels inside the cell, where the outline, which is green in any state, does not
  // count as lit.
  for (int i = 0; i < 50; ++i) lit += Px(img, 14 + 12 * i, 415) == kGreen;
  return lit;
}
}  // namespace

TEST_F(OverlayTest, FocusBarFollowsTheRunningPeak) {
  const int w = 640, h = 480;
  ov.SelectOverlayPattern(opTEN);
  ov.SetOverlayBytesPerPixel(3);
  ov.SetOverlayPlacement(320, 240, w, h);
  const BITMAPINFO info = Header24(w, h);
  auto sharp = Frame(w, h, 0, true);
  // A softer copy: the same picture at a quarter of its contrast.
  auto soft = sharp;
  // The values fall between 100 and 163, so nothing wraps. A quarter of the contrast gives a
  // sixteenth of the variance, about 6 %.
  for (auto& b : soft) b = std::uint8_t(100 + b / 4);
  auto flat = Frame(w, h, 77);
  // The steps build on each other, because the peak survives from one to the next. The second step
  // works only after the first has set a high peak.
  struct { tagFocusKind kind; const std::vector<std::uint8_t>* frame; bool reset; int lit; int maxLit; } steps[] = {
      {fkVariant, &sharp, false, 50, 50},  // first reading: 100 %
      {fkVariant, &soft, false, 0, 10},    // a sixteenth of the variance
      {fkVariant, &soft, true, 50, 50},    // after a reset the next reading is 100 %
      {fkVariant, &flat, true, 0, 0},      // a zero reading with a zero peak: 0 %
      {fkSobel, &sharp, false, 50, 50},
      {fkMax, &sharp, false, 0, 0},        // no bar at all
  };
  for (const auto& st : steps) {
    // Selecting the same kind again keeps its peak: the soft frame would otherwise count as a
    // first reading and light the whole bar.
    ov.SelectFocusKind(st.kind);
    if (st.reset) ov.ResetFocusPeaks();
    const QImage out = ComposeFrameWithOverlay(&info, st.frame->data());
    const int lit = LitCells(out);
    EXPECT_GE(lit, st.lit) << int(st.kind);
    EXPECT_LE(lit, st.maxLit) << int(st.kind);
    if (st.kind == fkMax) {
      // This is the corner of the first cell's outline, which is green whenever a bar is drawn,
      // even at 0 %.
      EXPECT_NE(Px(out, 10, 410), kGreen);
    }
  }
  // Without frame bits (a frozen picture) the bar shows 50 %: 14 cells.
  ov.SelectFocusKind(fkVariant);
  HBITMAP still = NewDib(w, -h, 24);
  const QImage frozen = ComposeFrozenFrame(still);
  // The handle is deleted before the picture is examined, so the composed image must not depend on
  // it.
  DeleteObject(still);
  ASSERT_EQ(frozen.size(), QSize(w, h));
  EXPECT_EQ(LitCells(frozen), 14);
  EXPECT_EQ(Px(frozen, 320, 5), kRed);
  EXPECT_TRUE(ComposeFrozenFrame(nullptr).isNull());
  EXPECT_TRUE(ComposeFrameWithOverlay(&info, nullptr).isNull());

  // The bar rectangle is kept inside the picture (bar height 12 drawn last).
  EXPECT_EQ(ov.SetFocusBarRect(2, 470, 1000, 20), 20);
  const auto s = ov.Snapshot();
  EXPECT_EQ(s.FocusBarLeft, 2);
  EXPECT_EQ(s.FocusBarTop, 468);
  EXPECT_EQ(s.FocusBarWidth, 638);
  EXPECT_EQ(s.FocusBarHeight, 20);
}

TEST(OverlayHelpers, TransparentBitmapLeavesTheKeyColour) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(0xFF102030u);
  TCanvas canvas(&image);
  TBitmap b;
  b.SetHandle(NewDib(4, -4, 24));
  b.Canvas()->Brush->Color = clFuchsia;
  b.Canvas()->FillRect(Rect(0, 0, 4, 4));
  b.Canvas()->SetPixel(1, 2, clLime);
  // The picture is 4 wide and placed at x 18 of 20, so its right half is cut off. Its green pixel
  // (1, 2) lands at (19, 12), the last column.
  DrawTransparentBitmap(canvas.Handle(), b.Handle(), 18, 10, clFuchsia);
  EXPECT_EQ(Px(image, 19, 12), kGreen);
  EXPECT_EQ(Px(image, 18, 10), 0x102030u);
  // Without a bitmap the call must simply return; there is no result to check.
  DrawTransparentBitmap(canvas.Handle(), nullptr, 0, 0, clFuchsia);
}

namespace {
bool RedNear(const QImage& img, int x, int y) {
  // Looks one pixel around the point, because slanted lines and circles are rounded to whole
  // pixels. The point must lie at least one pixel inside the picture.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Px(img, x + dx, y + dy) == kRed) return true;
  return false;
}
}  // namespace

TEST_F(OverlayTest, PatternsOnPixels) {
  const int w = 640, h = 480;
  const auto frame = Frame(w, h, 128);
  const BITMAPINFO info = Header24(w, h);
  // The cross styles: the longest red run along the long vertical line.
  struct { int pattern, longestRun; } styles[] = {{opTEN, 200}, {opTENDOT, 3}, {opTENMIX, 9}};
  for (const auto& c : styles) {
    ov.Reset();
    ov.SelectOverlayPattern(c.pattern);
    ov.SetOverlayBytesPerPixel(3);
    ov.SetOverlayPlacement(320, 240, w, h);
    const QImage out = ComposeFrameWithOverlay(&info, frame.data());
    int run = 0, longest = 0;
    for (int y = 0; y < 200; ++y) {
      run = Px(out, 320, y) == kRed ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, c.longestRun) << c.pattern;
  }
  // Rectangles: the largest one's edges 50 px from the centre.
  ov.Reset();
  ov.SelectOverlayPattern(opRECTANGLE);
  ov.SetOverlayPlacement(320, 240, w, h);
  QImage out = ComposeFrameWithOverlay(&info, frame.data());
  EXPECT_EQ(Px(out, 270, 210), kRed);
  // The left edge is at 320 - 50 = 270, but the right one is at 369, since the right bound itself
  // is not drawn.
  EXPECT_EQ(Px(out, 369, 210), kRed);
  EXPECT_EQ(Px(out, 290, 210), 0x808080u);
  // The rotated cross at 45 degrees, and its copies shifted by the radii.
  ov.Reset();
  ov.SelectOverlayPattern(opCROSS);
  ov.SetOverlayPlacement(320, 240, w, h);
  ov.SetOverlayCircles(50, 1);
  ov.SetOverlayCross(45);
  out = ComposeFrameWithOverlay(&info, frame.data());
  EXPECT_TRUE(RedNear(out, 350, 270));          // through the centre
  // The shifted cross has its centre at (270, 290), and this point is 10 further along both axes.
  // The point tested next is 40 right and 20 down from the middle, off both diagonals and short of
  // the shifted ones.
  EXPECT_TRUE(RedNear(out, 280, 300));          // shifted by (-50, +50)
  EXPECT_FALSE(RedNear(out, 360, 260));         // between the lines
  // The TEK card's pattern: circle, rectangle, cross and the hint lines at
  // the left, until a pattern is selected again.
  const auto hintPixels = [](const QImage& img) {
    int n = 0;
    for (int y = 215; y < 280; ++y)
      for (int x = 0; x < 250; ++x)
        if (Px(img, x, y) != 0x808080u && Px(img, x, y) != kRed) ++n;
    return n;
  };
  ov.Reset();
  ov.SelectOverlayPattern(opCIRCLE);
  ov.SetOverlayPlacement(320, 240, w, h);
  ov.SelectTekPattern();
  // The pattern number stays what it was, so it does not tell that this drawing is active.
  EXPECT_EQ(ov.OverlayPattern(), opCIRCLE);
  out = ComposeFrameWithOverlay(&info, frame.data());
  EXPECT_EQ(Px(out, 270, 210), kRed);            // the rectangle
  EXPECT_TRUE(RedNear(out, 355, 205));           // the circle, 50 px out at 45 degrees
  EXPECT_EQ(Px(out, 320, 100), kRed);            // the cross
  EXPECT_GT(hintPixels(out), 100);
  ov.SelectOverlayPattern(opCIRCLE);
  out = ComposeFrameWithOverlay(&info, frame.data());
  EXPECT_EQ(hintPixels(out), 0);
  EXPECT_NE(Px(out, 270, 210), kRed);
}

namespace {
// An overlay file of the given fields over the default record.
std::vector<std::uint8_t> OverlayFile(void (*edit)(TOverlayFileRecord&)) {
  TOverlayFileRecord r;
  // A record within its bounds, so that a refusal comes from what the edit changes. The edits are
  // passed as plain function pointers, so they cannot capture anything.
  r.Pattern = opCROSS, r.PenWidth = 1, r.CentX = 320, r.CentY = 240, r.CircleCount = 2;
  r.SensityLen = 3, r.SensityGray = 30, r.SensityCount = 2;
  edit(r);
  const auto b = WriteOverlayFileRecord(r);
  return {b.begin(), b.end()};
}
void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& b) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// Every pattern drawn over a frame: nothing may leave the picture's ints.
void DrawEveryPattern(TLiveOverlay& ov, int w, int h) {
  const auto frame = Frame(w, h, 90, true);
  const BITMAPINFO info = Header24(w, h);
  for (int p : {opTEN, opRECTANGLE, opCIRCLE, opCROSS}) {
    ov.SelectOverlayPattern(p);
    // The cross is drawn with one focus measure and the other patterns with the second, so both
    // read the frame with the settings under test.
    ov.SelectFocusKind(p == opCROSS ? fkSobel : fkVariant);
    EXPECT_FALSE(ComposeFrameWithOverlay(&info, frame.data()).isNull());
  }
}
}  // namespace

TEST_F(OverlayTest, FilesWithValuesOutsideTheirBoundsAreRefusedAndChangeNothing) {
  struct {
    const char* what;
    void (*edit)(TOverlayFileRecord&);
    const char* reason;
  } cases[] = {
      {"wide pen and long sensitivity", [](TOverlayFileRecord& r) { r.PenWidth = 1698892341; r.SensityLen = 1376399413; },
       "pen width of 1698892341"},
      {"longest sensitivity", [](TOverlayFileRecord& r) { r.SensityLen = 2147483647; }, "sensitivity length"},
      {"negative pen", [](TOverlayFileRecord& r) { r.PenWidth = -1; }, "pen width"},
      {"centre far out", [](TOverlayFileRecord& r) { r.CentX = -2147483647 - 1; }, "centre x"},
      {"centre y just out", [](TOverlayFileRecord& r) { r.CentY = OverlayMaxSide + 1; }, "centre y"},
      {"grey above a byte", [](TOverlayFileRecord& r) { r.SensityGray = 256; }, "sensitivity grey"},
      {"more points than there are", [](TOverlayFileRecord& r) { r.SensityCount = 10; }, "sensitivity count"},
  };
  ov.SetOverlayPlacement(100, 120, 640, 480);
  ov.SetOverlayPens(2, psSolid, 0x00FF00);
  ov.SelectOverlayPattern(opCIRCLE);
  const std::string name = (dir / "bad.dat").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = OverlayFile(c.edit);
    TOverlayFileRecord r;
    std::string error;
    // The record reader names the field at fault. The file loader below adds the file's name to
    // that reason, so both are looked for there. In the first case two fields are wrong and the
    // pen width is the one reported.
    EXPECT_FALSE(ReadOverlayFileRecord(bytes.data(), bytes.size(), r, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    const auto before = ov.Snapshot();
    WriteBytes(name, bytes);
    // Cleared so that the reader's message cannot pass for the loader's.
    error.clear();
    EXPECT_FALSE(ov.LoadOverlayFile(name, &error));
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    const auto after = ov.Snapshot();
    EXPECT_EQ(after.PenWidth, before.PenWidth);
    EXPECT_EQ(after.SensityLen, before.SensityLen);
    EXPECT_EQ(after.CentX, before.CentX);
    EXPECT_EQ(after.CentY, before.CentY);
    EXPECT_EQ(after.Pattern, before.Pattern);
    EXPECT_EQ(after.SensityByteOffsets, before.SensityByteOffsets);
  }
  // The bounds themselves are taken, and draw.
  const auto edge = OverlayFile([](TOverlayFileRecord& r) {
    // One above the largest side was refused for the centre, while the side itself is taken, with
    // either sign.
    r.PenWidth = OverlayMaxSide, r.SensityLen = OverlayMaxSide, r.CentX = -OverlayMaxSide;
    r.CentY = OverlayMaxSide, r.SensityGray = 255, r.SensityCount = SensityPointCount;
  });
  WriteBytes(name, edge);
  ASSERT_TRUE(ov.LoadOverlayFile(name));
  EXPECT_EQ(ov.Snapshot().PenWidth, OverlayMaxSide);
  // The placement was made for 640 by 480 and this frame is 64 by 48, so the drawing meets lengths
  // and a centre far outside the picture.
  DrawEveryPattern(ov, 64, 48);
}

TEST_F(OverlayTest, HugeAnglesAreReducedToTheSameDirection) {
  // 1e308 degrees: finite, but a * pi is not; reduced it is an angle of
  // fmod(1e308, 360) and the cross is that angle's.
  const std::string name = (dir / "angle.dat").string();
  WriteBytes(name, OverlayFile([](TOverlayFileRecord& r) { r.Angle = 1e308; }));
  ov.SetOverlayPlacement(320, 240, 640, 480);
  ASSERT_TRUE(ov.LoadOverlayFile(name));
  const double reduced = std::fmod(1e308, 360.0);
  const auto fromFile = ov.Snapshot();
  EXPECT_EQ(fromFile.Angle, reduced);
  ov.SetOverlayCross(reduced);
  EXPECT_EQ(ov.Snapshot().RotatedCross, fromFile.RotatedCross);
  // A line reaches at most the frame width of 640 from the centre at 320, so no coordinate passes
  // 960; the 1 allows for rounding.
  for (int v : fromFile.RotatedCross) EXPECT_LE(std::abs(v), 320 + 640 + 1);
  // From the settings and from the setter alike; 370 degrees is 10.
  TIniFile ini((dir / "a.ini").string());
  ini.WriteFloat("Video", "SensityAngle", -1e308);
  ov.LoadOverlayIni(ini);
  // fmod keeps the sign, so a negative angle stays negative, between -360 and 0.
  EXPECT_EQ(ov.Snapshot().Angle, std::fmod(-1e308, 360.0));
  ov.SetOverlayCross(370);
  const auto ten = ov.Snapshot().RotatedCross;
  ov.SetOverlayCross(10);
  EXPECT_EQ(ov.Snapshot().RotatedCross, ten);
  EXPECT_EQ(ov.OverlayAngle(), 10);
  DrawEveryPattern(ov, 640, 480);
}

TEST_F(OverlayTest, SettingsAndSettersBringValuesWithinTheirBounds) {
  // The settings section: each value out of its bounds is taken at the
  // nearest bound, as the circle count is.
  TIniFile ini((dir / "b.ini").string());
  ini.WriteInteger("Video", "PenWidth", 1698892341);
  ini.WriteInteger("Video", "SensityLen", 2147483647);
  ini.WriteInteger("Video", "CentX", -2147483647);
  ini.WriteInteger("Video", "CentY", 2147483647);
  ini.WriteInteger("Video", "RectX", 2147483647);
  ini.WriteInteger("Video", "RectY", -5);
  ini.WriteInteger("Video", "SensityGray", 1000);
  ini.WriteInteger("Video", "SensityNo", -3);
  ini.WriteInteger("Video", "BytePerPixel", 1000000);
  // Three circles, so that the ratios 0 to 2 set below are in use.
  ini.WriteInteger("Video", "nCir", 3);
  ini.WriteFloat("Video", "CirRate 0", 1e300);
  ini.WriteFloat("Video", "CirRate 1", -2);
  ini.WriteString("Video", "CirRate 2", "nan");
  // The frame size has to be known before the load, because the middle that replaces the two
  // centres is taken from it.
  ov.SetOverlayPlacement(320, 240, 640, 480);
  ov.LoadOverlayIni(ini);
  auto s = ov.Snapshot();
  EXPECT_EQ(s.PenWidth, OverlayMaxSide);
  EXPECT_EQ(s.SensityLen, OverlayMaxSide);
  EXPECT_EQ(s.RectX, OverlayMaxSide);
  EXPECT_EQ(s.RectY, 0);
  EXPECT_EQ(s.SensityGray, 255);
  EXPECT_EQ(s.SensityCount, 0);
  // A pixel has 1 to 4 bytes: the huge value ends at 4, and the setter further down brings -1 to
  // 1.
  EXPECT_EQ(s.BytesPerPixel, 4);
  EXPECT_EQ(s.CircleRatio[0], OverlayMaxRatio);
  EXPECT_EQ(s.CircleRatio[1], 0.0);
  EXPECT_EQ(s.CircleRatio[2], 0.8);  // "nan" keeps the ratio in force
  EXPECT_EQ(s.ScaledOffsets[1], TPoint(OverlayMaxSide, 0));
  // Out-of-frame centres go to the middle of the frame.
  EXPECT_EQ(s.CentX, 320);
  EXPECT_EQ(s.CentY, 240);
  DrawEveryPattern(ov, 640, 480);

  // The setters hold the same bounds; a ratio outside them is refused.
  ov.Reset();
  ov.SetOverlayPens(2147483647, psSolid, 0);
  ov.SetOverlaySensity(-7, 2147483647);
  ov.SetOverlayRect(2147483647, 2147483647, 30);
  ov.SetSensityCount(99);
  ov.SetOverlayBytesPerPixel(-1);
  // An ini value this large was taken as the highest ratio; here it is refused and ratio 0 keeps
  // its default of 1.0.
  EXPECT_FALSE(ov.SetCircleRatio(0, 1e300));
  EXPECT_FALSE(ov.SetCircleRatio(0, std::nan("")));
  EXPECT_FALSE(ov.SetCircleRatio(0, -0.5));
  EXPECT_TRUE(ov.SetCircleRatio(29, OverlayMaxRatio));
  ov.SetOverlayPlacement(2147483647, -2147483647, 640, 480);
  s = ov.Snapshot();
  EXPECT_EQ(s.PenWidth, OverlayMaxSide);
  // The pens that do the drawing are brought in step with the clamped width, not with the value
  // passed in.
  EXPECT_EQ(s.Pens[0].Width, OverlayMaxSide);
  EXPECT_EQ(s.SensityGray, 0);
  EXPECT_EQ(s.SensityLen, OverlayMaxSide);
  EXPECT_EQ(s.RectX, OverlayMaxSide);
  EXPECT_EQ(s.SensityCount, SensityPointCount);
  EXPECT_EQ(s.BytesPerPixel, 1);
  EXPECT_EQ(s.CircleRatio[0], 1.0);
  EXPECT_EQ(s.CircleRatio[29], OverlayMaxRatio);
  DrawEveryPattern(ov, 640, 480);
}
