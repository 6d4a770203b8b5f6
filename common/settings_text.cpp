// The line rules of config.cfg that both programs read by.
#include "settings_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace zarvo::settings_text {

// Splits settings text into lines and picks sections, keys and numbers out of them. SettingsLines
// walks a text held in memory: FindKeyLine runs it over a whole content, ReadLines over each
// buffer filled from a stream, handing the lines to a callback. KeySearch takes such lines one at
// a time and remembers the section it is in. NextOf keeps the position last found for a line end
// and searches again only when that lies behind m_pos; npos means none is left and is kept for
// good.
std::size_t SettingsLines::NextOf(char c, std::size_t& cached) const {
    if (cached == NotSearched || (cached != std::string_view::npos && cached < m_pos)) {
        const void* found = std::memchr(m_content.data() + m_pos, c, m_content.size() - m_pos);
        cached = found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_content.data())
                       : std::string_view::npos;
    }
    return cached;
}

// memchr rather than a byte loop: a settings file of 100 MB is searched several times at start-up.
SettingsLine SettingsLines::Next() {
    SettingsLine line;
    line.Begin = m_pos;
    const std::size_t stop = std::min(NextOf('\r', m_nextCr), NextOf('\n', m_nextLf));
    if (stop == std::string_view::npos) {
        line.TextEnd = line.End = m_content.size();
    } else {
        line.TextEnd = stop;
        line.End = stop + 1;
        // For "a\r\nb" the CR stands at 1, so TextEnd is 1 and End is 3: the LF is stepped over
        // instead of making an empty line.
        if (m_content[stop] == '\r' && line.End < m_content.size() && m_content[line.End] == '\n') ++line.End;
    }
    m_pos = line.End;
    return line;
}

// The size is tested first because front and back need a character; it also keeps the size less 2
// in SectionName from wrapping. "[]" is a header with an empty name.
bool IsSectionHeader(std::string_view text) { return text.size() >= 2 && text.front() == '[' && text.back() == ']'; }

std::string_view SectionName(std::string_view header) { return header.substr(1, header.size() - 2); }

bool IsKeyLine(std::string_view text, std::string_view key) {
    return text.size() > key.size() && text.starts_with(key);
}

std::optional<std::string_view> ValueAfterKey(std::string_view text, std::string_view key) {
    if (text.size() < key.size() + 2) return std::nullopt;
    return text.substr(key.size() + 2);
}

std::optional<SettingsLine> FindKeyLine(std::string_view content, std::string_view section, std::string_view key) {
    SettingsLines lines(content);
    // Empty until the first header, so an empty section name finds key lines that stand before any
    // header.
    std::string_view current;
    while (!lines.AtEnd()) {
        const SettingsLine line = lines.Next();
        const std::string_view text = lines.TextOf(line);
        if (IsSectionHeader(text)) current = SectionName(text);
        else if (current == section && IsKeyLine(text, key)) return line;
    }
    return std::nullopt;
}

