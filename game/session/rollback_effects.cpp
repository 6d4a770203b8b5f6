// The rumble keyed by tick; the rest goes to the program, whose sound log keys it.
#include "rollback_effects.h"

namespace zarvo::net {

void RollbackEffects::MoveTickRan(uint32_t tick, const ProgramState& state, const KeyState&, uint32_t,
                                  const TickResult& result) {
    const MatchState& match = state.match;
    // Only this machine's pads exist, and they all steer its player's ball.
    if (result.wallHit[static_cast<std::size_t>(m_localPlayer - 1)] &&
        m_rumbles.Admit({EffectKind::Wall, tick, m_localPlayer, 0}))
        m_controls.LocalWallHit();
    m_controls.TickEffects(tick, result, match);
}

void RollbackEffects::CommandRan(uint32_t tick, const StampedCommand&, const ProgramState& state, bool closed) {
    if (closed) m_controls.MatchEndEffect(tick, state.match);
}

void RollbackEffects::ClockTickRan(uint32_t tick, const ProgramState& state, bool closed) {
    if (closed) m_controls.MatchEndEffect(tick, state.match);
}

}  // namespace zarvo::net
