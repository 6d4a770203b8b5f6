// The session's settings, the hash exchange and the seeds of the session's placements.
#include "net/state_hash.h"

#include <gtest/gtest.h>

#include <set>

namespace zarvo::net {
namespace {

// Covers copying settings into a match and back, the seed made from a session and a tick, and the
// comparison of both sides' state hashes. The exchange takes local hashes through RecordLocal and
// the other side's through Receive, in either order. Once both are there for a tick they are
// compared, and Desync keeps the first mismatch.
TEST(StateHash, SettingsGoBothWays) {
    MatchState m;
    const SessionSettings s{1024, 768, -3, 0, 7, 12};
    ApplySettings(m, s);
    EXPECT_EQ(SettingsOf(m), s);
}

TEST(StateHash, PlacementSeedsDependOnTheSessionAndTheTickAlone) {
    EXPECT_EQ(PlacementSeed(7, 120), PlacementSeed(7, 120));
    std::set<uint32_t> seeds;
    for (uint64_t session : {0ull, 1ull, 0xffffffffffffffffull})
        for (uint32_t tick = 0; tick < 200; ++tick) seeds.insert(PlacementSeed(session, tick));
    // Three sessions times 200 ticks make 600 pairs, so even one repeated seed would leave the set
    // smaller.
    EXPECT_EQ(seeds.size(), 600u);
}

TEST(HashExchange, FindsTheFirstTickWhoseHashesDifferWhicheverSideIsAhead) {
    HashExchange x;
    EXPECT_EQ(x.Receive({30, 5}, 25), std::nullopt) << "the other side may be a few ticks ahead";
    x.RecordLocal(30, 5);
    x.RecordLocal(60, 6);
    EXPECT_EQ(x.Desync(), std::nullopt);
    EXPECT_EQ(x.Receive({60, 6}, 60), std::nullopt);
    x.RecordLocal(90, 7);
    EXPECT_EQ(x.Receive({90, 8}, 90), std::nullopt);
    EXPECT_EQ(x.Desync(), 90u);
    x.RecordLocal(120, 1);
    EXPECT_EQ(x.Receive({120, 2}, 120), std::nullopt);
    EXPECT_EQ(x.Desync(), 90u) << "the first one stays";
}

TEST(HashExchange, RefusesHashesOffTheIntervalReplayedOrTooFarAhead) {
    HashExchange x;
    EXPECT_EQ(x.Receive({31, 0}, 100), Reject::BadField);
    EXPECT_EQ(x.Receive({0, 0}, 100), Reject::BadField);
    // A hash may be at most 10 ticks ahead: 60 - 49 = 11 is refused, 60 - 50 = 10 is taken.
    EXPECT_EQ(x.Receive({60, 0}, 49), Reject::OutOfWindow);
    EXPECT_EQ(x.Receive({60, 0}, 50), std::nullopt);
    // Ticks must rise from one accepted hash to the next, so 60 again and the older 30 both count
    // as replays.
    EXPECT_EQ(x.Receive({60, 1}, 60), Reject::Replayed);
    EXPECT_EQ(x.Receive({30, 1}, 60), Reject::Replayed);
    x.RecordLocal(60, 0);
    EXPECT_EQ(x.Desync(), std::nullopt) << "the refused hashes were not compared";
}

}  // namespace
}  // namespace zarvo::net
