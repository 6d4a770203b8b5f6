// The headless driver's watch on a network session: holds ticks back for `ticks N`, shifts a ball for
// `netfault`, and keeps the figures `netstats` prints.
#pragma once

#include "core/clock.h"
#include "core/shared_state.h"
#include "session/net_session.h"

#include <optional>
#include <vector>

namespace zarvo::sim {

class SessionRecorder final : public net::SessionProbe {
public:
    explicit SessionRecorder(const Clock& clock) : m_clock(clock) {}

    // No movement tick runs beyond `count` run in all, until cleared.
    void StopAfterMoveTicks(std::optional<int64_t> count) { m_tickLimit = count; }
    // A rollback session's confirmed state once `count` ticks have run on final keys is kept, the ticks
    // shown going on meanwhile: what `netstate` prints after `ticks N`.
    void KeepConfirmedAt(int64_t count) {
        m_keepAt = count;
        m_kept.reset();
    }
    const std::optional<SharedState>& KeptConfirmed() const { return m_kept; }
    std::optional<int64_t> KeptAt() const { return m_keepAt; }
    // This side alone shifts player 1 by a pixel at movement tick `tick`, which the hash exchange must catch.
    void InjectFaultAt(uint32_t tick) { m_faultAt = tick; }

    struct Stats {
        int64_t elapsedMs = 0;   // since the session began, up to now or the end
        int64_t timelineMs = 0;  // how far the shared timeline has gone by then
        int64_t moveTicks = 0;
        int64_t stalls = 0;  // waits for the other's keys
        int64_t longestStallMs = 0;
        uint64_t bytesSent = 0;  // payload handed to the link
        uint64_t bytesReceived = 0;
        int64_t delayChanges = 0;
        int64_t shiftedMs = 0;  // how far the timeline's start moved later for stalls and freezes
        // A rollback session's corrections: ticks run again, and how far the other ball jumped, each.
        std::vector<uint32_t> ticksRunAgain;
        std::vector<double> shiftsPx;
    };
    Stats Statistics(const net::NetSession& session) const;

    bool MayRun(int64_t movesRun) override { return !m_tickLimit || movesRun < *m_tickLimit; }
    void TickRan(uint32_t tick, ProgramState& state) override;
    void Stalled(int64_t ms) override;
    void DelayChanged(int32_t) override { ++m_delayChanges; }
    void TimelineShifted(int64_t ms) override { m_shiftedMs += ms; }
    void Corrected(uint32_t ticks, double shiftPx) override;
    void LinkClosing(const net::Transport& link) override;
    // The session's link while it is open, for its byte counts; the session says when it closes it.
    void Watch(const net::Transport* link) { m_link = link; }

private:
    const Clock& m_clock;
    std::optional<int64_t> m_tickLimit;
    std::optional<int64_t> m_keepAt;
    std::optional<SharedState> m_kept;
    uint32_t m_faultAt = 0;
    int64_t m_stalls = 0;
    int64_t m_longestStallMs = 0;
    int64_t m_endedMs = -1;
    int64_t m_delayChanges = 0;
    int64_t m_shiftedMs = 0;
    std::vector<uint32_t> m_ticksRunAgain;
    std::vector<double> m_shiftsPx;
    const net::Transport* m_link = nullptr;
    uint64_t m_bytesSent = 0;
    uint64_t m_bytesReceived = 0;
};

}  // namespace zarvo::sim
