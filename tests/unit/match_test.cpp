// Placement, the close of a match and the match clock.
#include "core/match.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zarvo {
namespace {

// Follows a match through its state: PlacePlayers sets the balls and, at a start, the clock;
// ClockTick counts seconds while the match is being played; EndMatch or a reached time limit
// returns the game to the menu. The tests set MatchState fields directly and call these functions
// on it.
TEST(PlacePlayers, ModesTwoAndOneLeaveTheClockAndScores) {
    MatchState m;
    m.dispX = 800;
    m.dispY = 600;
    m.ElapsedSeconds = 42;
    m.Players[1] = {10, 20, 3, 4, false, 7};
    m.Players[2] = {30, 40, 5, 6, false, 8};
    // StopOnly clears the speeds alone; positions and the Active flag stay, so the false set above
    // is still there until NearCentre turns it on.
    PlacePlayers(m, PlaceMode::StopOnly, 1);
    EXPECT_EQ(m.Players[1].X, 10);
    EXPECT_EQ(m.Players[1].MX, 0);
    EXPECT_EQ(m.Players[2].MY, 0);
    EXPECT_FALSE(m.Players[1].Active);
    PlacePlayers(m, PlaceMode::NearCentre, 1);
    EXPECT_TRUE(m.Players[2].Active);
    EXPECT_EQ(m.ElapsedSeconds, 42);
    EXPECT_EQ(m.Players[1].Score, 7);
    PlacePlayers(m, PlaceMode::Start, 1);
    EXPECT_EQ(m.ElapsedSeconds, 0);
    const double dx = m.Players[2].X - m.Players[1].X, dy = m.Players[2].Y - m.Players[1].Y;
    // This is the distance for a gap of 102 on both axes, about 144.25, so the balls start out of
    // contact.
    EXPECT_DOUBLE_EQ(std::sqrt(dx * dx + dy * dy), std::sqrt(2.0) * 102);
}

TEST(PlacePlayers, SameSeedSamePlaces) {
    MatchState a, b;
    a.dispX = b.dispX = 640;
    a.dispY = b.dispY = 480;
    PlacePlayers(a, PlaceMode::NearCentre, 99);
    PlacePlayers(b, PlaceMode::NearCentre, 99);
    EXPECT_EQ(a.Players[1].X, b.Players[1].X);
    EXPECT_EQ(a.Players[2].Y, b.Players[2].Y);
}

TEST(EndMatch, ResultByScores) {
    // Each row holds the two scores and the expected result: 1 or 2 for the winner, 3 for a draw,
    // also at 0:0. EndMatch clears the scores too, so it has to compare them first.
    const int cases[][3] = {{4, 4, 3}, {2, 5, 2}, {7, 1, 1}, {0, 0, 3}};
    for (const auto& c : cases) {
        MatchState m;
        m.GameState = GameScreen::StatePlaying;
        m.Players[1].Score = c[0];
        m.Players[2].Score = c[1];
        EndMatch(m);
        EXPECT_EQ(static_cast<int32_t>(m.MatchResult), c[2]);
        EXPECT_EQ(m.GameState, GameScreen::StateMenu);
        EXPECT_EQ(m.Players[1].Score + m.Players[2].Score, 0);
    }
}

TEST(ClockTick, CountsOnlyInAMatchAndClosesAtTheExactTotal) {
    MatchState m;
    m.TimeLimit = 5;
    ClockTick(m);
    EXPECT_EQ(m.ElapsedSeconds, 0) << "not counting outside a match";
    m.GameState = GameScreen::StatePlaying;
    // The limit is in minutes: 5 * 60 = 300 seconds, so 299 ticks keep the match open and the next
    // one closes it.
    for (int i = 0; i < 299; ++i) ClockTick(m);
    EXPECT_EQ(m.GameState, GameScreen::StatePlaying);
    ClockTick(m);
    EXPECT_EQ(m.GameState, GameScreen::StateMenu);
    EXPECT_EQ(m.ElapsedSeconds, 300);

    // 0 and -3 set no limit. 40000000 minutes are 2400000000 seconds, above the 32-bit maximum of
    // 2147483647; the count starts 647 below that maximum, so 600 ticks still fit.
    for (int limit : {0, -3, 40000000}) {
        MatchState n;
        n.TimeLimit = limit;
        n.GameState = GameScreen::StatePlaying;
        // A limit whose seconds pass 32 bits is never reached; near the top of the count to show it.
        n.ElapsedSeconds = limit > 1000 ? 2147483000 : 0;
        for (int i = 0; i < 600; ++i) ClockTick(n);
        EXPECT_EQ(n.GameState, GameScreen::StatePlaying) << limit;
    }
}

}  // namespace
}  // namespace zarvo
