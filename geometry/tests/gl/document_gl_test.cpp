// The document drawn by OpenGL into an offscreen framebuffer and found on
// the picture read back.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <memory>
#include <vector>

#include "core/pens.h"
#include "geometry/axiscursor.h"
#include "geometry/pointqueue.h"
#include "geometry/solidobj.h"

namespace {

constexpr int W = 200, H = 200;

struct TRgb {
  int r, g, b;
};

// A compatibility-profile context on an offscreen surface with a colour
// framebuffer of W x H.
class DocumentGL : public ::testing::Test {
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
  // Pixels of one colour within d of (x, y).
  int CountNear(int x, int y, int d, TRgb c) const {
    int n = 0;
    for (int j = y - d; j <= y + d; ++j)
      for (int i = x - d; i <= x + d; ++i) {
        const TRgb p = At(i, j);
        n += p.r == c.r && p.g == c.g && p.b == c.b;
      }
    return n;
  }
  int CountAll(TRgb c) const { return CountNear(W / 2, H / 2, W / 2 - 1, c); }

  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLContext> context;
  QOpenGLFunctions* gl = nullptr;
  GLuint fbo = 0, rbo = 0;
  bool ready = false;
  std::vector<unsigned char> pixels;
};

const TRgb Blue{0, 0, 255}, Red{255, 0, 0}, White{255, 255, 255};

TEST_F(DocumentGL, LineAndCircleAppearWhereTheyAre) {
  TSolidObj doc;
  const int cursor = AxisCursorSwitch;
  AxisCursorSwitch = 0;
  PushInputPoint(20, 50, 0);
  PushInputPoint(180, 50, 0);
  ASSERT_NE(doc.MeasureSolid(siLINE, false), nullptr);
  // A circle of radius 40 about (100, 130), measured at four points.
  for (const auto& p : {TPoint3D(140, 130, 0), TPoint3D(100, 170, 0), TPoint3D(60, 130, 0),
                        TPoint3D(100, 90, 0)})
    PushInputPoint(p.x, p.y, p.z);
  ASSERT_NE(doc.MeasureSolid(siLEASTCIRCLE, false), nullptr);
  doc.DrawGL();
  AxisCursorSwitch = cursor;
  ReadBack();

  // The line: along y = 50 between its ends, nothing beyond them.
  for (int x : {30, 60, 100, 150, 170}) EXPECT_GT(CountNear(x, 50, 1, Blue), 0) << x;
  EXPECT_EQ(CountNear(100, 60, 3, Blue), 0);
  EXPECT_EQ(CountNear(195, 50, 3, Blue), 0);
  // The circle: at 45 degrees, away from its measured points; not inside.
  EXPECT_GT(CountNear(100 + 28, 130 + 28, 2, Blue), 0);
  EXPECT_GT(CountNear(100 - 28, 130 - 28, 2, Blue), 0);
  EXPECT_EQ(CountNear(100 + 15, 130 + 15, 3, Blue), 0);
  EXPECT_EQ(At(5, 195).r, White.r);
  EXPECT_EQ(CountAll(Red), 0);
}

TEST_F(DocumentGL, SelectedFeatureDrawsInTheSelectionColour) {
  TSolidObj doc;
  const int cursor = AxisCursorSwitch;
  AxisCursorSwitch = 0;
  PushInputPoint(20, 100, 0);
  PushInputPoint(180, 100, 0);
  TSolid* line = doc.MeasureSolid(siLINE, false);
  ASSERT_NE(line, nullptr);
  line->SetState(1);
  doc.DrawGL();
  AxisCursorSwitch = cursor;
  ReadBack();
  EXPECT_GT(CountNear(100, 100, 1, Red), 0);
  EXPECT_EQ(CountNear(100, 100, 1, Blue), 0);
}

}  // namespace
