// zarvo.cfg, the settings beyond config.cfg, as both programs read it: the one record, the names of its sections
// and keys with their ranges and defaults, and what the file held that was not taken.
#pragma once

#include "common/controls_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

inline constexpr std::string_view ExtraSettingsFileName = "zarvo.cfg";

// The sections that later parts of the game read; nothing acts on them yet.
// [Sound] Volume, 0..100: 0 is silence without a device, 100 the sounds as they were made.
inline constexpr int32_t DefaultVolume = 80;
inline constexpr int32_t DefaultKeepReplays = 20;  // [Replays] Keep, 0..1000; 0 keeps none
inline constexpr int32_t MostKeptReplays = 1000;
inline constexpr int32_t DefaultInputDelay = 1;    // [Net] InputDelay, 0..10 ticks
inline constexpr int32_t DefaultMaxRollback = 12;  // [Net] MaxRollback, 4..30 ticks
inline constexpr bool DefaultRollback = true;      // [Net] Rollback, 0 or 1

struct ExtraSettings {
    // Scan codes of the game's numbering, by binding index; the file names the keys.
    BindingScans Keys = DefaultBindingScans;
    // The player whose ball the first pad plugged in steers: 1 or 2.
    int32_t FirstPadPlays = DefaultFirstPadPlays;
    bool Rumble = DefaultRumble;
    bool Windowed = DefaultWindowed;
    // 0: as fast as the display refreshes; else a cap in LowestFrameRateCap..HighestFrameRateCap.
    int32_t MaxFrameRate = DefaultMaxFrameRate;
    int32_t Volume = DefaultVolume;
    int32_t KeepReplays = DefaultKeepReplays;
    int32_t InputDelay = DefaultInputDelay;
    int32_t MaxRollback = DefaultMaxRollback;
    bool Rollback = DefaultRollback;

    bool operator==(const ExtraSettings&) const = default;
};

// One whole-number key: where it stands, what it may hold and where the record keeps it.
struct NumberSetting {
    std::string_view Section;
    std::string_view Key;
    int32_t Lowest;
    int32_t Highest;
    // 0 is allowed beside the range (the frame-rate cap's "no cap").
    bool AlsoZero = false;
    // Read into an int32_t or a bool field of the record.
    int32_t ExtraSettings::*Number = nullptr;
    bool ExtraSettings::*Switch = nullptr;
};

// Every key beside the bindings of [Keys], in the order a new file lists them.
std::span<const NumberSetting> NumberSettings();

// What one read gives: the record, with the default wherever the file had nothing usable, and why.
struct ExtraSettingsRead {
    ExtraSettings Settings;
    // Bindings that named a key the game keeps for itself or another binding holds, in binding order: their
    // defaults stand in the record.
    std::vector<std::size_t> Refused;
    // A binding whose text names no key of the table, as written (CutForMessage); empty for the others.
    std::array<std::string, BindingCount> UnknownKeyNames;
    // One line each for what was not taken, without a program's prefix: "line 3: ...". Lines that were ignored
    // whole come at most MostIgnoredLines times, then "… and N more".
    std::vector<std::string> Notes;
};

inline constexpr std::size_t MostIgnoredLines = 5;

// The rules of a line, for any bytes:
//   [Name]              a section header (first byte "[", last "]"); unknown sections are ignored whole
//   Name = value        a key line: the name from the first byte, blanks or tabs optional around "=", the value
//                       without blanks and tabs at its ends; an unknown key is ignored, and so is a repeat
//   empty or blank      passed over
// Anything else, a key line before the first header, a line with a control byte (a NUL: not text), and a first
// line that begins with a byte-order mark are ignored with a note. Lines end at CR, LF or CR LF.
ExtraSettingsRead ReadExtraSettings(std::string_view content);

// The same from a file: a file that is not there gives the defaults silently; one that is not a regular file or
// cannot be read gives the defaults and one note. Reads in blocks, so a huge file never lies whole in memory.
ExtraSettingsRead ReadExtraSettingsFile(const std::filesystem::path& file);

// A text as messages quote it: in double quotes, tabs, control and stray bytes as \xNN, cut after 60 characters
// with "…".
std::string QuotedForMessage(std::string_view text);
// The same cut, without quotes or escapes, for a dialog that shows the text.
std::string CutForMessage(std::string_view text);
inline constexpr std::size_t MostQuotedCharacters = 60;

// One key of the file as a save writes it.
struct ExtraSettingEntry {
    std::string Section;
    std::string Key;
    std::string Value;
};

// What the settings tool's controls dialog writes: the bindings (a scan code the key table does not know has no
// name and is left out), the pads, the window, the frame-rate cap and the volume. The sections the dialog shows
// nothing of are left as the file has them.
std::vector<ExtraSettingEntry> ControlsEntries(const ExtraSettings& settings);

}  // namespace zarvo
