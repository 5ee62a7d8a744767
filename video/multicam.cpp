/*
 * Opens one kit channel per video input with two surfaces each and turns filled surfaces into
 * delivered frames. SurfaceCallback unpacks the kit's record, and OnSurface converts the current
 * channel's surface to BGR under FSurfaceLock and delivers the copy once the lock is free. The
 * main thread selects the input through FCurrent and changes sizes and surfaces under that same
 * lock. Open creates the channels before it enables signals; Close ends activity, signals and
 * acquisition before it deletes surfaces and channels.
 */
#include "video/multicam.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/diag/diagnostics.h"
#include "video/sourcedlgs.h"

namespace {
// Channel parameters as the kit numbers them.
constexpr int pActivity = 163, pFrames = 157, pFormat = 146, pStandard = 13, pWidth = 60, pHeight = 63;

// The copy through memcpy works at an unaligned address, which a cast to an int pointer would not
// guarantee.
std::int32_t ReadInt(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WriteInt(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

// Text beyond 255 characters is cut off. The arguments reach a C variadic function, so strings
// must be passed as c_str().
template <class... A>
std::string Format(const char* format, A... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}
}  // namespace

// ---- binding ----

TPicoloEZModule::TPicoloEZModule() : TKitModule("MultiCam32.DLL", "MultiCamForPicolo") {}

bool TPicoloEZModule::Resolve() {
  // In these decorated names the number after @ is the size of the arguments in bytes: @12 goes
  // with three 4-byte arguments, @0 with none.
  BindKit(SystemInitialize, "_MultiCamSystemInitialize@0");
  BindKit(SystemTerminate, "_MultiCamSystemTerminate@0");
  BindKit(SystemGetBoardInfo, "_MultiCamSystemGetBoardInfo@12");
  BindKit(ChannelCreate, "_MultiCamChannelCreate@12");
  BindKit(ChannelDelete, "_MultiCamChannelDelete@4");
  BindKit(ChannelSetParameterInt, "_MultiCamChannelSetParameterInt@12");
  BindKit(ChannelGetParameterInt, "_MultiCamChannelGetParameterInt@12");
  BindKit(SurfaceCreate, "_MultiCamSurfaceCreate@4");
  BindKit(SurfaceDelete, "_MultiCamSurfaceDelete@4");
  BindKit(ChannelAddSurface, "_MultiCamChannelAddSurface@8");
  BindKit(SignalRegister, "_MultiCamSignalRegister@12");
  BindKit(SignalUnregister, "_MultiCamSignalUnregister@4");
  BindKit(SignalMask, "_MultiCamSignalMask@8");
  BindKit(SystemAcquisitionStart, "_MultiCamSystemAcquisitionStart@0");
  BindKit(SystemAcquisitionStop, "_MultiCamSystemAcquisitionStop@0");
  return FMissing.empty();
}

// ---- device ----

TPicoloEZ::TPicoloEZ(TVideoScreen* window, int index)
    : TBmpVideo(window, "Picolo (MultiCam)"), FIndex(index) {}

TPicoloEZ::~TPicoloEZ() { Close(); }

void TPicoloEZ::Report(const std::string& text) { PError(text.c_str()); }

bool TPicoloEZ::CurrentExists() const {
  // One load serves both the range check and the lookup, so a change of FCurrent in between cannot
  // mix two indices.
  const int c = FCurrent.load();
  return c >= 0 && c < FChannelCount && FChannels[c].Handle > 0;
}

bool TPicoloEZ::Open() {
  if (FOpened) return true;
  if (!TKitModule::Open()) return false;
  if (SystemInitialize() != 0) {
    Report("Cannot Initialize device driver");
    return false;
  }
  FBoards.assign(std::size_t(MultiCamBoardRecordBytes) * MultiCamMaxBoards, 0);
  FBoardCount = 0;
  if (SystemGetBoardInfo(FBoards.data(), MultiCamMaxBoards, &FBoardCount) != 0) {
    Report("Cannot GetBoard Information");
    SystemTerminate();
    return false;
  }
  // The count is limited to the records FBoards has room for, since it decides which record is
  // read next. An FIndex of 3 with two boards falls back to board 0.
  FBoardCount = std::clamp(FBoardCount, 0, MultiCamMaxBoards);
  const int board = FIndex >= 0 && FIndex < FBoardCount ? FIndex : 0;
  std::uint8_t* record = &FBoards[std::size_t(board) * MultiCamBoardRecordBytes];
  // The doubled percent sign prints one, so a value of 5 gives the name "%5".
  const std::string name = Format("%%%d", ReadInt(record + 24));
  // The record has room for 30 channels; a larger count would read past it.
  FChannelCount = std::min(ReadInt(record + 32), MultiCamMaxChannels);
  if (FChannelCount <= 0) {
    Report(Format("No Channel to board %s", name.c_str()));
    FChannelCount = 0;
    SystemTerminate();
    return false;
  }
  TVideo::SetColorFormat(FColorFormat);
  // Set before the channels are created, because Close does nothing on an unopened device and is
  // what cleans up when a channel fails.
  FOpened = true;
  for (int i = 0; i < FChannelCount; ++i) {
    if (!CreateChannel(i, name.c_str(), record)) {
      Close();
      return false;
    }
  }
  LiveOverlay().SetOverlayBytesPerPixel(3);
  // The size is settled before signals are enabled, as OnSurface drops surfaces whose channel size
  // differs from FWidth and FHeight.
  SetChannel(FChannel);
  EnableSignals();
  return true;
}

// Only a surface failure returns false and ends Open. A channel the kit refuses is reported and
// keeps handle 0, which the other methods skip.
bool TPicoloEZ::CreateChannel(int i, const char* board, std::uint8_t* record) {
  TChannel& ch = FChannels[i];
  // Slots are 8 bytes apart, with the state at 36 and the source at 40. For the last possible
  // channel, 29, the source is at 272 and ends exactly at the record's 276 bytes.
  WriteInt(record + 40 + 8 * i, i);
  ch.Handle = ChannelCreate(0, board, i);
  if (ch.Handle <= 0) {
    const int state = ReadInt(record + 36 + 8 * i);
    std::string text = state == -2   ? "The source is not available."
                       : state == -1 ? "The source is free."
                       : state == 0  ? "The source is used by another channel."
                                     : "Unknown error !";
    text += ch.Handle == -6   ? Format("%d Invalid SourceID.", i)
            : ch.Handle == -1 ? Format("%d The device driver is not initialized properly", i)
            : ch.Handle == -2 ? Format("%d Invalid Parameter.", i)
                              : Format("%d Channel Create Error !", i);
    Report(text);
    ch.Handle = 0;
    return true;  // the channel is left out, the others work
  }
  // Activity is switched off by the first pair, so the rest is set on an idle channel.
  const int setup[][2] = {{pActivity, 0}, {149, 0}, {150, 0}, {151, 1}, {152, 0}, {153, 0}, {154, 0},
                          {155, 1},       {156, 0}, {pFrames, -1}, {158, 0}, {159, 0}, {160, 1}};
  for (const auto& p : setup) ChannelSetParameterInt(ch.Handle, p[0], p[1]);
  ChannelSetParameterInt(ch.Handle, pFormat, FormatCode(FColorFormat));
  ChannelSetParameterInt(ch.Handle, pStandard, StandardCode(FInputSource));
  ChannelSetParameterInt(ch.Handle, 14, 0);
  ChannelSetParameterInt(ch.Handle, 15, 0);
  ChannelSetParameterInt(ch.Handle, 18, 2);
  // The size is read back only after format and standard are set; header and pitch are built from
  // the answer. The negated height marks a top-down picture.
  ChannelGetParameterInt(ch.Handle, pWidth, &ch.Width);
  ChannelGetParameterInt(ch.Handle, pHeight, &ch.Height);
  ch.Header = MakeBitmapInfo(ch.Width, -ch.Height, FBytesPerPixel * 8);
  for (int s = 0; s < 2; ++s) {
    TSurface& surface = ch.Surfaces[s];
    // Room is fixed at 480,000 pixels instead of following the channel's size: 1,440,000 bytes at
    // 3 bytes per pixel. SetInputSource can therefore change the pitch without new buffers.
    const int size = FBytesPerPixel * 480000;
    surface.Buffer.reset(new std::uint8_t[std::size_t(size)]);
    surface.Info = TMultiCamSurfaceInfo{};
    surface.Info.Buffer = surface.Buffer.get();
    surface.Info.Size = size;
    surface.Info.Pitch = ch.Width * FBytesPerPixel;
    surface.Handle = SurfaceCreate(&surface.Info);
    if (surface.Handle <= 0) {
      Report(Format("Cannot Create Surface %d Channel Handle %d : ImgSize %ld", i, ch.Handle, long(size)));
      surface.Handle = 0;
      return false;
    }
    // Until the kit fills the surface, a reader such as GetFrameBuffer's caller sees an even 0x80
    // instead of uninitialised memory.
    std::memset(surface.Buffer.get(), 0x80, std::size_t(size));
    if (ChannelAddSurface(ch.Handle, surface.Handle) != 0) {
      Report(Format("Cannot Add Surface %d into Channel %d", surface.Handle, ch.Handle));
      return false;
    }
  }
  return true;
}

// A failing step unregisters what the earlier ones registered, and FAcquiring becomes true only
// after the last. Open does not look at the outcome: the device then stays open without frames,
// and GrabBitmap returns null.
void TPicoloEZ::EnableSignals() {
  if (FAcquiring) return;
  if (SignalRegister(MultiCamSignalSurfaceFilled, &TPicoloEZ::SurfaceCallback, this) != 0) {
    Report("Cannot Register Signal Handler");
    return;
  }
  if (SignalMask(MultiCamSignalSurfaceFilled, 1) != 0) {
    Report("Cannot Enable Signal Handler");
    SignalUnregister(MultiCamSignalSurfaceFilled);
    return;
  }
  if (SignalRegister(MultiCamSignalError, &TPicoloEZ::ErrorCallback, this) != 0) {
    Report("Cannot Register Error Signal Handler");
    SignalUnregister(MultiCamSignalSurfaceFilled);
    return;
  }
  if (SystemAcquisitionStart() != 0) {
    Report("Cannot enable acquisition");
    SignalUnregister(MultiCamSignalSurfaceFilled);
    SignalUnregister(MultiCamSignalError);
    return;
  }
  FAcquiring = true;
}

bool TPicoloEZ::Close() {
  if (!FOpened) return false;
  for (int i = 0; i < FChannelCount; ++i)
    if (FChannels[i].Handle > 0) ChannelSetParameterInt(FChannels[i].Handle, pActivity, 0);
  // No callback may run into the surfaces once they go.
  if (FAcquiring) {
    SignalUnregister(MultiCamSignalSurfaceFilled);
    SignalUnregister(MultiCamSignalError);
    FAcquiring = false;
  }
  SystemAcquisitionStop();
  {
    // Taking the lock waits for an OnSurface that is still converting a surface. Surfaces go
    // before the channel they were added to, and handles are zeroed so nothing is deleted twice.
    std::lock_guard lock(FSurfaceLock);
    for (int i = 0; i < FChannelCount; ++i) {
      TChannel& ch = FChannels[i];
      for (TSurface& s : ch.Surfaces) {
        if (s.Handle > 0) SurfaceDelete(s.Handle);
        s.Handle = 0;
        s.Buffer.reset();
      }
      if (ch.Handle > 0) ChannelDelete(ch.Handle);
      ch.Handle = 0;
      ch.Header.clear();
    }
  }
  SystemTerminate();
  FOpened = false;
  FLive = false;
  return true;
}

void TPicoloEZ::SurfaceCallback(void* context, void* signal) {
  auto* self = static_cast<TPicoloEZ*>(context);
  // The context is the object given at registration, which is how a plain function pointer reaches
  // the instance.
  if (!self || !signal) return;
  const auto* record = static_cast<const std::uint8_t*>(signal);
  if (record[17] & 0x40) return;
  self->OnSurface(ReadInt(record + 4), ReadInt(record + 8));
}

// The body is empty, so an error signal changes no state here.
void TPicoloEZ::ErrorCallback(void*, void*) {}

void TPicoloEZ::OnSurface(int channel, int surface) {
  std::vector<std::uint8_t> bgr;
  int w = 0, h = 0;
  {
    std::lock_guard lock(FSurfaceLock);
    const int c = FCurrent.load();
    if (c < 0 || c >= FChannelCount) return;
    const TChannel& ch = FChannels[c];
    // RunChannels starts all existing channels, so surfaces of inputs that are not selected also
    // arrive and are dropped here.
    if (ch.Handle <= 0 || ch.Handle != channel) return;
    const TSurface* s = nullptr;
    for (const TSurface& candidate : ch.Surfaces)
      if (candidate.Handle > 0 && candidate.Handle == surface) s = &candidate;
    if (!s || !s->Buffer) return;
    w = FWidth;
    h = FHeight;
    // SetChannel stores FCurrent before it updates the size; surfaces arriving in between are
    // skipped here.
    if (w != ch.Width || h != ch.Height) return;
    bgr = KitFrameToBgr(s->Buffer.get(), std::size_t(s->Info.Size), w, h, FBytesPerPixel, s->Info.Pitch);
  }
  // Delivery works on the copy with the lock released, so a slow receiver does not hold up the
  // main thread in Close or SetChannel.
  if (!bgr.empty()) DeliverFrame(bgr.data(), w, h);
}

void TPicoloEZ::RunChannels(int frames) {
  for (int i = 0; i < FChannelCount; ++i) {
    const int h = FChannels[i].Handle;
    if (h <= 0) continue;
    // The frame setting is changed between off and on, so a running channel restarts with it. Scan
    // passes -1 and Grab passes 0.
    ChannelSetParameterInt(h, pActivity, 0);
    ChannelSetParameterInt(h, pFrames, frames);
    ChannelSetParameterInt(h, pActivity, 1);
  }
}

void TPicoloEZ::StopChannels() {
  for (int i = 0; i < FChannelCount; ++i)
    if (FChannels[i].Handle > 0) ChannelSetParameterInt(FChannels[i].Handle, pActivity, 0);
}

bool TPicoloEZ::Scan() {
  if (!FOpened || FLive) return false;
  RunChannels(-1);
  FLive = true;
  return true;
}

void TPicoloEZ::Grab() {
  if (!FOpened) return;
  RunChannels(0);
  FLive = false;
}

bool TPicoloEZ::Stop() {
  if (!FOpened || !FLive) return false;
  StopChannels();
  FLive = false;
  return true;
}

bool TPicoloEZ::SetPreview(bool on) {
  const bool was = TVideo::SetPreview(on);
  if (on && IsLive()) RunChannels(-1);
  return was;
}

HBITMAP TPicoloEZ::GrabBitmap() {
  if (!FOpened || !FAcquiring || !CurrentExists()) return nullptr;
  // While frozen, no new frame is requested and the bitmap is made from the frame already held.
  if (!FFrozen) {
    const int h = FChannels[FCurrent.load()].Handle;
    // The count is taken before the restart; taken afterwards, it could already include the new
    // frame and the wait would miss it.
    const std::uint64_t before = FrameCount();
    ChannelSetParameterInt(h, pActivity, 0);
    ChannelSetParameterInt(h, pFrames, 0);
    ChannelSetParameterInt(h, pActivity, 1);
    const bool got = WaitForFrameAfter(before, GrabTimeoutMs);
    // Continuous running is restored before the result is checked, so a timeout does not leave the
    // preview stopped.
    if (FPreview && IsLive()) {
      ChannelSetParameterInt(h, pActivity, 0);
      ChannelSetParameterInt(h, pFrames, -1);
      ChannelSetParameterInt(h, pActivity, 1);
    }
    if (!got) return nullptr;
  }
  return BitmapOfFrame();
}

void* TPicoloEZ::GetFrameBuffer() {
  if (!FOpened || !CurrentExists()) return nullptr;
  // The buffer stays owned by the channel and is released in Close, so the pointer must not be
  // kept beyond that.
  return FChannels[FCurrent.load()].Surfaces[0].Buffer.get();
}

int TPicoloEZ::SetChannel(int channel) {
  FChannel = channel;
  if (FOpened) {
    // A number outside the board's range becomes 0: channel 7 on a board with 4 gives 0. While
    // closed it is stored unchecked, and Open passes it through here.
    if (FChannel < 0 || FChannel >= FChannelCount) FChannel = 0;
    FCurrent = FChannel;
    if (CurrentExists()) {
      const TChannel& ch = FChannels[FChannel];
      if (ch.Width != FWidth || ch.Height != FHeight) {
        {
          std::lock_guard lock(FSurfaceLock);
          FWidth = ch.Width;
          FHeight = ch.Height;
        }
        // FitWindow runs with the lock released, because it may take a while and OnSurface waits
        // for the same mutex.
        FitWindow();
      }
    }
  }
  return FChannel;
}

tagInputSource TPicoloEZ::SetInputSource(tagInputSource s) {
  const tagInputSource previous = TVideo::SetInputSource(s);
  if (!FOpened) return previous;
  if (FChannel < 0 || FChannel >= FChannelCount) FChannel = 0;
  FCurrent = FChannel;
  if (!CurrentExists()) return previous;
  TChannel& ch = FChannels[FChannel];
  ChannelSetParameterInt(ch.Handle, pStandard, StandardCode(s));
  ChannelSetParameterInt(ch.Handle, 14, 0);
  ChannelSetParameterInt(ch.Handle, 15, 0);
  ChannelSetParameterInt(ch.Handle, 18, 2);
  int w = 0, h = 0;
  ChannelGetParameterInt(ch.Handle, pWidth, &w);
  ChannelGetParameterInt(ch.Handle, pHeight, &h);
  if (w == FWidth && h == FHeight) return previous;
  // The signal is masked while the size changes, and the lock covers a callback already under way.
  // Channel and device sizes change together, so the comparison in OnSurface holds again
  // afterwards.
  if (SignalMask(MultiCamSignalSurfaceFilled, 0) != 0) Report("Cannot Disable Signal Handler");
  {
    std::lock_guard lock(FSurfaceLock);
    ch.Width = FWidth = w;
    ch.Height = FHeight = h;
    for (TSurface& surface : ch.Surfaces) surface.Info.Pitch = w * FBytesPerPixel;
    ch.Header = MakeBitmapInfo(w, -h, FBytesPerPixel * 8);
  }
  if (SignalMask(MultiCamSignalSurfaceFilled, 1) != 0) Report("Cannot Enable Signal Handler");
  FitWindow();
  return previous;
}

void TPicoloEZ::SetColorFormat(tagColorFormat format) {
  {
    // The surfaces' rows follow the new pixel size, as on a new standard.
    std::lock_guard lock(FSurfaceLock);
    // This sits inside the lock because OnSurface uses FBytesPerPixel together with the pitch and
    // must not see one new and the other old.
    TVideo::SetColorFormat(format);
    for (TChannel& ch : FChannels)
      for (TSurface& surface : ch.Surfaces) surface.Info.Pitch = ch.Width * FBytesPerPixel;
  }
  if (FOpened && CurrentExists())
    ChannelSetParameterInt(FChannels[FCurrent.load()].Handle, pFormat, FormatCode(format));
}

int TPicoloEZ::SetupSource() { return ShowPicoloMultiSourceDlg(this); }
