// Frame-cap deadlines.
#include "frame_cap.h"

#include "common/controls_rules.h"

#include <algorithm>

namespace zarvo {

// Both early returns leave the interval at 0, which makes WaitNs return 0 at once.
FrameCap::FrameCap(int32_t maxFrameRate, int32_t refreshRate) {
    if (!CapsFrameRate(maxFrameRate)) return;
    if (refreshRate > 0 && maxFrameRate >= refreshRate) return;
    m_intervalNs = 1'000'000'000 / maxFrameRate;
}

int64_t FrameCap::WaitNs(int64_t nowNs) {
    if (!Active()) return 0;
    if (!m_started || nowNs - m_nextNs >= m_intervalNs) {
        m_started = true;
        m_nextNs = nowNs + m_intervalNs;
        return 0;
    }
    const int64_t wait = std::max<int64_t>(0, m_nextNs - nowNs);
    // Advances from the old deadline, not from now: with a 10 ms interval and a deadline of 10, a
    // call at 13 waits 0 and the next deadline is 20.
    m_nextNs += m_intervalNs;
    return wait;
}

}  // namespace zarvo
