#pragma once
// The capture-device interface: every camera or capture card is a TVideo.
// TVideo has harmless defaults for every operation; TVideoProc forwards the
// overlay settings to the live overlay and saves grabbed frames; TBmpVideo
// keeps a 24-bit frame in memory, freezes, grabs and draws it.
//
// Frames come from a device's capture thread through TBmpVideo::DeliverFrame
// (the seam every device uses): the frame is copied in under the frame lock,
// waiting grabs are served, and while preview runs the frame is composed with
// the live overlay and handed to the screen from that thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <QImage>

#include "platform/win32/dib.h"
#include "video/overlay.h"

enum tagCardKind : std::uint8_t { ckVFW, ckTEKCARD, ckIV400, ckPICOLO, ckPICOLOEZ, ckVideoDLL };
enum tagInputSource : std::uint8_t { isRS170, isNTSC, isPAL };
enum tagColorFormat : std::uint8_t { cfGray, cfRGB24, cfRGB32 };

// Where a device shows its pictures: the video component's panel. ShowPicture
// is called from the capture thread; the panel takes a copy and repaints on
// its own thread. It must never wait for the main thread (a blocking queued
// call would deadlock with Close, which joins the capture thread).
class TVideoScreen {
 public:
  virtual ~TVideoScreen() = default;
  virtual void ShowPicture(const QImage& picture, bool scaled) = 0;
  virtual void ResizeScreen(int width, int height) = 0;
  virtual TSize ScreenSize() const = 0;
};

class TVideo {
 public:
  TVideo(TVideoScreen* window, const std::string& description);
  virtual ~TVideo();
  TVideo(const TVideo&) = delete;
  TVideo& operator=(const TVideo&) = delete;

  virtual std::string GetDriverFileName() { return {}; }
  virtual std::string GetCardName() { return {}; }
  virtual bool Open() { return true; }
  virtual bool Close() { return true; }
  virtual void UpdateFrame() {}
  virtual void DrawFrame() {}
  virtual bool Scan() { return false; }
  virtual void Grab() { Stop(); }
  virtual bool Stop() { return false; }
  virtual void FitWindow();
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  void SetDescription(const std::string& text) { FDescription = text; }
  const std::string& GetDescription() const { return FDescription; }
  virtual void SetColorFormat(tagColorFormat format);
  tagColorFormat GetColorFormat() const { return FColorFormat; }
  int GetBytesPerPixel() const { return FBytesPerPixel; }
  virtual void* GetFrameBuffer() { return nullptr; }
  virtual int SetContrast(int v) { return FContrast = v; }
  virtual int GetContrast() { return FContrast; }
  virtual int SetBrightness(int v) { return FBrightness = v; }
  virtual int GetBrightness() { return FBrightness; }
  virtual int SetSaturation(int v) { return FSaturation = v; }
  virtual int GetSaturation() { return FSaturation; }
  virtual int SetHue(int v) { return FHue = v; }
  virtual int GetHue() { return FHue; }
  bool IsLive() const { return FOpened && FLive; }
  virtual int SelectInput(const int* channel);
  int GetInput() const { return FChannel; }
  virtual int SetupSource() { return 0; }
  virtual int SetupDisplay() { return 0; }
  virtual int SetupFormat() { return 0; }
  virtual int SetupCompression() { return 0; }
  virtual bool HasSetupSource() { return false; }
  virtual bool HasSetupDisplay() { return false; }
  virtual bool HasSetupCompression() { return false; }
  virtual bool HasSetupFormat() { return false; }
  virtual tagInputSource SetInputSource(tagInputSource s);
  tagInputSource GetInputSource() const { return FInputSource; }
  virtual bool SetPreview(bool on);
  bool GetPreview() const { return FPreview; }
  virtual bool SetOverlay(bool on);
  bool GetOverlay() const { return FOverlay; }
  virtual bool SetScaled(bool on);
  bool GetScaled() const { return FScaled; }
  virtual int SetRate(int rate);
  int GetRate() const { return FRate; }
  // A new bitmap of the current frame owned by the caller, or null.
  virtual HBITMAP GrabBitmap() { return nullptr; }
  virtual bool SaveToFile(const std::string&) { return false; }
  virtual void SetOverlayPen(int, int, TColor) {}
  virtual void SetOverlayPattern(int) {}
  virtual void SetOverlayCenter(int, int) {}
  virtual void SetOverlaySensity(int, int) {}
  virtual void SetOverlayCircle(int, int) {}
  bool SetImageOverlay(bool on) { return FImageOverlay = on; }
  bool GetImageOverlay() const { return FImageOverlay; }
  virtual bool SaveSensity(const std::string&) { return false; }
  virtual bool LoadSensity(const std::string&) { return false; }
  virtual int SetChannel(int channel);
  virtual int GetChannel() { return FChannel; }
  virtual int SetBufferIndex(int index);
  int GetBufferIndex() const { return FBufferIndex; }
  bool IsOpened() const { return FOpened; }
  TVideoScreen* Window() const { return FWindow; }

