#pragma once
// The per-user folder of the program's settings and reports: the folder set
// by SetSettingsFolder when one is, else $XDG_CONFIG_HOME/Meskora, else
// $HOME/.config/Meskora. Files the program writes for the user (fit
// reports and the like) go here, never beside the program.
#include <string>

// The folder, created when missing; empty when it cannot be made.
std::string SettingsFolder();
// A folder of the caller's (tests, a command line); empty restores the default.
void SetSettingsFolder(const std::string& folder);
