// The start-up form of the game window: the log box, the Exit button and the frame, drawn with SDL.
#pragma once

#include "core/startup_form.h"
#include "fonts.h"
#include "game_window.h"

#include <SDL.h>

#include <string>

namespace zarvo::sdl {

// The form's controls, at their pixel places in the window.
enum class Control { None, LogBox, ExitButton };

inline constexpr SDL_Rect LogBoxRect{8, 8, 400, 289};
inline constexpr SDL_Rect ExitButtonRect{314, 305, 95, 22};

class StartupWindow final : public StartupForm {
public:
    StartupWindow(GameWindow& window, const FontSet& fonts);

    // The platform shows the form before the game's activation event runs.
    void Show();

    void ShowLog(const std::string& wholeText) override;
    void SetStartupControlsVisible(bool visible) override;
    void HideSystemPointer() override;
    void ShowSystemPointer() override;
    void Unload() override;

    // Where the game hid the system pointer it stays hidden over the field only: on the bars around it the
    // game draws no pointer of its own.
    void PointerAt(bool onField);

    // Waits a little for an event and redraws the form if it needs it: what a driver does between passes
    // that nothing else paces (the wait for Exit, frames while no display is open).
    void WaitForEvent();

    // The visible control under a window position; the display covers the form while it is open.
    Control ControlAt(int x, int y) const;
    void SetExitPressed(bool pressed);
    void RequestRedraw() { m_dirty = true; }
    void RedrawIfNeeded();

    bool ControlsVisible() const { return m_controlsVisible; }
    const std::string& LogText() const { return m_log; }

private:
    void Redraw();
    void PresentBlack();
    void DrawLogBox(SDL_Renderer* r);
    void DrawExitButton(SDL_Renderer* r);

    GameWindow& m_window;
    const FontSet& m_fonts;
    std::string m_log;
    bool m_controlsVisible = true;
    bool m_exitPressed = false;
    bool m_unloaded = false;
    bool m_dirty = true;
    bool m_pointerHidden = false;
};

}  // namespace zarvo::sdl
