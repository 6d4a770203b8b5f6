// zarvo.cfg as the game reads it: the eight key bindings, the pads, the window and the frame-rate cap.
#include "controls_values.h"

#include <algorithm>
#include <cstdint>

#include "common/key_names.h"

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

// A whole decimal number, one sign allowed, as the game reads whole numbers; blanks are already gone.
std::optional<int32_t> WholeNumber(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    int64_t magnitude = 0;
    for (const char c : text) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > (int64_t{1} << 31)) return std::nullopt;
    }
    const int64_t n = negative ? -magnitude : magnitude;
    if (n > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(n);
}

int32_t ReadNumber(const std::filesystem::path& file, std::string_view section, std::string_view key, int32_t fallback,
                   bool (*allowed)(int32_t)) {
    const std::optional<std::string> text = ReadValue(file, section, key);
    if (!text) return fallback;
    const std::optional<int32_t> n = WholeNumber(*text);
    return n && allowed(*n) ? *n : fallback;
}

bool OneOrTwo(int32_t n) { return n == 1 || n == 2; }
bool ZeroOrOne(int32_t n) { return n == 0 || n == 1; }

std::string CanonicalName(std::string_view name) {
    const KeyName* key = KeyByName(name);
    return key ? std::string(key->SdlName) : std::string();
}

}  // namespace

ControlsSettings::ControlsSettings() {
    for (std::size_t i = 0; i < kBindingCount; ++i) keys[i] = std::string(kDefaultKeys[i]);
}

bool ReservedKeyName(std::string_view sdlName) {
    const std::string name = CanonicalName(sdlName);
    return name == "Escape" || name == "Tab" || name == "F11" || name == "Return";
}

bool AllowedFrameRate(int32_t rate) { return rate == 0 || (rate >= 30 && rate <= 1000); }

std::vector<std::size_t> RefuseBindings(std::array<std::string, kBindingCount>& keys) {
    std::array<bool, kBindingCount> refused{};
    const auto refuse = [&](std::size_t i) {
        keys[i] = std::string(kDefaultKeys[i]);
        refused[i] = true;
    };
    for (std::size_t i = 0; i < kBindingCount; ++i) {
        if (ReservedKeyName(keys[i])) refuse(i);
    }
    // A refusal only ever restores a default, and no two defaults share a key, so this ends.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < kBindingCount && !again; ++i) {
            for (std::size_t j = i + 1; j < kBindingCount && !again; ++j) {
                if (CanonicalName(keys[i]) != CanonicalName(keys[j])) continue;
                refuse(CanonicalName(keys[j]) == kDefaultKeys[j] ? i : j);
                again = true;
            }
        }
    }
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < kBindingCount; ++i) {
        if (refused[i]) indices.push_back(i);
    }
    return indices;
}

ControlsLoad ReadControls(const std::filesystem::path& file) {
    ControlsLoad load;
    ControlsSettings& s = load.settings;
    for (std::size_t i = 0; i < kBindingCount; ++i) {
        if (const std::optional<std::string> name = ReadValue(file, "Keys", kBindingNames[i])) {
            if (const std::string known = CanonicalName(*name); !known.empty()) s.keys[i] = known;
        }
    }
    load.refused = RefuseBindings(s.keys);
    s.firstPadPlays = ReadNumber(file, "Pads", "FirstPadPlays", s.firstPadPlays, OneOrTwo);
    s.rumble = ReadNumber(file, "Pads", "Rumble", s.rumble ? 1 : 0, ZeroOrOne) == 1;
    s.windowed = ReadNumber(file, "Display", "Windowed", s.windowed ? 1 : 0, ZeroOrOne) == 1;
    s.maxFrameRate = ReadNumber(file, "Display", "MaxFrameRate", s.maxFrameRate, AllowedFrameRate);
    return load;
}

// No comments: the game's reader has none, so "; ..." would become part of a value or spoil a header.
std::vector<ProfileEntry> ControlsEntries(const ControlsSettings& settings) {
    std::vector<ProfileEntry> entries;
    for (std::size_t i = 0; i < kBindingCount; ++i) {
        entries.push_back({"Keys", std::string(kBindingNames[i]), settings.keys[i]});
    }
    entries.push_back({"Pads", "FirstPadPlays", std::to_string(settings.firstPadPlays)});
    entries.push_back({"Pads", "Rumble", settings.rumble ? "1" : "0"});
    entries.push_back({"Display", "Windowed", settings.windowed ? "1" : "0"});
    entries.push_back({"Display", "MaxFrameRate", std::to_string(settings.maxFrameRate)});
    return entries;
}

}  // namespace zarvo::config
