// The first save of an installed copy: the user's settings file made from the shipped default.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace zarvo::config {

// One key to store, in the system's 8-bit character set.
struct KeyEdit {
  std::string section;
  std::string key;
  std::string value;
};

enum class FirstSaveResult {
  Created,   // the user's file now holds the shipped default with the edits
  Exists,    // the user's file was there already (perhaps made meanwhile): store the keys into it
  Failed,    // nothing was created
};

// Builds the new file in memory from `shipped` (every line, comments and keys the dialog never shows
// included) with the edits applied, and creates `file` from it in one step: its folders made with mode
// 0700, the file itself 0600. A file that appears meanwhile is never overwritten.
FirstSaveResult CreateFromShippedDefault(const std::filesystem::path& shipped, const std::filesystem::path& file,
                                         std::span<const KeyEdit> edits);

}  // namespace zarvo::config
