// Feeds arbitrary bytes to both programs as their settings file: the shared line rules, the game's reader
// with its conversions (which may raise their errors) and the settings tool's reader (which falls back
// to its defaults). Neither may crash, hang or misbehave, and where the game finds a value the tool must
// show that same value.
#include "common/settings_text.h"
#include "config/profile_file.h"
#include "core/errors.h"
#include "core/settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <optional>
#include <span>
#include <vector>
#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("zarvo-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(f / "kestrum");
        return f;
    }();
    return folder;
}

template <typename F>
void Try(F&& f) {
    try {
        f();
    } catch (const zarvo::GameError&) {}
}

void Require(bool holds) {
    if (!holds) std::abort();
}

// The shared rules on their own: lines cover the content exactly, in order, and no line holds a line end.
void CheckLines(std::string_view content) {
    zarvo::settings_text::SettingsLines lines(content);
    size_t pos = 0;
    while (!lines.AtEnd()) {
        const zarvo::settings_text::SettingsLine line = lines.Next();
        Require(line.Begin == pos && line.Begin <= line.TextEnd && line.TextEnd <= line.End);
        Require(line.End > line.Begin && line.End <= content.size());
        Require(line.TextEnd < line.End || line.End == content.size());
        Require(lines.TextOf(line).find_first_of("\r\n") == std::string_view::npos);
        pos = line.End;
    }
    Require(pos == content.size());
    const std::string_view trimmed = zarvo::settings_text::TrimBlanks(content);
    Require(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = Folder() / "kestrum" / "config.cfg";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckLines(text);

    const std::pair<const char*, const char*> keys[] = {
        {"Screen", "dispX"},   {"Screen", "dispY"},   {"Screen", "dispCols"}, {"Game", "Bouncing"},
        {"Game", "TimeLimit"}, {"Game", "FragLimit"}, {"Game", "SpeedLimit"}, {"Main", "cursor"},
    };
    for (const auto& [section, key] : keys) {
        std::array<char, 128> buffer{};
        const size_t count =
            zarvo::config::ReadProfileString(section, key, "<default>", std::span(buffer.data(), 127), file);
        const std::string tool(buffer.data(), count);
        try {
            const zarvo::SettingValue v = zarvo::ReadSetting(Folder(), zarvo::ConfigFile, section, key);
            Require(tool == (v ? zarvo::TrimBlanks(*v).substr(0, 126) : std::string("<default>")));
            Try([&] { (void)zarvo::StartupNumber(v); });
            Try([&] { (void)zarvo::DisplayInteger(v); });
            (void)zarvo::PointerTest(v);
            if (v) (void)zarvo::LeadingNumber(*v);
        } catch (const zarvo::GameError&) {
            // The game stops at start-up here; the tool shows its default or an empty value.
        }
    }
    // The tool's writer: a key it stores is what the game then reads, and every other key reads as before.
    const auto& [section, key] = keys[size > 0 ? data[0] % std::size(keys) : 0];
    const auto game = [&](const char* s, const char* k) -> std::optional<std::string> {
        try {
            const zarvo::SettingValue v = zarvo::ReadSetting(Folder(), zarvo::ConfigFile, s, k);
            return v ? "value " + zarvo::TrimBlanks(*v) : "none";
        } catch (const zarvo::GameError& e) {
            return "error " + std::to_string(e.Number());
        }
    };
    std::vector<std::optional<std::string>> before;
    for (const auto& [s, k] : keys) before.push_back(game(s, k));
    std::string updated = text;
    const zarvo::config::ProfileEntry entry{section, key, "42"};
    Require(!zarvo::config::ApplyProfileStrings(updated, std::span(&entry, 1)));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(updated.data(), static_cast<std::streamsize>(updated.size()));
    }
    for (size_t i = 0; i < std::size(keys); ++i) {
        const bool written = std::string_view(keys[i].first) == section && std::string_view(keys[i].second) == key;
        // An empty file had no line to read; now it has.
        const std::optional<std::string> other = before[i] == "error 62" ? "none" : before[i];
        Require(game(keys[i].first, keys[i].second) == (written ? "value 42" : other));
    }

    // The raw bytes as a value too, so the conversions see every text and not only whole lines.
    Try([&] { (void)zarvo::StartupNumber(text); });
    Try([&] { (void)zarvo::DisplayInteger(text); });
    (void)zarvo::PointerTest(text);
    return 0;
}
