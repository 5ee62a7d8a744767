/*
 * Draws a measured document in an OpenGL widget, lets the right mouse button turn it, and saves or
 * prints the picture. TMyOpenGL handles the context, the pixel format, the background colour and
 * the frame grab; TOpenGLObj fills its hooks with lighting, font and scene. Qt calls initializeGL
 * once per context and then paintGL, which clears the background before MyPaint sets up the view
 * and draws. ContextGoing is the counterpart and frees GL objects while the context still exists.
 * FRotation carries the view from the mouse handlers and SetFigKind to the next paint.
 */
#include "app/opengl3d.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QSurfaceFormat>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/draw/gltext.h"
#include "geometry/document/solidobj.h"
#include "geometry/vcl/solidobjvcl.h"
#include "platform/vcl/jpeg.h"

namespace {

// ConvertGLFlags indexes this by the enum value, so the entries must keep the order of TGLFlag;
// the bits themselves don't ascend.
constexpr unsigned FlagBits[] = {
    0x1,    // f_DOUBLEBUFFER
    0x8,    // f_DRAW_TO_BITMAP
    0x4,    // f_DRAW_TO_WINDOW
    0x1000, // f_GENERIC_ACCELERATED
    0x40,   // f_GENERIC_FORMAT
    0x80,   // f_NEED_PALETTE
    0x100,  // f_NEED_SYSTEM_PALETTE
    0x10,   // f_SUPPORT_GDI
    0x20,   // f_SUPPORT_OPENGL
    0x2,    // f_STEREO
    0x400,  // f_SWAP_COPY
    0x200,  // f_SWAP_EXCHANGE
    0x800,  // f_SWAP_LAYER_BUFFERS
};

int ScreenPixelsPerInch() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? static_cast<int>(std::lround(s->logicalDotsPerInchX())) : 96;
}

