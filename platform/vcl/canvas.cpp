/*
 * Draws lines, shapes, text and images into a QImage by the rules of Windows GDI, down to which
 * edge pixels are left out. Thin lines and ellipse rows are computed here and plotted through a
 * TRasterWriter, while wide strokes, polygon interiors and text are first painted by QPainter into
 * a grayscale mask that the writer then stamps in one colour. Pen, brush, font, clip, pen position
 * and dash phase are shared state: MoveTo sets the position and restarts the dashes, and LineTo
 * carries both onward. The image view and the clip are fetched anew for each drawing call, and
 * without an image nothing is drawn.
 */
#include "platform/vcl/canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/vcl/graphic.h"
#include "platform/raster/raster.h"

TColor ColorToRGB(TColor color) {
  // Windows 2000 classic scheme, indexed by COLOR_ number.
  static const TColor kSystem[] = {
      RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106),   RGB(128, 128, 128),
      RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),      RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
      RGB(255, 255, 225),
  };
  if (color < 0) {
    // A negative colour carries a system colour number in its low byte: 0x80000005 selects entry
    // 5, white. Numbers from 25 up lie past the table and give black.
    const unsigned index = unsigned(color) & 0xFF;
    return index < std::size(kSystem) ? kSystem[index] : clBlack;
  }
  // Must come before the mask below, which would turn these special values into ordinary colours.
  if (color == clNone || color == clDefault) return clBlack;
  return color & 0xFFFFFF;
}

namespace {

// Rounds halves away from zero, so 3 * 1 / 2 gives 2 and -3 * 1 / 2 gives -2. The product is
// formed in double and cannot overflow int; c must not be zero.
int MulDiv(int a, int b, int c) {
  const double v = double(a) * b / c;
  return int(v < 0 ? v - 0.5 : v + 0.5);
}

// Cosmetic dash patterns: on, off, on, off ... lengths in pixels.
struct TDash {
  int Count;
  int Len[6];
  // Must equal the sum of the first Count lengths, as DashOn and ThinLine reduce the phase modulo
  // this value.
  int Total;
};
// Null means a line without gaps. ThinLine tests for it before it divides by Total.
const TDash* DashOf(TPenStyle style) {
  static const TDash kDash{2, {18, 6}, 24};
  static const TDash kDot{2, {3, 3}, 6};
  static const TDash kDashDot{4, {9, 6, 3, 6}, 24};
  static const TDash kDashDotDot{6, {9, 3, 3, 3, 3, 3}, 24};
  switch (style) {
    case psDash: return &kDash;
    case psDot: return &kDot;
    case psDashDot: return &kDashDot;
    case psDashDotDot: return &kDashDotDot;
    default: return nullptr;
  }
}

// Walks the runs until the phase falls inside one; even runs are on. For psDash, phase 20 passes
// the 18 pixel dash, leaves 2, and lands in the gap. The phase must not be negative.
bool DashOn(const TDash* d, int phase) {
  int p = phase % d->Total;
  for (int i = 0; i < d->Count; ++i) {
    if (p < d->Len[i]) return (i & 1) == 0;
    p -= d->Len[i];
  }
  return true;
}

// None is returned for a clear brush as well as a solid one, so callers have to ask BrushFills
// before they paint with the result.
THatch HatchOf(TBrushStyle s) {
  switch (s) {
    case bsHorizontal: return THatch::Horizontal;
    case bsVertical: return THatch::Vertical;
    case bsFDiagonal: return THatch::FDiagonal;
    case bsBDiagonal: return THatch::BDiagonal;
    case bsCross: return THatch::Cross;
    case bsDiagCross: return THatch::DiagCross;
    default: return THatch::None;
  }
}

// A Grayscale8 mask over the part of 'area' inside 'clip', painted by 'paint'
// in canvas coordinates. Returns false when nothing of it is visible.
template <class Paint>
bool MakeMask(const TRect& area, const TRect& clip, QImage& mask, TPoint& origin, Paint paint) {
  // The mask covers just the visible part, so a huge shape costs no more memory than the clip
  // rectangle.
  const TRect r = IntersectRect(area, clip);
  if (r.IsEmpty()) return false;
  mask = QImage(r.Width(), r.Height(), QImage::Format_Grayscale8);
  if (mask.isNull()) return false;
  // A new QImage has undefined contents; pixels that paint leaves alone must read as zero, since
  // FillMask stamps by mask value.
  mask.fill(0);
  origin = TPoint(r.Left, r.Top);
  QPainter p(&mask);
  // With smoothing off, shapes come out as plain on or off pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  // Moves canvas point (r.Left, r.Top) to the mask's corner. The same point is handed back as
  // origin for placing the mask.
  p.translate(-r.Left, -r.Top);
  paint(p);
  return true;
}

// Needs at least one point. Right and bottom are exclusive, hence the extra 1: points (2,3) and
// (5,7) with margin 1 give the rectangle 1, 2, 7, 9.
TRect BoundsOf(const TPoint* pts, int n, int margin) {
  int l = pts[0].x, r = pts[0].x, t = pts[0].y, b = pts[0].y;
  for (int i = 1; i < n; ++i) {
    l = std::min(l, pts[i].x);
    r = std::max(r, pts[i].x);
    t = std::min(t, pts[i].y);
    b = std::max(b, pts[i].y);
  }
  return TRect(l - margin, t - margin, r + 1 + margin, b + 1 + margin);
}

// Per-row horizontal extents of the ellipse filling the box l..r-1, t..b-1:
// the pixels whose centres lie inside the ellipse through the box's outer
// pixel edges; mirror-symmetric in both directions, never empty.
struct TEllipseRows {
  // 64 bits keep sums such as L + R from overflowing when coordinates lie near the int limits.
  std::int64_t L, T, R, B;
  // First column of row j, counted from the top of the box. For a 4 by 4 box at 0,0, row 0 has a
  // half width of about 1.32 around centre 1.5, so it starts at column 1 and Right gives 2; row 1
  // spans 0 to 3.
  std::int64_t Left(std::int64_t j) const {
    const std::int64_t h = B - T;
    // Lower rows reuse the result of their mirror row, which makes the symmetry exact instead of
    // subject to rounding.
    if (j > (h - 1) / 2) j = h - 1 - j;
    const double cx = double(L + R - 1) / 2.0, cy = double(T + B - 1) / 2.0;
    const double a = double(R - L) / 2.0, bb = double(h) / 2.0;
    const double dy = double(T + j) - cy;
    const double v = 1.0 - (dy / bb) * (dy / bb);
    const double half = v <= 0 ? 0.0 : a * std::sqrt(v);
    // The small allowance keeps a pixel whose centre lies exactly on the curve from being lost to
    // rounding.
    std::int64_t lx = std::int64_t(std::ceil(cx - half - 1e-9));
    lx = std::max(lx, L);
    // No pixel centre lies inside this row: take the middle column, or the middle two if the width
    // is even, so that the row is not empty.
    if (lx > L + R - 1 - lx) lx = std::int64_t(std::floor(cx));
    return lx;
  }
  std::int64_t Right(std::int64_t j) const { return L + R - 1 - Left(j); }
};

}  // namespace

