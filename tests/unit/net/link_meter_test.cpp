// The measure of the link from the input stream: round trip, jitter, loss, the delay they call for, and
// what it makes of stamps no link could have produced.
#include "net/link_meter.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace zarvo::net {
namespace {

struct Flight {
    int64_t at;
    InputRun run;
};

// Two meters sending a packet every 30 ms for `ms`, each way `oneWayMs` plus up to `jitterMs`, losing
// `lossPercent` of them; the receiver holds each stamp until its own next packet, as the session does.
void Exchange(LinkMeter& a, LinkMeter& b, int64_t& now, int64_t ms, int64_t oneWayMs, int64_t jitterMs,
              int lossPercent) {
    std::mt19937 rng(7);
    std::deque<Flight> toA, toB;
    for (const int64_t end = now + ms; now < end; ++now) {
        while (!toA.empty() && toA.front().at <= now) {
            a.Took(toA.front().run, now);
            toA.pop_front();
        }
        while (!toB.empty() && toB.front().at <= now) {
            b.Took(toB.front().run, now);
            toB.pop_front();
        }
        if (now % 30 != 0) continue;
        for (auto [from, queue] : {std::pair{&a, &toB}, std::pair{&b, &toA}}) {
            InputRun run;
            run.entries = {0};
            from->Stamp(run, now, 0);
            if (static_cast<int>(rng() % 100) < lossPercent) continue;
            const int64_t jitter =
                jitterMs ? static_cast<int64_t>(rng() % static_cast<uint32_t>(2 * jitterMs + 1)) - jitterMs : 0;
            // A link keeps the order of what it carries.
            const int64_t at = std::max(now + oneWayMs + jitter, queue->empty() ? 0 : queue->back().at);
            queue->push_back({at, run});
        }
    }
}

TEST(LinkMeter, MeasuresTheRoundTripItsJitterAndTheLossFromTheStream) {
    struct Case {
        const char* what;
        int64_t oneWayMs, jitterMs;
        int loss;
        int64_t rttLo, rttHi, spreadHi;
        int lossLo, lossHi;
        int32_t delay;
    };
    const Case cases[] = {
        {"25 ms each way", 25, 0, 0, 50, 60, 0, 0, 0, 2},
        {"75 ms each way", 75, 0, 0, 150, 160, 0, 0, 0, 3},
        {"75 ms, 20 % lost", 75, 0, 20, 150, 160, 0, 10, 30, 3},
        // The newest stamp to have come back is the one that took the shorter way: the usual round trip
        // reads low, the jitter makes up for it.
        {"75 +- 30 ms", 75, 30, 0, 100, 190, 60, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t now = 1000;
        LinkMeter a(now), b(now);
        EXPECT_FALSE(a.DelayWanted()) << "nothing measured yet";
        Exchange(a, b, now, 5000, c.oneWayMs, c.jitterMs, c.loss);
        for (const LinkMeter* m : {&a, &b}) {
            ASSERT_TRUE(m->Measured());
            EXPECT_GE(m->RoundTripMs(), c.rttLo);
            EXPECT_LE(m->RoundTripMs(), c.rttHi);
            EXPECT_LE(m->SpreadMs(), c.spreadHi);
            EXPECT_GE(m->LossPercent(), c.lossLo);
            EXPECT_LE(m->LossPercent(), c.lossHi);
            EXPECT_GE(*m->DelayWanted(), c.delay);
            EXPECT_LE(*m->DelayWanted(), c.delay + 1);
        }
    }
}

// The round trip that changes is followed within a second, both ways.
TEST(LinkMeter, FollowsAChangingRoundTrip) {
    int64_t now = 0;
    LinkMeter a(now), b(now);
    Exchange(a, b, now, 3000, 25, 0, 0);
    EXPECT_EQ(*a.DelayWanted(), 2);
    Exchange(a, b, now, 1000, 75, 0, 0);
    EXPECT_GE(a.RoundTripMs(), 150);
    Exchange(a, b, now, 1000, 25, 0, 0);
    EXPECT_LE(a.RoundTripMs(), 60);
}

// Stamps from a hostile or broken peer: an echo from the future, one older than any round trip, a packet
// number seen before. None of them is a sample.
TEST(LinkMeter, StampsNoLinkProducesAreNoSamples) {
    int64_t now = 50000;
    LinkMeter meter(now);
    InputRun mine;
    mine.entries = {0};
    meter.Stamp(mine, now, 0);
    now += 40;
    InputRun theirs;
    theirs.entries = {0};
    theirs.packet = 5;
    theirs.sentMs = 1;
    theirs.echoMs = mine.sentMs + 1000;  // from the future
    meter.Took(theirs, now);
    theirs.packet = 6;
    theirs.echoMs = mine.sentMs;
    theirs.echoAgeMs = 50;  // held longer than it has been away
    meter.Took(theirs, now);
    EXPECT_EQ(meter.RoundTripMs(), 0);
    theirs.packet = 7;
    theirs.echoAgeMs = 10;
    meter.Took(theirs, now);
    EXPECT_EQ(meter.RoundTripMs(), 30);
    theirs.packet = 7;
    theirs.echoAgeMs = 0;
    meter.Took(theirs, now);
    EXPECT_EQ(meter.RoundTripMs(), 30) << "a replayed packet counts once";
}

TEST(LinkMeter, DelayFromTheRoundTripAndItsJitter) {
    const std::tuple<int64_t, int64_t, int32_t> table[] = {
        // (rtt / 2 + spread + 10) / 30, rounded up
        {0, 0, 1},   {41, 0, 1},   {42, 0, 2},   {101, 0, 2},   {102, 0, 3},   {161, 0, 3}, {162, 0, 4},
        {150, 6, 4}, {150, 30, 4}, {150, 36, 5}, {1000, 0, 10}, {0, 1000, 10}, {-5, -5, 1},
    };
    for (const auto& [rtt, spread, d] : table) EXPECT_EQ(DelayForLink(rtt, spread), d) << rtt << " " << spread;
}

}  // namespace
}  // namespace zarvo::net
