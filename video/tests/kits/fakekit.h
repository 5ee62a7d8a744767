#pragma once
// What the fake kit libraries share: a log of every call as one line
// "Name(arg,arg)", settings the test scripts by key, and a frame thread that
// calls the binding back the way a kit's driver thread does.
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#define KIT_EXPORT extern "C" __attribute__((visibility("default")))

namespace fakekit {

inline std::mutex gLock;  // the kit's state and its log
inline std::string gLog;
inline std::string gLogCopy;
inline std::map<std::string, int> gSettings;

inline void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Record(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard lock(gLock);
  gLog += line;
  gLog += '\n';
}

inline int Setting(const std::string& key, int fallback) {
  std::lock_guard lock(gLock);
  auto it = gSettings.find(key);
  return it == gSettings.end() ? fallback : it->second;
}

// Pixel (x, y) of frame n: blue x + n, green y, red n; a grey pixel x + y + n.
inline void FillFrame(unsigned char* bits, int width, int height, int bytesPerPixel, int pitch, int n) {
  for (int y = 0; y < height; ++y) {
    unsigned char* p = bits + std::size_t(pitch) * std::size_t(y);
    for (int x = 0; x < width; ++x, p += bytesPerPixel) {
      if (bytesPerPixel == 1) {
        p[0] = (unsigned char)(x + y + n);
        continue;
      }
      p[0] = (unsigned char)(x + n);
      p[1] = (unsigned char)y;
      p[2] = (unsigned char)n;
      if (bytesPerPixel == 4) p[3] = 0;
    }
  }
}

// Runs 'step' every 2 ms on its own thread until Stop, which joins: after
// Stop returns no callback is made.
class TFrameThread {
 public:
  ~TFrameThread() { Stop(); }
  void Start(std::function<void()> step) {
    if (FThread.joinable()) return;
    FStop = false;
    FThread = std::thread([this, step = std::move(step)] {
      while (!FStop) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  void Stop() {
    if (!FThread.joinable()) return;
    FStop = true;
    FThread.join();
  }

 private:
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

}  // namespace fakekit


// The log since the last clear, one call a line.
KIT_EXPORT const char* FakeKitLog() {
  std::lock_guard lock(fakekit::gLock);
  fakekit::gLogCopy = fakekit::gLog;
  return fakekit::gLogCopy.c_str();
}
KIT_EXPORT void FakeKitClearLog() {
  std::lock_guard lock(fakekit::gLock);
  fakekit::gLog.clear();
}
KIT_EXPORT void FakeKitSet(const char* key, int value) {
  std::lock_guard lock(fakekit::gLock);
  fakekit::gSettings[key] = value;
}
KIT_EXPORT void FakeKitResetSettings() {
  std::lock_guard lock(fakekit::gLock);
  fakekit::gSettings.clear();
}
