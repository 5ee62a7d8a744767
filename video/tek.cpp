/*
 * Runs a capture card through function pointers bound from its DLL. Open loads the kit, finds a
 * card and keeps the handle from Init in FCard, which the later kit calls take. Once FOpened is
 * set, Scan and Stop switch the live picture and keep FLive in step, so a format change, a grab or
 * a save can note the state, halt the card and restart it. Picture values are clamped to limits
 * read at opening, and overlay changes reselect the current pattern.
 */
#include "video/tek.h"
#include "video/sourcedlgs.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/jpeg.h"

TTEKModule::TTEKModule() : TKitModule("tekdci32.DLL", "TEK") {}

// The whole list is bound before FMissing is tested, so the result speaks for all entry points
// together and not for the first one that fails.
bool TTEKModule::Resolve() {
  BindKit(DetectHW, "TEK_DetectHW_32");
  BindKit(Init, "TEK_Init_32");
  BindKit(DeInit, "TEK_DeInit_32");
  BindKit(GetVideoColor, "TEK_GetVideoColor_32");
  BindKit(SetVideoColor, "TEK_SetVideoColor_32");
  BindKit(SetActiveSource, "TEK_SetActiveSource_32");
  BindKit(SetOutputWindow, "TEK_SetOutputWindow_32");
  BindKit(SetCaptureImgType, "TEK_SetCaptureImgType_32");
  BindKit(SetFormat, "TEK_SetFormat_32");
  BindKit(SetPreviewMode, "TEK_SetPreviewMode_32");
  BindKit(TEKFreeze, "TEK_Freeze_32");
  BindKit(TEKUnFreeze, "TEK_UnFreeze_32");
  BindKit(StartGrabWithoutStopping, "TEK_StartGrabWithoutStopping_32");
  BindKit(StopGrab, "TEK_StopGrab_32");
  BindKit(FreezeAndGrabFrame, "TEK_FreezeAndGrabFrame_32");
  BindKit(GetGrabBufPointer, "TEK_GetGrabBufPointer_32");
  BindKit(GrabFrameToFile, "TEK_GrabFrameToFile_32");
  return FMissing.empty();
}

PV100Card::PV100Card(TVideoScreen* window) : TBmpVideo(window, "") { LiveOverlay().SelectOverlayPattern(opNO); }

// The call resolves to this class's own Close, which does nothing when no card is open.
PV100Card::~PV100Card() { Close(); }

bool PV100Card::Open() {
  if (FOpened) {
    MessageBox(nullptr, "Image Card Already has been Used.", "Error", MB_OK | MB_ICONWARNING);
    return false;
  }
  // The card driver's page count lives in our own settings, not in a
  // system file.
  if (!SettingsFile.empty()) {
    // The default is written only when the key reads empty, so a value already there stays. A
    // settings file that cannot be read or written does not keep the card from opening.
    try {
      TIniFile ini(SettingsFile);
      if (ini.ReadString("VDMAMemD", "NumberOfPages", "").empty()) ini.WriteString("VDMAMemD", "NumberOfPages", "256");
    } catch (const std::exception&) {
    }
  }
  if (!TKitModule::Open()) return false;
  // Init runs only after a card was detected. A negative handle means failure, while 0 is a valid
  // card, hence the -1 for "none".
  if (DetectHW() == 0 || (FCard = Init()) < 0) {
    FCard = -1;
    MessageBox(nullptr, "Image Card Not Found.", "Err! - TV", MB_OK | MB_ICONWARNING);
    return false;
  }
  SetChannel(FChannel);
  // These calls fill in the current values and both limits, which SetColor needs for clamping.
  // Values set before opening are overwritten here.
  GetVideoColor(FCard, ctBrightness, &FBrightness, &FBrightnessMax, &FBrightnessMin);
  GetVideoColor(FCard, ctContrast, &FContrast, &FContrastMax, &FContrastMin);
  GetVideoColor(FCard, ctSaturation, &FSaturation, &FSaturationMax, &FSaturationMin);
  GetVideoColor(FCard, ctHue, &FHue, &FHueMax, &FHueMin);
  FOpened = true;
  FLive = true;
  LiveOverlay().SetOverlayBytesPerPixel(3);
  // The component selects its own pattern again right after this.
  LiveOverlay().SelectTekPattern();
  return true;
}

