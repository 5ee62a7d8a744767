/*
 * Draws cross, shapes, focus bar and image layer over live or frozen pictures, and keeps, saves
 * and loads their settings. Setters change FSettings under FSettingsLock and recompute what
 * depends on it, such as pens, byte offsets and the rotated cross, so drawing works from finished
 * numbers. Compose paints the picture, then the layer, then calls DrawPattern, which fits the
 * placement to the frame, takes a snapshot and measures change and focus on the raw frame bytes.
 * Methods ending in Locked expect FSettingsLock to be held, except RebuildMasksLocked, which
 * expects FLayerLock.
 */
#include "video/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/session/session.h"
#include "platform/gdi/gdi.h"
#include "platform/ini/inifile.h"
#include "platform/raster/raster.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/fileio.h"
#include "platform/vcl/graphics.h"
#include "video/yuv422.h"

namespace {
// Entry k is the sum 1 + 2 + ... + k, so each step is one larger than the last. DrawFocusBar
// interpolates between entries and divides by the final 55.
constexpr std::array<int, 11> kFocusBarScale{0, 1, 3, 6, 10, 15, 21, 28, 36, 45, 55};
constexpr const char* kVideo = "Video";

int ClampCircles(int n) { return std::clamp(n, 1, OverlayCircleMax); }
int ClampGrid(int n) { return std::clamp(n, 1, FocusGridMax); }
int ClampSize(int n) { return std::clamp(n, 0, OverlayMaxSide); }
// Unlike a size, a centre may be negative here; PlacementLocked moves it into the picture once the
// picture's size is known.
int ClampCentre(int n) { return std::clamp(n, -OverlayMaxSide, OverlayMaxSide); }
int ClampGrey(int n) { return std::clamp(n, 0, 255); }
int ClampCount(int n) { return std::clamp(n, 0, SensityPointCount); }
int ClampBytesPerPixel(int n) { return std::clamp(n, 1, 4); }
bool RatioInRange(double r) { return std::isfinite(r) && r >= 0 && r <= OverlayMaxRatio; }
// The same direction of the cross, small enough for the sine and cosine of
// its radians to be finite (a * pi overflows near 1e308).
double ReduceAngle(double a) { return std::fmod(a, 360.0); }

// The byte offset of pixel (px, py) of a w x h frame, 0 outside it.
int ByteOffset(int px, int py, int w, int h, int bpp, bool upSideDown) {
  if (px < 0 || px >= w || py < 0 || py >= h) return 0;
  // In an upside-down frame the top row is stored last. For 640 x 480 at 3 bytes, pixel (10, 2) is
  // at (10 + 2 * 640) * 3 = 3,870 normally and at (10 + 477 * 640) * 3 = 915,870 upside down.
  const long long row = upSideDown ? (h - 1 - py) : py;
  const long long off = (px + row * w) * bpp;
  // The product is formed in 64 bits so it cannot wrap; an offset too large for an int is treated
  // like a point outside the frame.
  return off > INT32_MAX ? 0 : int(off);
}

// The integer mean of the three bytes of a pixel; false when the pixel does
// not lie within the frame's bytes.
bool Grey(const TOverlayFrame& f, int offset, int& grey) {
  if (offset < 0 || std::size_t(offset) + 3 > f.Bytes) return false;
  const std::uint8_t* p = f.Bits + offset;
  grey = (p[0] + p[1] + p[2]) / 3;
  return true;
}

void GetLE(const std::uint8_t* p, std::int32_t& v) {
  // Building the value from single bytes makes the file independent of the machine's byte order.
  // The shifts are done unsigned, since a top byte of 0x80 or more would not fit a signed int.
  v = std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24);
}
void PutLE(std::uint8_t* p, std::int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

// Draws with the pattern's pens and a transparent background, leaving the
// canvas's own pen and brush as they were.
class TCanvasState {
 public:
  explicit TCanvasState(TCanvas* c) : FCanvas(c), FPen(*c->Pen), FBrush(*c->Brush) {}
  // The destructor writes through the stored pointer, so the canvas must outlive this object. It
  // also restores pen and brush on an early return.
  ~TCanvasState() {
    *FCanvas->Pen = FPen;
    *FCanvas->Brush = FBrush;
  }

 private:
  TCanvas* FCanvas;
  TPen FPen;
  TBrush FBrush;
};

void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}
}  // namespace

// ---- the overlay file ----

bool ReadOverlayFileRecord(const std::uint8_t* data, std::size_t size, TOverlayFileRecord& out,
                           std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Longer data is accepted and the excess ignored. Values are collected in a local record, so
  // 'out' changes only when the checks below have passed.
  if (!data || size < OverlayFileSize) return fail("overlay settings file is truncated");
  TOverlayFileRecord r;
  std::int32_t* ints[] = {&r.Pattern,     &r.PenWidth,   &r.PenStyle,    &r.PenColor,
                          &r.CentX,       &r.CentY,      &r.CircleCount, &r.SensityLen,
                          &r.SensityGray, &r.SensityCount};
  // Ten 32-bit numbers fill bytes 0 to 39, the mask flags start at 40 and the angle's eight bytes
  // at 49. WriteOverlayFileRecord uses the same offsets, so both must change together.
  for (int i = 0; i < 10; ++i) GetLE(data + 4 * i, *ints[i]);
  for (int i = 0; i < SensityPointCount; ++i) r.Mask[i] = data[40 + i] != 0;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t(data[49 + i]) << (8 * i);
  std::memcpy(&r.Angle, &bits, 8);
  // An infinite or NaN angle would spread through sine and cosine into coordinates that cannot be
  // converted to int.
  if (!std::isfinite(r.Angle)) return fail("overlay settings file holds no valid angle");
  struct {
    std::int32_t value;
    int lo, hi;
    const char* name;
  } bounds[] = {
      {r.PenWidth, 0, OverlayMaxSide, "pen width"},
      {r.CentX, -OverlayMaxSide, OverlayMaxSide, "centre x"},
      {r.CentY, -OverlayMaxSide, OverlayMaxSide, "centre y"},
      {r.SensityLen, 0, OverlayMaxSide, "sensitivity length"},
      {r.SensityGray, 0, 255, "sensitivity grey"},
      {r.SensityCount, 0, SensityPointCount, "sensitivity count"},
  };
  // Pattern, pen style and circle count are not checked here: SelectOverlayPattern reports an
  // unknown pattern, RebuildPensLocked draws an unknown style solid, and LoadOverlayFile clamps
  // the count.
  for (const auto& b : bounds)
    if (b.value < b.lo || b.value > b.hi) {
      if (error)
        *error = "overlay settings file holds a " + std::string(b.name) + " of " +
                 std::to_string(b.value) + ", outside " + std::to_string(b.lo) + ".." +
                 std::to_string(b.hi);
      return false;
    }
  out = r;
  return true;
}

