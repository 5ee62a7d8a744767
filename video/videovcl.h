#pragma once
// TVideoVCL: the live-video component. A panel that shows the current capture
// device's picture with the live overlay, grabs one frame at a time into the
// measuring picture and keeps its settings in section "Video" of the settings
// file. It owns at most one device, made by card kind when it connects, and
// pushes all of its settings into it.
//
// The device's capture thread hands composed pictures to ShowPicture; the
// panel keeps the latest and repaints on the main thread. Everything else
// runs on the main thread.
#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/component/component.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"
#include "video/videodev.h"

class TIniFile;

// Makes the device of a card kind (kits register theirs); a kind without a
// maker gets the camera device, as unknown kinds do.
using TVideoDeviceMaker =
    std::function<std::unique_ptr<TVideo>(TVideoScreen* panel, const std::string& caption, int index)>;
TVideoDeviceMaker SetVideoDeviceMaker(tagCardKind kind, TVideoDeviceMaker maker);
std::unique_ptr<TVideo> CreateVideoDevice(tagCardKind kind, TVideoScreen* panel,
                                          const std::string& caption, int index);

class TVideoVCL : public QWidget, public TComponent, public TVideoScreen {
 public:
  explicit TVideoVCL(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TVideoVCL() override;

  // Panel.
  TColor Color = clBtnFace;
  std::string Caption;
  // The pause before a device is made or removed, for drivers that need it.
  int SwitchDelayMs = 300;

  // Connection.
  bool GetConnected() const { return FConnected; }
  void SetConnected(bool on);
  void SetConnectedType(bool on);
  tagCardKind GetCard() const { return FCard; }
  void SetCard(tagCardKind kind);
  // What the panel shows while disconnected, above its hint: for a camera
  // card the cameras that answer (or that none does) and where to pick one.
  // Asked again at each connect and disconnect, card change and card dialog.
  const std::vector<std::string>& CameraHint() const { return FCameraHint; }
  void RefreshCameraHint();
  int GetIndex() const { return FIndex; }
  void SetIndex(int index);
  TVideo* GetVideo() const { return FVideo.get(); }
  void Terminate();

  // Device settings (stored, and passed on while there is a device).
  bool GetPreview();
  void SetPreview(bool on);
  bool GetOverlay();
  void SetOverlay(bool on);
  bool GetScaled();
  void SetScaled(bool on);
  int GetRate() const { return FRate; }
  void SetRate(int rate);
  tagInputSource GetInputSource();
  void SetInputSource(tagInputSource s);
  tagColorFormat GetVideoColorFormat();
  void SetVideoColorFormat(tagColorFormat f);
  bool GetImageOverlay();
  void SetImageOverlay(bool on);
  int GetChannel() const { return FChannel; }
  void SetChannel(int channel);
  int GetBrightness();
  void SetBrightness(int v);
  int GetContrast();
  void SetContrast(int v);
  int GetSaturation();
  void SetSaturation(int v);
  int GetHue();
  void SetHue(int v);
  int GetBufferIndex();
  void SetBufferIndex(int v);
  bool GetWorking() const { return false; }
  void SetWorking(bool) {}
  bool UseThread = false;  // stored only
  int Interval = 50;       // stored only

  // The picture that receives grabs; forgotten when it is freed.
  TImage* GetImage() const { return FImage; }
  void SetImage(TImage* image);

  // Picture.
  bool Scan();
  void Grab();
  bool Reset();
  HBITMAP GrabBitmap();
  HBITMAP GrabBitmapPreview() const { return FFrozen; }
  bool GrabImage();
  bool SaveToFile(const std::string& name);
  // The card and the sensitivity dialogs, modeless.
  int Setup();
  int SetupSensity();
  int SetupSource();
  int SetupDisplay();
  int SetupFormat();
  int SetupCompression();
  bool HasSetupSource();
  bool HasSetupDisplay();
  bool HasSetupCompression();
  bool HasSetupFormat();

  // Overlay.
  const TPen& OverlayPen() const { return FOverlayPen; }
  void SetOverlayPen(const TPen& pen);
  tagOverlayPattern GetOverlayPattern();
  void SetOverlayPattern(tagOverlayPattern pattern);
  int SetOverlayCenter(int x, int y);
  void SetCentX(int x);
  void SetCentY(int y);
  int GetOverlayCentX() const { return FCentX; }
  int GetOverlayCentY() const { return FCentY; }
  bool SetOverlayCircle(int radius, int count);
  void SetOverlayRectangle(int x, int y, int count);
  void SetRectX(int x);
  void SetRectY(int y);
  void SetCirR(int r);
  void SetnCir(int n);
  int GetOverlayRectX() const { return FRectX; }
  int GetOverlayRectY() const { return FRectY; }
  int GetOverlayCirR() const { return FCirR; }
  int GetOverlaynCir() const { return FnCir; }
  bool SetOverlaySensity(int gray, int length);
  void SetAngle(double degrees);
  double GetAngle() const;
  tagFocusKind GetFocusKind() const { return FFocusKind; }
  void SetFocusKind(tagFocusKind kind);
  void DrawTransparent(HBITMAP bitmap, TColor transparent);
  void DrawBmp(HBITMAP bitmap);

  // Settings.
  void LoadSetupIni(TIniFile& ini, const std::string& section);
  void SaveSetupIni(TIniFile& ini, const std::string& section);
  bool LoadIniFile(const std::string& file, const std::string& section);
  bool SaveIniFile(const std::string& file, const std::string& section);
  const std::string& GetIniFile() const { return FIniFile; }
  void SetIniFile(const std::string& name);
  bool LoadSensity(const std::string& file);
  bool SaveSensity(const std::string& file);

  // The panel's picture as it paints it now (tests, screenshots).
  QImage PanelPicture();
  // Fired after a resize, and once more after the device fitted itself.
  std::function<void()> OnResize;
  // The panel's mouse for its users: button 0 left, 1 right, 2 middle;
  // shift bits 1 Shift, 2 Alt, 4 Ctrl; panel pixels.
  std::function<void(int button, unsigned shift, int x, int y)> OnMouseDown;
  std::function<void(unsigned shift, int x, int y)> OnMouseMove;
  std::function<void(int button, unsigned shift, int x, int y)> OnMouseUp;

  // TVideoScreen: called by the device (ShowPicture from its capture thread).
  void ShowPicture(const QImage& picture, bool scaled) override;
  void ResizeScreen(int width, int height) override;
  TSize ScreenSize() const override;

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Render(QImage& target);
  void Repaint();
  void DeleteFrozen();
  void TakeOverlayFromLiveOverlay();
  bool Loading() const { return ComponentState().Contains(csLoading); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }

  std::unique_ptr<TVideo> FVideo;
  tagCardKind FCard = ckVFW;
  std::vector<std::string> FCameraHint;
  TImage* FImage = nullptr;
  bool FImageOverlay = false;
  TPen FOverlayPen;
  int FIndex = 0;
  int FRate = 30;
  bool FPreview = true;
  bool FOverlay = true;
  tagOverlayPattern FOverlayPattern = opNO;
  tagInputSource FInputSource = isNTSC;
  tagColorFormat FColorFormat = cfRGB32;
  bool FScaled = false;
  bool FConnected = false;
  int FChannel = 0;
  int FBrightness = 0, FContrast = 0, FSaturation = 0, FHue = 0;
  int FBufferIndex = 0;
  int FCentX = 0, FCentY = 0, FRectX = 0, FRectY = 0, FCirR = 0, FnCir = 0;
  double FAngle = 0.0;
  std::string FIniFile;
  tagFocusKind FFocusKind = fkNone;
  HBITMAP FFrozen = nullptr;
  TPoint FDown{0, 0};
  bool FMouseDown = false;

  // The latest live picture from the capture thread.
  std::mutex FPictureLock;
  QImage FLive;
  bool FLiveScaled = false;
  QImage FDrawn;  // a bitmap drawn on the panel, shown until the next repaint
  std::atomic<bool> FRepaintQueued{false};
};
