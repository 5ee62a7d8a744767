/*
 * Drives one Picolo board through the entry points that Resolve binds. Open loads the kit, starts
 * the board, sizes and registers the buffers, selects one and turns the frame callback on last;
 * Close undoes this starting with the callback. A frame travels from AcquisitionCallback through
 * OnKitFrame, which converts the selected buffer to BGR under FBufferLock, and on to DeliverFrame.
 * Settings are kept in the object whether or not the device is open and are sent to the board only
 * while FOpened is set.
 */
#include "video/picolo.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/image/bmpimg.h"
#include "platform/ui/dialogs.h"
#include "video/sourcedlgs.h"

namespace {
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void HardwareError(const char* text) { MessageBox(nullptr, text, "Hardware Error", MB_OK | MB_ICONSTOP); }
}  // namespace

// ---- binding ----

TPicoloModule::TPicoloModule() : TKitModule("picolo32.DLL", "Picolo") {}

// TKitModule::Open empties FMissing before it calls this, and BindKit adds each name it cannot
// find, so an empty list means every entry is bound. The number after '@' is the size of the
// arguments in bytes: "_PicoloSetImageBuffer@20" takes five of 4 bytes.
bool TPicoloModule::Resolve() {
  BindKit(PicoloStart, "_PicoloStart@4");
  BindKit(PicoloStop, "_PicoloStop@4");
  BindKit(PicoloSelectVideoInput, "_PicoloSelectVideoInput@12");
  BindKit(PicoloSelectImageFormat, "_PicoloSelectImageFormat@8");
  BindKit(PicoloGetImageSize, "_PicoloGetImageSize@12");
  BindKit(PicoloGetImageBufferSize, "_PicoloGetImageBufferSize@8");
  BindKit(PicoloSetImageBuffer, "_PicoloSetImageBuffer@20");
  BindKit(PicoloSetBufferList, "_PicoloSetBufferList@12");
  BindKit(PicoloReleaseImageBuffer, "_PicoloReleaseImageBuffer@8");
  BindKit(PicoloSelectBuffer, "_PicoloSelectBuffer@8");
  BindKit(PicoloAcquire, "_PicoloAcquire@12");
  BindKit(PicoloWaitAcquisitionEnd, "_PicoloWaitAcquisitionEnd@4");
  BindKit(PicoloRegisterAcquisitionCallback, "_PicoloRegisterAcquisitionCallback@12");
  BindKit(PicoloUnregisterAcquisitionCallback, "_PicoloUnregisterAcquisitionCallback@4");
  BindKit(PicoloWriteGain, "_PicoloWriteGain@8");
  BindKit(PicoloReadGain, "_PicoloReadGain@8");
  BindKit(PicoloWriteOffset, "_PicoloWriteOffset@8");
  BindKit(PicoloReadOffset, "_PicoloReadOffset@8");
  BindKit(PicoloWriteUGain, "_PicoloWriteUGain@8");
  BindKit(PicoloReadUGain, "_PicoloReadUGain@8");
  BindKit(PicoloWriteHue, "_PicoloWriteHue@8");
  BindKit(PicoloReadHue, "_PicoloReadHue@8");
  return FMissing.empty();
}

// ---- device ----

TPicoloCard::TPicoloCard(TVideoScreen* window, int index) : TBmpVideo(window, "Picolo"), FIndex(index) {}

// The callback holds a pointer to this object, so it must be unregistered while the buffers and
// the lock still exist.
TPicoloCard::~TPicoloCard() { Close(); }

// The first call builds the header and later ones patch it in place. A negative height marks the
// rows as top-down: 640 x 480 at 3 bytes gives biHeight -480 and biSizeImage 921600.
void TPicoloCard::UpdateHeader() {
  const int bits = FBytesPerPixel * 8;
  if (FHeader.empty()) {
    FHeader = MakeBitmapInfo(FImageWidth, -FImageHeight, bits);
    return;
  }
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(FHeader.data());
  h->biWidth = FImageWidth;
  h->biHeight = -FImageHeight;
  h->biBitCount = WORD(bits);
  h->biSizeImage = DWORD(FImageWidth * FImageHeight * FBytesPerPixel);
}

