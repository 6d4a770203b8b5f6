// The first save of an installed copy: the user's settings file made from the shipped default.
#pragma once

#include <filesystem>
#include <span>
#include <system_error>

#include "profile_file.h"

namespace zarvo::config {

// Builds the new file in memory from `shipped` (every line, comments and keys the dialog never shows
// included) with the entries applied as WriteProfileStrings applies them, and creates `file` from it in one
// step: its folders made with mode 0700, the file itself 0600. A file that is there already, or appears
// meanwhile, is never overwritten: EEXIST says to store the entries into it instead. On any other failure
// the file is not created and the reason is returned.
std::error_code CreateFromShippedDefault(const std::filesystem::path& shipped, const std::filesystem::path& file,
                                         std::span<const ProfileEntry> entries);

}  // namespace zarvo::config