int ComponentByte(float v) {
  // Written as a negated comparison so that NaN gives 0 as well. In between, 0.5 gives 127.5 and
  // rounds to 128.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<int>(std::lround(v * 255.0f));
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  // Without this check the start position in the next step would lie before the string.
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

// Double buffer, draw to window and OpenGL support give 0x1 | 0x4 | 0x20 = 0x25.
unsigned ConvertGLFlags(TGLFlags flags) {
  unsigned bits = 0;
  for (unsigned i = 0; i < sizeof(FlagBits) / sizeof(FlagBits[0]); ++i)
    if (flags.Contains(static_cast<TGLFlag>(i))) bits |= FlagBits[i];
  return bits;
}

unsigned char ConvertGLPixelType(TGLPixelType type) {
  return type == pt_TYPE_COLORINDEX ? 1 : 0;
}

TColor ClearColorToColor(float r, float g, float b) {
  return RGB(static_cast<uint8_t>(ComponentByte(r)), static_cast<uint8_t>(ComponentByte(g)),
             static_cast<uint8_t>(ComponentByte(b)));
}

// Proportional keeps the size in inches: 960 pixels at 96 per inch are 10 inches, so 6000 dots at
// 600 dpi. The other cases, and values that would divide by zero, keep w and h. The products are
// formed in 64 bits so large pages don't overflow.
void PrintedSize(TGLPrintScale scale, int w, int h, int ppiX, int ppiY, int pixelsPerInch,
                 int pageW, int pageH, int* outW, int* outH) {
  int W = w, H = h;
  if (scale == ps_PROPORTIONAL && pixelsPerInch > 0) {
    W = static_cast<int>(static_cast<long long>(ppiX) * w / pixelsPerInch);
    H = static_cast<int>(static_cast<long long>(ppiY) * h / pixelsPerInch);
  } else if (scale == ps_PRINT_TO_FIT && w > 0 && h > 0) {
    // Tries the full page height first. A picture of 800 x 400 on a page of 4000 x 3000 would be
    // 6000 wide, so the width limits it and the result is 4000 x 2000.
    W = static_cast<int>(static_cast<long long>(pageH) * w / h);
    if (pageW > W) {
      H = pageH;
    } else {
      W = pageW;
      H = static_cast<int>(static_cast<long long>(pageW) * h / w);
    }
  }
  *outW = W;
  *outH = H;
}

// ---- TMyOpenGL ------------------------------------------------------------------

TMyOpenGL::TMyOpenGL(QWidget* parent) : QOpenGLWidget(parent) {
  FFlags << f_DOUBLEBUFFER << f_DRAW_TO_WINDOW << f_SUPPORT_OPENGL;
  FPfdFlags = ConvertGLFlags(FFlags);
  FPfdType = ConvertGLPixelType(FPixelType);
  FPixelsPerInch = ScreenPixelsPerInch();
  // Starts equal to FColor, so the first paint doesn't take the initial colour for a newly set
  // one.
  FLastColor = FColor;
  // The format has to be set before Qt creates the context.
  setFormat(RequestedFormat());
  setAutoFillBackground(false);
}

TMyOpenGL::~TMyOpenGL() { ContextGoing(); }

void TMyOpenGL::ContextGoing() {
  // Called from the destructors and when the context is about to go; the flag lets the first call
  // do the work and makes the others harmless.
  if (!FInitialised || !context()) return;
  makeCurrent();
  MyDestory();
  doneCurrent();
  FInitialised = false;
}

QSurfaceFormat TMyOpenGL::RequestedFormat() const {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  // The drawing uses the matrix stack and fixed lights, which a core profile doesn't have.
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  // Eight bits a channel, no alpha; a depth buffer as deep as the driver
  // gives up to the asked bits; eight stencil bits.
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  // 16 stays 16, while 32 is asked for as 24.
  f.setDepthBufferSize(std::min<int>(FDepthBits, 24));
  f.setStencilBufferSize(8);
  f.setSwapBehavior(FFlags.Contains(f_DOUBLEBUFFER) ? QSurfaceFormat::DoubleBuffer
                                                    : QSurfaceFormat::SingleBuffer);
  f.setStereo(FFlags.Contains(f_STEREO));
  return f;
}

void TMyOpenGL::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Repaint();
}

void TMyOpenGL::SetColorUsedForBackground(bool value) {
  if (value == FColorUsedForBackground) return;
  FColorUsedForBackground = value;
  Repaint();
}

void TMyOpenGL::SetGLColorBits(short value) {
  // A value outside 0 to 255 is ignored and the old one stays; the depth setter keeps the same
  // range.
  if (value == FColorBits || value < 0 || value > 255) return;
  FColorBits = value;
  FPixelFormatChanged = true;
  Repaint();
}

void TMyOpenGL::SetGLDepthBits(short value) {
  if (value == FDepthBits || value < 0 || value > 255) return;
  FDepthBits = value;
  FPixelFormatChanged = true;
  Repaint();
}

void TMyOpenGL::SetGLFlags(TGLFlags value) {
  if (value == FFlags) return;
  // GDI support and double buffering exclude each other here; such a set is dropped whole.
  if (value.Contains(f_SUPPORT_GDI) && value.Contains(f_DOUBLEBUFFER)) return;
  FFlags = value;
  FPfdFlags = ConvertGLFlags(FFlags);
  FPixelFormatChanged = true;
  Repaint();
}

void TMyOpenGL::SetGLPixelType(TGLPixelType value) {
  if (value == FPixelType) return;
  FPixelType = value;
  FPfdType = ConvertGLPixelType(value);
  FPixelFormatChanged = true;
  Repaint();
}

int TMyOpenGL::GetPixelsPerInch() const {
  // 0 means that the resolution of the screen is asked for at each call.
  return FPixelsPerInch != 0 ? FPixelsPerInch : ScreenPixelsPerInch();
}

