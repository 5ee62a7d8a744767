/*
 * Takes the folder the caller set, or else one from the environment, and creates it on request, so
 * a folder deleted during the run is made again.
 */
#include "platform/ini/settingsfolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
std::string& Chosen() {
  static std::string folder;
  return folder;
}

std::string DefaultFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/Meskora";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/Meskora";
  return std::string();
}
}  // namespace

std::string SettingsFolder() {
  const std::string folder = Chosen().empty() ? DefaultFolder() : Chosen();
  if (folder.empty()) return folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Decides the result instead of ec, and also catches a plain file in the folder's place.
  if (!std::filesystem::is_directory(folder, ec)) return std::string();
  return folder;
}

void SetSettingsFolder(const std::string& folder) { Chosen() = folder; }
