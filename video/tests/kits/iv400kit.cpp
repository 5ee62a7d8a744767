// A fake IV-400 SDK: every call logged, frames read as a YUV rectangle and
// converted to the test pattern.
#include "fakekit.h"

using namespace fakekit;

namespace {
// The size of the last rectangle read, kept because IV4Yuv2Rgb is given a pixel count but no width
// or height.
int gW = 0, gH = 0, gFrame = 0;
}

KIT_EXPORT int IV4Open(int code) {
  Record("IV4Open(%d)", code);
  // A test sets OpenResult to a nonzero value, such as 1, to make the card's Open fail.
  return Setting("OpenResult", 0);
}
// Record returns nothing, so the comma operator logs the call first and then yields the 0.
KIT_EXPORT int IV4Init(int mode) { return Record("IV4Init(%d)", mode), 0; }
KIT_EXPORT int IV4SetTVStandard(int s) { return Record("IV4SetTVStandard(%d)", s), 0; }
KIT_EXPORT int IV4Close() { return Record("IV4Close()"), 0; }
KIT_EXPORT int IV4SetOverlayMode(int mode) { return Record("IV4SetOverlayMode(0x%x)", mode), 0; }
KIT_EXPORT int IV4StartGrab(int mode) { return Record("IV4StartGrab(%d)", mode), 0; }
KIT_EXPORT int IV4StopGrab() { return Record("IV4StopGrab()"), 0; }
// The answer depends on the channel, 43 for channel 3, so a test can tell it from the plain 0 of
// the other calls.
KIT_EXPORT int IV4SetChannel(unsigned char channel) { return Record("IV4SetChannel(%d)", channel), 40 + channel; }
KIT_EXPORT int IV4SetVideoFrame(int a, int b, int c, int d) {
  return Record("IV4SetVideoFrame(%d,%d,%d,%d)", a, b, c, d), 0;
}
KIT_EXPORT int IV4SetImageFrameOnVideoFrame(short x, short y, short w, short h) {
  return Record("IV4SetImageFrameOnVideoFrame(%d,%d,%d,%d)", x, y, w, h), 0;
}
KIT_EXPORT int IV4SetImageWndOnScreen(short x, short y) { return Record("IV4SetImageWndOnScreen(%d,%d)", x, y), 0; }
KIT_EXPORT int IV4SetGrabWindow(short m, short x, short y, short w, short h) {
  return Record("IV4SetGrabWindow(%d,%d,%d,%d,%d)", m, x, y, w, h), 0;
}
KIT_EXPORT int IV4SetRGBColorKey(int r, int g, int b) { return Record("IV4SetRGBColorKey(%d,%d,%d)", r, g, b), 0; }
KIT_EXPORT int IV4RdPixelRect(int x, int y, int w, int h, void* buffer, int mode) {
  Record("IV4RdPixelRect(%d,%d,%d,%d,%d)", x, y, w, h, mode);
  // For 640 x 480 this writes byte 1228799, so a buffer with less than four bytes a pixel is
  // overrun here and a memory checker can report it.
  static_cast<unsigned char*>(buffer)[std::size_t(w) * std::size_t(h) * 4 - 1] = 0;  // the whole rectangle fits
  gW = w;
  gH = h;
  return 0;
}
// The source is ignored. The pattern is written only if the count equals the last rectangle, as
// 307200 does for 640 x 480, so IV4RdPixelRect has to come first; otherwise the output and the
// frame number stay as they were. Rows are packed at three bytes a pixel.
KIT_EXPORT int IV4Yuv2Rgb(const void*, void* rgb, int pixels, int bits, int mode) {
  Record("IV4Yuv2Rgb(%d,%d,%d)", pixels, bits, mode);
  if (pixels == gW * gH) FillFrame(static_cast<unsigned char*>(rgb), gW, gH, 3, gW * 3, gFrame++);
  return 0;
}
// Logs the request but creates no file.
KIT_EXPORT int IV4BMPSave(const char* name, int x, int y, int w, int h, int mode) {
  return Record("IV4BMPSave(%s,%d,%d,%d,%d,%d)", name, x, y, w, h, mode), 0;
}
