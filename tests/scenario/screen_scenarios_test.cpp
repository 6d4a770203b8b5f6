// What each screen draws, read from the driver's record of the last frame.
#include "sim_harness.h"

#include <gtest/gtest.h>

namespace zarvo::test {
namespace {

// The copies keep the order of drawing, so an index into the result tells which was drawn earlier,
// and so which lies beneath.
std::vector<JsonValue> Ops(const std::vector<JsonValue>& draws, const std::string& op) {
    std::vector<JsonValue> found;
    for (const auto& d : draws)
        if (d.Str("op") == op) found.push_back(d);
    return found;
}

// The setup must end in a newline and run at least one frame, since `draws` is appended straight
// to it. Each call is a run of its own: a field set in one script is back at its start value in
// the next, even in the same folder.
std::vector<JsonValue> DrawsAfter(const std::string& setup, const ProgramFolder& folder) {
    return RunSim(folder, setup + "draws\n").Draws();
}

TEST(MenuScreen, ButtonsAndResultLineFollowTheHeight) {
    struct Case {
        int dispY;
        // The values fit half the height, rounded to the even neighbour, less 80. Half of 601 is
        // 300.5, which goes to 300 and gives 220; half of 603 is 301.5, which goes to 302 and
        // gives 222.
        int top;
    } cases[] = {{600, 220}, {601, 220}, {603, 222}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dispY);
        ProgramFolder folder(ConfigText({{"dispY", std::to_string(c.dispY)}}));
        const auto draws = DrawsAfter("set MatchResult 1\nframes 1\n", folder);
        const auto blits = Ops(draws, "blit");
        ASSERT_EQ(blits.size(), 5u);
        // The buttons stand 40 apart on the screen but 32 apart in the sheet. At height 603 the
        // last one is therefore drawn at 222 + 160 = 382 from source row 128.
        for (int k = 0; k < 5; ++k) {
            const auto& blit = blits[static_cast<size_t>(k)];
            EXPECT_EQ(blit.Str("sheet"), "buttons");
            EXPECT_EQ(blit.Num("x"), 330);
            EXPECT_EQ(blit.Num("y"), c.top + 40 * k);
            EXPECT_EQ(blit.Num("src.1"), 32 * k);
            EXPECT_EQ(blit.Num("src.0"), 0);
        }
        const auto texts = Ops(draws, "text");
        // The result line comes first and the frame-rate line after it.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].Str("text"), "Player 1 Won!");
        EXPECT_EQ(texts[0].Num("x"), 240);
        EXPECT_EQ(texts[0].Num("y"), c.top + 240);
        EXPECT_EQ(texts[0].Str("font"), "label");
    }
}

TEST(MenuScreen, ResultLines) {
    struct Case {
        int result;
        std::string text;
        int x, r, g, b;
    } cases[] = {{1, "Player 1 Won!", 240, 0, 220, 0},
                 {2, "Player 2 Won!", 240, 0, 0, 220},
                 {3, "Player 3 Won! :)", 230, 220, 0, 0}};
    ProgramFolder folder;
    for (const auto& c : cases) {
        const auto texts =
            Ops(DrawsAfter("set MatchResult " + std::to_string(c.result) + "\nframes 1\n", folder), "text");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].Str("text"), c.text);
        EXPECT_EQ(texts[0].Num("x"), c.x);
        EXPECT_EQ(texts[0].Num("y"), 460);
        EXPECT_EQ(texts[0].Num("colour.0"), c.r);
        EXPECT_EQ(texts[0].Num("colour.1"), c.g);
        EXPECT_EQ(texts[0].Num("colour.2"), c.b);
    }
    const auto none = Ops(DrawsAfter("frames 1\n", folder), "text");
    ASSERT_EQ(none.size(), 1u) << "before any match only the frame-rate line";
    // No rate has been measured after a single frame, and the zero is written without a digit
    // before the point.
    EXPECT_EQ(none[0].Str("text"), "FPS: .0");
}

