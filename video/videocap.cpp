/*
 * Drives a V4L2 camera from format negotiation to delivered BGR frames. Open negotiates, maps and
 * queues the buffers, creates the converter and starts streaming, in that order, then starts the
 * thread; on failure ReleaseDevice undoes what was done. The thread runs CaptureOnce, which takes
 * a filled buffer, converts it, delivers the picture and queues the buffer again. The device
 * streams for as long as it is open: Scan and Stop change only the live flag. The thread must be
 * stopped before the stream or the buffers are touched, as ApplyRate and Close do.
 */
#include "video/videocap.h"

#include <fcntl.h>
#include <libv4lconvert.h>
#include <libv4l-plugin.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/diag/diagnostics.h"
#include "platform/ui/dialogs.h"
#include "video/yuv422.h"

namespace {
// libv4lconvert asks the device about its formats and controls; those calls
// go through the same system calls as ours.
int ConvertIoctl(void* priv, int fd, unsigned long request, void* arg) {
  // priv is the TV4L2System that Open hands over when it creates the converter.
  return static_cast<TV4L2System*>(priv)->Ioctl(fd, request, arg);
}
ssize_t ConvertRead(void* priv, int fd, void* buffer, size_t n) {
  return static_cast<TV4L2System*>(priv)->Read(fd, buffer, n);
}
ssize_t ConvertWrite(void*, int, const void*, size_t) {
  // Writing to the device is not supported; the refusal looks like a failed system call, with
  // errno set.
  errno = EINVAL;
  return -1;
}
libv4l_dev_ops MakeConvertOps() {
  libv4l_dev_ops ops{};
  ops.ioctl = ConvertIoctl;
  ops.read = ConvertRead;
  ops.write = ConvertWrite;
  return ops;
}
const libv4l_dev_ops kConvertOps = MakeConvertOps();

// The camera formats taken, best first: those needing no decoding before
// the compressed ones.
constexpr std::uint32_t kUsableFormats[] = {
    V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_YUYV,
    V4L2_PIX_FMT_UYVY,  V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG,
};
// Only a request: the driver may grant another number, and MapBuffers goes by the granted one.
constexpr unsigned kBufferCount = 4;
// Bounds the enumeration, so a driver that never ends its list cannot hold up Open forever.
constexpr int kMaxFormats = 64;
// With both sides at most 16384, a BGR picture has at most 16384 * 16384 * 3 = 805306368 bytes,
// which still fits the int sizes ConvertWithLibrary passes.
constexpr std::uint32_t kMaxSide = 16384;

bool Usable(std::uint32_t fourcc) {
  for (std::uint32_t f : kUsableFormats)
    if (f == fourcc) return true;
  return false;
}

std::string OpenReason(int err) {
  switch (err) {
    case ENOENT: case ENODEV: case ENXIO: return "no such device";
    case EBUSY: return "the camera is busy (another program uses it)";
    case EACCES: case EPERM: return "no permission (the user must be in the group video)";
    default: return std::strerror(err);
  }
}

std::string CardText(const v4l2_capability& cap) {
  const char* card = reinterpret_cast<const char*>(cap.card);
  // The card name may fill its array without a closing zero, so the search for the end is bounded.
  const std::string name(card, strnlen(card, sizeof cap.card));
  // The version packs three numbers into one word: 0x00060102 is written as 6.1.2.
  const std::uint32_t v = cap.version;
  return name + "(" + std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." +
         std::to_string(v & 0xFF) + ")";
}
}  // namespace

std::vector<TCameraEntry> ListCameras(TV4L2System& system) {
  std::vector<TCameraEntry> out;
  for (int i = 0; i <= 9; ++i) {
    const std::string path = "/dev/video" + std::to_string(i);
    const int fd = system.Open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability cap{};
    if (system.Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
      // The capabilities field covers the whole physical device, while device_caps, when present,
      // covers this node alone, and one camera can have several nodes.
      const std::uint32_t caps =
          (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
      // Metadata and output nodes of a camera are not cameras.
      if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING))
        out.push_back({i, path, CardText(cap)});
    }
    system.Close(fd);
  }
  return out;
}

std::string CameraListText(const std::vector<TCameraEntry>& cameras) {
  if (cameras.empty()) return "No camera answers at /dev/video0 to /dev/video9.";
  std::string text = cameras.size() == 1 ? "Camera here: " : "Cameras here: ";
  for (std::size_t i = 0; i < cameras.size(); ++i)
    text += (i ? ", " : "") + cameras[i].Path + " " + cameras[i].Description;
  return text + ".";
}

