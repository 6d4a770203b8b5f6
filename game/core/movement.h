// The movement tick: keyboard, the pause after a wall hit, pixel steps with contact tests, friction, walls.
#pragma once

#include "clock.h"
#include "keyboard.h"
#include "match.h"

namespace zarvo {

// What a tick reads and writes besides the match: the keyboard, the timers Escape stops, the clock.
struct TickContext {
    KeyboardDevice& keyboard;
    KeyState& keys;
    MatchTimers& timers;
    const Clock& clock;
};

inline constexpr double Friction = 1.03;
inline constexpr double StopThreshold = 0.1;
inline constexpr int32_t PauseTicks = 30;

void MoveTick(MatchState& match, TickContext& ctx);

// Contact test and collision response between players 1 and 2; true when they touched.
bool Bounce(PlayerTable& players, int32_t bouncing);

// Moves `pos` by `dir` one pixel at a time while floor(pos + offset) differs from `border`, with the
// result of doing so literally. When pixel steps can no longer change `pos` (it is too far out for a
// step to count), the edge is put on the border instead.
double PushToBorder(double pos, double offset, double border, int dir);

}  // namespace zarvo
