/*
 * Imitates a driver with a few fields under one lock: REQBUFS creates the buffers, QBUF queues
 * their indices, and after STREAMON each DQBUF takes the oldest index and fills that buffer with
 * the next frame. STREAMOFF or the last close empties the queue. Frame content follows from
 * format, size and frame number alone, so a test can compute what it should receive. Calls are
 * logged before they are checked, so refused ones show up too. The public settings are plain
 * fields outside the lock; set them before another thread uses the device.
 */
#pragma once
// A fake V4L2 camera behind the system-call seam: it answers the ioctls of
// a capture device with mmap streaming, serves frames of a known pattern in
// YUYV or MJPEG from its own buffers, and records the calls it saw. Failures
// are set by its fields (absent, busy, no usable format, a lost device).
#include <jpeglib.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/v4l2sys.h"

class TFakeV4L2 : public TV4L2System {
 public:
  // What the camera offers and how it behaves.
  std::string Path = "/dev/video0";
  std::string Card = "Fake Camera";
  std::uint32_t Version = (5u << 16) | (10u << 8) | 7u;  // "5.10.7"
  // The first entry is also the fallback when a caller asks for a format that is not listed.
  std::vector<std::uint32_t> Formats{V4L2_PIX_FMT_YUYV};
  // The width must be even, since a YUYV frame is written two pixels at a time.
  std::uint32_t Width = 64, Height = 48;  // the only size it gives
  int IntervalMs = 2;                     // between frames
  bool Absent = false;                    // open: ENOENT
  bool BusyOnOpen = false;                // open: EBUSY
  bool BusyOnBuffers = false;             // REQBUFS: EBUSY (another program streams)
  bool CaptureCapable = true;
  bool LoseAfterFrames = false;           // POLLERR once LoseAt frames were served
  // Compared with the frames served over the object's whole life, which a close does not reset.
  // With 0 the first poll already reports the loss.
  std::uint64_t LoseAt = 0;
  // Frame timing. Intervals: the frame times it grants, the nearest to the
  // one asked is taken (empty: any time asked). A real driver takes a new
  // time only while not streaming (S_PARM: EBUSY). ParmAnswer false: S_PARM
  // and G_PARM answer a zero frame time; ParmRefused: S_PARM fails (EINVAL).
  bool FrameTiming = true;
  // Each is seconds per frame as a fraction, so {1, 25} means 25 frames per second.
  std::vector<v4l2_fract> Intervals;
  bool ParmBusyWhileStreaming = true;
  bool ParmAnswer = true;
  bool ParmRefused = false;

  // Each successful open returns this same number; FOpenFds counts how many are outstanding.
  static constexpr int kFd = 1000;

  // Grey level of frame n at (x, y): flat 8 x 8 blocks, so MJPEG keeps them
  // nearly exact; the 16 x 16 corner at the top left is pure red.
  static std::uint8_t Grey(int x, int y, std::uint64_t n) {
    // Levels run from 40 to 220 in steps of 20, so they fit a byte. At (8, 0) in frame 3 the sum
    // is 1 + 0 + 3 = 4, giving 120. Frames n and n + 10 are equal.
    return std::uint8_t(40 + 20 * ((x / 8 + y / 8 + int(n % 10)) % 10));
  }
  // The corner fills one whole 16 x 16 coding unit under libjpeg's default chroma subsampling, so
  // no unit mixes red with grey.
  static bool InRed(int x, int y) { return x < 16 && y < 16; }

  // Calls seen, in order, as their names ("VIDIOC_S_FMT", "open", "mmap"...).
  std::vector<std::string> Calls() {
    std::lock_guard l(FLock);
    return FCalls;
  }
  // The calls other than the per-frame ones (poll, DQBUF, QBUF after STREAMON).
  std::vector<std::string> SetupCalls() {
    std::lock_guard l(FLock);
    std::vector<std::string> out;
    bool streaming = false;
    for (const auto& c : FCalls) {
      if (c == "VIDIOC_STREAMON") streaming = true;
      if (c == "VIDIOC_STREAMOFF") streaming = false;
      // Buffers queued before STREAMON belong to the setup and stay in the list: QBUF, STREAMON,
      // poll, DQBUF, QBUF becomes QBUF, STREAMON. The state is taken from the logged names, so a
      // refused STREAMON counts as well.
      if (c == "poll" || c == "VIDIOC_DQBUF" || (streaming && c == "VIDIOC_QBUF")) continue;
      out.push_back(c);
    }
    return out;
  }
  void ClearCalls() {
    std::lock_guard l(FLock);
    FCalls.clear();
  }
  int OpenFds() {
    std::lock_guard l(FLock);
    return FOpenFds;
  }
  int MappedBuffers() {
    std::lock_guard l(FLock);
    return FMapped;
  }
  std::uint64_t Served() {
    std::lock_guard l(FLock);
    return FServed;
  }

