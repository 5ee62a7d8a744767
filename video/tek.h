#pragma once
// The TEK capture card through "tekdci32.DLL". The card draws the live
// picture into an output window of its own over the panel; a grab freezes
// it and copies the frame from the card's grab buffer (main thread only).
#include <string>

#include "video/picolokit.h"
#include "video/videodev.h"

class TTEKModule : public TKitModule {
 public:
  TTEKModule();
  bool Resolve() override;

  int (*DetectHW)() = nullptr;
  int (*Init)() = nullptr;
  int (*DeInit)(int card) = nullptr;
  int (*GetVideoColor)(int card, int control, int* value, int* maximum, int* minimum) = nullptr;
  int (*SetVideoColor)(int card, int control, int value) = nullptr;
  int (*SetActiveSource)(int card, int channel) = nullptr;
  int (*SetOutputWindow)(int card, void* window, int* x, int* y, int* width, int* height) = nullptr;
  int (*SetCaptureImgType)(int card, int type) = nullptr;
  int (*SetFormat)(int card, int width, int height) = nullptr;
  int (*SetPreviewMode)(int card, int mode) = nullptr;
  int (*TEKFreeze)(int card) = nullptr;
  int (*TEKUnFreeze)(int card) = nullptr;
  int (*StartGrabWithoutStopping)(int card) = nullptr;
  int (*StopGrab)(int card) = nullptr;
  int (*FreezeAndGrabFrame)(int card, int mode) = nullptr;
  void* (*GetGrabBufPointer)(int card) = nullptr;
  int (*GrabFrameToFile)(int card, const char* name) = nullptr;
};

class PV100Card : public TBmpVideo, public TTEKModule {
 public:
  enum TControl { ctBrightness = 0, ctSaturation = 1, ctHue = 2, ctContrast = 4 };

  explicit PV100Card(TVideoScreen* window);
  ~PV100Card() override;

  std::string GetDriverFileName() override { return GetFileName(); }
  std::string GetCardName() override { return "TEK PV100"; }
  bool Open() override;
  bool Close() override;
  void UpdateFrame() override;
  void DrawFrame() override;
  void SetColorFormat(tagColorFormat format) override;
  bool SetPreview(bool on) override;
  bool Scan() override;
  bool Stop() override;
  void Grab() override { GrabFrame(); }
  int SelectInput(const int* channel) override;
  int SetChannel(int channel) override;
  int SetContrast(int v) override;
  int SetBrightness(int v) override;
  int SetSaturation(int v) override;
  int SetHue(int v) override;
  void SetOverlayPen(int width, int style, TColor color) override;
  void SetOverlayCenter(int x, int y) override;
  void SetOverlaySensity(int gray, int length) override;
  void SetOverlayCircle(int radius, int count) override;
  void FitWindow() override;
  // The card's output window; the width is rounded up to a multiple of 4.
  virtual bool SetOutputWindowRect(int x, int y, int& width, int& height);
  // ".BMP", ".JPG" or ".JPEG" (any case): a fresh frame written through a
  // temporary file, so a failed grab or write leaves the old file as it was.
  bool SaveToFile(const std::string& name) override;
  int SetupSource() override;
  bool HasSetupSource() override { return true; }

  // A frame from the card into the held frame; false (after its box) when
  // the card gives none.
  bool GrabFrame();
  int CardHandle() const { return FCard; }

  // The settings file that keeps the card driver's page count (section
  // "VDMAMemD", key "NumberOfPages"); empty: none.
  std::string SettingsFile;
  // Where the panel shows on the screen: the card's output window goes there.
  int WindowX = 0, WindowY = 0;

 protected:
  bool CaptureFrame(int timeoutMs) override;

 private:
  int SetColor(TControl control, int& value, int max, int min, int v);
  void RefreshPattern();
  int FCard = -1;
};