// Returns true at once when already open. The steps depend on each other: the size is read after
// the input and format are selected, and the buffers need the started board.
bool TPicoloCard::Open() {
  if (FOpened) return true;
  if (!TKitModule::Open()) return false;
  const int board = PicoloStart(FIndex);
  if (board == -2) {
    HardwareError("Picolo is already started");
    return false;
  }
  if (board == -3) {
    HardwareError("Picolo board not found");
    return false;
  }
  FBoard = board;
  PicoloSelectVideoInput(FBoard, FChannel, StandardCode(FInputSource));
  // The base class sets the bytes per pixel here, which UpdateHeader reads below.
  TVideo::SetColorFormat(FColorFormat);
  PicoloSelectImageFormat(FBoard, FormatCode(FColorFormat));
  PicoloGetImageSize(FBoard, &FImageWidth, &FImageHeight);
  UpdateHeader();
  {
    std::lock_guard lock(FBufferLock);
    ApplyFrameSize();
    int need = 0;
    PicoloGetImageBufferSize(FBoard, &need);
    // Never less than BufferBytes, the size RegisterBuffers tells the kit: a need of 921600 still
    // allocates 1920000. The trailing () in the allocation zeroes the memory.
    const std::size_t bytes = std::size_t(std::max(need, BufferBytes));
    for (TBuffer& b : FBuffers) {
      b.Memory.reset(new std::uint8_t[bytes]());
      b.Bytes = bytes;
    }
  }
  // Set before the buffers are registered, because Close does nothing while FOpened is false and
  // could not clean up after a failure.
  FOpened = true;
  if (!RegisterBuffers()) {
    // A device without its buffers cannot show or grab anything.
    Close();
    return false;
  }
  LiveOverlay().SetOverlayBytesPerPixel(3);
  SetBufferIndex(FBufferIndex);
  FitWindow();
  EnableAcquisition();
  return true;
}

// The caller holds FBufferLock, since OnKitFrame reads FWidth and FHeight on the kit's thread.
void TPicoloCard::ApplyFrameSize() {
  PicoloGetImageSize(FBoard, &FImageWidth, &FImageHeight);
  FWidth = FImageWidth;
  FHeight = FImageHeight;
}

// The ids are listed in the order of FBuffers, so the index SetBufferIndex passes to
// PicoloSelectBuffer matches the array. After a failure the buffers already registered keep their
// ids, and ReleaseBuffers can still hand them back.
bool TPicoloCard::RegisterBuffers() {
  int ids[BufferCount];
  for (int i = 0; i < BufferCount; ++i) {
    TBuffer& b = FBuffers[i];
    b.Id = PicoloSetImageBuffer(FBoard, b.Memory.get(), BufferBytes, 32, &b.Size);
    if (b.Id < 0) {
      b.Id = -1;
      MessageBox(nullptr, "Cannot set image buffer", "Software Error", MB_OK | MB_ICONSTOP);
      return false;
    }
    ids[i] = b.Id;
  }
  if (PicoloSetBufferList(FBoard, ids, BufferCount) != 0) {
    ShowMessage("Call to PicoloSetBufferList() unsuccessfull");
    return false;
  }
  Pause(1);
  return true;
}

// Gives up the registration but keeps the memory, so Reformat can register the same blocks again.
// An id of -1 marks a buffer with nothing to release.
void TPicoloCard::ReleaseBuffers() {
  for (TBuffer& b : FBuffers) {
    if (b.Id < 0) continue;
    PicoloReleaseImageBuffer(FBoard, b.Id);
    Pause(10);
    b.Id = -1;
  }
}

// Does nothing unless the device is open, the callback is off and the first buffer is registered.
void TPicoloCard::EnableAcquisition() {
  if (!FOpened || FAcquiring || FBuffers[0].Id < 0) return;
  FAcquiring = true;
  FBusy = false;
  PicoloRegisterAcquisitionCallback(FBoard, &TPicoloCard::AcquisitionCallback, this);
  Pause(100);
  if (FLive) {
    // Scan refuses to start while FLive is set, so the flag is cleared for Scan to set again.
    FLive = false;
    Scan();
  }
}

void TPicoloCard::DisableAcquisition() {
  if (!FOpened || !FAcquiring) return;
  if (FLive) Stop();
  FAcquiring = false;
  // After this returns the kit makes no more calls into the device.
  PicoloUnregisterAcquisitionCallback(FBoard);
  Pause(100);
  FBusy = false;
}

