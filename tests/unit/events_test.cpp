// Timers that do not queue and the order in which pending events run.
#include "core/errors.h"
#include "core/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo {
namespace {

struct Pump : ::testing::Test {
    VirtualClock clock;
    QueuedEvents queue;
    std::string trace;
    EventPump pump{queue, [this](const InputEvent& e) {
                       // Appended piece by piece: GCC 12 at -O3 misreads a prepend to a temporary (-Wrestrict).
                       trace += 'k';
                       trace += std::to_string(e.keyCode);
                       if (e.keyCode == 99) throw GameError(Err::Overflow, "Overflow");
                   }};
    Timer fast{clock, 30};
    Timer slow{clock, 1000};

    void SetUp() override {
        pump.AddTimer(fast, [this] { trace += "F"; });
        pump.AddTimer(slow, [this] { trace += "S"; });
    }
    void Key(int16_t code) {
        InputEvent e;
        e.kind = InputEvent::Kind::KeyDown;
        e.keyCode = code;
        queue.Push(e);
    }
};

TEST_F(Pump, TimersDoNotQueueAndKeepTheirGrid) {
    fast.SetEnabled(true);
    clock.Advance(29);
    pump.ProcessPending();
    EXPECT_EQ(trace, "");
    clock.Advance(1);
    pump.ProcessPending();
    EXPECT_EQ(trace, "F");
    clock.Advance(100);  // due at 60, 90 and 120 passed by 130: one event
    pump.ProcessPending();
    pump.ProcessPending();
    EXPECT_EQ(trace, "FF");
    clock.Advance(20);  // 150 is on the grid (enable + 5 x 30), not 130 + 30
    pump.ProcessPending();
    EXPECT_EQ(trace, "FFF");
    clock.Advance(29);
    pump.ProcessPending();
    EXPECT_EQ(trace, "FFF");
}

// Ticks counted over a run of frames on the virtual clock: the count follows the interval, not the frame length.
struct Timeline {
    std::vector<int64_t> frameSteps;  // repeated in turn
    int64_t durationMs;
    int32_t intervalMs;
    int expectedTicks;
};

TEST(TimerTimeline, TicksFollowTheIntervalWhateverTheFrameLength) {
    const Timeline cases[] = {
        {{20}, 6000, 30, 200},          // movement at 50 frames/s: 200, not 150
        {{600}, 30000, 1000, 30},       // the match clock with 600 ms frames: 30 s counted in 30 s
        {{30}, 30000, 1000, 30},        // and with 30 ms frames: every 1000 ms, not every 1020
        {{100}, 6000, 30, 60},          // frames longer than the interval: one tick per frame, no queue
        {{17, 17, 16}, 3000, 30, 100},  // a 60 Hz clock in whole milliseconds
        {{30}, 6000, 30, 200},          // frames on the interval: unchanged
        {{13}, 6000, 30, 200},          // 75 Hz rounded
        {{7}, 6000, 30, 200},
    };
    for (const Timeline& c : cases) {
        VirtualClock clock;
        QueuedEvents queue;
        EventPump pump{queue, [](const InputEvent&) {}};
        Timer timer{clock, c.intervalMs};
        int ticks = 0;
        pump.AddTimer(timer, [&] { ++ticks; });
        timer.SetEnabled(true);
        size_t i = 0;
        while (clock.NowMs() < c.durationMs) {
            clock.Advance(c.frameSteps[i++ % c.frameSteps.size()]);
            pump.ProcessPending();
        }
        EXPECT_EQ(ticks, c.expectedTicks) << "frames of " << c.frameSteps.front() << " ms, interval " << c.intervalMs
                                          << " ms, " << c.durationMs << " ms";
    }
}

TEST_F(Pump, InputFirstInArrivalOrderThenDueTimersInTheirOrder) {
    fast.SetEnabled(true);
    slow.SetEnabled(true);
    clock.Advance(1000);
    Key(3);
    Key(99);  // a failing handler ends there; the rest still run
    Key(7);
    pump.ProcessPending();
    EXPECT_EQ(trace, "k3k99k7FS");
}

TEST_F(Pump, DisabledTimersDoNotRunAndEnablingRestartsNothingWhileOn) {
    fast.SetEnabled(true);
    clock.Advance(20);
    fast.SetEnabled(true);  // already on: the grid keeps its start
    clock.Advance(10);
    pump.ProcessPending();
    EXPECT_EQ(trace, "F");
    fast.SetEnabled(false);
    clock.Advance(100);
    pump.ProcessPending();
    EXPECT_EQ(trace, "F");
    clock.Advance(5);
    fast.SetEnabled(true);  // a new grid from this moment (135): due at 165, not at 150 or 160
    clock.Advance(25);
    pump.ProcessPending();
    EXPECT_EQ(trace, "F");
    clock.Advance(5);
    pump.ProcessPending();
    EXPECT_EQ(trace, "FF");
}

}  // namespace
}  // namespace zarvo
