#pragma once
// The IV-400 board through its SDK "IV4DLL95.DLL". The board shows the live
// picture itself where the panel is painted in the colour key; frames are
// read from it on request (main thread only) and handed to DeliverFrame.
#include <cstdint>
#include <vector>

#include "video/picolokit.h"
#include "video/videodev.h"

class TIV400Module : public TKitModule {
 public:
  TIV400Module();
  bool Resolve() override;

  int (*IV4Open)(int code) = nullptr;
  int (*IV4Init)(int mode) = nullptr;
  int (*IV4SetTVStandard)(int standard) = nullptr;
  int (*IV4Close)() = nullptr;
  int (*IV4SetOverlayMode)(int mode) = nullptr;
  int (*IV4StartGrab)(int mode) = nullptr;
  int (*IV4StopGrab)() = nullptr;
  int (*IV4SetChannel)(std::uint8_t channel) = nullptr;
  int (*IV4SetVideoFrame)(int a, int b, int c, int d) = nullptr;
  int (*IV4SetImageFrameOnVideoFrame)(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) = nullptr;
  int (*IV4SetImageWndOnScreen)(std::int16_t x, std::int16_t y) = nullptr;
  int (*IV4SetGrabWindow)(std::int16_t mode, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) = nullptr;
  int (*IV4SetRGBColorKey)(int r, int g, int b) = nullptr;
  int (*IV4RdPixelRect)(int x, int y, int w, int h, void* buffer, int mode) = nullptr;
  int (*IV4Yuv2Rgb)(const void* yuv, void* rgb, int pixels, int bits, int mode) = nullptr;
  int (*IV4BMPSave)(const char* name, int x, int y, int w, int h, int mode) = nullptr;
};

class TIV400 : public TBmpVideo, public TIV400Module {
 public:
  static constexpr int OverlayShow = 0x5000000, OverlayHide = 0x1000000;
  static constexpr TColor ColorKey = 0x00FF00FF;

  explicit TIV400(TVideoScreen* window);
  ~TIV400() override;

  std::string GetDriverFileName() override { return GetFileName(); }
  std::string GetCardName() override { return "IV400"; }
  bool Open() override;
  bool Close() override;
  bool SetPreview(bool on) override;
  bool Scan() override;
  void Grab() override;
  bool Stop() override;
  bool Freeze() override { return true; }
  bool Unfreeze() override { return true; }
  void UpdateFrame() override { DrawFrame(); }
  void DrawFrame() override;
  void FitWindow() override;
  void SetOverlayPattern(int pattern) override;
  void SetOverlayPen(int width, int style, TColor color) override;
  void SetOverlayCenter(int x, int y) override;
  int SetChannel(int channel) override;
  int GetChannel() override { return FChannel; }
  bool SaveToFile(const std::string& name) override;
  int SetupSource() override;
  bool HasSetupSource() override { return true; }

  // Where the panel shows on the screen: the board puts its video there.
  int WindowX = 0, WindowY = 0;
  int Flag() const { return FFlag; }

 protected:
  bool CaptureFrame(int timeoutMs) override;

 private:
  bool ReadFrame();
  bool ResizeYuvBuffer();
  int FFlag = 1;
  std::vector<std::uint8_t> FYuv;  // width x height x 4
  std::vector<std::uint8_t> FRgb;  // width x height x 3
};
