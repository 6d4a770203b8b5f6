// The match's life-cycle on the program's state.
#include "program_state.h"

namespace zarvo {

namespace {
void SwitchTimers(MatchTimers& timers, bool on) {
    timers.tmrMove.SetEnabled(on);
    timers.tmrTimeLimit.SetEnabled(on);
}
}  // namespace

void StartMatch(ProgramState& state) {
    ShowScreen(state.match, state.screen, GameScreen::StatePlaying);
    SwitchTimers(state.timers, true);
}

void CloseMatch(ProgramState& state) {
    SwitchTimers(state.timers, false);
    EndMatch(state.match);
}

void StopMatch(ProgramState& state) {
    // StatePlaying tells a running match from one already ended; the latter must not go through
    // EndMatch again.
    if (state.match.GameState == GameScreen::StatePlaying) CloseMatch(state);
    else SwitchTimers(state.timers, false);
}

TickResult RunMoveTick(ProgramState& state, const KeyState& keys, uint32_t seed) {
    const TickResult result = MoveTick(state.match, keys, seed);
    // ReadKeyboard has already run EndMatch on Escape, so just the timers are left to stop. A
    // close by the point limit leaves escapeSeen false and the timers on.
    if (result.escapeSeen) SwitchTimers(state.timers, false);
    return result;
}

bool RunClockTick(ProgramState& state) { return ClockTick(state.match); }

}  // namespace zarvo