  int Open(const char* path, int) override {
    std::lock_guard l(FLock);
    FCalls.push_back("open");
    if (Absent || Path != path) return Err(ENOENT);
    if (BusyOnOpen) return Err(EBUSY);
    ++FOpenFds;
    return kFd;
  }
  int Close(int fd) override {
    std::lock_guard l(FLock);
    FCalls.push_back("close");
    if (fd != kFd || FOpenFds == 0) return Err(EBADF);
    --FOpenFds;
    // The stream belongs to the device, so it ends only when the last descriptor is closed.
    if (FOpenFds == 0) ResetStreamLocked();
    // The cache key holds no picture size, so dropping the frames here lets a test change Width or
    // Height before the next open.
    FCache.clear();
    return 0;
  }
  void* Mmap(void*, std::size_t length, int, int, int fd, off_t offset) override {
    std::lock_guard l(FLock);
    FCalls.push_back("mmap");
    // Undoes the offset from QUERYBUF: 0x200000 / 0x100000 is buffer 2. The length must be exactly
    // the one QUERYBUF reported.
    const std::size_t i = std::size_t(offset) / kOffsetStep;
    if (fd != kFd || i >= FBuffers.size() || length != FBuffers[i].Data.size()) {
      errno = EINVAL;
      return MAP_FAILED;
    }
    ++FMapped;
    // The caller gets the vector's own memory. It stays valid while mapped because REQBUFS refuses
    // to rebuild the buffers as long as FMapped is not zero.
    return FBuffers[i].Data.data();
  }
  int Munmap(void* addr, std::size_t) override {
    std::lock_guard l(FLock);
    FCalls.push_back("munmap");
    for (auto& b : FBuffers)
      if (b.Data.data() == addr) {
        // Only the count drops; the memory stays with its buffer until REQBUFS or the last close
        // clears it.
        --FMapped;
        return 0;
      }
    return Err(EINVAL);
  }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    {
      std::lock_guard l(FLock);
      FCalls.push_back("poll");
      if (count != 1 || fds[0].fd != kFd) return Err(EINVAL);
      if (LoseAfterFrames && FServed >= LoseAt) {
        // A lost device is reported as a successful poll with POLLERR, so the caller has to look
        // at revents and not just at the result.
        fds[0].revents = POLLERR;
        return 1;
      }
    }
    // The lock is free during the sleep, so another thread can queue buffers or stop the stream;
    // the state is looked at afresh afterwards. The wait lasts one frame interval at most, so a
    // poll without a frame can return 0 well before its timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(IntervalMs, timeoutMs)));
    std::lock_guard l(FLock);
    fds[0].revents = (FStreaming && !FQueued.empty()) ? POLLIN : 0;
    return fds[0].revents ? 1 : 0;
  }
  ssize_t Read(int, void*, std::size_t) override {
    // Only streaming is offered, matching the capabilities reported by QUERYCAP. This call is not
    // logged.
    errno = EINVAL;
    return -1;
  }

  int Ioctl(int fd, unsigned long request, void* arg) override {
    std::lock_guard l(FLock);
    FCalls.push_back(Name(request));
    if (fd != kFd || FOpenFds == 0) return Err(EBADF);
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* c = static_cast<v4l2_capability*>(arg);
        *c = {};
        std::snprintf(reinterpret_cast<char*>(c->driver), sizeof c->driver, "fake");
        std::snprintf(reinterpret_cast<char*>(c->card), sizeof c->card, "%s", Card.c_str());
        c->version = Version;
        c->device_caps = CaptureCapable ? (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING) : 0;
        // V4L2_CAP_DEVICE_CAPS tells the caller that device_caps is filled in.
        c->capabilities = c->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= Formats.size()) return Err(EINVAL);
        // Saved first because clearing the structure wipes the index the caller passed in. An
        // index past the list ends the enumeration with EINVAL.
        const std::uint32_t index = d->index;
        *d = {};
        d->index = index;
        d->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        d->pixelformat = Formats[index];
        if (IsJpeg(d->pixelformat)) d->flags = V4L2_FMT_FLAG_COMPRESSED;
        std::snprintf(reinterpret_cast<char*>(d->description), sizeof d->description, "fmt%u", index);
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto* s = static_cast<v4l2_frmsizeenum*>(arg);
        // There is one size per offered format, so index 1 ends the enumeration.
        if (s->index != 0 || !Offers(s->pixel_format)) return Err(EINVAL);
        s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        s->discrete = {Width, Height};
        return 0;
      }
      case VIDIOC_TRY_FMT:
      case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Err(EINVAL);
        // The format is locked while buffers exist; a caller must release them with a REQBUFS of
        // count 0 first. TRY_FMT is still answered.
        if (request == VIDIOC_S_FMT && !FBuffers.empty()) return Err(EBUSY);
        v4l2_pix_format& p = f->fmt.pix;
        // As V4L2 drivers do, an unknown format or size is replaced and not refused, so the caller
        // must read back what it got.
        if (!Offers(p.pixelformat)) p.pixelformat = Formats.empty() ? V4L2_PIX_FMT_YUYV : Formats[0];
        p.width = Width;
        p.height = Height;
        p.field = V4L2_FIELD_NONE;
        p.bytesperline = IsJpeg(p.pixelformat) ? 0 : Width * BytesPerPixel(p.pixelformat);
        // At 64 x 48, YUYV has 128 bytes a row and 6144 in all. MJPEG has no fixed row length,
        // hence 0 above, and gets an upper bound of 9216 + 4096 = 13312.
        p.sizeimage = IsJpeg(p.pixelformat) ? Width * Height * 3 + 4096 : p.bytesperline * Height;
        p.colorspace = V4L2_COLORSPACE_SRGB;
        if (request == VIDIOC_S_FMT) FFormat = p.pixelformat;
        return 0;
      }
      case VIDIOC_G_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Err(EINVAL);
        v4l2_pix_format& p = f->fmt.pix;
        p = {};
        // FFormat is 0 until S_FMT has been accepted, and the default is reported until then.
        p.pixelformat = FFormat ? FFormat : (Formats.empty() ? V4L2_PIX_FMT_YUYV : Formats[0]);
        p.width = Width;
        p.height = Height;
        p.field = V4L2_FIELD_NONE;
        p.bytesperline = IsJpeg(p.pixelformat) ? 0 : Width * BytesPerPixel(p.pixelformat);
        p.sizeimage = IsJpeg(p.pixelformat) ? Width * Height * 3 + 4096 : p.bytesperline * Height;
        return 0;
      }
      case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (r->memory != V4L2_MEMORY_MMAP) return Err(EINVAL);
        if (BusyOnBuffers) return Err(EBUSY);
        if (FStreaming || FMapped) return Err(EBUSY);
        FBuffers.clear();
        FQueued.clear();
        // At most 8 buffers are granted and the number is written back. A count of 0 leaves none,
        // which frees the format for a change.
        r->count = std::min<std::uint32_t>(r->count, 8);
        // The size does not depend on the format, so QUERYBUF reports 13312 bytes at 64 x 48 for
        // YUYV too.
        for (std::uint32_t i = 0; i < r->count; ++i) FBuffers.push_back({std::vector<std::uint8_t>(BufferBytes())});
        return 0;
      }
      case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= FBuffers.size()) return Err(EINVAL);
        b->length = std::uint32_t(FBuffers[b->index].Data.size());
        b->m.offset = b->index * std::uint32_t(kOffsetStep);
        return 0;
      }
      case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // A buffer already waiting cannot be queued again; it must come back through DQBUF or
        // STREAMOFF first.
        if (b->index >= FBuffers.size() ||
            std::find(FQueued.begin(), FQueued.end(), b->index) != FQueued.end())
          return Err(EINVAL);
        FQueued.push_back(b->index);
        return 0;
      }
      case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (!FStreaming) return Err(EINVAL);
        // An empty queue answers at once and never blocks, like a descriptor opened non-blocking.
        if (FQueued.empty()) return Err(EAGAIN);
        const std::uint32_t i = FQueued.front();
        FQueued.pop_front();
        const std::vector<std::uint8_t>& frame = CachedFrame(FFormat, FServed);
        std::memcpy(FBuffers[i].Data.data(), frame.data(), std::min(frame.size(), FBuffers[i].Data.size()));
        b->index = i;
        b->bytesused = std::uint32_t(frame.size());
        b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
        // The number goes up only after the frame was made, so sequence 12 carries the picture of
        // frame 12. It continues across stream restarts.
        b->sequence = std::uint32_t(FServed++);
        b->field = V4L2_FIELD_NONE;
        return 0;
      }
      case VIDIOC_STREAMON:
        if (FBuffers.empty()) return Err(EINVAL);
        FStreaming = true;
        return 0;
      case VIDIOC_STREAMOFF:
        FStreaming = false;
        // Waiting buffers go back to the caller, who must queue them again before a restarted
        // stream can deliver. The buffers and their mappings remain.
        FQueued.clear();
        return 0;
      case VIDIOC_G_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Err(EINVAL);
        p->parm.capture = {};
        p->parm.capture.capability = FrameTiming ? V4L2_CAP_TIMEPERFRAME : 0;
        p->parm.capture.timeperframe = ParmAnswer ? FGranted : v4l2_fract{0, 0};
        return 0;
      }
      case VIDIOC_S_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || ParmRefused) return Err(EINVAL);
        if (ParmBusyWhileStreaming && FStreaming) return Err(EBUSY);
        // Refused requests have returned by now, so ParmSets counts the accepted ones only.
        ++FParmSets;
        if (!FrameTiming) {
          p->parm.capture = {};
          return 0;
        }
        // The asked time is kept apart from the granted one so that a test can compare the two.
        FTimePerFrame = p->parm.capture.timeperframe;
        FGranted = Grant(FTimePerFrame);
        p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        p->parm.capture.timeperframe = ParmAnswer ? FGranted : v4l2_fract{0, 0};
        return 0;
      }
      default:
        return Err(EINVAL);  // controls and the rest: not supported
    }
  }

  // The frame time last asked for, and the one in force.
  v4l2_fract TimePerFrame() {
    std::lock_guard l(FLock);
    return FTimePerFrame;
  }
  v4l2_fract Granted() {
    std::lock_guard l(FLock);
    return FGranted;
  }
  bool Streaming() {
    std::lock_guard l(FLock);
    return FStreaming;
  }
  int ParmSets() {
    std::lock_guard l(FLock);
    return FParmSets;
  }

  // Frame n in the camera format.
  std::vector<std::uint8_t> Frame(std::uint32_t format, std::uint64_t n) const {
    if (IsJpeg(format)) return Jpeg(n);
    std::vector<std::uint8_t> f(std::size_t(Width) * Height * 2);
    for (std::uint32_t y = 0; y < Height; ++y)
      for (std::uint32_t x = 0; x < Width; x += 2) {
        // Two neighbouring pixels share four bytes in the order Y, Cb, Y, Cr. The red corner ends
        // at an even x, so the pair never straddles its edge.
        std::uint8_t* p = &f[(std::size_t(y) * Width + x) * 2];
        const bool red = InRed(int(x), int(y));
        // BT.601 red: Y 76, Cb 85, Cr 255; grey blocks have neutral chroma.
        p[0] = red ? 76 : Grey(int(x), int(y), n);
        p[1] = red ? 85 : 128;
        p[2] = red ? 76 : Grey(int(x) + 1, int(y), n);
        p[3] = red ? 255 : 128;
      }
    return f;
  }

 private:
  struct TBuf {
    std::vector<std::uint8_t> Data;
  };
  // The pattern repeats every 10 frames: each is made once.
  const std::vector<std::uint8_t>& CachedFrame(std::uint32_t format, std::uint64_t n) {
    // Frames 3, 13 and 23 share one entry. The returned reference survives later insertions
    // because map nodes do not move; only Close clears them.
    const auto key = std::make_pair(format, int(n % 10));
    auto it = FCache.find(key);
    if (it == FCache.end()) it = FCache.emplace(key, Frame(format, n % 10)).first;
    return it->second;
  }
  std::map<std::pair<std::uint32_t, int>, std::vector<std::uint8_t>> FCache;
  // Spacing of the offsets handed out by QUERYBUF. It need not match the buffer size, as Mmap only
  // divides by it.
  static constexpr std::size_t kOffsetStep = 0x100000;

  static bool IsJpeg(std::uint32_t f) { return f == V4L2_PIX_FMT_MJPEG || f == V4L2_PIX_FMT_JPEG; }
  static std::uint32_t BytesPerPixel(std::uint32_t f) {
    return f == V4L2_PIX_FMT_GREY ? 1 : (f == V4L2_PIX_FMT_RGB24 || f == V4L2_PIX_FMT_BGR24) ? 3 : 2;
  }
  bool Offers(std::uint32_t f) const { return std::find(Formats.begin(), Formats.end(), f) != Formats.end(); }
  std::size_t BufferBytes() const { return std::size_t(Width) * Height * 3 + 4096; }
  // Reports failure the way a system call does: errno set, result -1.
  int Err(int e) {
    errno = e;
    return -1;
  }
  // The caller must hold FLock, which is not recursive.
  void ResetStreamLocked() {
    FStreaming = false;
    FQueued.clear();
    // Buffers still mapped outlive the close, as real mappings do, so the caller's pointers stay
    // valid until it unmaps them.
    if (FMapped == 0) FBuffers.clear();
    FFormat = 0;
  }
  std::vector<std::uint8_t> Jpeg(std::uint64_t n) const {
    std::vector<std::uint8_t> rgb(std::size_t(Width) * Height * 3);
    for (std::uint32_t y = 0; y < Height; ++y)
      for (std::uint32_t x = 0; x < Width; ++x) {
        std::uint8_t* p = &rgb[(std::size_t(y) * Width + x) * 3];
        if (InRed(int(x), int(y))) {
          p[0] = 255, p[1] = 0, p[2] = 0;
        } else {
          p[0] = p[1] = p[2] = Grey(int(x), int(y), n);
        }
      }
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must live as long as the compressor. libjpeg's default handler ends the
    // process on a fatal error, so there is no failure path here.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output and enlarges it as needed. Pointer and size are final only
    // after jpeg_finish_compress, and the caller has to free the memory.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = Width;
    c.image_height = Height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    // Writing a row advances next_scanline, which both ends the loop and selects the next row.
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = &rgb[std::size_t(c.next_scanline) * Width * 3];
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
  }
  static std::string Name(unsigned long r) {
    switch (r) {
// Makes each constant both a case label and its own text, so the log cannot disagree with the
// request. Some names listed here are answered with EINVAL but can still be found in the log.
#define N(x) case x: return #x;
      N(VIDIOC_QUERYCAP) N(VIDIOC_ENUM_FMT) N(VIDIOC_ENUM_FRAMESIZES) N(VIDIOC_ENUM_FRAMEINTERVALS)
      N(VIDIOC_TRY_FMT) N(VIDIOC_S_FMT) N(VIDIOC_G_FMT) N(VIDIOC_REQBUFS) N(VIDIOC_QUERYBUF)
      N(VIDIOC_QBUF) N(VIDIOC_DQBUF) N(VIDIOC_STREAMON) N(VIDIOC_STREAMOFF) N(VIDIOC_G_PARM)
      N(VIDIOC_S_PARM) N(VIDIOC_QUERYCTRL) N(VIDIOC_G_CTRL) N(VIDIOC_S_CTRL)
#undef N
      default: return "ioctl " + std::to_string(r);
    }
  }

  std::mutex FLock;
  std::vector<std::string> FCalls;
  int FOpenFds = 0;
  int FMapped = 0;
  std::vector<TBuf> FBuffers;
  std::deque<std::uint32_t> FQueued;
  bool FStreaming = false;
  std::uint32_t FFormat = 0;
  std::uint64_t FServed = 0;
  v4l2_fract FTimePerFrame{0, 0};
  // Stays in force across closes and reopens until another S_PARM changes it.
  v4l2_fract FGranted{1, 30};  // the driver's default
  int FParmSets = 0;

  v4l2_fract Grant(v4l2_fract asked) const {
    // A zero part asks for no particular time, so the one in force is kept; this also avoids
    // dividing by zero.
    if (asked.numerator == 0 || asked.denominator == 0) return FGranted;
    if (Intervals.empty()) return asked;
    const double want = double(asked.numerator) / asked.denominator;
    v4l2_fract best = Intervals[0];
    // Durations are compared, not rates. Asked for 1/25 (0.040 s) with 1/15 (0.067) and 1/30
    // (0.033) on offer, it takes 1/30. On a tie the earlier entry wins.
    for (const v4l2_fract& f : Intervals)
      if (std::abs(double(f.numerator) / f.denominator - want) <
          std::abs(double(best.numerator) / best.denominator - want))
        best = f;
    return best;
  }
};

// Puts a fake camera behind the seam for a scope.
class TFakeV4L2Scope {
 public:
  // The fake must outlive the scope, and nested scopes must end in reverse order so that each puts
  // back the system it found.
  explicit TFakeV4L2Scope(TFakeV4L2& fake) : FOld(SetV4L2System(&fake)) {}
  // If the real system was in place before, null is passed instead of its address.
  ~TFakeV4L2Scope() { SetV4L2System(FOld == &RealV4L2System() ? nullptr : FOld); }

 private:
  TV4L2System* FOld;
};
