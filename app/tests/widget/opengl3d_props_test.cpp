// The 3D panel's properties, on a widget that is never shown.
#include <gtest/gtest.h>

#include <QSurfaceFormat>

#include "app/opengl3d.h"
#include "geometry/vcl/solidobjvcl.h"

namespace {

TEST(OpenGLProps, DefaultsAndRefusedValues) {
  TMyOpenGL v;
  EXPECT_EQ(v.GetGLColorBits(), 32);
  EXPECT_EQ(v.GetGLDepthBits(), 32);
  EXPECT_EQ(v.PixelFormatFlags(), 0x25u);
  EXPECT_EQ(v.GetPrintScale(), ps_PROPORTIONAL);
  EXPECT_FALSE(v.GetColorUsedForBackground());
  EXPECT_FALSE(v.PixelFormatChanged());
  EXPECT_EQ(v.RequestedFormat().profile(), QSurfaceFormat::CompatibilityProfile);

  // -1 and 256 are refused, and 32 is the value already held, so none of the three may mark the
  // format as changed.
  for (short bad : {short(-1), short(256), short(32)}) {
    v.SetGLColorBits(bad);
    v.SetGLDepthBits(bad);
  }
  EXPECT_FALSE(v.PixelFormatChanged());
  v.SetGLDepthBits(16);
  EXPECT_TRUE(v.PixelFormatChanged());
  EXPECT_EQ(v.RequestedFormat().depthBufferSize(), 16);

  // GDI drawing and double buffering together are refused.
  const TGLFlags before = v.GetGLFlags();
  // The set is refused as a whole: the earlier flags stay, rather than one of the two conflicting
  // flags being dropped.
  v.SetGLFlags(TGLFlags() << f_SUPPORT_GDI << f_DOUBLEBUFFER << f_SUPPORT_OPENGL);
  EXPECT_TRUE(v.GetGLFlags() == before);
  v.SetGLFlags(TGLFlags() << f_SUPPORT_GDI << f_DRAW_TO_BITMAP);
  EXPECT_EQ(v.PixelFormatFlags(), 0x18u);
  EXPECT_EQ(v.RequestedFormat().swapBehavior(), QSurfaceFormat::SingleBuffer);

  struct Case {
    int set, expect;
  };
  v.SetPixelsPerInch(96);
  // The cases build on each other, so their order matters: 35 leaves the 96 set above, 36 is the
  // lowest accepted here, and -5 leaves the 200 of the case before it.
  for (const Case& c : {Case{35, 96}, Case{36, 36}, Case{200, 200}, Case{-5, 200}}) {
    v.SetPixelsPerInch(c.set);
    EXPECT_EQ(v.GetPixelsPerInch(), c.expect) << c.set;
  }
  v.SetPixelsPerInch(0);
  EXPECT_GT(v.GetPixelsPerInch(), 0);  // the screen's
}

TEST(OpenGLProps, DocumentLinkIsForgottenWhenTheComponentGoes) {
  TOpenGLObj view;
  auto solids = std::make_unique<TSolidObjVcl>(nullptr);
  view.SetSolidObj(solids.get());
  EXPECT_EQ(view.GetSolidObj(), solids.get());
  // The component dies while the view still links to it; the view must drop the pointer or
  // GetSolidObj would return a dangling one.
  solids.reset();
  EXPECT_EQ(view.GetSolidObj(), nullptr);
  EXPECT_EQ(view.GetFigKind(), Front);
  // Both values lie outside the accepted range and leave Front in place.
  view.SetFigKind(-1);
  view.SetFigKind(18);
  EXPECT_EQ(view.GetFigKind(), Front);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(view.GetRotation()[i][j], i == j ? 1.0 : 0.0);
}

}  // namespace
