// zarvo.cfg read in one pass: each line judged once, and nothing in the file can stop either program.
#include "common/zarvo_cfg.h"

#include "common/key_names.h"
#include "common/settings_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

namespace zarvo {

namespace {

// Turns the text of zarvo.cfg into settings plus notes on what was not taken, and settings back
// into entries. ReadExtraSettings and ReadExtraSettingsFile feed a Parser line by line through
// Take and then call Finish once. Take sorts a line by kind, TakeKey looks the key up in the
// binding names or in NumberTable, and the value goes into the settings or leaves the default
// standing. Refused bindings are settled in Finish, since two bindings can be compared only when
// the lines are all read.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view KeysSection = "Keys";

// One row for each number or switch: section, key, lowest and highest value, whether 0 counts
// besides the range, then the pointers to the member. Just one of the two pointers is set: the
// first for a number, the second for a switch, whose range is 0 to 1. Reading, messages and
// ControlsEntries all go by these rows.
constexpr NumberSetting NumberTable[] = {
    {"Pads", "FirstPadPlays", 1, 2, false, &ExtraSettings::FirstPadPlays, nullptr},
    {"Pads", "Rumble", 0, 1, false, nullptr, &ExtraSettings::Rumble},
    {"Display", "Windowed", 0, 1, false, nullptr, &ExtraSettings::Windowed},
    {"Display", "MaxFrameRate", LowestFrameRateCap, HighestFrameRateCap, true, &ExtraSettings::MaxFrameRate, nullptr},
    {"Sound", "Volume", 0, 100, false, &ExtraSettings::Volume, nullptr},
    {"Replays", "Keep", 0, MostKeptReplays, false, &ExtraSettings::KeepReplays, nullptr},
    {"Net", "InputDelay", 0, 10, false, &ExtraSettings::InputDelay, nullptr},
    {"Net", "MaxRollback", 4, 30, false, &ExtraSettings::MaxRollback, nullptr},
    {"Net", "Rollback", 0, 1, false, nullptr, &ExtraSettings::Rollback},
};
constexpr std::size_t NumberCount = std::size(NumberTable);

bool KnownSection(std::string_view name) {
    if (name == KeysSection) return true;
    for (const NumberSetting& s : NumberTable)
        if (s.Section == name) return true;
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A tab counts as a blank and bytes from 0x80 up may be UTF-8, so neither makes Take drop the
// line.
bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

std::string Hex(unsigned char c) {
    constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("\\x") + Digits[c >> 4] + Digits[c & 15];
}

// The length of a well-formed UTF-8 sequence at the start of text, or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    std::size_t length = 0;
    // C0 and C1 could begin nothing but overlong forms, and F5 upwards lies past U+10FFFF, so
    // these leads get no length.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    // Overlong forms and surrogates are stray bytes too.
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) || (lead == 0xF0 && b(1) < 0x90) ||
        (lead == 0xF4 && b(1) > 0x8F))
        return 0;
    return length;
}

std::string RangeText(const NumberSetting& s) {
    const std::string range = s.Highest == s.Lowest + 1 ? std::to_string(s.Lowest) + " or " + std::to_string(s.Highest)
                                                        : std::to_string(s.Lowest) + ".." + std::to_string(s.Highest);
    return s.AlsoZero ? "0 or " + range : range;
}

int32_t DefaultOf(const NumberSetting& s) {
    static const ExtraSettings defaults;
    return s.Number ? defaults.*s.Number : (defaults.*s.Switch ? 1 : 0);
}

// n has to be within the row's range already: a switch takes anything but 1 as off.
void Store(ExtraSettings& settings, const NumberSetting& s, int32_t n) {
    if (s.Number) settings.*s.Number = n;
    else settings.*s.Switch = n == 1;
}

// The result of KeyByScan is used without a test, so each default scan code has to be in the key
// table.
std::string_view DefaultKeyName(std::size_t binding) { return KeyByScan(DefaultBindingScans[binding])->SdlName; }

class Parser {
public:
    void Take(std::string_view text);
    ExtraSettingsRead Finish();

private:
    enum class In { NoSection, Known, Unknown };

    std::string At() const { return "line " + std::to_string(m_line) + ": "; }
    void Note(const std::string& note) { m_read.Notes.push_back(At() + note); }
    // A line left out whole; past the first few only counted, so a file of garbage stays a few lines.
    void Ignore(const std::string& note) {
        if (++m_ignored <= MostIgnoredLines) Note(note);
    }
    // The line of an earlier key line of the same key, or 0; records this one when it is the first.
    std::size_t FirstSeen(std::size_t& seen) {
        // Lines count from 1, so 0 is free to mean not seen yet. The first line keeps the key even
        // when its value is refused.
        if (seen != 0) return seen;
        seen = m_line;
        return 0;
    }
    void TakeKey(std::string_view text, std::string_view name, std::string_view value);
    void TakeBinding(std::size_t index, std::string_view value);
    void TakeNumber(const NumberSetting& s, std::string_view value);

