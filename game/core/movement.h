// The movement tick: keyboard, the pause after a wall hit, pixel steps with contact tests, friction, walls.
#pragma once

#include "errors.h"
#include "key_codes.h"
#include "match.h"

#include <array>
#include <optional>

namespace zarvo {

// What a tick did that its caller acts on. A tick that raises ends where it stands: what it had changed
// stays, `error` holds what it raised, and the flags say what it saw up to there.
struct TickResult {
    bool escapeSeen = false;        // the caller stops both match timers
    bool matchClosed = false;       // EndMatch ran, by Escape or by the point limit
    std::array<bool, 2> wallHit{};  // by player - 1: that player's ball hit a wall in this tick
    // The first contact of the tick that changed a speed, with the x midway between the centres then.
    // A touch that leaves every speed as it was is nothing anyone hears, so it is not kept.
    std::optional<double> bounceX;
    bool replaced = false;  // the pause ended: both balls were put back near the centre
    std::optional<GameError> error;
};

inline constexpr double Friction = 1.03;
inline constexpr double StopThreshold = 0.1;
inline constexpr int32_t PauseTicks = 30;

// One movement tick on the keys as read for it; `clockSeed` reseeds the placement after a pause.
TickResult MoveTick(MatchState& match, const KeyState& keys, uint32_t clockSeed);

// The keyboard step, the tick's first: Escape closes the match, Tab flips the overlay, the movement keys
// accelerate (only away from the other ball while the two touch), then the speed clamp.
void ReadKeyboard(MatchState& match, const KeyState& keys, TickResult& result);

// The rounded distance of the two centres is below the contact distance (Overflow when it does not fit).
bool BallsTouch(const PlayerTable& players);

// Contact test and collision response between players 1 and 2; true when they touched.
bool Bounce(PlayerTable& players, int32_t bouncing);

// Moves `pos` by `dir` one pixel at a time while floor(pos + offset) differs from `border`, with the
// result of doing so literally. When pixel steps can no longer change `pos` (it is too far out for a
// step to count), the edge is put on the border instead.
double PushToBorder(double pos, double offset, double border, int dir);

}  // namespace zarvo
