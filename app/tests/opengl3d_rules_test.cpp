// The 3D view's conversions that need no window: pixel-format flags, the
// clear colour as a control colour, and the printed size.
#include <gtest/gtest.h>

#include "app/opengl3d.h"

namespace {

TEST(OpenGLRules, FlagsBecomeThePixelFormatBits) {
  struct Case {
    TGLFlags flags;
    unsigned bits;
  };
  const Case cases[] = {
      {TGLFlags(), 0},
      {TGLFlags() << f_DOUBLEBUFFER << f_DRAW_TO_WINDOW << f_SUPPORT_OPENGL, 0x25},
      {TGLFlags() << f_DRAW_TO_BITMAP << f_SUPPORT_GDI, 0x18},
      {TGLFlags() << f_GENERIC_ACCELERATED << f_GENERIC_FORMAT << f_NEED_PALETTE
                  << f_NEED_SYSTEM_PALETTE,
       0x11C0},
      {TGLFlags() << f_STEREO << f_SWAP_COPY << f_SWAP_EXCHANGE << f_SWAP_LAYER_BUFFERS, 0xE02},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertGLFlags(c.flags), c.bits);
  EXPECT_EQ(ConvertGLPixelType(pt_TYPE_RGBA), 0);
  EXPECT_EQ(ConvertGLPixelType(pt_TYPE_COLORINDEX), 1);
}

// Rounded, never wrapped: full intensity stays 255.
TEST(OpenGLRules, ClearColourRoundsToTheNearestByte) {
  struct Case {
    float r, g, b;
    TColor expect;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, clWhite},
      {0.0f, 0.0f, 0.0f, clBlack},
      {255 / 256.0f, 128 / 256.0f, 1 / 256.0f, RGB(254, 128, 1)},
      {10 / 255.0f, 200 / 255.0f, 30 / 255.0f, RGB(10, 200, 30)},
      {1.5f, -0.2f, 0.5f, RGB(255, 0, 128)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClearColorToColor(c.r, c.g, c.b), c.expect) << c.r << " " << c.g << " " << c.b;
  // Every byte through the clear colour and back is itself.
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(ClearColorToColor(v / 255.0f, v / 255.0f, v / 255.0f),
              RGB(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)));
}

TEST(OpenGLRules, PrintedSizeByScale) {
  struct Case {
    TGLPrintScale scale;
    int w, h, ppi, ownPpi, pageW, pageH;
    int W, H;
  };
  const Case cases[] = {
      {ps_NONE, 320, 240, 600, 96, 4800, 6600, 320, 240},
      // The screen's inches on paper.
      {ps_PROPORTIONAL, 320, 240, 600, 96, 4800, 6600, 2000, 1500},
      {ps_PROPORTIONAL, 320, 240, 300, 120, 2400, 3300, 800, 600},
      // To fit: a landscape picture on a portrait page takes the width.
      {ps_PRINT_TO_FIT, 320, 240, 600, 96, 4800, 6600, 4800, 3600},
      // A tall picture on a wide page takes the height.
      {ps_PRINT_TO_FIT, 100, 400, 600, 96, 6600, 4800, 1200, 4800},
  };
  for (const Case& c : cases) {
    int W = -1, H = -1;
    PrintedSize(c.scale, c.w, c.h, c.ppi, c.ppi, c.ownPpi, c.pageW, c.pageH, &W, &H);
    EXPECT_EQ(W, c.W) << c.scale << " " << c.w << "x" << c.h;
    EXPECT_EQ(H, c.H) << c.scale << " " << c.w << "x" << c.h;
  }
}

}  // namespace
