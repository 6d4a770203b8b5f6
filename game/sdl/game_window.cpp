// Creation of the window and renderer, and the pointer mapping that follows the display's field.
#include "game_window.h"

#include "sdl_session.h"

#include <string>

namespace zarvo::sdl {

namespace {

SDL_Renderer* CreateRenderer(SDL_Window* window, RendererChoice choice) {
    if (choice == RendererChoice::Best)
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE))
            return r;
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

}  // namespace

GameWindow::GameWindow(RendererChoice renderer) {
    m_window = SDL_CreateWindow("Zarvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, FormWidth, FormHeight,
                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
    if (!m_window) throw PlatformStartError(std::string("The game window could not be made: ") + SDL_GetError());
    m_renderer = CreateRenderer(m_window, renderer);
    if (!m_renderer) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(m_window);
        throw PlatformStartError("No renderer for the game window: " + why);
    }
}

GameWindow::~GameWindow() {
    SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
}

void GameWindow::SetField(int width, int height) {
    m_fieldWidth = width;
    m_fieldHeight = height;
}

void GameWindow::ClearField() { m_fieldWidth = m_fieldHeight = 0; }

FieldPoint GameWindow::ToGamePixels(int windowX, int windowY) const {
    if (!FieldShown()) return {static_cast<float>(windowX), static_cast<float>(windowY)};
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    const Letterbox box = FitField(w, h, m_fieldWidth, m_fieldHeight);
    // The centre of the screen pixel, so a field pixel covering several screen pixels is hit by all of them.
    return ScreenToField(box, m_fieldWidth, m_fieldHeight, static_cast<float>(windowX) + 0.5f,
                         static_cast<float>(windowY) + 0.5f);
}

void GameWindow::CoverScreen() {
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
    SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
    SDL_SetWindowSize(m_window, bounds.w, bounds.h);
}

void GameWindow::RestoreForm() {
    SDL_SetWindowFullscreen(m_window, 0);
    SDL_SetWindowSize(m_window, FormWidth, FormHeight);
    SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

}  // namespace zarvo::sdl
