// Reader and writer of the settings file's sections and keys, finding every key on the line the game reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace zarvo::config {

// The whole content of a settings file, read in one allocation of its size. Anything but a regular file (a
// FIFO, a device, a folder) is refused unopened (ENOTSUP, EISDIR); content is empty on any failure.
std::error_code ReadProfileFile(const std::filesystem::path& file, std::string& content);

// The value of the key's line in content, as ReadProfileString finds it, or fallback.
std::string_view FindProfileValue(std::string_view content, std::string_view section, std::string_view key,
                                  std::string_view fallback);

// Places the key's value, or fallback when the file, the section or the key is missing, into buffer:
// at most buffer.size() - 1 bytes followed by a NUL. Returns the number of bytes placed before the NUL.
// Anything but a regular file (a FIFO, a device, a folder) counts as missing and is never opened.
std::size_t ReadProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                              std::span<char> buffer, const std::filesystem::path& file);

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Whether a text can be stored as a value: a line break would inject lines.
bool FitsOnOneLine(std::string_view text);

// Stores every entry, in order, in one replace of the file, creating the file, a section or a key where
// missing. On failure the file is left as it was and the reason is returned (EINVAL when an entry does
// not fit on one line). A symbolic link is written through to its target; owner, group and mode stay.
// A file with other hard links, an owner or group a new file could not get, or a folder that takes no
// new file is written in place instead, its old content kept beside it or, where its folder takes no new
// file, in stateFolder until the write is synced (without either place such a save is refused). A file
// without any write bit is refused even for root. Before reading, a save cut off earlier is undone and the
// temporary files of killed saves (starting with TempPrefix(file)) are removed.
std::error_code WriteProfileStrings(std::span<const ProfileEntry> entries, const std::filesystem::path& file,
                                    const std::filesystem::path& stateFolder = {});

// Stores every entry into content as WriteProfileStrings stores them into a file, in one pass: a rewritten
// line keeps its own line end, and new lines take the file's (CR LF in a file without any). When an entry
// does not fit on one line, returns EINVAL and leaves content as it was.
std::error_code ApplyProfileStrings(std::string& content, std::span<const ProfileEntry> entries);

// Stores value as the key's value in section. Returns nonzero on success.
int32_t WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                           const std::filesystem::path& file);

// ".config.cfg.zarvo-tmp-" for config.cfg: temporary files of an unfinished save start with this.
std::string TempPrefix(const std::filesystem::path& file);

}  // namespace zarvo::config
