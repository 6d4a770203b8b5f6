// Opening the sound device, and the path every effect takes to it.
#include "sound_effects.h"

#include <algorithm>

namespace zarvo {

// Opens the sound device and passes effects on to it, with m_device set only after a successful
// open. Tick and MatchEnd send their effects through the log, which decides whether each is
// played.
void SoundEffects::Open(SoundDevice* device, const std::filesystem::path& folder, int32_t volume,
                        std::ostream& errors) {
    m_device = nullptr;
    if (!device || volume <= 0) return;
    if (const auto failure = device->Open(folder, std::min(volume, int32_t{100}))) {
        errors << "zarvo: no sound: " << *failure << "\n";
        errors.flush();
        return;
    }
    m_device = device;
}

void SoundEffects::Tick(uint32_t tick, const TickResult& result, const MatchState& match) {
    // Advances even without a device, and an older tick cannot move it back.
    m_newestTick = std::max(m_newestTick, tick);
    if (!m_device) return;
    for (const Effect& e : TickEffects(tick, result, match)) Emit(e);
}

void SoundEffects::MatchEnd(uint32_t tick, const MatchState& match) {
    m_newestTick = std::max(m_newestTick, tick);
    if (m_device) Emit(MatchEndEffect(tick, match));
}

void SoundEffects::Emit(const Effect& effect) {
    if (m_log.Admit(effect)) Play(effect);
}

void SoundEffects::Play(const Effect& effect) {
    if (m_device) m_device->Play(effect);
}

}  // namespace zarvo
