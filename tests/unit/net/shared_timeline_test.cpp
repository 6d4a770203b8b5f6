// The shared timeline's order and catch-up, and the input delay chosen from the round trip.
#include "net/shared_timeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <string>

namespace zarvo::net {
namespace {

std::string Trace(SharedTimeline& timeline, int64_t nowMs, int stopAfterMoves = -1) {
    std::string trace;
    int moves = 0;
    timeline.RunDue(nowMs, [&](const DueTick& t) {
        if (t.kind == TickKind::Move && moves == stopAfterMoves) return false;
        if (t.kind == TickKind::Move) ++moves;
        // Appended piece by piece: GCC 12 at -O3 misreads a prepend to a temporary as an overlap (-Wrestrict).
        trace += t.kind == TickKind::Move ? "M" : "C";
        trace += std::to_string(t.index) + " ";
        return true;
    });
    return trace;
}

TEST(SharedTimeline, TicksFallDueFromTheStartAndAMoveComesBeforeAClockAtTheSameMoment) {
    SharedTimeline timeline(5000);
    EXPECT_EQ(Trace(timeline, 4999), "");
    EXPECT_EQ(Trace(timeline, 5000), "M0 C0 ");
    EXPECT_EQ(Trace(timeline, 5059), "M1 ");
    EXPECT_EQ(Trace(timeline, 5060), "M2 ");
    // Movement ticks 3..33 fall due up to 5990; clock tick 1 at 6000 sits between moves 33 and 34.
    for (int i = 3; i <= 33; ++i) ASSERT_EQ(Trace(timeline, 5000 + 30 * i), std::string("M") + std::to_string(i) + " ");
    EXPECT_EQ(Trace(timeline, 6010), "C1 ");
    EXPECT_EQ(Trace(timeline, 6020), "M34 ");
    // At 8000 move 100 and clock 3 fall due together: the move first.
    while (timeline.Next().dueMs < 8000) Trace(timeline, timeline.Next().dueMs);
    EXPECT_EQ(timeline.Next(), (DueTick{TickKind::Move, 100, 8000}));
    EXPECT_EQ(Trace(timeline, 8000), "M100 C3 ");
}

TEST(SharedTimeline, ALateFrameRunsAtMostFourTicksAndTheRestFollowInLaterFrames) {
    SharedTimeline timeline(0);
    EXPECT_EQ(Trace(timeline, 200), "M0 C0 M1 M2 ");
    EXPECT_EQ(Trace(timeline, 200), "M3 M4 M5 M6 ");
    EXPECT_EQ(Trace(timeline, 200), "");
    EXPECT_EQ(timeline.MoveTicksRun(), 7);
    EXPECT_EQ(timeline.ClockTicksRun(), 1);
}

TEST(SharedTimeline, AMoveThatCannotRunHoldsBackEverythingAfterIt) {
    SharedTimeline timeline(0);
    // Move 0 comes first and waits for the other side; clock 0, due at the same moment, waits behind it.
    EXPECT_EQ(Trace(timeline, 1100, 0), "");
    EXPECT_EQ(timeline.Next(), (DueTick{TickKind::Move, 0, 0}));
    EXPECT_EQ(Trace(timeline, 1100, 2), "M0 C0 M1 ");
    EXPECT_EQ(timeline.Next(), (DueTick{TickKind::Move, 2, 60}));
}

// A timeline whose start moves, either way, runs the same ticks in the same order.
TEST(SharedTimeline, MovingTheStartKeepsTheOrder) {
    SharedTimeline steady(0), moved(0);
    std::string expected, got;
    for (int64_t now = 0; now <= 5000; now += 10) expected += Trace(steady, now);
    int64_t now = 0;
    for (const int64_t shift : {-7, 0, -333, 900, 50, -1013}) {
        moved.Shift(shift);
        for (int i = 0; i < 40; ++i, now += 10) got += Trace(moved, now);
    }
    while (moved.MoveTicksRun() < steady.MoveTicksRun() || moved.ClockTicksRun() < steady.ClockTicksRun())
        got += Trace(moved, now += 10);
    EXPECT_EQ(got.substr(0, expected.size()), expected);
}

// Movement ticks run in each second of frames `frameMs` apart from `from` to `to`, the timeline kept up to
// date and following another that `ahead` says is so far ahead.
std::vector<int64_t> TicksPerSecond(SharedTimeline& timeline, int64_t from, int64_t to, int64_t frameMs,
                                    const std::function<int64_t()>& ahead) {
    std::vector<int64_t> perSecond;
    int64_t inSecond = 0;
    for (int64_t now = from; now < to; now += frameMs) {
        if ((now - from) / 1000 != (now - frameMs - from) / 1000 && now > from) {
            perSecond.push_back(inSecond);
            inSecond = 0;
        }
        timeline.KeepUpToDate(now);
        timeline.RunDue(now, [&](const DueTick& t) {
            if (t.kind == TickKind::Move) {
                ++inSecond;
                timeline.FollowOther(ahead());
            }
            return true;
        });
    }
    return perSecond;
}

// After a freeze the start moves later by the time lost, instead of the backlog running fast; catching up
// with a timeline ahead never goes beyond 1.25 times the speed, and slowing for one behind stays gentle.
TEST(SharedTimeline, AStallOrAnotherTimelineNeverMakesTheTicksRunFast) {
    struct Case {
        const char* what;
        int64_t frozenMs;
        int64_t ahead;
        int64_t fewest, most;  // movement ticks in any whole second
    };
    const Case cases[] = {
        {"a 4 s freeze", 4000, 0, 33, 34},
        {"a timeline far ahead", 0, 100000, 33, 41},    // never beyond 1.25 x 33.3 = 41.7
        {"a timeline far behind", 0, -100000, 30, 34},  // 1000 / 33 = 30.3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int64_t frameMs : {1, 8, 16}) {
            SharedTimeline timeline(0);
            TicksPerSecond(timeline, 0, 1000, frameMs, [] { return 0; });
            const std::vector<int64_t> rates =
                TicksPerSecond(timeline, 1000 + c.frozenMs, 9000 + c.frozenMs, frameMs, [&] { return c.ahead; });
            for (const int64_t r : rates) {
                EXPECT_GE(r, c.fewest) << "frames " << frameMs << " ms apart";
                EXPECT_LE(r, c.most) << "frames " << frameMs << " ms apart";
            }
        }
    }
    SharedTimeline timeline(0);
    EXPECT_EQ(timeline.FollowOther(SharedTimeline::KeptTogetherMs - 1), 0) << "a small difference stays";
    EXPECT_EQ(timeline.KeepUpToDate(SharedTimeline::MostLateMs), 0) << "move 0 is late by no more than allowed";
    EXPECT_EQ(timeline.KeepUpToDate(SharedTimeline::MostLateMs + 70), 70);
    EXPECT_EQ(timeline.StartMs(), 70);
}

TEST(SharedTimeline, DelayFromTheRoundTrip) {
    const std::pair<int64_t, int32_t> table[] = {
        {-5, 1},  {0, 1},    {40, 1},   // (20 + 10) / 30 = 1
        {41, 2},  {50, 2},   {100, 2},  // (25 + 10) / 30 rounds up to 2; (50 + 10) / 30 = 2
        {101, 3}, {150, 3},             // 150 ms: (75 + 10) / 30 = 2.83
        {520, 9}, {521, 10}, {580, 10}, {100000, 10},
    };
    for (const auto& [rtt, d] : table) EXPECT_EQ(InputDelayFor(rtt), d) << "rtt " << rtt;
}

}  // namespace
}  // namespace zarvo::net
