#pragma once
// The Picolo boards through the MultiCam kit "MultiCam32.DLL": one kit
// channel per video input, two surfaces each that the kit fills, and the
// "surface filled" signal called back on the kit's thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "video/picolokit.h"
#include "video/videodev.h"

// The kit's surface description, field by field as it reads it.
struct TMultiCamSurfaceInfo {
  std::int32_t StructSize = 24;
  std::int32_t Kind = 1;
  void* Buffer = nullptr;
  std::int32_t Size = 0;
  std::int32_t Pitch = 0;
  std::int32_t Planes = 1;
};

// What the program reads of the kit's 276-byte board records.
constexpr int MultiCamBoardRecordBytes = 276;
constexpr int MultiCamMaxBoards = 10;
constexpr int MultiCamMaxChannels = 30;  // the channel slots a record has
constexpr int MultiCamSignalSurfaceFilled = 3;
constexpr int MultiCamSignalError = 5;

class TPicoloEZModule : public TKitModule {
 public:
  TPicoloEZModule();
  bool Resolve() override;

  using TSignalCallback = void (*)(void* context, void* signal);
  int (*SystemInitialize)() = nullptr;
  int (*SystemTerminate)() = nullptr;
  int (*SystemGetBoardInfo)(void* records, int max, int* count) = nullptr;
  int (*ChannelCreate)(int zero, const char* board, int source) = nullptr;
  int (*ChannelDelete)(int channel) = nullptr;
  int (*ChannelSetParameterInt)(int channel, int parameter, int value) = nullptr;
  int (*ChannelGetParameterInt)(int channel, int parameter, int* value) = nullptr;
  int (*SurfaceCreate)(TMultiCamSurfaceInfo* info) = nullptr;
  int (*SurfaceDelete)(int surface) = nullptr;
  int (*ChannelAddSurface)(int channel, int surface) = nullptr;
  int (*SignalRegister)(int signal, TSignalCallback callback, void* context) = nullptr;
  int (*SignalUnregister)(int signal) = nullptr;
  int (*SignalMask)(int signal, int enable) = nullptr;
  int (*SystemAcquisitionStart)() = nullptr;
  int (*SystemAcquisitionStop)() = nullptr;
};

class TPicoloEZ : public TBmpVideo, public TPicoloEZModule {
 public:
  TPicoloEZ(TVideoScreen* window, int index);
  ~TPicoloEZ() override;

  std::string GetDriverFileName() override { return GetFileName(); }
  std::string GetCardName() override { return "Picolo (MultiCam)"; }
  bool Open() override;
  bool Close() override;
  void UpdateFrame() override {}
  bool Scan() override;
  void Grab() override;
  bool Stop() override;
  bool SetPreview(bool on) override;
  HBITMAP GrabBitmap() override;
  void* GetFrameBuffer() override;
  int SetChannel(int channel) override;
  tagInputSource SetInputSource(tagInputSource s) override;
  void SetColorFormat(tagColorFormat format) override;
  int SetupSource() override;
  bool HasSetupSource() override { return true; }

  int ChannelCount() const { return FChannelCount; }
  int ChannelHandle(int i) const { return FChannels[i].Handle; }
  bool IsAcquiring() const { return FAcquiring; }
  static int StandardCode(tagInputSource s) { return s == isPAL ? 2 : 3; }
  static int FormatCode(tagColorFormat f) { return f == cfRGB32 ? 1 : f == cfGray ? 0 : 2; }

 private:
  struct TSurface {
    int Handle = 0;
    std::unique_ptr<std::uint8_t[]> Buffer;
    TMultiCamSurfaceInfo Info;
  };
  struct TChannel {
    int Handle = 0;  // 0 or less: none
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Header;
    TSurface Surfaces[2];
  };
  static void SurfaceCallback(void* context, void* signal);
  static void ErrorCallback(void* context, void* signal);
  void OnSurface(int channel, int surface);
  bool CreateChannel(int i, const char* board, std::uint8_t* record);
  void EnableSignals();
  void RunChannels(int frames);
  void StopChannels();
  void Report(const std::string& text);
  bool CurrentExists() const;

  int FIndex;
  int FChannelCount = 3;
  std::vector<std::uint8_t> FBoards;
  int FBoardCount = 0;
  TChannel FChannels[MultiCamMaxChannels];
  std::atomic<int> FCurrent{0};
  // Held by the signal callback while it reads a surface and by the main
  // thread while it changes surfaces or sizes.
  std::mutex FSurfaceLock;
};