 protected:
  int FChannel = 0;
  tagInputSource FInputSource = isNTSC;
  tagColorFormat FColorFormat = cfRGB32;
  std::string FDescription;
  int FWidth = 640, FHeight = 480;
  int FBytesPerPixel = 4;
  std::atomic<bool> FLive{false};
  bool FImageOverlay = false;
  int FBufferIndex = 0;
  TVideoScreen* FWindow = nullptr;
  std::atomic<bool> FOpened{false};
  int FHue = 0, FHueMax = 0, FHueMin = 0;
  int FBrightness = 0, FBrightnessMax = 0, FBrightnessMin = 0;
  int FContrast = 0, FContrastMax = 0, FContrastMin = 0;
  int FSaturation = 0, FSaturationMax = 0, FSaturationMin = 0;
  std::atomic<bool> FPreview{true};  // read by the capture thread
  bool FOverlay = true;
  std::atomic<bool> FScaled{false};
  int FRate = 30;
  bool FAcquiring = false;
};

// Saves a bitmap: a name ending in ".bmp" (any case) as BMP under that name,
// any other as JPEG under the name with its extension changed to ".JPG".
// False for a null bitmap or when the file cannot be written.
bool SaveBitmapFile(HBITMAP bitmap, const std::string& name);

class TVideoProc : public TVideo {
 public:
  using TVideo::TVideo;
  bool SaveToFile(const std::string& name) override;
  void SetOverlayPen(int width, int style, TColor color) override;
  void SetOverlayPattern(int pattern) override;
  void SetOverlayCenter(int x, int y) override;
  void SetOverlaySensity(int gray, int length) override;
  void SetOverlayCircle(int radius, int count) override;
  bool SaveSensity(const std::string& file) override;
  bool LoadSensity(const std::string& file) override;
};

class TBmpVideo : public TVideoProc {
 public:
  using TVideoProc::TVideoProc;
  ~TBmpVideo() override;

  void UpdateFrame() override { DrawFrame(); }
  // Shows the held frame with the overlay on the screen.
  void DrawFrame() override;
  // A bitmap of a fresh frame: while frozen the frozen frame, else the first
  // frame that arrives after the call (CaptureFrame); null when none comes.
  HBITMAP GrabBitmap() override;

  virtual bool Freeze();
  virtual bool Unfreeze();
  bool IsFrozen() const { return FFrozen; }
  // The held frame, width x height x 3 bytes, rows top-down, blue-green-red;
  // null before the first frame. While the capture thread runs it may change
  // under the reader: use CopyFrame for a consistent copy.
  virtual const std::uint8_t* GetFrameBits() const;
  virtual int GetFrameBytes() const { return FWidth * FHeight * 3; }
  // A copy of the held frame (empty before the first one).
  std::vector<std::uint8_t> CopyFrame() const;
  // Frames delivered so far.
  std::uint64_t FrameCount() const;

  // How long a grab waits for the next frame.
  int GrabTimeoutMs = 2000;

  // The seam of every device: a 24-bit top-down frame (rows of width x 3
  // bytes) from the capture thread. A frame of another size than the
  // device's is dropped.
  void DeliverFrame(const std::uint8_t* bgr, int width, int height);
  // The same without a copy, for a device with one capture thread: the
  // frame's storage is taken over and 'bgr' gets the previous frame's
  // storage back (for the next frame; its content is undefined).
  void DeliverFrame(std::vector<std::uint8_t>& bgr, int width, int height);

 protected:
  // Brings one frame after the current one: the default waits for the
  // capture thread's next frame while the device is live. A device that can
  // capture on request while stopped overrides it.
  virtual bool CaptureFrame(int timeoutMs);
  // Waits until more than 'count' frames have been delivered.
  bool WaitForFrameAfter(std::uint64_t count, int timeoutMs);
  HBITMAP BitmapOfFrame() const;
  void ShowFrame(const std::uint8_t* bgr, int width, int height);

  std::atomic<bool> FFrozen{false};
  mutable std::mutex FFrameLock;
  std::condition_variable FFrameArrived;
  std::vector<std::uint8_t> FFrame;
  std::uint64_t FFrames = 0;
  // Serialises composing and showing (capture thread and DrawFrame).
  std::mutex FShowLock;
  // Pictures composed before: one the screen no longer holds is drawn into
  // again, so a frame allocates nothing (under FShowLock).
  std::array<QImage, 2> FPictures;
};
