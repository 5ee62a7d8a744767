#pragma once
// The thread a capture device delivers its frames from. The device's loop
// body runs again and again until Stop; it waits for its own device (poll on
// a V4L2 descriptor, a timer for the test device) and hands each frame to
// TBmpVideo::DeliverFrame. Stop wakes the body's waits through the stop
// token and joins, so no frame is delivered after Stop returns.
#include <functional>
#include <stop_token>
#include <thread>

class TCaptureThread {
 public:
  using TBody = std::function<void(std::stop_token)>;
  TCaptureThread() = default;
  ~TCaptureThread() { Stop(); }
  TCaptureThread(const TCaptureThread&) = delete;
  TCaptureThread& operator=(const TCaptureThread&) = delete;

  // Starts the loop unless it runs; false when it already ran.
  bool Start(TBody body) {
    if (FThread.joinable()) return false;
    FThread = std::jthread([body = std::move(body)](std::stop_token st) {
      while (!st.stop_requested()) body(st);
    });
    return true;
  }
  // From the loop body itself it only asks the loop to end (a thread cannot
  // join itself); the owner's next Stop joins.
  void Stop() {
    if (!FThread.joinable()) return;
    if (OnThisThread()) {
      FThread.request_stop();
      return;
    }
    FThread.request_stop();
    FThread.join();
  }
  bool Running() const { return FThread.joinable(); }
  bool OnThisThread() const { return FThread.get_id() == std::this_thread::get_id(); }

 private:
  std::jthread FThread;
};
