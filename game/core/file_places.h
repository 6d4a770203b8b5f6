// Where the game reads its settings and sprite sheets and writes Debug.txt, portable or installed.
#pragma once

#include "platform.h"
#include "settings.h"

#include <filesystem>
#include <string_view>

namespace zarvo {

// ReadSetting on the settings file of this copy; an installed copy without any home raises as for a
// missing settings folder.
SettingValue ReadGameSetting(const Platform& platform, std::string_view section, std::string_view key);

// A data file named below the program folder ("\kestrum\graph\balls.bmp"), found in this copy's data folder.
std::filesystem::path DataFile(const Platform& platform, std::string_view relativeName);

// The folder Debug.txt is appended in; an installed copy creates its state folder first (mode 0700) and
// raises a file access error when it cannot.
std::filesystem::path LogFolder(const Platform& platform);

}  // namespace zarvo