void TMyOpenGL::SetPixelsPerInch(int value) {
  if (value == FPixelsPerInch) return;
  if (value != 0 && value < 36) return;
  FPixelsPerInch = value;
}

void TMyOpenGL::initializeGL() {
  // The context may go with the widget's window (re-parenting): the hooks
  // that own GL objects let them go while it is still current.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ContextGoing(); });
  // Set before MyInit, so ContextGoing also cleans up when the context goes right afterwards. A
  // new context after re-parenting runs all this again.
  FInitialised = true;
  MyInit();
  if (OnGLInit) OnGLInit(this);
}

void TMyOpenGL::resizeEvent(QResizeEvent* event) {
  QOpenGLWidget::resizeEvent(event);
  if (OnResize) OnResize(this);
}

void TMyOpenGL::paintGL() {
  if (FPixelFormatChanged) {
    // Qt fixed the format with the context; the request waits for the next one.
    FPixelFormatChanged = false;
    setFormat(RequestedFormat());
  }
  // Called on each paint besides real resizes, now with the context current, so a handler must
  // bear repeated calls.
  if (OnResize) OnResize(this);
  GLfloat clear[4] = {0, 0, 0, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  const TColor c = ClearColorToColor(clear[0], clear[1], clear[2]);
  // Finds out who changed the colour by comparing with GL's present clear colour. A new FColor is
  // remembered in FLastColor; otherwise a clear colour set by drawing code is remembered in
  // FLastClearColor. The flag then picks one, and FColor takes it over.
  if (FColor != c && FColor != FLastColor)
    FLastColor = FColor;
  else if (FColor != c && FLastClearColor != c)
    FLastClearColor = c;
  const TColor background = FColorUsedForBackground ? FLastColor : FLastClearColor;
  FColor = background;
  const TColor rgb = ColorToRGB(background);
  glClearColor(GetRValue(rgb) / 255.0f, GetGValue(rgb) / 255.0f, GetBValue(rgb) / 255.0f, 0.0f);
  // Depth is not cleared here; MyPaint of TOpenGLObj does that for its scene.
  glClear(GL_COLOR_BUFFER_BIT);
  MyPaint();
  if (OnGLPaint) OnGLPaint(this);
}

// The caller owns the bitmap and frees it with ReleaseOpenGLBmp or delete. Null comes back for an
// empty widget, a failed grab or an exception while filling.
TBitmap* TMyOpenGL::GetOpenGLBmp() {
  if (width() <= 0 || height() <= 0) return nullptr;
  QImage image = grabFramebuffer();
  if (image.isNull()) return nullptr;
  // Gives four bytes a pixel, so the rows below can be read as QRgb.
  image = image.convertToFormat(QImage::Format_RGB32);
  auto* bitmap = new TBitmap();
  try {
    bitmap->SetSize(image.width(), image.height());
    bitmap->SetPixelFormat(pf24bit);
    const TRasterView v = bitmap->Handle()->View();
    // Both sizes bound the loops, so neither buffer is overrun if they differ. The target stores
    // blue, green, red.
    for (int y = 0; y < v.Height && y < image.height(); ++y) {
      const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      std::uint8_t* dst = v.Row(y);
      for (int x = 0; x < v.Width && x < image.width(); ++x) {
        dst[3 * x] = static_cast<std::uint8_t>(qBlue(src[x]));
        dst[3 * x + 1] = static_cast<std::uint8_t>(qGreen(src[x]));
        dst[3 * x + 2] = static_cast<std::uint8_t>(qRed(src[x]));
      }
    }
  } catch (...) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

void TMyOpenGL::ReleaseOpenGLBmp(TBitmap* bitmap) { delete bitmap; }

bool TMyOpenGL::SaveToFile(const std::string& fileName) {
  std::unique_ptr<TBitmap> bitmap(GetOpenGLBmp());
  if (!bitmap) return false;
  // The ending decides the format without regard to case, so "View.JPG" is written as JPEG; other
  // names get the bitmap's own format.
  if (EndsWithNoCase(fileName, ".jpg") || EndsWithNoCase(fileName, ".jpeg")) {
    TJPEGImage jpeg;
    jpeg.Assign(bitmap.get());
    jpeg.SaveToFile(fileName);
  } else {
    bitmap->SaveToFile(fileName);
  }
  return true;
}

bool TMyOpenGL::Print(QPrinter* printer) {
  std::unique_ptr<TBitmap> bitmap(GetOpenGLBmp());
  if (!bitmap) return false;
  std::unique_ptr<QPrinter> own;
  // Without a printer a default one in high resolution is used, and no dialog is shown.
  if (!printer) {
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = own.get();
  }
  // A deep copy, so the image doesn't depend on the bitmap's memory.
  const QImage image = bitmap->Handle()->Image().copy();
  QPainter painter;
  if (!painter.begin(printer)) return false;
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  int W = 0, H = 0;
  PrintedSize(FPrintScale, image.width(), image.height(), printer->logicalDpiX(),
              printer->logicalDpiY(), GetPixelsPerInch(), page.width(), page.height(), &W, &H);
  painter.drawImage(QRect(0, 0, W, H), image);
  painter.end();
  return true;
}

// ---- TOpenGLObj -------------------------------------------------------------------

TOpenGLObj::TOpenGLObj(QWidget* parent) : TMyOpenGL(parent), TComponent(nullptr), FRotation(4, 4) {
  FRotation.Identity();
  setFocusPolicy(Qt::ClickFocus);
}

TOpenGLObj::~TOpenGLObj() {
  // Must run here: in the base destructor this class's MyDestory can no longer be reached, and the
  // font would stay.
  ContextGoing();
  if (FSolidObj) RemoveFreeNotification(FSolidObj);
}

void TOpenGLObj::SetSolidObj(TSolidObjVcl* component) {
  if (component == FSolidObj) return;
  if (FSolidObj) RemoveFreeNotification(FSolidObj);
  FSolidObj = component;
  if (FSolidObj) FreeNotification(FSolidObj);
  update();
}

void TOpenGLObj::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // After this MyPaint returns at once instead of drawing a deleted document.
  if (operation == opRemove && component == FSolidObj) FSolidObj = nullptr;
}

void TOpenGLObj::SetFigKind(int kind) {
  if (kind < Front || kind > Equal2D) return;
  FFigKind = static_cast<KindFig3D>(kind);
  // FRotation is kept transposed because MyPaint hands it over row by row while OpenGL reads
  // columns.
  FRotation = TransposeOf(MatrixViewKind(FFigKind));
  if (!ComponentState().Contains(csLoading)) update();
}

// The values come from the last paint with a document: the lower corner in x and y, then the
// extents.
void TOpenGLObj::GetDrawFrame(float* x, float* y, float* w, float* h) const {
  *x = FFrame[0];
  *y = FFrame[1];
  *w = FFrame[2];
  *h = FFrame[3];
}

void TOpenGLObj::GetProjection(double* left, double* bottom, double* width,
                               double* height) const {
  *left = FProj[0];
  *bottom = FProj[1];
  *width = FProj[2];
  *height = FProj[3];
}

void TOpenGLObj::MyInit() {
  glEnable(GL_DEPTH_TEST);
  // Faces turned away are skipped, so the features' triangles must be wound counterclockwise seen
  // from outside.
  glEnable(GL_CULL_FACE);
  SetupLighting();
  GLFontCreate(nullptr);
}

void TOpenGLObj::MyDestory() { GLFontDestroy(); }

void TOpenGLObj::SetupLighting() {
  const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
  const GLfloat diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat position[] = {0.5f, 1.0f, 1.0f, 0.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
  // The fourth component 0 makes it a direction, not a place. OpenGL transforms it by the matrix
  // current now, so the light stays fixed to the viewer while the part turns.
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  // From here on the drawing colour replaces the ambient and diffuse material set above.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(GL_SMOOTH);
}

void TOpenGLObj::MyPaint() {
  if (!FSolidObj) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  TSolidObj* doc = FSolidObj->GetObj();
  if (!doc) return;
  const TPoint3D A = doc->GetMaxCorner();
  const TPoint3D B = doc->GetMinCorner();
  const TPoint3D m((A.x + B.x) / 2, (A.y + B.y) / 2, (A.z + B.z) / 2);
  const TPoint3D d(A.x - B.x, A.y - B.y, A.z - B.z);
  // Half the visible side, so the larger extent fills two thirds of the view. A part of 100 x 40
  // gives 75; in a window of 800 x 400 the view is 300 x 150, the same scale both ways.
  const double s = 0.75 * std::max(A.x - B.x, A.y - B.y);
  // At least 1, so the ratios below can't divide by zero.
  const double w = std::max(1, width()), h = std::max(1, height());
  double left, bottom, pw, ph;
  if (w <= h) {
    left = -s;
    bottom = -s * h / w;
    pw = 2 * s;
    ph = 2 * s * h / w;
  } else {
    left = -s * w / h;
    bottom = -s;
    pw = 2 * s * w / h;
    ph = 2 * s;
  }
  FProj[0] = left;
  FProj[1] = bottom;
  FProj[2] = pw;
  FProj[3] = ph;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(left, left + pw, bottom, bottom + ph, -10000.0, 10000.0);
  FFrame[0] = B.x;
  FFrame[1] = B.y;
  FFrame[2] = d.x;
  FFrame[3] = d.y;
  glTranslatef(-m.x, -m.y, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // OpenGL applies these in reverse order: the centre moves to the origin, the part turns, then it
  // moves back. Without the pair it would swing around the document's origin.
  glTranslatef(m.x, m.y, m.z);
  GLfloat r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i * 4 + j] = static_cast<GLfloat>(FRotation[i][j]);
  glMultMatrixf(r);
  glTranslatef(-m.x, -m.y, -m.z);
  doc->DrawGL();
}

void TOpenGLObj::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  TMyOpenGL::mousePressEvent(event);
  const QPoint p = event->position().toPoint();
  if (p.x() >= 0 && p.y() >= 0 && (event->buttons() & Qt::RightButton)) {
    FRotating = true;
    FLastX = p.x();
    FLastY = p.y();
  }
}

void TOpenGLObj::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (FRotating && p.x() >= 0 && p.y() >= 0) {
    double dx = FLastX - p.x();
    double dy = p.y() - FLastY;
    // One pixel of movement is one degree. A move of 3 right and 4 down gives n = 25, then 5, the
    // direction (-0.6, 0.8) and a turn of 5 degrees about the axis (0.8, 0.6, 0).
    int n = static_cast<int>(dx * dx + dy * dy);
    if (n > 1) {
      n = static_cast<int>(std::sqrt(static_cast<double>(n)));
      dx /= n;
      dy /= n;
    }
    FLastX = p.x();
    FLastY = p.y();
    // Without movement the axis would have length zero and could not be normalised.
    if (dx != 0 || dy != 0) {
      const TPoint3D axis = Normalize(TPoint3D(static_cast<float>(dy), static_cast<float>(-dx), 0));
      const TMatrix R = MatrixRotateAxis(axis, static_cast<float>(n * M_PI / 180.0));
      // As FRotation is transposed, multiplying on the right applies the new turn after the
      // earlier ones, about the axes of the screen and not of the part.
      FRotation = FRotation * TransposeOf(R);
    }
    update();
  }
  TMyOpenGL::mouseMoveEvent(event);
}

void TOpenGLObj::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (FRotating && p.x() >= 0 && p.y() >= 0) {
    // The button is not tested, so releasing another one ends the turning too.
    FRotating = false;
    update();
  }
  TMyOpenGL::mouseReleaseEvent(event);
}
