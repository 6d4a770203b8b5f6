// Frames shown through the window's own surface where no GPU renderer draws them: the field scaled into it,
// letterboxed, by pixman's SIMD bilinear filter, with no SDL renderer and no surface made per frame.
#pragma once

#include "letterbox.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace zarvo::sdl {

// Whether pixman reads and writes pixels of this SDL format (the 32-bit layouts, 565 and 555).
bool PixmanHandles(uint32_t sdlFormat);

// Scales all of `field` linearly into `box` of `target` (edges repeated, not faded to black), and, when
// `clearBars`, blackens the rest of `target`. Both in formats pixman handles. False when pixman refuses.
bool ScaleIntoBox(SDL_Surface* field, SDL_Surface* target, const Letterbox& box, bool clearBars);

// Copies `area` of `from` into the same place of `to`, of the same size, converting the pixel format.
bool ConvertInto(SDL_Surface* from, SDL_Surface* to, const SDL_Rect& area);

// The parts of `now` that differ from `before` (the same size and format), as bands of rows, each as narrow
// as its changed pixels; `before` then equals `now`.
std::vector<SDL_Rect> TakeChanges(const SDL_Surface* now, SDL_Surface* before);

class SurfacePresenter {
public:
    explicit SurfacePresenter(SDL_Window* window);
    ~SurfacePresenter();
    SurfacePresenter(const SurfacePresenter&) = delete;
    SurfacePresenter& operator=(const SurfacePresenter&) = delete;

    // The window surface's format where frames can be shown through it (4 bytes a pixel, known to pixman),
    // else SDL_PIXELFORMAT_UNKNOWN.
    uint32_t WindowFormat();

    // Shows `field` letterboxed in the window, where only `changed` (field pixels) differs from the field
    // last shown. The window surface keeps what was drawn into it, so only what those parts cover on the
    // screen is scaled and sent; the whole window is drawn (bars blackened) and sent on the first frame and
    // after the window was resized, exposed or shown. False, with SDL's error set, when nothing was shown.
    bool Present(SDL_Surface* field, const std::vector<SDL_Rect>& changed);

private:
    static int OnEvent(void* self, SDL_Event* event);

    SDL_Window* m_window;
    // The surface the last frame went into; another one (or another size) is drawn and shown whole.
    SDL_Surface* m_lastSurface = nullptr;
    void* m_lastPixels = nullptr;
    int m_lastWidth = 0, m_lastHeight = 0;
    bool m_wholeWindowDue = true;
};

}  // namespace zarvo::sdl
