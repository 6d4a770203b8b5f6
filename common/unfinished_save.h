// Saves that must never leave a settings file half old, half new, and what a program does at its start about
// a save that was cut off. Both programs use it: the tool writes, either one cleans up and restores.
#pragma once

#include "common/install_paths.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace zarvo {

// ".config.cfg.zarvo-tmp-" for config.cfg: every temporary file of a save of it starts with this.
std::string SaveTempPrefix(const std::filesystem::path& file);

// Creates a temporary file below folder whose name starts with prefix and locks it for as long as the
// descriptor stays open: the lock tells a save in progress from one that was killed. Returns the descriptor
// (the caller closes it, after any rename) or -1 with errno set; path receives the file's name.
int MakeLockedTemp(const std::filesystem::path& folder, std::string_view prefix, std::string& path);

// Removes the temporary files in folder that start with prefix and that no living save holds.
void RemoveAbandonedTemps(const std::filesystem::path& folder, std::string_view prefix);

// Where the old content of file is kept while it is written in place: beside it, or in the state folder
// when its own folder takes no new file.
std::filesystem::path CopyBeside(const std::filesystem::path& file);
std::filesystem::path CopyInStateFolder(const std::filesystem::path& file, const std::filesystem::path& stateFolder);

// Overwrites file (already open as fd, read as before) with after, for the cases a replace cannot serve. A
// synced copy of before is kept beside the file or in stateFolder until after is synced, so a write cut off
// at any point is undone by RestoreUnfinishedSave. Without a place for the copy nothing is written and the
// reason is returned; a failure seen on the way writes before back.
std::error_code WriteInPlaceKeepingCopy(int fd, const std::filesystem::path& file, std::string_view before,
                                        std::string_view after, const std::filesystem::path& stateFolder);

// For one settings file at a program's start: removes the temporary files of killed saves and, where a copy
// shows that a write in place did not finish, writes the old content back. Returns lines for standard error
// ("PATH: ..."), none when there was nothing to say.
std::vector<std::string> RestoreUnfinishedSave(const std::filesystem::path& file,
                                               const std::filesystem::path& stateFolder);

// The same for both settings files of this copy of the programs, config.cfg and zarvo.cfg.
std::vector<std::string> RestoreUnfinishedSaves(const InstallPaths& paths);
// As above, each line written to report as "PROGRAM: settings: LINE".
void RestoreUnfinishedSaves(const InstallPaths& paths, std::ostream& report, std::string_view program);

}  // namespace zarvo
