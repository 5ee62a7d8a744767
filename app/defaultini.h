#pragma once
// Where the program's default settings file lives: beside the program (its
// path with ".INI"), or the user's folder when the program's folder cannot
// be written. The main window's desktop and the setup lock both use it.
#include <string>

std::string DefaultIniFileName();
// The same for a given program path: beside it when its folder can be
// written, else in userFolder, which then gets a copy of the sample data
// found beside the program (the first time only; the user's files stay).
std::string DefaultIniFileIn(const std::string& programPath, const std::string& userFolder,
                             bool programFolderWritable);
