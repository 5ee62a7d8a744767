#pragma once
// The 3D view. TMyOpenGL is a general OpenGL panel on a QOpenGLWidget
// (compatibility profile, OpenGL 1.1 immediate mode and GLU): it clears with
// a background kept in step with its Color, calls its drawing hooks, and
// copies, saves and prints its picture. TOpenGLObj shows one measured-object
// document: an orthographic projection fitted to the document's box, one of
// the 18 preset views or a rotation dragged with the right button, one light
// and coloured materials, and the features' own OpenGL drawing.
//
// The pixel-format properties become the widget's surface format; Qt fixes
// the format when the widget's context is made, so a change made after
// that is kept for the next context (a window made anew) only.
#include <QOpenGLWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/maths/matrix.h"
#include "core/maths/transform.h"
#include "platform/component/component.h"
#include "platform/raster/types.h"
#include "platform/vcl/graphics.h"

class QPrinter;
class QSurfaceFormat;
class TSolidObjVcl;

enum TGLFlag : unsigned {
  f_DOUBLEBUFFER, f_DRAW_TO_BITMAP, f_DRAW_TO_WINDOW, f_GENERIC_ACCELERATED, f_GENERIC_FORMAT,
  f_NEED_PALETTE, f_NEED_SYSTEM_PALETTE, f_SUPPORT_GDI, f_SUPPORT_OPENGL, f_STEREO, f_SWAP_COPY,
  f_SWAP_EXCHANGE, f_SWAP_LAYER_BUFFERS,
};
// A set of TGLFlag: bit i for flag i.
class TGLFlags {
 public:
  TGLFlags& operator<<(TGLFlag f) { FBits |= 1u << f; return *this; }
  TGLFlags& operator>>(TGLFlag f) { FBits &= ~(1u << f); return *this; }
  bool Contains(TGLFlag f) const { return (FBits >> f) & 1u; }
  friend bool operator==(const TGLFlags&, const TGLFlags&) = default;

 private:
  unsigned FBits = 0;
};
enum TGLPixelType { pt_TYPE_RGBA, pt_TYPE_COLORINDEX };
enum TGLPrintScale { ps_NONE, ps_PROPORTIONAL, ps_PRINT_TO_FIT };

// The pixel-format descriptor flags of a flag set, and the pixel type.
unsigned ConvertGLFlags(TGLFlags flags);
unsigned char ConvertGLPixelType(TGLPixelType type);

// The control colour of a GL clear colour: each component rounded from
// 0 .. 1 to 0 .. 255 (values outside are held at the ends).
TColor ClearColorToColor(float r, float g, float b);

// The printed size of a w x h picture (see TMyOpenGL::Print); ppiX and ppiY
// are the printer's pixels per inch, page the printable page in pixels.
void PrintedSize(TGLPrintScale scale, int w, int h, int ppiX, int ppiY, int pixelsPerInch,
                 int pageW, int pageH, int* outW, int* outH);

class TMyOpenGL : public QOpenGLWidget {
 public:
  explicit TMyOpenGL(QWidget* parent = nullptr);
  ~TMyOpenGL() override;

  // ---- properties
  TColor GetColor() const { return FColor; }
  void SetColor(TColor color);
  bool GetColorUsedForBackground() const { return FColorUsedForBackground; }
  void SetColorUsedForBackground(bool value);
  short GetGLColorBits() const { return FColorBits; }
  void SetGLColorBits(short value);
  short GetGLDepthBits() const { return FDepthBits; }
  void SetGLDepthBits(short value);
  TGLFlags GetGLFlags() const { return FFlags; }
  // Refused for a set holding both f_SUPPORT_GDI and f_DOUBLEBUFFER.
  void SetGLFlags(TGLFlags value);
  TGLPixelType GetGLPixelType() const { return FPixelType; }
  void SetGLPixelType(TGLPixelType value);
  TGLPrintScale GetPrintScale() const { return FPrintScale; }
  void SetPrintScale(TGLPrintScale value) { FPrintScale = value; }
  // The own value, or the screen's when it is 0.
  int GetPixelsPerInch() const;
  // Taken when different and 0 or at least 36.
  void SetPixelsPerInch(int value);
  bool PixelFormatChanged() const { return FPixelFormatChanged; }
  unsigned PixelFormatFlags() const { return FPfdFlags; }
  unsigned char PixelFormatType() const { return FPfdType; }
  // The surface format the properties ask for.
  QSurfaceFormat RequestedFormat() const;

