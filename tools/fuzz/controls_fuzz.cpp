// Feeds arbitrary bytes to both programs as zarvo.cfg: the game's reader and the settings tool's reader must
// never crash or hang, must settle on eight different keys the game does not keep for itself, and must agree
// on every value. Then the tool saves what it read, and the game reads the same settings back.
#include "common/controls_rules.h"
#include "config/controls_values.h"
#include "config/profile_file.h"
#include "core/extra_settings.h"

#include <algorithm>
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
        auto folder = std::filesystem::temp_directory_path() / ("zarvo-controls-fuzz-" + std::to_string(getpid()));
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

// The tool reads a value through a buffer of 127 characters, the game whole: on longer lines they may differ.
bool LinesFitTheToolsBuffer(std::string_view content) {
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = content.size();
        if (end - start > 120) return false;
        start = end + 1;
    }
    return true;
}

void RequireSane(const zarvo::BindingScans& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Require(!zarvo::ReservedKey(keys[i]));
        for (std::size_t j = i + 1; j < keys.size(); ++j) Require(keys[i] != keys[j]);
    }
}

void RequireSame(const zarvo::ExtraSettings& game, const zarvo::config::ControlsSettings& tool) {
    Require(game.Keys.Scan == tool.keys);
    Require(game.FirstPadPlays == tool.firstPadPlays);
    Require(game.Rumble == tool.rumble);
    Require(game.Windowed == tool.windowed);
    Require(game.MaxFrameRate == tool.maxFrameRate);
    Require(game.Volume == tool.volume);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Write(text);
    const zarvo::ExtraSettingsLoad game = zarvo::LoadExtraSettings(File());
    const zarvo::config::ControlsLoad tool = zarvo::config::ReadControls(File());
    RequireSane(game.Settings.Keys.Scan);
    RequireSane(tool.settings.keys);
    if (!LinesFitTheToolsBuffer(text)) return 0;
    RequireSame(game.Settings, tool.settings);

    // A value holding a line end or NUL cannot be written; the tool's own values never do.
    const std::vector<zarvo::config::ProfileEntry> entries = zarvo::config::ControlsEntries(tool.settings);
    Require(!zarvo::config::ApplyProfileStrings(text, entries));
    Write(text);
    const zarvo::ExtraSettingsLoad again = zarvo::LoadExtraSettings(File());
    if (LinesFitTheToolsBuffer(text)) RequireSame(again.Settings, tool.settings);
    return 0;
}
