#pragma once
// The fixture of the feature drawing tests: a 200 x 200 framebuffer cleared
// to white, the feature pens, and an empty feature memory before and after.
#include <GL/gl.h>

#include "core/draw/pens.h"
#include "geometry/base/session.h"
#include "geometry/base/solid.h"
#include "tests/support/gl_offscreen.h"

class TFeatureGLTest : public TGLOffscreenTest {
 protected:
  TFeatureGLTest() : TGLOffscreenTest(200, 200) {}
  void SetUp() override {
    OpenGL(100);
    if (!GLReady()) return;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ResetSession();
  }
  void TearDown() override {
    ResetSession();
    CloseGL();
  }
};
