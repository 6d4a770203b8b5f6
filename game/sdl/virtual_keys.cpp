// The virtual-key table: letters and digits by their characters, the rest one by one.
#include "virtual_keys.h"

namespace zarvo::sdl {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    int16_t vk;
};

// Left and right Shift, Ctrl and Alt share one code each, as do Return and keypad Enter, so a code
// cannot be turned back into a single SDL key.
constexpr KeyPair Named[] = {
    {SDLK_BACKSPACE, 8},      {SDLK_TAB, 9},           {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},      {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},
    {SDLK_LCTRL, 17},         {SDLK_RCTRL, 17},        {SDLK_LALT, 18},
    {SDLK_RALT, 18},          {SDLK_PAUSE, 19},        {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},        {SDLK_SPACE, 32},        {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},      {SDLK_END, 35},          {SDLK_HOME, 36},
    {SDLK_LEFT, 37},          {SDLK_UP, 38},           {SDLK_RIGHT, 39},
    {SDLK_DOWN, 40},          {SDLK_PRINTSCREEN, 44},  {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},        {SDLK_LGUI, 91},         {SDLK_RGUI, 92},
    {SDLK_APPLICATION, 93},   {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},     {SDLK_KP_PERIOD, 110},   {SDLK_KP_DIVIDE, 111},
    {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
};

}  // namespace

int16_t VirtualKeyFor(SDL_Keycode key) {
    // SDL names letters by their lowercase character, virtual keys by the uppercase one: SDLK_c is
    // 99 and gives 'A' + 2 = 67.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<int16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<int16_t>('0' + (key - SDLK_0));
    // F5 gives 112 + 4 = 116. F13 and up are not contiguous with F12 in SDL and end at 0.
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<int16_t>(112 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<int16_t>(97 + (key - SDLK_KP_1));
    // SDL numbers keypad 0 after keypad 9, so the range above cannot start from it.
    if (key == SDLK_KP_0) return 96;
    for (const KeyPair& k : Named)
        if (k.sdl == key) return k.vk;
    return 0;
}

}  // namespace zarvo::sdl
