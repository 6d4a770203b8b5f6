// The settings tool's load and save of config.cfg: the shipped file against 50 MB files of LF and of CR LF
// lines (comment lines before the keys). Besides the time, each case reports the memory one call takes at its
// peak, as a multiple of the file's size (peak_per_size, for the large files), measured in a child process.
#include "first_save.h"
#include "profile_file.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::config {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 4> kTextKeys{"Bouncing", "TimeLimit", "FragLimit", "SpeedLimit"};

// A folder with config.cfg: the shipped file's lines behind `padding` bytes of comment lines ending in `end`.
class SettingsFolder {
public:
    SettingsFolder(std::size_t padding, const std::string& end)
        : m_folder(fs::temp_directory_path() / ("zarvo-tool-bench-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(padding) + std::to_string(end.size()))) {
        fs::create_directories(m_folder);
        std::ifstream shipped(fs::path(ZARVO_SHIPPED_DIR) / "kestrum" / "config.cfg", std::ios::binary);
        std::string keys((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
        if (end != "\n") {
            std::string converted;
            for (const char c : keys) converted += c == '\n' ? end : std::string(1, c);
            keys = converted;
        }
        std::ofstream out(File(), std::ios::binary);
        const std::string line = "; " + std::string(60, 'x') + end;
        for (std::size_t written = 0; written < padding; written += line.size()) out << line;
        out << keys;
    }
    ~SettingsFolder() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
    fs::path File() const { return m_folder / "config.cfg"; }

private:
    fs::path m_folder;
};

// The dialog's load: one read of the file, the five values found in it.
void Load(const fs::path& file) {
    std::string content;
    benchmark::DoNotOptimize(ReadProfileFile(file, content));
    for (const char* key : kTextKeys) benchmark::DoNotOptimize(FindProfileValue(content, "Game", key, "0"));
    benchmark::DoNotOptimize(FindProfileValue(content, "Screen", "dispX", "0"));
}

// The dialog's save: the six keys in one replace of the file.
void Save(const fs::path& file, int pass) {
    std::vector<ProfileEntry> entries;
    for (const char* key : kTextKeys) entries.push_back({"Game", key, std::to_string(pass % 7)});
    entries.push_back({"Screen", "dispX", pass % 2 == 0 ? "800" : "1024"});
    entries.push_back({"Screen", "dispY", pass % 2 == 0 ? "600" : "768"});
    if (WriteProfileStrings(entries, file)) std::abort();
}

// The peak memory of one call beyond what the process held before it, over the file's size.
double PeakPerSize(const std::function<void()>& call, std::uintmax_t size) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        call();
        ::getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;  // KiB
        (void)!::write(pipeEnds[1], &grown, sizeof grown);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    long grown = -1;
    (void)!::read(pipeEnds[0], &grown, sizeof grown);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return static_cast<double>(grown) * 1024.0 / static_cast<double>(size);
}

void BM_Load(benchmark::State& state, const std::string& end) {
    const SettingsFolder folder(static_cast<std::size_t>(state.range(0)), end);
    const fs::path file = folder.File();
    for (auto _ : state) Load(file);
    const std::uintmax_t size = fs::file_size(file);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    if (size > 1'000'000) state.counters["peak_per_size"] = PeakPerSize([&] { Load(file); }, size);
}

void BM_Save(benchmark::State& state, const std::string& end) {
    const SettingsFolder folder(static_cast<std::size_t>(state.range(0)), end);
    const fs::path file = folder.File();
    int pass = 0;
    for (auto _ : state) Save(file, ++pass);
    const std::uintmax_t size = fs::file_size(file);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    if (size > 1'000'000) state.counters["peak_per_size"] = PeakPerSize([&] { Save(file, ++pass); }, size);
}

BENCHMARK_CAPTURE(BM_Load, LF, std::string("\n"))
    ->Arg(0)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, CRLF, std::string("\r\n"))
    ->Arg(0)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Save, LF, std::string("\n"))
    ->Arg(0)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Save, CRLF, std::string("\r\n"))
    ->Arg(0)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zarvo::config
