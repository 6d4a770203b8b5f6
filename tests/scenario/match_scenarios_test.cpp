// Match rules through the driver: placement, the pause, contact, friction, steps, walls, limits, the clock.
#include "sim_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zarvo::test {
namespace {

// One movement tick per frame: the timer's 30 ms pass exactly once between two frames.
const std::string OneTickPerFrame = "period 30\nset GameState 4\nset tmrMove true\n";

// Builds one script line. The driver's set command counts players from 1, while the state line
// counts them from 0, so SetPlayer(1, "X", 60) is read back as Players.0.X.
std::string SetPlayer(int p, const std::string& field, double v) {
    std::ostringstream s;
    // Seventeen significant digits carry a double through text unchanged; the default six would
    // turn 402.998 into 402.998 but 1234.5678 into 1234.57, and the exact comparisons below would
    // fail.
    s.precision(17);
    s << "set Players." << p << "." << field << " " << v << "\n";
    return s.str();
}

// Each ball starts 51 from the centre on both axes, player 1 up and left, player 2 down and right.
// At 800 x 600 the centre is 400, 300, which gives 349, 249 and 451, 351. The odd width 1023 shows
// that the half is kept: 511.5 - 51 = 460.5.
TEST(Placement, StartPlacesBallsAroundTheCentre) {
    struct Case {
        int w, h;
        double x1, y1, x2, y2;
    } cases[] = {{800, 600, 349, 249, 451, 351}, {1023, 768, 460.5, 333, 562.5, 435}, {640, 480, 269, 189, 371, 291}};
    for (const auto& c : cases) {
        ProgramFolder folder(ConfigText({{"dispX", std::to_string(c.w)}, {"dispY", std::to_string(c.h)}}));
        const auto s = RunSim(folder, "frames 1\nstate\n").States().at(0);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(s.Num("Players.0.X"), c.x1);
        EXPECT_EQ(s.Num("Players.0.Y"), c.y1);
        EXPECT_EQ(s.Num("Players.1.X"), c.x2);
        EXPECT_EQ(s.Num("Players.1.Y"), c.y2);
        EXPECT_TRUE(s.Flag("Players.0.Active"));
        EXPECT_TRUE(s.Flag("Players.1.Active"));
    }
}

// Drives the end of the pause directly: with DropPending set and TimeToDrop already at -1, the
// next movement tick places the balls anew. Forty rounds in one run give forty samples.
TEST(Placement, EndOfPauseRandomPlacesAreWholeAndInRange) {
    ProgramFolder folder(ConfigText({{"dispX", "640"}, {"dispY", "480"}}));
    std::string script = OneTickPerFrame;
    // Speed, clock and score are set again in each round, so the checks below see what a placement
    // clears and what it keeps.
    for (int i = 0; i < 40; ++i)
        script +=
            "set DropPending true\nset TimeToDrop -1\nset Players.1.MX 5\nset ElapsedSeconds 17\nset Players.2.Score 3\nframes 1\nstate\n";
    const auto states = RunSim(folder, script).States();
    ASSERT_EQ(states.size(), 40u);
    std::set<double> seen;
    for (const auto& s : states) {
        const double x1 = s.Num("Players.0.X"), y1 = s.Num("Players.0.Y");
        const double x2 = s.Num("Players.1.X"), y2 = s.Num("Players.1.Y");
        for (double v : {x1, y1, x2, y2}) EXPECT_EQ(v, std::floor(v));
        // The ranges run outwards from the start places by 0 to 99. On 640 x 480 player 1 starts
        // at 269, 189, so x lies in 170 to 269 and y in 90 to 189; player 2 mirrors this from 371,
        // 291.
        EXPECT_GE(x1, 170);
        EXPECT_LE(x1, 269);
        EXPECT_GE(y1, 90);
        EXPECT_LE(y1, 189);
        EXPECT_GE(x2, 371);
        EXPECT_LE(x2, 470);
        EXPECT_GE(y2, 291);
        EXPECT_LE(y2, 390);
        EXPECT_EQ(s.Num("Players.0.MX"), 0);
        EXPECT_FALSE(s.Flag("DropPending"));
        EXPECT_EQ(s.Num("ElapsedSeconds"), 17);  // re-placement leaves the clock and the scores
        EXPECT_EQ(s.Num("Players.1.Score"), 3);
        seen.insert(x1);
    }
    // The bound is far below forty because places may repeat; it only rules out a placement that
    // hardly varies.
    EXPECT_GT(seen.size(), 5u) << "the generator is reseeded from the clock, so places vary";
}

// Follows the countdown from the wall hit: 30 after the hit's own tick, 0 after thirty more, -1
// after the 31st, and the placement on the 32nd.
TEST(Pause, LastsThirtyOneTicksAndKeepsTheSpeeds) {
    ProgramFolder folder;
    const std::string script = OneTickPerFrame + SetPlayer(1, "X", 60) + SetPlayer(1, "MX", -10) +
                               "frames 1\nstate\nkeys Left Up W\nframes 30\nstate\nframes 1\nstate\nframes 1\nstate\n";
    const auto s = RunSim(folder, script).States();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(s[0].Flag("DropPending"));
    // The tick that hits the wall sets the count but does not lower it yet.
    EXPECT_EQ(s[0].Num("TimeToDrop"), 30);
    EXPECT_EQ(s[0].Num("LastHitter"), 1);
    // A wall hit scores for the other player, here player 2, while LastHitter names the one who
    // hit.
    EXPECT_EQ(s[0].Num("Players.1.Score"), 1);
    EXPECT_EQ(s[0].Num("Players.0.X"), 51);  // pushed back so its left edge is on the border
    // The wall neither reverses nor clears the speed; the tick's usual friction, a division by
    // 1.03, is all that changes it.
    EXPECT_DOUBLE_EQ(s[0].Num("Players.0.MX"), -10 / 1.03);

    EXPECT_EQ(s[1].Num("TimeToDrop"), 0);
    EXPECT_DOUBLE_EQ(s[1].Num("Players.0.MX"), -10 / 1.03);  // no key acts and nothing moves in a pause
    EXPECT_EQ(s[1].Num("Players.0.X"), 51);
    // Minus one is still part of the pause, so a countdown that ended at 0 would be one tick
    // short.
    EXPECT_EQ(s[2].Num("TimeToDrop"), -1);
    EXPECT_TRUE(s[2].Flag("DropPending"));
    // The 32nd tick re-places with zero speeds; the held keys act only from the next tick.
    EXPECT_FALSE(s[3].Flag("DropPending"));
    EXPECT_EQ(s[3].Num("Players.0.MX"), 0);
    EXPECT_EQ(s[3].Num("Players.1.MY"), 0);
    // A new place for player 1 is never right of its start, 349 on the default 800 wide field.
    EXPECT_LE(s[3].Num("Players.0.X"), 349);
}

// Two balls of radius 51 touch below a distance of 102, whose square is 10404. The squared gap is
// rounded first: 101.6 gives 10322.56 and touches, while 101.998 gives 10403.59, which rounds up
// to 10404 and does not. Without the rounding the second case would be a contact too.
TEST(Contact, RoundedSquareDistanceDecides) {
    struct Case {
        double gapAfterStep;
        bool contact;
    } cases[] = {{101.6, true}, {101.998, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gapAfterStep);
        ProgramFolder folder;
        // Player 1 goes from 300 to 301 in this tick, so player 2 is put at 301 plus the wanted
        // gap.
        const std::string script = OneTickPerFrame + SetPlayer(1, "X", 300) + SetPlayer(1, "Y", 300) +
                                   SetPlayer(1, "MX", 1) + SetPlayer(2, "X", 301 + c.gapAfterStep) +
                                   SetPlayer(2, "Y", 300) + "frames 1\nstate\n";
        const auto s = RunSim(folder, script).States().at(0);
        if (c.contact) {
            // Speeds exchanged after player 1's step; player 2 then steps with the speed it got.
            EXPECT_EQ(s.Num("Players.0.MX"), 0);
            EXPECT_EQ(s.Num("Players.1.X"), 302 + c.gapAfterStep);
            EXPECT_DOUBLE_EQ(s.Num("Players.1.MX"), 1 / 1.03);
        } else {
            EXPECT_DOUBLE_EQ(s.Num("Players.0.MX"), 1 / 1.03);
            EXPECT_EQ(s.Num("Players.1.X"), 301 + c.gapAfterStep);
            EXPECT_EQ(s.Num("Players.1.MX"), 0);
        }
        // The contact swaps speeds but does not push player 1 back, so its place is the same in
        // both cases.
        EXPECT_EQ(s.Num("Players.0.X"), 301);
    }
}

// This holds for X, which moves in whole steps only; a Y speed below 1 does move the ball, as the
// 0.5 case of the next test shows.
TEST(Friction, SlowSpeedNeverMovesAndStops) {
    ProgramFolder folder;
    std::string script = OneTickPerFrame + SetPlayer(1, "MX", 0.9);
    for (int i = 0; i < 80; ++i) script += "frames 1\nstate\n";
    const auto states = RunSim(folder, script).States();
    double expected = 0.9;
    int stoppedAt = -1;
    for (size_t i = 0; i < states.size(); ++i) {
        expected /= 1.03;
        // The cut to zero follows the division within the same tick, so a speed under 0.1 is never
        // seen in a state.
        if (expected > -0.1 && expected < 0.1) expected = 0;
        EXPECT_EQ(states[i].Num("Players.0.X"), 349) << "tick " << i + 1;
        EXPECT_DOUBLE_EQ(states[i].Num("Players.0.MX"), expected) << "tick " << i + 1;
        if (expected == 0 && stoppedAt < 0) stoppedAt = static_cast<int>(i + 1);
    }
    // After 74 divisions 0.9 is still about 0.101; the 75th brings it to about 0.098, which is cut
    // to 0.
    EXPECT_EQ(stoppedAt, 75);
}

TEST(Steps, DistanceTravelledPerTick) {
    // Negative speeds count from 1 as well, so they take two more steps than their size.
    struct Case {
        // X moves by the whole steps alone, Y by the same steps and then by the full speed once
        // more. For 2.5 that is 2 and 2 + 2.5 = 4.5; for -2.5 it is four steps back, so -4 and -4
        // - 2.5 = -6.5.
        double v, dx, dy;
    } cases[] = {{0, 0, 0},        {0.5, 0, 0.5},    {1, 1, 2},    {2.5, 2, 4.5},
                 {-0.3, -2, -2.3}, {-0.5, -2, -2.5}, {-1, -3, -4}, {-2.5, -4, -6.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        ProgramFolder folder;
        // The place is clear of the walls and of player 2 at 451, 351, so no hit or contact alters
        // the distance.
        const std::string script = OneTickPerFrame + SetPlayer(1, "X", 200) + SetPlayer(1, "Y", 150) +
                                   SetPlayer(1, "MX", c.v) + SetPlayer(1, "MY", c.v) + "frames 1\nstate\n";
        const auto s = RunSim(folder, script).States().at(0);
        EXPECT_DOUBLE_EQ(s.Num("Players.0.X"), 200 + c.dx);
        EXPECT_DOUBLE_EQ(s.Num("Players.0.Y"), 150 + c.dy);
    }
}

// Each axis scores on its own, so player 2 goes from 4 to 6 in one tick. The limit is not acted on
// at 5, between the two points.
TEST(Walls, CornerHitScoresTwiceAndPointLimitNeedsEquality) {
    ProgramFolder folder(ConfigText({{"FragLimit", "5"}}));
    const std::string script = OneTickPerFrame + SetPlayer(1, "X", 52) + SetPlayer(1, "Y", 52) +
                               SetPlayer(1, "MX", -3) + SetPlayer(1, "MY", -3) + SetPlayer(2, "Score", 4) +
                               "frames 1\nstate\n";
    const auto s = RunSim(folder, script).States().at(0);
    EXPECT_EQ(s.Num("Players.0.X"), 51);
    EXPECT_EQ(s.Num("Players.0.Y"), 51);
    EXPECT_EQ(s.Num("Players.1.Score"), 6);
    EXPECT_EQ(s.Num("LastHitter"), 1);
    EXPECT_EQ(s.Num("GameState"), 4) << "6 passes over 5 without equalling it";
}

TEST(Walls, ReachingThePointLimitClosesTheMatch) {
    ProgramFolder folder(ConfigText({{"FragLimit", "5"}}));
    const std::string script = OneTickPerFrame + SetPlayer(2, "X", 700) + SetPlayer(2, "MX", 60) +
                               SetPlayer(1, "Score", 4) + "frames 1\nstate\n";
    const auto s = RunSim(folder, script).States().at(0);
    EXPECT_EQ(s.Num("GameState"), 0);
    // The result is the winner's number for a close by points; a close by time gives 3, as the
    // clock tests below show. The scores are already cleared in the same tick, so the result is
    // what tells who won.
    EXPECT_EQ(s.Num("MatchResult"), 1);
    EXPECT_EQ(s.Num("Players.0.Score"), 0);
    EXPECT_EQ(s.Num("Players.1.Score"), 0);
    EXPECT_TRUE(s.Flag("tmrMove")) << "a close by points leaves the timers running";
    // The last column is 799, so the ball's right edge is set there and its centre at 748, not
    // 749.
    EXPECT_EQ(s.Num("Players.1.X"), 800 - 1 - 51);
}

// The first player's hit starts the pause but does not stop the second player's move in the same
// tick. Player 2 moves last, which is why LastHitter ends as 2.
TEST(Walls, BothPlayersHitInOneTick) {
    ProgramFolder folder;
    const std::string script = OneTickPerFrame + SetPlayer(1, "X", 60) + SetPlayer(1, "MX", -20) +
                               SetPlayer(2, "Y", 540) + SetPlayer(2, "MY", 20) + "frames 1\nstate\n";
    const auto s = RunSim(folder, script).States().at(0);
    EXPECT_EQ(s.Num("Players.0.Score"), 1);
    EXPECT_EQ(s.Num("Players.1.Score"), 1);
    EXPECT_EQ(s.Num("LastHitter"), 2);
}

TEST(Walls, BottomEdgeIsPushedOnlyWhenBeyondTheLastRow) {
    struct Case {
        // The push goes by whole units: 601.7 is brought back by 2 to 599.7, while 599.3 is less
        // than one unit past row 599 and stays. Both count as a hit and score.
        double edgeAfterMove, finalEdge;
    } cases[] = {{599.3, 599.3}, {601.7, 599.7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeAfterMove);
        ProgramFolder folder;
        // MY 0.5 moves only by the whole move, so the bottom edge ends where we want it.
        const std::string script = OneTickPerFrame + SetPlayer(2, "Y", c.edgeAfterMove - 51 - 0.5) +
                                   SetPlayer(2, "MY", 0.5) + "frames 1\nstate\n";
        const auto s = RunSim(folder, script).States().at(0);
        // The place is a sum of fractions, so it is compared with a tolerance.
        EXPECT_NEAR(s.Num("Players.1.Y") + 51, c.finalEdge, 1e-9);
        EXPECT_EQ(s.Num("Players.0.Score"), 1);
    }
}

// The limit is one minute, 60 seconds, summed over matches because a new match does not reset the
// clock.
TEST(MatchClock, CarriesOverMatchesAndClosesOnlyAtTheExactTotal) {
    ProgramFolder folder(ConfigText({{"TimeLimit", "1"}}));
    // One second per frame: each frame runs one clock tick and one movement tick.
    const std::string start = "move 331 221\npress\nframes 1\n";
    // The frame that presses Play and the one that takes Escape add no second. The first match
    // therefore leaves 30, the second reaches 59 after 29 frames and 60 after one more, and the
    // third starts from 60 and counts on past it.
    const std::string script = "period 1000\n" + start + "frames 30\nstate\nkeys Escape\nframes 1\nkeys\nstate\n" +
                               start + "frames 29\nstate\nframes 1\nstate\n" + start + "frames 70\nstate\n";
    const auto s = RunSim(folder, script).States();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].Num("ElapsedSeconds"), 30);
    EXPECT_EQ(s[1].Num("GameState"), 0);
    EXPECT_EQ(s[1].Num("ElapsedSeconds"), 30);
    EXPECT_FALSE(s[1].Flag("tmrTimeLimit"));
    EXPECT_EQ(s[2].Num("GameState"), 4);
    EXPECT_EQ(s[2].Num("ElapsedSeconds"), 59);
    EXPECT_EQ(s[3].Num("GameState"), 0) << "the second match closes when the total reaches 60";
    EXPECT_EQ(s[3].Num("MatchResult"), 3);
    EXPECT_EQ(s[4].Num("GameState"), 4) << "past the total, no match closes by time";
    EXPECT_GT(s[4].Num("ElapsedSeconds"), 100);
}

