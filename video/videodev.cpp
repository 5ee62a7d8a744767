/*
 * Holds the latest frame of a video device and carries it to the window, to waiting callers and to
 * saved files. DeliverFrame stores the frame and raises the count under FFrameLock, wakes the
 * waiters and, with preview on, has ShowFrame compose the overlay and pass the picture to the
 * window. A grab waits until the count has grown, then copies the frame into a bitmap. While
 * frozen, new frames are dropped and the stored one stays. Stored frames are BGR, top row first,
 * without row padding; bitmaps pad their rows to 4 bytes.
 */
#include "video/videodev.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/image/imgpic.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/jpeg.h"

// ---- TVideo ----

TVideo::TVideo(TVideoScreen* window, const std::string& description)
    : FDescription(description), FWindow(window) {}

// The derived parts are already gone here, so only the base Close can run; a device with a thread
// or a handle has to close itself in its own destructor.
TVideo::~TVideo() { TVideo::Close(); }

void TVideo::FitWindow() {
  // With scaling on, the window keeps its size and the picture is fitted to it.
  if (!FScaled && FWindow) FWindow->ResizeScreen(FWidth, FHeight);
}

void TVideo::SetColorFormat(tagColorFormat format) {
  FColorFormat = format;
  // This describes the chosen colour format, not the stored frames, which have 3 bytes per pixel
  // in every format.
  FBytesPerPixel = format == cfGray ? 1 : format == cfRGB24 ? 3 : 4;
}

int TVideo::SelectInput(const int* channel) {
  if (channel) FChannel = *channel;
  return 0;
}

// This setter and those below return the previous value, so a caller can put it back later.
tagInputSource TVideo::SetInputSource(tagInputSource s) { return std::exchange(FInputSource, s); }
bool TVideo::SetPreview(bool on) { return FPreview.exchange(on); }
bool TVideo::SetOverlay(bool on) { return std::exchange(FOverlay, on); }
bool TVideo::SetScaled(bool on) { return FScaled.exchange(on); }
int TVideo::SetRate(int rate) { return std::exchange(FRate, rate); }
int TVideo::SetChannel(int channel) { return std::exchange(FChannel, channel); }
int TVideo::SetBufferIndex(int index) { return std::exchange(FBufferIndex, index); }

// ---- saving ----

bool SaveBitmapFile(HBITMAP bitmap, const std::string& name) {
  if (!bitmap) return false;
  // The TBitmap takes over the handle it is given, so it gets a copy and the caller's bitmap
  // remains the caller's to delete.
  HBITMAP copy = CopyDib(bitmap);
  if (!copy) return false;
  TBitmap offscreen;
  offscreen.SetHandle(copy);
  try {
    if (HasExtension(name, ".BMP")) {
      offscreen.SaveToFile(name);
    } else {
      // Only the file-name part's extension is replaced; a name without one
      // gets ".JPG" appended.
      const std::size_t slash = name.find_last_of('/');
      const std::size_t dot = name.find_last_of('.');
      // The dot has to come after the last slash: "/a.b/pic" has no extension and becomes
      // "/a.b/pic.JPG", and "/a.b/pic.png" becomes the same.
      const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
      const std::string jpgName = (hasExt ? name.substr(0, dot) : name) + ".JPG";
      TJPEGImage jpeg;
      jpeg.Assign(&offscreen);
      jpeg.SaveToFile(jpgName);
    }
  } catch (const std::exception&) {
    return false;  // the platform leaves no half-written file behind
  }
  return true;
}

// ---- TVideoProc: the overlay settings go to the live overlay ----

bool TVideoProc::SaveToFile(const std::string& name) {
  HBITMAP bitmap = GrabBitmap();
  if (!bitmap) return false;
  const bool ok = SaveBitmapFile(bitmap, name);
  DeleteObject(bitmap);
  return ok;
}

void TVideoProc::SetOverlayPen(int width, int style, TColor color) {
  LiveOverlay().SetOverlayPens(width, style, color);
}
void TVideoProc::SetOverlayPattern(int pattern) { LiveOverlay().SelectOverlayPattern(pattern); }
void TVideoProc::SetOverlayCenter(int x, int y) {
  LiveOverlay().SetOverlayPlacement(x, y, FWidth, FHeight);
}
void TVideoProc::SetOverlaySensity(int gray, int length) {
  LiveOverlay().SetOverlaySensity(gray, length);
}
void TVideoProc::SetOverlayCircle(int radius, int count) {
  LiveOverlay().SetOverlayCircles(radius, count);
}
bool TVideoProc::SaveSensity(const std::string& file) { return LiveOverlay().SaveOverlayFile(file); }
bool TVideoProc::LoadSensity(const std::string& file) { return LiveOverlay().LoadOverlayFile(file); }

// ---- TBmpVideo ----

TBmpVideo::~TBmpVideo() = default;

const std::uint8_t* TBmpVideo::GetFrameBits() const {
  std::lock_guard lock(FFrameLock);
  return FFrame.empty() ? nullptr : FFrame.data();
}

std::vector<std::uint8_t> TBmpVideo::CopyFrame() const {
  std::lock_guard lock(FFrameLock);
  return FFrame;
}

std::uint64_t TBmpVideo::FrameCount() const {
  std::lock_guard lock(FFrameLock);
  return FFrames;
}