  // ---- pictures
  // A new bitmap of the control's size with a copy of its picture, or null
  // when there is none (no context). Free it with ReleaseOpenGLBmp.
  TBitmap* GetOpenGLBmp();
  static void ReleaseOpenGLBmp(TBitmap* bitmap);
  // JPEG for ".jpg" and ".jpeg" in any case, else BMP. False when there is
  // no picture; a failed write throws as the bitmap and JPEG writers do.
  bool SaveToFile(const std::string& fileName);
  // The picture on one page of printer (the default printer when null).
  // Nothing without a picture; false then or when the page cannot be begun.
  bool Print(QPrinter* printer = nullptr);

  std::function<void(TMyOpenGL* sender)> OnGLInit;
  std::function<void(TMyOpenGL* sender)> OnGLPaint;
  std::function<void(TMyOpenGL* sender)> OnResize;

 protected:
  virtual void MyPaint() {}
  virtual void MyInit() {}
  virtual void MyDestory() {}

  void initializeGL() override;
  void paintGL() override;
  void resizeEvent(QResizeEvent* event) override;
  // MyDestory while the context is still current; a subclass calls it in
  // its own destructor, since the base's can no longer reach its override.
  void ContextGoing();

 private:
  void Repaint() { update(); }

  TColor FColor = clBtnFace;
  bool FColorUsedForBackground = false;
  short FColorBits = 32;
  short FDepthBits = 32;
  TGLFlags FFlags;
  TGLPixelType FPixelType = pt_TYPE_RGBA;
  TGLPrintScale FPrintScale = ps_PROPORTIONAL;
  int FPixelsPerInch = 0;
  bool FPixelFormatChanged = false;
  unsigned FPfdFlags = 0;
  unsigned char FPfdType = 0;
  TColor FLastColor;
  TColor FLastClearColor = clBlack;
  bool FInitialised = false;
};

class TOpenGLObj : public TMyOpenGL, public TComponent {
 public:
  explicit TOpenGLObj(QWidget* parent = nullptr);
  ~TOpenGLObj() override;

  TSolidObjVcl* GetSolidObj() const { return FSolidObj; }
  void SetSolidObj(TSolidObjVcl* component);
  KindFig3D GetFigKind() const { return FFigKind; }
  // Kinds Front .. Equal2D only; the rotation becomes that view's.
  void SetFigKind(int kind);
  const TMatrix& GetRotation() const { return FRotation; }
  bool IsRotating() const { return FRotating; }

  // The document's drawing frame written before each drawing: the box's
  // lowest x and y and its x and y extent.
  void GetDrawFrame(float* x, float* y, float* w, float* h) const;
  // The orthographic range of the last drawing: left, bottom, width, height.
  void GetProjection(double* left, double* bottom, double* width, double* height) const;

  void SetupLighting();

 protected:
  void MyInit() override;
  void MyDestory() override;
  void MyPaint() override;
  void Notification(TComponent* component, TOperation operation) override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TSolidObjVcl* FSolidObj = nullptr;
  KindFig3D FFigKind = Front;
  TMatrix FRotation;
  bool FRotating = false;
  int FLastX = 0, FLastY = 0;
  float FFrame[4] = {0, 0, 0, 0};
  double FProj[4] = {0, 0, 0, 0};
};
