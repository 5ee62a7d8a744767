#pragma once
// A device at the other end of a pseudo-terminal pair: the code under test
// opens the slave through the port map, the test reads and writes the master.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/serial/comport.h"

class TPtyPeer {
 public:
  TPtyPeer() {
    char name[128];
    if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    FPath = name;
    struct termios t;
    ::tcgetattr(FSlave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(FSlave, TCSANOW, &t);
  }
  ~TPtyPeer() {
    CloseMaster();
    if (FSlave >= 0) ::close(FSlave);
  }
  TPtyPeer(const TPtyPeer&) = delete;
  TPtyPeer& operator=(const TPtyPeer&) = delete;

  const std::string& Path() const { return FPath; }
  // Maps COMn (index 0 = COM1) to this peer.
  void MapTo(int index) const { SetComPortDevice(index, FPath); }

  void Send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(FMaster, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("pty write");
      done += static_cast<std::size_t>(n);
    }
  }
  // 7-bit characters as a pseudo-terminal carries them: the parity bit in
  // bit 7 (even parity; a character in badAt gets the wrong one).
  static std::string Framed7E(const std::string& text, std::size_t badAt = std::string::npos) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]) & 0x7F;
      int ones = 0;
      for (int b = c; b; b >>= 1) ones += b & 1;
      bool parity = ones % 2 == 1;
      if (i == badAt) parity = !parity;
      out.push_back(static_cast<char>(c | (parity ? 0x80 : 0)));
    }
    return out;
  }
  // What the code under test sent, waiting up to ms for at least want bytes.
  std::string Receive(std::size_t want, int ms = 2000) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) break;
      pollfd pf{FMaster, POLLIN, 0};
      if (::poll(&pf, 1, std::min(left, 20)) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(FMaster, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  std::string Drain() const { return Receive(1u << 30, 50); }

  struct termios Line() const {
    struct termios t;
    ::tcgetattr(FSlave, &t);
    return t;
  }
  // The device goes away (unplugged).
  void CloseMaster() {
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
  }

 private:
  int FMaster = -1, FSlave = -1;
  std::string FPath;
};

// Runs the event loop until cond holds or ms have passed; returns cond.
inline bool PumpUntil(const std::function<bool()>& cond, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A device that answers requests by script, on its own thread, so that it
// answers while the code under test waits inside a send or a read.
class TResponder {
 public:
  TResponder(const TPtyPeer& peer, std::vector<std::pair<std::string, std::string>> script)
      : FPeer(peer), FScript(std::move(script)), FThread([this] { Run(); }) {}
  ~TResponder() {
    FStop = true;
    FThread.join();
  }
  std::string Heard() {
    std::lock_guard<std::mutex> lock(FLock);
    return FHeard;
  }

 private:
  void Run() {
    std::string pending;
    while (!FStop) {
      const std::string got = FPeer.Receive(1, 10);
      if (got.empty()) continue;
      {
        std::lock_guard<std::mutex> lock(FLock);
        FHeard += got;
      }
      pending += got;
      for (bool matched = true; matched;) {
        matched = false;
        for (const auto& [request, reply] : FScript) {
          const std::size_t at = pending.find(request);
          if (at == std::string::npos) continue;
          pending.erase(0, at + request.size());
          if (!reply.empty()) FPeer.Send(reply);
          matched = true;
          break;
        }
      }
    }
  }

  const TPtyPeer& FPeer;
  std::vector<std::pair<std::string, std::string>> FScript;
  std::mutex FLock;
  std::string FHeard;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// The longest time the event loop went without a turn, measured by a
// timer that wants to fire every 5 ms.
class TLoopGapMeter {
 public:
  TLoopGapMeter() {
    FClock.start();
    FLast = FClock.elapsed();
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      const qint64 now = FClock.elapsed();
      FWorst = std::max(FWorst, now - FLast);
      FLast = now;
    });
    FTimer.start();
  }
  qint64 WorstMs() const { return FWorst; }

 private:
  QTimer FTimer;
  QElapsedTimer FClock;
  qint64 FLast = 0, FWorst = 0;
};
