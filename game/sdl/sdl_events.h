// SDL's event queue as the game window's events: pointer in game pixels, virtual-key codes, Exit clicks.
#pragma once

#include "core/events.h"
#include "game_window.h"
#include "sdl_controls.h"
#include "startup_window.h"

#include <SDL.h>

#include <optional>

namespace zarvo::sdl {

class SdlEvents final : public EventSource {
public:
    SdlEvents(GameWindow& window, StartupWindow& form) : m_window(window), m_form(form) {}

    void TakePending(std::vector<InputEvent>& out) override;
    // Pads and the window chords go through these once set.
    void SetControls(SdlControls* controls) { m_controls = controls; }

    // One SDL event as the game sees it, if it sees it at all.
    std::optional<InputEvent> Translate(const SDL_Event& e);

private:
    std::optional<InputEvent> MouseMoveAt(int x, int y) const;
    std::optional<InputEvent> ButtonDown(const SDL_MouseButtonEvent& b);
    std::optional<InputEvent> ButtonUp(const SDL_MouseButtonEvent& b);
    std::optional<InputEvent> WindowChanged(const SDL_WindowEvent& w);
    bool WindowChord(const SDL_KeyboardEvent& k);

    GameWindow& m_window;
    StartupWindow& m_form;
    bool m_exitHeld = false;
    SdlControls* m_controls = nullptr;
};

}  // namespace zarvo::sdl
