// The shared virtual time's turns.
#include "shared_time.h"

#include <algorithm>

namespace zarvo::test {

// This starts no new choice of who runs; the span counts from the next Schedule on. `untilMs`
// itself is outside the hold.
void SharedTime::Hold(int index, int64_t fromMs, int64_t untilMs) {
    std::lock_guard lock(m_mutex);
    Part& p = m_parts.at(static_cast<size_t>(index));
    p.heldFromMs = fromMs;
    p.heldUntilMs = untilMs;
}

int64_t SharedTime::NowMs() {
    std::lock_guard lock(m_mutex);
    return m_nowMs;
}

void SharedTime::Wait(int index, VirtualClock& clock, int64_t forMs) {
    std::unique_lock lock(m_mutex);
    Part& me = m_parts.at(static_cast<size_t>(index));
    me.wakeMs = m_nowMs + forMs;
    me.arrived = true;
    // While another participant runs, an arriving one just queues, or two would run at once.
    if (m_running == index || m_running < 0) Schedule();
    m_turn.notify_all();
    m_turn.wait(lock, [&] { return m_running == index; });
    // The clock is moved by the difference, so it catches up in one jump after a hold and does not
    // go back.
    if (m_nowMs > clock.NowMs()) clock.Advance(m_nowMs - clock.NowMs());
}

void SharedTime::Leave(int index) {
    std::lock_guard lock(m_mutex);
    Part& me = m_parts.at(static_cast<size_t>(index));
    me.left = true;
    if (m_running == index || m_running < 0) Schedule();
    m_turn.notify_all();
}

void SharedTime::Schedule() {
    m_running = -1;
    // Everyone must have come to its first wait before anyone runs: a thread still starting holds the time.
    for (const Part& p : m_parts)
        if (!p.left && !p.arrived) return;
    // If no one is due, the time moves to the earliest due moment and the second pass finds its
    // owner. At 100, with wakes at 120 and 130 and the first held from 110 to 200, the second runs
    // at 130. Ties go to the lower index.
    for (;;) {
        int64_t earliest = std::numeric_limits<int64_t>::max();
        const size_t n = m_parts.size();
        for (size_t k = 0; k < n; ++k) {
            const Part& p = m_parts[k];
            if (p.left) continue;
            const bool held = p.wakeMs >= p.heldFromMs && p.wakeMs < p.heldUntilMs;
            const int64_t due = held ? p.heldUntilMs : p.wakeMs;
            if (due <= m_nowMs) {
                m_running = static_cast<int>(k);
                return;
            }
            earliest = std::min(earliest, due);
        }
        if (earliest == std::numeric_limits<int64_t>::max()) return;  // everyone has left
        m_nowMs = earliest;
    }
}

}  // namespace zarvo::test
