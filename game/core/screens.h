// Drawing of every screen, the pointer and the frame-rate line into the back buffer.
#pragma once

#include "clock.h"
#include "display.h"
#include "errors.h"
#include "match.h"
#include "menu.h"

namespace zarvo {

// What a frame draws from; the frame-rate measurement and the credits position change as it draws.
struct DrawContext {
    Display& display;
    const MatchState& match;
    ScreenLoopState& screen;
    const Clock& clock;
    char decimalSeparator;
};

// Runs one drawing step; a step that fails is skipped and the frame goes on.
template <typename F>
void GuardedStep(F&& step) {
    try {
        step();
    } catch (const GameError&) {}
}

// The display as the screen loop draws on it: each call is a step of its own, skipped when it fails. A step
// whose arguments are computed with arithmetic that may raise stays a GuardedStep, so that the arithmetic
// is skipped with the call.
class GuardedDisplay {
public:
    explicit GuardedDisplay(Display& display) : m_display(display) {}
    void ClearBackBuffer() {
        GuardedStep([&] { m_display.ClearBackBuffer(); });
    }
    void SetFont(FontSource font) {
        GuardedStep([&] { m_display.SetFont(font); });
    }
    void SetForeColor(Colour colour) {
        GuardedStep([&] { m_display.SetForeColor(colour); });
    }
    // The colour in use, or `otherwise` when it cannot be had.
    Colour GetForeColor(Colour otherwise) {
        GuardedStep([&] { otherwise = m_display.GetForeColor(); });
        return otherwise;
    }
    void DrawText(int32_t x, int32_t y, std::string_view text) {
        GuardedStep([&] { m_display.DrawText(x, y, text); });
    }
    void Flip() {
        GuardedStep([&] { m_display.Flip(); });
    }

private:
    Display& m_display;
};

inline constexpr Colour Player1Colour = Rgb(0, 220, 0);
inline constexpr Colour Player2Colour = Rgb(0, 0, 220);
inline constexpr Colour EqualColour = Rgb(220, 0, 0);
inline constexpr Colour NotYetColour = Rgb(220, 20, 20);
inline constexpr Colour OverlayColour = Rgb(20, 255, 20);
inline constexpr Colour FrameRateColour = Rgb(255, 255, 255);

// The height of the menu's result line.
int32_t ResultLineY(const MatchState& match);
// Where a line starts to stand centred on the field, as the display measures it in its current font.
int32_t CentredLabelX(Display& display, const MatchState& match, std::string_view text);
// A notice stands this far above the line below it.
inline constexpr int32_t NoticeLineStep = 30;

// The screen GameState selects; nothing for the blank screen and unknown states.
void DrawScreen(DrawContext& ctx);
void DrawMenu(DrawContext& ctx);
void DrawNotYet(DrawContext& ctx);
void DrawCredits(DrawContext& ctx);
void DrawMatch(DrawContext& ctx);

// These three do not guard their own steps: a failure abandons the rest of the routine.
void DrawBall(DrawContext& ctx, int player, int row, int column);
void DrawMenuButton(DrawContext& ctx, int16_t x, int16_t y, int button);
// `suffix` follows the rate on the same line.
void DrawFrameRate(DrawContext& ctx, int32_t x, int32_t y, std::string_view suffix = {});

// The 30 x 30 pointer cell at the pointer position.
void DrawCursor(DrawContext& ctx, int32_t x, int32_t y, int32_t size);

// The tool lines of the credits: what the game is really made with.
inline constexpr const char* CreditsTools[3] = {"C++20 and CMake", "SDL2, SDL_ttf", "Qt 6 Widgets"};

}  // namespace zarvo
