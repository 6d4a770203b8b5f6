// zarvo.cfg as the game reads it: the eight key bindings, the pads, the window and the frame-rate cap.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile_file.h"

namespace zarvo::config {

inline constexpr std::string_view kControlsFileName = "zarvo.cfg";
inline constexpr std::size_t kBindingCount = 8;

// The settings' names, player 1 left, right, up, down, then player 2; and the keys the game uses unbound.
inline constexpr std::array<std::string_view, kBindingCount> kBindingNames = {
    "Player1Left", "Player1Right", "Player1Up", "Player1Down",
    "Player2Left", "Player2Right", "Player2Up", "Player2Down"};
inline constexpr std::array<std::string_view, kBindingCount> kDefaultKeys = {"Left", "Right", "Up", "Down",
                                                                             "A",    "D",     "W",  "S"};

struct ControlsSettings {
    // SDL scancode names, spelled as the shared key table spells them.
    std::array<std::string, kBindingCount> keys{};
    int32_t firstPadPlays = 2;
    bool rumble = true;
    bool windowed = false;
    int32_t maxFrameRate = 0;

    ControlsSettings();
    bool operator==(const ControlsSettings&) const = default;
};

struct ControlsLoad {
    ControlsSettings settings;
    // Bindings of the file that the game refuses and replaces by their defaults, by index.
    std::vector<std::size_t> refused;
};

// Reads the file with the game's rules: a missing file, key or unreadable value is the default, an
// unknown key name too; reserved and twice bound keys are refused as the game refuses them.
ControlsLoad ReadControls(const std::filesystem::path& file);

// Escape, Tab, F11 and Return: keys the game keeps for itself. Keypad Enter is free.
bool ReservedKeyName(std::string_view sdlName);

// The game's refusal: reserved keys first, then of two bindings on one key the one that is not its
// default gives way (of two changed ones the later), until all eight differ. Returns the refused indices.
std::vector<std::size_t> RefuseBindings(std::array<std::string, kBindingCount>& keys);

// Whether a frame-rate cap is one the game takes: 0 or 30..1000.
bool AllowedFrameRate(int32_t rate);

// Every key of the file, in its sections, as one save writes them.
std::vector<ProfileEntry> ControlsEntries(const ControlsSettings& settings);

}  // namespace zarvo::config
