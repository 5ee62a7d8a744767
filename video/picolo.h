/*
 * Splits the device in two layers: TPicoloModule holds the kit's entry points, and TPicoloCard
 * inherits them next to TBmpVideo, so it calls the kit as if through its own methods. The entries
 * may be called only after Open has succeeded, which the card tracks with FOpened. What the kit's
 * thread shares with the main thread goes through two atomics and FBufferLock.
 */
#pragma once
// The Picolo frame grabber through its kit "picolo32.DLL". The kit fills four
// buffers the program registers and calls back on its own thread after each
// frame; the callback hands the selected buffer to DeliverFrame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "video/picolokit.h"
#include "video/videodev.h"

// The pointers stay null until Resolve fills them. BindKit casts whatever address it finds, so the
// compiler cannot check these signatures against the kit; a new entry needs both a pointer here
// and a line in Resolve.
class TPicoloModule : public TKitModule {
 public:
  TPicoloModule();
  bool Resolve() override;

  using TCallback = void (*)(void* context);
  // Returns the board number the other calls take; -2 means already started and -3 not found.
  int (*PicoloStart)(int index) = nullptr;
  int (*PicoloStop)(int board) = nullptr;
  int (*PicoloSelectVideoInput)(int board, int channel, int standard) = nullptr;
  int (*PicoloSelectImageFormat)(int board, int format) = nullptr;
  int (*PicoloGetImageSize)(int board, int* width, int* height) = nullptr;
  int (*PicoloGetImageBufferSize)(int board, int* size) = nullptr;
  // Returns the buffer's id, or a negative number on failure.
  int (*PicoloSetImageBuffer)(int board, void* memory, int size, int align, int* sizeOut) = nullptr;
  int (*PicoloSetBufferList)(int board, int* ids, int count) = nullptr;
  int (*PicoloReleaseImageBuffer)(int board, int id) = nullptr;
  // Takes the position in the buffer list, not the id; zero is success.
  int (*PicoloSelectBuffer)(int board, int index) = nullptr;
  int (*PicoloAcquire)(int board, int mode, int count) = nullptr;
  int (*PicoloWaitAcquisitionEnd)(int board) = nullptr;
  int (*PicoloRegisterAcquisitionCallback)(int board, TCallback callback, void* context) = nullptr;
  int (*PicoloUnregisterAcquisitionCallback)(int board) = nullptr;
  int (*PicoloWriteGain)(int board, float v) = nullptr;
  int (*PicoloReadGain)(int board, float* v) = nullptr;
  int (*PicoloWriteOffset)(int board, float v) = nullptr;
  int (*PicoloReadOffset)(int board, float* v) = nullptr;
  int (*PicoloWriteUGain)(int board, float v) = nullptr;
  int (*PicoloReadUGain)(int board, float* v) = nullptr;
  int (*PicoloWriteHue)(int board, float v) = nullptr;
  int (*PicoloReadHue)(int board, float* v) = nullptr;

 protected:
  int FImageWidth = 0, FImageHeight = 0;  // as the kit reports them
};

// The one Open also overrides that of TKitModule, so the body has to name TKitModule::Open to load
// the kit; a plain call would recurse.
class TPicoloCard : public TBmpVideo, public TPicoloModule {
 public:
  static constexpr int BufferCount = 4;
  // The size told to the kit for each buffer.
  static constexpr int BufferBytes = 1920000;

  TPicoloCard(TVideoScreen* window, int index);
  ~TPicoloCard() override;

  std::string GetDriverFileName() override { return GetFileName(); }
  std::string GetCardName() override { return "Picolo"; }
  bool Open() override;
  bool Close() override;
  // Empty because frames are pushed by the callback.
  void UpdateFrame() override {}
  void DrawFrame() override;
  bool Scan() override;
  void Grab() override { Stop(); }
  bool Stop() override;
  bool SetPreview(bool on) override;
  HBITMAP GrabBitmap() override;
  void* GetFrameBuffer() override;
  int SetChannel(int channel) override;
  tagInputSource SetInputSource(tagInputSource s) override;
  void SetColorFormat(tagColorFormat format) override;
  int SetBufferIndex(int index) override;
  int SetContrast(int v) override;
  int GetContrast() override;
  int SetBrightness(int v) override;
  int GetBrightness() override;
  int SetSaturation(int v) override;
  int GetSaturation() override;
  int SetHue(int v) override;
  int GetHue() override;
  int SetupSource() override;
  bool HasSetupSource() override { return true; }

  int BoardIndex() const { return FIndex; }
  int BufferId(int i) const { return FBuffers[i].Id; }
  // Only isPAL gives 1; every other source gives 2.
  static int StandardCode(tagInputSource s) { return s == isPAL ? 1 : 2; }
  // Formats other than cfRGB24 and cfGray fall through to 1.
  static int FormatCode(tagColorFormat f) { return f == cfRGB24 ? 2 : f == cfGray ? 7 : 1; }

 private:
  static void AcquisitionCallback(void* context);
  void OnKitFrame();
  bool RegisterBuffers();
  void ReleaseBuffers();
  void EnableAcquisition();
  void DisableAcquisition();
  void UpdateHeader();
  void ApplyFrameSize();
  void Reformat(bool formatChanged);

  // Memory may outlive its registration: Id goes back to -1 when the kit releases the buffer,
  // while the block stays until Close.
  struct TBuffer {
    int Id = -1;
    std::unique_ptr<std::uint8_t[]> Memory;
    std::size_t Bytes = 0;
    int Size = 0;  // as the kit reports it
  };
  int FIndex;
  // Set from PicoloStart and meaningful only while FOpened is true.
  int FBoard = 0;
  TBuffer FBuffers[BufferCount];
  std::vector<std::uint8_t> FHeader;
  // True while a callback is handling a frame; a second one then returns at once.
  std::atomic<bool> FBusy{false};
  // The buffer the callback reads; atomic because SetBufferIndex changes it without taking
  // FBufferLock.
  std::atomic<int> FSelected{0};
  // Held by the kit's callback while it reads a buffer, and by the main
  // thread while it changes the buffers or the frame size.
  std::mutex FBufferLock;
};
