// Monotonic time from SDL; wall-clock time from the C library, read with the thread-safe calls.
#include "sdl_clock.h"

#include <SDL_timer.h>

#include <chrono>
#include <ctime>

namespace zarvo::sdl {

namespace {

// Supplies time from two sources: SDL's ticks for measuring intervals, and one system clock
// reading, split into local calendar fields and a fraction, for the time of day. The second
// follows the machine's clock and can jump when that is set, so it does not suit intervals.
struct LocalReading {
    std::tm tm{};
    int64_t microseconds = 0;
};

LocalReading ReadLocal() {
    const auto now = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // Seconds and fraction come from the same reading, so they belong together: 1500000 becomes 1
    // second and 500000 microseconds.
    const std::time_t seconds = static_cast<std::time_t>(us / 1000000);
    LocalReading r;
    localtime_r(&seconds, &r.tm);
    r.microseconds = us % 1000000;
    return r;
}

}  // namespace

int64_t SdlClock::NowMs() const { return static_cast<int64_t>(SDL_GetTicks64()); }

float SdlClock::SecondsSinceMidnight() const {
    const LocalReading r = ReadLocal();
    const double s =
        r.tm.tm_hour * 3600.0 + r.tm.tm_min * 60.0 + r.tm.tm_sec + static_cast<double>(r.microseconds) / 1e6;
    return static_cast<float>(s);
}

LocalDateTime SdlClock::LocalNow() const {
    const LocalReading r = ReadLocal();
    LocalDateTime t;
    t.Year = r.tm.tm_year + 1900;
    t.Month = r.tm.tm_mon + 1;
    t.Day = r.tm.tm_mday;
    t.Hour = r.tm.tm_hour;
    t.Minute = r.tm.tm_min;
    t.Second = r.tm.tm_sec;
    return t;
}

uint32_t SdlClock::Seed() const {
    // The counter's upper half is folded onto the lower, so its high bits still count after the
    // cut to 32 bits.
    return static_cast<uint32_t>(SDL_GetPerformanceCounter() ^ (SDL_GetPerformanceCounter() >> 32));
}

}  // namespace zarvo::sdl
