// Reading config.cfg line by line, as the game has always read it, and converting its values.
#include "settings.h"

#include "errors.h"
#include "numbers.h"

#include <cctype>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

namespace zarvo {

std::filesystem::path BelowFolder(const std::filesystem::path& programFolder, std::string_view relativeName) {
    std::string relative(relativeName);
    for (char& c : relative)
        if (c == '\\') c = '/';
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    return programFolder / relative;
}

namespace {

// Lines end at CR (an LF right after it is dropped) or at a lone LF; a last line needs no end.
class LineReader {
public:
    explicit LineReader(std::ifstream& in) : m_in(in) {}

    bool AtEnd() { return m_in.peek() == std::char_traits<char>::eof(); }

    std::string Next() {
        if (AtEnd()) throw GameError(Err::ReadPastEnd, "Input past end of file");
        std::string line;
        for (int c = m_in.get(); c != std::char_traits<char>::eof(); c = m_in.get()) {
            if (c == '\r') {
                if (m_in.peek() == '\n') m_in.get();
                break;
            }
            if (c == '\n') break;
            line.push_back(static_cast<char>(c));
        }
        return line;
    }

private:
    std::ifstream& m_in;
};

bool IsHeader(const std::string& line) { return !line.empty() && line.front() == '[' && line.back() == ']'; }

std::ifstream OpenSettings(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path.parent_path(), ec)) throw GameError(Err::PathNotFound, "Path not found");
    if (!std::filesystem::is_regular_file(path, ec)) throw GameError(Err::FileNotFound, "File not found");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw GameError(Err::FileAccess, "Path/File access error");
    return in;
}

}  // namespace

SettingValue ReadSetting(const std::filesystem::path& programFolder, std::string_view relativeName,
                         std::string_view section, std::string_view key) {
    std::ifstream in = OpenSettings(BelowFolder(programFolder, relativeName));
    LineReader lines(in);
    std::string current;
    do {
        std::string line = lines.Next();
        if (IsHeader(line)) {
            current = line.substr(1, line.size() - 2);
            continue;
        }
        if (line.size() > key.size() && current == section && line.compare(0, key.size(), key) == 0) {
            if (line.size() == key.size() + 1) RaiseInvalidArgument();
            return line.substr(key.size() + 2);
        }
    } while (!lines.AtEnd());
    return std::nullopt;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of the form [sign] digits [. digits] [exponent], after leading blanks.
std::string_view NumberPrefix(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    size_t i = start;
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        const size_t point = i++;
        const size_t after = digits();
        if (after == 0) i = point;
        mantissaDigits += after;
    }
    if (mantissaDigits == 0) return {};
    const size_t beforeExponent = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) i = beforeExponent;
    }
    return text.substr(start, i - start);
}

// A number too far from 1 for a double: too small is 0, too large is infinite (no 32-bit home).
double OutOfRangeMagnitude(std::string_view number) {
    const size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = number.substr(e + 1);
        const bool minus = !exp.empty() && exp.front() == '-';
        if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) exp.remove_prefix(1);
        for (char c : exp) exponent = std::min(exponent * 10 + (c - '0'), 1LL << 40);
        if (minus) exponent = -exponent;
    }
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t firstSignificant = mantissa.find_first_of("123456789");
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

int32_t StartupNumber(const SettingValue& value) { return ToInt32(LeadingNumber(value.value_or(""))); }

int32_t DisplayInteger(const SettingValue& value) {
    if (!value) return 0;
    const std::string text = TrimBlanks(*value);
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) RaiseTypeMismatch();
    int64_t magnitude = 0;
    for (char c : digits) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t{1} << 31) RaiseOverflow();
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) RaiseOverflow();
    return static_cast<int32_t>(result);
}

std::string TrimBlanks(std::string_view text) {
    size_t from = 0, to = text.size();
    while (from < to && text[from] == ' ') ++from;
    while (to > from && text[to - 1] == ' ') --to;
    return std::string(text.substr(from, to - from));
}

bool PointerTest(const SettingValue& value) {
    std::string text = value.value_or("");
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return TrimBlanks(text) == "FALSE";
}

int32_t BouncingAsUsed(int32_t raw) { return raw > 1 ? 1 : raw; }
int32_t FragLimitAsUsed(int32_t raw) { return raw == 0 ? -1 : raw; }
int32_t SpeedLimitAsUsed(int32_t raw) { return raw < 1 ? 100 : raw; }

MatchSettings ApplyReplacements(MatchSettings s) {
    s.Bouncing = BouncingAsUsed(s.Bouncing);
    s.FragLimit = FragLimitAsUsed(s.FragLimit);
    s.SpeedLimit = SpeedLimitAsUsed(s.SpeedLimit);
    return s;
}

}  // namespace zarvo
