// The game's sounds: the device opened (or not) after the display, and each effect let out once.
#pragma once

#include "effects.h"
#include "sound.h"

#include <filesystem>
#include <ostream>

namespace zarvo {

class SoundEffects {
public:
    // Volume 0 opens no device. A device that cannot open leaves the game silent, with one line on `errors`.
    void Open(SoundDevice* device, const std::filesystem::path& folder, int32_t volume, std::ostream& errors);
    bool Audible() const { return m_device != nullptr; }

    // A movement tick ran, locally or in a session (there with the session's tick).
    void Tick(uint32_t tick, const TickResult& result, const MatchState& match);
    // The match closed outside a movement tick.
    void MatchEnd(uint32_t tick, const MatchState& match);
    // Menu and pads belong to no tick: they come once by nature, and are heard at the newest tick.
    void Click() { Play({EffectKind::Click, m_newestTick, 0, 0}); }
    void PadConnected() { Play({EffectKind::Pad, m_newestTick, 0, 0}); }

private:
    void Emit(const Effect& effect);
    void Play(const Effect& effect);

    SoundDevice* m_device = nullptr;
    EffectLog m_log;
    uint32_t m_newestTick = 0;
};

}  // namespace zarvo