std::array<std::uint8_t, OverlayFileSize> WriteOverlayFileRecord(const TOverlayFileRecord& r) {
  std::array<std::uint8_t, OverlayFileSize> b{};
  const std::int32_t ints[] = {r.Pattern,    r.PenWidth,   r.PenStyle,    r.PenColor,
                               r.CentX,      r.CentY,      r.CircleCount, r.SensityLen,
                               r.SensityGray, r.SensityCount};
  for (int i = 0; i < 10; ++i) PutLE(b.data() + 4 * i, ints[i]);
  for (int i = 0; i < SensityPointCount; ++i) b[40 + i] = r.Mask[i] ? 1 : 0;
  std::uint64_t bits;
  // The double's bits are copied into an integer so the shifts can write them in a fixed byte
  // order, lowest first.
  std::memcpy(&bits, &r.Angle, 8);
  for (int i = 0; i < 8; ++i) b[49 + i] = std::uint8_t(bits >> (8 * i));
  return b;
}

// ---- settings ----

TLiveOverlay::TLiveOverlay() { Reset(); }

void TLiveOverlay::Reset(unsigned seed) {
  {
    std::lock_guard lock(FSettingsLock);
    FSettings = TOverlaySettings{};
    // The same seed gives the same starting focus points; the offsets below lie between -50 and
    // 49.
    FRandom.seed(seed);
    ScaleOffsetsLocked();
    // Even pens get the normal colour and odd pens its complement, as in RebuildPensLocked:
    // 0x0000FF inverted within 24 bits is 0xFFFF00.
    FSettings.Pens[0].Color = FSettings.Pens[2].Color = 0x0000FF;
    FSettings.Pens[1].Color = FSettings.Pens[3].Color = 0xFFFF00;
    for (auto& o : FSettings.FocusOffsets) {
      o.x = int(FRandom() % 100) - 50;
      o.y = int(FRandom() % 100) - 50;
    }
    CrossLocked(0.0);
  }
  // Called after the settings lock is released, so the settings and layer locks are not held
  // together here.
  FreeOverlayLayer();
}

TOverlaySettings TLiveOverlay::Snapshot() const {
  std::lock_guard lock(FSettingsLock);
  // Returns a copy, so the caller can draw or write files without holding the lock.
  return FSettings;
}

// Pens 0 and 1 are solid and draw the short inner cross; 2 and 3 carry the chosen style for the
// long lines and the shapes. The odd ones have the inverted colour that signals a change in the
// picture.
void TLiveOverlay::RebuildPensLocked() {
  TOverlaySettings& s = FSettings;
  const TColor normal = s.PenColor & 0xFFFFFF, inverted = ~s.PenColor & 0xFFFFFF;
  const TPenStyle style = (s.PenStyle >= psSolid && s.PenStyle <= psInsideFrame)
                              ? TPenStyle(s.PenStyle) : psSolid;
  const TColor colors[4] = {normal, inverted, normal, inverted};
  for (int i = 0; i < 4; ++i) {
    s.Pens[i] = TPen{};
    s.Pens[i].Color = colors[i];
    s.Pens[i].Width = s.PenWidth;
    s.Pens[i].Style = i < 2 ? psSolid : style;
  }
}

void TLiveOverlay::ScaleOffsetsLocked() {
  // A unit offset of (1, -1) at length 40 becomes (40, -40). The byte offsets made from these stay
  // outdated until PlacementLocked runs.
  for (int i = 0; i < 10; ++i)
    FSettings.ScaledOffsets[i] = TPoint(FSettings.UnitOffsets[i].x * FSettings.SensityLen,
                                        FSettings.UnitOffsets[i].y * FSettings.SensityLen);
}

void TLiveOverlay::SelectOverlayPattern(int pattern) {
  bool bad = false;
  {
    std::lock_guard lock(FSettingsLock);
    // The number is stored even when it is unknown; only the shape then keeps its earlier value.
    FSettings.Pattern = pattern;
    switch (pattern) {
      case opNO: FSettings.Shape = TPatternShape::None; break;
      case opTEN: case opTENDOT: case opTENMIX: {
        static constexpr TPenStyle styles[] = {psSolid, psDot, psDashDot};
        // Indexing by the difference requires the three cross patterns to have consecutive values
        // in this order. The pattern also replaces the stored pen style.
        FSettings.PenStyle = styles[pattern - opTEN];
        RebuildPensLocked();
        FSettings.Shape = TPatternShape::Cross;
        break;
      }
      case opRECTANGLE: FSettings.Shape = TPatternShape::Rectangles; break;
      case opCIRCLE: FSettings.Shape = TPatternShape::Circles; break;
      case opCROSS: FSettings.Shape = TPatternShape::RotatedRects; break;
      default: bad = true;
    }
  }
  // The message is shown with the lock released. A modal box lasts until it is answered, and
  // drawing would wait for the lock all that time.
  if (bad) MessageBox(nullptr, "Pattern no error !", "", MB_OK);
}

void TLiveOverlay::SelectTekPattern() {
  std::lock_guard lock(FSettingsLock);
  // Pattern is left alone, so saving still writes the pattern chosen last.
  FSettings.Shape = TPatternShape::TekHints;
}

int TLiveOverlay::OverlayPattern() const {
  std::lock_guard lock(FSettingsLock);
  return FSettings.Pattern;
}

bool TLiveOverlay::HasPattern() const {
  std::lock_guard lock(FSettingsLock);
  return FSettings.Shape != TPatternShape::None;
}

void TLiveOverlay::SetOverlayPens(int width, int style, TColor color) {
  std::lock_guard lock(FSettingsLock);
  FSettings.PenWidth = ClampSize(width);
  FSettings.PenStyle = style;
  FSettings.PenColor = color;
  RebuildPensLocked();
}

