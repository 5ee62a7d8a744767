/*
 * Loads a kit and binds its entries through the subclass's Resolve, and turns the kit's raw frames
 * into packed BGR. KitFrameToBgr keeps no state, so it can run on the kit's thread.
 */
#include "video/picolokit.h"

#include <cstring>

std::string UndecoratedKitName(const std::string& name) {
  std::string plain = name;
  if (!plain.empty() && plain[0] == '_') plain.erase(0, 1);
  const std::size_t at = plain.rfind('@');
  if (at != std::string::npos) plain.erase(at);
  return plain;
}

// A library that is already loaded is not bound again; the last result of Resolve is returned.
bool TKitModule::Open() {
  if (IsLoaded()) return FResolved;
  if (!Load()) return false;
  FMissing.clear();
  FResolved = Resolve();
  return FResolved;
}

std::vector<std::uint8_t> KitFrameToBgr(const void* bits, std::size_t bytes, int width, int height,
                                        int bytesPerPixel, int pitch) {
  std::vector<std::uint8_t> out;
  if (!bits || width <= 0 || height <= 0 || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4))
    return out;
  const std::size_t row = std::size_t(width) * std::size_t(bytesPerPixel);
  if (pitch < 0 || std::size_t(pitch) < row) return out;
  // The last row needs no padding: 4 x 2 pixels at 3 bytes with a pitch of 16 need 16 + 12 = 28
  // bytes.
  if (std::size_t(pitch) * std::size_t(height - 1) + row > bytes) return out;
  out.resize(std::size_t(width) * std::size_t(height) * 3);
  const auto* src = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = src + std::size_t(pitch) * std::size_t(y);
    std::uint8_t* d = &out[std::size_t(y) * std::size_t(width) * 3];
    if (bytesPerPixel == 3) {
      std::memcpy(d, s, row);
    } else if (bytesPerPixel == 4) {
      for (int x = 0; x < width; ++x, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    } else {
      // A gray value is repeated in all three channels.
      for (int x = 0; x < width; ++x, ++s, d += 3) d[0] = d[1] = d[2] = *s;
    }
  }
  return out;
}

bool KitLibraryPresent(const std::string& fileName) {
  HMODULE module = LoadLibrary(fileName);
  if (!module) return false;
  FreeLibrary(module);
  return true;
}
