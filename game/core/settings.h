// The game's reader of kestrum/config.cfg, the three conversions of its values, and the match settings.
#pragma once

#include "common/settings_text.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

class GameError;

// No value (key not found) is distinct from the empty text.
using SettingValue = std::optional<std::string>;

inline constexpr std::string_view ConfigFile = "\\kestrum\\config.cfg";

// A name below the program folder written with either separator, as the data files are named.
std::filesystem::path BelowFolder(const std::filesystem::path& programFolder, std::string_view relativeName);

// One read of a settings file for several keys: what Find gives for each is what ReadSetting would have
// given at the moment of the read. Only for reads that nothing can come between; any other read reads the
// file anew, as the settings tool may change it meanwhile.
class SettingsFile {
public:
    // Reads the file until every key has its line. Raises for a missing file or folder and for a file
    // that cannot be read.
    static SettingsFile Read(const std::filesystem::path& programFolder, std::string_view relativeName,
                             std::vector<settings_text::SettingKey> keys);

    // The value of the first line of `section` that begins with `key`: the line without the key and the two
    // separator characters after it. Raises for an empty file and a line exactly one character longer
    // than the key. Only for a key that Read was given.
    SettingValue Find(std::string_view section, std::string_view key) const;

private:
    SettingsFile(settings_text::KeySearch search, bool empty) : m_search(std::move(search)), m_empty(empty) {}
    settings_text::KeySearch m_search;
    bool m_empty;
};

// The keys of the start-up log line and of the start-up numbers, which start-up reads in one read.
std::vector<settings_text::SettingKey> StartupSettingKeys();

// SettingsFile::Read and Find in one: each call reads the file from its first line.
SettingValue ReadSetting(const std::filesystem::path& programFolder, std::string_view relativeName,
                         std::string_view section, std::string_view key);

// "zarvo: settings: PATH: REASON" for an error that names a settings file ("zarvo: settings: REASON" without one).
std::string SettingsFileErrorLine(const GameError& e);

// The leading decimal number, rounded half to even into 32 bits (Overflow beyond); no number gives 0.
int32_t StartupNumber(const SettingValue& value);
// The leading decimal number as a real, before any rounding (what the settings tool's slider reads too).
using settings_text::LeadingNumber;
// A whole decimal number with blanks around it allowed; no value gives 0; anything else is a Type mismatch.
int32_t DisplayInteger(const SettingValue& value);
// What the player is told of a value DisplayInteger refuses (`dispX = "abc" is not a number`), the value cut
// to 60 characters and its control characters shown as '?'; nothing for a value it takes.
std::optional<std::string> DisplayValueFault(std::string_view key, const SettingValue& value);
// Upper-cased and trimmed, the text is "FALSE": the system pointer is to be hidden.
bool PointerTest(const SettingValue& value);

// Without the blanks at both ends.
inline std::string TrimBlanks(std::string_view text) { return std::string(settings_text::TrimBlanks(text)); }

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