// Stores centre and frame size and recomputes the positions that depend on them. Without a frame
// size it changes nothing, so callers may run it before the first frame.
void TLiveOverlay::PlacementLocked(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  TOverlaySettings& s = FSettings;
  // A centre within 10 pixels of an edge jumps to the middle: at width 640, x values of 10 or 630
  // become 320, while 11 and 629 stay.
  if (x >= w - 10 || x <= 10) x = w / 2;
  if (y >= h - 10 || y <= 10) y = h / 2;
  s.CentX = x;
  s.CentY = y;
  s.ImageWidth = w;
  s.ImageHeight = h;
  for (int i = 0; i < SensityPointCount; ++i)
    s.SensityByteOffsets[i] = ByteOffset(x + s.ScaledOffsets[i].x, y + s.ScaledOffsets[i].y, w, h,
                                         s.BytesPerPixel, s.UpSideDown);
  // Focus points are scattered over the RectX x RectY area around the centre: with RectX 200 the x
  // offsets run from -100 to 99. Where half a side is under 10, that side counts as 50, giving -25
  // to 24.
  int hx = s.RectX / 2, wx = s.RectX, hy = s.RectY / 2, wy = s.RectY;
  if (hx < 10) hx = 25, wx = 50;
  if (hy < 10) hy = 25, wy = 50;
  auto random = [&](int n) { return n <= 0 ? 0 : int(FRandom() % unsigned(n)); };
  for (int i = 0; i < FocusSampleCount; ++i) {
    TPoint& o = s.FocusOffsets[i];
    o.x = random(wx) - hx;
    o.y = random(wy) - hy;
    s.FocusByteOffsets[i] = ByteOffset(x + o.x, y + o.y, w, h, s.BytesPerPixel, s.UpSideDown);
  }
  // Comes last because the cross is computed from the centre and size stored above.
  CrossLocked(s.Angle);
}

void TLiveOverlay::SetOverlayPlacement(int x, int y, int w, int h) {
  std::lock_guard lock(FSettingsLock);
  PlacementLocked(ClampCentre(x), ClampCentre(y), w, h);
}

void TLiveOverlay::RefreshOverlayPlacement() {
  std::lock_guard lock(FSettingsLock);
  PlacementLocked(FSettings.CentX, FSettings.CentY, FSettings.ImageWidth, FSettings.ImageHeight);
}

// A negative height announces a frame stored bottom row first, as ComposeFrameWithOverlay passes
// it for a DIB with positive height.
void TLiveOverlay::UpdateOverlayPlacement(int x, int y, int w, int h) {
  if (h == 0 || w <= 0) return;
  std::lock_guard lock(FSettingsLock);
  TOverlaySettings& s = FSettings;
  // DrawPattern hands the stored centre back for each frame, so this normally finds nothing new.
  // Without the early return the focus points would be scattered anew per frame and their measures
  // would jump.
  const bool same = x == s.CentX && y == s.CentY && w == s.ImageWidth && std::abs(h) == s.ImageHeight;
  if (h < 0) {
    if (s.UpSideDown && same) return;
    s.UpSideDown = true;
  } else if (s.UpSideDown) {
    // A change of direction goes on to the placement even at the same size, because the byte
    // offsets count rows from the other end.
    s.UpSideDown = false;
  } else if (same) {
    return;
  }
  PlacementLocked(ClampCentre(x), ClampCentre(y), w, std::abs(h));
}

void TLiveOverlay::SetOverlayRect(int x, int y, int count) {
  std::lock_guard lock(FSettingsLock);
  FSettings.RectX = ClampSize(x);
  FSettings.RectY = ClampSize(y);
  FSettings.CircleCount = ClampCircles(count);
  // The focus points are spread over this rectangle, so they must be placed again.
  PlacementLocked(FSettings.CentX, FSettings.CentY, FSettings.ImageWidth, FSettings.ImageHeight);
}

void TLiveOverlay::SetOverlayCircleCount(int n) {
  std::lock_guard lock(FSettingsLock);
  FSettings.CircleCount = ClampCircles(n);
}

void TLiveOverlay::SetOverlaySensity(int gray, int length) {
  std::lock_guard lock(FSettingsLock);
  FSettings.SensityGray = ClampGrey(gray);
  length = ClampSize(length);
  if (length != FSettings.SensityLen) {
    // The scaled offsets have to be renewed before PlacementLocked turns them into byte offsets.
    FSettings.SensityLen = length;
    ScaleOffsetsLocked();
  }
  PlacementLocked(FSettings.CentX, FSettings.CentY, FSettings.ImageWidth, FSettings.ImageHeight);
}

void TLiveOverlay::SetOverlayBytesPerPixel(int n) {
  std::lock_guard lock(FSettingsLock);
  FSettings.BytesPerPixel = ClampBytesPerPixel(n);
  // Byte offsets are multiples of the pixel size, so a new one makes the old offsets point at
  // wrong pixels.
  PlacementLocked(FSettings.CentX, FSettings.CentY, FSettings.ImageWidth, FSettings.ImageHeight);
}

void TLiveOverlay::CrossLocked(double a) {
  if (!std::isfinite(a)) return;
  // The remainder keeps its sign: 370 becomes 10 and -450 becomes -90.
  a = ReduceAngle(a);
  TOverlaySettings& s = FSettings;
  s.Angle = a;
  const int cx = s.CentX, cy = s.CentY;
  auto& r = s.RotatedCross;
  if (std::fabs(a) >= 0.001) {
    const double c = a * std::numbers::pi / 180, sn = std::sin(c), k = std::cos(c);
    // Each line runs this far to both sides of the centre, so its ends may lie outside the
    // picture.
    const double L = std::max(s.ImageWidth, s.ImageHeight);
    // Two lines are stored as x1, y1, x2, y2. With centre (320, 240) in 640 x 480, an angle of 90
    // puts the first from (319, -400) to (320, 880); the half pixels widen it before truncation.
    r = {int(cx - L * k - 0.5), int(cy - L * sn - 0.5), int(cx + L * k + 0.5), int(cy + L * sn + 0.5),
         int(cx - L * sn - 0.5), int(cy + L * k + 0.5), int(cx + L * sn + 0.5), int(cy - L * k - 0.5)};
  } else {
    // Tiny angles become exactly 0, which DrawCross tests to leave out the tilted lines. The
    // upright cross is still stored because the RotatedRects shape draws from it.
    s.Angle = 0.0;
    r = {0, cy, s.ImageWidth, cy, cx, 0, cx, s.ImageHeight};
  }
}

void TLiveOverlay::SetOverlayCross(double degrees) {
  std::lock_guard lock(FSettingsLock);
  CrossLocked(degrees);
}

