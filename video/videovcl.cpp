/*
 * Shows live video from a camera or capture card on a Qt panel, with the measuring pattern of the
 * shared LiveOverlay object, and keeps the settings that outlive a connection. Setters store a
 * value in a field and pass it on to the device if there is one; connecting makes a new device and
 * feeds it the stored values, so settings may be made before or after. Frames arrive through
 * ShowPicture, possibly on the capture thread, are held under FPictureLock and are painted by a
 * repaint queued to the panel's own thread. With preview off, a grabbed bitmap is painted instead
 * of the live frame. The overlay's state is shared by the program, so several values are read back
 * from it rather than from the fields.
 */
#include "video/videovcl.h"
#include "video/iv400.h"
#include "video/multicam.h"
#include "video/picolo.h"
#include "video/tek.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "video/videocap.h"

namespace {
// The map is a static inside the function, so it exists by the first call even when that call
// comes from another file's static initialisation.
std::map<tagCardKind, TVideoDeviceMaker>& Makers() {
  static std::map<tagCardKind, TVideoDeviceMaker> makers;
  return makers;
}

// At most 'count' characters of UTF-8 text.
std::string CutCharacters(const std::string& text, std::size_t count) {
  // Counts lead bytes and skips continuation bytes (10xxxxxx), so a character is not split. With
  // two characters of three bytes each and a count of 1, the byte at 0 raises chars to 1, the one
  // at 3 finds chars equal to count, and the first 3 bytes are returned.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == count) return text.substr(0, i);
  }
  return text;
}
}  // namespace

// Hands back the maker that was set before, so a caller can put it back later. An empty maker
// removes the entry, and CreateVideoDevice then builds its built-in class again.
TVideoDeviceMaker SetVideoDeviceMaker(tagCardKind kind, TVideoDeviceMaker maker) {
  TVideoDeviceMaker old = std::move(Makers()[kind]);
  if (maker)
    Makers()[kind] = std::move(maker);
  else
    Makers().erase(kind);
  return old;
}

// A registered maker takes precedence over the built-in classes. A kind outside the four boards,
// including an unknown number read from a settings file, gives a camera device. The caller owns
// the result, which is not yet open.
std::unique_ptr<TVideo> CreateVideoDevice(tagCardKind kind, TVideoScreen* panel, const std::string& caption,
                                          int index) {
  const auto it = Makers().find(kind);
  if (it != Makers().end() && it->second) return it->second(panel, caption, index);
  switch (kind) {
    case ckTEKCARD: return std::make_unique<PV100Card>(panel);
    case ckIV400: return std::make_unique<TIV400>(panel);
    case ckPICOLO: return std::make_unique<TPicoloCard>(panel, index);
    case ckPICOLOEZ: return std::make_unique<TPicoloEZ>(panel, index);
    default: return std::make_unique<TVideoCap>(panel, caption, index);
  }
}

// ---- TVideoVCL ----

TVideoVCL::TVideoVCL(QWidget* parent, TComponent* owner) : QWidget(parent), TComponent(owner) {
  FOverlayPen.Width = 1;
  // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
  // panel itself, or old pixels stay visible.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  RefreshCameraHint();
}

// Notes the kind for the next connect; a running device is left alone, as FCard chooses the class
// when SetConnectedType makes one. While disconnected the panel shows the hint, which depends on
// the kind, so it is painted again.
void TVideoVCL::SetCard(tagCardKind kind) {
  FCard = kind;
  RefreshCameraHint();
  if (!FConnected) update();
}

// The text is prepared here and stored, so that Render can show it without listing the cameras at
// each paint. It is therefore as old as the last card change, disconnect or failed connect.
void TVideoVCL::RefreshCameraHint() {
  FCameraHint.clear();
  switch (FCard) {
    case ckTEKCARD: case ckIV400: case ckPICOLO: case ckPICOLOEZ:
      FCameraHint = {"Not connected: connect the card under 介面卡 (影像介面卡設定), 連線."};
      break;
    default:
      FCameraHint = {"Not connected. " + CameraListText(ListCameras()), CameraChoiceText};
      break;
  }
}

// The device holds a pointer to this panel and its capture thread may call ShowPicture, so it is
// closed here while the panel's members still exist.
TVideoVCL::~TVideoVCL() {
  Terminate();
  DeleteFrozen();
}

