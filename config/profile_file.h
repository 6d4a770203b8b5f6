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

// Whether a text can be stored as a section, key or value: a line break or a NUL would inject lines.
bool FitsOnOneLine(std::string_view text);

// Stores every entry, in order, in one replace of the file, creating the file, a section or a key where
// missing. On failure the file is left as it was and the reason is returned (EINVAL when an entry does
// not fit on one line). A symbolic link is written through to its target; owner, group and mode stay.
// A file with other hard links, an owner or group a new file could not get, or a folder that takes no
// new file is written in place instead. A file without any write bit is refused even for root.
// Temporary files start with TempPrefix(file); those older than a minute are removed at each save.
std::error_code WriteProfileStrings(std::span<const ProfileEntry> entries, const std::filesystem::path& file);

// Stores every entry into content as WriteProfileStrings stores them into a file. When an entry does not
// fit on one line, returns EINVAL and leaves content as it was.
std::error_code ApplyProfileStrings(std::string& content, std::span<const ProfileEntry> entries);

// Stores value as the key's value in section. Returns nonzero on success.
int32_t WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                           const std::filesystem::path& file);

// ".config.cfg.zarvo-tmp-" for config.cfg: temporary files of an unfinished save start with this.
std::string TempPrefix(const std::filesystem::path& file);

}  // namespace zarvo::config
