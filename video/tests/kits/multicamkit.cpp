// A fake MultiCam kit: boards and channels as the test sets them, surfaces
// the binding hands in, and the "surface filled" signal called from the
// kit's own thread for every active channel.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fakekit.h"

// The surface description as the kit reads it.
struct TMultiCamSurfaceInfo {
  // Filled in by the caller and read through a pointer, so field order and sizes must be the same
  // on both sides.
  int StructSize, Kind;
  void* Buffer;
  int Size, Pitch, Planes;
};
// 36 bytes ahead of the channel states plus 30 entries of 8 bytes: 36 + 240 = 276.
constexpr int MultiCamBoardRecordBytes = 276;
constexpr int MultiCamMaxChannels = 30;

using namespace fakekit;

namespace {
// Pending counts frames still owed to a single grab. Next only grows and is reduced modulo the
// number of surfaces when used, so surfaces may be added or removed between frames.
struct TChannel {
  std::map<int, int> Params;
  std::vector<int> Surfaces;
  int Pending = 0;
  int Next = 0;
};
// The memory belongs to the caller and must stay valid until the surface is deleted.
struct TSurface {
  unsigned char* Buffer = nullptr;
  int Size = 0;
};
std::map<int, TChannel> gChannels;
std::map<int, TSurface> gSurfaces;
// Goes back to 40 once all surfaces are gone, so the handles in the log are the same after a close
// and reopen.
int gNextSurface = 40;
void (*gCallback)(void*, void*) = nullptr;
void* gContext = nullptr;
bool gMasked = false, gStarted = false;
int gFrame = 0;
TFrameThread gThread;

// Parameter 13 set to 2 gives 76 x 57; unset or any other value gives 64 x 48.
int WidthOf(const TChannel& c) { return c.Params.count(13) && c.Params.at(13) == 2 ? 76 : 64; }
int HeightOf(const TChannel& c) { return c.Params.count(13) && c.Params.at(13) == 2 ? 57 : 48; }
// Parameter 146 picks the pixel size: 1 gives four bytes, 0 gives one, anything else or unset
// gives three.
int BytesOf(const TChannel& c) {
  const int f = c.Params.count(146) ? c.Params.at(146) : 2;
  return f == 1 ? 4 : f == 0 ? 1 : 3;
}

// Delivers at most one frame. The callback is copied under the lock but called after it is
// released, because gLock is not recursive and a callback that enters the kit would otherwise
// deadlock.
void Step() {
  void (*callback)(void*, void*) = nullptr;
  void* context = nullptr;
  unsigned char signal[24] = {};
  {
    std::lock_guard lock(gLock);
    if (!gCallback || !gMasked || !gStarted) return;
    for (auto& [handle, c] : gChannels) {
      // Parameter 163 must be 1. With 157 at -1 the channel runs on without end; otherwise it
      // needs a pending grab.
      const bool running = c.Params[163] == 1 && (c.Params[157] == -1 || c.Pending > 0);
      if (!running || c.Surfaces.empty()) continue;
      if (c.Pending > 0) --c.Pending;
      // Surfaces take turns: with 40 and 41 added, successive frames go to 40, 41, 40.
      const int surface = c.Surfaces[std::size_t(c.Next++) % c.Surfaces.size()];
      auto it = gSurfaces.find(surface);
      if (it == gSurfaces.end()) continue;
      const int w = WidthOf(c), h = HeightOf(c), bpp = BytesOf(c);
      // A 64 x 48 frame at three bytes needs 9216 bytes; a smaller surface is left untouched.
      if (w * h * bpp > it->second.Size) continue;
      FillFrame(it->second.Buffer, w, h, bpp, w * bpp, gFrame++);
      // The signal carries the channel handle at byte 4 and the surface handle at byte 8. It lives
      // on this stack, so it is valid only during the callback.
      std::memcpy(signal + 4, &handle, 4);
      std::memcpy(signal + 8, &surface, 4);
      callback = gCallback;
      context = gContext;
      // Handles are tried in ascending order and the step ends with the first frame filled.
      break;
    }
  }
  if (callback) callback(context, signal);
}
}  // namespace

