// The OpenGL bitmap font: lists built from the canvas font's glyphs, drawn
// into an offscreen framebuffer and compared with Qt's own rendering.
#include "core/draw/gltext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/vcl/canvas.h"
#include "tests/support/gl_offscreen.h"

namespace {

constexpr int W = 160, H = 80;

// SetUp opens the context and TearDown closes it around each test, so no lists or colours carry
// over. The tests compare ink maps, one bool per pixel with the top row first, which GL and Qt
// output are both reduced to.
class GLText : public TGLOffscreenTest {
 protected:
  GLText() : TGLOffscreenTest(W, H) {}
  void SetUp() override {
    OpenGL(1);
    if (!GLReady()) return;
    Clear();
  }
  void TearDown() override {
    // Display lists belong to the context, so they are deleted while it is still open.
    if (GLReady()) GLFontDestroy();
    CloseGL();
  }
  void Clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL latches the colour for bitmaps when the raster position is set, so white must be current
    // before a print starts.
    glColor3ub(255, 255, 255);
  }
  // The framebuffer as ink (true) per pixel, top row first.
  std::vector<bool> Ink() {
    ReadBack();
    std::vector<bool> ink(W * H);
    // GL counts rows from the bottom: y = 25 lands in row 80 - 1 - 25 = 54.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ink[(H - 1 - y) * W + x] = At(x, y).r > 127;
    return ink;
  }
  // Qt's rendering of text with its base line starting at GL window
  // position (x, y), top row first.
  static std::vector<bool> QtInk(const QFont& f, int x, int y, const QString& text) {
    QImage img(W, H, QImage::Format_Grayscale8);
    img.fill(0);
    QFont font = f;
    // Without antialiasing the glyph pixels are fully on or off, as in a GL bitmap, so the 127
    // threshold decides no edge pixels.
    font.setStyleStrategy(QFont::NoAntialias);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::TextAntialiasing, false);
      p.setFont(font);
      p.setPen(Qt::white);
      // Qt puts the base line under the row above it: for y = 25 it is 55, and the lowest pixels
      // of an H fall in row 54, where Ink puts GL row 25.
      p.drawText(x, H - y, text);
    }
    std::vector<bool> ink(W * H);
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) ink[r * W + c] = img.constScanLine(r)[c] > 127;
    return ink;
  }
  static int Count(const std::vector<bool>& ink) {
    int n = 0;
    for (bool b : ink) n += b;
    return n;
  }
  static int InkHeight(const std::vector<bool>& ink) {
    // These starting values leave bottom below top when no pixel is set, which gives height 0.
    int top = H, bottom = -1;
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c)
        if (ink[r * W + c]) {
          top = std::min(top, r);
          bottom = std::max(bottom, r);
        }
    return bottom < top ? 0 : bottom - top + 1;
  }
};

TEST_F(GLText, GlyphsMatchQtsRenderingOfTheCanvasFont) {
  QImage target(10, 10, QImage::Format_RGB32);
  TCanvas canvas(&target);
  canvas.Font->SetHeight(-24);
  ASSERT_EQ(GLFontCreate(canvas.Handle()), 1);
  ASSERT_NE(GLFontFirstList(), 0u);
  // Ascenders, descenders, a glyph left of its origin, a Latin-1 letter.
  for (const char* s : {"H", "g", "j", "F", "\xC4"}) {
    Clear();
    GLPrintAt(30, 25, 0, s);
    const std::vector<bool> got = Ink();
    // A plain char may be signed, so the byte goes through unsigned char first; otherwise 0xC4
    // could widen to 0xFFC4 instead of U+00C4.
    const QString text = QString(QChar(static_cast<char16_t>(static_cast<unsigned char>(s[0]))));
    const std::vector<bool> want = QtInk(canvas.Font->ToQFont(), 30, 25, text);
    // Two blank pictures would also be equal, so the reference must show some ink.
    EXPECT_GT(Count(want), 10) << s;
    EXPECT_EQ(got, want) << "glyph " << static_cast<int>(static_cast<unsigned char>(s[0]));
  }
}

TEST_F(GLText, PrintMovesByTheAdvancesAndResetsTheListBase) {
  QImage target(10, 10, QImage::Format_RGB32);
  TCanvas canvas(&target);
  ASSERT_EQ(GLFontCreate(canvas.Handle()), 1);
  const QFontMetrics fm(canvas.Font->ToQFont());
  GLPrintAt(5, 40, 0, "AB\x01");  // a control code moves nothing
  GLfloat pos[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  EXPECT_FLOAT_EQ(pos[0], 5.0f + fm.horizontalAdvance(QChar('A')) + fm.horizontalAdvance(QChar('B')));
  EXPECT_FLOAT_EQ(pos[1], 40.0f);
  GLint base = -1;
  // The list base is context state: a value left behind would shift the list numbers of later
  // glCallLists calls.
  glGetIntegerv(GL_LIST_BASE, &base);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLText, TheFontOfTheContextDecidesTheSize) {
  QImage target(10, 10, QImage::Format_RGB32);
  TCanvas small(&target), large(&target);
  small.Font->SetHeight(-10);
  large.Font->SetHeight(-40);
  int heights[2];
  TCanvas* canvases[2] = {&small, &large};
  for (int i = 0; i < 2; ++i) {
    GLFontDestroy();
    ASSERT_EQ(GLFontCreate(canvases[i]->Handle()), 1);
    Clear();
    GLPrintAt(10, 20, 0, "H");
    heights[i] = InkHeight(Ink());
  }
  EXPECT_GT(heights[0], 3);
  // The requested heights differ by a factor of four; asking for more than three leaves room for
  // rounding to whole pixels.
  EXPECT_GT(heights[1], 3 * heights[0]);
  // Without a canvas the default font serves.
  GLFontDestroy();
  ASSERT_EQ(GLFontCreate(nullptr), 1);
  Clear();
  GLPrintAt(10, 20, 0, "H");
  EXPECT_GT(Count(Ink()), 5);
}

TEST_F(GLText, DestroyDeletesTheListsOnce) {
  ASSERT_EQ(GLFontCreate(nullptr), 1);
  // The font owns 256 consecutive lists, one per byte value, so first and first + 255 check both
  // ends of the range.
  const GLuint first = GLFontFirstList();
  EXPECT_TRUE(glIsList(first));
  EXPECT_TRUE(glIsList(first + 255));
  EXPECT_EQ(GLFontDestroy(), 1);
  EXPECT_FALSE(glIsList(first));
  EXPECT_FALSE(glIsList(first + 255));
  EXPECT_EQ(GLFontFirstList(), 0u);
  EXPECT_EQ(GLFontDestroy(), 1);  // nothing left to delete
  // Printing without lists draws nothing visible.
  Clear();
  GLPrintAt(10, 20, 0, "H");
  EXPECT_EQ(Count(Ink()), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
