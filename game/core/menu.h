// The window's input: pointer position, the five menu buttons and Escape on the screens.
#pragma once

#include "keyboard.h"
#include "match.h"

#include <cstdint>
#include <functional>

namespace zarvo {

// State of the screen loop and of the window that the menu and the screens share.
struct ScreenLoopState {
    bool Running = false;
    int32_t CreditsY = 0;
    float FrameRate = 0;
    int16_t FrameCount = 0;
    float LastFrameTime = 0;
    int16_t MenuX = 0;
    int16_t MouseX = 0;
    int16_t MouseY = 0;
};

inline constexpr int ButtonCount = 5;
inline constexpr int ButtonWidth = 140;
inline constexpr int ButtonHeight = 32;
inline constexpr int16_t KeyEscape = 27;

// round(dispX / 2 - 70), halves to even, into 16 bits.
int16_t MenuXFor(int32_t dispX);
// Top of menu button k (1 to 5): round(dispY / 2 - 80 + 40 (k - 1)).
int16_t ButtonTop(int32_t dispY, int k);

// The pointer lies on the button whose top-left corner is (x, y): a 141 x 33 area, edges included.
bool ButtonHit(const ScreenLoopState& screen, int16_t x, int16_t y);

struct MenuContext {
    MatchState& match;
    ScreenLoopState& screen;
    MatchTimers& timers;
    // Unloads the main window; the program then ends at once.
    std::function<void()> unloadWindow;
};

void MouseMove(ScreenLoopState& screen, float x, float y);
void MouseDown(MenuContext& ctx);
void KeyDown(MenuContext& ctx, int16_t keyCode);

}  // namespace zarvo
