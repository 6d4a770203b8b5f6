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
    // A timeline that goes on after `moves` movement and `clocks` clock ticks, its next tick due at `nextDueMs`.
    static SharedTimeline GoingOn(int64_t nextDueMs, int64_t moves, int64_t clocks) {
        SharedTimeline t(0);
        t.m_moves = moves;
        t.m_clocks = clocks;
        t.m_startMs = nextDueMs - (t.Next().dueMs - t.m_startMs);
        return t;
    }

    // A tick runs at most this long after it fell due; beyond, the timeline's start moves later by the time
    // lost (a stall, a freeze), so that the backlog is never run fast.
    static constexpr int64_t MostLateMs = MoveIntervalMs;
    // How far one movement tick may move the start to keep with the other machine: earlier by at most 5 ms
    // (the next tick comes 25 ms after, 1.2 times the speed, which leaves room under 1.25 times for the one
    // tick a frame may run late), later by at most 3 ms (a gentle slowing).
    static constexpr int64_t MostHurryMs = 5;
    static constexpr int64_t MostSlowingMs = 3;
    // Differences smaller than this are left alone.
    static constexpr int64_t KeptTogetherMs = 8;

    int64_t StartMs() const { return m_startMs; }
    // Moves the start, and every tick's due time with it, by `ms` (positive: later); the order stays.
    void Shift(int64_t ms) { m_startMs += ms; }
    // The next tick fell due more than MostLateMs before `nowMs`: the start moves later so that it did not.
    // Returns the time moved.
    int64_t KeepUpToDate(int64_t nowMs);
    // After a movement tick ran: the start moves a little towards the other machine's timeline, which is
    // `otherAheadMs` ahead of this one. Returns the time moved (positive: later).
    int64_t FollowOther(int64_t otherAheadMs);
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
// time enough for them to reach the other machine. The first delay of a session, from the handshake.
int32_t InputDelayFor(int64_t roundTripMs);

}  // namespace zarvo::net
