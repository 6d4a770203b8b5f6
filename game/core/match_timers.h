// The two timers of a match, which the match's life-cycle alone switches: the movement tick and the clock.
#pragma once

#include "events.h"

#include <cstdint>

namespace zarvo {

// One movement tick and one second of the match clock; local timers and the shared timeline both beat so.
inline constexpr int32_t MoveIntervalMs = 30;
inline constexpr int32_t ClockIntervalMs = 1000;

struct MatchTimers {
    Timer tmrMove;
    Timer tmrTimeLimit;
    explicit MatchTimers(const Clock& clock) : tmrMove(clock, MoveIntervalMs), tmrTimeLimit(clock, ClockIntervalMs) {}
};

}  // namespace zarvo
