// Menu buttons and Escape; the 16-bit arithmetic here overflows as the window's did.
#include "menu.h"

#include "errors.h"
#include "numbers.h"

#include <cmath>

namespace zarvo {

// A dispX of 801 gives 330.5, which rounds to the even 330.
int16_t MenuXFor(int32_t dispX) { return ToInt16(dispX / 2.0 - ButtonWidth / 2); }

// At dispY 600 the tops are 220, 260, 300, 340 and 380. The step of 40 exceeds the 33-pixel hit
// area, which keeps the areas apart.
int16_t ButtonTop(int32_t dispY, int k) { return ToInt16(dispY / 2.0 - 80 + 40.0 * (k - 1)); }

bool ButtonHit(const ScreenLoopState& screen, int16_t x, int16_t y) {
    return x <= screen.MouseX && screen.MouseX <= AddInt16(x, ButtonWidth) && y <= screen.MouseY &&
           screen.MouseY <= AddInt16(y, ButtonHeight);
}

void MouseMove(ScreenLoopState& screen, float x, float y) {
    // Taking the floor first leaves ToInt16 nothing to round: 10.9 becomes 10, and -0.5 becomes
    // -1.
    screen.MouseX = ToInt16(std::floor(static_cast<double>(x)));
    screen.MouseY = ToInt16(std::floor(static_cast<double>(y)));
}

// A number outside 1 to 5 gives the action None.
MenuAction ButtonAction(int k) {
    using Kind = MenuAction::Kind;
    switch (k) {
        case 1: return {Kind::StartMatch, GameScreen::StatePlaying};
        case 2: return {Kind::ShowScreen, GameScreen::StateBlank};
        case 3: return {Kind::ShowScreen, GameScreen::StateNotYet};
        case 4: return {Kind::ShowScreen, GameScreen::StateCredits};
        case 5: return {Kind::EndProgram, GameScreen::StateMenu};
        default: return {};
    }
}

// Escape closes the program only from the menu; the other named screens go back to the menu first.
// During a match this returns None, since ReadKeyboard ends the match itself.
MenuAction KeyDown(const MatchState& match, int16_t keyCode) {
    using Kind = MenuAction::Kind;
    if (keyCode != KeyEscape) return {};
    switch (match.GameState) {
        case GameScreen::StateMenu: return {Kind::LeaveLoop, GameScreen::StateMenu};
        case GameScreen::StateUnused:
        case GameScreen::StateNotYet:
        case GameScreen::StateCredits:
        case GameScreen::StateBlank: return {Kind::ShowScreen, GameScreen::StateMenu};
        default: return {};  // a match sees Escape through the keyboard step
    }
}

// CreditsY is reset at each showing, so the credits start over. The match timers are left to the
// caller.
void ShowScreen(MatchState& match, ScreenLoopState& screen, GameScreen shown) {
    match.GameState = shown;
    if (shown == GameScreen::StateCredits) screen.CreditsY = match.dispY;
}

}  // namespace zarvo
