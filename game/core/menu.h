// The window's input: pointer position, the five menu buttons and Escape on the screens.
#pragma once

#include "match.h"

#include <cstdint>
#include <functional>
#include <string>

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
    // Shown in place of the match result while not empty: why a network session ended.
    std::string Notice;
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

// What a menu event asks for; the program carries it out, as it alone runs the timers and ends the run.
struct MenuAction {
    enum class Kind : uint8_t {
        None,
        StartMatch,  // show `screen` (the match), then enable both match timers
        ShowScreen,  // show `screen`
        LeaveLoop,   // the screen loop finishes this frame and the program ends
        EndProgram,  // the window unloads and the program ends at once
    };
    Kind kind = Kind::None;
    GameScreen screen = GameScreen::StateMenu;
};

void MouseMove(ScreenLoopState& screen, float x, float y);

// The action of menu button k (1 to 5).
MenuAction ButtonAction(int k);

// Every button area is tested in turn with the same pointer, and a hit acts at once through `act`, which
// returns false when the action ended the pass; the areas do not overlap, so at most one acts.
template <typename Act>
void MouseDown(const MatchState& match, const ScreenLoopState& screen, Act&& act) {
    if (match.GameState != GameScreen::StateMenu) return;
    for (int k = 1; k <= ButtonCount; ++k)
        if (ButtonHit(screen, screen.MenuX, ButtonTop(match.dispY, k)) && !act(ButtonAction(k))) return;
}

MenuAction KeyDown(const MatchState& match, int16_t keyCode);

// Shows a screen: the credits start from the bottom edge.
void ShowScreen(MatchState& match, ScreenLoopState& screen, GameScreen shown);

}  // namespace zarvo
