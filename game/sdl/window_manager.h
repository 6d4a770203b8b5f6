// Whether a window manager runs on the window's X server: without one, nothing grants full-screen mode.
#pragma once

#include <SDL.h>

namespace zarvo::sdl {

// True only on X11 with no window manager announcing itself (_NET_SUPPORTING_WM_CHECK on the root window);
// on other video drivers SDL itself decides what full-screen means, so this is false there.
bool NoWindowManager(SDL_Window* window);

}  // namespace zarvo::sdl
