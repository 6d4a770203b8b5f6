// Keyboard step and window input through the driver: Tab, contact keys, the clamp, buttons, Escape.
#include "sim_harness.h"

#include <gtest/gtest.h>

namespace zarvo::test {
namespace {

// Feeds held keys, key events and mouse clicks to the driver and checks the state it prints. The
// `keys` command sets which keys are held, and the keyboard step reads them in each tick;
// `keydown`, `move` and `press` send window events, which the menu and the other screens act on.
// Escape therefore reaches the game by two ways, and several tests keep them apart. A script's
// commands run in order, so input must stand before the frame that is to see it. This prefix
// starts in a running match with one tick per frame.
const std::string OneTickPerFrame = "period 30\nset GameState 4\nset tmrMove true\n";

// `set` takes the names of the screens and results as well as their numbers; `state` prints numbers.
TEST(Driver, SetTakesTheNamesOfScreensAndResults) {
    ProgramFolder folder;
    const auto s = RunSim(folder, "set GameState StateCredits\nset MatchResult Draw\nframes 1\nstate\n"
                                  "set GameState 1\nset MatchResult -7\nframes 1\nstate\n")
                       .States();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Num("GameState"), 3);
    EXPECT_EQ(s[0].Num("MatchResult"), 3);
    // Numbers are not checked against the known screens or results, unlike names, which must
    // belong to the field being set.
    EXPECT_EQ(s[1].Num("GameState"), 1) << "a value without a screen stays as set";
    EXPECT_EQ(s[1].Num("MatchResult"), -7);
    const SimRun wrong = RunSim(folder, "set GameState Draw\nframes 1\n");
    EXPECT_EQ(wrong.status, 2) << "a result's name is no screen";
}

TEST(Keyboard, TabFlipsTheOverlayInEveryTickItIsHeld) {
    ProgramFolder folder;
    const auto s = RunSim(folder, OneTickPerFrame + "keys Tab\nframes 3\nstate\nframes 2\nstate\n").States();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(s[0].Flag("ShowDebug"));
    EXPECT_TRUE(s[1].Flag("ShowDebug")) << "two more flips leave it as it was";
    // An even number of ticks ends where it began. If Tab acted once per press, the overlay would
    // be on here.
    const auto two = RunSim(folder, OneTickPerFrame + "keys Tab\nframes 2\nstate\n").States().at(0);
    EXPECT_FALSE(two.Flag("ShowDebug"));
}

TEST(Keyboard, InContactOnlyKeysThatMoveAwayAct) {
    // Centres 0.4 apart horizontally (rounds to 0) and 80 vertically: touching.
    const std::string touching =
        "set Players.1.X 300\nset Players.1.Y 300\nset Players.2.X 300.4\nset Players.2.Y 380\n";
    ProgramFolder folder;
    const auto still =
        RunSim(folder, OneTickPerFrame + touching + "keys Left Right A D\nframes 1\nstate\n").States().at(0);
    EXPECT_EQ(still.Num("Players.0.MX"), 0);
    EXPECT_EQ(still.Num("Players.1.MX"), 0);
    // No sideways movement at all, not even a small one that friction could hide in the speed.
    EXPECT_EQ(still.Num("Players.0.X"), 300);

    // Player 2 right of player 1: Right and A would push into the other ball and do nothing.
    const std::string side = "set Players.1.X 300\nset Players.1.Y 300\nset Players.2.X 380\nset Players.2.Y 300\n";
    const auto toward = RunSim(folder, OneTickPerFrame + side + "keys Right A\nframes 1\nstate\n").States().at(0);
    EXPECT_EQ(toward.Num("Players.0.MX"), 0);
    EXPECT_EQ(toward.Num("Players.1.MX"), 0);
}

TEST(Keyboard, OppositeKeysCancelAndSpeedsAreClamped) {
    ProgramFolder folder;
    // 100.5 and -101 lie just outside the limit and 100 exactly on it, so all three must end at
    // the same size. Without the clamp 100.5 would leave 97.57 and not 97.09.
    const auto s =
        RunSim(folder, OneTickPerFrame + "set Players.1.MY 100.5\nset Players.2.MX -101\nset Players.2.MY 100\n"
                                         "set Players.1.X 400\nset Players.1.Y 60\nkeys Left Right\nframes 1\nstate\n")
            .States()
            .at(0);
    EXPECT_EQ(s.Num("Players.0.X"), 400);
    EXPECT_EQ(s.Num("Players.0.MX"), 0);
    // Clamped to 100 before the tick moved and slowed them.
    EXPECT_DOUBLE_EQ(s.Num("Players.0.MY"), 100 / 1.03);
    EXPECT_DOUBLE_EQ(s.Num("Players.1.MX"), -100 / 1.03);
    EXPECT_DOUBLE_EQ(s.Num("Players.1.MY"), 100 / 1.03);
}

TEST(Keyboard, EscapeClosesAPausedMatchAndThePauseGoesOnNextMatch) {
    ProgramFolder folder;
    // DropPending makes the pause. The bare `keys` lets go of Escape and Tab before the click, or
    // the held Escape would act on the next match too.
    const auto s = RunSim(folder, OneTickPerFrame + "set tmrTimeLimit true\nset DropPending true\nset TimeToDrop 12\n"
                                                    "set Players.1.MX 300\nkeys Escape Tab\nframes 1\nkeys\nstate\n"
                                                    "move 331 221\npress\nframes 2\nstate\n")
                       .States();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Num("GameState"), 0);
    EXPECT_EQ(s[0].Num("MatchResult"), 3);
    EXPECT_FALSE(s[0].Flag("tmrMove"));
    EXPECT_FALSE(s[0].Flag("tmrTimeLimit"));
    EXPECT_TRUE(s[0].Flag("ShowDebug"));
    EXPECT_EQ(s[0].Num("TimeToDrop"), 11) << "the rest of the tick still ran";
    // Neither clamped to 100 nor divided by 1.03, so the pause leaves speeds untouched.
    EXPECT_EQ(s[0].Num("Players.0.MX"), 300) << "no clamp in a pause";
    EXPECT_EQ(s[1].Num("GameState"), 4);
    // The countdown goes on from 11 and is not reset by the new match. The two frames take only
    // one from it.
    EXPECT_EQ(s[1].Num("TimeToDrop"), 10);
}

