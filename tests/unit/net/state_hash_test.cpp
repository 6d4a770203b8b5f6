// The shared state's hash, the hash exchange and the seeds of the session's placements.
#include "net/state_hash.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace zarvo::net {
namespace {

MatchState AMatch() {
    MatchState m;
    ApplySettings(m, {800, 600, 1, 5, 10, 100});
    PlacePlayers(m, PlaceMode::Start, 1);
    m.GameState = GameScreen::StatePlaying;
    m.Players[1].MX = 2.5;
    m.Players[2].Score = 3;
    return m;
}

TEST(StateHash, EverySharedFieldCountsAndNoLocalOneDoes) {
    const MatchState base = AMatch();
    const TimerSwitches on{true, true};
    const uint64_t h = SharedStateHash(base, on);
    const std::vector<std::pair<std::string, std::function<void(MatchState&)>>> shared = {
        {"X", [](MatchState& m) { m.Players[1].X += 1; }},
        {"Y", [](MatchState& m) { m.Players[2].Y -= 0.5; }},
        {"MX", [](MatchState& m) { m.Players[2].MX = 1e-300; }},
        {"MY", [](MatchState& m) { m.Players[1].MY = -0.0; }},
        {"Active", [](MatchState& m) { m.Players[2].Active = false; }},
        {"Score", [](MatchState& m) { m.Players[1].Score = 1; }},
        {"DropPending", [](MatchState& m) { m.DropPending = true; }},
        {"TimeToDrop", [](MatchState& m) { m.TimeToDrop = 30; }},
        {"LastHitter", [](MatchState& m) { m.LastHitter = 2; }},
        {"ElapsedSeconds", [](MatchState& m) { m.ElapsedSeconds = 61; }},
        {"MatchResult", [](MatchState& m) { m.MatchResult = MatchOutcome::Draw; }},
        {"dispX", [](MatchState& m) { m.dispX = 801; }},
        {"dispY", [](MatchState& m) { m.dispY = 480; }},
        {"Bouncing", [](MatchState& m) { m.Bouncing = 0; }},
        {"TimeLimit", [](MatchState& m) { m.TimeLimit = 6; }},
        {"FragLimit", [](MatchState& m) { m.FragLimit = -1; }},
        {"SpeedLimit", [](MatchState& m) { m.SpeedLimit = 99; }},
        {"a match runs", [](MatchState& m) { m.GameState = GameScreen::StateMenu; }},
    };
    std::set<uint64_t> seen{h};
    for (const auto& [name, change] : shared) {
        MatchState m = base;
        change(m);
        const uint64_t changed = SharedStateHash(m, on);
        EXPECT_NE(changed, h) << name;
        EXPECT_TRUE(seen.insert(changed).second) << name << " collides with another change";
    }
    EXPECT_NE(SharedStateHash(base, {false, true}), h) << "tmrMove";
    EXPECT_NE(SharedStateHash(base, {true, false}), h) << "tmrTimeLimit";

    MatchState local = base;
    local.ShowDebug = true;
    local.Players[PlayerTable::Scratch].MX = 42;
    EXPECT_EQ(SharedStateHash(local, on), h) << "the debug overlay and the scratch slot are not shared";
    MatchState menus = base;
    menus.GameState = GameScreen::StateMenu;
    MatchState credits = base;
    credits.GameState = GameScreen::StateCredits;
    EXPECT_EQ(SharedStateHash(menus, on), SharedStateHash(credits, on)) << "which screen shows outside a match";
}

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
    EXPECT_EQ(seeds.size(), 600u);
    // Two machines placing with the same seed get the same places.
    MatchState a = AMatch(), b = AMatch();
    PlacePlayers(a, PlaceMode::NearCentre, PlacementSeed(99, 31));
    PlacePlayers(b, PlaceMode::NearCentre, PlacementSeed(99, 31));
    EXPECT_EQ(SharedStateHash(a, {}), SharedStateHash(b, {}));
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
    EXPECT_EQ(x.Receive({60, 0}, 49), Reject::OutOfWindow);
    EXPECT_EQ(x.Receive({60, 0}, 50), std::nullopt);
    EXPECT_EQ(x.Receive({60, 1}, 60), Reject::Replayed);
    EXPECT_EQ(x.Receive({30, 1}, 60), Reject::Replayed);
    x.RecordLocal(60, 0);
    EXPECT_EQ(x.Desync(), std::nullopt) << "the refused hashes were not compared";
}

}  // namespace
}  // namespace zarvo::net