// A negative FHeight is a character height and yields positive points. At 96 pixels per inch, 8
// points are stored as -11, and -11 reads back as 8.25, rounded to 8.
int TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch); }
void TFont::SetSize(int points) { FHeight = -MulDiv(points, PixelsPerInch, 72); }

QFont TFont::ToQFont() const {
  QFont f;
  // The Windows sans faces the layouts were made for are seldom installed
  // here; fontconfig would give DejaVu Sans, a good tenth wider, and texts
  // placed for them would run out of their room. Liberation Sans has Arial's
  // widths.
  const QString name = QString::fromUtf8(Name.c_str());
  if (name == "MS Sans Serif" || name == "Microsoft Sans Serif" || name == "Arial")
    f.setFamilies({name, "Liberation Sans"});
  else
    f.setFamily(name);
  // Text goes through a mask that is meant to hold only on and off pixels, so smoothing is asked
  // off at the font too.
  f.setStyleStrategy(QFont::NoAntialias);
  f.setBold(Style.Contains(fsBold));
  f.setItalic(Style.Contains(fsItalic));
  f.setUnderline(Style.Contains(fsUnderline));
  f.setStrikeOut(Style.Contains(fsStrikeOut));
  if (FHeight < 0) {
    f.setPixelSize(-FHeight);
  } else if (FHeight > 0) {
    // A cell height: scale the character height to give that cell.
    f.setPixelSize(FHeight);
    // The cell is measured at a trial size and the size scaled by the ratio. For a height of 16
    // whose trial cell is 19, 16 * 16 / 19 gives 13 pixels. At least 1 is kept because Qt rejects
    // a pixel size of zero.
    const int cell = QFontMetrics(f).height();
    if (cell > 0) f.setPixelSize(std::max(1, int(std::lround(double(FHeight) * FHeight / cell))));
  } else {
    f.setPixelSize(11);
  }
  return f;
}

// The device context points back at this canvas, so that pointer is good only while the object
// stays at its address.
TCanvas::TCanvas(QImage* image) : FImage(image) { FDC.Canvas = this; }

