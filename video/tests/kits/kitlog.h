#pragma once
// The test's side of a fake kit: the same library the binding loads (one copy
// per process), its call log and its settings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/dll.h"

class TFakeKit {
 public:
  // The folder the fake kits are built in.
  static std::string Folder() { return std::string(MESKORA_BINARY_DIR) + "/video/kits"; }
  // Puts the kits' folder on the search path while it lives.
  explicit TFakeKit(const std::string& file) {
    SetLibrarySearchPath({Folder()});
    FModule = LoadLibrary(file);
    if (!FModule) return;
    Bind(FLog, "FakeKitLog");
    Bind(FClear, "FakeKitClearLog");
    Bind(FSet, "FakeKitSet");
    Bind(FReset, "FakeKitResetSettings");
    FReset();
    FClear();
  }
  ~TFakeKit() {
    if (FModule) FreeLibrary(FModule);
    SetLibrarySearchPath({});
  }
  TFakeKit(const TFakeKit&) = delete;
  TFakeKit& operator=(const TFakeKit&) = delete;

  bool Loaded() const { return FModule && FLog && FClear && FSet && FReset; }
  // The calls since the last Take, one a line; clears the log.
  std::vector<std::string> Take() {
    std::vector<std::string> lines;
    std::istringstream in(FLog());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    FClear();
    return lines;
  }
  void Set(const char* key, int value) { FSet(key, value); }
  template <class F>
  F Entry(const char* name) const {
    return reinterpret_cast<F>(GetProcAddress(FModule, name));
  }

 private:
  template <class F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(GetProcAddress(FModule, name));
  }
  HMODULE FModule = nullptr;
  const char* (*FLog)() = nullptr;
  void (*FClear)() = nullptr;
  void (*FSet)(const char*, int) = nullptr;
  void (*FReset)() = nullptr;
};

using TCalls = std::vector<std::string>;

// Repeats each call n times in an expected sequence.
inline TCalls Times(int n, const std::string& call) { return TCalls(std::size_t(n), call); }
inline TCalls Join(std::initializer_list<TCalls> parts) {
  TCalls all;
  for (const TCalls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

#include <mutex>

#include <QImage>

#include "video/videodev.h"

// The panel stand-in: the last picture shown and how many were.
class TKitScreen : public TVideoScreen {
 public:
  void ShowPicture(const QImage& picture, bool) override {
    std::lock_guard lock(FLock);
    FPicture = picture.copy();
    ++FShown;
  }
  void ResizeScreen(int w, int h) override {
    std::lock_guard lock(FLock);
    FSize = {w, h};
  }
  TSize ScreenSize() const override {
    std::lock_guard lock(FLock);
    return FSize;
  }
  QImage Last() {
    std::lock_guard lock(FLock);
    return FPicture;
  }
  int Shown() {
    std::lock_guard lock(FLock);
    return FShown;
  }

 private:
  mutable std::mutex FLock;
  QImage FPicture;
  int FShown = 0;
  TSize FSize{0, 0};
};