double TLiveOverlay::OverlayAngle() const {
  std::lock_guard lock(FSettingsLock);
  return FSettings.Angle;
}

void TLiveOverlay::SetSensityCount(int count) {
  std::lock_guard lock(FSettingsLock);
  FSettings.SensityCount = ClampCount(count);
}

void TLiveOverlay::SetSensityMask(int index, bool checked) {
  if (index < 0 || index >= SensityPointCount) return;
  std::lock_guard lock(FSettingsLock);
  FSettings.SensityMask[index] = checked;
}

bool TLiveOverlay::SetCircleRatio(int index, double ratio) {
  // A ratio out of range is refused and the old one kept, whereas LoadOverlayIni clamps it.
  if (index < 0 || index >= OverlayCircleMax || !RatioInRange(ratio)) return false;
  std::lock_guard lock(FSettingsLock);
  FSettings.CircleRatio[index] = ratio;
  return true;
}

void TLiveOverlay::SelectFocusKind(int kind) {
  std::lock_guard lock(FSettingsLock);
  // FocusKind is the stored choice and FocusDrawn the one the drawing follows; this call sets
  // both.
  FSettings.FocusKind = tagFocusKind(std::clamp(kind, 0, int(fkMax)));
  FSettings.FocusDrawn = FSettings.FocusKind;
}

void TLiveOverlay::ResetFocusPeaks() {
  std::lock_guard lock(FSettingsLock);
  // Starting below zero lets the next measure become the new peak, even one of 0.
  FSettings.VarianceMax = FSettings.SobelMax = -1.0;
}

int TLiveOverlay::SetFocusBarRect(int left, int top, int width, int height) {
  std::lock_guard lock(FSettingsLock);
  TOverlaySettings& s = FSettings;
  left = ClampCentre(left), top = ClampCentre(top), width = ClampSize(width), height = ClampSize(height);
  if (left < s.ImageWidth) s.FocusBarLeft = left;
  s.FocusBarTop = std::min(top, s.ImageHeight - s.FocusBarHeight);
  // The bar may not pass the right edge: from left 600 in a 640 wide picture, a width of 200 is
  // cut to 40.
  s.FocusBarWidth = std::min(width, s.ImageWidth - s.FocusBarLeft);
  s.FocusBarHeight = height;
  return height;
}

// ---- per-frame measures ----

bool TLiveOverlay::DetectImageChange(const TOverlaySettings& s, const TOverlayFrame& f) const {
  if (!f.Bits) return false;
  int reference;
  // The first sample point is the reference for the others. If it cannot be read, no change is
  // reported.
  if (!Grey(f, s.SensityByteOffsets[0], reference)) return false;
  int changed = 0;
  for (int i = 0; i < SensityPointCount; ++i) {
    int grey;
    if (!s.SensityMask[i] || !Grey(f, s.SensityByteOffsets[i], grey)) continue;
    // With a reference of 100 and a threshold of 20, a grey of 121 counts and 120 does not. A
    // required count of 0 acts like 1, because it is compared only after a point has counted.
    if (std::abs(grey - reference) > s.SensityGray && ++changed >= s.SensityCount) return true;
  }
  return false;
}

// Takes the variance of the sample points for each colour byte and averages the three. Sharp
// pictures have stronger local contrast and so tend to score higher.
double TLiveOverlay::FocusVariance(const TOverlaySettings& s, const TOverlayFrame& f) {
  if (!f.Bits || f.Bytes < 3) return 0;
  double sum[3] = {}, sq[3] = {};
  for (int off : s.FocusByteOffsets) {
    // A point outside the frame, or outside its bytes, reads the first pixel.
    if (off < 0 || std::size_t(off) + 3 > f.Bytes) off = 0;
    for (int c = 0; c < 3; ++c) {
      const double v = f.Bits[off + c];
      sum[c] += v;
      sq[c] += v * v;
    }
  }
  double var = 0;
  for (int c = 0; c < 3; ++c) {
    const double mean = sum[c] / FocusSampleCount;
    // This is the mean of the squares minus the square of the mean: samples split evenly between
    // 100 and 120 give 100. Rounding can push an even area slightly below zero, hence the floor.
    var += std::max(0.0, sq[c] / FocusSampleCount - mean * mean);
  }
  return var / 3;
}

double TLiveOverlay::FocusSobel(const TOverlaySettings& s, const TOverlayFrame& f) {
  if (!f.Bits || s.FocusByteOffsets[FocusSampleCount - 1] == 0) return 0;
  // One pixel is bpp bytes away and one row r bytes, so neighbours are reached by adding or
  // subtracting these.
  const long long bpp = s.BytesPerPixel, r = (long long)(s.ImageWidth) * bpp;
  const long long lastRow = (long long)(s.ImageHeight - 1) * r;
  double total = 0;
  for (int i = 0; i < FocusSobelCount; ++i) {
    const long long off = s.FocusByteOffsets[i];
    // Points in the first two rows or the last row, and any whose
    // neighbourhood would leave the frame's bytes, count 0.
    if (off < 2 * r || off >= lastRow) continue;
    if (off - r - bpp < 0 || std::size_t(off + r + bpp + 3) > f.Bytes) continue;
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t* p = f.Bits + off + c;
      auto at = [&](long long d) { return double(p[d]); };
      // Right column minus left, weighted 1-2-1; gy does the same for the row above minus the row
      // below. A vertical edge from 0 to 100 gives gx 400, gy 0 and a magnitude of 400.
      const double gx = 2 * (at(bpp) - at(-bpp)) + (at(bpp - r) - at(-r - bpp)) + (at(r + bpp) - at(r - bpp));
      const double gy = 2 * (at(-r) - at(r)) + (at(-r - bpp) - at(r - bpp)) + (at(bpp - r) - at(r + bpp));
      const double g2 = gx * gx + gy * gy;
      total += g2 > 0.00001 ? std::sqrt(g2) : g2;
    }
  }
  // A third averages the colour bytes. The remaining factor cancels in FocusPercent, which divides
  // by a peak measured the same way.
  return total * (1.0 / 3) * 0.025;
}