TCanvas::~TCanvas() = default;

TRasterView TCanvas::Target() { return FImage ? ViewOfImage(*FImage) : TRasterView{}; }

// The clip is cut to the image on each request. A rectangle set larger than the image, or before
// its size changed, therefore cannot let drawing run outside the pixels.
TRect TCanvas::ClipRect() {
  const TRasterView v = Target();
  const TRect all = v.Valid() ? TRect(0, 0, v.Width, v.Height) : TRect();
  return FHasClip ? IntersectRect(FClip, all) : all;
}

void TCanvas::SetClipRect(const TRect& r) {
  FHasClip = true;
  FClip = r;
}

void TCanvas::ResetClipRect() { FHasClip = false; }

// The table is indexed by the pen mode, so its order has to follow that enumeration. A mode past
// the end draws as a plain copy.
int TCanvas::Rop2() const {
  static const int kRop[] = {R2_BLACK,       R2_WHITE,      R2_NOP,       R2_NOT,
                             R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                             R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,  R2_NOTMERGEPEN,
                             R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,    R2_NOTXORPEN};
  return FPen.Mode < std::size(kRop) ? kRop[FPen.Mode] : R2_COPYPEN;
}

// Restarting the phase here, and not in LineTo, lets a dash pattern run on around the corners of a
// chain of LineTo calls.
void TCanvas::MoveTo(int x, int y) {
  FPenPos = TPoint(x, y);
  FDashPhase = 0;
}

// The position moves even with a clear pen, so later segments still start in the right place.
void TCanvas::LineTo(int x, int y) {
  if (FPen.Style != psClear) {
    if (FPen.Width <= 1) {
      ThinLine(FPenPos.x, FPenPos.y, x, y);
    } else {
      const TPoint pts[2] = {FPenPos, TPoint(x, y)};
      WideLines(pts, 2, false);
    }
  }
  FPenPos = TPoint(x, y);
}

// Plots a one-pixel line without its end point. Segments that follow each other thus hit a shared
// corner once, which matters for xor modes. It leaves the pen position to its callers.
void TCanvas::ThinLine(int x0, int y0, int x1, int y1) {
  const std::int64_t dx = std::int64_t(x1) - x0, dy = std::int64_t(y1) - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const std::int64_t n = std::max(adx, ady);
  const TDash* dash = DashOf(FPen.Style);
  const int phase = FDashPhase;
  // The phase advances by the whole length before the early returns, so an invisible segment still
  // keeps the next one in step: psDash at phase 10 after 20 pixels goes on at 6.
  FDashPhase = dash ? int((phase + n) % dash->Total) : 0;
  const TRasterView view = Target();
  // A zero length has to stop here, because minorAt divides by the major length.
  if (!view.Valid() || n == 0) return;
  const TRect clip = ClipRect();
  if (clip.IsEmpty()) return;
  TRasterWriter w(view, clip, Rop2());
  const TPixelValue pen = MapColor(view, ColorToRGB(FPen.Color));
  // With a solid brush the gaps of a dashed line are painted in the brush colour; otherwise they
  // are left as they were.
  const bool opaque = FBrush.Style == bsSolid;
  const TPixelValue bk = MapColor(view, ColorToRGB(FBrush.Color));
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const std::int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  const int majorStart = xMajor ? x0 : y0, minorStart = xMajor ? y0 : x0;
  const int majorStep = xMajor ? sx : sy, minorStep = xMajor ? sy : sx;
  // Pixel i of the walk, i = 0 .. n - 1 (the end point is left out).
  auto minorAt = [&](std::int64_t i) {
    // 128-bit: the product overflows 64 bits for lines across the int range.
    const __int128 q = (__int128(2) * minor * i + major) / (__int128(2) * major);
    return minorStart + minorStep * std::int64_t(q);
  };
  // Only the steps whose pixel can lie inside the clip rectangle: the major
  // coordinate is linear in i, the minor one monotonic.
  const int majorLo = xMajor ? clip.Left : clip.Top, majorHi = xMajor ? clip.Right : clip.Bottom;
  const int minorLo = xMajor ? clip.Top : clip.Left, minorHi = xMajor ? clip.Bottom : clip.Right;
  // Steps i0 up to but not including i1 remain to be drawn; the limits below only ever narrow this
  // range.
  std::int64_t i0 = 0, i1 = n;
  auto limit = [&](std::int64_t a, std::int64_t b) {  // steps with a <= coordinate < b
    i0 = std::max(i0, a);
    i1 = std::min(i1, b);
  };
  // Walking backwards swaps the clip edges and shifts both by one. Starting at 10 with a clip of 0
  // to 8, the range is 3 to 11, so the line runs from coordinate 7 down to 0.
  if (majorStep > 0)
    limit(std::int64_t(majorLo) - majorStart, std::int64_t(majorHi) - majorStart);
  else
    limit(std::int64_t(majorStart) - majorHi + 1, std::int64_t(majorStart) - majorLo + 1);
  if (i0 >= i1) return;
  // First step whose minor coordinate has reached the clip, and first past it.
  auto firstWhere = [&](auto pred) {
    std::int64_t lo = i0, hi = i1;
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (pred(minorAt(mid))) hi = mid; else lo = mid + 1;
    }
    return lo;
  };
  if (minorStep > 0) {
    const std::int64_t a = firstWhere([&](std::int64_t m) { return m >= minorLo; });
    const std::int64_t b = firstWhere([&](std::int64_t m) { return m >= minorHi; });
    i0 = a;
    i1 = b;
  } else {
    // With a falling minor coordinate the line enters the clip from its high edge and leaves past
    // its low edge, so the two tests change places.
    const std::int64_t a = firstWhere([&](std::int64_t m) { return m < minorHi; });
    const std::int64_t b = firstWhere([&](std::int64_t m) { return m < minorLo; });
    i0 = a;
    i1 = b;
  }
  for (std::int64_t i = i0; i < i1; ++i) {
    const int mj = majorStart + int(majorStep * i), mn = int(minorAt(i));
    const int x = xMajor ? mj : mn, y = xMajor ? mn : mj;
    // The phase counts from the true start of the line, not from the clip edge, so repainting a
    // part puts the dashes in the same places.
    if (!dash || DashOn(dash, int((phase + i) % dash->Total)))
      w.Plot(x, y, pen);
    else if (opaque)
      w.Plot(x, y, bk);
  }
}

