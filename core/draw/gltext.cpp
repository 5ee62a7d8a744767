#include "core/draw/gltext.h"

#include <GL/gl.h>

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "platform/vcl/canvas.h"

namespace {
GLuint gFontFirstList = 0;  // first of the 256 lists, 0 when there are none

QFont FontOf(HDC dc) {
  if (dc && dc->Canvas) return dc->Canvas->Font->ToQFont();
  TFont standard;
  return standard.ToQFont();
}

// Compiles one list: the glyph of code as a glBitmap whose origin is the
// glyph's origin on the base line, moving the raster position by its
// advance. Control codes get an empty list.
void CompileGlyph(GLuint list, int code, const QFont& font, const QFontMetrics& fm) {
  glNewList(list, GL_COMPILE);
  if (code < 32 || code == 127) {
    glEndList();
    return;
  }
  const QChar ch(static_cast<char16_t>(code));  // Latin-1 for 128 .. 255
  const int advance = fm.horizontalAdvance(ch);
  const QRect box = fm.boundingRect(ch);  // relative to the origin on the base line
  // A cell that holds the glyph's ink and the font's line, one pixel spare.
  const int left = std::min(0, box.left()) - 1;
  const int right = std::max(advance, box.right() + 1) + 1;
  const int top = std::min(-fm.ascent(), box.top()) - 1;
  const int bottom = std::max(fm.descent(), box.bottom() + 1) + 1;
  const int w = right - left, h = bottom - top;

  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(0);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(-left, -top, QString(ch));
  }
  // glBitmap rows run bottom to top, one bit per pixel, high bit first.
  const int rowBytes = (w + 7) / 8;
  std::vector<GLubyte> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    const uchar* src = img.constScanLine(y);
    GLubyte* dst = bits.data() + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(rowBytes);
    for (int x = 0; x < w; ++x)
      if (src[x] >= 128) dst[x / 8] |= GLubyte(0x80u >> (x % 8));
  }
  glBitmap(w, h, static_cast<GLfloat>(-left), static_cast<GLfloat>(bottom),
           static_cast<GLfloat>(advance), 0.0f, bits.data());
  glEndList();
}
}  // namespace

int GLFontCreate(HDC dc) {
  const GLuint first = glGenLists(256);
  if (first == 0) {
    gFontFirstList = 0;
    return 0;
  }
  gFontFirstList = first;
  QFont font = FontOf(dc);
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics fm(font);

  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int code = 0; code < 256; ++code) CompileGlyph(first + GLuint(code), code, font, fm);
  glPopClientAttrib();
  return 1;
}

int GLFontDestroy() {
  if (gFontFirstList != 0 && glIsList(gFontFirstList)) glDeleteLists(gFontFirstList, 256);
  gFontFirstList = 0;
  return 1;
}

int GLPrint(const char* text) {
  if (!text) return 1;
  glListBase(gFontFirstList);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glListBase(0);
  return 1;
}

int GLPrintAt(float x, float y, float z, const char* text) {
  glRasterPos3f(x, y, z);
  return GLPrint(text);
}

unsigned GLFontFirstList() { return gFontFirstList; }