void TVideoVCL::Terminate() {
  if (FConnected || FVideo) {
    FConnected = false;
    SetConnectedType(false);
  }
}

// While the form is loading, only the wish is recorded, since later properties may still change
// the card or its settings. Loaded then acts on it once.
void TVideoVCL::SetConnected(bool on) {
  FConnected = on;
  if (!Loading()) SetConnectedType(on);
}

void TVideoVCL::Loaded() {
  TComponent::Loaded();
  SetConnectedType(FConnected);
}

void TVideoVCL::SetIndex(int index) {
  // The same index is skipped only when a device exists. Another index on a connected panel closes
  // the old device before the new one is opened.
  if (index == FIndex && FVideo) return;
  FIndex = index;
  if (!Loading() && FConnected) {
    SetConnectedType(false);
    SetConnectedType(true);
  }
}

// Switching on also starts by closing whatever device exists, so a call with true on a connected
// panel is a full restart. The optional delay blocks the calling thread.
void TVideoVCL::SetConnectedType(bool on) {
  if (SwitchDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(SwitchDelayMs));
  DeleteFrozen();
  if (FVideo) {
    FVideo->Close();  // the capture thread has ended when this returns
    FVideo.reset();
    LiveOverlay().FreeOverlayLayer();
  }
  {
    // Cleared after Close, when no capture thread is left that could store another frame of the
    // old device.
    std::lock_guard lock(FPictureLock);
    FLive = QImage();
  }
  if (on) {
    FVideo = CreateVideoDevice(FCard, this, Caption, FIndex);
    if (FCard == ckTEKCARD) Color = 0xFF00FF;
    TVideo& v = *FVideo;
    LiveOverlay().SelectFocusKind(FFocusKind);
    v.SetChannel(FChannel);
    v.SetInputSource(FInputSource);
    v.SetColorFormat(FColorFormat);
    // Known before Open, so a camera starts at the rate (set again below).
    v.SetRate(FRate);
    if (!v.Open()) {
      // A device that does not connect is not kept: the component stays
      // disconnected (the device has told the operator why).
      FVideo->Close();
      FVideo.reset();
      FConnected = false;
      RefreshCameraHint();
      Repaint();
      return;
    }
    // From here on the open device receives the stored settings, so a reconnect brings back what
    // the previous device had.
    v.SetOverlay(FOverlay);
    v.SetScaled(FScaled);
    v.SetRate(FRate);
    v.FitWindow();
    v.SetPreview(FPreview);
    v.SetOverlayPen(FOverlayPen.Width, FOverlayPen.Style, FOverlayPen.Color);
    v.SetOverlayPattern(FOverlayPattern);
    v.SetOverlayCircle(FCirR, FnCir);
    v.SetOverlayCenter(FCentX, FCentY);
    v.SetImageOverlay(FImageOverlay);
    // Zero stands for "not set" in these four: the device then keeps its own value. LoadSetupIni
    // relies on this by reading 0 for a missing key.
    if (FBrightness) v.SetBrightness(FBrightness);
    if (FContrast) v.SetContrast(FContrast);
    if (FSaturation) v.SetSaturation(FSaturation);
    if (FHue) v.SetHue(FHue);
    v.SetBufferIndex(FBufferIndex);
    // The layer takes the panel's size as it is after FitWindow, and is emptied before the first
    // Scan so that nothing of an earlier connection shows.
    LiveOverlay().CreateOverlayLayer(width(), height());
    LiveOverlay().ClearOverlayLayer();
    v.Scan();
  } else {
    RefreshCameraHint();
  }
  Repaint();
}

// ---- settings passed to the device ----