// All segments go into one mask that is stamped once, so where they overlap the raster operation
// still applies a single time per pixel. The stroke is solid whatever the pen style.
void TCanvas::WideLines(const TPoint* pts, int count, bool closed) {
  const TRasterView view = Target();
  if (!view.Valid() || count < 2) return;
  const int width = FPen.Width;
  QImage mask;
  TPoint origin;
  // Half the width plus 2 leaves room for the round caps and for rounding at the edges.
  const bool any = MakeMask(BoundsOf(pts, count, width / 2 + 2), ClipRect(), mask, origin,
                            [&](QPainter& p) {
                              p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap,
                                            Qt::RoundJoin));
                              p.setBrush(Qt::NoBrush);
                              // Half a pixel is added to each point so that the stroke is centred
                              // on the pixel and not on its corner.
                              QPolygonF poly;
                              for (int i = 0; i < count; ++i)
                                poly << QPointF(pts[i].x + 0.5, pts[i].y + 0.5);
                              if (closed)
                                p.drawPolygon(poly);
                              else
                                p.drawPolyline(poly);
                            });
  if (!any) return;
  TRasterWriter w(view, ClipRect(), Rop2());
  w.FillMask(mask, origin.x, origin.y, MapColor(view, ColorToRGB(FPen.Color)));
}

void TCanvas::Polyline(const TPoint* points, int count) {
  if (!points || count < 2 || FPen.Style == psClear) return;
  if (FPen.Width > 1) return WideLines(points, count, false);
  const TPoint saved = FPenPos;
  // The phase is reset once before the loop, so the pattern starts fresh but flows across the
  // inner corners.
  FDashPhase = 0;
  for (int i = 1; i < count; ++i) ThinLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  FPenPos = saved;
}

void TCanvas::Polygon(const TPoint* points, int count) {
  if (!points || count < 2) return;
  const TRasterView view = Target();
  if (!view.Valid()) return;
  // The interior comes first, so the outline drawn afterwards lies on top of it.
  if (BrushFills()) {
    QImage mask;
    TPoint origin;
    if (MakeMask(BoundsOf(points, count, 1), ClipRect(), mask, origin, [&](QPainter& p) {
          p.setPen(Qt::NoPen);
          p.setBrush(Qt::white);
          QPolygon poly;
          for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
          // Odd-even filling leaves areas that the outline encloses twice, such as the centre of a
          // five-pointed star, unfilled.
          p.drawPolygon(poly, Qt::OddEvenFill);
        })) {
      TRasterWriter w(view, ClipRect(), Rop2());
      w.FillMask(mask, origin.x, origin.y, MapColor(view, ColorToRGB(FBrush.Color)),
                 HatchOf(FBrush.Style));
    }
  }
  if (FPen.Style == psClear) return;
  if (FPen.Width > 1) return WideLines(points, count, true);
  const TPoint saved = FPenPos;
  FDashPhase = 0;
  for (int i = 0; i < count; ++i) {
    const TPoint& a = points[i];
    // The modulo joins the last point to the first. As each edge omits its end, the next edge
    // supplies that corner.
    const TPoint& b = points[(i + 1) % count];
    ThinLine(a.x, a.y, b.x, b.y);
  }
  FPenPos = saved;
}

