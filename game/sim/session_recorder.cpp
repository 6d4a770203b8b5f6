// The driver's session figures and test aids.
#include "session_recorder.h"

#include "core/program_state.h"

#include <algorithm>

namespace zarvo::sim {

// Gathers a session's figures from the callbacks it makes and copies them out as one Stats
// snapshot. Counts build up as stalls and corrections arrive. Closing the link freezes the end
// time and the byte totals, which the snapshot then uses in place of the running clock and the
// live link.
void SessionRecorder::TickRan(uint32_t tick, ProgramState& state) {
    if (m_faultAt != 0 && tick == m_faultAt) state.match.Players[1].X += 1;
    // With a keep count of 10 the state is captured after tick 9, any fault shift already in it.
    if (m_keepAt && static_cast<int64_t>(tick) + 1 == *m_keepAt) m_kept = CaptureShared(state);
}

void SessionRecorder::Stalled(int64_t ms) {
    ++m_stalls;
    m_longestStallMs = std::max(m_longestStallMs, ms);
}

void SessionRecorder::Corrected(uint32_t ticks, double shiftPx) {
    // A long session keeps its first million: enough for any figure drawn from them.
    if (m_ticksRunAgain.size() >= 1000000) return;
    m_ticksRunAgain.push_back(ticks);
    m_shiftsPx.push_back(shiftPx);
}

void SessionRecorder::LinkClosing(const net::Transport& link) {
    m_endedMs = m_clock.NowMs();
    m_bytesSent = link.BytesSent();
    m_bytesReceived = link.BytesReceived();
    m_link = nullptr;
}

SessionRecorder::Stats SessionRecorder::Statistics(const net::NetSession& session) const {
    Stats s;
    const std::optional<int64_t> start = session.TimelineStartMs(), began = session.BeganMs();
    // Without both times there is no span to measure, so the zero defaults go back.
    if (!start || !began) return s;
    const int64_t until = m_endedMs >= 0 ? m_endedMs : m_clock.NowMs();
    s.elapsedMs = until - *began;
    s.timelineMs = until - *start;
    s.delayChanges = m_delayChanges;
    s.shiftedMs = m_shiftedMs;
    s.moveTicks = session.MoveTicksRun();
    s.stalls = m_stalls;
    s.longestStallMs = m_longestStallMs;
    s.bytesSent = m_link ? m_link->BytesSent() : m_bytesSent;
    s.bytesReceived = m_link ? m_link->BytesReceived() : m_bytesReceived;
    s.ticksRunAgain = m_ticksRunAgain;
    s.shiftsPx = m_shiftsPx;
    return s;
}

}  // namespace zarvo::sim
