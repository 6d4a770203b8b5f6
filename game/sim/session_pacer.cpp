// Real-time pacing of a session's frames.
#include "session_pacer.h"

#include <thread>

namespace zarvo::sim {

void RealTimePacer::Start(VirtualClock& clock) {
    m_realStart = m_nextFrame = std::chrono::steady_clock::now();
    m_virtualStart = clock.NowMs();
}

void RealTimePacer::Follow(VirtualClock& clock) const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_realStart);
    const int64_t target = m_virtualStart + elapsed.count();
    if (target > clock.NowMs()) clock.Advance(target - clock.NowMs());
}

// The link's own service call has waited already.
void RealTimePacer::HandshakePass(VirtualClock& clock, int) { Follow(clock); }

void RealTimePacer::Frame(VirtualClock& clock, int64_t periodMs) {
    m_nextFrame += std::chrono::milliseconds(periodMs);
    const auto now = std::chrono::steady_clock::now();
    // A driver that fell behind does not rush to catch up: the frames are paced, the ticks queue.
    if (m_nextFrame < now) m_nextFrame = now;
    std::this_thread::sleep_until(m_nextFrame);
    Follow(clock);
}

}  // namespace zarvo::sim
