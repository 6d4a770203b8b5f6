// Menu buttons and Escape; the 16-bit arithmetic here overflows as the window's did.
#include "menu.h"

#include "errors.h"
#include "numbers.h"

#include <cmath>

namespace zarvo {

int16_t MenuXFor(int32_t dispX) { return ToInt16(dispX / 2.0 - 70); }

int16_t ButtonTop(int32_t dispY, int k) { return ToInt16(dispY / 2.0 - 80 + 40.0 * (k - 1)); }

bool ButtonHit(const ScreenLoopState& screen, int16_t x, int16_t y) {
    return x <= screen.MouseX && screen.MouseX <= AddInt16(x, ButtonWidth) && y <= screen.MouseY &&
           screen.MouseY <= AddInt16(y, ButtonHeight);
}

void MouseMove(ScreenLoopState& screen, float x, float y) {
    screen.MouseX = ToInt16(std::floor(static_cast<double>(x)));
    screen.MouseY = ToInt16(std::floor(static_cast<double>(y)));
}

namespace {

void PressButton(MenuContext& ctx, int k) {
    switch (k) {
        case 1:
            ctx.match.GameState = StatePlaying;
            ctx.timers.tmrMove.SetEnabled(true);
            ctx.timers.tmrTimeLimit.SetEnabled(true);
            break;
        case 2: ctx.match.GameState = StateBlank; break;
        case 3: ctx.match.GameState = StateNotYet; break;
        case 4:
            ctx.match.GameState = StateCredits;
            ctx.screen.CreditsY = ctx.match.dispY;
            break;
        case 5:
            if (ctx.unloadWindow) ctx.unloadWindow();
            throw ProgramEnded{};
    }
}

}  // namespace

void MouseDown(MenuContext& ctx) {
    if (ctx.match.GameState != StateMenu) return;
    // Every area is tested, with the same pointer; they do not overlap, so at most one acts.
    for (int k = 1; k <= ButtonCount; ++k)
        if (ButtonHit(ctx.screen, ctx.screen.MenuX, ButtonTop(ctx.match.dispY, k))) PressButton(ctx, k);
}

void KeyDown(MenuContext& ctx, int16_t keyCode) {
    if (keyCode != KeyEscape) return;
    switch (ctx.match.GameState) {
        case StateMenu: ctx.screen.Running = false; break;
        case 1:
        case StateNotYet:
        case StateCredits:
        case StateBlank: ctx.match.GameState = StateMenu; break;
        default: break;  // a match sees Escape through the keyboard step
    }
}

}  // namespace zarvo
