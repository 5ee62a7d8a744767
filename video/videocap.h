#pragma once
// TVideoCap: the camera device, driver index 0-9 = /dev/video0-9 through
// V4L2. Open negotiates a format the camera offers (24-bit RGB, grey, YUYV or
// MJPEG), maps its streaming buffers and starts the capture thread; each frame
// is converted by libv4lconvert to 24-bit BGR (grey in all three channels for
// cfGray) and handed to DeliverFrame. A camera that is absent, busy or offers
// no usable format is reported by name and Open returns false.
//
// Every call to the device goes through a TV4L2System, libconvert's own
// calls too, so tests drive the whole path with a fake device.
#include <linux/videodev2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "video/capturethread.h"
#include "video/v4l2sys.h"
#include "video/videodev.h"

struct v4lconvert_data;

// A camera that answers at /dev/video0-9: a capture device with streaming.
struct TCameraEntry {
  int Index = 0;
  std::string Path;         // "/dev/video2"
  std::string Description;  // "card(1.2.3)"
};
// The cameras that answer now, by index (each opened, asked and closed).
std::vector<TCameraEntry> ListCameras(TV4L2System& system = V4L2System());
// One line naming them, or saying that none answers.
std::string CameraListText(const std::vector<TCameraEntry>& cameras);
// Where the operator picks a camera.
extern const char* const CameraChoiceText;

class TVideoCap : public TBmpVideo {
 public:
  TVideoCap(TVideoScreen* window, const std::string& description, int index,
            TV4L2System& system = V4L2System());
  ~TVideoCap() override;

  bool Open() override;
  bool Close() override;
  void SetColorFormat(tagColorFormat format) override;
  bool Scan() override;
  bool Stop() override;
  // Milliseconds per frame; while open the camera is told at once (the
  // stream restarts when the driver takes it only while stopped).
  int SetRate(int rate) override;
  // The frame time the driver granted for the last rate, in milliseconds;
  // 0 while closed, for a rate of 0 or less, or when the driver keeps its
  // own timing or did not say.
  double GrantedRateMs() const { return FGrantedRateMs; }

  int GetIndex() const { return FIndex; }
  std::string DevicePath() const;
  // The card name and driver version, "name(1.2.3)"; empty when no camera
  // answered at that index when the object was made.
  const std::string& DriverDescription() const { return FDriverDescription; }
  // The camera's pixel format in use (a V4L2 fourcc), 0 while closed.
  std::uint32_t CameraFormat() const { return FCameraFormat; }
  // Why the last Open failed (also shown to the operator); empty after success.
  const std::string& LastError() const { return FLastError; }

  // How long one wait of the capture thread lasts at most, so Close is quick.
  static constexpr int PollIntervalMs = 20;

 protected:
  bool CaptureFrame(int timeoutMs) override;

 private:
  struct TBuffer {
    void* Start = nullptr;
    std::size_t Length = 0;
  };
  bool Fail(const std::string& reason);
  bool Negotiate();
  bool MapBuffers();
  bool RequestRate();
  void ApplyRate();
  void ReleaseDevice();
  void CaptureOnce(std::stop_token st);
  bool Convert(const std::uint8_t* src, std::size_t bytes);
  bool ConvertWithLibrary(const std::uint8_t* src, std::size_t bytes);

  TV4L2System& FSystem;
  int FIndex = 0;
  std::string FDriverDescription;
  std::string FLastError;
  int FFd = -1;
  std::uint32_t FCameraFormat = 0;
  double FGrantedRateMs = 0;
  v4l2_format FFormat{};  // as the driver set it
  std::vector<TBuffer> FBuffers;
  bool FStreaming = false;
  v4lconvert_data* FConvert = nullptr;
  std::vector<std::uint8_t> FConverted;  // the capture thread's only
  std::atomic<bool> FGrey{false};
  std::atomic<bool> FDeviceLost{false};
  TCaptureThread FThread;
};
