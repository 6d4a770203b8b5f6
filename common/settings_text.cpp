// The line rules of config.cfg that both programs read by.
#include "settings_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zarvo::settings_text {

SettingsLine SettingsLines::Next() {
    SettingsLine line;
    line.Begin = m_pos;
    const char* const data = m_content.data();
    const char* const end = data + m_content.size();
    const char* stop = data + m_pos;
    while (stop != end && *stop != '\r' && *stop != '\n') ++stop;
    if (stop == end) {
        line.TextEnd = line.End = m_content.size();
    } else {
        line.TextEnd = static_cast<std::size_t>(stop - data);
        line.End = line.TextEnd + 1;
        if (*stop == '\r' && line.End < m_content.size() && data[line.End] == '\n') ++line.End;
    }
    m_pos = line.End;
    return line;
}

bool IsSectionHeader(std::string_view text) { return text.size() >= 2 && text.front() == '[' && text.back() == ']'; }

std::string_view SectionName(std::string_view header) { return header.substr(1, header.size() - 2); }

bool IsKeyLine(std::string_view text, std::string_view key) { return text.size() > key.size() && text.starts_with(key); }

std::optional<std::string_view> ValueAfterKey(std::string_view text, std::string_view key) {
    if (text.size() < key.size() + 2) return std::nullopt;
    return text.substr(key.size() + 2);
}

std::optional<SettingsLine> FindKeyLine(std::string_view content, std::string_view section, std::string_view key) {
    SettingsLines lines(content);
    std::string_view current;
    while (!lines.AtEnd()) {
        const SettingsLine line = lines.Next();
        const std::string_view text = lines.TextOf(line);
        if (IsSectionHeader(text))
            current = SectionName(text);
        else if (current == section && IsKeyLine(text, key))
            return line;
    }
    return std::nullopt;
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
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = number.substr(e + 1);
        const bool minus = !exp.empty() && exp.front() == '-';
        if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) exp.remove_prefix(1);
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
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) value = OutOfRangeMagnitude(number);
    return negative ? -value : value;
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t from = 0, to = text.size();
    while (from < to && text[from] == ' ') ++from;
    while (to > from && text[to - 1] == ' ') --to;
    return text.substr(from, to - from);
}

}  // namespace zarvo::settings_text
