// zarvo.cfg as the game reads it: the eight key bindings, the pads, the window, the frame-rate cap and the
// sound's volume.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/controls_rules.h"
#include "profile_file.h"

namespace zarvo::config {

inline constexpr std::string_view kControlsFileName = "zarvo.cfg";

struct ControlsSettings {
    // Scan codes of the shared key table, by binding index; the file stores their names.
    BindingScans keys = DefaultBindingScans;
    int32_t firstPadPlays = DefaultFirstPadPlays;
    bool rumble = DefaultRumble;
    bool windowed = DefaultWindowed;
    int32_t maxFrameRate = DefaultMaxFrameRate;
    int32_t volume = DefaultVolume;

    bool operator==(const ControlsSettings&) const = default;
};

struct ControlsLoad {
    ControlsSettings settings;
    // Bindings of the file that the game refuses and replaces by their defaults, by index.
    std::vector<std::size_t> refused;
};

// Reads the file with the game's rules: a missing file, key or unreadable value is the default, an
// unknown key name too; reserved and twice bound keys are refused by the rules the game refuses them by.
ControlsLoad ReadControls(const std::filesystem::path& file);

// Every key of the file, in its sections, as one save writes them; a binding to a scan code the key table
// does not know has no name to write and is left out.
std::vector<ProfileEntry> ControlsEntries(const ControlsSettings& settings);

}  // namespace zarvo::config