// Rates the focus against the best value since the peaks were reset: 30 with a peak of 40 gives
// 75. A frame without bytes, as for a frozen picture, gives 50 and leaves the peaks alone.
int TLiveOverlay::FocusPercent(const TOverlaySettings& s, const TOverlayFrame& f) {
  if (!f.Bits) return 50;
  const bool sobel = s.FocusDrawn == fkSobel;
  const double v = sobel ? FocusSobel(s, f) : FocusVariance(s, f);
  double peak;
  {
    std::lock_guard lock(FSettingsLock);
    // The peak is kept in FSettings and not in the snapshot 's', which is gone after this frame.
    double& m = sobel ? FSettings.SobelMax : FSettings.VarianceMax;
    m = std::max(v, m);
    peak = m;
  }
  // Avoids dividing by zero when nothing but an even picture has been measured.
  if (!(peak > 0)) return 0;
  return int(v / peak * 100);
}

void TLiveOverlay::DrawFocusBar(HDC dc, TOverlaySettings& s, int p) {
  TCanvas* c = dc->Canvas;
  c->Pen->Color = 0x00FF00;
  c->Pen->Width = 1;
  c->Pen->Style = psSolid;
  c->Pen->Mode = pmCopy;
  c->Brush->Color = 0x00FF00;
  const int grid = ClampGrid(s.FocusGridNo);
  // A cell is 2d wide and its box 1.5d, which leaves a gap. A 200 pixel bar with 10 cells has d =
  // 10: boxes 15 wide and 20 high, 20 apart.
  const int d = int(s.FocusBarWidth / (grid * 2.0));
  s.FocusBarHeight = 2 * d;
  if (p > 0 && p < 100) {
    // The curve compresses low values so that the last steps towards the peak show more. For 50, k
    // is 5 and the scale gives 15, so 15 * 100 / 55 = 27 and 3 of 10 boxes light up; 0 and 100
    // stay as they are.
    const int k = p / 10;
    p = int(((p * 0.1 - k) * (k + 1) + kFocusBarScale[k]) * 100 / 55);
  }
  const int lit = int(p / (100.0 / grid) + 0.5);
  for (int i = 0; i < grid; ++i) {
    const int left = s.FocusBarLeft + 2 * d * i;
    const int right = int(left + 1.5 * d);
    c->Brush->Style = i < lit ? bsSolid : bsClear;
    c->Rectangle(left, s.FocusBarTop, right, s.FocusBarTop + 2 * d);
  }
}

// ---- drawing ----

void TLiveOverlay::DrawCross(HDC dc, TOverlaySettings& s, const TOverlayFrame& f) {
  TCanvas* c = dc->Canvas;
  if (s.FocusDrawn == fkVariant || s.FocusDrawn == fkSobel) {
    const int percent = FocusPercent(s, f);
    DrawFocusBar(dc, s, percent);
    // Drawing derives the bar's height from its width; it is stored back because 's' is a copy and
    // SetFocusBarRect needs the value.
    std::lock_guard lock(FSettingsLock);
    FSettings.FocusBarHeight = s.FocusBarHeight;
  }
  const bool changed = DetectImageChange(s, f);
  int pen = 0;
  {
    std::lock_guard lock(FSettingsLock);
    if (changed) {
      // The first changed frame finds the counter at 0, uses inverted pen 1 and leaves it at 1;
      // the second uses pen 0. The cross blinks while changes go on, and one unchanged frame
      // resets it.
      pen = FSettings.BlinkCounter % 2 ? 0 : 1;
      ++FSettings.BlinkCounter;
    } else {
      FSettings.BlinkCounter = 0;
    }
    // The long lines below choose their pen from this new count, so they invert on the same frames
    // as the short cross.
    s.BlinkCounter = FSettings.BlinkCounter;
  }
  c->Brush->Style = bsClear;
  const int cx = s.CentX, cy = s.CentY, L = s.SensityLen;
  *c->Pen = s.Pens[pen];
  // The short cross reaches SensityLen from the centre, the distance by which the sample offsets
  // are scaled.
  Line(c, cx - L, cy, cx + L, cy);
  Line(c, cx, cy - L, cx, cy + L);
  *c->Pen = s.Pens[s.BlinkCounter % 2 ? 3 : 2];
  Line(c, cx, 0, cx, s.ImageHeight);
  Line(c, 0, cy, s.ImageWidth, cy);
  if (s.Angle != 0) {
    const auto& r = s.RotatedCross;
    Line(c, r[0], r[1], r[2], r[3]);
    Line(c, r[4], r[5], r[6], r[7]);
  }
}

void TLiveOverlay::DrawPattern(HDC dc, const TOverlayFrame& f) {
  if (!dc || !dc->Canvas) return;
  int cx, cy;
  {
    std::lock_guard lock(FSettingsLock);
    // With no shape selected nothing is drawn, the focus bar included.
    if (FSettings.Shape == TPatternShape::None) return;
    cx = FSettings.CentX;
    cy = FSettings.CentY;
  }
  // Must come before the snapshot, so that the byte offsets in it fit this frame's size and row
  // order.
  UpdateOverlayPlacement(cx, cy, f.Width, f.Height);
  TOverlaySettings s = Snapshot();
  TCanvas* c = dc->Canvas;
  TCanvasState keep(c);
  const int n = ClampCircles(s.CircleCount);
  // The snapshot's counter comes from the previous frame, as DrawCross runs later. The shapes
  // therefore stay inverted during a run of changes instead of blinking with the cross.
  if (s.Shape != TPatternShape::Cross) {
    *c->Pen = s.Pens[s.BlinkCounter != 0 ? 3 : 2];
    c->Brush->Style = bsClear;
  }
  for (int i = 0; s.Shape != TPatternShape::Cross && i < n; ++i) {
    // RectX and RectY act as half sizes: RectX 100 at ratio 0.5 gives a shape reaching 50 pixels
    // to both sides of the centre.
    const int rx = int(s.RectX * s.CircleRatio[i]), ry = int(s.RectY * s.CircleRatio[i]);
    const int cx0 = s.CentX, cy0 = s.CentY;
    switch (s.Shape) {
      case TPatternShape::Circles: c->Ellipse(cx0 - rx, cy0 - ry, cx0 + rx, cy0 + ry); break;
      case TPatternShape::Rectangles: c->Rectangle(cx0 - rx, cy0 - ry, cx0 + rx, cy0 + ry); break;
      case TPatternShape::RotatedRects: {
        const auto& r = s.RotatedCross;
        // Shifting the tilted cross towards four corners gives parallel line pairs that enclose a
        // rotated rectangle.
        const int shifts[4][2] = {{-rx, -ry}, {rx, ry}, {-rx, ry}, {rx, -ry}};
        for (const auto& d : shifts)
          for (int l = 0; l < 2; ++l)
            Line(c, r[4 * l] + d[0], r[4 * l + 1] + d[1], r[4 * l + 2] + d[0], r[4 * l + 3] + d[1]);
        break;
      }
      case TPatternShape::TekHints:
        c->Ellipse(cx0 - rx, cy0 - ry, cx0 + rx, cy0 + ry);
        c->Rectangle(cx0 - rx, cy0 - ry, cx0 + rx, cy0 + ry);
        break;
      default: break;
    }
  }
  DrawCross(dc, s, f);
  if (s.Shape == TPatternShape::TekHints) {
    c->Brush->Style = bsClear;
    c->TextOut(0, s.CentY - 20, "滑鼠左鍵按著再移動滑鼠可移動十字");
    c->TextOut(0, s.CentY, "滑鼠右鍵按著再移動滑鼠可移動外框大小");
    c->TextOut(0, s.CentY + 20, "滑鼠右鍵按一下加粗一點");
  }
}

