// The session's clock: movement and clock ticks at fixed moments from the session's start, run in one
// order on both machines, and the input delay chosen from the round trip.
#pragma once

#include "core/match_timers.h"

#include <algorithm>
#include <cstdint>

namespace zarvo::net {

inline constexpr int MaxTicksPerFrame = 4;

enum class TickKind : uint8_t { Move, Clock };

struct DueTick {
    TickKind kind = TickKind::Move;
    int64_t index = 0;  // movement tick n or clock tick m, each counted from 0
    int64_t dueMs = 0;
    bool operator==(const DueTick&) const = default;
};

// Movement tick n is due at start + 30 n ms, clock tick m at start + 1000 m ms; a movement tick comes
// before a clock tick due at the same moment. Unlike the local timers these queue: every tick runs, late
// ones a few per frame, so that both machines run the same sequence.
class SharedTimeline {
public:
    explicit SharedTimeline(int64_t startMs) : m_startMs(startMs) {}

    int64_t StartMs() const { return m_startMs; }
    // The other machine's timeline began no later than `startMs`: this one moves back to it, so that the
    // two keep together. Never later: a timeline only catches up. The order of the ticks stays the same,
    // since every tick's due time moves by the same amount.
    void StartNoLaterThan(int64_t startMs) { m_startMs = std::min(m_startMs, startMs); }
    // The next tick in the shared order, due or not.
    DueTick Next() const;
    int64_t MoveTicksRun() const { return m_moves; }
    int64_t ClockTicksRun() const { return m_clocks; }

    // Runs the ticks due by `nowMs`, in order, at most MaxTicksPerFrame of them. `run` gets each and says
    // whether it ran; a tick that cannot run yet (a movement tick waiting for the other side's keys)
    // stops the frame there and is offered again in the next. Returns the number run.
    template <typename Run>
    int RunDue(int64_t nowMs, Run&& run) {
        int ran = 0;
        while (ran < MaxTicksPerFrame) {
            const DueTick t = Next();
            if (t.dueMs > nowMs || !run(t)) break;
            Passed(t.kind);
            ++ran;
        }
        return ran;
    }

private:
    void Passed(TickKind kind) { ++(kind == TickKind::Move ? m_moves : m_clocks); }

    int64_t m_startMs;
    int64_t m_moves = 0;
    int64_t m_clocks = 0;
};

// D = max(1, ceil((rtt / 2 + 10 ms) / 30 ms)), at most 10: keys pressed now act D movement ticks later,
// time enough for them to reach the other machine.
int32_t InputDelayFor(int64_t roundTripMs);

}  // namespace zarvo::net