    ExtraSettingsRead m_read;
    std::size_t m_line = 0;
    std::size_t m_ignored = 0;
    In m_in = In::NoSection;
    std::string m_section;
    std::array<std::size_t, BindingCount> m_bindingLine{};
    std::array<std::string, BindingCount> m_bindingText;
    std::array<std::size_t, NumberCount> m_numberLine{};
};

void Parser::Take(std::string_view text) {
    // Counted before any return, so that the numbers in the notes match the file.
    ++m_line;
    // Neither program's writer sees a header behind the mark, so the whole line goes, as it does for the writer.
    if (m_line == 1 && text.starts_with(ByteOrderMark)) {
        Ignore(QuotedForMessage(text.substr(ByteOrderMark.size())) + " begins with a byte-order mark, ignored");
        return;
    }
    for (const char c : text) {
        if (IsControl(static_cast<unsigned char>(c))) {
            Ignore("not text (a " + Hex(static_cast<unsigned char>(c)) + " byte), ignored");
            return;
        }
    }
    if (Trimmed(text).empty()) return;
    // The text is not trimmed for this: "[Keys] " with a blank at its end is not a header and ends
    // up as a line that is not Key = value.
    if (settings_text::IsSectionHeader(text)) {
        m_section = settings_text::SectionName(text);
        m_in = KnownSection(m_section) ? In::Known : In::Unknown;
        if (m_in == In::Unknown) Ignore("unknown section " + QuotedForMessage(text) + ", ignored with its lines");
        return;
    }
    // The name runs from the first byte, as the settings tool's writer finds it there.
    const std::size_t nameEnd = text.find_first_of(" \t=");
    std::size_t equals = nameEnd;
    while (equals < text.size() && IsBlank(text[equals])) ++equals;
    if (nameEnd == 0 || equals >= text.size() || text[equals] != '=') {
        Ignore(QuotedForMessage(text) + " is not Key = value, ignored");
        return;
    }
    TakeKey(text, text.substr(0, nameEnd), Trimmed(text.substr(equals + 1)));
}

void Parser::TakeKey(std::string_view text, std::string_view name, std::string_view value) {
    if (m_in == In::NoSection) {
        Ignore(QuotedForMessage(text) + " stands before any section, ignored");
        return;
    }
    if (m_in == In::Unknown) return;  // said once, at its header
    const auto repeated = [&](std::size_t first) {
        Ignore(std::string(name) + " again (first on line " + std::to_string(first) + "), ignored");
    };
    if (m_section == KeysSection) {
        for (std::size_t i = 0; i < BindingCount; ++i) {
            if (BindingSettingNames[i] != name) continue;
            if (const std::size_t first = FirstSeen(m_bindingLine[i])) repeated(first);
            else TakeBinding(i, value);
            return;
        }
    } else {
        for (std::size_t i = 0; i < NumberCount; ++i) {
            if (NumberTable[i].Section != m_section || NumberTable[i].Key != name) continue;
            if (const std::size_t first = FirstSeen(m_numberLine[i])) repeated(first);
            else TakeNumber(NumberTable[i], value);
            return;
        }
    }
    Ignore("unknown key " + QuotedForMessage(name) + " in [" + m_section + "], ignored");
}

void Parser::TakeBinding(std::size_t index, std::string_view value) {
    // Stored even for a good key name, because Finish may still refuse the binding and then quotes
    // it.
    m_bindingText[index] = QuotedForMessage(value);
    if (const KeyName* key = KeyByName(value)) {
        m_read.Settings.Keys[index] = key->Scan;
        return;
    }
    m_read.UnknownKeyNames[index] = CutForMessage(value);
    Note(std::string(BindingSettingNames[index]) + " = " + m_bindingText[index] + " is not a key name; " +
         std::string(DefaultKeyName(index)) + " kept");
}

void Parser::TakeNumber(const NumberSetting& s, std::string_view value) {
    const std::string said = std::string(s.Key) + " = " + QuotedForMessage(value);
    const std::string kept = "; " + std::to_string(DefaultOf(s)) + " kept";
    const settings_text::WholeNumberRead n = settings_text::WholeNumber(value);
    if (n.Fault != settings_text::WholeNumberFault::None) {
        Note(said + " is not a whole number" + kept);
        return;
    }
    // Has to come before the range test, which would refuse the value and leave the default: a cap
    // from the former range is raised to the lowest one instead.
    if (s.Number == &ExtraSettings::MaxFrameRate && n.Value >= FormerLowestFrameRateCap &&
        n.Value < LowestFrameRateCap) {
        Note(said + " is below the lowest cap; " + std::to_string(LowestFrameRateCap) + " used");
        Store(m_read.Settings, s, LowestFrameRateCap);
        return;
    }
    // Where the row allows it, 0 passes although it lies outside the range.
    if ((n.Value < s.Lowest || n.Value > s.Highest) && !(s.AlsoZero && n.Value == 0)) {
        Note(said + " is not " + RangeText(s) + kept);
        return;
    }
    Store(m_read.Settings, s, n.Value);
}