// The corners may come in any order; the larger coordinates are exclusive, so a rectangle with no
// width or no height draws nothing.
void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const int l = std::min(x1, x2), r = std::max(x1, x2);
  const int t = std::min(y1, y2), b = std::max(y1, y2);
  if (r == l || b == t) return;
  const TRasterView view = Target();
  if (!view.Valid()) return;
  TRasterWriter w(view, ClipRect(), Rop2());
  const TPixelValue brush = MapColor(view, ColorToRGB(FBrush.Color));
  const THatch hatch = HatchOf(FBrush.Style);
  // Rows are cut to the clip before the loop, so a tall rectangle costs only its visible rows.
  auto fill = [&](int fl, int ft, int fr, int fb) {
    if (!BrushFills()) return;
    for (int y = std::max(ft, w.Clip().Top); y < std::min(fb, w.Clip().Bottom); ++y)
      w.HatchSpan(fl, fr, y, brush, hatch);
  };
  if (FPen.Style == psClear) {
    // Without a pen GDI fills one pixel less to the right and below.
    fill(l, t, r - 1, b - 1);
    return;
  }
  // The interior stops short of the one-pixel frame, so a thin pen and the brush never write the
  // same pixel.
  fill(l + 1, t + 1, r - 1, b - 1);
  if (FPen.Width > 1) {
    const TPoint pts[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    return WideLines(pts, 4, true);
  }
  if (std::int64_t(r) - l < 2 || std::int64_t(b) - t < 2) {
    // A one-pixel strip: each pixel once, so that xor modes stay reversible.
    const TPixelValue pen = MapColor(view, ColorToRGB(FPen.Color));
    w.FillRect(TRect(l, t, r, b), pen);
    return;
  }
  const TPoint saved = FPenPos;
  FDashPhase = 0;
  // The sides run around the frame, each leaving out the corner at which the next one begins. A 3
  // by 3 rectangle gets four sides of 2 pixels, 8 in all, with the dashes flowing around the
  // corners.
  ThinLine(l, t, r - 1, t);
  ThinLine(r - 1, t, r - 1, b - 1);
  ThinLine(r - 1, b - 1, l, b - 1);
  ThinLine(l, b - 1, l, t);
  FPenPos = saved;
}

// The writer is made without Rop2, so the pen mode has no influence, and the whole of r is filled
// whatever the pen style.
void TCanvas::FillRect(const TRect& r) {
  const TRasterView view = Target();
  if (!view.Valid() || !BrushFills() || r.IsEmpty()) return;
  TRasterWriter w(view, ClipRect());
  const TPixelValue brush = MapColor(view, ColorToRGB(FBrush.Color));
  const THatch hatch = HatchOf(FBrush.Style);
  for (int y = std::max(r.Top, w.Clip().Top); y < std::min(r.Bottom, w.Clip().Bottom); ++y)
    w.HatchSpan(r.Left, r.Right, y, brush, hatch);
}

// Draws a one-pixel border with the brush, not the pen.
void TCanvas::FrameRect(const TRect& r) {
  const TRasterView view = Target();
  if (!view.Valid() || !BrushFills() || r.IsEmpty()) return;
  TRasterWriter w(view, ClipRect());
  const TPixelValue brush = MapColor(view, ColorToRGB(FBrush.Color));
  const THatch hatch = HatchOf(FBrush.Style);
  w.HatchSpan(r.Left, r.Right, r.Top, brush, hatch);
  // In a rectangle one row high, top and bottom are the same row and it is painted once. The test
  // inside the loop does the same for a single column.
  if (r.Bottom - 1 > r.Top) w.HatchSpan(r.Left, r.Right, r.Bottom - 1, brush, hatch);
  for (int y = std::max(r.Top + 1, w.Clip().Top); y < std::min(r.Bottom - 1, w.Clip().Bottom); ++y) {
    w.HatchSpan(r.Left, r.Left + 1, y, brush, hatch);
    if (r.Right - 1 > r.Left) w.HatchSpan(r.Right - 1, r.Right, y, brush, hatch);
  }
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  EllipseShape(x1, y1, x2, y2, true, false, 0, 0);
}