// FOpened stays true until the callback is off and the buffers are released, because
// DisableAcquisition checks it. Returns false when there was nothing to close.
bool TPicoloCard::Close() {
  if (!FOpened) return false;
  DisableAcquisition();
  ReleaseBuffers();
  {
    std::lock_guard lock(FBufferLock);
    for (TBuffer& b : FBuffers) {
      b.Memory.reset();
      b.Bytes = 0;
    }
  }
  FOpened = false;
  FLive = false;
  PicoloStop(FBoard);
  return true;
}

// Runs on the kit's thread; 'context' is the device passed at registration. The exchange tests and
// sets FBusy in one step, so two calls cannot both go on.
void TPicoloCard::AcquisitionCallback(void* context) {
  auto* self = static_cast<TPicoloCard*>(context);
  if (!self) return;
  // A frame that comes while the previous one is still drawn is dropped.
  if (self->FBusy.exchange(true)) return;
  self->OnKitFrame();
  self->FBusy = false;
}

// The conversion copies the pixels under the lock, and the delivery runs after it is released, so
// drawing does not keep the main thread waiting. Rows are taken as packed: 640 pixels at 3 bytes
// give a pitch of 1920.
void TPicoloCard::OnKitFrame() {
  std::vector<std::uint8_t> bgr;
  int w = 0, h = 0;
  {
    std::lock_guard lock(FBufferLock);
    const TBuffer& b = FBuffers[FSelected.load()];
    if (!b.Memory) return;
    w = FWidth;
    h = FHeight;
    bgr = KitFrameToBgr(b.Memory.get(), b.Bytes, w, h, FBytesPerPixel, w * FBytesPerPixel);
  }
  if (!bgr.empty()) DeliverFrame(bgr.data(), w, h);
}

void TPicoloCard::DrawFrame() {
  if (FOpened && FPreview) TBmpVideo::DrawFrame();
}

// Returns false when closed or already live. SetPreview, GrabBitmap and SetBufferIndex repeat this
// same PicoloAcquire call to resume live pictures.
bool TPicoloCard::Scan() {
  if (!FOpened || FLive) return false;
  PicoloAcquire(FBoard, 2, 1);
  FLive = true;
  return true;
}

bool TPicoloCard::Stop() {
  if (!FOpened || !FLive) return false;
  PicoloAcquire(FBoard, 1, 1);
  FLive = false;
  return true;
}

// Returns the result of the base call. Turning the preview off makes no kit call here.
bool TPicoloCard::SetPreview(bool on) {
  const bool was = TVideo::SetPreview(on);
  if (on && IsLive()) PicoloAcquire(FBoard, 2, 1);
  return was;
}

// The new frame arrives through the callback, so acquisition must be on. A frozen device skips the
// acquisition and returns the frame it already has.
HBITMAP TPicoloCard::GrabBitmap() {
  if (!FOpened || !FAcquiring) return nullptr;
  if (!FFrozen) {
    // Counted before the acquisition starts, so a frame that arrives before the wait begins still
    // counts.
    const std::uint64_t before = FrameCount();
    PicoloAcquire(FBoard, 1, 2);
    const bool got = WaitForFrameAfter(before, GrabTimeoutMs);
    // Live acquisition resumes before the result is checked, so a timeout does not leave the
    // preview stopped.
    if (FPreview && IsLive()) PicoloAcquire(FBoard, 2, 1);
    if (!got) return nullptr;
  }
  return BitmapOfFrame();
}

// This is the kit's own memory in the board's pixel format, not the BGR copy; the pointer is dead
// once Close frees the buffers.
void* TPicoloCard::GetFrameBuffer() {
  if (!FOpened) return nullptr;
  return FBuffers[FSelected.load()].Memory.get();
}

int TPicoloCard::SetChannel(int channel) {
  if (channel == FChannel) return channel;
  FChannel = channel;
  if (FOpened) PicoloSelectVideoInput(FBoard, FChannel, StandardCode(FInputSource));
  return channel;
}

// Any index wraps into 0 .. 3: 5 becomes 1, and -1 becomes (-1 + 4) % 4 = 3. Returns the index
// that was set before.
int TPicoloCard::SetBufferIndex(int index) {
  const int previous = FBufferIndex;
  const int i = ((index % BufferCount) + BufferCount) % BufferCount;
  FBufferIndex = i;
  if (FOpened && FBuffers[i].Id >= 0) {
    PicoloAcquire(FBoard, 4, 1);
    // The running acquisition must end before the kit is moved to another buffer.
    PicoloWaitAcquisitionEnd(FBoard);
    if (PicoloSelectBuffer(FBoard, i) != 0) ShowMessage("Select Buffer Error!");
    FSelected = i;
    Pause(10);
    PicoloSelectVideoInput(FBoard, FChannel, StandardCode(FInputSource));
    PicoloSelectImageFormat(FBoard, FormatCode(FColorFormat));
    if (FPreview && FLive) PicoloAcquire(FBoard, 2, 1);
    else PicoloAcquire(FBoard, 1, 1);
  } else {
    FSelected = i;
  }
  return previous;
}