// One row: the dispY written to the settings, the point clicked and the GameState expected
// afterwards.
struct Click {
    int dispY;
    float x, y;
    int gameState;  // -1: the program ended
};

TEST(Menu, ButtonAreasAre141By33WithEdgesIncluded) {
    // The first button covers x 330 to 470 and y 220 to 252, both ends included, and y 256 falls
    // in the gap below it. The rows with an odd dispY fit half of it rounded to the even side,
    // less 80: 601 gives 300 and a top edge of 220, while 603 gives 302 and 222, so 221 misses.
    const Click clicks[] = {
        {600, 470, 252, 4}, {600, 330, 220, 4}, {600, 471, 252, 0}, {600, 470, 253, 0},  {600, 400, 256, 0},
        {600, 329, 230, 0}, {600, 400, 260, 5}, {600, 400, 300, 2}, {600, 470, 372, 3},  {600, 400, 412, -1},
        {601, 330, 220, 4}, {603, 330, 221, 0}, {603, 330, 222, 4}, {603, 400, 382, -1}, {600, 99.7f, 0, 0},
    };
    for (const auto& c : clicks) {
        ProgramFolder folder(ConfigText({{"dispY", std::to_string(c.dispY)}}));
        std::ostringstream script;
        // The first frame runs before the click. The state is printed twice, once right after the
        // click and once a frame later.
        script << "frames 1\nmove " << c.x << " " << c.y << "\npress\nframes 1\nstate\nframes 1\nstate\n";
        const SimRun run = RunSim(folder, script.str());
        const auto s = run.States();
        SCOPED_TRACE(script.str() + " dispY " + std::to_string(c.dispY));
        // Both states are expected even in the rows where the click ends the program.
        ASSERT_EQ(s.size(), 2u);
        if (c.gameState < 0) {
            EXPECT_NE(run.errors.find("the program ended"), std::string::npos);
        } else {
            EXPECT_EQ(s[0].Num("GameState"), c.gameState);
            EXPECT_EQ(run.errors.find("the program ended"), std::string::npos);
        }
        EXPECT_EQ(s[1].Num("MouseX"), static_cast<int>(c.x)) << "the pointer position is rounded down";
    }
}

