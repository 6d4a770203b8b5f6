// zarvo.cfg: the settings beyond config.cfg (keys, pads, window, frame-rate cap, sound), read with the game's reader.
#pragma once

#include "key_bindings.h"

#include "common/controls_rules.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvo {

inline constexpr std::string_view ExtraSettingsFileName = "zarvo.cfg";

struct ExtraSettings {
    KeyBindings Keys;
    // The player whose ball the first pad plugged in steers: 1 or 2.
    int32_t FirstPadPlays = DefaultFirstPadPlays;
    bool Rumble = DefaultRumble;
    bool Windowed = DefaultWindowed;
    // 0: as fast as the display's refresh; else 30..1000 frames per second at most.
    int32_t MaxFrameRate = DefaultMaxFrameRate;
    int32_t Volume = DefaultVolume;

    bool operator==(const ExtraSettings&) const = default;
};

struct ExtraSettingsLoad {
    ExtraSettings Settings;
    // Lines for standard error, "zarvo: zarvo.cfg: ...": a file or a value that could not be read.
    std::vector<std::string> Errors;
    // Lines for the start-up log: "Keys: Player1Left refused, default kept".
    std::vector<std::string> LogLines;
};

// Never raises: a missing file or key is the default; a file that cannot be read gives every default and one
// error line; a value that cannot be read gives its default and one error line; a binding to a key the game
// keeps for itself, or to a key another binding holds, is refused with a log line.
ExtraSettingsLoad LoadExtraSettings(const std::filesystem::path& file);

}  // namespace zarvo
