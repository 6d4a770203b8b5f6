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
    void MoveTickRan(uint32_t tick, const ProgramState& state, const KeyState& keys, uint32_t seed,
                     const TickResult& result) override;
    void CommandRan(uint32_t tick, const StampedCommand&, const ProgramState& state, bool closed) override;
    void ClockTickRan(uint32_t tick, const ProgramState& state, bool closed) override;

private:
    int32_t m_localPlayer;
    LocalControls& m_controls;
    EffectLog m_rumbles;
};

}  // namespace zarvo::net