// ---- image-overlay layer ----

void TLiveOverlay::CreateOverlayLayer(int width, int height) {
  // Called before the lock is taken, because it locks the same non-recursive mutex. A size that is
  // not positive therefore just removes the layer.
  FreeOverlayLayer();
  if (width <= 0 || height <= 0) return;
  std::lock_guard lock(FLayerLock);
  FLayer = QImage(width, height, QImage::Format_RGB32);
  // White stands for transparent, so a new layer shows nothing and its rows start without runs.
  FLayer.fill(0xFFFFFFFFu);
  FLayerRuns.assign(std::size_t(height), {});
}

void TLiveOverlay::ClearOverlayLayer() {
  std::lock_guard lock(FLayerLock);
  if (FLayer.isNull()) return;
  FLayer.fill(0xFFFFFFFFu);
  RebuildMasksLocked();
}

void TLiveOverlay::RebuildMasksLocked() {
  // Records per row the stretches that are not white as start and end, the end excluded: white,
  // red, red, white gives (1, 3). Drawing then skips the transparent parts, so this must follow
  // changes to the pixels.
  FLayerRuns.assign(std::size_t(FLayer.height()), {});
  for (int y = 0; y < FLayer.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(FLayer.constScanLine(y));
    auto& runs = FLayerRuns[std::size_t(y)];
    for (int x = 0; x < FLayer.width();) {
      // The top byte of a Format_RGB32 pixel holds no colour, so it is masked out of the
      // comparison.
      if ((row[x] & 0xFFFFFF) == 0xFFFFFF) { ++x; continue; }
      const int x0 = x;
      while (x < FLayer.width() && (row[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
      runs.emplace_back(x0, x);
    }
  }
}

bool TLiveOverlay::SetVideoMaskBitmap(HBITMAP bitmap) {
  if (!bitmap) return false;
  std::lock_guard lock(FLayerLock);
  if (FLayer.isNull()) return false;
  const QImage source = bitmap->Image().convertToFormat(QImage::Format_RGB32);
  // Only the common top-left part is copied; beyond a smaller bitmap the layer keeps its earlier
  // pixels.
  const int w = std::min(source.width(), FLayer.width());
  const int h = std::min(source.height(), FLayer.height());
  for (int y = 0; y < h; ++y)
    std::memcpy(FLayer.scanLine(y), source.constScanLine(y), std::size_t(w) * 4);
  RebuildMasksLocked();
  return true;
}

void TLiveOverlay::DrawOverlayLayer(HDC dc) {
  if (!dc || !dc->Canvas) return;
  // If another thread is changing the layer, this frame goes without it instead of stalling the
  // video.
  std::unique_lock lock(FLayerLock, std::try_to_lock);
  if (!lock.owns_lock() || FLayer.isNull()) return;
  const TRasterView v = dc->Canvas->Target();
  if (!v.Valid()) return;
  const int h = std::min(v.Height, FLayer.height());
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(FLayer.constScanLine(y));
    std::uint8_t* dst = v.Row(y);
    for (auto [x0, x1] : FLayerRuns[std::size_t(y)]) {
      // The runs were made for the layer's width, which may exceed the target's. A run starting
      // beyond the edge then draws nothing.
      x1 = std::min(x1, v.Width);
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t rgb = src[x] & 0xFFFFFF;  // 0x00RRGGBB
        if (v.BitCount == 32) {
          reinterpret_cast<std::uint32_t*>(dst)[x] = rgb | std::uint32_t(v.Byte3) << 24;
        } else if (v.BitCount == 24) {
          // 24-bit rows store blue, green and red in this order, the low byte of the pixel first.
          dst[3 * x] = std::uint8_t(rgb);
          dst[3 * x + 1] = std::uint8_t(rgb >> 8);
          dst[3 * x + 2] = std::uint8_t(rgb >> 16);
        } else {
          dst[x] = std::uint8_t(MapColor(v, RGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8),
                                                std::uint8_t(rgb))));
        }
      }
    }
  }
}

void TLiveOverlay::FreeOverlayLayer() {
  std::lock_guard lock(FLayerLock);
  FLayer = QImage();
  FLayerRuns.clear();
}

TSize TLiveOverlay::OverlayLayerSize() const {
  std::lock_guard lock(FLayerLock);
  return {FLayer.width(), FLayer.height()};
}

// ---- files ----

