// Reader and writer of the settings file's sections and keys, finding every key on the line the game reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <span>
#include <string_view>

namespace zarvo::config {

// Places the key's value, or fallback when the file, the section or the key is missing, into buffer:
// at most buffer.size() - 1 bytes followed by a NUL. Returns the number of bytes placed before the NUL.
std::size_t ReadProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                              std::span<char> buffer, const std::filesystem::path& file);

// Stores value as the key's value in section, creating the file, the section or the key where missing.
// Returns nonzero on success; on failure the file is left exactly as it was.
int32_t WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                           const std::filesystem::path& file);

// The content with value stored as the key's value, placed as WriteProfileString places it; none when a
// part is empty or would break a line.
std::optional<std::string> WithProfileString(std::string_view content, std::string_view section, std::string_view key,
                                             std::string_view value);

}  // namespace zarvo::config