// Only the directions from the centre to the two given points count; the points need not lie on
// the ellipse. Screen y grows downwards, so it is subtracted from the centre to make angles grow
// counterclockwise, and the arc runs that way from the first point to the second.
void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const double cx = (std::min(x1, x2) + std::max(x1, x2) - 1) / 2.0;
  const double cy = (std::min(y1, y2) + std::max(y1, y2) - 1) / 2.0;
  const double a0 = std::atan2(cy - y3, x3 - cx);
  const double a1 = std::atan2(cy - y4, x4 - cx);
  EllipseShape(x1, y1, x2, y2, false, true, a0, a1);
}

// Common worker for Ellipse and Arc. A wide pen goes through a Qt mask; other cases are built row
// by row from TEllipseRows.
void TCanvas::EllipseShape(int x1, int y1, int x2, int y2, bool fill, bool arc, double a0,
                           double a1) {
  int l = std::min(x1, x2), r = std::max(x1, x2);
  int t = std::min(y1, y2), b = std::max(y1, y2);
  const bool pen = FPen.Style != psClear;
  // As in Rectangle, a shape without a pen is one pixel smaller to the right and below.
  if (!pen && !arc) {
    --r;
    --b;
  }
  if (r <= l || b <= t) return;
  if (!pen && arc) return;
  const TRasterView view = Target();
  if (!view.Valid()) return;
  const TRect clip = ClipRect();
  TRasterWriter w(view, clip, Rop2());
  const TPixelValue penValue = MapColor(view, ColorToRGB(FPen.Color));
  const TPixelValue brushValue = MapColor(view, ColorToRGB(FBrush.Color));
  const THatch hatch = HatchOf(FBrush.Style);
  fill = fill && BrushFills();

  const TEllipseRows rows{l, t, r, b};
  const std::int64_t h = std::int64_t(b) - t;
  const double cx = (double(l) + r - 1) / 2.0, cy = (double(t) + b - 1) / 2.0;
  // Visible rows and columns only.
  const std::int64_t j0 = std::max<std::int64_t>(0, std::int64_t(clip.Top) - t);
  const std::int64_t j1 = std::min<std::int64_t>(h, std::int64_t(clip.Bottom) - t);
  // Cuts the run to the clip before looping, so off-screen columns cost nothing.
  auto columns = [&](std::int64_t from, std::int64_t to, auto each) {  // from..to inclusive
    for (std::int64_t x = std::max<std::int64_t>(from, clip.Left);
         x <= std::min<std::int64_t>(to, std::int64_t(clip.Right) - 1); ++x)
      each(int(x));
  };
  constexpr double kTwoPi = 6.283185307179586;
  // fmod keeps the sign of its input, so two full turns are added first to make it positive. From
  // angle 3 to angle -3 the result is about 0.28, the short way across the left side.
  double span = std::fmod(a1 - a0 + 2 * kTwoPi, kTwoPi);
  // Equal directions mean the whole ellipse, not an empty arc.
  const bool full = std::fabs(span) < 1e-12;
  auto onArc = [&](int x, int y) {
    if (!arc || full) return true;
    const double a = std::atan2(cy - y, x - cx);
    return std::fmod(a - a0 + 2 * kTwoPi, kTwoPi) <= span + 1e-12;
  };

  if (pen && FPen.Width > 1) {
    // Wide outline through Qt; the brush fills what the outline leaves.
    QImage mask;
    TPoint origin;
    const int m = FPen.Width / 2 + 2;
    const bool any = MakeMask(TRect(l - m, t - m, r + m, b + m), clip, mask, origin, [&](QPainter& p) {
      p.setPen(QPen(Qt::white, FPen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      // The box runs through the centres of the outermost pixels, which makes it one smaller than
      // the pixel size in each direction.
      const QRectF box(l + 0.5, t + 0.5, r - l - 1, b - t - 1);
      if (!arc || full) {
        p.drawEllipse(box);
      } else {
        // Qt measures arc angles on the circle the ellipse is scaled from.
        const double ea = (r - l) / 2.0, eb = (b - t) / 2.0;
        // Turns a real direction into Qt's angle. With half axes 20 and 10, a direction of 45
        // degrees becomes atan2(20, 10), about 63.4 degrees.
        auto param = [&](double th) { return std::atan2(ea * std::sin(th), eb * std::cos(th)); };
        const double p0 = param(a0);
        double sweep = std::fmod(param(a1) - p0 + 2 * kTwoPi, kTwoPi);
        // Qt takes arc angles in sixteenths of a degree, so a quarter turn is passed as 1440.
        p.drawArc(box, int(std::lround(p0 * 360 / kTwoPi * 16)), int(std::lround(sweep * 360 / kTwoPi * 16)));
      }
    });
    if (fill) {
      for (std::int64_t j = j0; j < j1; ++j) {
        const int y = int(t + j);
        columns(rows.Left(j), rows.Right(j), [&](int x) {
          // Pixels the stroke will cover are skipped, so the raster operation does not mix pen
          // over brush. Testing any first matters: without a visible stroke the mask may hold no
          // pixels to read.
          const bool stroked = any && x >= origin.x && y >= origin.y && x - origin.x < mask.width() &&
                               y - origin.y < mask.height() &&
                               mask.constScanLine(y - origin.y)[x - origin.x] != 0;
          if (!stroked && HatchSet(hatch, x, y)) w.Plot(x, y, brushValue);
        });
      }
    }
    if (any) w.FillMask(mask, origin.x, origin.y, penValue);
    return;
  }

  auto outline = [&](std::int64_t from, std::int64_t to, int y) {
    columns(from, to, [&](int x) {
      if (onArc(x, y)) w.Plot(x, y, penValue);
    });
  };
  for (std::int64_t j = j0; j < j1; ++j) {
    const int y = int(t + j);
    const std::int64_t lx = rows.Left(j), rx = rows.Right(j);
    // Ends far outside are pulled to just beyond the clip before the conversion to int, which does
    // not change what is visible.
    const auto spanFrom = int(std::max<std::int64_t>(lx, clip.Left - 1));
    const auto spanTo = [&](std::int64_t end) { return int(std::min<std::int64_t>(end, clip.Right)); };
    if (!pen) {
      if (fill) w.HatchSpan(spanFrom, spanTo(rx + 1), y, brushValue, hatch);
      continue;
    }
    // In the top and bottom rows these values make the whole row outline.
    std::int64_t leftEnd = rx, rightStart = lx;
    if (j > 0 && j < h - 1) {
      // The outline on each side reaches to just before the inner of the neighbouring rows' ends,
      // which leaves no holes where the curve is flat. In the 4 by 4 ellipse, row 1 gets outline
      // at columns 0 and 3 and brush at 1 and 2.
      leftEnd = std::max(lx, std::max(rows.Left(j - 1), rows.Left(j + 1)) - 1);
      rightStart = std::min(rx, std::min(rows.Right(j - 1), rows.Right(j + 1)) + 1);
    }
    // When the two outline runs meet or overlap, the row is painted as one run so that no pixel is
    // written twice.
    if (leftEnd + 1 >= rightStart) {
      outline(lx, rx, y);
      continue;
    }
    outline(lx, leftEnd, y);
    if (fill)
      w.HatchSpan(int(std::max<std::int64_t>(leftEnd + 1, clip.Left - 1)), spanTo(rightStart), y,
                  brushValue, hatch);
    outline(rightStart, rx, y);
  }
}

// Lays the text out in pieces between tabs, paints the background cell if the brush is solid, then
// stamps the glyphs in the font colour. Returns the width and height of the cell.
TPoint TCanvas::TabbedText(int x, int y, const std::string& text, int tabCount,
                           const int* tabStops, int tabOrigin, bool expandTabs) {
  const QFont font = FFont.ToQFont();
  const QFontMetrics fm(font);
  struct TPiece {
    QString Text;
    int Offset;
  };
  std::vector<TPiece> pieces;
  const QString all = QString::fromUtf8(text.data(), qsizetype(text.size()));
  const QStringList parts = expandTabs ? all.split(QLatin1Char('\t')) : QStringList{all};
  int pos = 0;
  // At least 1, because the step is used as a divisor below.
  const int defaultStop = std::max(1, 8 * fm.averageCharWidth());
  for (qsizetype k = 0; k < parts.size(); ++k) {
    pieces.push_back({parts[k], pos});
    pos += fm.horizontalAdvance(parts[k]);
    if (k + 1 == parts.size()) break;
    // Next tab stop after the current position.
    const int cur = x + pos;
    int next = -1;
    if (tabCount <= 1 || !tabStops) {
      const int step = (tabCount == 1 && tabStops && tabStops[0] > 0) ? tabStops[0] : defaultStop;
      // Jumps to the next multiple of the step, counted from tabOrigin. With origin 0 and step 64,
      // position 50 goes to 64, and position 64 goes on to 128.
      next = tabOrigin + ((cur - tabOrigin) / step + 1) * step;
    } else {
      // Takes the first listed stop beyond the current position, so the stops have to be in
      // ascending order. After the last one a tab is as wide as a space.
      for (int i = 0; i < tabCount; ++i)
        if (tabOrigin + tabStops[i] > cur) {
          next = tabOrigin + tabStops[i];
          break;
        }
      if (next < 0) next = cur + fm.horizontalAdvance(QLatin1Char(' '));
    }
    pos = next - x;
  }
  const int width = pos, height = fm.height();

  const unsigned align = FDC.TextAlign;
  int x0 = x, y0 = y;
  // The centre value contains the bit of TA_RIGHT, so it is compared as a whole and tested first.
  // Baseline and bottom below are related in the same way.
  if ((align & TA_CENTER) == TA_CENTER)
    x0 = x - width / 2;
  else if (align & TA_RIGHT)
    x0 = x - width;
  if ((align & TA_BASELINE) == TA_BASELINE)
    y0 = y - fm.ascent();
  else if (align & TA_BOTTOM)
    y0 = y - height;

  const TRasterView view = Target();
  // The size is returned even when there is no image to draw on, so measuring still works.
  if (!view.Valid()) return TPoint(width, height);
  const TRect clip = ClipRect();
  const TRect cell(x0, y0, x0 + width, y0 + height);
  TRasterWriter w(view, clip);
  if (FBrush.Style == bsSolid) w.FillRect(cell, MapColor(view, ColorToRGB(FBrush.Color)));

  // Glyphs may reach past the advance cell (italics, overhangs).
  TRect area = cell;
  for (const TPiece& piece : pieces) {
    // Qt measures glyph bounds from the baseline, so they are moved down by the ascent to match
    // the top of the cell.
    const QRect b = fm.boundingRect(piece.Text).translated(x0 + piece.Offset, y0 + fm.ascent());
    // QRect's right and bottom are the last pixels inside, so 1 is added to get exclusive edges.
    area = TRect(std::min(area.Left, b.left()), std::min(area.Top, b.top()),
                 std::max(area.Right, b.right() + 1), std::max(area.Bottom, b.bottom() + 1));
  }
  area = TRect(area.Left - 2, area.Top - 2, area.Right + 2, area.Bottom + 2);
  QImage mask;
  TPoint origin;
  if (MakeMask(area, clip, mask, origin, [&](QPainter& p) {
        p.setFont(font);
        p.setPen(Qt::white);
        for (const TPiece& piece : pieces)
          p.drawText(QPointF(x0 + piece.Offset, y0 + fm.ascent()), piece.Text);
      })) {
    // Keep only fully covered pixels should the font come out antialiased.
    for (int my = 0; my < mask.height(); ++my) {
      std::uint8_t* m = mask.scanLine(my);
      for (int mx = 0; mx < mask.width(); ++mx) m[mx] = m[mx] >= 128 ? 255 : 0;
    }
    w.FillMask(mask, origin.x, origin.y, MapColor(view, ColorToRGB(FFont.Color)));
  }
  return TPoint(width, height);
}

// Tabs are not expanded here. The pen ends up behind the text, and going through MoveTo also
// restarts the dash pattern.
void TCanvas::TextOut(int x, int y, const std::string& text) {
  TabbedText(x, y, text, 0, nullptr, 0, false);
  MoveTo(x + TextWidth(text), y);
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

// The height comes from the font alone, so an empty text has a width of zero but still a full line
// height.
TSize TCanvas::TextExtent(const std::string& text) {
  const QFontMetrics fm(FFont.ToQFont());
  return TSize{fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))),
               fm.height()};
}

