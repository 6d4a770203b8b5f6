// Opens the full-screen display as the game does, on whatever screen DISPLAY names, flips frames paced to the
// refresh rate and prints the intervals between flips as a steady clock sees them:
//   frames N mean MS min MS max MS
#define SDL_MAIN_HANDLED
#include "fonts.h"
#include "game_window.h"
#include "sdl_display.h"
#include "sdl_libraries.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

int main(int argc, char** argv) {
    using namespace zarvo::sdl;
    SDL_SetMainReady();
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    try {
        SdlLibraries libraries;
        FontSet fonts(std::nullopt);
        GameWindow window(RendererChoice::Best);
        SdlDisplay display(window, fonts, FlipPacing::Refresh);
        display.CreateDDS(800, 600, 32);
        // The first frames settle the window on the screen; they are not measured.
        for (int i = 0; i < 30; ++i) {
            display.ClearBackBuffer();
            display.Flip();
        }
        std::vector<double> intervals;
        auto last = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            display.ClearBackBuffer();
            display.Flip();
            const auto now = std::chrono::steady_clock::now();
            intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        double sum = 0;
        for (double d : intervals) sum += d;
        std::printf("frames %d mean %.3f min %.3f max %.3f\n", frames, sum / frames,
                    *std::min_element(intervals.begin(), intervals.end()),
                    *std::max_element(intervals.begin(), intervals.end()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "flip_pacing_probe: %s\n", e.what());
        return 1;
    }
}