bool TVideoVCL::GetPreview() { return FVideo ? (FPreview = FVideo->GetPreview()) : FPreview; }
// The getters ask the device when there is one and store its answer. A value the device has
// changed itself thus survives the disconnect and is applied again at the next connect.
bool TVideoVCL::GetOverlay() { return FVideo ? (FOverlay = FVideo->GetOverlay()) : FOverlay; }
bool TVideoVCL::GetScaled() { return FVideo ? (FScaled = FVideo->GetScaled()) : FScaled; }
tagInputSource TVideoVCL::GetInputSource() {
  return FVideo ? (FInputSource = FVideo->GetInputSource()) : FInputSource;
}
tagColorFormat TVideoVCL::GetVideoColorFormat() {
  return FVideo ? (FColorFormat = FVideo->GetColorFormat()) : FColorFormat;
}
bool TVideoVCL::GetImageOverlay() {
  return FVideo ? (FImageOverlay = FVideo->GetImageOverlay()) : FImageOverlay;
}
int TVideoVCL::GetBufferIndex() { return FVideo ? (FBufferIndex = FVideo->GetBufferIndex()) : FBufferIndex; }
// The pattern comes from the shared overlay, not from the device, since other code can select one
// there directly.
tagOverlayPattern TVideoVCL::GetOverlayPattern() {
  if (FVideo) FOverlayPattern = tagOverlayPattern(LiveOverlay().OverlayPattern());
  return FOverlayPattern;
}
int TVideoVCL::GetBrightness() { return FVideo ? (FBrightness = FVideo->GetBrightness()) : FBrightness; }
int TVideoVCL::GetContrast() { return FVideo ? (FContrast = FVideo->GetContrast()) : FContrast; }
int TVideoVCL::GetSaturation() { return FVideo ? (FSaturation = FVideo->GetSaturation()) : FSaturation; }
int TVideoVCL::GetHue() { return FVideo ? (FHue = FVideo->GetHue()) : FHue; }

// Switching preview off grabs the current frame into FFrozen, which Render shows until preview is
// set again, the connection switches or the panel is destroyed. The former frozen bitmap is
// deleted first, because this panel owns it.
void TVideoVCL::SetPreview(bool on) {
  DeleteFrozen();
  FPreview = on;
  if (FVideo) {
    FVideo->SetPreview(on);
    if (!on && FConnected) FFrozen = FVideo->GrabBitmap();
  }
  if (!on) Repaint();
}
void TVideoVCL::SetOverlay(bool on) {
  FOverlay = on;
  if (FVideo) FVideo->SetOverlay(on);
}
void TVideoVCL::SetScaled(bool on) {
  FScaled = on;
  if (FVideo) FVideo->SetScaled(on);
}
void TVideoVCL::SetRate(int rate) {
  FRate = rate;
  if (FVideo) FVideo->SetRate(rate);
}
void TVideoVCL::SetInputSource(tagInputSource s) {
  FInputSource = s;
  if (FVideo) FVideo->SetInputSource(s);
}
void TVideoVCL::SetVideoColorFormat(tagColorFormat f) {
  FColorFormat = f;
  if (FVideo) FVideo->SetColorFormat(f);
}
void TVideoVCL::SetImageOverlay(bool on) {
  FImageOverlay = on;
  if (FVideo) FVideo->SetImageOverlay(on);
}
void TVideoVCL::SetChannel(int channel) {
  FChannel = channel;
  if (FVideo && FConnected) FVideo->SetChannel(channel);
}
void TVideoVCL::SetBrightness(int v) {
  FBrightness = v;
  if (FVideo) FVideo->SetBrightness(v);
}
void TVideoVCL::SetContrast(int v) {
  FContrast = v;
  if (FVideo) FVideo->SetContrast(v);
}
void TVideoVCL::SetSaturation(int v) {
  FSaturation = v;
  if (FVideo) FVideo->SetSaturation(v);
}
void TVideoVCL::SetHue(int v) {
  FHue = v;
  if (FVideo) FVideo->SetHue(v);
}
void TVideoVCL::SetBufferIndex(int v) {
  FBufferIndex = v;
  if (FVideo) FVideo->SetBufferIndex(v);
}

// The image belongs to someone else, so the panel asks to be told when it is freed; Notification
// then clears the pointer. The old image's request is withdrawn first, or it would go on reporting
// to this panel.
void TVideoVCL::SetImage(TImage* image) {
  if (FImage == image) return;
  if (FImage) FImage->RemoveFreeNotification(this);
  FImage = image;
  if (FImage) FImage->FreeNotification(this);
}

void TVideoVCL::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FImage) FImage = nullptr;
}

// ---- picture ----