const char* const CameraChoiceText =
    "Choose the camera under 介面卡 (影像介面卡設定): card \"Camera (V4L2)\", its 驅動程式, then 連線.";

TVideoCap::TVideoCap(TVideoScreen* window, const std::string& description, int index,
                     TV4L2System& system)
    : TBmpVideo(window, description), FSystem(system), FIndex(index) {
  // Such an index keeps the description passed in; Open later reports the camera as absent.
  if (FIndex < 0 || FIndex > 9) return;
  // Opened just long enough to read the name, so an object that exists but is not open does not
  // hold the camera.
  const int fd = FSystem.Open(DevicePath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  v4l2_capability cap{};
  if (FSystem.Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
    FDriverDescription = CardText(cap);
    SetDescription(FDriverDescription);
  }
  FSystem.Close(fd);
}

TVideoCap::~TVideoCap() { Close(); }

std::string TVideoCap::DevicePath() const { return "/dev/video" + std::to_string(FIndex); }

// The result is false in every case, so a failing step can report and return in one statement. The
// text is kept for LastError as well as shown.
bool TVideoCap::Fail(const std::string& reason) {
  FLastError = "Camera " + DevicePath() +
               (FDriverDescription.empty() ? "" : " (" + FDriverDescription + ")") + ": " + reason;
  ShowMessage(FLastError);
  return false;
}

bool TVideoCap::Negotiate() {
  v4l2_capability cap{};
  if (FSystem.Ioctl(FFd, VIDIOC_QUERYCAP, &cap) != 0) return Fail("not a V4L2 device");
  const std::uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
    return Fail("not a capture device with streaming");

  std::vector<std::uint32_t> offered;
  for (int i = 0; i < kMaxFormats; ++i) {
    v4l2_fmtdesc d{};
    d.index = std::uint32_t(i);
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver marks the end of its list by refusing the first index past it.
    if (FSystem.Ioctl(FFd, VIDIOC_ENUM_FMT, &d) != 0) break;
    offered.push_back(d.pixelformat);
  }
  std::uint32_t chosen = 0;
  // The outer loop follows our order of preference, so the camera's own order does not matter: an
  // offer of MJPEG, then YUYV, still gives YUYV.
  for (std::uint32_t f : kUsableFormats)
    if (!chosen && std::find(offered.begin(), offered.end(), f) != offered.end()) chosen = f;
  if (!chosen) return Fail("the camera offers no usable picture format");

  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Asks for the size already set, or 640x480 where none is. The driver may adjust it, so the size
  // used from here on is the one it answers with.
  fmt.fmt.pix.width = std::uint32_t(FWidth > 0 ? FWidth : 640);
  fmt.fmt.pix.height = std::uint32_t(FHeight > 0 ? FHeight : 480);
  fmt.fmt.pix.pixelformat = chosen;
  fmt.fmt.pix.field = V4L2_FIELD_ANY;
  if (FSystem.Ioctl(FFd, VIDIOC_S_FMT, &fmt) != 0)
    return Fail(errno == EBUSY ? OpenReason(EBUSY) : "the picture format was refused");
  const v4l2_pix_format& p = fmt.fmt.pix;
  // Setting a format can succeed with a different format or size from the one asked for, so the
  // answer is checked here, not the request.
  if (!Usable(p.pixelformat) || p.width == 0 || p.height == 0 || p.width > kMaxSide ||
      p.height > kMaxSide)
    return Fail("the camera offers no usable picture format");
  FFormat = fmt;
  FCameraFormat = p.pixelformat;
  FWidth = int(p.width);
  FHeight = int(p.height);
  // After the format: drivers reset the frame time to the format's default
  // when the format is set.
  ApplyRate();
  return true;
}

// Returns false only when the driver refuses the new time, with errno left for ApplyRate to judge.
// A driver without frame timing counts as success and leaves the granted rate at 0.
bool TVideoCap::RequestRate() {
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (FSystem.Ioctl(FFd, VIDIOC_G_PARM, &parm) != 0 ||
      !(parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
    return true;  // a driver without frame timing keeps its own
  // The frame time is a fraction of a second: a rate of 40 becomes 40/1000 s, which is 25 frames
  // per second.
  parm.parm.capture.timeperframe = {std::uint32_t(FRate), 1000};
  if (FSystem.Ioctl(FFd, VIDIOC_S_PARM, &parm) != 0) return false;
  // The driver answers with the frame time it granted; without a usable
  // answer, ask again.
  v4l2_fract t = parm.parm.capture.timeperframe;
  if (t.numerator == 0 || t.denominator == 0) {
    v4l2_streamparm now{};
    now.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (FSystem.Ioctl(FFd, VIDIOC_G_PARM, &now) == 0) t = now.parm.capture.timeperframe;
  }
  // A grant of 1/30 s is stored as 1 * 1000 / 30, about 33.3 ms.
  if (t.numerator != 0 && t.denominator != 0)
    FGrantedRateMs = double(t.numerator) * 1000.0 / double(t.denominator);
  else
    DiagWrite("Camera " + DevicePath() + ": the driver did not tell the frame time it set");
  return true;
}

// Tries the change on the device as it stands and restarts the stream only if the driver answers
// EBUSY while streaming. Negotiate also calls this before streaming begins; a refusal there is
// logged and does not make Open fail.
void TVideoCap::ApplyRate() {
  FGrantedRateMs = 0;
  if (FFd < 0 || FRate <= 0) return;
  if (RequestRate()) return;
  if (errno != EBUSY || !FStreaming) {
    DiagWrite("Camera " + DevicePath() + ": the frame time was refused (" + std::strerror(errno) + ")");
    return;
  }
  // Most drivers take a new frame time only while not streaming: stop the
  // stream (and the capture thread), set it, queue the buffers again and
  // start once more.
  FThread.Stop();
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  FSystem.Ioctl(FFd, VIDIOC_STREAMOFF, &type);
  FStreaming = false;
  if (!RequestRate())
    DiagWrite("Camera " + DevicePath() + ": the frame time was refused (" + std::strerror(errno) + ")");
  bool ok = true;
  // STREAMOFF takes all buffers off the driver's queues. Each has to be queued again, or the
  // driver has nowhere to put new frames.
  for (std::uint32_t i = 0; ok && i < FBuffers.size(); ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    ok = FSystem.Ioctl(FFd, VIDIOC_QBUF, &b) == 0;
  }
  if (ok && FSystem.Ioctl(FFd, VIDIOC_STREAMON, &type) == 0) {
    FStreaming = true;
  } else {
    // The thread is started below even so: CaptureOnce sees this flag and idles, and CaptureFrame
    // fails at once instead of waiting for its timeout.
    FDeviceLost = true;
    DiagWrite("Camera " + DevicePath() + ": streaming did not start again after the frame time changed");
  }
  FThread.Start([this](std::stop_token st) { CaptureOnce(st); });
}

int TVideoCap::SetRate(int rate) {
  const int old = TBmpVideo::SetRate(rate);
  // While closed the rate is only stored, and Negotiate applies it at the next Open. An unchanged
  // rate is not sent, since that could interrupt the stream for nothing.
  if (FOpened && rate != old) ApplyRate();
  return old;
}

// Gets buffers from the driver, maps each into this process and queues them all, so that streaming
// can fill them from the start. On failure the ones mapped so far stay in FBuffers, where
// ReleaseDevice finds and unmaps them.
bool TVideoCap::MapBuffers() {
  v4l2_requestbuffers req{};
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (FSystem.Ioctl(FFd, VIDIOC_REQBUFS, &req) != 0)
    return Fail(errno == EBUSY ? OpenReason(EBUSY) : "no streaming buffers");
  // The driver has replaced count with the number it granted, which can differ from kBufferCount.
  if (req.count == 0) return Fail("no streaming buffers");
  for (std::uint32_t i = 0; i < req.count && i < 32; ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    if (FSystem.Ioctl(FFd, VIDIOC_QUERYBUF, &b) != 0) return Fail("no streaming buffers");
    // The offset is the driver's handle for this buffer and has meaning only as an argument to
    // Mmap on the same descriptor.
    void* start = FSystem.Mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, FFd,
                               off_t(b.m.offset));
    if (start == MAP_FAILED) return Fail("the buffers cannot be mapped");
    FBuffers.push_back({start, b.length});
  }
  for (std::uint32_t i = 0; i < FBuffers.size(); ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    if (FSystem.Ioctl(FFd, VIDIOC_QBUF, &b) != 0) return Fail("the buffers cannot be queued");
  }
  return true;
}

// Undoes Open from whatever stage it reached, which is why each step tests its own state. Order
// matters: streaming ends before the buffers are unmapped, the mappings go before REQBUFS frees
// the buffers, and the converter goes before the descriptor it was given. The capture thread must
// not be running, because it uses all of these.
void TVideoCap::ReleaseDevice() {
  if (FFd < 0) return;
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (FStreaming) FSystem.Ioctl(FFd, VIDIOC_STREAMOFF, &type);
  FStreaming = false;
  for (const TBuffer& b : FBuffers) FSystem.Munmap(b.Start, b.Length);
  if (!FBuffers.empty()) {
    v4l2_requestbuffers req{};
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    FSystem.Ioctl(FFd, VIDIOC_REQBUFS, &req);  // count 0 frees them
  }
  FBuffers.clear();
  if (FConvert) v4lconvert_destroy(FConvert);
  FConvert = nullptr;
  FSystem.Close(FFd);
  FFd = -1;
  FCameraFormat = 0;
  FGrantedRateMs = 0;
}

bool TVideoCap::Open() {
  // Makes Open on an open camera a fresh start; without it the old descriptor would be overwritten
  // and never closed.
  Close();
  FLastError.clear();
  FDeviceLost = false;
  // An absent camera is told with the cameras that are there.
  const auto absent = [this] {
    return Fail("no such device\n" + CameraListText(ListCameras(FSystem)) + "\n" + CameraChoiceText);
  };
  if (FIndex < 0 || FIndex > 9) return absent();
  FFd = FSystem.Open(DevicePath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (FFd < 0) {
    // Saved at once, because later calls may change errno.
    const int err = errno;
    if (err == ENOENT || err == ENODEV || err == ENXIO) return absent();
    return Fail(OpenReason(err));
  }
  // Each step reports its own failure through Fail, so only the cleanup is left to do below.
  // MapBuffers must come second: the size of the buffers depends on the format.
  bool ok = Negotiate() && MapBuffers();
  if (ok) {
    FConvert = v4lconvert_create_with_dev_ops(FFd, &FSystem, &kConvertOps);
    if (!FConvert) ok = Fail("the frame conversion cannot be set up");
  }
  if (ok) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (FSystem.Ioctl(FFd, VIDIOC_STREAMON, &type) != 0)
      ok = Fail(errno == EBUSY ? OpenReason(EBUSY) : "streaming cannot be started");
    else
      FStreaming = true;
  }
  if (!ok) {
    ReleaseDevice();
    return false;
  }
  // Sized from the negotiated format and before the thread starts, because the conversions write
  // into this buffer without growing it.
  FConverted.assign(std::size_t(FWidth) * std::size_t(FHeight) * 3, 0);
  FGrey = FColorFormat == cfGray;
  FOpened = true;
  // Frames reach the overlay as 24-bit pictures whatever the colour format.
  LiveOverlay().SetOverlayBytesPerPixel(3);
  LiveOverlay().SelectOverlayPattern(LiveOverlay().OverlayPattern());
  FitWindow();
  // Comes last, since CaptureOnce uses the descriptor, the mapped buffers, the converter and
  // FConverted.
  FThread.Start([this](std::stop_token st) { CaptureOnce(st); });
  return true;
}

bool TVideoCap::Close() {
  if (FFd < 0) return false;
  // The thread has to end first: it reads the mapped buffers and polls the descriptor that
  // ReleaseDevice takes away.
  FThread.Stop();
  ReleaseDevice();
  FOpened = false;
  FLive = false;
  return true;
}

void TVideoCap::SetColorFormat(tagColorFormat format) {
  TBmpVideo::SetColorFormat(format);
  // The capture thread reads this atomic copy for each frame, so a switch to or from grey takes
  // effect without reopening the camera.
  FGrey = format == cfGray;
  if (FOpened) {
    // The base class may now count 1 or 4 bytes per pixel, but frames still arrive as 24-bit BGR.
    LiveOverlay().SetOverlayBytesPerPixel(3);
    FitWindow();
  }
}

bool TVideoCap::Scan() {
  if (FFd < 0) return false;
  FLive = true;
  return true;
}

bool TVideoCap::Stop() {
  FLive = false;
  return false;
}

// Waits for a frame newer than those counted at the time of the call, so a stored frame does not
// pass for a new one. Unlike the base version it does not need the live flag, because the camera
// streams while open.
bool TVideoCap::CaptureFrame(int timeoutMs) {
  if (FFd < 0 || FDeviceLost) return false;
  return WaitForFrameAfter(FrameCount(), timeoutMs);
}

// Leaves one BGR picture in FConverted, or returns false to have the frame dropped. The direct
// path needs an even width because in 4:2:2 two neighbouring pixels share their colour samples;
// other widths and formats go to the library.
bool TVideoCap::Convert(const std::uint8_t* src, std::size_t bytes) {
  const v4l2_pix_format& p = FFormat.fmt.pix;
  if ((p.pixelformat == V4L2_PIX_FMT_YUYV || p.pixelformat == V4L2_PIX_FMT_UYVY) && FWidth % 2 == 0) {
    // The common camera format, converted here: the same bytes as
    // libv4lconvert's, in a tenth of its time.
    const std::size_t stride = std::max<std::size_t>(p.bytesperline, std::size_t(FWidth) * 2);
    // The last row may come without its padding. At 640x480 with a stride of 1300, 1300 * 479 +
    // 1280 = 623980 bytes are enough. The stride is never below two bytes per pixel, even if the
    // driver reports 0.
    if (bytes < stride * std::size_t(FHeight - 1) + std::size_t(FWidth) * 2) return false;  // a short frame
    Yuv422ToBgr24(src, stride, FConverted.data(), FWidth, FHeight,
                  p.pixelformat == V4L2_PIX_FMT_YUYV ? TYuv422Order::YUYV : TYuv422Order::UYVY);
  } else if (!ConvertWithLibrary(src, bytes)) {
    return false;
  }
  if (FGrey) {
    for (std::size_t i = 0; i < FConverted.size(); i += 3) {
      std::uint8_t* q = &FConverted[i];
      // The weights are in 256ths, in B, G, R order, and add up to 256, so white stays 255; 128
      // rounds to nearest. Pure red (0, 0, 255) gives (77 * 255 + 128) >> 8 = 77.
      const auto g = std::uint8_t((29 * q[0] + 150 * q[1] + 77 * q[2] + 128) >> 8);
      q[0] = q[1] = q[2] = g;
    }
  }
  return true;
}

bool TVideoCap::ConvertWithLibrary(const std::uint8_t* src, std::size_t bytes) {
  v4l2_format dest = FFormat;
  dest.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  dest.fmt.pix.bytesperline = std::uint32_t(FWidth) * 3;
  dest.fmt.pix.sizeimage = std::uint32_t(FConverted.size());
  const int n = v4lconvert_convert(FConvert, &FFormat, &dest, const_cast<std::uint8_t*>(src), int(bytes),
                                   FConverted.data(), int(FConverted.size()));
  // The library returns the bytes written, or a negative number on error. Anything but a full
  // picture is refused, since the rest of FConverted would still hold older pixels.
  return n == int(FConverted.size());
}

// One pass of the capture loop. The wait is short so that a stop request is soon noticed. A
// failing device is only flagged here; releasing it is left to Close, which has to stop this very
// thread first.
void TVideoCap::CaptureOnce(std::stop_token st) {
  if (FDeviceLost) {
    // Nothing more comes; the loop idles until Close ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(PollIntervalMs));
    return;
  }
  pollfd p{FFd, POLLIN, 0};
  const int r = FSystem.Poll(&p, 1, PollIntervalMs);
  // A timeout or a failed wait ends the pass without marking the device as lost.
  if (r <= 0 || st.stop_requested()) return;
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    FDeviceLost = true;
    DiagWrite("Camera " + DevicePath() + ": the device stopped delivering frames");
    return;
  }
  v4l2_buffer b{};
  b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  b.memory = V4L2_MEMORY_MMAP;
  if (FSystem.Ioctl(FFd, VIDIOC_DQBUF, &b) != 0) {
    // The descriptor is non-blocking, so EAGAIN only means that no buffer is ready yet. None was
    // taken, so none has to be queued.
    if (errno == EAGAIN || errno == EINTR) return;
    FDeviceLost = true;
    DiagWrite("Camera " + DevicePath() + ": " + std::strerror(errno));
    return;
  }
  // A damaged frame or one longer than its buffer is dropped.
  if (b.index < FBuffers.size() && !(b.flags & V4L2_BUF_FLAG_ERROR) &&
      b.bytesused <= FBuffers[b.index].Length && b.bytesused > 0 &&
      Convert(static_cast<const std::uint8_t*>(FBuffers[b.index].Start), b.bytesused))
    DeliverFrame(FConverted, FWidth, FHeight);
  // Done for dropped frames too: a buffer that is not given back is lost to the driver, and once
  // all were gone no more frames would come.
  FSystem.Ioctl(FFd, VIDIOC_QBUF, &b);
}
