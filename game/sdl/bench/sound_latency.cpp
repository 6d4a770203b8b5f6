// zarvo_sound_latency [EVENTS]: how long an effect takes from the movement tick that has it to its first
// sample leaving the mixer, on the game's own sound path (effects, SdlSound, SDL_mixer) with ticks on a 30 ms
// grid run by 60 Hz frames, as the screen loop runs them. Goal: at most one tick plus one audio buffer.
// Runs on SDL's disk driver into /dev/null unless SDL_AUDIODRIVER names another.
#include "core/effects.h"
#include "core/sound_effects.h"
#include "sdl_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Set by the tick that played; the mixer thread stamps the first buffer with sound in it after that.
std::atomic<bool> g_armed{false};
std::atomic<int64_t> g_heardUs{0};

void AfterMix(void*, Uint8* stream, int len) {
    if (!g_armed.load(std::memory_order_acquire)) return;
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    for (int i = 0; i < len / 2; ++i) {
        if (samples[i] != 0) {
            g_heardUs.store(NowUs(), std::memory_order_relaxed);
            g_armed.store(false, std::memory_order_release);
            return;
        }
    }
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    const int events = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
    if (!std::getenv("SDL_AUDIODRIVER")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    zarvo::sdl::SdlSound device;
    zarvo::SoundEffects sound;
    std::ostringstream errors;
    sound.Open(&device, ZARVO_KESTRUM_DIR "/sound", 100, errors);
    if (!sound.Audible()) {
        std::cerr << errors.str();
        return 1;
    }
    Mix_SetPostMix(AfterMix, nullptr);

    zarvo::MatchState match;
    match.dispX = 800;
    match.Players[1].X = 51;
    constexpr int64_t TickUs = 30000, FrameUs = 16667;
    // A wall hit every eighth tick: its 180 ms are over before the next.
    constexpr int TicksPerEvent = 8;
    std::vector<double> fromDue, fromRun;
    const int64_t start = NowUs();
    int64_t nextDue = start + TickUs, nextFrame = start + FrameUs;
    uint32_t tick = 0;
    int64_t dueOfEvent = 0, runOfEvent = 0;
    while (static_cast<int>(fromDue.size()) < events) {
        std::this_thread::sleep_until(Clock::time_point(std::chrono::microseconds(nextFrame)));
        nextFrame += FrameUs;
        if (const int64_t heard = g_heardUs.exchange(0)) {
            fromDue.push_back(static_cast<double>(heard - dueOfEvent) / 1000.0);
            fromRun.push_back(static_cast<double>(heard - runOfEvent) / 1000.0);
        }
        // As the timer does: one tick per frame at most, the grid kept.
        if (NowUs() < nextDue) continue;
        const int64_t due = nextDue;
        while (nextDue <= NowUs()) nextDue += TickUs;
        ++tick;
        zarvo::TickResult result;
        const bool event = tick % TicksPerEvent == 0;
        if (event) {
            result.wallHit = {true, false};
            dueOfEvent = due;
            runOfEvent = NowUs();
            g_armed.store(true, std::memory_order_release);
        }
        sound.Tick(tick, result, match);
    }
    const double bound =
        TickUs / 1000.0 + 1000.0 * zarvo::sdl::SdlSound::BufferFrames / zarvo::sdl::SdlSound::Frequency;
    std::cout.setf(std::ios::fixed);
    std::cout.precision(2);
    std::cout << "sound latency over " << events << " effects, driver " << SDL_GetCurrentAudioDriver() << ", buffer "
              << zarvo::sdl::SdlSound::BufferFrames << " frames\n";
    std::cout << "  from the tick's due time: p50 " << Percentile(fromDue, 0.5) << " ms, p99 "
              << Percentile(fromDue, 0.99) << " ms, max " << Percentile(fromDue, 1) << " ms\n";
    std::cout << "  from the tick running:    p50 " << Percentile(fromRun, 0.5) << " ms, p99 "
              << Percentile(fromRun, 0.99) << " ms, max " << Percentile(fromRun, 1) << " ms\n";
    std::cout << "  goal: at most one tick + one buffer = " << bound << " ms\n";
    return 0;
}
