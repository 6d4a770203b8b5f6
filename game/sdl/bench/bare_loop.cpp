// The floor a letterboxed game's frame cannot go below, for comparing the whole game against it: SDL's
// defaults (no hints), the renderer SDL_RENDER_DRIVER names or SDL's first choice, a desktop full-screen
// window, vsync requested and frames paced to 60 per second. Each frame clears a target texture of the
// field's size, clears the window, copies the target with linear scaling and kept aspect, and presents.
// Usage: zarvo_bare_loop FIELD_WIDTH FIELD_HEIGHT [SECONDS]; prints the number of frames shown at the end.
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zarvo_bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    // Made at the screen's size: where no window manager grants full-screen mode the window still covers the
    // screen, as the game's does, instead of staying at the field's size and skipping the scaled copy.
    SDL_Rect screen{0, 0, fieldW, fieldH};
    SDL_GetDisplayBounds(0, &screen);
    SDL_Window* window =
        SDL_CreateWindow("bare loop", screen.x, screen.y, screen.w, screen.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    SDL_Texture* target =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, fieldW, fieldH)
                 : nullptr;
    if (!target) {
        std::fprintf(stderr, "zarvo_bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);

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
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderClear(renderer);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const zarvo::sdl::Letterbox box = zarvo::sdl::FitField(w, h, fieldW, fieldH);
        const SDL_Rect to{box.x, box.y, box.w, box.h};
        SDL_RenderCopy(renderer, target, nullptr, &to);
        SDL_RenderPresent(renderer);
        ++frames;
        deadline += period;
        const auto now = Clock::now();
        if (deadline > now) std::this_thread::sleep_until(deadline);
        else deadline = now;
    }
    std::printf("%ld\n", frames);
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
