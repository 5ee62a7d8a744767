/*
 * Produces synthetic frames whose bytes follow from pixel position and frame number, so a receiver
 * can work out what it should have got. Open only marks the device open; Scan starts the thread,
 * which waits one interval, then builds and delivers the next frame. With the thread stopped,
 * CaptureFrame delivers one frame on the caller's thread instead. Both ways advance the same frame
 * counter, which reopening does not reset.
 */
#include "video/testvideo.h"

#include <condition_variable>
#include <mutex>

TTestVideo::TTestVideo(TVideoScreen* window, int width, int height, int intervalMs)
    : TBmpVideo(window, "Test pattern"), FIntervalMs(intervalMs) {
  FWidth = width;
  FHeight = height;
}

TTestVideo::~TTestVideo() { Close(); }

void TTestVideo::PatternPixel(int x, int y, std::uint64_t n, std::uint8_t bgr[3]) {
  // The cast keeps the low 8 bits: x = 250 in frame 10 gives 260, stored as 4.
  bgr[0] = std::uint8_t(x + int(n));
  bgr[1] = std::uint8_t(y);
  bgr[2] = std::uint8_t(n);
}

std::vector<std::uint8_t> TTestVideo::PatternFrame(int width, int height, std::uint64_t n) {
  std::vector<std::uint8_t> f(std::size_t(width) * std::size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) PatternPixel(x, y, n, &f[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]);
  return f;
}

void TTestVideo::DeliverNext() {
  const auto frame = PatternFrame(FWidth, FHeight, FNext++);
  DeliverFrame(frame.data(), FWidth, FHeight);
}

bool TTestVideo::Open() {
  Close();
  if (!Connectable) return false;
  FOpened = true;
  LiveOverlay().SetOverlayBytesPerPixel(3);
  return true;
}

bool TTestVideo::Close() {
  FThread.Stop();
  FLive = false;
  const bool was = FOpened.exchange(false);
  return was;
}

bool TTestVideo::Scan() {
  if (!FOpened) return false;
  FLive = true;
  FThread.Start([this](std::stop_token st) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate stays false, so this is a sleep that a stop request cuts short. The result is
    // false either way; the check below tells the two apart.
    if (cv.wait_for(lock, st, std::chrono::milliseconds(FIntervalMs), [] { return false; })) return;
    if (!st.stop_requested()) DeliverNext();
  });
  return true;
}

bool TTestVideo::Stop() {
  FThread.Stop();
  FLive = false;
  return false;
}

bool TTestVideo::CaptureFrame(int timeoutMs) {
  // With the thread running, wait for its frame: delivering here as well would touch FNext from
  // two threads.
  if (FThread.Running()) return TBmpVideo::CaptureFrame(timeoutMs);
  if (!FOpened) return false;
  DeliverNext();
  return true;
}