// For callers that keep their buffer: the pixels are copied. A null frame or one of another size
// than the device's is ignored, and only a stored frame raises the count, so a frozen device wakes
// no waiter.
void TBmpVideo::DeliverFrame(const std::uint8_t* bgr, int width, int height) {
  if (!bgr || width != FWidth || height != FHeight || width <= 0 || height <= 0) return;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
  {
    std::lock_guard lock(FFrameLock);
    if (FFrozen) return;  // the frozen frame stays as it is
    FFrame.assign(bgr, bgr + bytes);
    ++FFrames;
  }
  FFrameArrived.notify_all();
  if (FPreview && FOpened) ShowFrame(bgr, width, height);
}

// Stores the frame by swapping instead of copying. The caller gets the previous frame's memory
// back, to be overwritten with its next picture, and must not expect its own pixels in it.
void TBmpVideo::DeliverFrame(std::vector<std::uint8_t>& bgr, int width, int height) {
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
  if (width != FWidth || height != FHeight || width <= 0 || height <= 0 || bgr.size() != bytes) return;
  const std::uint8_t* shown;
  {
    std::lock_guard lock(FFrameLock);
    if (FFrozen) return;
    FFrame.swap(bgr);
    ++FFrames;
    // Only this thread replaces the frame: the pointer stays good for the
    // showing below, and other readers copy under the lock.
    shown = FFrame.data();
  }
  FFrameArrived.notify_all();
  // The first swap returns an empty vector, and one after a size change a vector of the old size.
  // The caller writes its next frame without resizing, so the size is restored here.
  if (bgr.size() != bytes) bgr.resize(bytes);
  if (FPreview && FOpened) ShowFrame(shown, width, height);
}

void TBmpVideo::ShowFrame(const std::uint8_t* bgr, int width, int height) {
  if (!FWindow) return;
  // DIB rows are padded to 4 bytes; repack when a row is not.
  const std::size_t row = std::size_t(width) * 3, stride = std::size_t(DibRowBytes(width, 24));
  std::vector<std::uint8_t> padded;
  const std::uint8_t* bits = bgr;
  // At width 5 a row has 15 bytes and a stride of 16, so the rows are repacked; at width 640 both
  // are 1920 and the pixels are used in place.
  if (stride != row) {
    padded.assign(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) std::memcpy(&padded[stride * std::size_t(y)], bgr + row * std::size_t(y), row);
    bits = padded.data();
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  // A negative height says that the top row comes first; a positive one would turn the picture
  // upside down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Frames come here from DeliverFrame and from DrawFrame, which may run on different threads; the
  // lock keeps them from using FPictures at the same time.
  std::lock_guard lock(FShowLock);
  QImage* reuse = nullptr;
  // A detached QImage shares its pixels with no other, so its memory can be drawn into again
  // without changing a picture the window still holds.
  for (QImage& p : FPictures)
    if (!reuse && !p.isNull() && p.isDetached()) reuse = &p;
  if (!reuse) reuse = FPictures[0].isNull() ? &FPictures[0] : &FPictures[1];
  const QImage picture = ComposeFrameWithOverlay(&info, bits, reuse);
  *reuse = picture;
  if (!picture.isNull()) FWindow->ShowPicture(picture, FScaled);
}

void TBmpVideo::DrawFrame() {
  if (!FOpened) return;
  // Works on a copy, so the lock is not held while drawing and a frame arriving meanwhile cannot
  // change the pixels.
  const std::vector<std::uint8_t> frame = CopyFrame();
  if (frame.empty()) return;
  ShowFrame(frame.data(), FWidth, FHeight);
}

bool TBmpVideo::WaitForFrameAfter(std::uint64_t count, int timeoutMs) {
  std::unique_lock lock(FFrameLock);
  // The count decides, not the wakeup: a stray wakeup goes on waiting, and a frame that came
  // between reading the count and this call ends the wait at once.
  return FFrameArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return FFrames > count; });
}

bool TBmpVideo::CaptureFrame(int timeoutMs) {
  if (!IsLive()) return false;
  return WaitForFrameAfter(FrameCount(), timeoutMs);
}

HBITMAP TBmpVideo::BitmapOfFrame() const {
  std::lock_guard lock(FFrameLock);
  if (FFrame.empty()) return nullptr;
  void* bits = nullptr;
  // The negative height asks for the top row first, as in FFrame, so row y is copied to row y and
  // only the stride differs.
  HBITMAP dib = CreateDib24(FWidth, -FHeight, &bits);
  if (!dib) return nullptr;
  const std::size_t row = std::size_t(FWidth) * 3;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < FHeight; ++y)
    std::memcpy(out + std::size_t(dib->Stride()) * std::size_t(y), &FFrame[row * std::size_t(y)], row);
  return dib;
}

// A frozen device gives its stored frame without waiting; otherwise a new frame must arrive within
// GrabTimeoutMs. The result is null when closed, on timeout or with no frame stored, and the
// caller has to delete the bitmap.
HBITMAP TBmpVideo::GrabBitmap() {
  if (!FOpened) return nullptr;
  if (!FFrozen && !CaptureFrame(GrabTimeoutMs)) return nullptr;
  return BitmapOfFrame();
}

bool TBmpVideo::Freeze() {
  if (FFrozen) return false;
  SetPreview(false);
  // Has to come before the flag is set, because DeliverFrame stores nothing once FFrozen is true.
  Grab();
  FFrozen = true;
  return true;
}

bool TBmpVideo::Unfreeze() {
  if (!FFrozen) return false;
  // Cleared before Scan, so that the first new frame is already stored.
  FFrozen = false;
  Scan();
  return true;
}
