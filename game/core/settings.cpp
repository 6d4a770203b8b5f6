// Reading config.cfg by the shared line rules, raising the game's errors, and converting its values.
#include "settings.h"

#include "errors.h"
#include "numbers.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zarvo {

// Finds the settings file below the program folder, reads the lines for the wanted keys in one
// pass, and converts the text found into the numbers and flags the game uses. SettingsFile keeps
// the lines of its one read, and Find cuts a value out of them without touching the file again. A
// missing key travels on as an empty optional, which each conversion treats in its own way.
// BelowFolder strips leading separators because joining a rooted path would discard the program
// folder: "\kestrum\config.cfg" must become "kestrum/config.cfg" first.
std::filesystem::path BelowFolder(const std::filesystem::path& programFolder, std::string_view relativeName) {
    std::string relative(relativeName);
    for (char& c : relative)
        if (c == '\\') c = '/';
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    return programFolder / relative;
}

namespace {

[[noreturn]] void RaiseFileAccess(const std::filesystem::path& path) {
    throw GameError(Err::FileAccess, "Path/File access error", path.string(), std::strerror(errno));
}

// Why a path is not there, unless the system had another reason (a folder that may not be searched).
std::string Missing(const std::error_code& ec, std::string what) {
    const bool absent = !ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    return absent ? what : ec.message();
}

// Tests the folder before the file, so that a missing folder is reported as such and not as a
// missing file. On return `in` is open in binary mode; each failure raises.
void OpenSettings(const std::filesystem::path& path, std::ifstream& in) {
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
        throw GameError(Err::PathNotFound, "Path not found", path.string(),
                        Missing(ec, "no folder " + folder.string()));
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // A status that could not be determined counts as not existing here, so the message then comes
    // from `ec` through Missing, for example when a folder may not be searched.
    if (!std::filesystem::is_regular_file(status))
        throw GameError(Err::FileNotFound, "File not found", path.string(),
                        std::filesystem::exists(status) ? "not a regular file" : Missing(ec, "no such file"));
    in.open(path, std::ios::binary);
    if (!in) RaiseFileAccess(path);
}

}  // namespace

// Read in large blocks and no further than the last wanted key: read a byte at a time to its end, a
// settings file of 100 MB took seconds per read.
SettingsFile SettingsFile::Read(const std::filesystem::path& programFolder, std::string_view relativeName,
                                std::vector<settings_text::SettingKey> keys) {
    std::ifstream in;
    OpenSettings(BelowFolder(programFolder, relativeName), in);
    settings_text::KeySearch search(std::move(keys));
    // The search is filled through the reference in the lambda and moved out after the reading
    // ends. A read that met no line makes the object empty, which Find reports as an error.
    const bool any = settings_text::ReadLines(in, [&](std::string_view line) { return search.Take(line); });
    // Reaching the end of the file sets other stream flags, so bad() picks out a real read error.
    if (in.bad()) RaiseFileAccess(BelowFolder(programFolder, relativeName));
    return SettingsFile(std::move(search), !any);
}

SettingValue SettingsFile::Find(std::string_view section, std::string_view key) const {
    // Comes before the key lookup: in an empty file a wanted key raises instead of counting as not
    // found.
    if (m_empty) throw GameError(Err::ReadPastEnd, "Input past end of file");
    const auto& wanted = m_search.Wanted();
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].Section != section || wanted[i].Key != key) continue;
        const std::optional<std::string>& line = m_search.Hit(i);
        if (!line) return std::nullopt;
        const auto value = settings_text::ValueAfterKey(*line, key);
        // The line was found but is too short to hold a value after the key, which differs from a
        // key without a line.
        if (!value) RaiseInvalidArgument();
        return std::string(*value);
    }
    // Asking for a key that Read was not given is a programming error, so it is not passed off as
    // a missing setting.
    throw std::logic_error("settings key not read: " + std::string(section) + "/" + std::string(key));
}

