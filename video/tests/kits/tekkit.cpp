// A fake TEK card API: every call logged, colour controls with a range, a
// grab buffer holding the test pattern and grab-to-file as a 24-bit BMP.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fakekit.h"

using namespace fakekit;

namespace {
// The size used by the next grab, 640 x 480 until TEK_SetFormat_32 changes it. Closing the card
// does not restore it.
int gW = 640, gH = 480, gFrame = 0;
// Empty until the first successful grab, which is how the pointer and file calls know there is
// nothing to give.
std::vector<unsigned char> gBuffer;

// Writes the low byte first whatever the host's byte order: 54 in four bytes becomes 36 00 00 00
// in hex.
void Put(std::FILE* f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int((v >> (8 * i)) & 0xFF), f);
}
}  // namespace

// The comma operator logs the call before the scripted result is looked up.
KIT_EXPORT int TEK_DetectHW_32() { return Record("DetectHW()"), Setting("Detect", 1); }
KIT_EXPORT int TEK_Init_32() { return Record("Init()"), Setting("InitResult", 3); }
KIT_EXPORT int TEK_DeInit_32(int card) { return Record("DeInit(%d)", card), 0; }
// The value differs by control, 12 for control 2, so mixed-up controls show. The maximum comes
// before the minimum in the argument list.
KIT_EXPORT int TEK_GetVideoColor_32(int card, int control, int* value, int* maximum, int* minimum) {
  Record("GetVideoColor(%d,%d)", card, control);
  *value = 10 + control;
  *maximum = 200;
  *minimum = -5;
  return 0;
}
KIT_EXPORT int TEK_SetVideoColor_32(int card, int control, int value) {
  return Record("SetVideoColor(%d,%d,%d)", card, control, value), 0;
}
KIT_EXPORT int TEK_SetActiveSource_32(int card, int channel) { return Record("SetActiveSource(%d,%d)", card, channel), 0; }
KIT_EXPORT int TEK_SetOutputWindow_32(int card, void* window, int* x, int* y, int* w, int* h) {
  // The window is logged as a word because its address changes from run to run. The four numbers
  // come by pointer and must not be null.
  return Record("SetOutputWindow(%d,%s,%d,%d,%d,%d)", card, window ? "panel" : "null", *x, *y, *w, *h), 0;
}
KIT_EXPORT int TEK_SetCaptureImgType_32(int card, int type) { return Record("SetCaptureImgType(%d,%d)", card, type), 0; }
KIT_EXPORT int TEK_SetFormat_32(int card, int w, int h) {
  Record("SetFormat(%d,%d,%d)", card, w, h);
  std::lock_guard lock(gLock);
  gW = w;
  gH = h;
  return 0;
}
KIT_EXPORT int TEK_SetPreviewMode_32(int card, int mode) { return Record("SetPreviewMode(%d,%d)", card, mode), 0; }
KIT_EXPORT int TEK_Freeze_32(int card) { return Record("Freeze(%d)", card), 0; }
KIT_EXPORT int TEK_UnFreeze_32(int card) { return Record("UnFreeze(%d)", card), 0; }
KIT_EXPORT int TEK_StartGrabWithoutStopping_32(int card) { return Record("StartGrab(%d)", card), 0; }
KIT_EXPORT int TEK_StopGrab_32(int card) { return Record("StopGrab(%d)", card), 0; }
KIT_EXPORT int TEK_FreezeAndGrabFrame_32(int card, int mode) {
  Record("FreezeAndGrabFrame(%d,%d)", card, mode);
  // Here 0 means failure and 1 success. A failed grab leaves the previous picture in the buffer.
  if (Setting("FailGrab", 0)) return 0;
  std::lock_guard lock(gLock);
  // Packed rows, top row first: 640 * 480 * 3 = 921600 bytes.
  gBuffer.assign(std::size_t(gW) * std::size_t(gH) * 3, 0);
  FillFrame(gBuffer.data(), gW, gH, 3, gW * 3, gFrame++);
  return 1;
}
KIT_EXPORT void* TEK_GetGrabBufPointer_32(int card) {
  Record("GetGrabBufPointer(%d)", card);
  std::lock_guard lock(gLock);
  // Points into the fake's own memory: the caller must not free it, and should fetch it again
  // after each grab because a larger picture may move it.
  return gBuffer.empty() ? nullptr : gBuffer.data();
}
KIT_EXPORT int TEK_GrabFrameToFile_32(int card, const char* name) {
  Record("GrabFrameToFile(%d)", card);
  std::lock_guard lock(gLock);
  // Without a grab the call fails before any file is created.
  if (gBuffer.empty()) return 0;
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return 0;
  // BMP rows are padded to a multiple of four bytes: a width of 101 gives 303 bytes, stored as
  // 304, while 640 gives 1920 and needs no padding.
  const std::uint32_t row = std::uint32_t(gW) * 3, stride = (row + 3) / 4 * 4, size = stride * std::uint32_t(gH);
  std::fputc('B', f);
  std::fputc('M', f);
  // The pixels follow 54 bytes of headers, 14 + 40, so a 640 x 480 file is 921654 bytes long.
  Put(f, 54 + size, 4);
  Put(f, 0, 4);
  Put(f, 54, 4);
  Put(f, 40, 4);
  Put(f, std::uint32_t(gW), 4);
  // A positive height means the bottom row is stored first, which is why the loop below runs from
  // gH - 1 down to 0.
  Put(f, std::uint32_t(gH), 4);
  Put(f, 1, 2);
  Put(f, 24, 2);
  Put(f, 0, 4);
  Put(f, size, 4);
  Put(f, 2835, 4);
  Put(f, 2835, 4);
  Put(f, 0, 4);
  Put(f, 0, 4);
  for (int y = gH - 1; y >= 0; --y) {
    // The buffer already holds blue, green, red, the order a 24-bit BMP uses, so rows are copied
    // unchanged.
    std::fwrite(&gBuffer[std::size_t(y) * row], 1, row, f);
    for (std::uint32_t p = row; p < stride; ++p) std::fputc(0, f);
  }
  // Buffered data may be written only on closing, so a failure there is reported as 0 as well.
  return std::fclose(f) == 0 ? 1 : 0;
}
