// A fake Picolo kit: four registered buffers, the selected one filled with
// the test pattern and the acquisition callback called from the kit's own
// thread while acquisition runs (continuous) or once per single grab.
#include "fakekit.h"

using namespace fakekit;

namespace {
// Memory is the caller's and is never freed here.
struct TBuffer {
  unsigned char* Memory = nullptr;
  int Size = 0;
};
std::map<int, TBuffer> gBuffers;  // by id
int gNextId = 10;
// An index from 0, not an id: Step adds 10 to find the buffer.
int gSelected = 0;
int gFormat = 1;
int gContinuous = 0;
// Single grabs still owed, 0 or 1.
int gPending = 0;
int gFrame = 0;
void (*gCallback)(void*) = nullptr;
void* gContext = nullptr;
float gGain = 0, gOffset = 0, gUGain = 0;
// Without the Hue pair, as in the partial kit, nothing uses this variable, hence the attribute.
[[maybe_unused]] float gHue = 0;
TFrameThread gThread;

// Set by PicoloSelectVideoInput; 1 gives the larger frame and any other value the smaller.
int gStandard = 2;
// NTSC frames are 64 x 48, PAL frames 76 x 57.
int WidthLocked() { return gStandard == 1 ? 76 : 64; }
// The two Locked functions expect gLock to be held already. Width and Height take it themselves,
// so calling those from Step would deadlock.
int HeightLocked() { return gStandard == 1 ? 57 : 48; }
int Width() {
  std::lock_guard lock(gLock);
  return WidthLocked();
}
int Height() {
  std::lock_guard lock(gLock);
  return HeightLocked();
}
// Format 2 takes three bytes a pixel, 7 takes one, and the rest take four.
int BytesPerPixel(int format) { return format == 2 ? 3 : format == 7 ? 1 : 4; }

// One frame into the selected buffer, then the callback (outside the lock).
void Step() {
  // Local copies let the callback run after gLock is released, so it can call kit functions that
  // take the lock.
  void (*callback)(void*) = nullptr;
  void* context = nullptr;
  {
    std::lock_guard lock(gLock);
    if (!gContinuous && gPending == 0) return;
    if (gPending > 0) --gPending;
    // Index 2 means id 12. This works because ids are handed out in order from 10.
    auto it = gBuffers.find(gSelected + 10);
    if (it == gBuffers.end() || !it->second.Memory) return;
    const int w = WidthLocked(), h = HeightLocked();
    const int bpp = BytesPerPixel(gFormat);
    // A frame that does not fit is not written or counted, but the callback is still called. A
    // buffer of 64 * 48 * 4 = 12288 bytes, for example, cannot take a 76 x 57 frame of 17328.
    if (w * h * bpp <= it->second.Size) FillFrame(it->second.Memory, w, h, bpp, w * bpp, gFrame++);
    callback = gCallback;
    context = gContext;
  }
  if (callback) callback(context);
}
}  // namespace

