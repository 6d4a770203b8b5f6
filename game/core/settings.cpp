// Reading config.cfg by the shared line rules, raising the game's errors, and converting its values.
#include "settings.h"

#include "errors.h"
#include "numbers.h"

#include <cctype>
#include <fstream>
#include <string>

namespace zarvo {

std::filesystem::path BelowFolder(const std::filesystem::path& programFolder, std::string_view relativeName) {
    std::string relative(relativeName);
    for (char& c : relative)
        if (c == '\\') c = '/';
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    return programFolder / relative;
}

namespace {

void OpenSettings(const std::filesystem::path& path, std::ifstream& in) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path.parent_path(), ec)) throw GameError(Err::PathNotFound, "Path not found");
    if (!std::filesystem::is_regular_file(path, ec)) throw GameError(Err::FileNotFound, "File not found");
    in.open(path, std::ios::binary);
    if (!in) throw GameError(Err::FileAccess, "Path/File access error");
}

}  // namespace

// The whole file in large blocks: a byte at a time, a settings file of 100 MB took seconds per read.
SettingsFile SettingsFile::Read(const std::filesystem::path& programFolder, std::string_view relativeName) {
    const std::filesystem::path path = BelowFolder(programFolder, relativeName);
    std::ifstream in;
    OpenSettings(path, in);
    std::string content;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) content.reserve(static_cast<size_t>(size));
    constexpr size_t Block = size_t{1} << 16;
    size_t got = 0;
    do {
        content.resize(got + Block);
        in.read(content.data() + got, static_cast<std::streamsize>(Block));
        got += static_cast<size_t>(in.gcount());
    } while (in);
    if (in.bad()) throw GameError(Err::FileAccess, "Path/File access error");
    content.resize(got);
    return SettingsFile(std::move(content));
}

SettingValue SettingsFile::Find(std::string_view section, std::string_view key) const {
    if (m_content.empty()) throw GameError(Err::ReadPastEnd, "Input past end of file");
    const auto line = settings_text::FindKeyLine(m_content, section, key);
    if (!line) return std::nullopt;
    const std::string_view text = std::string_view(m_content).substr(line->Begin, line->TextEnd - line->Begin);
    const auto value = settings_text::ValueAfterKey(text, key);
    if (!value) RaiseInvalidArgument();
    return std::string(*value);
}

SettingValue ReadSetting(const std::filesystem::path& programFolder, std::string_view relativeName,
                         std::string_view section, std::string_view key) {
    return SettingsFile::Read(programFolder, relativeName).Find(section, key);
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
