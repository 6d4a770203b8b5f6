// Everything the rules and the screens change during a run, and the one life-cycle of a match on it: every
// start, close and tick of a match, local or in a session, goes through these.
#pragma once

#include "key_codes.h"
#include "match.h"
#include "match_timers.h"
#include "menu.h"
#include "movement.h"

namespace zarvo {

struct ProgramState {
    MatchState match;
    ScreenLoopState screen;
    MatchTimers timers;
    explicit ProgramState(const Clock& clock) : timers(clock) {}
};

// Shows the field and switches both match timers on.
void StartMatch(ProgramState& state);

// Both timers off, then EndMatch: the menu names the result.
void CloseMatch(ProgramState& state);

// The end of whatever runs: a match that runs closes; one the point limit closed already, whose timers go on,
// only has them stopped, so that its result stands.
void StopMatch(ProgramState& state);

// One movement tick on `keys`; `seed` reseeds the placement after a pause. Escape seen stops both timers,
// also when the tick went on to fail.
TickResult RunMoveTick(ProgramState& state, const KeyState& keys, uint32_t seed);

// One second of the match clock; true when it reached the time limit and closed the match.
bool RunClockTick(ProgramState& state);

}  // namespace zarvo
