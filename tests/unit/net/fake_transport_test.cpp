// The in-memory link and the simulated delay and loss laid over a link.
#include "net/fake_transport.h"
#include "net/link_shaper.h"

#include <gtest/gtest.h>

namespace zarvo::net {
namespace {

// The zero timeout makes this a poll. Each call starts with an empty list, so the counts below
// cover only what came since the previous Take.
std::vector<TransportEvent> Take(Transport& t) {
    std::vector<TransportEvent> events;
    t.Service(events, 0);
    return events;
}

// The parentheses of the call keep the commas of a braced list from splitting a gtest macro's
// arguments.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// The guest never takes its own Connected event, so the empty Take at the end also shows that
// closing drops what was still waiting there. The byte counts are payload only: 1 + 2 = 3.
TEST(FakeTransport, DeliversInOrderThenTellsTheOtherEndOfAnOrderlyClose) {
    FakePair pair = MakeFakePair();
    auto events = Take(*pair.host);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::Connected);
    pair.guest->Send(Channel::Reliable, Bytes({1}));
    pair.guest->Send(Channel::Inputs, Bytes({2, 3}));
    pair.guest->Close();
    events = Take(*pair.host);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].bytes, Bytes({1}));
    EXPECT_EQ(events[1].channel, Channel::Inputs);
    EXPECT_EQ(events[1].bytes, Bytes({2, 3}));
    EXPECT_EQ(events[2].kind, TransportEvent::Kind::Closed);
    EXPECT_EQ(events[2].reason, CloseReason::Left);
    EXPECT_EQ(pair.host->BytesReceived(), 3u);
    EXPECT_EQ(pair.guest->BytesSent(), 3u);
    EXPECT_FALSE(pair.host->Connected());
    EXPECT_TRUE(Take(*pair.guest).empty()) << "the closing side hears nothing more";
}

// Both Connected events are taken first, so the single event left on each end is the close. For
// the guest this also means that the packet sent just before the cut never arrives.
TEST(FakeTransport, ACutLinkIsLostOnBothEnds) {
    FakePair pair = MakeFakePair();
    Take(*pair.host);
    Take(*pair.guest);
    pair.host->Send(Channel::Reliable, Bytes({1}));
    pair.host->Cut();
    for (Transport* end : {static_cast<Transport*>(pair.host.get()), static_cast<Transport*>(pair.guest.get())}) {
        const auto events = Take(*end);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, TransportEvent::Kind::Closed);
        EXPECT_EQ(events[0].reason, CloseReason::Lost);
    }
}

// Shape moves pair.host into the shaper, so a test calls it once and then sends through `host`.
// The clock is declared before the shaper and so outlives it.
struct Shaped : ::testing::Test {
    VirtualClock clock;
    FakePair pair = MakeFakePair();
    FakeTransport* guest = pair.guest.get();
    std::unique_ptr<LinkShaper> host;

    void Shape(int32_t delayMs, int32_t lossPercent) {
        host = std::make_unique<LinkShaper>(std::move(pair.host), clock, delayMs, lossPercent, 7);
        Take(*host);
        Take(*guest);
    }
    // What reaches the guest while the clock moves on to `ms`.
    std::vector<TransportEvent> At(int64_t ms) {
        // Advance takes a step, not a target, so `ms` must not lie before the current time.
        clock.Advance(ms - clock.NowMs());
        // Servicing the shaper passes on the packets that are due, so it has to come before the
        // guest is read.
        Take(*host);
        return Take(*guest);
    }
};

// Sent at 0 and 20 with a delay of 50, the packets are due at 50 and 70; each is also looked for
// one millisecond early.
TEST_F(Shaped, HoldsEachPacketBackForTheDelay) {
    Shape(50, 0);
    host->Send(Channel::Inputs, Bytes({1}));
    clock.Advance(20);
    host->Send(Channel::Reliable, Bytes({2}));
    EXPECT_TRUE(At(49).empty());
    auto events = At(50);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, Bytes({1}));
    EXPECT_TRUE(At(69).empty());
    events = At(70);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, Bytes({2}));
    EXPECT_EQ(host->RoundTripMs(), 50) << "this side's delay on top of the link's own";
}

TEST_F(Shaped, LosesInputsAtTheRateAndDelaysReliablePacketsInOrderInstead) {
    Shape(25, 20);
    std::vector<uint8_t> reliable;
    int inputs = 0;
    for (int i = 0; i < 1000; ++i) {
        host->Send(Channel::Inputs, Bytes({0}));
        host->Send(Channel::Reliable, Bytes({static_cast<uint8_t>(i)}));
        for (const TransportEvent& e : At(clock.NowMs() + 5)) {
            if (e.channel == Channel::Inputs) ++inputs;
            else reliable.push_back(e.bytes[0]);
        }
    }
    // The loop ends with packets still held back; this long jump lets the last of them out,
    // resends included.
    for (const TransportEvent& e : At(clock.NowMs() + 100000)) {
        if (e.channel == Channel::Inputs) ++inputs;
        else reliable.push_back(e.bytes[0]);
    }
    EXPECT_EQ(inputs + static_cast<int>(host->InputsLost()), 1000);
    // 20 % of 1000 is 200, give or take 50.
    EXPECT_GT(host->InputsLost(), 150u);
    EXPECT_LT(host->InputsLost(), 250u);
    ASSERT_EQ(reliable.size(), 1000u) << "no reliable packet is lost";
    // The byte sent wraps at 256, so the expected index is cut down the same way: packet 256
    // carries 0.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(reliable[static_cast<std::size_t>(i)], static_cast<uint8_t>(i));
    EXPECT_GT(host->ReliableResends(), 150u);
}

// The clock never moves and the shaper is not serviced after Close, so Close itself must push out
// the packet due only at 1000.
TEST_F(Shaped, AnOrderlyCloseSendsWhatIsHeldFirst) {
    Shape(1000, 0);
    host->Send(Channel::Reliable, Bytes({9}));
    host->Close();
    const auto events = Take(*guest);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bytes, Bytes({9}));
    EXPECT_EQ(events[1].reason, CloseReason::Left);
}

}  // namespace
}  // namespace zarvo::net
