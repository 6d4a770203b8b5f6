// The floor of a letterboxed frame without any SDL renderer: the window's own surface (no OpenGL behind it),
// a field surface in that surface's format cleared each frame, the window cleared, the field stretched into it
// with SDL_SoftStretchLinear at its kept aspect, and the window surface updated; 60 frames a second, on a
// desktop full-screen window made at the screen's size.
// Usage: zarvo_bare_surface_loop FIELD_WIDTH FIELD_HEIGHT [SECONDS]; prints the number of frames shown at the end.
#define SDL_MAIN_HANDLED
#include "letterbox.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    SDL_SetMainReady();
    const int fieldW = argc > 1 ? std::atoi(argv[1]) : 800;
    const int fieldH = argc > 2 ? std::atoi(argv[2]) : 600;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 1e9;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zarvo_bare_surface_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect screen{0, 0, fieldW, fieldH};
    SDL_GetDisplayBounds(0, &screen);
    SDL_Window* window =
        SDL_CreateWindow("bare loop", screen.x, screen.y, screen.w, screen.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Surface* shown = window ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Surface* field = shown ? SDL_CreateRGBSurfaceWithFormat(0, fieldW, fieldH, 32, shown->format->format) : nullptr;
    if (!field) {
        std::fprintf(stderr, "zarvo_bare_surface_loop: %s\n", SDL_GetError());
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1000000000 / 60);
    const auto start = Clock::now();
    auto deadline = start;
    long frames = 0;
    bool running = true;
    while (running && Clock::now() - start < std::chrono::duration<double>(seconds)) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) running = false;
        // Asked anew each frame: a resized window has a new surface.
        shown = SDL_GetWindowSurface(window);
        if (!shown) break;
        SDL_FillRect(field, nullptr, 0);
        SDL_FillRect(shown, nullptr, 0);
        const zarvo::sdl::Letterbox box = zarvo::sdl::FitField(shown->w, shown->h, fieldW, fieldH);
        SDL_Rect to{box.x, box.y, box.w, box.h};
        SDL_SoftStretchLinear(field, nullptr, shown, &to);
        SDL_UpdateWindowSurface(window);
        ++frames;
        deadline += period;
        const auto now = Clock::now();
        if (deadline > now) std::this_thread::sleep_until(deadline);
        else deadline = now;
    }
    std::printf("%ld\n", frames);
    SDL_FreeSurface(field);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
