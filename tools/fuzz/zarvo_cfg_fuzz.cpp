// Feeds arbitrary bytes to the reader of zarvo.cfg: it must never crash or hang, must settle on eight different
// keys the game does not keep for itself and on values in their ranges, and must say what it left out in few,
// short lines. Read from a file (in blocks) it must read what it reads from memory. Then the settings tool saves
// what it read, and the reader finds exactly that again.
#include "common/controls_rules.h"
#include "common/zarvo_cfg.h"
#include "config/controls_values.h"
#include "config/profile_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

const std::filesystem::path& File() {
    static const std::filesystem::path file = [] {
        auto folder = std::filesystem::temp_directory_path() / ("zarvo-cfg-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        return folder / "zarvo.cfg";
    }();
    return file;
}

void Require(bool holds) {
    if (!holds) std::abort();
}

void Write(std::string_view content) {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void RequireSane(const zarvo::ExtraSettingsRead& read) {
    const zarvo::BindingScans& keys = read.Settings.Keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Require(!zarvo::ReservedKey(keys[i]));
        for (std::size_t j = i + 1; j < keys.size(); ++j) Require(keys[i] != keys[j]);
    }
    for (const zarvo::NumberSetting& s : zarvo::NumberSettings()) {
        const int32_t n = s.Number ? read.Settings.*s.Number : (read.Settings.*s.Switch ? 1 : 0);
        Require((n >= s.Lowest && n <= s.Highest) || (s.AlsoZero && n == 0));
    }
    // The ignored lines and their count, then at most one line per key and one per refusal.
    const std::size_t keyCount = zarvo::BindingCount + zarvo::NumberSettings().size();
    Require(read.Notes.size() <= zarvo::MostIgnoredLines + 1 + keyCount + zarvo::BindingCount);
    for (const std::string& note : read.Notes) Require(note.size() <= 600);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const zarvo::ExtraSettingsRead read = zarvo::ReadExtraSettings(text);
    RequireSane(read);
    Write(text);
    const zarvo::ExtraSettingsRead fromFile = zarvo::ReadExtraSettingsFile(File());
    Require(fromFile.Settings == read.Settings && fromFile.Notes == read.Notes && fromFile.Refused == read.Refused);

    // The tool's own values never hold a line end or NUL, so they can always be written.
    const std::vector<zarvo::config::ProfileEntry> entries = zarvo::config::ControlsProfileEntries(read.Settings);
    Require(!zarvo::config::ApplyProfileStrings(text, entries));
    const zarvo::ExtraSettingsRead again = zarvo::ReadExtraSettings(text);
    RequireSane(again);
    zarvo::ExtraSettings shown = read.Settings;
    // A save writes only what the controls dialog shows; the other sections stay as the file had them.
    shown.Volume = again.Settings.Volume;
    shown.KeepReplays = again.Settings.KeepReplays;
    shown.InputDelay = again.Settings.InputDelay;
    shown.MaxRollback = again.Settings.MaxRollback;
    shown.Rollback = again.Settings.Rollback;
    Require(again.Settings == shown);
    return 0;
}
