// Creation of the window and renderer, and the pointer mapping that follows the display's field.
#include "game_window.h"

#include "core/first_window.h"
#include "sdl_libraries.h"
#include "x_server.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zarvo::sdl {

namespace {

// Mesa's and other rasterisers that run OpenGL on the CPU: scaling a screen-sized frame through them costs
// many cores, where SDL's own software renderer does the same copy on one core in a fraction of a frame.
bool RunsOpenGlOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(GlRenderer) : nullptr;
    if (!name) return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (text.find(cpu) != std::string::npos) return true;
    return false;
}

SDL_Renderer* CreateRenderer(SDL_Window* window, RendererChoice choice) {
    // The software renderer shows its frames through the window's own surface (shared memory on X11),
    // not through a texture of a second, OpenGL renderer that SDL would otherwise put behind it. SDL 2's
    // Wayland driver has no surface of its own: there the texture is the only way to the screen.
    const char* video = SDL_GetCurrentVideoDriver();
    if (!video || SDL_strcasecmp(video, "wayland") != 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A renderer named by SDL_RENDER_DRIVER is kept whatever it runs on.
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool driverNamed = named && *named;
    // Asked of the X server first: making an OpenGL context only to find it on the CPU costs the start-up
    // as much time as all the rest.
    if (choice == RendererChoice::Best && !driverNamed && XServerWithoutGpu(window)) choice = RendererChoice::Software;
    if (choice == RendererChoice::Best) {
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)) {
            if (driverNamed || !RunsOpenGlOnTheCpu(r)) return r;
            SDL_DestroyRenderer(r);
        }
    }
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
    FieldPoint p = ScreenToField(box, m_fieldWidth, m_fieldHeight, static_cast<float>(windowX) + 0.5f,
                                 static_cast<float>(windowY) + 0.5f);
    // In a window the bars and the desktop around it are no place on the field: the pointer stays on its edge.
    if (m_windowed) {
        p.x = std::clamp(p.x, 0.0f, static_cast<float>(m_fieldWidth - 1));
        p.y = std::clamp(p.y, 0.0f, static_cast<float>(m_fieldHeight - 1));
    }
    return p;
}

bool GameWindow::OnField(int windowX, int windowY) const {
    if (!FieldShown()) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    const Letterbox box = FitField(w, h, m_fieldWidth, m_fieldHeight);
    return windowX >= box.x && windowY >= box.y && windowX < box.x + box.w && windowY < box.y + box.h;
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
    SDL_SetWindowResizable(m_window, SDL_FALSE);
    SDL_SetWindowBordered(m_window, SDL_FALSE);
    m_windowed = false;
    m_windowWidth = m_windowHeight = 0;
    SDL_SetWindowSize(m_window, FormWidth, FormHeight);
    SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void GameWindow::ShowFieldWindowed() {
    m_windowed = true;
    if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(m_window, 0);
    SDL_Rect desktop{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &desktop) != 0) desktop = SDL_Rect{};
    WindowSize size = FirstWindowSize(m_fieldWidth, m_fieldHeight, desktop.w, desktop.h);
    if (m_windowWidth > 0) size = WindowSize{m_windowWidth, m_windowHeight};
    SDL_SetWindowBordered(m_window, SDL_TRUE);
    SDL_SetWindowResizable(m_window, SDL_TRUE);
    SDL_SetWindowSize(m_window, size.Width, size.Height);
    const int centred =
        static_cast<int>(SDL_WINDOWPOS_CENTERED_MASK | static_cast<unsigned>(display < 0 ? 0 : display));
    SDL_SetWindowPosition(m_window, centred, centred);
}

bool GameWindow::ShowFieldFullScreen() {
    if (m_windowed) SDL_GetWindowSize(m_window, &m_windowWidth, &m_windowHeight);
    m_windowed = false;
    SDL_SetWindowResizable(m_window, SDL_FALSE);
    SDL_SetWindowBordered(m_window, SDL_FALSE);
    CoverScreen();
    // Asking an absent window manager for full-screen mode only waits for an answer that never comes.
    return NoWindowManager(m_window) || SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

}  // namespace zarvo::sdl