// The first button starts at 330, 220 and its picture is 140 by 32. Both far edges count as
// inside, so 470 and 252 still highlight it, while 471 or 253 is one pixel too far.
TEST(MenuScreen, HighlightOnTheInclusiveEdges) {
    struct Case {
        int x, y;
        bool highlighted;
    } cases[] = {{470, 252, true}, {330, 220, true}, {471, 252, false}, {470, 253, false}};
    ProgramFolder folder;
    for (const auto& c : cases) {
        const auto blits =
            Ops(DrawsAfter("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nframes 1\n", folder), "blit");
        ASSERT_EQ(blits.size(), 5u);
        EXPECT_EQ(blits[0].Num("src.0"), c.highlighted ? 140 : 0) << c.x << "," << c.y;
        // `src.2` is the right edge of the source cell and not its width: the plain cell runs from
        // 0 to 140 and the highlighted one from 140 to 280.
        EXPECT_EQ(blits[0].Num("src.2"), c.highlighted ? 280 : 140);
    }
}

TEST(OtherScreens, NotYetAndBlank) {
    ProgramFolder folder;
    const auto notYet = Ops(DrawsAfter("set GameState 2\nframes 1\n", folder), "text");
    ASSERT_EQ(notYet.size(), 2u);
    EXPECT_EQ(notYet[0].Str("text"), "Not Yet :(");
    EXPECT_EQ(notYet[0].Num("x"), 230);
    EXPECT_EQ(notYet[0].Num("y"), 250);
    EXPECT_EQ(notYet[0].Num("colour.1"), 20);

    const auto blank = DrawsAfter("set GameState 5\nframes 1\n", folder);
    std::vector<std::string> ops;
    for (const auto& d : blank) ops.push_back(d.Str("op"));
    // Comparing the whole list catches an extra draw or a changed order, not just a missing one.
    EXPECT_EQ(ops, (std::vector<std::string>{"clear", "cursor", "text", "flip"}));
}

// The text starts at 600 and already moves in the first frame. At rate 0 the step is 6, giving
// 594, 588 and 582; at rate 60 it is 6 + 6 = 12, giving 588, 576 and 564.
TEST(Credits, RiseBySixPlusATenthOfTheFrameRateAndWrap) {
    struct Case {
        std::string frameRate;
        int y1, y2, y3;
    } cases[] = {{"0", 594, 588, 582}, {"60", 588, 576, 564}};
    ProgramFolder folder;
    for (const auto& c : cases) {
        // The click lands on the fourth button, whose top is 220 + 3 * 40 = 340.
        const std::string open = "set FrameRate " + c.frameRate + "\nmove 400 345\npress\n";
        const auto run = RunSim(folder, open + "frames 1\ndraws\nframes 1\ndraws\nframes 1\ndraws\n");
        const auto texts = Ops(run.Draws(), "text");
        // Each frame draws 13 credit lines and then the frame rate, so 0, 14 and 28 are the first
        // line of each frame and 13 is the first frame's rate.
        ASSERT_EQ(texts.size(), 3u * 14u);
        EXPECT_EQ(texts[0].Str("text"), "Zarvo");
        EXPECT_EQ(texts[0].Str("font"), "window");
        EXPECT_EQ(texts[0].Num("x"), 250);
        EXPECT_EQ(texts[0].Num("y"), c.y1);
        EXPECT_EQ(texts[14].Num("y"), c.y2);
        EXPECT_EQ(texts[28].Num("y"), c.y3);
        EXPECT_EQ(texts[13].Str("text"), "FPS: " + std::string(c.frameRate == "0" ? ".0" : "60.0"));
    }
    const auto lines = Ops(DrawsAfter("set GameState 3\nset CreditsY -794\nframes 1\n", folder), "text");
    EXPECT_EQ(lines[0].Num("y"), -800) << "-800 itself stays";
    // The step of 6 leads from -795 to -801, which is beyond the limit, so the text starts again
    // at 600 within the same frame.
    const auto wrapped = Ops(DrawsAfter("set GameState 3\nset CreditsY -795\nframes 1\n", folder), "text");
    EXPECT_EQ(wrapped[0].Num("y"), 600);
    // Lines 10 and 11 keep the colour of line 9; the rest follow the table.
    EXPECT_EQ(wrapped[9].Num("colour.1"), 128);
    EXPECT_EQ(wrapped[11].Num("colour.1"), 192);
    EXPECT_EQ(wrapped[12].Str("text"), "Nobody");
    // The last line lies 790 below the first, so it has reached -10 when the first is at -800, and
    // the wrap cuts off no line still wholly on the screen.
    EXPECT_EQ(wrapped[12].Num("y"), 600 + 790);
    EXPECT_EQ(wrapped[7].Num("x"), 400 - 138);
}