KIT_EXPORT int MultiCamSystemInitialize() {
  Record("SystemInitialize()");
  return Setting("InitResult", 0);
}
KIT_EXPORT int MultiCamSystemTerminate() {
  Record("SystemTerminate()");
  return 0;
}
KIT_EXPORT int MultiCamSystemGetBoardInfo(void* records, int max, int* count) {
  Record("SystemGetBoardInfo(%d)", max);
  const int boards = std::min(Setting("Boards", 1), max);
  const int channels = Setting("Channels", 2);
  for (int b = 0; b < boards; ++b) {
    // Board 1 starts at byte 276 and gets number 101. Only the number, the channel count and the
    // channel states are written; the rest of the record keeps what the caller had there.
    unsigned char* r = static_cast<unsigned char*>(records) + b * MultiCamBoardRecordBytes;
    const int number = 100 + b, state = -1;
    std::memcpy(r + 24, &number, 4);
    std::memcpy(r + 32, &channels, 4);
    for (int i = 0; i < std::min(channels, MultiCamMaxChannels); ++i) std::memcpy(r + 36 + 8 * i, &state, 4);
  }
  *count = boards;
  return Setting("BoardInfoResult", 0);
}
KIT_EXPORT int MultiCamChannelCreate(int zero, const char* board, int source) {
  Record("ChannelCreate(%d,%s,%d)", zero, board, source);
  // Setting takes gLock itself, so it is asked before the lock below. A failed source gets -6 and
  // no channel is made.
  if (source == Setting("FailSource", -100)) return -6;
  std::lock_guard lock(gLock);
  // Source 1 becomes handle 21. Creating the same source again starts with empty parameters and
  // surfaces.
  gChannels[20 + source] = TChannel{};
  return 20 + source;
}
KIT_EXPORT int MultiCamChannelDelete(int channel) {
  Record("ChannelDelete(%d)", channel);
  std::lock_guard lock(gLock);
  gChannels.erase(channel);
  return 0;
}
KIT_EXPORT int MultiCamChannelSetParameterInt(int channel, int parameter, int value) {
  Record("Set(%d,%d,%d)", channel, parameter, value);
  std::lock_guard lock(gLock);
  TChannel& c = gChannels[channel];
  c.Params[parameter] = value;
  // Starting with 157 at 0 owes exactly one frame, so 157 has to be set before 163. Starting again
  // before delivery still leaves one, not two.
  if (parameter == 163 && value == 1 && c.Params[157] == 0) c.Pending = 1;
  return 0;
}
KIT_EXPORT int MultiCamChannelGetParameterInt(int channel, int parameter, int* value) {
  Record("Get(%d,%d)", channel, parameter);
  std::lock_guard lock(gLock);
  const TChannel& c = gChannels[channel];
  *value = parameter == 60 ? WidthOf(c) : parameter == 63 ? HeightOf(c) : 0;
  return 0;
}
KIT_EXPORT int MultiCamSurfaceCreate(TMultiCamSurfaceInfo* info) {
  Record("SurfaceCreate(%d,%d,%d,%d,%d)", info->StructSize, info->Kind, info->Size, info->Pitch, info->Planes);
  // 0 means failure here; real handles start at 40.
  if (Setting("FailSurface", 0)) return 0;
  std::lock_guard lock(gLock);
  const int h = gNextSurface++;
  gSurfaces[h] = {static_cast<unsigned char*>(info->Buffer), info->Size};
  static_cast<unsigned char*>(info->Buffer)[info->Size - 1] = 0;  // the whole block is there
  return h;
}
KIT_EXPORT int MultiCamSurfaceDelete(int surface) {
  Record("SurfaceDelete(%d)", surface);
  std::lock_guard lock(gLock);
  gSurfaces.erase(surface);
  // Channels must forget the surface too, or their rotation would keep landing on a missing one.
  // Frames are filled under the same lock, so the caller may free the memory once this returns.
  for (auto& [h, c] : gChannels) std::erase(c.Surfaces, surface);
  if (gSurfaces.empty()) gNextSurface = 40;
  return 0;
}
KIT_EXPORT int MultiCamChannelAddSurface(int channel, int surface) {
  Record("AddSurface(%d,%d)", channel, surface);
  std::lock_guard lock(gLock);
  gChannels[channel].Surfaces.push_back(surface);
  return 0;
}
KIT_EXPORT int MultiCamSignalRegister(int signal, void (*callback)(void*, void*), void* context) {
  Record("SignalRegister(%d,%s)", signal, context ? "device" : "null");
  if (signal == 3) {
    {
      std::lock_guard lock(gLock);
      gCallback = callback;
      gContext = context;
    }
    // The callback is stored before the thread starts. If the thread is already running, Start
    // does nothing and the next step picks up the new callback.
    gThread.Start(Step);
  }
  return 0;
}
KIT_EXPORT int MultiCamSignalUnregister(int signal) {
  Record("SignalUnregister(%d)", signal);
  if (signal == 3) {
    // Stop joins the thread and so must come before the lock: a step waiting for gLock could never
    // finish. For the same reason the callback itself must not unregister. After the join the
    // context is no longer used.
    gThread.Stop();
    std::lock_guard lock(gLock);
    gCallback = nullptr;
    gContext = nullptr;
  }
  return 0;
}
KIT_EXPORT int MultiCamSignalMask(int signal, int enable) {
  Record("SignalMask(%d,%d)", signal, enable);
  std::lock_guard lock(gLock);
  // Despite the name, true lets the signal through.
  if (signal == 3) gMasked = enable != 0;
  return 0;
}
KIT_EXPORT int MultiCamSystemAcquisitionStart() {
  Record("AcquisitionStart()");
  std::lock_guard lock(gLock);
  gStarted = true;
  return 0;
}
KIT_EXPORT int MultiCamSystemAcquisitionStop() {
  Record("AcquisitionStop()");
  std::lock_guard lock(gLock);
  // A callback already picked up may still run after this returns; only unregistering waits for
  // it.
  gStarted = false;
  return 0;
}