bool PV100Card::Close() {
  // Stop has to run while FOpened is still true, or it would return without touching the card, and
  // DeInit needs the handle before it is reset. A second Close finds FOpened false and does
  // nothing.
  if (IsUsable() && FOpened) {
    Stop();
    DeInit(FCard);
    FOpened = false;
    FCard = -1;
  }
  return true;
}

void PV100Card::UpdateFrame() {
  if (!FPreview) DrawFrame();
}

void PV100Card::DrawFrame() {
  if (FOpened) TBmpVideo::DrawFrame();
}

void PV100Card::SetColorFormat(tagColorFormat format) {
  TVideo::SetColorFormat(format);
  if (!FOpened) return;
  // Stop clears FLive, so the earlier state is read first and decides whether the card is
  // restarted.
  const bool wasLive = FLive;
  if (wasLive) Stop();
  SetCaptureImgType(FCard, 2);
  SetFormat(FCard, FWidth, FHeight);
  if (wasLive) Scan();
}

bool PV100Card::SetPreview(bool on) {
  if (!FOpened) return false;
  SetCaptureImgType(FCard, 2);
  SetFormat(FCard, FWidth, FHeight);
  // The kit's mode is inverted: 0 turns the preview on, 1 turns it off. Turning it off leaves the
  // grab and FLive as they are.
  SetPreviewMode(FCard, on ? 0 : 1);
  FPreview = on;
  if (on) Scan();
  return true;
}

bool PV100Card::Scan() {
  if (!FOpened) return false;
  TEKUnFreeze(FCard);
  StartGrabWithoutStopping(FCard);
  FLive = true;
  return true;
}

bool PV100Card::Stop() {
  if (!FOpened) return false;
  TEKFreeze(FCard);
  StopGrab(FCard);
  FLive = false;
  return true;
}

// Leaves the card frozen and FLive unchanged, so a caller that wants the live picture back must
// call Scan, as CaptureFrame does.
bool PV100Card::GrabFrame() {
  if (!FOpened) return false;
  if (FreezeAndGrabFrame(FCard, 2) == 0) {
    MessageBox(nullptr, "GrabFrame Error", "", MB_OK);
    return false;
  }
  const void* bits = GetGrabBufPointer(FCard);
  if (!bits) {
    MessageBox(nullptr, "Error", "GetGrabBufPointer", MB_OK);
    return false;
  }
  DeliverFrame(static_cast<const std::uint8_t*>(bits), FWidth, FHeight);
  return true;
}

bool PV100Card::CaptureFrame(int) {
  const bool wasLive = FLive;
  const bool ok = GrabFrame();
  // The live picture restarts after a failed grab too.
  if (wasLive && FOpened) Scan();
  return ok;
}

int PV100Card::SelectInput(const int* channel) {
  // A null channel selects the stored one again. With the card closed the choice is only
  // remembered.
  if (channel) FChannel = *channel;
  if (FOpened) SetActiveSource(FCard, FChannel);
  return 1;
}

int PV100Card::SetChannel(int channel) {
  FChannel = channel;
  SelectInput(&channel);
  return channel;
}