// Find compares section and key exactly, so a lookup has to use the spelling and case given here.
std::vector<settings_text::SettingKey> StartupSettingKeys() {
    return {{"Screen", "dispX"},   {"Screen", "dispY"},   {"Screen", "dispCols"}, {"Game", "Bouncing"},
            {"Game", "TimeLimit"}, {"Game", "FragLimit"}, {"Game", "SpeedLimit"}};
}

SettingValue ReadSetting(const std::filesystem::path& programFolder, std::string_view relativeName,
                         std::string_view section, std::string_view key) {
    return SettingsFile::Read(programFolder, relativeName, {{std::string(section), std::string(key)}})
        .Find(section, key);
}

std::string SettingsFileErrorLine(const GameError& e) {
    return "zarvo: settings: " + (e.File().empty() ? std::string() : e.File() + ": ") + e.FileReason();
}

int32_t StartupNumber(const SettingValue& value) { return ToInt32(LeadingNumber(value.value_or(""))); }

// Stricter than StartupNumber, which takes a leading number and ignores what follows.
// DisplayValueFault repeats this trimming and test to word the refusal, so the two must change
// together.
int32_t DisplayInteger(const SettingValue& value) {
    if (!value) return 0;
    const settings_text::WholeNumberRead n = settings_text::WholeNumber(settings_text::TrimBlanks(*value));
    if (n.Fault == settings_text::WholeNumberFault::NotANumber) RaiseTypeMismatch();
    if (n.Fault == settings_text::WholeNumberFault::TooLarge) RaiseOverflow();
    return n.Value;
}

namespace {

// A value as a message quotes it: a 50 MB value or terminal control bytes must not reach the log or stderr.
std::string QuotedForMessage(std::string_view value) {
    constexpr size_t MaxCharacters = 60;
    std::string out = "\"";
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. They are copied without being
        // counted, so the cut falls between characters.
        const bool continuation = (byte & 0xC0) == 0x80;
        // The count rises at the start of a character: the 61st finds it at 60 and becomes the
        // ellipsis, while a text of exactly 60 characters stays whole.
        if (!continuation && characters++ == MaxCharacters) {
            out += "\u2026";
            break;
        }
        out += byte < 0x20 || byte == 0x7F ? '?' : value[i];
    }
    return out + "\"";
}

}  // namespace

std::optional<std::string> DisplayValueFault(std::string_view key, const SettingValue& value) {
    if (!value) return std::nullopt;
    const std::string_view text = settings_text::TrimBlanks(*value);
    const std::string named = std::string(key) + " = " + QuotedForMessage(text);
    switch (settings_text::WholeNumber(text).Fault) {
        case settings_text::WholeNumberFault::NotANumber: return named + " is not a number";
        case settings_text::WholeNumberFault::TooLarge: return named + " is too large";
        case settings_text::WholeNumberFault::None: break;
    }
    return std::nullopt;
}

bool PointerTest(const SettingValue& value) {
    std::string text = value.value_or("");
    // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return TrimBlanks(text) == "FALSE";
}

// Only values above 1 change: 5 becomes 1, while 0 and negative values pass as they are.
int32_t BouncingAsUsed(int32_t raw) { return raw > 1 ? 1 : raw; }
int32_t FragLimitAsUsed(int32_t raw) { return raw == 0 ? -1 : raw; }
int32_t SpeedLimitAsUsed(int32_t raw) { return raw < 1 ? 100 : raw; }

// TimeLimit passes unchanged. Applying the replacements twice gives the same result as once, so
// values already replaced may come through here again.
MatchSettings ApplyReplacements(MatchSettings s) {
    s.Bouncing = BouncingAsUsed(s.Bouncing);
    s.FragLimit = FragLimitAsUsed(s.FragLimit);
    s.SpeedLimit = SpeedLimitAsUsed(s.SpeedLimit);
    return s;
}

}  // namespace zarvo
