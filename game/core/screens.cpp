// The screens: menu, "Not Yet :(", credits and match, with the positions and colours they have always had.
#include "screens.h"

#include "errors.h"
#include "numbers.h"

namespace zarvo {

namespace {

// D gives the display itself, G a GuardedDisplay around it. Where coordinates are worked out with
// conversions that can raise, the code uses D inside a GuardedStep, so that the arithmetic and the
// drawing form one step.
Display& D(DrawContext& ctx) { return ctx.display; }
GuardedDisplay G(DrawContext& ctx) { return GuardedDisplay(ctx.display); }

void DrawResultLine(DrawContext& ctx) {
    // A notice stands above the result, which stays readable under it.
    if (!ctx.screen.Notice.empty()) {
        G(ctx).SetForeColor(FrameRateColour);
        // The font is chosen before CentredLabelX runs, because TextWidth is given the text alone
        // and no font.
        G(ctx).SetFont(FontSource::Label);
        GuardedStep([&] {
            D(ctx).DrawText(CentredLabelX(D(ctx), ctx.match, ctx.screen.Notice),
                            ResultLineY(ctx.match) - NoticeLineStep, ctx.screen.Notice);
        });
    }
    const auto result = static_cast<int32_t>(ctx.match.MatchResult);
    // The outcomes must stay numbered 1 to 3 in the order player 1, player 2, draw, since result -
    // 1 indexes both arrays below. Any other value means there is no result to show.
    if (result < static_cast<int32_t>(MatchOutcome::Player1Won) || result > static_cast<int32_t>(MatchOutcome::Draw))
        return;
    const Colour colours[] = {Player1Colour, Player2Colour, EqualColour};
    const char* texts[] = {"Player 1 Won!", "Player 2 Won!", "Player 3 Won! :)"};
    G(ctx).SetForeColor(colours[result - 1]);
    G(ctx).SetFont(FontSource::Label);
    GuardedStep([&] {
        // The draw text is longer, so it starts 10 pixels further left. AddInt16 raises when the
        // sum leaves 16 bits, which is why it stands inside the step.
        const int32_t x = AddInt16(ctx.screen.MenuX, ctx.match.MatchResult == MatchOutcome::Draw ? -100 : -90);
        D(ctx).DrawText(x, ResultLineY(ctx.match), texts[result - 1]);
    });
}

}  // namespace

// Amounts to 160 pixels below the middle: a height of 600 gives 460. For an odd height the half
// goes to the even neighbour, so 601 gives 460 as well.
int32_t ResultLineY(const MatchState& match) { return ToInt32(match.dispY / 2.0 - 80 + 240); }

int32_t CentredLabelX(Display& display, const MatchState& match, std::string_view text) {
    // Half pixels round to even: a text 101 wide on a width of 800 starts at 349.5, drawn at 350.
    // A text wider than the screen gets a negative x.
    return ToInt32(match.dispX / 2.0 - display.TextWidth(text) / 2.0);
}

namespace {

struct CreditsLine {
    FontSource font;
    // When false, the line keeps the colour set by an earlier line, so the order of the table
    // matters.
    bool setsColour;
    Colour colour;
    // Distance of the text's left edge to the left of the screen's middle: 150 on a width of 800
    // puts it at x = 250.
    double a;
    // Distance below CreditsY, the top of the rolling block.
    int32_t dy;
    const char* text;
};

constexpr Colour Title = Rgb(0, 255, 0), Heading = Rgb(0, 192, 0), Name = Rgb(0, 128, 0);

const CreditsLine Credits[] = {
    {FontSource::Window, true, Title, 150, 0, "Zarvo"},
    {FontSource::Label, true, Heading, 120, 130, "Programming"},
    {FontSource::Label, true, Name, 51, 190, "Talmix"},
    {FontSource::Label, true, Heading, 69, 250, "Sounds"},
    {FontSource::Label, true, Name, 51, 310, "Talmix"},
    {FontSource::Label, true, Heading, 84, 370, "Graphics"},
    {FontSource::Label, true, Name, 51, 430, "Talmix"},
    {FontSource::Label, true, Heading, 138, 490, "Developed Using:"},
    {FontSource::Label, true, Name, 204, 550, CreditsTools[0]},
    {FontSource::Label, false, Name, 174, 610, CreditsTools[1]},
    {FontSource::Label, false, Name, 165, 670, CreditsTools[2]},
    {FontSource::Label, true, Heading, 75, 730, "Thanks"},
    {FontSource::Label, true, Name, 75, 790, "Nobody"},
};

void DrawOverlay(DrawContext& ctx) {
    const Player& p1 = ctx.match.Players[1];
    const Player& p2 = ctx.match.Players[2];
    const char sep = ctx.decimalSeparator;
    // All texts are built before anything is drawn. Positions use a plain "." as the point, speeds
    // the user's separator.
    const struct {
        int32_t y;
        std::string text;
    } lines[] = {
        {30, "Time To Drop: " + IntegerText(ctx.match.TimeToDrop)},
        {55, "Player 1 X: " + PlainDecimalText(p1.X)},
        {75, "Player 1 Y: " + PlainDecimalText(p1.Y)},
        {95, "Player 1 MX: " + FixedOneDecimal(p1.MX, sep)},
        {115, "Player 1 MY: " + FixedOneDecimal(p1.MY, sep)},
        {140, "Player 2 X: " + PlainDecimalText(p2.X)},
        {160, "Player 2 Y: " + PlainDecimalText(p2.Y)},
        {180, "Player 2 MX: " + FixedOneDecimal(p2.MX, sep)},
        {200, "Player 2 MY: " + FixedOneDecimal(p2.MY, sep)},
    };
    // The foreground colour is put back at the end, but the Debug font stays selected for whatever
    // is drawn next.
    const Colour saved = G(ctx).GetForeColor(0);
    G(ctx).SetForeColor(OverlayColour);
    G(ctx).SetFont(FontSource::Debug);
    for (const auto& line : lines) G(ctx).DrawText(10, line.y, line.text);
    G(ctx).SetForeColor(saved);
}

}  // namespace

void DrawScreen(DrawContext& ctx) {
    switch (ctx.match.GameState) {
        case GameScreen::StateMenu: DrawMenu(ctx); break;
        case GameScreen::StateNotYet: DrawNotYet(ctx); break;
        case GameScreen::StateCredits: DrawCredits(ctx); break;
        case GameScreen::StatePlaying: DrawMatch(ctx); break;
        default: break;
    }
}

void DrawMenu(DrawContext& ctx) {
    DrawResultLine(ctx);
    // Each button is a step of its own. k counts from 1, as DrawMenuButton needs to find the
    // button's row in the sheet.
    for (int k = 1; k <= ButtonCount; ++k)
        GuardedStep([&] { DrawMenuButton(ctx, ctx.screen.MenuX, ButtonTop(ctx.match.dispY, k), k); });
}

void DrawNotYet(DrawContext& ctx) {
    G(ctx).SetForeColor(NotYetColour);
    G(ctx).SetFont(FontSource::Label);
    GuardedStep([&] { D(ctx).DrawText(AddInt16(ctx.screen.MenuX, -100), 250, "Not Yet :("); });
}

void DrawCredits(DrawContext& ctx) {
    ScreenLoopState& s = ctx.screen;
    // Each frame moves the block up by 6 pixels plus a tenth of the frame rate: at 60 frames a
    // second, 100 becomes 88. If the arithmetic raises, the assignment has not happened and
    // CreditsY keeps its value.
    GuardedStep([&] { s.CreditsY = ToInt32(AddInt32(s.CreditsY, -6) - static_cast<double>(s.FrameRate) * 0.1); });
    GuardedStep([&] {
        // At -801 the last line, 790 further down, stands at -11, above the top edge; the roll
        // then starts again from the bottom edge.
        if (s.CreditsY < -800) s.CreditsY = ctx.match.dispY;
    });
    for (size_t i = 0; i < std::size(Credits); ++i) {
        const CreditsLine& line = Credits[i];
        // The first line is drawn in the Window font and the second switches to Label, which holds
        // for the rest, so a line's place in the table decides its font.
        if (i == 0) G(ctx).SetFont(FontSource::Window);
        if (i == 1) G(ctx).SetFont(FontSource::Label);
        if (line.setsColour) G(ctx).SetForeColor(line.colour);
        GuardedStep([&] {
            D(ctx).DrawText(ToInt32(ctx.match.dispX / 2.0 - line.a), AddInt32(s.CreditsY, line.dy), line.text);
        });
    }
}

void DrawMatch(DrawContext& ctx) {
    const MatchState& m = ctx.match;
    for (int p = 1; p <= 2; ++p) {
        const bool active = m.Players[p].Active;
        // During the pause both balls are drawn, active or not; an active ball that was the last
        // to hit a wall comes from column 0, the other from column 1. Outside the pause an
        // inactive ball is left out.
        if (m.DropPending) {
            const int column = active && m.LastHitter == p ? 0 : 1;
            GuardedStep([&] { DrawBall(ctx, p, p - 1, column); });
        } else if (active) {
            GuardedStep([&] { DrawBall(ctx, p, p - 1, 1); });
        }
    }
    if (m.ShowDebug) DrawOverlay(ctx);
    G(ctx).SetForeColor(Player1Colour);
    // Set after the overlay, which leaves its own font selected.
    G(ctx).SetFont(FontSource::Label);
    G(ctx).DrawText(30, 30, IntegerText(m.Players[1].Score));
    G(ctx).SetForeColor(Player2Colour);
    GuardedStep([&] { D(ctx).DrawText(AddInt32(m.dispX, -60), 30, IntegerText(m.Players[2].Score)); });
}

void DrawBall(DrawContext& ctx, int player, int row, int column) {
    const Player& p = ctx.match.Players[player];
    // One ball a cell of the sheet, each cell as wide as the ball.
    constexpr int32_t Cell = static_cast<int32_t>(2 * BallRadius);
    // Rows are player - 1, so player 2's ball in column 1 is the cell from (Cell, Cell) to (2 *
    // Cell, 2 * Cell).
    const Rect src{Cell * column, Cell * row, Cell * column + Cell, Cell * row + Cell};
    // X and Y are the ball's centre, so the radius is taken off to get the cell's top left corner.
    // ToInt32 can raise; DrawMatch wraps the call in a GuardedStep for that.
    D(ctx).BltFast(ToInt32(p.X - BallRadius), ToInt32(p.Y - BallRadius), Sheet::Balls, src);
}

void DrawMenuButton(DrawContext& ctx, int16_t x, int16_t y, int button) {
    const bool over = ButtonHit(ctx.screen, x, y);
    // The sheet's first column holds each button at rest, the second under the pointer.
    const int32_t left = over ? ButtonWidth : 0;
    // button counts from 1: button 2 takes the strip from ButtonHeight to 2 * ButtonHeight.
    const Rect src{left, ButtonHeight * (button - 1), left + ButtonWidth, ButtonHeight * button};
    D(ctx).BltFast(x, y, Sheet::Buttons, src);
}

void DrawFrameRate(DrawContext& ctx, int32_t x, int32_t y, std::string_view suffix) {
    ScreenLoopState& s = ctx.screen;
    // The rate is renewed once in 30 calls, from the time those 30 took: half a second gives 60.
    // In between the last value is shown again.
    if (s.FrameCount == 30) {
        // A time of 0 means nothing has been measured yet, so the first round just records its
        // start.
        if (s.LastFrameTime != 0) {
            const float elapsed = ctx.clock.SecondsSinceMidnight() - s.LastFrameTime;
            // Floating-point division would give infinity here instead of an error, so it is
            // raised by hand. FrameCount is still 30 at this point, so the next call measures
            // again.
            if (elapsed == 0) throw GameError(Err::DivisionByZero, "Division by zero");
            s.FrameRate = static_cast<float>(30.0 / static_cast<double>(elapsed));
        }
        s.LastFrameTime = ctx.clock.SecondsSinceMidnight();
        s.FrameCount = 0;
    }
    s.FrameCount = AddInt16(s.FrameCount, 1);
    const Colour saved = D(ctx).GetForeColor();
    D(ctx).SetForeColor(FrameRateColour);
    D(ctx).SetFont(FontSource::Debug);
    D(ctx).DrawText(x, y, "FPS: " + OptionalOneDecimal(s.FrameRate, ctx.decimalSeparator) + std::string(suffix));
    D(ctx).SetForeColor(saved);
}

void DrawCursor(DrawContext& ctx, int32_t x, int32_t y, int32_t size) {
    // x, y and size pick a square out of the cursor sheet; the place on screen comes from the
    // mouse position.
    D(ctx).BltFast(ctx.screen.MouseX, ctx.screen.MouseY, Sheet::Cursor, Rect{x, y, x + size, y + size});
}

}  // namespace zarvo
