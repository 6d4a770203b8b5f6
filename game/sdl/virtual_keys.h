// SDL key codes as the window's key-down events carry them: Windows virtual-key codes.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

namespace zarvo::sdl {

// The virtual-key code of `key`, or 0 for a key the game's window has no code for.
int16_t VirtualKeyFor(SDL_Keycode key);

}  // namespace zarvo::sdl