bool TVideoVCL::Scan() { return FVideo ? FVideo->Scan() : false; }
void TVideoVCL::Grab() {
  if (FVideo) FVideo->Grab();
}
bool TVideoVCL::Reset() {
  if (FVideo) FVideo->FitWindow();
  return true;
}
HBITMAP TVideoVCL::GrabBitmap() { return FVideo ? FVideo->GrabBitmap() : nullptr; }

// Without a device or a target image the result is a silent false; a failed grab also tells the
// operator. The bitmap is handed to the image's picture and so is not deleted here. The overlay is
// drawn into the image only when a pattern is selected and image overlay is on.
bool TVideoVCL::GrabImage() {
  if (!FVideo || !FImage) return false;
  HBITMAP bitmap = GrabBitmap();
  if (!bitmap) {
    ShowMessage("Error Grab Image !");
    return false;
  }
  FImage->Picture()->Bitmap()->SetHandle(bitmap);
  if (LiveOverlay().HasPattern() && FImageOverlay) {
    HDC dc = FImage->Canvas()->Handle();
    LiveOverlay().DrawOverlayLayer(dc);
    LiveOverlay().DrawPattern(dc, TOverlayFrame{nullptr, width(), height(), 0});
  }
  FImage->Refresh();
  return true;
}

bool TVideoVCL::SaveToFile(const std::string& name) { return FVideo ? FVideo->SaveToFile(name) : false; }

// The operator may change these values in the device's own dialog, so they are read back
// afterwards. Otherwise the next save or reconnect would use the old ones.
int TVideoVCL::SetupSource() {
  if (!FVideo) return 0;
  const int r = FVideo->SetupSource();
  FChannel = FVideo->GetChannel();
  FInputSource = FVideo->GetInputSource();
  FColorFormat = FVideo->GetColorFormat();
  FBrightness = FVideo->GetBrightness();
  FContrast = FVideo->GetContrast();
  FSaturation = FVideo->GetSaturation();
  FHue = FVideo->GetHue();
  return r;
}
int TVideoVCL::SetupDisplay() { return FVideo ? FVideo->SetupDisplay() : 0; }
int TVideoVCL::SetupFormat() {
  if (!FVideo) return 0;
  const int r = FVideo->SetupFormat();
  FColorFormat = FVideo->GetColorFormat();
  return r;
}
int TVideoVCL::SetupCompression() { return FVideo ? FVideo->SetupCompression() : 0; }
bool TVideoVCL::HasSetupSource() { return FVideo && FVideo->HasSetupSource(); }
bool TVideoVCL::HasSetupDisplay() { return FVideo && FVideo->HasSetupDisplay(); }
bool TVideoVCL::HasSetupCompression() { return FVideo && FVideo->HasSetupCompression(); }
bool TVideoVCL::HasSetupFormat() { return FVideo && FVideo->HasSetupFormat(); }

// ---- overlay ----

void TVideoVCL::SetOverlayPen(const TPen& pen) {
  FOverlayPen = pen;
  LiveOverlay().SetOverlayPens(pen.Width, pen.Style, pen.Color);
  if (FVideo) FVideo->SetOverlayPen(pen.Width, pen.Style, pen.Color);
  Repaint();
}

void TVideoVCL::SetOverlayPattern(tagOverlayPattern pattern) {
  FOverlayPattern = pattern;
  LiveOverlay().SelectOverlayPattern(pattern);
  if (FVideo) FVideo->SetOverlayPattern(pattern);
  Repaint();
}

int TVideoVCL::SetOverlayCenter(int x, int y) {
  FCentX = x;
  FCentY = y;
  LiveOverlay().SetOverlayPlacement(x, y, 640, 480);
  if (FVideo) FVideo->SetOverlayCenter(x, y);
  Repaint();
  return 0;
}
void TVideoVCL::SetCentX(int x) {
  FCentX = x;
  SetOverlayCenter(x, FCentY);
}
void TVideoVCL::SetCentY(int y) {
  FCentY = y;
  SetOverlayCenter(FCentX, y);
}

// A circle is kept as a rectangle with equal extents: a radius of 50 sets FCirR, FRectX and FRectY
// all to 50, undoing an earlier unequal rectangle.
bool TVideoVCL::SetOverlayCircle(int radius, int count) {
  FCirR = FRectX = FRectY = radius;
  FnCir = count;
  LiveOverlay().SetOverlayCircles(radius, count);
  if (FVideo) FVideo->SetOverlayCircle(radius, count);
  Repaint();
  return true;
}

