// The game's reader of kestrum/config.cfg, the three conversions of its values, and the match settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// No value (key not found) is distinct from the empty text.
using SettingValue = std::optional<std::string>;

inline constexpr std::string_view ConfigFile = "\\kestrum\\config.cfg";

// A name below the program folder written with either separator, as the data files are named.
std::filesystem::path BelowFolder(const std::filesystem::path& programFolder, std::string_view relativeName);

// The value of the first line of `section` that begins with `key`: the line without the key and the two
// separator characters after it. Raises for a missing file or folder, an empty file, and a line exactly
// one character longer than the key.
SettingValue ReadSetting(const std::filesystem::path& programFolder, std::string_view relativeName,
                         std::string_view section, std::string_view key);

// The leading decimal number, rounded half to even into 32 bits (Overflow beyond); no number gives 0.
int32_t StartupNumber(const SettingValue& value);
// The leading decimal number as a real, before any rounding (what the settings tool's slider reads too).
double LeadingNumber(std::string_view text);
// A whole decimal number with blanks around it allowed; no value gives 0; anything else is a Type mismatch.
int32_t DisplayInteger(const SettingValue& value);
// Upper-cased and trimmed, the text is "FALSE": the system pointer is to be hidden.
bool PointerTest(const SettingValue& value);

std::string TrimBlanks(std::string_view text);

struct MatchSettings {
    int32_t Bouncing = 0;
    int32_t TimeLimit = 0;
    int32_t FragLimit = 0;
    int32_t SpeedLimit = 0;
};

// The replacements made when the settings are loaded: Bouncing above 1 is 1, FragLimit 0 is no limit
// (-1), SpeedLimit below 1 is 100.
MatchSettings ApplyReplacements(MatchSettings raw);
// The same replacements one setting at a time, for a loader that stores each value as it reads it.
int32_t BouncingAsUsed(int32_t raw);
int32_t FragLimitAsUsed(int32_t raw);
int32_t SpeedLimitAsUsed(int32_t raw);

}  // namespace zarvo
