// The cost of one movement tick: ordinary play, balls in contact, and the most extreme settings. Times are
// per batch of ticks; items_per_second counts ticks, so its inverse is the time of one tick with its reset.
#include "core/errors.h"
#include "core/movement.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace zarvo {
namespace {

struct Fixture {
    KeyState keys{};
    MatchState match;

    Fixture(int32_t bouncing, int32_t speedLimit) {
        match.dispX = 1024;
        match.dispY = 768;
        match.Bouncing = bouncing;
        match.SpeedLimit = speedLimit;
        match.FragLimit = -1;
        match.GameState = GameScreen::StatePlaying;
    }
    // Each iteration times a batch of ticks, every one from the same starting positions; the reset between
    // ticks is timed on its own (BM_MoveTickResetOnly) and subtracted, not hidden by pausing the timer, whose
    // own cost is larger than a tick.
    void Run(benchmark::State& state, const Player& p1, const Player& p2) {
        for (auto _ : state) {
            for (int i = 0; i < TicksPerBatch; ++i) {
                Reset(p1, p2);
                benchmark::DoNotOptimize(MoveTick(match, keys, 1));
                benchmark::DoNotOptimize(match);
            }
        }
        state.SetItemsProcessed(state.iterations() * TicksPerBatch);
    }
    void ResetOnly(benchmark::State& state, const Player& p1, const Player& p2) {
        for (auto _ : state) {
            for (int i = 0; i < TicksPerBatch; ++i) {
                Reset(p1, p2);
                benchmark::DoNotOptimize(match);
            }
        }
        state.SetItemsProcessed(state.iterations() * TicksPerBatch);
    }
    void Reset(const Player& p1, const Player& p2) {
        match.Players[1] = p1;
        match.Players[2] = p2;
        match.DropPending = false;
        benchmark::ClobberMemory();
    }
    static constexpr int TicksPerBatch = 1000;
};

void BM_MoveTickOrdinary(benchmark::State& state) {
    Fixture f(1, 20);
    f.keys[Scan::Right] = f.keys[Scan::W] = 0x80;
    f.Run(state, {300, 300, 12.5, -7.25, true, 0}, {700, 500, -9, 4, true, 0});
}
BENCHMARK(BM_MoveTickOrdinary);

// The reset alone, as BM_MoveTickOrdinary does it before each tick: the part of each batch that is not a tick.
void BM_MoveTickResetOnly(benchmark::State& state) {
    Fixture f(1, 20);
    f.ResetOnly(state, {300, 300, 12.5, -7.25, true, 0}, {700, 500, -9, 4, true, 0});
}
BENCHMARK(BM_MoveTickResetOnly);

void BM_MoveTickInContact(benchmark::State& state) {
    Fixture f(1, 20);
    f.keys[Scan::Left] = f.keys[Scan::D] = 0x80;
    f.Run(state, {500, 384, 20, 3, true, 0}, {590, 400, -20, -3, true, 0});
}
BENCHMARK(BM_MoveTickInContact);

void BM_MoveTickExtremeSpeeds(benchmark::State& state) {
    Fixture f(std::numeric_limits<int32_t>::min() + 1, std::numeric_limits<int32_t>::max());
    f.Run(state, {500, 384, 2147483647, -2147483648.0, true, 0}, {601, 384, -2147483648.0, 2147483647, true, 0});
}
BENCHMARK(BM_MoveTickExtremeSpeeds);

// Moving away from the other ball with no clamp: the run ends once the distance leaves 32 bits.
void BM_MoveTickRunAway(benchmark::State& state) {
    Fixture f(1, std::numeric_limits<int32_t>::max());
    f.Run(state, {500, 384, -2147483648.0, 0, true, 0}, {700, 384, 2147483647, 0, true, 0});
}
BENCHMARK(BM_MoveTickRunAway);

void BM_MoveTickFarOffField(benchmark::State& state) {
    Fixture f(-1000000, std::numeric_limits<int32_t>::max());
    f.Run(state, {500, 1e15, 0.5, 0.5, true, 0}, {-1e6, 384, 0, 0, true, 0});
}
BENCHMARK(BM_MoveTickFarOffField);

}  // namespace
}  // namespace zarvo
