// ReadSetting of each key of the shipped settings file, as start-up reads them.
#include "core/settings.h"

#include <benchmark/benchmark.h>

namespace zarvo {
namespace {

void BM_ReadSetting(benchmark::State& state, const char* section, const char* key) {
    const std::filesystem::path folder = ZARVO_SHIPPED_DIR;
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

}  // namespace
}  // namespace zarvo
