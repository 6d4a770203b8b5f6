// Where the game reads its settings and sprite sheets and writes Debug.txt, portable or installed.
#pragma once

#include "common/install_paths.h"
#include "platform.h"
#include "settings.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace zarvo {

// Every function takes the program folder and the installed copy's places; without the latter all
// files are in the program folder.
using Installed = std::optional<InstallPaths>;

// ReadSetting on the settings file of this copy; an installed copy without any home raises as for a
// missing settings folder.
SettingValue ReadGameSetting(const std::filesystem::path& programFolder, const Installed& installed,
                             std::string_view section, std::string_view key);

// A data file named below the program folder ("\kestrum\graph\balls.bmp"), found in this copy's data folder.
std::filesystem::path DataFile(const std::filesystem::path& programFolder, const Installed& installed,
                               std::string_view relativeName);

// The folder Debug.txt is appended in; an installed copy creates its state folder first (mode 0700) and
// raises a file access error when it cannot.
std::filesystem::path LogFolder(const std::filesystem::path& programFolder, const Installed& installed);

inline SettingValue ReadGameSetting(const Platform& p, std::string_view section, std::string_view key) {
    return ReadGameSetting(p.programFolder, p.installed, section, key);
}
inline std::filesystem::path DataFile(const Platform& p, std::string_view relativeName) {
    return DataFile(p.programFolder, p.installed, relativeName);
}
inline std::filesystem::path LogFolder(const Platform& p) { return LogFolder(p.programFolder, p.installed); }

}  // namespace zarvo
