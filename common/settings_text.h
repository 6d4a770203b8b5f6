// The line rules of config.cfg that both programs read by: lines, section headers, key lines, the
// leading number and blank trimming. Each program keeps its own policy for what goes wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::settings_text {

// One line of a file's content, as offsets into it.
struct SettingsLine {
    std::size_t Begin = 0;
    std::size_t TextEnd = 0;  // first byte of the line end, or of the next line when there is none
    std::size_t End = 0;      // first byte of the next line
};

// The lines of a content one after another. A line ends at CR (an LF right after it belongs to the line
// end) or at a lone LF; a last line needs no end. An empty content has no line at all.
class SettingsLines {
public:
    explicit SettingsLines(std::string_view content) : m_content(content) {}

    bool AtEnd() const { return m_pos >= m_content.size(); }
    // The next line; only when !AtEnd().
    SettingsLine Next();
    std::string_view TextOf(const SettingsLine& line) const {
        return m_content.substr(line.Begin, line.TextEnd - line.Begin);
    }

private:
    // Where the next CR and the next LF stand (npos for none): each is searched again only once the lines
    // have passed it, so a file of lone LFs is not searched to its end for a CR at every line.
    std::size_t NextOf(char c, std::size_t& cached) const;

    std::string_view m_content;
    std::size_t m_pos = 0;
    static constexpr std::size_t NotSearched = std::string_view::npos - 1;
    std::size_t m_nextCr = NotSearched;
    std::size_t m_nextLf = NotSearched;
};

// A line that starts with "[" and ends with "]"; it is never tested as a key line.
bool IsSectionHeader(std::string_view text);
// The name between the brackets of a header, blanks included.
std::string_view SectionName(std::string_view header);
// A line that starts, at its first character, with the key and is longer than it. Case counts, and a
// longer key that only begins with the key ("dispXY" for "dispX") is a key line of it too.
bool IsKeyLine(std::string_view text, std::string_view key);
// The value of a key line: the line without the key and the two separator characters after it. A line
// just one character longer than the key has no value (the game raises there).
std::optional<std::string_view> ValueAfterKey(std::string_view text, std::string_view key);

// The first key line of the key in the section (a section whose header occurs twice is searched in
// both places, in file order); none when the section or the key is missing.
std::optional<SettingsLine> FindKeyLine(std::string_view content, std::string_view section, std::string_view key);

// Hands the lines of a stream to onLine in file order, reading it in large blocks (a line may span blocks),
// until onLine returns false or the stream ends. Returns whether the stream held any byte; a read error
// shows in the stream's state.
bool ReadLines(std::istream& in, const std::function<bool(std::string_view)>& onLine);

struct SettingKey {
    std::string Section;
    std::string Key;
};

// Follows a file line by line and keeps, for each wanted key, the text of its first key line.
class KeySearch {
public:
    explicit KeySearch(std::vector<SettingKey> wanted);

    // Takes the next line of the file; false once every wanted key has its line.
    bool Take(std::string_view text);
    const std::vector<SettingKey>& Wanted() const { return m_wanted; }
    // The first key line of Wanted()[i]; none when the section or the key is missing.
    const std::optional<std::string>& Hit(std::size_t i) const { return m_hits[i]; }

private:
    std::vector<SettingKey> m_wanted;
    std::vector<std::optional<std::string>> m_hits;
    std::size_t m_missing;
    std::string m_section;
};

// The leading decimal number: blanks skipped, then [sign] digits [. digits] [exponent]; reading stops at
// the first character that does not fit, and a text that does not begin with a number gives 0. Too large
// for a double is infinite, too small is 0.
double LeadingNumber(std::string_view text);

// Why a text is not a whole number: anything but digits after one sign, or beyond 32 bits.
enum class WholeNumberFault { None, NotANumber, TooLarge };

struct WholeNumberRead {
    int32_t Value = 0;
    WholeNumberFault Fault = WholeNumberFault::None;
};

// A whole decimal number: one sign at most, then digits only, within 32 bits. Nothing is trimmed, and a text
// with anything else in it is NotANumber however many digits it has.
WholeNumberRead WholeNumber(std::string_view text);

// Without the blanks at both ends; only blanks, so a tab stays part of the text.
std::string_view TrimBlanks(std::string_view text);

}  // namespace zarvo::settings_text