// FCirR follows the horizontal extent. The rectangle goes to the shared overlay alone; the device
// is not told.
void TVideoVCL::SetOverlayRectangle(int x, int y, int count) {
  FCirR = FRectX = x;
  FRectY = y;
  FnCir = count;
  LiveOverlay().SetOverlayRect(x, y, count);
  Repaint();
}
void TVideoVCL::SetRectX(int x) {
  FRectX = x;
  // The count is taken from the overlay rather than from FnCir, so that a count set there directly
  // is not overwritten by changing one extent.
  SetOverlayRectangle(x, FRectY, LiveOverlay().Snapshot().CircleCount);
}
void TVideoVCL::SetRectY(int y) {
  FRectY = y;
  SetOverlayRectangle(FRectX, y, LiveOverlay().Snapshot().CircleCount);
}
void TVideoVCL::SetCirR(int r) {
  FCirR = r;
  SetOverlayCircle(r, FnCir);
}
// Changes the count alone. Going through SetOverlayCircle would make the two extents equal again.
void TVideoVCL::SetnCir(int n) {
  FnCir = n;
  LiveOverlay().SetOverlayCircleCount(n);
  Repaint();
}
bool TVideoVCL::SetOverlaySensity(int gray, int length) {
  if (FVideo) FVideo->SetOverlaySensity(gray, length);
  return true;
}
void TVideoVCL::SetAngle(double degrees) {
  FAngle = degrees;
  LiveOverlay().SetOverlayCross(degrees);
  Repaint();
}
double TVideoVCL::GetAngle() const { return LiveOverlay().OverlayAngle(); }
void TVideoVCL::SetFocusKind(tagFocusKind kind) {
  FFocusKind = kind;
  LiveOverlay().SelectFocusKind(kind);
  Repaint();
}

// Draws onto a copy of what the panel shows and keeps the result in FDrawn, so several drawings
// add up. They last until Repaint drops them or the panel's size changes, and a new live frame
// calls Repaint. For the same reason update() is used here and not Repaint().
void TVideoVCL::DrawTransparent(HBITMAP bitmap, TColor transparent) {
  if (!bitmap) return;
  QImage picture = PanelPicture();
  TCanvas canvas(&picture);
  DrawTransparentBitmap(canvas.Handle(), bitmap, 0, 0, transparent);
  FDrawn = picture;
  update();
}

void TVideoVCL::DrawBmp(HBITMAP bitmap) {
  if (!bitmap) return;
  QImage picture = PanelPicture();
  TCanvas canvas(&picture);
  TBitmap source;
  // The temporary bitmap takes over the handle it is given, so it gets a copy and the caller's
  // bitmap stays usable.
  source.SetHandle(CopyDib(bitmap));
  const int w = source.Width(), h = source.Height();
  canvas.CopyRect(Rect(0, 0, w, h), source.Canvas(), Rect(0, 0, w, h));
  FDrawn = picture;
  update();
}

// Brings the fields in line after the overlay was loaded from a file; without this the next
// connect would push the old values over the loaded ones. The pattern goes through its setter,
// which also informs the device and repaints.
void TVideoVCL::TakeOverlayFromLiveOverlay() {
  const TOverlaySettings s = LiveOverlay().Snapshot();
  FOverlayPen.Width = s.PenWidth;
  FOverlayPen.Color = s.PenColor;
  SetOverlayPattern(tagOverlayPattern(s.Pattern));
  FCentX = s.CentX;
  FCentY = s.CentY;
  FCirR = s.RectX;
  FnCir = s.CircleCount;
}

// ---- settings ----