bool TLiveOverlay::SaveOverlayFile(const std::string& name) {
  TOverlayFileRecord r;
  {
    std::lock_guard lock(FSettingsLock);
    const TOverlaySettings& s = FSettings;
    // The values are assigned by position, so they must keep the order of the record's fields.
    // Rectangle size and circle ratios are not part of this file; only the ini holds them.
    r = {s.Pattern, s.PenWidth, s.PenStyle, std::int32_t(s.PenColor), s.CentX, s.CentY,
         s.CircleCount, s.SensityLen, s.SensityGray, s.SensityCount, s.SensityMask, s.Angle};
  }
  const auto bytes = WriteOverlayFileRecord(r);
  try {
    WriteFileReplacing(name, bytes.data(), bytes.size());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool TLiveOverlay::LoadOverlayFile(const std::string& name, std::string* error) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(name, 1 << 16);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  TOverlayFileRecord r;
  std::string why;
  // The file is checked in full before the settings are touched, so a bad one leaves the overlay
  // as it was.
  if (!ReadOverlayFileRecord(bytes.data(), bytes.size(), r, &why)) {
    if (error) *error = name + ": " + why;
    return false;
  }
  {
    std::lock_guard lock(FSettingsLock);
    TOverlaySettings& s = FSettings;
    s.PenWidth = r.PenWidth;
    s.PenStyle = r.PenStyle;
    s.PenColor = TColor(r.PenColor);
    s.CentX = r.CentX;
    s.CentY = r.CentY;
    s.CircleCount = ClampCircles(r.CircleCount);
    s.SensityGray = r.SensityGray;
    s.SensityCount = r.SensityCount;
    s.SensityMask = r.Mask;
    if (r.SensityLen != s.SensityLen) {
      s.SensityLen = r.SensityLen;
      ScaleOffsetsLocked();
    }
    s.Angle = r.Angle;
    RebuildPensLocked();
    PlacementLocked(s.CentX, s.CentY, s.ImageWidth, s.ImageHeight);
    // PlacementLocked returns early while no frame size is known, and the cross would then keep
    // its old angle's lines.
    CrossLocked(s.Angle);
  }
  // This takes the lock itself and so must run after the block above. For the cross patterns it
  // also replaces the pen style just loaded.
  SelectOverlayPattern(r.Pattern);
  return true;
}

void TLiveOverlay::SaveOverlayIni(TIniFile& ini) {
  const TOverlaySettings s = Snapshot();
  ini.WriteInteger(kVideo, "FocusGridNo", s.FocusGridNo);
  ini.WriteInteger(kVideo, "FocusKind", s.FocusKind);
  ini.WriteInteger(kVideo, "StyleofPattern", s.Pattern);
  ini.WriteInteger(kVideo, "PenWidth", s.PenWidth);
  ini.WriteInteger(kVideo, "PenStyle", s.PenStyle);
  ini.WriteInteger(kVideo, "PenColor", int(s.PenColor));
  ini.WriteInteger(kVideo, "CentX", s.CentX);
  ini.WriteInteger(kVideo, "CentY", s.CentY);
  ini.WriteInteger(kVideo, "RectX", s.RectX);
  ini.WriteInteger(kVideo, "RectY", s.RectY);
  ini.WriteInteger(kVideo, "nCir", s.CircleCount);
  ini.WriteInteger(kVideo, "SensityLen", s.SensityLen);
  ini.WriteInteger(kVideo, "SensityGray", s.SensityGray);
  ini.WriteInteger(kVideo, "SensityNo", s.SensityCount);
  ini.WriteInteger(kVideo, "BytePerPixel", s.BytesPerPixel);
  ini.WriteFloat(kVideo, "SensityAngle", s.Angle);
  ini.WriteBool(kVideo, "UpSideDown", s.UpSideDown);
  for (int i = 0; i < SensityPointCount; ++i)
    ini.WriteBool(kVideo, "SensityMask" + std::to_string(i), s.SensityMask[i]);
  // Only the ratios of circles in use are written. The blank in the key belongs to it and must
  // match LoadOverlayIni.
  for (int i = 0; i < ClampCircles(s.CircleCount); ++i)
    ini.WriteFloat(kVideo, "CirRate " + std::to_string(i), s.CircleRatio[i]);
}

void TLiveOverlay::LoadOverlayIni(const TIniFile& ini) {
  // Read into a copy first, so the lock is never held over the file.
  TOverlaySettings r = Snapshot();
  // Each value is brought within its bounds, as the circle count is.
  r.PenWidth = ClampSize(ini.ReadInteger(kVideo, "PenWidth", r.PenWidth));
  r.PenStyle = ini.ReadInteger(kVideo, "PenStyle", r.PenStyle);
  r.PenColor = TColor(ini.ReadInteger(kVideo, "PenColor", int(r.PenColor)));
  r.CentX = ClampCentre(ini.ReadInteger(kVideo, "CentX", r.CentX));
  r.CentY = ClampCentre(ini.ReadInteger(kVideo, "CentY", r.CentY));
  r.RectX = ClampSize(ini.ReadInteger(kVideo, "RectX", r.RectX));
  r.RectY = ClampSize(ini.ReadInteger(kVideo, "RectY", r.RectY));
  r.CircleCount = ClampCircles(ini.ReadInteger(kVideo, "nCir", r.CircleCount));
  r.SensityLen = ClampSize(ini.ReadInteger(kVideo, "SensityLen", r.SensityLen));
  r.SensityGray = ClampGrey(ini.ReadInteger(kVideo, "SensityGray", r.SensityGray));
  r.SensityCount = ClampCount(ini.ReadInteger(kVideo, "SensityNo", r.SensityCount));
  r.BytesPerPixel = ClampBytesPerPixel(ini.ReadInteger(kVideo, "BytePerPixel", r.BytesPerPixel));
  const double angle = ini.ReadFloat(kVideo, "SensityAngle", r.Angle);
  // A value that is not finite leaves the angle in force.
  if (std::isfinite(angle)) r.Angle = ReduceAngle(angle);
  r.UpSideDown = ini.ReadBool(kVideo, "UpSideDown", r.UpSideDown);
  for (int i = 0; i < SensityPointCount; ++i)
    r.SensityMask[i] = ini.ReadBool(kVideo, "SensityMask" + std::to_string(i), r.SensityMask[i]);
  // The count was clamped above, so the index stays within the ratio array.
  for (int i = 0; i < r.CircleCount; ++i) {
    // A ratio that is not a number keeps the one in force; others are
    // brought within 0..OverlayMaxRatio.
    const double ratio = ini.ReadFloat(kVideo, "CirRate " + std::to_string(i), r.CircleRatio[i]);
    if (!std::isnan(ratio)) r.CircleRatio[i] = std::clamp(ratio, 0.0, OverlayMaxRatio);
  }
  const int pattern = ini.ReadInteger(kVideo, "StyleofPattern", r.Pattern);
  const int grid = ClampGrid(ini.ReadInteger(kVideo, "FocusGridNo", r.FocusGridNo));
  const int kind = ini.ReadInteger(kVideo, "FocusKind", r.FocusKind);
  {
    std::lock_guard lock(FSettingsLock);
    TOverlaySettings& s = FSettings;
    // Fields are copied one by one, not as a whole, because drawing may have updated the frame
    // size, the peaks or the blink counter since the snapshot.
    s.PenWidth = r.PenWidth; s.PenStyle = r.PenStyle; s.PenColor = r.PenColor;
    s.CentX = r.CentX; s.CentY = r.CentY; s.RectX = r.RectX; s.RectY = r.RectY;
    s.CircleCount = r.CircleCount;
    s.SensityGray = r.SensityGray; s.SensityCount = r.SensityCount;
    s.BytesPerPixel = r.BytesPerPixel; s.Angle = r.Angle; s.UpSideDown = r.UpSideDown;
    s.SensityMask = r.SensityMask; s.CircleRatio = r.CircleRatio;
    if (r.SensityLen != s.SensityLen) {
      s.SensityLen = r.SensityLen;
      ScaleOffsetsLocked();
    }
    RebuildPensLocked();
    PlacementLocked(s.CentX, s.CentY, s.ImageWidth, s.ImageHeight);
    CrossLocked(s.Angle);
  }
  SelectOverlayPattern(pattern);
  // Locked only now, since SelectOverlayPattern above takes the same mutex.
  std::lock_guard lock(FSettingsLock);
  FSettings.FocusGridNo = grid;
  // The bar drawn changes only through SelectFocusKind.
  FSettings.FocusKind = tagFocusKind(std::clamp(kind, 0, int(fkMax)));
}

// ---- module functions ----

namespace {
// The variable exists only so that its initialiser registers the reset during start-up. The plus
// sign turns the lambda into a plain function pointer.
[[maybe_unused]] const bool InSession = AddLayerReset(+[] { LiveOverlay().Reset(); });
}  // namespace

TLiveOverlay& LiveOverlay() {
  // Built on first use, so it is ready even when start-up code in another source file asks for it.
  static TLiveOverlay overlay;
  return overlay;
}

void DrawOverlayPattern(HDC dc, const TOverlayFrame& frame) { LiveOverlay().DrawPattern(dc, frame); }

namespace {
// Draws the layer and the pattern over a picture that 'paint' fills.
QImage Compose(int w, int h, const std::function<void(QImage&, HDC)>& paint, const TOverlayFrame& frame,
               QImage* reuse = nullptr) {
  QImage picture;
  // An old picture is reused only with equal size and format and when no other QImage shares its
  // pixels, as painting would copy shared ones. The swap takes it out of 'reuse', leaving that
  // empty.
  if (reuse && reuse->width() == w && reuse->height() == h && reuse->format() == QImage::Format_RGB32 &&
      reuse->isDetached())
    std::swap(picture, *reuse);
  else
    picture = QImage(w, h, QImage::Format_RGB32);
  if (picture.isNull()) return {};
  TCanvas canvas(&picture);
  HDC dc = canvas.Handle();
  paint(picture, dc);
  // The pattern is drawn after the layer and so lies on top of it. Its measures read the frame's
  // bytes, so the drawing does not disturb them.
  LiveOverlay().DrawOverlayLayer(dc);
  LiveOverlay().DrawPattern(dc, frame);
  return picture;
}
}  // namespace

QImage ComposeFrameWithOverlay(const BITMAPINFO* header, const void* bits, QImage* reuse) {
  if (!header || !bits) return {};
  const BITMAPINFOHEADER& bh = header->bmiHeader;
  const int w = bh.biWidth, h = std::abs(bh.biHeight);
  if (w <= 0 || h <= 0 || (bh.biBitCount != 8 && bh.biBitCount != 24 && bh.biBitCount != 32))
    return {};
  const std::size_t stride = std::size_t(DibRowBytes(w, bh.biBitCount));
  // The sign is turned round: a DIB with height 480 is stored bottom-up and is passed as -480,
  // which UpdateOverlayPlacement takes as upside down.
  TOverlayFrame frame{static_cast<const std::uint8_t*>(bits), w, -bh.biHeight, stride * std::size_t(h)};
  return Compose(w, h, [&](QImage& picture, HDC dc) {
    // 8-bit pictures need their colour table, so they and the 32-bit ones go through
    // StretchDIBits.
    if (bh.biBitCount != 24) {
      StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bits, header, DIB_RGB_COLORS, SRCCOPY);
      return;
    }
    // The common camera case, copied row by row.
    for (int y = 0; y < h; ++y)
      Bgr24ToXrgb32(frame.Bits + stride * std::size_t(bh.biHeight < 0 ? y : h - 1 - y),
                    reinterpret_cast<std::uint32_t*>(picture.scanLine(y)), w);
  }, frame, reuse);
}

