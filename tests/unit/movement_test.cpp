// Bounce, the wall push, the keyboard step and the tick's behaviour at the extremes of the settings.
#include "core/errors.h"
#include "core/movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace zarvo {
namespace {

// Exercises the ball movement piece by piece (Bounce, PushToBorder, ReadKeyboard) and then as a
// whole through MoveTick. Field supplies a match in play on an 800 by 600 field with a speed limit
// of 100; its argument is the Bouncing factor, which decides how two balls change speeds on
// contact. Each test then sets positions and speeds itself, in the order X, Y, MX, MY, Active,
// Score. The Tick fixture adds the key state and the result that the keyboard step and the tick
// take.
MatchState Field(int32_t bouncing = 1) {
    MatchState m;
    m.dispX = 800;
    m.dispY = 600;
    m.Bouncing = bouncing;
    m.FragLimit = -1;
    m.SpeedLimit = 100;
    m.GameState = GameScreen::StatePlaying;
    return m;
}

TEST(Bounce, ExchangeReverseAndNegativeFactors) {
    // The expected speeds follow Bouncing * other + (Bouncing - 1) * own. With -1, player 1 gets
    // MX = -1 * -2 + -2 * 3 = -4 and player 2 gets MX = -1 * 3 + -2 * -2 = 1. Factor 1 exchanges
    // the speeds and 0 reverses them.
    struct Case {
        int32_t b;
        double mx1, my1, mx2, my2;
    } cases[] = {{1, -2, 1, 3, 0}, {0, -3, 0, 2, -1}, {-1, -4, -1, 1, -2}};
    for (const auto& c : cases) {
        MatchState m = Field(c.b);
        m.Players[1] = {300, 300, 3, 0, true, 0};
        m.Players[2] = {350, 300, -2, 1, true, 0};
        // Player 2's new speed depends on player 1's old one, which slot 3 still holds after
        // player 1 has changed.
        EXPECT_TRUE(Bounce(m.Players, m.Bouncing));
        EXPECT_EQ(m.Players[1].MX, c.mx1) << c.b;
        EXPECT_EQ(m.Players[1].MY, c.my1) << c.b;
        EXPECT_EQ(m.Players[2].MX, c.mx2) << c.b;
        EXPECT_EQ(m.Players[2].MY, c.my2) << c.b;
        EXPECT_EQ(m.Players[3].MX, 3) << "slot 3 keeps player 1's speeds from before";
    }
}

TEST(Bounce, DistanceFromRoundedSquaresAndItsOverflow) {
    MatchState m = Field();
    m.Players[1] = {300, 300, 1, 0, true, 0};
    // 101.998 squared is 10403.592 and rounds to 10404, exactly 102 squared, which is no longer
    // contact; unrounded it would be. Below, 101.6 squared rounds to 10323, whose root of about
    // 101.602 is under 102.
    m.Players[2] = {401.998, 300, 0, 0, true, 0};
    EXPECT_FALSE(Bounce(m.Players, 1));
    EXPECT_EQ(m.Players[1].MX, 1);
    m.Players[2].X = 401.6;
    EXPECT_TRUE(Bounce(m.Players, 1));
    // 46341 squared is 2147488281, just above 2147483647; 46340 squared would still fit.
    m.Players[2].X = 300 + 46341;  // the square no longer fits 32 bits
    EXPECT_THROW(Bounce(m.Players, 1), GameError);
    m.Players[2].X = 350;
    EXPECT_THROW(Bounce(m.Players, INT32_MIN), GameError) << "Bouncing - 1 overflows 32 bits";
}

// The wall push done literally, pixel by pixel.
double LiteralPush(double pos, double offset, double border, int dir) {
    while (std::floor(pos + offset) != border) pos += dir;
    // The steps are whole pixels, so pos keeps its fraction; floor is what lets a fractional edge
    // meet the border.
    return pos;
}

TEST(WallPush, SameResultAsPixelSteps) {
    // In the first case 50.6 - 51 floors to -1, and one step gives 0.6, which floors to 0. In the
    // third, 849.7 needs 50 steps down to 799.7, so the ball ends at 748.7.
    struct Case {
        double pos, offset, border;
        int dir;
        double expected;
    } cases[] = {
        {50.6, -51, 0, 1, 51.6}, {49, -51, 0, 1, 51}, {798.7, 51, 799, -1, 748.7}, {700.3, 51, 599, -1, 548.3}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(PushToBorder(c.pos, c.offset, c.border, c.dir), c.expected);

    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> far(-3e6, 3e6);
    for (int i = 0; i < 300; ++i) {
        // A third of the starts reach out to 3 million pixels, the others only to 300, which
        // bounds the work of the literal loop.
        const double start = i % 3 == 0 ? far(rng) : far(rng) / 1e4;
        const double border = i % 2 ? 0 : 1023;
        const double offset = i % 2 ? -51 : 51;
        // The direction has to point at the border, or LiteralPush would walk away from it.
        const int dir = std::floor(start + offset) < border ? 1 : -1;
        EXPECT_EQ(PushToBorder(start, offset, border, dir), LiteralPush(start, offset, border, dir)) << start;
    }
}

TEST(WallPush, PositionsTooFarForPixelStepsLandOnTheBorder) {
    // Near 1e17 neighbouring doubles are 16 apart, so adding 1 changes nothing and single steps
    // would never arrive. The result is then border - offset: 0 + 51 = 51, and 599 - 51 = 548
    // below.
    for (double pos : {-1e17, -std::numeric_limits<double>::max(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(PushToBorder(pos, -51, 0, 1), 51) << pos;
    EXPECT_EQ(PushToBorder(1e300, 51, 599, -1), 548);
}

struct Tick : ::testing::Test {
    KeyState keys{};
    TickResult result;

    // Replaces the whole set of held keys rather than adding to it; an empty list releases them
    // all.
    void Hold(std::initializer_list<int> scans) {
        keys.fill(0);
        for (int s : scans) keys[static_cast<size_t>(s)] = 0x80;
    }
};

TEST_F(Tick, ContactKeysActOnlyAwayFromTheOtherBall) {
    MatchState m = Field();
    m.Players[1] = {300, 300, 0, 0, true, 0};
    m.Players[2] = {380, 300, 0, 0, true, 0};
    // At a distance of 80 the balls touch. Both horizontal keys of each player are held, and the
    // results of -1 and 1 show that only the key leading away from the other ball counted.
    Hold({Scan::Left, Scan::Right, Scan::A, Scan::D, Scan::Up, Scan::S});
    ReadKeyboard(m, keys, result);
    EXPECT_EQ(m.Players[1].MX, -1);
    EXPECT_EQ(m.Players[2].MX, 1);
    EXPECT_EQ(m.Players[1].MY, 0) << "dy rounds to 0: no vertical key acts";
    EXPECT_EQ(m.Players[2].MY, 0);

    m.Players[2].Y = 301.5;  // dy rounds to 2: Up moves player 1 away, S moves player 2 away
    ReadKeyboard(m, keys, result);
    EXPECT_EQ(m.Players[1].MY, -1);
    EXPECT_EQ(m.Players[2].MY, 1);
}

TEST_F(Tick, ClampIsStrictAndSkippedInAPause) {
    MatchState m = Field();
    m.Players[1] = {100, 100, 100, -100, true, 0};
    // Only values beyond the limit are cut: 100.5 and -101 come back to 100 and -100, while player
    // 1 already stands exactly at it.
    m.Players[2] = {600, 400, 100.5, -101, true, 0};
    ReadKeyboard(m, keys, result);
    EXPECT_EQ(m.Players[1].MX, 100);
    EXPECT_EQ(m.Players[1].MY, -100);
    EXPECT_EQ(m.Players[2].MX, 100);
    EXPECT_EQ(m.Players[2].MY, -100);
    m.DropPending = true;
    m.Players[2].MX = 500;
    ReadKeyboard(m, keys, result);
    EXPECT_EQ(m.Players[2].MX, 500);
}

TEST_F(Tick, ContactOnlyThroughTheWholeMoveIsNoBounce) {
    MatchState m = Field();
    // The balls are less than 102 apart, but a speed of 0.5 yields no pixel step. A bounce with
    // factor 1 would have given player 1 the other ball's speed of 0; instead its speed is only
    // divided by 1.03.
    m.Players[1] = {300, 200, 0, 0.5, true, 0};
    m.Players[2] = {300, 301.3, 0, 0, true, 0};
    MoveTick(m, keys, 1);
    EXPECT_EQ(m.Players[1].Y, 200.5);
    EXPECT_DOUBLE_EQ(m.Players[1].MY, 0.5 / 1.03) << "no steps, so no Bounce";
}

TEST_F(Tick, HorizontalContactSkipsTheVerticalSteps) {
    MatchState m = Field(0);
    m.Players[1] = {300, 300, 2, 3, true, 0};
    m.Players[2] = {403, 305, 0, 0, true, 0};
    MoveTick(m, keys, 1);
    // Whole move first (Y 303), one step right brings contact (dx 102, dy 2 → 102.02 → rounds to 102: no),
    // the second step does (dx 101): Bouncing 0 reverses, vertical steps skipped.
    EXPECT_EQ(m.Players[1].X, 302);
    EXPECT_EQ(m.Players[1].Y, 303);
    // The slowdown also applies after a bounce: 2 is reversed to -2 and then divided by 1.03,
    // giving about -1.942.
    EXPECT_DOUBLE_EQ(m.Players[1].MX, -2 / 1.03);
    EXPECT_DOUBLE_EQ(m.Players[1].MY, -3 / 1.03);
}

TEST_F(Tick, ExtremeSettingsAndSpeedsStayFiniteAndEnd) {
    std::mt19937_64 rng(11);
    // The values run from almost nothing past the 32-bit limits to the largest double, where a
    // plain addition could already reach infinity.
    const double speeds[] = {0,
                             1e-300,
                             2147483647,
                             -2147483648.0,
                             1e15,
                             -1e15,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max()};
    // INT32_MIN makes Bouncing - 1 overflow; the value after it is the lowest for which the
    // subtraction still fits.
    const int32_t bouncings[] = {INT32_MIN, INT32_MIN + 1, -1000000, -1, 0, 1};
    std::uniform_int_distribution<size_t> pickSpeed(0, std::size(speeds) - 1), pickB(0, std::size(bouncings) - 1);
    for (int run = 0; run < 200; ++run) {
        MatchState m = Field(bouncings[pickB(rng)]);
        m.SpeedLimit = run % 2 ? INT32_MAX : 100;
        m.Players[1] = {349, 249, speeds[pickSpeed(rng)], speeds[pickSpeed(rng)], true, 0};
        // X 420 puts the balls about 87 apart, in contact from the start; X 451 puts them about
        // 114 apart, so every third run begins without contact.
        m.Players[2] = {run % 3 ? 420.0 : 451.0, 300, speeds[pickSpeed(rng)], speeds[pickSpeed(rng)], true, 0};
        Hold(run % 4 ? std::initializer_list<int>{Scan::Right, Scan::S} : std::initializer_list<int>{});
        for (int t = 0; t < 40; ++t) {
            // A tick may end in an overflow; what it changed stays.
            MoveTick(m, keys, 1);
            // Slot 3 is checked too, because Bounce stores player 1's speeds there.
            for (int p = 1; p <= 3; ++p)
                for (double v : {m.Players[p].X, m.Players[p].Y, m.Players[p].MX, m.Players[p].MY})
                    ASSERT_TRUE(std::isfinite(v)) << "run " << run << " tick " << t;
        }
    }
}

}  // namespace
}  // namespace zarvo
