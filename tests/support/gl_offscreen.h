#pragma once
// The base of the OpenGL tests: a compatibility-profile context on an
// offscreen surface drawing into a colour framebuffer of Width x Height,
// one unit per pixel with the origin at the bottom left, and the pixels
// read back from it. Without a display (run under xvfb-run) the test is
// skipped.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <algorithm>
#include <memory>
#include <vector>

struct TRgb {
  int r, g, b;
};

class TGLOffscreenTest : public ::testing::Test {
 protected:
  TGLOffscreenTest(int width, int height) : Width(width), Height(height) {}

  // Makes the context current with the framebuffer bound and the projection
  // set, z within [-depth, depth]. Skips the test without a context and
  // fails it for a framebuffer that is not complete; GLReady() tells the
  // fixture's SetUp whether to go on.
  void OpenGL(double depth) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(format);
    surface->create();
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create() || !context->makeCurrent(surface.get()))
      GTEST_SKIP() << "no OpenGL context (run under xvfb-run)";
    gl = context->functions();
    gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glGenRenderbuffers(1, &rbo);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, rbo);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Width, Height);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
    ASSERT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, Width, 0, Height, -depth, depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ready = true;
  }
  bool GLReady() const { return ready; }
  // Releases the framebuffer and the context made current by OpenGL().
  void CloseGL() {
    if (!ready) return;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteRenderbuffers(1, &rbo);
    gl->glDeleteFramebuffers(1, &fbo);
    context->doneCurrent();
    ready = false;
  }

  // The framebuffer into pixels: RGBA, bottom row first.
  void ReadBack() {
    glFinish();
    pixels.assign(static_cast<size_t>(Width) * Height * 4, 0);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  TRgb At(int x, int y) const {
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * Width + x) * 4];
    return TRgb{p[0], p[1], p[2]};
  }
  // Pixels of one colour within d of (x, y), inside the framebuffer.
  int CountNear(int x, int y, int d, TRgb c) const {
    int n = 0;
    for (int j = std::max(0, y - d); j <= std::min(Height - 1, y + d); ++j)
      for (int i = std::max(0, x - d); i <= std::min(Width - 1, x + d); ++i) {
        const TRgb p = At(i, j);
        n += p.r == c.r && p.g == c.g && p.b == c.b;
      }
    return n;
  }

  const int Width, Height;
  std::vector<unsigned char> pixels;

 private:
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLContext> context;
  QOpenGLFunctions* gl = nullptr;
  GLuint fbo = 0, rbo = 0;
  bool ready = false;
};
