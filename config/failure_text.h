// What the dialogs tell the user about a failed read or write of a file.
#pragma once

#include <string>
#include <system_error>

namespace zarvo::config {

// The reason in Russian (UTF-8) for the common failures (no right, no such file, a folder, a full disk, a
// read-only file system, not supported), whatever the locale; any other as the system words it.
std::string FailureReason(const std::error_code& failure);

}  // namespace zarvo::config
