// Frame costs of the real screen loop at 1024 x 768 on the software renderer, each against a clear and flip of
// the back buffer (its full copy included) and against a truly bare clear-and-present of the window, in the
// same run; the time to the first menu frame; the peak memory of a game. On the dummy video driver: the cost
// on a real screen is measured by whole_process_bench.sh.
#include "bench_game.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

extern char** environ;

namespace zarvo::sdl::bench {
namespace {

constexpr const char* RunGameFlag = "--run-a-game";

// CPU seconds of a truly bare frame on the same renderer: clear the window and present, nothing else.
double TrulyBareFrameSeconds(SDL_Renderer* renderer, int frames) {
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const double start = ProcessCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    return (ProcessCpuSeconds() - start) / frames;
}

// CPU seconds of one frame that only clears the back buffer and flips it (the flip's full copy included).
double BareFrameSeconds(Display& display, int frames) {
    for (int i = 0; i < 5; ++i) {
        display.ClearBackBuffer();
        display.Flip();
    }
    const double start = ProcessCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        display.ClearBackBuffer();
        display.Flip();
    }
    return (ProcessCpuSeconds() - start) / frames;
}

void EnterMenu(GameProgram&) {}

void EnterMatchWithOverlay(GameProgram& g) {
    g.Override([](ProgramState& s) {
        s.match.GameState = GameScreen::StatePlaying;
        s.match.ShowDebug = true;
        s.match.FragLimit = -1;  // the match goes on for as long as the benchmark runs
        s.timers.tmrMove.SetEnabled(true);
    });
}

void EnterCredits(GameProgram& g) {
    g.Override([](ProgramState& s) { ShowScreen(s.match, s.screen, GameScreen::StateCredits); });
}

void BackToMenu(ProgramState& s) { s.match.GameState = GameScreen::StateMenu; }

// Each benchmark iteration is one whole frame of the real screen loop, from one frame's start to the next.
void RunFrames(benchmark::State& state, void (*enter)(GameProgram&), Keys keys) {
    BenchFolder folder;
    BenchGame game(folder.Path(), keys);
    double bare = 0, trulyBare = 0, cpuStart = 0;
    bool entered = false;
    game.Run([&] {
        if (!entered) {
            entered = true;
            enter(game.Program());
            trulyBare = TrulyBareFrameSeconds(game.Sdl().window.Renderer(), 200);
            bare = BareFrameSeconds(game.Sdl().display, 200);
            cpuStart = ProcessCpuSeconds();
        }
        return state.KeepRunning();
    });
    const double perFrame = (ProcessCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["bare_us"] = bare * 1e6;
    state.counters["frame_vs_bare"] = bare > 0 ? perFrame / bare : 0;
    state.counters["truly_bare_us"] = trulyBare * 1e6;
    state.counters["frame_vs_truly_bare"] = trulyBare > 0 ? perFrame / trulyBare : 0;
    state.counters["texts_rasterised"] = static_cast<double>(game.Sdl().display.TextsRasterised());
}

void BM_MenuFrame(benchmark::State& state) { RunFrames(state, EnterMenu, Keys::Sdl); }
void BM_MatchFrameWithOverlay(benchmark::State& state) { RunFrames(state, EnterMatchWithOverlay, Keys::HeldForAMatch); }
void BM_CreditsFrame(benchmark::State& state) { RunFrames(state, EnterCredits, Keys::Sdl); }

BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_MatchFrameWithOverlay)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_CreditsFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// From nothing (SDL not started) to the first menu frame flipped: the whole start-up with its pause.
void BM_StartToFirstMenuFrame(benchmark::State& state) {
    BenchFolder folder;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            BenchGame game(folder.Path(), Keys::Sdl);
            int frames = 0;
            game.Run([&] {
                if (++frames < 2) return true;
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                state.SetIterationTime(took.count());
                return false;
            });
        }
    }
}
BENCHMARK(BM_StartToFirstMenuFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A game of its own process: menu, a match with the overlay, the credits, back to the menu.
int RunAGame() {
    BenchFolder folder;
    BenchGame game(folder.Path(), Keys::HeldForAMatch);
    int frame = 0;
    game.Run([&] {
        ++frame;
        if (frame == 120) EnterMatchWithOverlay(game.Program());
        if (frame == 900) {
            game.Program().Override(BackToMenu);
            EnterCredits(game.Program());
        }
        if (frame == 1300) game.Program().Override(BackToMenu);
        return frame < 1400;
    });
    return 0;
}

void BM_PeakMemoryOfARunningGame(benchmark::State& state) {
    long maxRssKiB = 0;
    for (auto _ : state) {
        char exe[] = "/proc/self/exe";
        std::string flag = RunGameFlag;
        char* argv[] = {exe, flag.data(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, exe, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the game process");
            return;
        }
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game process failed");
            return;
        }
        maxRssKiB = std::max(maxRssKiB, usage.ru_maxrss);
    }
    state.counters["max_rss_MiB"] = static_cast<double>(maxRssKiB) / 1024.0;
}
BENCHMARK(BM_PeakMemoryOfARunningGame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zarvo::sdl::bench

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], zarvo::sdl::bench::RunGameFlag) == 0) return zarvo::sdl::bench::RunAGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
