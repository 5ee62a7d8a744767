#pragma once
// The live overlay: everything drawn over the live picture (image-overlay
// layer, measuring pattern, blinking cross while the picture changes, focus
// bar) and its settings (binary overlay file, INI section "Video").
//
// One overlay serves the one live video of the program (LiveOverlay()). The
// capture thread draws, the main thread changes settings. The settings sit
// behind a mutex that is held only to copy or change them: every frame takes
// one snapshot and draws from it, so a frame never mixes old and new values,
// and no lock is held while drawing or while a file is read or written. The
// layer has a lock of its own; drawing skips the layer while it is rebuilt.
#include <array>
#include <functional>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <QImage>

#include "platform/vcl/canvas.h"
#include "platform/win32/dib.h"

class TIniFile;

enum tagOverlayPattern : std::uint8_t {
  opNO, opTEN, opTENDOT, opTENMIX, opRECTANGLE, opCIRCLE, opCROSS,
};
enum tagFocusKind : std::uint8_t { fkNone, fkVariant, fkSobel, fkMax };

constexpr int OverlayCircleMax = 30;   // entries of the circle-ratio table
constexpr int FocusGridMax = 100;
constexpr int FocusSampleCount = 256;
constexpr int FocusSobelCount = 40;
constexpr int SensityPointCount = 9;
constexpr std::size_t OverlayFileSize = 57;
// The bounds of the settings, so that no per-frame sum or product of them
// leaves int: every length, width and centre coordinate within the largest
// frame side, circle ratios within 0..OverlayMaxRatio, angles reduced to
// (-360, 360). Files outside them are refused; INI values and setters are
// brought within them.
constexpr int OverlayMaxSide = 16384;
constexpr double OverlayMaxRatio = 100.0;

// What the pattern callback draws.
// TekHints: the TEK card's own pattern (circles, rectangles, the cross and
// three lines of mouse hints), chosen by that card when it opens.
enum class TPatternShape : std::uint8_t { None, Cross, Rectangles, Circles, RotatedRects, TekHints };

struct TOverlaySettings {
  int Pattern = opNO;
  int PenWidth = 1;
  int PenStyle = psSolid;
  TColor PenColor = 0x0000FF;
  int CentX = 0, CentY = 0;
  int CircleCount = 3;
  int RectX = 50, RectY = 50;
  std::array<double, OverlayCircleMax> CircleRatio{1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};
  int BlinkCounter = 0;
  int SensityLen = 3;
  int SensityGray = 30;
  int ImageWidth = 0, ImageHeight = 0;
  bool UpSideDown = false;
  int SensityCount = 2;
  int BytesPerPixel = 4;
  double Angle = 0.0;
  std::array<int, 8> RotatedCross{};  // x1, y1, x2, y2 of two lines
  std::array<bool, SensityPointCount> SensityMask{false, true, true, true, true,
                                                  true, true, true, true};
  std::array<TPoint, 10> UnitOffsets{TPoint(0, 0), {1, 0}, {1, -1}, {0, -1}, {-1, -1},
                                     {-1, 0},      {-1, 1}, {0, 1},  {1, 1},  {0, 0}};
  std::array<TPoint, 10> ScaledOffsets{};
  std::array<int, SensityPointCount> SensityByteOffsets{};
  tagFocusKind FocusKind = fkNone;
  tagFocusKind FocusDrawn = fkNone;  // the bar drawn, chosen by SelectFocusKind
  int FocusBarWidth = 600, FocusBarLeft = 10, FocusBarTop = 410, FocusBarHeight = 30;
  int FocusGridNo = 50;
  double VarianceMax = -1.0, SobelMax = -1.0;
  std::array<TPoint, FocusSampleCount> FocusOffsets{};
  std::array<int, FocusSampleCount> FocusByteOffsets{};
  TPatternShape Shape = TPatternShape::None;
  // The four pattern pens: normal, inverted, styled normal, styled inverted.
  std::array<TPen, 4> Pens{};
};

// The fields of the 57-byte overlay settings file.
struct TOverlayFileRecord {
  std::int32_t Pattern = 0, PenWidth = 0, PenStyle = 0, PenColor = 0, CentX = 0, CentY = 0,
               CircleCount = 0, SensityLen = 0, SensityGray = 0, SensityCount = 0;
  std::array<bool, SensityPointCount> Mask{};
  double Angle = 0.0;
};
// Reads the record from a buffer; false (record untouched, reason in *error)
// for a buffer shorter than the file, a damaged angle or a value outside
// its bounds (pen width and sensitivity length 0..OverlayMaxSide, centre
// within +-OverlayMaxSide, sensitivity grey 0..255, count 0..9).
bool ReadOverlayFileRecord(const std::uint8_t* data, std::size_t size, TOverlayFileRecord& out,
                           std::string* error = nullptr);
std::array<std::uint8_t, OverlayFileSize> WriteOverlayFileRecord(const TOverlayFileRecord& r);