// Starts one second before the limit with a ball in flight. The first tick takes 32 steps, from
// 100 to 68, short of the wall at 51; the second, at the slowed speed, reaches it.
TEST(MatchClock, TimeRunningOutWhileABallFliesScoresOnTheMenu) {
    ProgramFolder folder(ConfigText({{"TimeLimit", "1"}, {"FragLimit", "1"}}));
    const std::string script = "period 1000\nset ElapsedSeconds 59\nset GameState 4\nset tmrMove true\n"
                               "set tmrTimeLimit true\n" +
                               SetPlayer(1, "X", 100) + SetPlayer(1, "MX", -30) + "frames 1\nstate\nframes 1\nstate\n";
    const auto s = RunSim(folder, script).States();
    ASSERT_EQ(s.size(), 2u);
    // The tick comes first: player 1 flies left; the same second then closes the match by time.
    EXPECT_EQ(s[0].Num("GameState"), 0);
    EXPECT_EQ(s[0].Num("MatchResult"), 3);
    EXPECT_LT(s[0].Num("Players.0.X"), 100);
    // On the menu the wall hit still scores, reaches the point limit and closes again.
    EXPECT_EQ(s[1].Num("MatchResult"), 2);
    // Player 2's point equals the limit of 1, so the second close clears it at once and the state
    // shows 0.
    EXPECT_EQ(s[1].Num("Players.1.Score"), 0);
    EXPECT_TRUE(s[1].Flag("DropPending"));
}