// Reading obeys the clip as well: a point outside it gives CLR_INVALID even if the image has a
// pixel there.
TColor TCanvas::Pixel(int x, int y) {
  const TRasterView view = Target();
  const TRect c = ClipRect();
  if (!view.Valid() || x < c.Left || x >= c.Right || y < c.Top || y >= c.Bottom) return CLR_INVALID;
  return ReadColor(view, x, y);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  const TRasterView view = Target();
  if (!view.Valid()) return;
  TRasterWriter w(view, ClipRect());
  w.Plot(x, y, MapColor(view, ColorToRGB(color)));
}

// Pixels are read from the source's image directly, so the source's own clip plays no part; the
// clip of this canvas limits what is written.
void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
  if (!source) return;
  DrawRaster(dest.Left, dest.Top, dest.Width(), dest.Height(), source->Target(), sourceRect.Left,
             sourceRect.Top, sourceRect.Width(), sourceRect.Height());
}

void TCanvas::DrawRaster(int dx, int dy, int dw, int dh, const TRasterView& source, int sx, int sy,
                         int sw, int sh) {
  const TRasterView view = Target();
  if (!view.Valid() || !source.Valid()) return;
  StretchBlit(view, ClipRect(), dx, dy, dw, dh, source, sx, sy, sw, sh);
}

// The graphic paints itself onto this canvas at its own size. StretchDraw differs only in handing
// it the caller's rectangle.
void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  graphic->Draw(this, rect);
}