// A frame handed to the pattern: bits (or none), width, height (negative for
// rows stored bottom-up) and the number of bytes the bits hold, which bounds
// every read of the change detector and the focus measures.
struct TOverlayFrame {
  const std::uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  std::size_t Bytes = 0;
};

class TLiveOverlay {
 public:
  TLiveOverlay();
  // Back to the settings of program start (tests).
  void Reset(unsigned seed = 1);

  // A consistent copy of the settings.
  TOverlaySettings Snapshot() const;

  // Settings.
  void SelectOverlayPattern(int pattern);
  // The TEK card's pattern, until the next SelectOverlayPattern; the
  // pattern number stays.
  void SelectTekPattern();
  int OverlayPattern() const;
  void SetOverlayPens(int width, int style, TColor color);
  void SetOverlayPlacement(int x, int y, int width, int height);
  void RefreshOverlayPlacement();
  void UpdateOverlayPlacement(int x, int y, int width, int height);
  void SetOverlayRect(int x, int y, int count);
  void SetOverlayCircles(int radius, int count) { SetOverlayRect(radius, radius, count); }
  void SetOverlayCircleCount(int n);
  void SetOverlaySensity(int gray, int length);
  // How many checked points must change to count as a change, and which
  // points are checked (index 0 .. SensityPointCount - 1).
  void SetSensityCount(int count);
  void SetSensityMask(int index, bool checked);
  void SetOverlayBytesPerPixel(int n);
  void SetOverlayCross(double degrees);
  double OverlayAngle() const;
  bool SetCircleRatio(int index, double ratio);
  void SelectFocusKind(int kind);
  void ResetFocusPeaks();
  int SetFocusBarRect(int left, int top, int width, int height);

  // Per-frame work on one snapshot.
  bool DetectImageChange(const TOverlaySettings& s, const TOverlayFrame& f) const;
  static double FocusVariance(const TOverlaySettings& s, const TOverlayFrame& f);
  static double FocusSobel(const TOverlaySettings& s, const TOverlayFrame& f);
  // Draws the selected pattern (with focus bar and blinking cross) on dc for
  // the frame; nothing without a pattern.
  void DrawPattern(HDC dc, const TOverlayFrame& frame);
  bool HasPattern() const;
  // The focus bar for a percentage (exposed for the bar's own tests).
  static void DrawFocusBar(HDC dc, TOverlaySettings& s, int percent);

  // Image-overlay layer.
  void CreateOverlayLayer(int width, int height);
  void ClearOverlayLayer();
  bool SetVideoMaskBitmap(HBITMAP bitmap);
  void DrawOverlayLayer(HDC dc);
  void FreeOverlayLayer();
  TSize OverlayLayerSize() const;

  // Files.
  bool SaveOverlayFile(const std::string& name);
  // False for a file that cannot be read or is refused (reason in *error);
  // the settings then stay as they were.
  bool LoadOverlayFile(const std::string& name, std::string* error = nullptr);
  void SaveOverlayIni(TIniFile& ini);
  void LoadOverlayIni(const TIniFile& ini);

 private:
  void PlacementLocked(int x, int y, int w, int h);
  void CrossLocked(double degrees);
  void RebuildPensLocked();
  void ScaleOffsetsLocked();
  void RebuildMasksLocked();
  int FocusPercent(const TOverlaySettings& s, const TOverlayFrame& f);
  void DrawCross(HDC dc, TOverlaySettings& s, const TOverlayFrame& f);

  mutable std::mutex FSettingsLock;
  TOverlaySettings FSettings;
  std::mt19937 FRandom;

  mutable std::mutex FLayerLock;
  QImage FLayer;                 // colour layer, white = transparent
  QImage FLayerCopy;             // the layer with its transparent parts black
  // Opaque runs of the layer per row: x0, x1 pairs (mask A's zeros).
  std::vector<std::vector<std::pair<int, int>>> FLayerRuns;
};

// The overlay of the program's live video.
TLiveOverlay& LiveOverlay();

// A pattern callback: draws the live overlay's pattern on dc for the frame.
// Devices call it from their capture threads.
void DrawOverlayPattern(HDC dc, const TOverlayFrame& frame);

// Composes a frame with the overlay (layer, then pattern) into a new 32-bit
// top-down picture of the frame's size; the frame is given by its bitmap
// header and bits (8, 24 or 32 bits, either row order). A null picture for
// null bits or an unsupported header.
// 'reuse', when given, is drawn into and returned instead of a new picture
// if it has the size and format and no one else holds it (no allocation
// per frame).
QImage ComposeFrameWithOverlay(const BITMAPINFO* header, const void* bits, QImage* reuse = nullptr);
// The same for a frozen picture: the layer and the pattern without frame
// bits, at the bitmap's size. A null picture when the bitmap has no size.
QImage ComposeFrozenFrame(HBITMAP bitmap);

// Draws the bitmap at (x, y) of dc, leaving the pixels of the transparent
// colour (0x00BBGGRR) unchanged.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, TColor transparent);

// A 40-byte bitmap header with a 256-entry grey palette (1064 bytes).
std::vector<std::uint8_t> MakeBitmapInfo(int width, int height, int bitCount);