// Sends the changed setting, then compares the picture size before and after. An equal size keeps
// the registered buffers; a change, say from 640 x 480 to 768 x 576, registers them again.
void TPicoloCard::Reformat(bool formatChanged) {
  int oldW = 0, oldH = 0;
  PicoloGetImageSize(FBoard, &oldW, &oldH);
  if (formatChanged) PicoloSelectImageFormat(FBoard, FormatCode(FColorFormat));
  else PicoloSelectVideoInput(FBoard, FChannel, StandardCode(FInputSource));
  {
    std::lock_guard lock(FBufferLock);
    PicoloGetImageSize(FBoard, &FImageWidth, &FImageHeight);
    UpdateHeader();
    // With FScaled set, FWidth and FHeight keep their values and only the image size follows the
    // board.
    if (!FScaled) {
      FWidth = FImageWidth;
      FHeight = FImageHeight;
    }
  }
  if (!FScaled) FitWindow();
  if (oldW == FImageWidth && oldH == FImageHeight) return;
  SetPreview(false);
  ReleaseBuffers();
  RegisterBuffers();
  PicoloSelectBuffer(FBoard, FBufferIndex);
  if (formatChanged) PicoloSelectVideoInput(FBoard, FChannel, StandardCode(FInputSource));
  PicoloAcquire(FBoard, FLive ? 2 : 1, 1);
  SetPreview(true);
}

tagInputSource TPicoloCard::SetInputSource(tagInputSource s) {
  if (s == FInputSource) return s;
  const tagInputSource previous = TVideo::SetInputSource(s);
  if (FOpened) Reformat(false);
  return previous;
}

void TPicoloCard::SetColorFormat(tagColorFormat format) {
  if (format == FColorFormat) return;
  {
    // The callback converts with the bytes per pixel: change them under its lock.
    std::lock_guard lock(FBufferLock);
    TVideo::SetColorFormat(format);
  }
  if (FOpened) Reformat(true);
}

// The factor 0.008 is 1/125, so 100 is sent as a gain of 0.8. GetContrast multiplies by 125 to
// come back.
int TPicoloCard::SetContrast(int v) {
  FContrast = v;
  if (FOpened) PicoloWriteGain(FBoard, float(v) * 0.008f);
  return v;
}
int TPicoloCard::GetContrast() {
  float g = 0;
  if (FOpened) {
    PicoloReadGain(FBoard, &g);
    FContrast = int(std::trunc(g * 125));
  }
  return FContrast;
}
int TPicoloCard::SetBrightness(int v) {
  FBrightness = v;
  if (FOpened) PicoloWriteOffset(FBoard, float(v) / 255);
  return v;
}
// Reads the board while open and otherwise returns the stored value. The fraction is cut off: an
// offset of 0.5 gives 127.5 and returns 127.
int TPicoloCard::GetBrightness() {
  float g = 0;
  if (FOpened) {
    PicoloReadOffset(FBoard, &g);
    FBrightness = int(std::trunc(g * 255));
  }
  return FBrightness;
}
// Saturation goes out through the U gain entry: 51 is sent as 0.2.
int TPicoloCard::SetSaturation(int v) {
  FSaturation = v;
  if (FOpened) PicoloWriteUGain(FBoard, float(v) / 255);
  return v;
}
int TPicoloCard::GetSaturation() {
  float g = 0;
  if (FOpened) {
    PicoloReadUGain(FBoard, &g);
    FSaturation = int(std::trunc(g * 255));
  }
  return FSaturation;
}
int TPicoloCard::SetHue(int v) {
  FHue = v;
  if (FOpened) PicoloWriteHue(FBoard, float(v) / 255);
  return v;
}
int TPicoloCard::GetHue() {
  float g = 0;
  if (FOpened) {
    PicoloReadHue(FBoard, &g);
    FHue = int(std::trunc(g * 255));
  }
  return FHue;
}

int TPicoloCard::SetupSource() { return ShowPicoloSourceDlg(this); }
