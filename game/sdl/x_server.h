// What the window's X server offers: a window manager to grant full-screen mode, a GPU for OpenGL.
#pragma once

#include <SDL.h>

namespace zarvo::sdl {

// True only on X11 with no window manager announcing itself (_NET_SUPPORTING_WM_CHECK on the root window);
// on other video drivers SDL itself decides what full-screen means, so this is false there.
bool NoWindowManager(SDL_Window* window);

// True only on X11 when the server offers no way for OpenGL to reach a GPU (no DRI3, DRI2 or NV-GLX
// extension), as on Xvfb, Xvnc or xrdp: OpenGL then draws on the CPU, through Mesa's llvmpipe.
bool XServerWithoutGpu(SDL_Window* window);

}  // namespace zarvo::sdl
