// A portable copy keeps every file in its program folder; an installed one splits data, settings and log.
#include "file_places.h"

#include "errors.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace zarvo {

// Installed copies give one full path, split here into the folder and name that SettingsFile::Read
// takes.
SettingsFile ReadGameSettings(const std::filesystem::path& programFolder, const Installed& installed,
                              std::vector<settings_text::SettingKey> keys) {
    if (!installed) return SettingsFile::Read(programFolder, ConfigFile, std::move(keys));
    const std::filesystem::path file = SettingsFileToRead(*installed);
    // The reason text matters: FailStartup writes its line to standard error only when FileReason
    // is not empty.
    if (file.empty()) throw GameError(Err::PathNotFound, "Path not found", "", "no home folder to keep them in");
    return SettingsFile::Read(file.parent_path(), file.filename().string(), std::move(keys));
}

// Opens the settings anew on each call; to take several values from one read, pass all their keys
// to ReadGameSettings.
SettingValue ReadGameSetting(const std::filesystem::path& programFolder, const Installed& installed,
                             std::string_view section, std::string_view key) {
    return ReadGameSettings(programFolder, installed, {{std::string(section), std::string(key)}}).Find(section, key);
}

std::filesystem::path DataFile(const std::filesystem::path& programFolder, const Installed& installed,
                               std::string_view relativeName) {
    if (!installed) return BelowFolder(programFolder, relativeName);
    // The names begin with the data folder's own name, kestrum.
    return BelowFolder(installed->dataFolder.parent_path(), relativeName);
}

std::filesystem::path LogFolder(const std::filesystem::path& programFolder, const Installed& installed) {
    if (!installed) return programFolder;
    const std::filesystem::path& folder = installed->logFolder;
    if (folder.empty()) throw GameError(Err::PathNotFound, "Path not found");
    std::filesystem::path partial;
    // mkdir makes one level at a time, so each parent is tried first, from the root down. EEXIST
    // counts as success, which lets later starts pass; mode 0700 applies only to folders created
    // here.
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw GameError(Err::FileAccess, "Path/File access error (" + std::string(std::strerror(errno)) + ")");
    }
    return folder;
}

}  // namespace zarvo
