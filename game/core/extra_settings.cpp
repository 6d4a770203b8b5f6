// Reading zarvo.cfg. Nothing here may stop the game: every fault falls back to today's behaviour and says so.
#include "extra_settings.h"

#include "errors.h"
#include "settings.h"

#include "common/controls_rules.h"
#include "common/key_names.h"

#include <optional>
#include <system_error>

namespace zarvo {

namespace {

// Strips only spaces and tabs, so any other control character stays part of the value. A text of
// nothing but blanks leaves both ends equal and gives an empty string.
std::string Trimmed(std::string_view text) {
    size_t from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
    return std::string(text.substr(from, to - from));
}

// A fault of the file itself: nothing of it is used.
struct FileFault {
    std::string description;
};

// Looks up one key at a time and sorts failures in two: a bad value adds an error line and leaves
// the default, while a fault of the file leaves as FileFault and ends the whole read. It keeps a
// reference to the caller's error list, which must outlive it.
class Reader {
public:
    Reader(const std::filesystem::path& file, std::vector<std::string>& errors)
        : m_folder(file.parent_path()), m_name(file.filename().string()), m_errors(errors) {}

    // The trimmed value, or nothing when the key is missing or its line cannot be read.
    std::optional<std::string> Value(std::string_view section, std::string_view key, std::string_view fallback) {
        try {
            const SettingValue value = ReadSetting(m_folder, m_name, section, key);
            if (!value) return std::nullopt;
            return Trimmed(*value);
        } catch (const GameError& e) {
            // InvalidArgument concerns this key alone, so reading goes on with the next one. Any
            // other number is taken as a fault of the file and is passed up to LoadExtraSettings.
            if (e.Number() != Err::InvalidArgument) throw FileFault{e.Description()};
            Fault(key, "has no value", fallback);
            return std::nullopt;
        }
    }

    void Fault(std::string_view key, std::string_view what, std::string_view fallback) {
        m_errors.push_back("zarvo: zarvo.cfg: " + std::string(key) + " " + std::string(what) + "; " +
                           std::string(fallback) + " kept");
    }

    // A whole number from `allowed`, or the default with an error line.
    int32_t Number(std::string_view section, std::string_view key, int32_t fallback, bool (*allowed)(int32_t),
                   std::string_view range) {
        const std::string fallbackText = std::to_string(fallback);
        const std::optional<std::string> text = Value(section, key, fallbackText);
        if (!text) return fallback;
        // Opens the message with the text as read: Rumble set to 2 is reported as: Rumble = "2" is
        // not 0 or 1, followed by the default that is kept.
        const std::string quoted = "= \"" + *text + "\" ";
        try {
            // Raises a GameError for text it cannot convert, which the catch below tells apart
            // from a number that is merely out of range.
            const int32_t n = DisplayInteger(*text);
            if (allowed(n)) return n;
            Fault(key, quoted + "is not " + std::string(range), fallbackText);
        } catch (const GameError&) {
            Fault(key, quoted + "is not a whole number", fallbackText);
        }
        return fallback;
    }

private:
    std::filesystem::path m_folder;
    std::string m_name;
    std::vector<std::string>& m_errors;
};

ExtraSettings ReadAll(Reader& reader, std::vector<std::string>& logLines) {
    ExtraSettings s;
    // A reference into the result: a binding that is skipped or faulty keeps the scan code it was
    // constructed with.
    BindingScans& keys = s.Keys.Scan;
    for (size_t i = 0; i < BindingCount; ++i) {
        const std::string_view key = BindingSettingNames[i];
        // Dereferenced without a test, so every default scan code must have an entry in the
        // key-name table.
        const std::string_view fallback = KeyByScan(DefaultBindingScans[i])->SdlName;
        const std::optional<std::string> name = reader.Value("Keys", key, fallback);
        if (!name) continue;
        if (const KeyName* k = KeyByName(*name)) keys[i] = k->Scan;
        else reader.Fault(key, "= \"" + *name + "\" is not a key name", fallback);
    }
    // Runs once all bindings are in. Checked one by one, a file that swaps two keys would seem to
    // give one key to two bindings.
    for (const size_t i : RefuseBindings(keys))
        logLines.push_back("Keys: " + std::string(BindingSettingNames[i]) + " refused, default kept");
    s.FirstPadPlays = reader.Number("Pads", "FirstPadPlays", s.FirstPadPlays, AllowedFirstPadPlays, "1 or 2");
    // Switches pass through Number as 0 or 1, so they share its checks and messages; the
    // comparison turns the answer back into a bool.
    s.Rumble = reader.Number("Pads", "Rumble", s.Rumble ? 1 : 0, AllowedSwitch, "0 or 1") == 1;
    s.Windowed = reader.Number("Display", "Windowed", s.Windowed ? 1 : 0, AllowedSwitch, "0 or 1") == 1;
    s.MaxFrameRate = reader.Number("Display", "MaxFrameRate", s.MaxFrameRate, AllowedFrameRate, "0 or 30..1000");
    s.Volume = reader.Number("Sound", "Volume", s.Volume, AllowedVolume, "0..100");
    return s;
}

}  // namespace

ExtraSettingsLoad LoadExtraSettings(const std::filesystem::path& file) {
    ExtraSettingsLoad load;
    std::error_code ec;
    // The error_code overload reports failure without throwing. A missing file is the normal case
    // and returns the defaults with no message.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return load;
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        load.Errors.push_back("zarvo: zarvo.cfg: not a file, defaults used");
        return load;
    }
    // An empty file holds no key; the reader's end-of-file error would only say the same.
    if (std::filesystem::file_size(file, ec) == 0 && !ec) return load;
    Reader reader(file, load.Errors);
    try {
        load.Settings = ReadAll(reader, load.LogLines);
    } catch (const FileFault& fault) {
        // Drops the error lines gathered before the file failed, leaving the single line added
        // next. The reader's reference stays valid because load is assigned to, not replaced.
        load = ExtraSettingsLoad{};
        load.Errors.push_back("zarvo: zarvo.cfg: " + fault.description + ", defaults used");
    }
    return load;
}

}  // namespace zarvo
