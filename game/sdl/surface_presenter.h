// Frames shown through the window's own surface where no GPU renderer draws them: the field scaled into it,
// letterboxed, by pixman's SIMD bilinear filter, with no SDL renderer and no surface made per frame.
#pragma once

#include "letterbox.h"

#include <SDL.h>

#include <cstdint>

namespace zarvo::sdl {

// Whether pixman reads and writes pixels of this SDL format (the 32-bit layouts, 565 and 555).
bool PixmanHandles(uint32_t sdlFormat);

// Scales all of `field` linearly into `box` of `target` (edges repeated, not faded to black), and, when
// `clearBars`, blackens the rest of `target`. Both in formats pixman handles. False when pixman refuses.
bool ScaleIntoBox(SDL_Surface* field, SDL_Surface* target, const Letterbox& box, bool clearBars);

// Copies `from` into `to` of the same size, converting the pixel format on the way.
bool ConvertInto(SDL_Surface* from, SDL_Surface* to);

class SurfacePresenter {
public:
    explicit SurfacePresenter(SDL_Window* window);
    ~SurfacePresenter();
    SurfacePresenter(const SurfacePresenter&) = delete;
    SurfacePresenter& operator=(const SurfacePresenter&) = delete;

    // The window surface's format where frames can be shown through it (4 bytes a pixel, known to pixman),
    // else SDL_PIXELFORMAT_UNKNOWN.
    uint32_t WindowFormat();

    // Shows `field` letterboxed in the window. Only the field's box goes to the screen, unless the window
    // was resized, exposed or shown since the last frame; the bars are blackened only then too, since the
    // window surface keeps what was drawn into it. False, with SDL's error set, when nothing could be shown.
    bool Present(SDL_Surface* field);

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