KIT_EXPORT int PicoloStart(int index) {
  Record("PicoloStart(%d)", index);
  const int result = Setting("StartResult", 0);
  // A negative StartResult is returned as the error; otherwise the board handle is 7, even for a
  // positive setting.
  return result < 0 ? result : 7;
}
KIT_EXPORT int PicoloStop(int board) {
  Record("PicoloStop(%d)", board);
  return 0;
}
KIT_EXPORT int PicoloSelectVideoInput(int board, int channel, int standard) {
  Record("PicoloSelectVideoInput(%d,%d,%d)", board, channel, standard);
  std::lock_guard lock(gLock);
  // Frame size follows the standard, so sizes asked for earlier no longer hold after a change.
  gStandard = standard;
  return 0;
}
KIT_EXPORT int PicoloSelectImageFormat(int board, int format) {
  Record("PicoloSelectImageFormat(%d,%d)", board, format);
  std::lock_guard lock(gLock);
  gFormat = format;
  return 0;
}
KIT_EXPORT int PicoloGetImageSize(int board, int* width, int* height) {
  Record("PicoloGetImageSize(%d)", board);
  *width = Width();
  *height = Height();
  return 0;
}
// Counts four bytes a pixel whatever the format, 12288 for 64 x 48, so the buffer is large enough
// for each format at that size.
KIT_EXPORT int PicoloGetImageBufferSize(int board, int* size) {
  Record("PicoloGetImageBufferSize(%d)", board);
  *size = Width() * Height() * 4;
  return 0;
}
KIT_EXPORT int PicoloSetImageBuffer(int board, void* memory, int size, int align, int* sizeOut) {
  Record("PicoloSetImageBuffer(%d,%d,%d)", board, size, align);
  // Checked before the lock, since Setting takes gLock too. On failure no id is used up.
  if (Setting("FailBuffer", 0)) return -1;
  std::lock_guard lock(gLock);
  const int id = gNextId++;
  gBuffers[id] = {static_cast<unsigned char*>(memory), size};
  // Touch the whole block: a block smaller than announced shows under ASan.
  static_cast<unsigned char*>(memory)[size - 1] = 0;
  *sizeOut = size;
  return id;
}
KIT_EXPORT int PicoloSetBufferList(int board, int* ids, int count) {
  // Four ids are read whatever count says, so the array needs at least four entries. The list is
  // only logged; Step goes by the selected index.
  Record("PicoloSetBufferList(%d,%d,%d,%d,%d,%d)", board, ids[0], ids[1], ids[2], ids[3], count);
  return 0;
}
KIT_EXPORT int PicoloReleaseImageBuffer(int board, int id) {
  Record("PicoloReleaseImageBuffer(%d,%d)", board, id);
  std::lock_guard lock(gLock);
  gBuffers.erase(id);
  // Starting over at 10 keeps the index + 10 rule true for the next set of buffers.
  if (gBuffers.empty()) gNextId = 10;
  return 0;
}
// The index is not checked. If no buffer has that id, Step returns without a frame or a callback.
KIT_EXPORT int PicoloSelectBuffer(int board, int index) {
  Record("PicoloSelectBuffer(%d,%d)", board, index);
  std::lock_guard lock(gLock);
  gSelected = index;
  return 0;
}
KIT_EXPORT int PicoloAcquire(int board, int mode, int count) {
  Record("PicoloAcquire(%d,%d,%d)", board, mode, count);
  std::lock_guard lock(gLock);
  // Mode 2 runs until another mode is given. Mode 1 with count 2 owes one frame, and any other
  // combination just ends continuous running.
  if (mode == 2) gContinuous = 1;
  else gContinuous = 0;
  if (mode == 1 && count == 2) gPending = 1;
  return 0;
}
KIT_EXPORT int PicoloWaitAcquisitionEnd(int board) {
  // Returns at once, so a test that needs the frame has to watch for the callback.
  Record("PicoloWaitAcquisitionEnd(%d)", board);
  return 0;
}
KIT_EXPORT int PicoloRegisterAcquisitionCallback(int board, void (*callback)(void*), void* context) {
  Record("PicoloRegisterAcquisitionCallback(%d,%s)", board, context ? "device" : "null");
  {
    std::lock_guard lock(gLock);
    gCallback = callback;
    gContext = context;
  }
  // Starts the thread only after the callback is stored; while it already runs, this does nothing.
  gThread.Start(Step);
  return 0;
}
KIT_EXPORT int PicoloUnregisterAcquisitionCallback(int board) {
  Record("PicoloUnregisterAcquisitionCallback(%d)", board);
  // Joins before taking the lock, because a step in progress may be waiting for gLock. It must not
  // be called from the callback, which runs on the thread being joined. Once it returns, the
  // context may be destroyed.
  gThread.Stop();
  std::lock_guard lock(gLock);
  gCallback = nullptr;
  gContext = nullptr;
  return 0;
}
// Makes a write and read pair for one control: FLOAT_PAIR(Gain, gGain) defines PicoloWriteGain and
// PicoloReadGain over gGain. Writes log the value with %g, so 0.5 shows as 0.5; reads log only the
// board.
#define FLOAT_PAIR(Name, var)                              \
  KIT_EXPORT int PicoloWrite##Name(int board, float v) {   \
    Record("PicoloWrite" #Name "(%d,%g)", board, double(v)); \
    std::lock_guard lock(gLock);                           \
    var = v;                                               \
    return 0;                                              \
  }                                                        \
  KIT_EXPORT int PicoloRead##Name(int board, float* v) {   \
    Record("PicoloRead" #Name "(%d)", board);              \
    std::lock_guard lock(gLock);                           \
    *v = var;                                              \
    return 0;                                              \
  }
FLOAT_PAIR(Gain, gGain)
FLOAT_PAIR(Offset, gOffset)
FLOAT_PAIR(UGain, gUGain)
#ifndef FAKE_KIT_PARTIAL
FLOAT_PAIR(Hue, gHue)  // the partial kit lacks these two
#endif

// The value a read returns next (a test's "the card reports").
KIT_EXPORT void FakePicoloSetGain(float v) {
  // Changes the value without a log line, so a test can make the card report something the binding
  // never wrote.
  std::lock_guard lock(gLock);
  gGain = v;
}
KIT_EXPORT int FakeKitFrames() {
  std::lock_guard lock(gLock);
  // Counts frames written to a buffer, not callbacks, and is not reset by stopping or
  // unregistering.
  return gFrame;
}
