// Timers that do not queue and the order in which pending events run.
#include "core/errors.h"
#include "core/events.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvo {
namespace {

struct Pump : ::testing::Test {
    VirtualClock clock;
    QueuedEvents queue;
    std::string trace;
    EventPump pump{queue, [this](const InputEvent& e) {
                       trace += "k" + std::to_string(e.keyCode);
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

TEST_F(Pump, TimersDoNotQueueAndCountFromTheirLastRun) {
    fast.SetEnabled(true);
    clock.Advance(29);
    pump.ProcessPending();
    EXPECT_EQ(trace, "");
    clock.Advance(1);
    pump.ProcessPending();
    EXPECT_EQ(trace, "F");
    clock.Advance(100);  // three intervals pass: one event
    pump.ProcessPending();
    pump.ProcessPending();
    EXPECT_EQ(trace, "FF");
    clock.Advance(29);  // counted from the run at 130, not from 120
    pump.ProcessPending();
    EXPECT_EQ(trace, "FF");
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
    fast.SetEnabled(true);  // already on: the interval keeps its start
    clock.Advance(10);
    pump.ProcessPending();
    EXPECT_EQ(trace, "F");
    fast.SetEnabled(false);
    clock.Advance(100);
    pump.ProcessPending();
    EXPECT_EQ(trace, "F");
    fast.SetEnabled(true);
    clock.Advance(30);
    pump.ProcessPending();
    EXPECT_EQ(trace, "FF");
}

}  // namespace
}  // namespace zarvo
