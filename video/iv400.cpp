/*
 * Opens the board, selects its channel, positions its picture and reads frames on request. No
 * thread runs here: a frame moves only when ReadFrame is called, by CaptureFrame, DrawFrame or the
 * calls that end in DrawFrame. It pulls YUV into FYuv, converts it into FRgb and passes that to
 * DeliverFrame. FitWindow sizes both buffers, so reads return false until it has run. FLive
 * records whether continuous grabbing was started.
 */
#include "video/iv400.h"

#include "platform/ui/dialogs.h"
#include "video/sourcedlgs.h"

TIV400Module::TIV400Module() : TKitModule("IV4DLL95.DLL", "IV400") {}

bool TIV400Module::Resolve() {
  BindKit(IV4Open, "IV4Open");
  BindKit(IV4Init, "IV4Init");
  BindKit(IV4SetTVStandard, "IV4SetTVStandard");
  BindKit(IV4Close, "IV4Close");
  BindKit(IV4SetOverlayMode, "IV4SetOverlayMode");
  BindKit(IV4StartGrab, "IV4StartGrab");
  BindKit(IV4StopGrab, "IV4StopGrab");
  BindKit(IV4SetChannel, "IV4SetChannel");
  BindKit(IV4SetVideoFrame, "IV4SetVideoFrame");
  BindKit(IV4SetImageFrameOnVideoFrame, "IV4SetImageFrameOnVideoFrame");
  BindKit(IV4SetImageWndOnScreen, "IV4SetImageWndOnScreen");
  BindKit(IV4SetGrabWindow, "IV4SetGrabWindow");
  BindKit(IV4SetRGBColorKey, "IV4SetRGBColorKey");
  BindKit(IV4RdPixelRect, "IV4RdPixelRect");
  BindKit(IV4Yuv2Rgb, "IV4Yuv2Rgb");
  BindKit(IV4BMPSave, "IV4BMPSave");
  // After a good result the pointers are called without null checks, so one missing name has to
  // fail the binding.
  return FMissing.empty();
}

TIV400::TIV400(TVideoScreen* window) : TBmpVideo(window, "") {}

TIV400::~TIV400() { Close(); }

bool TIV400::Open() {
  if (FOpened) Close();
  if (!TKitModule::Open()) return false;
  if (IV4Open(338) != 0) {
    MessageBox(nullptr, "Can not open board, program terminiated!", "message", MB_OK);
    return false;
  }
  IV4Init(0);
  IV4SetTVStandard(0);
  FOpened = true;
  FFlag = 1;
  FLive = false;
  LiveOverlay().SetOverlayBytesPerPixel(3);
  // This needs FOpened already set; it also starts grabbing, so FLive is true when Open returns.
  SetChannel(FChannel);
  return true;
}

bool TIV400::Close() {
  if (IsUsable() && FOpened) {
    // Stop comes while FOpened is still true, because it skips the board call otherwise.
    Stop();
    IV4SetOverlayMode(OverlayHide);
    IV4Close();
    FOpened = false;
  }
  return true;
}

bool TIV400::SetPreview(bool on) {
  if (!FOpened) return false;
  IV4SetOverlayMode(on ? OverlayShow : OverlayHide);
  return TVideo::SetPreview(on);
}

bool TIV400::Scan() {
  if (!FOpened) return false;
  if (!FLive) IV4StartGrab(1);
  FLive = true;
  return true;
}

void TIV400::Grab() {
  if (!FOpened) return;
  // A live picture is just stopped; only an idle board gets a new grab. FLive ends false either
  // way, so the next Scan restarts continuous grabbing.
  if (FLive) Stop();
  else IV4StartGrab(2);
  FLive = false;
}

bool TIV400::Stop() {
  if (FOpened && FLive) IV4StopGrab();
  FLive = false;
  return true;
}

bool TIV400::ReadFrame() {
  if (!FOpened || FYuv.empty() || FRgb.empty()) return false;
  IV4RdPixelRect(0, 0, FWidth, FHeight, FYuv.data(), 2);
  IV4Yuv2Rgb(FYuv.data(), FRgb.data(), FWidth * FHeight, 24, 0);
  DeliverFrame(FRgb.data(), FWidth, FHeight);
  return true;
}

bool TIV400::CaptureFrame(int) { return ReadFrame(); }

void TIV400::DrawFrame() { ReadFrame(); }

bool TIV400::ResizeYuvBuffer() {
  if (!FOpened) return false;
  // Clearing first means a failed allocation leaves FYuv empty, which ReadFrame turns into false.
  // At 640 x 480 the buffer takes 1,228,800 bytes.
  FYuv.clear();
  const std::size_t bytes = std::size_t(FWidth) * std::size_t(FHeight) * 4;
  try {
    FYuv.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    MessageBox(nullptr, "Error", " GlobalAlloc Resize " + std::to_string(FWidth) + " " + std::to_string(FHeight) +
                                     " " + std::to_string(bytes), MB_OK);
    return false;
  }
  return true;
}

void TIV400::FitWindow() {
  if (!FOpened) return;
  // Grabbing and overlay go off before the geometry changes. Scan below restarts grabbing even if
  // it was stopped before, since Stop has cleared FLive.
  Stop();
  const bool previous = SetPreview(false);
  TVideo::FitWindow();
  FRgb.assign(std::size_t(GetFrameBytes()), 0);
  IV4SetVideoFrame(2, 0, 0, 0);
  IV4SetImageFrameOnVideoFrame(0, 0, std::int16_t(FWidth), std::int16_t(FHeight));
  IV4SetImageWndOnScreen(std::int16_t(WindowX), std::int16_t(WindowY));
  IV4SetGrabWindow(68, 51, 10, std::int16_t(FWidth), std::int16_t(FHeight));
  IV4SetRGBColorKey(255, 0, 255);
  SetPreview(previous);
  Scan();
  ResizeYuvBuffer();
  DrawFrame();
}

void TIV400::SetOverlayPattern(int pattern) {
  TVideoProc::SetOverlayPattern(pattern);
  DrawFrame();
}

void TIV400::SetOverlayPen(int width, int style, TColor color) {
  TVideoProc::SetOverlayPen(width, style, color);
  DrawFrame();
}

void TIV400::SetOverlayCenter(int x, int y) { TVideoProc::SetOverlayCenter(x, y); }

int TIV400::SetChannel(int channel) {
  FChannel = channel;
  // On a closed board the number is only remembered, and Open applies it.
  if (!FOpened) return 0;
  const int result = IV4SetChannel(std::uint8_t(channel));
  IV4StartGrab(1);
  FLive = true;
  return result;
}

bool TIV400::SaveToFile(const std::string& name) {
  if (!FOpened) return false;
  IV4BMPSave(name.c_str(), 0, 0, 640, 480, 4);
  return true;
}

int TIV400::SetupSource() { return ShowIV400SourceDlg(this); }
