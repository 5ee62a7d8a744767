#pragma once
// A capture device without hardware: once opened and scanning, its capture
// thread delivers frames of a known pattern at a fixed interval, through the
// same seam as a camera. Tests and the benchmark use it; a device that does
// not connect is made by clearing Connectable.
#include <cstdint>
#include <vector>

#include "video/capturethread.h"
#include "video/videodev.h"

class TTestVideo : public TBmpVideo {
 public:
  TTestVideo(TVideoScreen* window, int width, int height, int intervalMs = 5);
  ~TTestVideo() override;

  bool Open() override;
  bool Close() override;
  bool Scan() override;
  bool Stop() override;
  bool HasSetupSource() override { return true; }

  bool Connectable = true;

  // Pixel (x, y) of frame n (0 = the first): blue (x + n), green y,
  // red n, each modulo 256.
  static void PatternPixel(int x, int y, std::uint64_t n, std::uint8_t bgr[3]);
  static std::vector<std::uint8_t> PatternFrame(int width, int height, std::uint64_t n);

 protected:
  // While stopped but open, one frame is captured on request.
  bool CaptureFrame(int timeoutMs) override;

 private:
  void DeliverNext();
  int FIntervalMs;
  std::uint64_t FNext = 0;  // only touched with the thread stopped or on it
  TCaptureThread FThread;
};