void TVideoVCL::LoadSetupIni(TIniFile& ini, const std::string& section) {
  // Disconnects first, so that the settings below are just stored and the device is opened once,
  // at the end, with all of them.
  if (FConnected) SetConnected(false);
  FCard = tagCardKind(ini.ReadInteger(section, "Card", FCard));
  SetIndex(ini.ReadInteger(section, "VFWIndex", 0));
  SetChannel(ini.ReadInteger(section, "Channel", FChannel));
  SetInputSource(tagInputSource(ini.ReadInteger(section, "SourceFormat", FInputSource)));
  SetVideoColorFormat(tagColorFormat(ini.ReadInteger(section, "ColorFormat", FColorFormat)));
  SetImageOverlay(ini.ReadBool(section, "ImageOverlay", FImageOverlay));
  // Written straight to the fields, with 0 for a missing key: a file without "Contrast" leaves the
  // device's own contrast in place at the next connect.
  FContrast = ini.ReadInteger(section, "Contrast", 0);
  FBrightness = ini.ReadInteger(section, "Brightness", 0);
  FSaturation = ini.ReadInteger(section, "Saturation", 0);
  FHue = ini.ReadInteger(section, "Hue", 0);
  LiveOverlay().LoadOverlayIni(ini);
  TakeOverlayFromLiveOverlay();
  const TOverlaySettings s = LiveOverlay().Snapshot();
  FRectX = s.RectX;
  FRectY = s.RectY;
  FFocusKind = s.FocusKind;
  // Has to come last, since connecting reads the card, the index and the other fields set above.
  if (ini.ReadBool(section, "Connected", false)) SetConnected(true);
}

void TVideoVCL::SaveSetupIni(TIniFile& ini, const std::string& section) {
  ini.WriteInteger(section, "Card", FCard);
  ini.WriteInteger(section, "VFWIndex", FIndex);
  ini.WriteBool(section, "Connected", FConnected);
  ini.WriteInteger(section, "Channel", FChannel);
  ini.WriteInteger(section, "SourceFormat", FInputSource);
  ini.WriteInteger(section, "ColorFormat", FColorFormat);
  ini.WriteBool(section, "ImageOverlay", FImageOverlay);
  ini.WriteInteger(section, "Brightness", FBrightness);
  ini.WriteInteger(section, "Contrast", FContrast);
  ini.WriteInteger(section, "Saturation", FSaturation);
  ini.WriteInteger(section, "Hue", FHue);
  // "Connected" has been written above while FConnected still held the real state; after the
  // disconnect below it would be saved as false.
  const bool was = FConnected;
  if (was) SetConnected(false);
  try {
    LiveOverlay().SaveOverlayIni(ini);
  } catch (...) {
    // The connection is restored before the error travels on, so a failed write does not leave the
    // operator without a picture.
    if (was) SetConnected(true);
    throw;
  }
  if (was) SetConnected(true);
}

bool TVideoVCL::LoadIniFile(const std::string& file, const std::string& section) {
  TIniFile ini(file);
  LoadSetupIni(ini, section);
  return true;
}

bool TVideoVCL::SaveIniFile(const std::string& file, const std::string& section) {
  try {
    TIniFile ini(file);
    SaveSetupIni(ini, section);
  } catch (const EIniFileException&) {
    return false;  // the file keeps what it had before the failed write
  }
  return true;
}

// A name set while loading or designing is just remembered. Otherwise an existing file is read at
// once from its "Video" section, which can connect or disconnect the card; a missing file leaves
// the settings as they are.
void TVideoVCL::SetIniFile(const std::string& name) {
  FIniFile = CutCharacters(name, 255);
  if (Loading() || Designing() || FIniFile.empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FIniFile, ec)) return;
  TIniFile ini(FIniFile);
  LoadSetupIni(ini, "Video");
}

bool TVideoVCL::LoadSensity(const std::string& file) {
  std::string error;
  if (!LiveOverlay().LoadOverlayFile(file, &error)) {
    // A missing file is only false; a damaged one is named with its fault.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) ShowMessage(error);
    return false;
  }
  // Reached only after a successful load, so a failed one leaves the component's fields unchanged.
  TakeOverlayFromLiveOverlay();
  return true;
}

bool TVideoVCL::SaveSensity(const std::string& file) { return LiveOverlay().SaveOverlayFile(file); }

// ---- painting ----

void TVideoVCL::Repaint() {
  // Forgets what was drawn by hand, so the next paint builds the picture from the current state; a
  // plain update() would show FDrawn again.
  FDrawn = QImage();
  update();
}

void TVideoVCL::DeleteFrozen() {
  if (FFrozen) DeleteObject(FFrozen);
  // The null makes a second call do nothing, as happens in the destructor after Terminate has
  // already come through here.
  FFrozen = nullptr;
}

