// What the runs of a rollback session let out to this machine's player: the sound and the pads' rumble,
// each effect once by its (tick, kind, player), however often its tick runs again.
#pragma once

#include "core/effects.h"
#include "core/session_hooks.h"
#include "net/rollback_inputs.h"

namespace zarvo::net {

class RollbackEffects final : public TickSink {
public:
    RollbackEffects(Side local, LocalControls& controls)
        : m_localPlayer(local == Side::Host ? 1 : 2), m_controls(controls) {}

    // The sound keeps its own log of the same keys; the rumble has none, so it is keyed here.
    void MoveTickRan(uint32_t tick, const TickResult& result, const MatchState& match) override;
    void MatchClosed(uint32_t tick, const MatchState& match) override { m_controls.MatchEndEffect(tick, match); }

private:
    int32_t m_localPlayer;
    LocalControls& m_controls;
    EffectLog m_rumbles;
};

}  // namespace zarvo::net
