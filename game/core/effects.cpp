// Effects derived from the tick's result, and the log that lets each out once.
#include "effects.h"

#include <algorithm>
#include <cmath>

namespace zarvo {

std::string_view EffectName(EffectKind kind) {
    switch (kind) {
        case EffectKind::Bounce: return "bounce";
        case EffectKind::Wall: return "wall";
        case EffectKind::Replace: return "replace";
        case EffectKind::Win: return "win";
        case EffectKind::Draw: return "draw";
        case EffectKind::Click: return "click";
        case EffectKind::Pad: return "pad";
    }
    return "click";
}

int32_t PanFor(double x, int32_t dispX) {
    if (dispX <= 0 || !std::isfinite(x)) return 0;
    const double pan = std::round(x / dispX * 200 - 100);
    return static_cast<int32_t>(std::clamp(pan, -100.0, 100.0));
}

Effect MatchEndEffect(uint32_t tick, const MatchState& match) {
    const MatchOutcome r = match.MatchResult;
    if (r == MatchOutcome::Player1Won || r == MatchOutcome::Player2Won)
        return {EffectKind::Win, tick, static_cast<int32_t>(r), 0};
    return {EffectKind::Draw, tick, 0, 0};
}

std::vector<Effect> TickEffects(uint32_t tick, const TickResult& result, const MatchState& match) {
    std::vector<Effect> effects;
    if (result.replaced) effects.push_back({EffectKind::Replace, tick, 0, 0});
    if (result.bounceX) effects.push_back({EffectKind::Bounce, tick, 0, PanFor(*result.bounceX, match.dispX)});
    // A wall leaves the ball on its border until the re-placement, so the state still shows where it hit.
    for (int player = 1; player <= 2; ++player)
        if (result.wallHit[static_cast<size_t>(player - 1)])
            effects.push_back({EffectKind::Wall, tick, player, PanFor(match.Players[player].X, match.dispX)});
    if (result.matchClosed) effects.push_back(MatchEndEffect(tick, match));
    return effects;
}

bool EffectLog::Admit(const Effect& effect) {
    if (uint64_t{effect.tick} + KeptTicks < m_newest) return false;
    if (!m_seen.insert({effect.tick, effect.kind, effect.player}).second) return false;
    if (effect.tick > m_newest) {
        m_newest = effect.tick;
        // Keys are ordered by tick first: everything before the window is at the front.
        const Key oldest{m_newest >= KeptTicks ? m_newest - KeptTicks : 0, EffectKind::Bounce, INT32_MIN};
        m_seen.erase(m_seen.begin(), m_seen.lower_bound(oldest));
    }
    return true;
}

}  // namespace zarvo