// The timers keep their own beat: whatever the frame period, a second of play has the same ticks.
TEST(MatchClock, TicksPerSecondDoNotDependOnTheFramePeriod) {
    ProgramFolder folder;
    for (const int period : {16, 13, 8, 7}) {
        SCOPED_TRACE("period " + std::to_string(period));
        // A long drop pause counts the movement ticks down, one a tick; the match clock counts seconds.
        const auto frames = [&](int ms) { return "frames " + std::to_string((ms + period - 1) / period) + "\n"; };
        // The frame count is rounded up, so a run may overshoot slightly: 6000 ms at period 13 is
        // 462 frames or 6006 ms. The overshoot stays under the 30 ms of a movement tick and adds
        // none.
        const std::string script = "period " + std::to_string(period) +
                                   "\nset GameState 4\nset DropPending true\nset TimeToDrop 100000\n"
                                   "set tmrMove true\nset tmrTimeLimit true\n" +
                                   frames(6000) + "state\n" + frames(24000) + "state\n";
        const auto s = RunSim(folder, script).States();
        ASSERT_EQ(s.size(), 2u);
        // The count stands in for the ticks: 6000 ms at 30 ms each is 200. It starts at 100000 so
        // that the pause outlasts the run.
        EXPECT_EQ(100000 - s[0].Num("TimeToDrop"), 200) << "movement ticks in the first 6 s";
        EXPECT_EQ(s[0].Num("ElapsedSeconds"), 6);
        EXPECT_EQ(100000 - s[1].Num("TimeToDrop"), 1000) << "movement ticks in 30 s";
        EXPECT_EQ(s[1].Num("ElapsedSeconds"), 30);
    }
}

}  // namespace
}  // namespace zarvo::test
