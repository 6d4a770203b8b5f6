// Feeds arbitrary bytes to the game as its settings file: the reader and the conversions may raise
// their errors, and must never crash, hang or misbehave.
#include "core/errors.h"
#include "core/settings.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
    } catch (const zarvo::GameError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(Folder() / "kestrum" / "config.cfg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::pair<const char*, const char*> keys[] = {
        {"Screen", "dispX"},      {"Screen", "dispY"},     {"Screen", "dispCols"},   {"Game", "Bouncing"},
        {"Game", "TimeLimit"},    {"Game", "FragLimit"},   {"Game", "SpeedLimit"},   {"Main", "cursor"},
    };
    for (const auto& entry : keys) {
        const char* section = entry.first;
        const char* key = entry.second;
        Try([&] {
            const zarvo::SettingValue v = zarvo::ReadSetting(Folder(), zarvo::ConfigFile, section, key);
            Try([&] { (void)zarvo::StartupNumber(v); });
            Try([&] { (void)zarvo::DisplayInteger(v); });
            (void)zarvo::PointerTest(v);
            if (v) (void)zarvo::LeadingNumber(*v);
        });
    }
    // The raw bytes as a value too, so the conversions see every text and not only whole lines.
    const std::string text(reinterpret_cast<const char*>(data), size);
    Try([&] { (void)zarvo::StartupNumber(text); });
    Try([&] { (void)zarvo::DisplayInteger(text); });
    (void)zarvo::PointerTest(text);
    return 0;
}
