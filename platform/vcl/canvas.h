#pragma once
// Pens, brushes, fonts and the canvas of the class library, drawing into a
// 32-bit QImage or into a bitmap's DIB with the pixel rules of GDI:
// - LineTo draws from the pen position up to, not including, the end point;
//   Polyline likewise leaves out the last point.
// - Rectangle and Ellipse cover Left..Right-1 and Top..Bottom-1; the outline
//   uses the pen, the inside the brush. FillRect and FrameRect use the brush
//   on the same pixels.
// - Pens of width 0 or 1 are one pixel wide and follow their dash style
//   (dash 18/6, dot 3/3, dash-dot 9/6/3/6, dash-dot-dot 9/3/3/3/3/3); wider
//   pens are solid with round ends. Ellipse and Arc outlines are solid
//   whatever the style.
// - The pen mode (pmCopy, pmXor, pmNotXor, ...) combines pen and brush
//   pixels with the picture bit by bit (colour-table indices on 8-bit
//   pictures), so drawing twice with pmXor or pmNotXor restores it.
// - A solid brush also paints the gaps of dashed lines and the cell behind
//   text; other brush styles leave them transparent.
// - Text is UTF-8, drawn without antialiasing.
// Nothing is drawn outside ClipRect.
#include <QFont>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/types.h"
#include "platform/win32/dib.h"

class QImage;
class TGraphic;

enum TPenStyle : std::uint8_t {
  psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame,
};
enum TPenMode : std::uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor,
};
enum TBrushStyle : std::uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross,
};
enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles: TFontStyles() << fsBold << fsItalic.
class TFontStyles {
 public:
  TFontStyles& operator<<(TFontStyle s) { FBits |= std::uint8_t(1u << s); return *this; }
  TFontStyles& operator>>(TFontStyle s) { FBits &= std::uint8_t(~(1u << s)); return *this; }
  bool Contains(TFontStyle s) const { return (FBits >> s) & 1u; }
  bool Empty() const { return FBits == 0; }
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;

 private:
  std::uint8_t FBits = 0;
};

using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, CHINESEBIG5_CHARSET = 136,
                       GB2312_CHARSET = 134;

// Canvas copy mode; only the plain copy exists.
using TCopyMode = std::uint32_t;
constexpr TCopyMode cmSrcCopy = SRCCOPY;

// GetPixel's answer for a point outside the picture or the clip rectangle.
constexpr TColor CLR_INVALID = TColor(-1);

class TPen {
 public:
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  void Assign(const TPen& source) { *this = source; }
};

class TBrush {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  void Assign(const TBrush& source) { *this = source; }
};

class TFont {
 public:
  std::string Name = "MS Sans Serif";
  TColor Color = clWindowText;
  TFontStyles Style;
  TFontCharset Charset = DEFAULT_CHARSET;

  // Height < 0: the character height in pixels; > 0: the cell height
  // (ascent + descent). Size is in points at PixelsPerInch.
  int Height() const { return FHeight; }
  void SetHeight(int height) { FHeight = height; }
  int Size() const;
  void SetSize(int points);
  static constexpr int PixelsPerInch = 96;
  void Assign(const TFont& source) { *this = source; }

  // The Qt font for this description (no antialiasing).
  QFont ToQFont() const;

 private:
  int FHeight = -11;
};

class TCanvas {
 public:
  // A canvas that draws into image (Format_RGB32 or Format_ARGB32, kept
  // opaque); the image must outlive the canvas. With null it draws nothing.
  explicit TCanvas(QImage* image = nullptr);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

 private:
  TPen FPen;
  TBrush FBrush;
  TFont FFont;

 public:
  TPen* const Pen = &FPen;
  TBrush* const Brush = &FBrush;
  TFont* const Font = &FFont;
  TCopyMode CopyMode = cmSrcCopy;

  // The device context of this canvas (for StretchDIBits, TabbedTextOut,
  // SetTextAlign and the OpenGL font code). Lives as long as the canvas.
  HDC Handle() { return &FDC; }
  unsigned TextAlign() const { return FDC.TextAlign; }
  void SetTextAlign(unsigned align) { FDC.TextAlign = align; }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint p) { MoveTo(p.x, p.y); }

  // The clip box: the picture's area, cut to the rectangle set here.
  TRect ClipRect();
  void SetClipRect(const TRect& r);
  void ResetClipRect();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const TPoint* points, int count);
  void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), int(points.size())); }
  // Closed and filled (alternate fill rule); every vertex is drawn.
  void Polygon(const TPoint* points, int count);
  void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), int(points.size())); }
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // The part of the ellipse in (x1, y1, x2, y2) from the radial through
  // (x3, y3) counter-clockwise to the radial through (x4, y4); the whole
  // ellipse when the two radials coincide.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

  // Text at (x, y) with the text alignment; moves the pen position to the
  // end of the text, as the class library does.
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  TSize TextExtent(const std::string& text);

  // Pixels[x][y]: CLR_INVALID outside; writes outside are ignored.
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);

  // Copies source rectangle of the other canvas onto dest, stretching by
  // nearest neighbour when the sizes differ.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& rect, TGraphic* graphic);

  // For the GDI stand-ins: draws a raster rectangle (StretchDIBits) and
  // tabbed text (TabbedTextOut; returns width and height in x and y).
  void DrawRaster(int dx, int dy, int dw, int dh, const TRasterView& source, int sx, int sy,
                  int sw, int sh);
  TPoint TabbedText(int x, int y, const std::string& text, int tabCount, const int* tabStops,
                    int tabOrigin, bool expandTabs);

  // The picture drawn on (invalid when there is none).
  virtual TRasterView Target();

 private:
  void ThinLine(int x0, int y0, int x1, int y1);
  void WideLines(const TPoint* points, int count, bool closed);
  void EllipseShape(int x1, int y1, int x2, int y2, bool fill, bool arc, double a0, double a1);
  int Rop2() const;
  bool BrushFills() const { return FBrush.Style != bsClear; }

  QImage* FImage = nullptr;
  TDeviceContext FDC;
  TPoint FPenPos;
  int FDashPhase = 0;
  bool FHasClip = false;
  TRect FClip;
};
