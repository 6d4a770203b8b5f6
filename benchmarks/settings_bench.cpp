// The game's reads of its settings file: each key of the shipped file, and the start-up's whole set of reads
// on the shipped file against a 100 MB file whose sections and keys stand after 100 MB of comment lines.
#include "core/settings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

void BM_ReadSetting(benchmark::State& state, const char* section, const char* key) {
    const fs::path folder = ZARVO_SHIPPED_DIR;
    for (auto _ : state) benchmark::DoNotOptimize(ReadSetting(folder, ConfigFile, section, key));
}
BENCHMARK_CAPTURE(BM_ReadSetting, dispX, "Screen", "dispX");
BENCHMARK_CAPTURE(BM_ReadSetting, dispY, "Screen", "dispY");
BENCHMARK_CAPTURE(BM_ReadSetting, dispCols, "Screen", "dispCols");
BENCHMARK_CAPTURE(BM_ReadSetting, Bouncing, "Game", "Bouncing");
BENCHMARK_CAPTURE(BM_ReadSetting, TimeLimit, "Game", "TimeLimit");
BENCHMARK_CAPTURE(BM_ReadSetting, FragLimit, "Game", "FragLimit");
BENCHMARK_CAPTURE(BM_ReadSetting, SpeedLimit, "Game", "SpeedLimit");
BENCHMARK_CAPTURE(BM_ReadSetting, cursor, "Main", "cursor");

// A program folder whose config.cfg is the shipped file behind `padding` bytes of comment lines.
class PaddedFolder {
public:
    explicit PaddedFolder(size_t padding)
        : m_folder(fs::temp_directory_path() /
                   ("zarvo-bench-" + std::to_string(getpid()) + "-" + std::to_string(padding))) {
        fs::create_directories(m_folder / "kestrum");
        std::ifstream shipped(fs::path(ZARVO_SHIPPED_DIR) / "kestrum" / "config.cfg", std::ios::binary);
        const std::string keys((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
        std::ofstream out(m_folder / "kestrum" / "config.cfg", std::ios::binary);
        const std::string line = "; " + std::string(60, 'x') + "\r\n";
        for (size_t written = 0; written < padding; written += line.size()) out << line;
        out << keys;
    }
    ~PaddedFolder() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    PaddedFolder(const PaddedFolder&) = delete;
    PaddedFolder& operator=(const PaddedFolder&) = delete;
    const fs::path& Path() const { return m_folder; }

private:
    fs::path m_folder;
};

// Every read the game makes of the file before its first frame, in its order: the log line and the
// numbers share one read, then the pointer setting and the three display keys are read each on its own.
void StartupReads(const fs::path& folder) {
    const SettingsFile settings = SettingsFile::Read(folder, ConfigFile, StartupSettingKeys());
    for (const char* key : {"dispX", "dispY", "dispCols", "dispX", "dispY"})
        benchmark::DoNotOptimize(settings.Find("Screen", key));
    for (const char* key : {"Bouncing", "TimeLimit", "FragLimit", "SpeedLimit"})
        benchmark::DoNotOptimize(settings.Find("Game", key));
    benchmark::DoNotOptimize(ReadSetting(folder, ConfigFile, "Main", "cursor"));
    for (const char* key : {"dispX", "dispY", "dispCols"})
        benchmark::DoNotOptimize(ReadSetting(folder, ConfigFile, "Screen", key));
}

void BM_StartupReads(benchmark::State& state) {
    const PaddedFolder folder(static_cast<size_t>(state.range(0)));
    if (StartupNumber(ReadSetting(folder.Path(), ConfigFile, "Screen", "dispX")) == 0) {
        state.SkipWithError("the padded file lost its keys");
        return;
    }
    for (auto _ : state) StartupReads(folder.Path());
}
BENCHMARK(BM_StartupReads)->Arg(0)->Arg(100'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zarvo