TEST(MatchScreen, PauseCellsOverlayAndScores) {
    ProgramFolder folder;
    const std::string match = "set GameState 4\nset Players.1.Score 3\nset Players.2.Score 12\n";
    const auto paused = Ops(DrawsAfter(match + "set DropPending true\nset LastHitter 2\nframes 1\n", folder), "blit");
    ASSERT_EQ(paused.size(), 2u);
    EXPECT_EQ(paused[0].Num("src.0"), 102) << "player 1 as normally shown";
    EXPECT_EQ(paused[0].Num("src.1"), 0);
    EXPECT_EQ(paused[1].Num("src.0"), 0) << "the last hitter's ball";
    EXPECT_EQ(paused[1].Num("src.1"), 102);
    // The cells are 102 wide and high and are drawn from their corner, so half of that, 51, is
    // taken from the ball's centre at 349, 249.
    EXPECT_EQ(paused[0].Num("x"), 349 - 51);
    EXPECT_EQ(paused[0].Num("y"), 249 - 51);

    const auto draws =
        DrawsAfter(match + "set ShowDebug true\nset Players.1.MX -0.05\nset Players.1.X 0.5\nframes 1\n", folder);
    EXPECT_TRUE(Ops(draws, "cursor").empty()) << "no pointer during a match";
    const auto texts = Ops(draws, "text");
    // Nine overlay lines come first, the drop time and four values for each player. The two scores
    // follow at 9 and 10.
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[0].Str("text"), "Time To Drop: 0");
    EXPECT_EQ(texts[0].Num("y"), 30);
    EXPECT_EQ(texts[1].Str("text"), "Player 1 X: .5");
    // -0.05 is rounded away from zero to one decimal. Speeds keep the digit before the point,
    // unlike the position above.
    EXPECT_EQ(texts[3].Str("text"), "Player 1 MX: -0.1");
    EXPECT_EQ(texts[8].Str("text"), "Player 2 MY: 0.0");
    EXPECT_EQ(texts[8].Num("y"), 200);
    EXPECT_EQ(texts[0].Num("colour.0"), 20);
    EXPECT_EQ(texts[9].Str("text"), "3") << "the score is drawn over the overlay";
    EXPECT_EQ(texts[9].Num("x"), 30);
    EXPECT_EQ(texts[10].Str("text"), "12");
    EXPECT_EQ(texts[10].Num("x"), 740);
    EXPECT_EQ(texts[10].Num("colour.2"), 220);
}

// The limits fit a pointer of 30 by 30 on the 800 by 600 field: 770 + 30 and 570 + 30 just fit,
// and one pixel more does not.
TEST(Pointer, NotDrawnWhenItWouldStickOut) {
    struct Case {
        int x, y;
        bool drawn;
    } cases[] = {{770, 570, true}, {771, 10, false}, {10, 571, false}, {-1, 10, false}, {0, 0, true}};
    ProgramFolder folder;
    for (const auto& c : cases) {
        const auto cursor = Ops(
            DrawsAfter("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nframes 1\n", folder), "cursor");
        // A pointer that is held back still leaves its record, with `drawn` false. During a match
        // there is no record at all.
        ASSERT_EQ(cursor.size(), 1u);
        EXPECT_EQ(cursor[0].Flag("drawn"), c.drawn) << c.x << "," << c.y;
    }
}

TEST(FrameRate, MeasuredEveryThirtyFrames) {
    ProgramFolder folder;
    // The 61 frames hold two full spans of thirty and one frame more. Thirty frames of 20 ms take
    // 600 ms, which is 50 a second.
    const auto texts = Ops(RunSim(folder, "period 20\nframes 61\ndraws\n").Draws(), "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Str("text"), "FPS: 50.0");
}

}  // namespace
}  // namespace zarvo::test