TEST(Menu, ClickUsesTheLastMovedPositionAndOnlyOnTheMenu) {
    ProgramFolder folder;
    const auto s = RunSim(folder, "press\nframes 1\nstate\nset GameState 3\nmove 331 221\npress\nframes 1\nstate\n"
                                  "move -0.5 12.9\nframes 1\nstate\n")
                       .States();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].Num("GameState"), 0) << "no move yet: the pointer is at 0, 0";
    EXPECT_EQ(s[1].Num("GameState"), 3) << "clicks act only on the menu";
    // Rounded down and not toward zero, which would have given 0 for -0.5.
    EXPECT_EQ(s[2].Num("MouseX"), -1);
    EXPECT_EQ(s[2].Num("MouseY"), 12);
}

TEST(Menu, EscapeOnEachScreen) {
    struct Case {
        int from;
        // The match (4) and the value 7 are left alone by the key event; from the menu (0) it ends
        // the loop, and from the other screens listed it leads to the menu.
        int to;  // -1: the loop ends
    } cases[] = {{0, -1}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {4, 4}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        ProgramFolder folder;
        const SimRun run =
            RunSim(folder, "set GameState " + std::to_string(c.from) + "\nkeydown 27\nframes 1\nstate\n");
        const auto s = run.States().at(0);
        if (c.to < 0) {
            EXPECT_FALSE(s.Flag("Running"));
            EXPECT_NE(run.errors.find("the program ended"), std::string::npos);
        } else {
            EXPECT_EQ(s.Num("GameState"), c.to);
            EXPECT_TRUE(s.Flag("Running"));
        }
    }
    ProgramFolder folder;
    const auto other = RunSim(folder, "keydown 13\nframes 1\nstate\n").States().at(0);
    EXPECT_TRUE(other.Flag("Running")) << "only Escape acts";
}

TEST(Menu, HeldEscapeOnCreditsReturnsThenQuits) {
    ProgramFolder folder;
    // A held key sends its event again without a release between. The first one leaves the
    // credits, and the second finds the menu and ends the loop.
    const SimRun run = RunSim(folder, "move 400 345\npress\nframes 1\nstate\nkeydown 27\nframes 1\nstate\n"
                                      "keydown 27\nframes 1\nstate\n");
    const auto s = run.States();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].Num("GameState"), 3);
    EXPECT_EQ(s[0].Num("CreditsY"), 594) << "opened at dispY and moved once in the same frame";
    EXPECT_EQ(s[1].Num("GameState"), 0);
    EXPECT_FALSE(s[2].Flag("Running"));
}

TEST(Menu, EscapeInAMatchIsLeftToTheKeyboardStep) {
    ProgramFolder folder;
    // The first `keydown` leaves the match open. Only Escape as a held key closes it, and the bare
    // `keys` then releases it, so the last event meets the menu.
    const auto s = RunSim(folder, "move 331 221\npress\nframes 1\nkeydown 27\nframes 1\nstate\nkeys Escape\n"
                                  "frames 2\nkeys\nkeydown 27\nframes 1\nstate\n")
                       .States();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Num("GameState"), 4);
    EXPECT_TRUE(s[0].Flag("Running"));
    EXPECT_FALSE(s[1].Flag("Running")) << "after the match closed, Escape on the menu ends the program";
}

}  // namespace
}  // namespace zarvo::test
