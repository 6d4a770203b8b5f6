// Order of the shared ticks and the choice of the input delay.
#include "shared_timeline.h"

#include "wire.h"

#include <algorithm>
#include <cstdlib>

namespace zarvo::net {

DueTick SharedTimeline::Next() const {
    const int64_t move = m_startMs + MoveIntervalMs * m_moves;
    const int64_t clock = m_startMs + ClockIntervalMs * m_clocks;
    if (move <= clock) return {TickKind::Move, m_moves, move};
    return {TickKind::Clock, m_clocks, clock};
}

int64_t SharedTimeline::KeepUpToDate(int64_t nowMs) {
    const int64_t late = nowMs - Next().dueMs - MostLateMs;
    if (late <= 0) return 0;
    m_startMs += late;
    return late;
}

int64_t SharedTimeline::FollowOther(int64_t otherAheadMs) {
    if (std::abs(otherAheadMs) < KeptTogetherMs) return 0;
    // A fraction of the difference a tick, so that the two, each moving towards the other, do not overshoot.
    const int64_t step = otherAheadMs > 0 ? -std::min(MostHurryMs, std::max<int64_t>(1, otherAheadMs / 16))
                                          : std::min(MostSlowingMs, std::max<int64_t>(1, -otherAheadMs / 16));
    m_startMs += step;
    return step;
}

int32_t InputDelayFor(int64_t roundTripMs) {
    // (rtt / 2 + 10) / 30 = (rtt + 20) / 60, kept in whole numbers so the ceiling is exact.
    const int64_t rtt = std::clamp<int64_t>(roundTripMs, 0, 60 * MaxDelay);
    const int64_t d = (rtt + 20 + 59) / 60;
    return static_cast<int32_t>(std::clamp<int64_t>(d, MinDelay, MaxDelay));
}

}  // namespace zarvo::net
