// The sphere and the axis cursor drawn by OpenGL into an offscreen
// framebuffer and found on the picture read back.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/pens.h"
#include "core/transform.h"
#include "geometry/axiscursor.h"
#include "geometry/pointqueue.h"
#include "geometry/scircle.h"

namespace {

constexpr int W = 200, H = 200;

struct TRgb {
  int r, g, b;
};

// A compatibility-profile context on an offscreen surface with a colour
// framebuffer of W x H.
class FeatureGL : public ::testing::Test {
 protected:
  void SetUp() override {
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
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
    ASSERT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // World units are pixels, origin at the bottom left.
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    InitSolidPens();
    ClearSolidMemory();
    ready = true;
  }
  void TearDown() override {
    ClearSolidMemory();
    if (!ready) return;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteRenderbuffers(1, &rbo);
    gl->glDeleteFramebuffers(1, &fbo);
    context->doneCurrent();
  }
  void ReadBack() {
    glFinish();
    pixels.assign(W * H * 4, 0);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  TRgb At(int x, int y) const {
    const unsigned char* p = &pixels[(y * W + x) * 4];
    return TRgb{p[0], p[1], p[2]};
  }
  int CountNear(int x, int y, int d, TRgb c) const {
    int n = 0;
    for (int j = std::max(0, y - d); j <= std::min(H - 1, y + d); ++j)
      for (int i = std::max(0, x - d); i <= std::min(W - 1, x + d); ++i) {
        const TRgb p = At(i, j);
        n += p.r == c.r && p.g == c.g && p.b == c.b;
      }
    return n;
  }

  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLContext> context;
  QOpenGLFunctions* gl = nullptr;
  GLuint fbo = 0, rbo = 0;
  bool ready = false;
  std::vector<unsigned char> pixels;
};

const TRgb Blue{0, 0, 255}, Red{255, 0, 0}, White{255, 255, 255}, Grey{200, 200, 200},
    Black{0, 0, 0};

TEST_F(FeatureGL, SphereIsAFilledDiscInItsPen) {
  for (short state : {0, 1}) {
    glClear(GL_COLOR_BUFFER_BIT);
    TSSphere sphere(6);
    for (const auto& d : {TPoint3D(1, 0, 0), TPoint3D(-1, 0, 0), TPoint3D(0, 1, 0),
                          TPoint3D(0, -1, 0), TPoint3D(0, 0, 1), TPoint3D(0, 0, -1)}) {
      const TPoint3D p = TPoint3D(100, 100, 0) + d * 40;
      PushInputPoint(p.x, p.y, p.z);
    }
    ASSERT_EQ(sphere.Calculate(), 1);
    sphere.SetState(state);
    sphere.DrawGL();
    ReadBack();
    const TRgb pen = state ? Red : Blue;
    for (const auto& [x, y] : {std::pair{100, 100}, {125, 100}, {100, 70}, {80, 120}})
      EXPECT_EQ(CountNear(x, y, 0, pen), 1) << x << "," << y << " state " << state;
    EXPECT_EQ(CountNear(100 + 45, 100, 2, pen), 0);
    EXPECT_EQ(CountNear(30, 30, 5, White), 121);
  }
}

TEST_F(FeatureGL, CursorGridCoversItsWindow) {
  TSAxisCursor cursor;
  cursor.GridOrigin = TPoint2D(0, 0);
  cursor.GridSize = TPoint2D(0, 0);
  cursor.DrawGL();  // a document of one point: no window, nothing drawn
  ReadBack();
  EXPECT_EQ(CountNear(100, 100, 99, White), 199 * 199);

  cursor.GridSize = TPoint2D(200, 200);
  cursor.Transform(MatrixTranslate(103, 103, 0));  // the axes move, the grid does not
  cursor.DrawGL();
  cursor.EndDrawGL();
  ReadBack();
  // Lines every 10 units (the grid's step for a window of 200).
  for (int x : {50, 100, 150}) EXPECT_GT(CountNear(x, 55, 1, Grey), 0) << x;
  EXPECT_EQ(CountNear(55, 55, 2, Grey), 0);
  // The arrows from the moved origin: X to 113, Y to 113.
  EXPECT_GT(CountNear(108, 103, 1, Black), 0);
  EXPECT_GT(CountNear(103, 108, 1, Black), 0);
  EXPECT_EQ(CountNear(120, 103, 1, Black), 0);
  EXPECT_EQ(CountNear(108, 108, 1, Black), 0);
}

}  // namespace
