// The game's only window and its renderer, shared by the start-up form and the full-screen display.
#pragma once

#include "letterbox.h"

#include <SDL.h>

namespace zarvo::sdl {

enum class RendererChoice { Best, Software };

inline constexpr int FormWidth = 417;
inline constexpr int FormHeight = 334;

class GameWindow {
public:
    // A borderless form-sized window centred on the screen, not yet shown. The best renderer is not OpenGL
    // where OpenGL would draw on the CPU.
    explicit GameWindow(RendererChoice renderer);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    SDL_Window* Sdl() const { return m_window; }
    SDL_Renderer* Renderer() const { return m_renderer; }

    // While the display holds the screen, pointer positions are reported in its field's pixels.
    void SetField(int width, int height);
    void ClearField();
    bool FieldShown() const { return m_fieldWidth > 0; }

    // Whether a window position lies on the field rather than on the bars around it.
    bool OnField(int windowX, int windowY) const;

    // A position from a window event as the game's window reports it.
    FieldPoint ToGamePixels(int windowX, int windowY) const;

    // The window laid over the whole screen it is on, before full-screen mode is asked for: without a window
    // manager to grant that mode, the window still covers the screen.
    void CoverScreen();
    // Back to the centred start-up form after the display has let go of the screen.
    void RestoreForm();

    // The field in a resizable window of the largest whole multiple of its size that fits in 90 % of the
    // desktop, centred, or of the size the window last had; or over the whole screen (false when full-screen
    // mode was refused).
    void ShowFieldWindowed();
    bool ShowFieldFullScreen();
    bool Windowed() const { return m_windowed; }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    int m_fieldWidth = 0, m_fieldHeight = 0;
    bool m_windowed = false;
    // The window's size when it last left for the full screen: what the user made it.
    int m_windowWidth = 0, m_windowHeight = 0;
};

}  // namespace zarvo::sdl
