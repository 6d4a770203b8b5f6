// The rumble keyed by tick; the rest goes to the program, whose sound log keys it.
#include "rollback_effects.h"

namespace zarvo::net {

void RollbackEffects::MoveTickRan(uint32_t tick, const TickResult& result, const MatchState& match) {
    // Only this machine's pads exist, and they all steer its player's ball.
    if (result.wallHit[static_cast<std::size_t>(m_localPlayer - 1)] &&
        m_rumbles.Admit({EffectKind::Wall, tick, m_localPlayer, 0}))
        m_controls.LocalWallHit();
    m_controls.TickEffects(tick, result, match);
}

}  // namespace zarvo::net