ExtraSettingsRead Parser::Finish() {
    BindingScans& keys = m_read.Settings.Keys;
    // RefuseBindings may change keys, so what the file asked for is copied first.
    const BindingScans asked = keys;
    m_read.Refused = RefuseBindings(keys);
    for (const std::size_t i : m_read.Refused) {
        std::string why = "the game keeps that key for itself";
        if (!ReservedKey(asked[i])) {
            // The key is not reserved, so the reason is looked for in another binding: keys shows
            // who holds what after the refusals, asked the key that was wanted.
            for (std::size_t j = 0; j < BindingCount; ++j)
                if (j != i && keys[j] == asked[i]) why = std::string(BindingSettingNames[j]) + " has that key";
        }
        // At builds its text from m_line, so the line of the binding is put back for the note.
        m_line = m_bindingLine[i];
        Note(std::string(BindingSettingNames[i]) + " = " + m_bindingText[i] + " refused: " + why + "; " +
             std::string(DefaultKeyName(i)) + " kept");
    }
    // With a limit of 5 and 8 ignored lines, the first 5 have their notes and this adds "… and 3
    // more".
    if (m_ignored > MostIgnoredLines)
        m_read.Notes.push_back("… and " + std::to_string(m_ignored - MostIgnoredLines) + " more");
    return std::move(m_read);
}

ExtraSettingsRead WholeFileFault(const std::string& why) {
    // Starts from a fresh result, so lines taken before a read error do not count.
    ExtraSettingsRead read;
    read.Notes.push_back(why + ", defaults used");
    return read;
}

}  // namespace

std::span<const NumberSetting> NumberSettings() { return NumberTable; }

ExtraSettingsRead ReadExtraSettings(std::string_view content) {
    Parser parser;
    for (settings_text::SettingsLines lines(content); !lines.AtEnd();) parser.Take(lines.TextOf(lines.Next()));
    return parser.Finish();
}

ExtraSettingsRead ReadExtraSettingsFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    // Tested before ec, because status sets ec for a missing file too; a missing file means
    // defaults without a note.
    if (status.type() == std::filesystem::file_type::not_found) return {};
    if (ec) return WholeFileFault("cannot be read: " + ec.message());
    // A FIFO would hold the start-up, a device might act on being opened.
    if (!std::filesystem::is_regular_file(status)) return WholeFileFault("not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return WholeFileFault("cannot be read: " + std::string(std::strerror(errno)));
    Parser parser;
    // Goes on to the end whatever the lines hold, as Finish needs to have seen all of them.
    settings_text::ReadLines(in, [&](std::string_view line) {
        parser.Take(line);
        return true;
    });
    // bad rather than fail: reaching the end of the file sets the fail state too, and that is no
    // error.
    if (in.bad()) return WholeFileFault("cannot be read: " + std::string(std::strerror(errno)));
    return parser.Finish();
}

namespace {

// At most MostQuotedCharacters characters, whole UTF-8 sequences counted as one; escaped for a terminal when asked.
std::string Cut(std::string_view text, bool escape) {
    std::string cut;
    for (std::size_t characters = 0; !text.empty(); ++characters) {
        // Tested while text is left, so a text of exactly the limit gets no "…".
        if (characters == MostQuotedCharacters) {
            cut += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(text.front());
        // A byte that begins no well-formed sequence counts as one character of its own; it is
        // escaped when asked and otherwise copied as it stands.
        const std::size_t sequence = byte >= 0x80 ? Utf8Length(text) : 0;
        const std::size_t length = sequence > 0 ? sequence : 1;
        // The backslash is escaped as well, so a typed \x07 comes out as \\x07 and is told apart
        // from the byte 7, which comes out as \x07.
        if (escape && sequence == 0 && (byte >= 0x80 || byte == '\t' || IsControl(byte))) cut += Hex(byte);
        else if (escape && (byte == '"' || byte == '\\')) cut += std::string("\\") + text.front();
        else cut.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return cut;
}

}  // namespace

// Built by appending: GCC 12 at -O3 misreads a prepend to a temporary as an overlapping copy (-Wrestrict).
std::string QuotedForMessage(std::string_view text) {
    std::string quoted = "\"";
    quoted += Cut(text, true);
    quoted += '"';
    return quoted;
}

std::string CutForMessage(std::string_view text) { return Cut(text, false); }

std::vector<ExtraSettingEntry> ControlsEntries(const ExtraSettings& settings) {
    std::vector<ExtraSettingEntry> entries;
    // A scan code without a name in the key table has nothing to be written as, so its binding is
    // left out.
    for (std::size_t i = 0; i < BindingCount; ++i)
        if (const KeyName* key = KeyByScan(settings.Keys[i]))
            entries.push_back(
                {std::string(KeysSection), std::string(BindingSettingNames[i]), std::string(key->SdlName)});
    for (const NumberSetting& s : NumberTable) {
        // The rows of Replays and Net are read from the file but get no entry here.
        if (s.Section != "Pads" && s.Section != "Display" && s.Section != "Sound") continue;
        const int32_t n = s.Number ? settings.*s.Number : (settings.*s.Switch ? 1 : 0);
        entries.push_back({std::string(s.Section), std::string(s.Key), std::to_string(n)});
    }
    return entries;
}

}  // namespace zarvo