void TVideoVCL::Render(QImage& target) {
  // A TColor holds red in its lowest byte, the reverse of Qt's usual order: 0x0000FF is red, so
  // the bytes are taken apart by hand.
  const TColor rgb = ColorToRGB(Color);
  target.fill(QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)));
  if (Designing()) return;
  if (!FConnected || !FVideo) {
    // Without a picture the panel says why and how to get one, and keeps
    // its hint in view (a tooltip only shows on a pause over it).
    std::vector<std::string> lines = FCameraHint;
    if (!toolTip().isEmpty()) lines.push_back(toolTip().toStdString());
    QPainter painter(&target);
    painter.setPen(ColorToRGB(Color) == 0 ? Qt::white : Qt::black);
    const QFontMetrics metrics(painter.font());
    const int step = metrics.lineSpacing();
    // y is the text's baseline, so the first rectangle starts at 8 pixels from the top.
    int y = 8 + metrics.ascent();
    for (const std::string& line : lines) {
      painter.drawText(QRect(8, y - metrics.ascent(), std::max(1, target.width() - 16), target.height()),
                       Qt::TextWordWrap, QString::fromStdString(line), nullptr);
      // Measured with the same width and wrapping as the drawing, so a wrapped line pushes the
      // next one down by its full height plus half a line. With a spacing of 16, text wrapped onto
      // two lines of 32 pixels moves y by 32 + 8 = 40.
      const QRect used = metrics.boundingRect(QRect(8, 0, std::max(1, target.width() - 16), target.height()),
                                              Qt::TextWordWrap, QString::fromStdString(line));
      y += std::max(step, used.height()) + step / 2;
    }
    return;
  }
  QPainter painter(&target);
  auto place = [&](const QImage& picture, bool scaled) {
    if (scaled)
      painter.drawImage(target.rect(), picture);
    else
      painter.drawImage(0, 0, picture);
  };
  if (FPreview) {
    std::lock_guard lock(FPictureLock);
    if (!FLive.isNull()) place(FLive, FLiveScaled);
    return;
  }
  if (FFrozen) {
    const QImage frozen = ComposeFrozenFrame(FFrozen);
    if (!frozen.isNull()) place(frozen, FScaled);
    return;
  }
  // Qt allows one active painter on an image at a time, so this one ends before the canvas draws
  // on the same image.
  painter.end();
  TCanvas canvas(&target);
  LiveOverlay().DrawOverlayLayer(canvas.Handle());
  LiveOverlay().DrawPattern(canvas.Handle(), TOverlayFrame{nullptr, target.width(), target.height(), 0});
}

QImage TVideoVCL::PanelPicture() {
  // A drawn picture of another size than the panel is ignored. The new one is at least 1 by 1,
  // because an empty QImage cannot be painted on.
  if (!FDrawn.isNull() && FDrawn.size() == size()) return FDrawn;
  QImage picture(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  Render(picture);
  return picture;
}

void TVideoVCL::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Hand-made drawings in FDrawn take the slower way below, as painting the live frame directly
  // would hide them.
  if (FDrawn.isNull() && FConnected && FVideo && FPreview && !Designing()) {
    // The live picture straight onto the panel: at 5 megapixels a picture
    // of the panel's own first would cost another allocation and two
    // passes over the frame for every frame shown.
    QImage live;
    bool scaled;
    {
      // Copying a QImage only shares its data, so the lock is held briefly and the capture thread
      // can store the next frame while this one is still being drawn.
      std::lock_guard lock(FPictureLock);
      live = FLive;
      scaled = FLiveScaled;
    }
    const TColor rgb = ColorToRGB(Color);
    const QColor ground(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
    if (live.isNull()) {
      painter.fillRect(rect(), ground);
    } else if (scaled) {
      painter.drawImage(rect(), live);
    } else {
      painter.drawImage(0, 0, live);
      // The part the picture does not cover needs the ground colour, as Qt has not cleared it. A
      // 640 by 480 picture on an 800 by 600 panel leaves a strip 160 wide at the right and one 120
      // high at the bottom.
      const QRegion rest = QRegion(rect()) - QRegion(live.rect());
      for (const QRect& r : rest) painter.fillRect(r, ground);
    }
    return;
  }
  painter.drawImage(0, 0, PanelPicture());
}

// With a device the handler runs twice for one resize, before and after FitWindow, so it has to
// cope with repeated calls.
void TVideoVCL::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
  if (FVideo) {
    FVideo->FitWindow();
    if (OnResize) OnResize();
  }
}