int PV100Card::SetColor(TControl control, int& value, int max, int min, int v) {
  if (!FOpened) return value = v;
  // The limits are put in order because std::clamp requires the lower one first. With limits 0 and
  // 255, a request for 300 is stored and sent as 255; before opening there are no limits and the
  // value is kept as given.
  value = std::clamp(v, std::min(min, max), std::max(min, max));
  SetVideoColor(FCard, control, value);
  return value;
}
int PV100Card::SetContrast(int v) { return SetColor(ctContrast, FContrast, FContrastMax, FContrastMin, v); }
int PV100Card::SetBrightness(int v) { return SetColor(ctBrightness, FBrightness, FBrightnessMax, FBrightnessMin, v); }
int PV100Card::SetSaturation(int v) { return SetColor(ctSaturation, FSaturation, FSaturationMax, FSaturationMin, v); }
int PV100Card::SetHue(int v) { return SetColor(ctHue, FHue, FHueMax, FHueMin, v); }

void PV100Card::RefreshPattern() { SetOverlayPattern(LiveOverlay().OverlayPattern()); }
void PV100Card::SetOverlayPen(int width, int style, TColor color) {
  TVideoProc::SetOverlayPen(width, style, color);
  RefreshPattern();
}
void PV100Card::SetOverlayCenter(int x, int y) {
  TVideoProc::SetOverlayCenter(x, y);
  RefreshPattern();
}
void PV100Card::SetOverlaySensity(int gray, int length) {
  TVideoProc::SetOverlaySensity(gray, length);
  RefreshPattern();
}
void PV100Card::SetOverlayCircle(int radius, int count) {
  TVideoProc::SetOverlayCircle(radius, count);
  RefreshPattern();
}

bool PV100Card::SetOutputWindowRect(int x, int y, int& width, int& height) {
  // Integer division rounds up: 638 becomes 641 / 4 * 4 = 640, and 640 stays 640. The caller gets
  // the rounded width even when the card is closed.
  width = (width + 3) / 4 * 4;
  if (!FOpened) return false;
  SetOutputWindow(FCard, FWindow, &x, &y, &width, &height);
  SetFormat(FCard, width, height);
  return true;
}

void PV100Card::FitWindow() {
  if (!FOpened) return;
  // The pattern is taken off while size, centre and circle change, so the setters' refreshes
  // reapply opNO and not a half-updated figure. A 768 x 576 picture gets centre (384, 288) and
  // radius 288.
  const int pattern = LiveOverlay().OverlayPattern();
  SetOverlayPattern(opNO);
  TVideo::FitWindow();
  // Copies, so that the rounding does not alter FWidth and FHeight.
  int w = FWidth, h = FHeight;
  SetOutputWindowRect(WindowX, WindowY, w, h);
  SetOverlayCenter(FWidth / 2, FHeight / 2);
  SetOverlayCircle(std::min(FWidth / 2, FHeight / 2), LiveOverlay().Snapshot().CircleCount);
  SetOverlayPattern(pattern);
}

bool PV100Card::SaveToFile(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  const bool bmp = ext == ".BMP", jpeg = ext == ".JPG" || ext == ".JPEG";
  if (!(bmp || jpeg) || !FOpened) return false;
  // Must be read before SetPreview, whose Scan sets FLive to true.
  const bool wasLive = FLive;
  SetPreview(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The card writes into a temporary file beside the target; the target is
  // replaced only by a complete picture.
  const std::string temp = name + ".grab~.bmp";
  bool ok = FreezeAndGrabFrame(FCard, 2) != 0 && GrabFrameToFile(FCard, temp.c_str()) != 0;
  if (ok) {
    try {
      TBitmap picture;
      picture.LoadFromFile(temp);  // refuses a damaged or empty file
      if (bmp) {
        ok = std::rename(temp.c_str(), name.c_str()) == 0;
      } else {
        TJPEGImage image;
        image.Assign(&picture);
        image.SaveToFile(name);
      }
    } catch (const std::exception&) {
      ok = false;
    }
  }
  // After a successful rename there is nothing left to remove; on the other paths this deletes the
  // temporary file.
  std::remove(temp.c_str());
  if (wasLive) Scan();
  return ok;
}

int PV100Card::SetupSource() { return ShowPicoloSourceDlg(this); }
