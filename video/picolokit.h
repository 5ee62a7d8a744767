#pragma once
// What the frame-grabber bindings share: entry points looked up by their
// decorated Windows names, and a frame converter to the 24-bit frames that
// TBmpVideo::DeliverFrame takes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/dllmodule.h"

// The undecorated form of a stdcall export name: "_PicoloStart@4" ->
// "PicoloStart". ELF symbol names cannot carry the "@4" (it is the version
// separator), so a kit built for Linux exports the plain name.
std::string UndecoratedKitName(const std::string& name);

// A kit binding whose Resolve fails unless every entry point it binds was
// found, so no call is ever made through a null entry.
class TKitModule : public TDLLModule {
 public:
  using TDLLModule::TDLLModule;
  // The names that were not found by the last Resolve.
  const std::vector<std::string>& MissingEntries() const { return FMissing; }
  // Loaded and every entry point found.
  bool IsUsable() const { return IsLoaded() && FResolved; }
  bool Open() override;

 protected:
  // The decorated name first, then the undecorated one.
  template <class F>
  void BindKit(F& entry, const char* name) {
    FARPROC p = Proc(name);
    if (!p) p = Proc(UndecoratedKitName(name).c_str());
    entry = reinterpret_cast<F>(p);
    if (!p) FMissing.emplace_back(name);
  }
  std::vector<std::string> FMissing;
  bool FResolved = false;
};

// Converts a kit frame (1, 3 or 4 bytes per pixel, rows 'pitch' bytes apart,
// top-down, 4-byte pixels blue-green-red-x) to top-down BGR. Empty when the
// source does not hold width x height pixels.
std::vector<std::uint8_t> KitFrameToBgr(const void* bits, std::size_t bytes, int width, int height,
                                        int bytesPerPixel, int pitch);

// Whether a kit library can be loaded, asked quietly (no box): a card kind
// whose kit is missing is not offered as working.
bool KitLibraryPresent(const std::string& fileName);