// May be called from the capture thread, so it touches no widget directly. Each frame replaces the
// one before: if three arrive before the panel's thread gets to its queue, one repaint follows and
// shows the third.
void TVideoVCL::ShowPicture(const QImage& picture, bool scaled) {
  {
    std::lock_guard lock(FPictureLock);
    FLive = picture;
    FLiveScaled = scaled;
  }
  // One repaint queued at a time; the capture thread never waits for it.
  if (!FRepaintQueued.exchange(true))
    QMetaObject::invokeMethod(this, [this] {
      // Cleared before the repaint, so a frame arriving from now on queues its own; cleared
      // afterwards, such a frame could stay unseen until the next one.
      FRepaintQueued = false;
      Repaint();
    }, Qt::QueuedConnection);
}

// A widget may be resized only in its own thread. From another thread the request is queued, so
// ScreenSize can still give the old size when this returns.
void TVideoVCL::ResizeScreen(int w, int h) {
  if (QThread::currentThread() == thread())
    resize(w, h);
  else
    QMetaObject::invokeMethod(this, [this, w, h] { resize(w, h); }, Qt::QueuedConnection);
}

TSize TVideoVCL::ScreenSize() const { return {width(), height()}; }

// ---- mouse: Shift moves the centre, Shift-drag sets the circle ----

namespace {
// Left is 0, right 1 and middle 2; other buttons are also reported as 0.
int PanelButton(Qt::MouseButton b) { return b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0; }
unsigned PanelShift(Qt::KeyboardModifiers m) {
  // Each key has its own bit, so combinations add up: Shift with Ctrl gives 1 + 4 = 5.
  return ((m & Qt::ShiftModifier) ? 1u : 0u) | ((m & Qt::AltModifier) ? 2u : 0u) |
         ((m & Qt::ControlModifier) ? 4u : 0u);
}
}  // namespace

void TVideoVCL::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    setFocus();
    const int x = int(e->position().x()), y = int(e->position().y());
    if (x > 0 && y > 0) {
      // With Ctrl held the panel's dock site (video/videodock.h) takes it
      // out for dock dragging.
      if (e->modifiers() & Qt::ShiftModifier) SetOverlayCenter(x, y);
      // The press point is kept even without Shift, so Shift pressed later during the drag still
      // starts from here.
      FDown = {x, y};
      FMouseDown = true;
    }
  }
  if (OnMouseDown)
    OnMouseDown(PanelButton(e->button()), PanelShift(e->modifiers()), int(e->position().x()),
                int(e->position().y()));
  QWidget::mousePressEvent(e);
}

void TVideoVCL::mouseReleaseEvent(QMouseEvent* e) {
  const int x = int(e->position().x()), y = int(e->position().y());
  if (e->button() == Qt::LeftButton && x > 0 && y > 0) FMouseDown = false;
  if (OnMouseUp) OnMouseUp(PanelButton(e->button()), PanelShift(e->modifiers()), x, y);
  QWidget::mouseReleaseEvent(e);
}

void TVideoVCL::mouseMoveEvent(QMouseEvent* e) {
  const int x = int(e->position().x()), y = int(e->position().y());
  if (x > 0 && y > 0 && FMouseDown && (e->modifiers() & Qt::ShiftModifier)) {
    // The press point and the pointer are the two ends of a diameter. Pressed at (100, 100) and
    // moved to (140, 130), the centre is (120, 115), dx and dy are 20 and 15, d2 is 625 and the
    // radius 25.
    const int cx = (FDown.x + x) / 2, cy = (FDown.y + y) / 2;
    SetOverlayCenter(cx, cy);
    const int dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
    const int r = d2 <= 2 ? d2 : int(std::sqrt(double(d2)));
    SetOverlayCircle(r, FnCir);
  }
  if (OnMouseMove) OnMouseMove(PanelShift(e->modifiers()), x, y);
  QWidget::mouseMoveEvent(e);
}