QImage ComposeFrozenFrame(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || GetObject(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight == 0)
    return {};
  const int w = info.bmWidth, h = std::abs(info.bmHeight);
  // Without frame bytes no change is detected, so the cross does not blink, and the focus peaks
  // are not altered.
  TOverlayFrame frame{nullptr, w, h, 0};
  return Compose(w, h, [&](QImage&, HDC dc) {
    TBitmap source;
    // TBitmap owns the handle it is given and frees it at the end of this scope; the copy keeps
    // the caller's bitmap alive.
    source.SetHandle(CopyDib(bitmap));
    dc->Canvas->CopyRect(Rect(0, 0, w, h), source.Canvas(), Rect(0, 0, w, h));
  }, frame);
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, TColor transparent) {
  if (!dc || !dc->Canvas || !bitmap) return;
  const TRasterView target = dc->Canvas->Target();
  const TRasterView source = bitmap->View();
  if (!target.Valid() || !source.Valid()) return;
  TRasterWriter writer(target, dc->Canvas->ClipRect());
  // The top byte is removed so that only the three colour bytes are compared with the source
  // pixels.
  const TColor key = ColorToRGB(transparent) & 0xFFFFFF;
  for (int sy = 0; sy < source.Height; ++sy)
    for (int sx = 0; sx < source.Width; ++sx) {
      const TColor c = ReadColor(source, sx, sy);
      // Colours are compared before conversion to the target's format, where different colours can
      // fall together.
      if (c != key) writer.Plot(x + sx, y + sy, MapColor(target, c));
    }
}

std::vector<std::uint8_t> MakeBitmapInfo(int width, int height, int bitCount) {
  std::vector<std::uint8_t> block(sizeof(BITMAPINFO), 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = std::uint16_t(bitCount);
  info.bmiHeader.biCompression = BI_RGB;
  // The sign of the height only gives the row order, so the size uses its absolute value: 640 x
  // 480 at 24 bits gives 921,600 bytes. 64-bit arithmetic keeps the product from overflowing on
  // the way.
  info.bmiHeader.biSizeImage = std::uint32_t(std::int64_t(width) * bitCount * std::abs(height) / 8);
  FillGreyColorTable(info.bmiColors);
  std::memcpy(block.data(), &info, sizeof info);
  return block;
}
