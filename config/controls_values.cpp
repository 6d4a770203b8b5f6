// zarvo.cfg as the game reads it: the eight key bindings, the pads, the window and the frame-rate cap.
#include "controls_values.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/key_names.h"
#include "common/settings_text.h"

namespace zarvo::config {
namespace {

// The game trims blanks and tabs; the tool's reader has already dropped the blanks around the value.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::string> ReadValue(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key) {
    // A marker no line can hold tells a missing key from a present one.
    constexpr std::string_view kMissing("\n");
    std::array<char, 128> buffer{};
    const std::size_t count = ReadProfileString(section, key, kMissing, std::span(buffer.data(), 127), file);
    const std::string_view value(buffer.data(), count);
    if (value == kMissing) return std::nullopt;
    return std::string(Trimmed(value));
}

int32_t ReadNumber(const std::filesystem::path& file, std::string_view section, std::string_view key, int32_t fallback,
                   bool (*allowed)(int32_t)) {
    const std::optional<std::string> text = ReadValue(file, section, key);
    if (!text) return fallback;
    // Blanks and tabs are already gone, as the game trims them before it reads the number.
    const settings_text::WholeNumberRead n = settings_text::WholeNumber(*text);
    return n.Fault == settings_text::WholeNumberFault::None && allowed(n.Value) ? n.Value : fallback;
}

}  // namespace

ControlsLoad ReadControls(const std::filesystem::path& file) {
    ControlsLoad load;
    ControlsSettings& s = load.settings;
    for (std::size_t i = 0; i < BindingCount; ++i) {
        if (const std::optional<std::string> name = ReadValue(file, "Keys", BindingSettingNames[i])) {
            if (const KeyName* key = KeyByName(*name)) s.keys[i] = key->Scan;
        }
    }
    load.refused = RefuseBindings(s.keys);
    s.firstPadPlays = ReadNumber(file, "Pads", "FirstPadPlays", s.firstPadPlays, AllowedFirstPadPlays);
    s.rumble = ReadNumber(file, "Pads", "Rumble", s.rumble ? 1 : 0, AllowedSwitch) == 1;
    s.windowed = ReadNumber(file, "Display", "Windowed", s.windowed ? 1 : 0, AllowedSwitch) == 1;
    s.maxFrameRate = ReadNumber(file, "Display", "MaxFrameRate", s.maxFrameRate, AllowedFrameRate);
    s.volume = ReadNumber(file, "Sound", "Volume", s.volume, AllowedVolume);
    return load;
}

// No comments: the game's reader has none, so "; ..." would become part of a value or spoil a header.
std::vector<ProfileEntry> ControlsEntries(const ControlsSettings& settings) {
    std::vector<ProfileEntry> entries;
    for (std::size_t i = 0; i < BindingCount; ++i) {
        if (const KeyName* key = KeyByScan(settings.keys[i])) {
            entries.push_back({"Keys", std::string(BindingSettingNames[i]), std::string(key->SdlName)});
        }
    }
    entries.push_back({"Pads", "FirstPadPlays", std::to_string(settings.firstPadPlays)});
    entries.push_back({"Pads", "Rumble", settings.rumble ? "1" : "0"});
    entries.push_back({"Display", "Windowed", settings.windowed ? "1" : "0"});
    entries.push_back({"Display", "MaxFrameRate", std::to_string(settings.maxFrameRate)});
    entries.push_back({"Sound", "Volume", std::to_string(settings.volume)});
    return entries;
}

}  // namespace zarvo::config
