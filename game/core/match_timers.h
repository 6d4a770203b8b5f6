// The two timers of a match, which the program alone switches: the movement tick and the match clock.
#pragma once

#include "events.h"

namespace zarvo {

struct MatchTimers {
    Timer tmrMove;
    Timer tmrTimeLimit;
    explicit MatchTimers(const Clock& clock) : tmrMove(clock, 30), tmrTimeLimit(clock, 1000) {}
};

}  // namespace zarvo