bool ReadLines(std::istream& in, const std::function<bool(std::string_view)>& onLine) {
    // Small files take one small block; large ones are read a MiB at a time.
    constexpr std::size_t FirstBlock = std::size_t{1} << 16, Block = std::size_t{1} << 20;
    // At the start of each round the buffer begins with the first byte not yet handed out, and
    // filled counts that unfinished rest.
    std::size_t capacity = FirstBlock, filled = 0, want = FirstBlock;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    bool any = false;
    for (;;) {
        // Room for the whole read is made first. While one line fills the buffer, its size grows
        // from 64 KiB to 1088 KiB and then to 2176 KiB, so the copying stays in proportion to the
        // line.
        if (capacity - filled < want) {
            capacity = filled + want;
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            std::memcpy(larger.get(), buffer.get(), filled);
            buffer = std::move(larger);
        }
        in.read(buffer.get() + filled, static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(in.gcount());
        filled += got;
        any = any || got > 0;
        // A read that comes up short sets the stream's fail state; a file that ends exactly with a
        // block takes one more read, of no bytes, to get here.
        const bool atEnd = !in;
        SettingsLines lines(std::string_view(buffer.get(), filled));
        std::size_t used = 0;
        while (!lines.AtEnd()) {
            const SettingsLine line = lines.Next();
            // Without more of the file, a line up to the last byte may not be complete (nor a CR its end).
            if (!atEnd && line.End >= filled) break;
            used = line.End;
            // The text points into the buffer, which the next round moves or replaces, so onLine
            // has to copy what it wants to keep.
            if (!onLine(lines.TextOf(line))) return any;
        }
        if (atEnd) return any;
        std::memmove(buffer.get(), buffer.get() + used, filled - used);
        filled -= used;
        // A line longer than a block is read on in ever larger steps, not searched again block by block.
        want = used == 0 ? std::max(Block, filled) : Block;
    }
}

KeySearch::KeySearch(std::vector<SettingKey> wanted)
    : m_wanted(std::move(wanted)), m_hits(m_wanted.size()), m_missing(m_wanted.size()) {}

bool KeySearch::Take(std::string_view text) {
    if (IsSectionHeader(text)) {
        m_section = SectionName(text);
        return m_missing > 0;
    }
    // The loop goes on after a hit, since one line can serve several wanted keys: "dispXY=1" can
    // be the first key line of both "dispX" and "dispXY".
    for (std::size_t i = 0; i < m_wanted.size(); ++i) {
        if (!m_hits[i] && m_section == m_wanted[i].Section && IsKeyLine(text, m_wanted[i].Key)) {
            m_hits[i] = std::string(text);
            --m_missing;
        }
    }
    return m_missing > 0;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of the form [sign] digits [. digits] [exponent], after leading blanks.
std::string_view NumberPrefix(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    std::size_t i = start;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        const std::size_t point = i++;
        const std::size_t after = digits();
        // A point without digits after it is not part of the number: "12.x" gives "12", while ".5"
        // counts its one digit and is taken whole.
        if (after == 0) i = point;
        mantissaDigits += after;
    }
    if (mantissaDigits == 0) return {};
    const std::size_t beforeExponent = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) i = beforeExponent;
    }
    return text.substr(start, i - start);
}

// A number too far from 1 for a double: too small is 0, too large is infinite.
double OutOfRangeMagnitude(std::string_view number) {
    // The number comes without its sign. place is the power of ten when the mantissa is written as
    // 0.d: "123.4" has place 3, "0.001" has -2. With the exponent added, "1e400" gives 401 and is
    // infinite, "0.001e-400" gives -402 and is 0.
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = number.substr(e + 1);
        const bool minus = !exp.empty() && exp.front() == '-';
        if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) exp.remove_prefix(1);
        // Held at 2^40, so a long row of exponent digits cannot overflow while its direction stays
        // clear.
        for (char c : exp) exponent = std::min(exponent * 10 + (c - '0'), 1LL << 40);
        if (minus) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstSignificant = mantissa.find_first_of("123456789");
    if (firstSignificant == std::string_view::npos) return 0;
    const long long place = firstSignificant < point ? static_cast<long long>(point - firstSignificant)
                                                     : -static_cast<long long>(firstSignificant - point - 1);
    return place + exponent > 0 ? HUGE_VAL : 0;
}

}  // namespace

double LeadingNumber(std::string_view text) {
    std::string_view number = NumberPrefix(text);
    if (number.empty()) return 0;
    bool negative = false;
    // from_chars takes no leading plus, so the sign is taken off here and put back at the end.
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) value = OutOfRangeMagnitude(number);
    return negative ? -value : value;
}

WholeNumberRead WholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return {0, WholeNumberFault::NotANumber};
    int64_t magnitude = 0;
    for (const char c : text) {
        magnitude = magnitude * 10 + (c - '0');
        // 2^31 is let through because -2147483648 is valid; without a minus it fails the INT32_MAX
        // test below. Stopping inside the loop keeps magnitude far from overflow.
        if (magnitude > int64_t{1} << 31) return {0, WholeNumberFault::TooLarge};
    }
    const int64_t n = negative ? -magnitude : magnitude;
    if (n > INT32_MAX) return {0, WholeNumberFault::TooLarge};
    return {static_cast<int32_t>(n), WholeNumberFault::None};
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t from = 0, to = text.size();
    while (from < to && text[from] == ' ') ++from;
    while (to > from && text[to - 1] == ' ') --to;
    return text.substr(from, to - from);
}

}  // namespace zarvo::settings_text
