// SDL scancodes mapped by their names onto the 256-entry key state the keyboard step reads.
#include "sdl_keyboard.h"

#include "common/key_names.h"
#include "core/errors.h"

#include <SDL.h>

#include <algorithm>

namespace zarvo::sdl {

int ScanCodeFor(SDL_Scancode key) {
    // By SDL's own name of the key, through the table the settings tool also uses. A name SDL gives two
    // scancodes (Return) belongs to the first, the one SDL finds by that name.
    const KeyName* k = KeyByName(SDL_GetScancodeName(key));
    if (!k || SDL_GetScancodeFromName(SDL_GetScancodeName(key)) != key) return 0;
    return k->Scan;
}

SdlKeyboard::SdlKeyboard() {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        m_scanOf[static_cast<size_t>(sc)] = static_cast<uint8_t>(ScanCodeFor(static_cast<SDL_Scancode>(sc)));
}

bool SdlKeyboard::Create() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void SdlKeyboard::GetDeviceState(KeyState& state) {
    int count = 0;
    const Uint8* sdlState = SDL_GetKeyboardState(&count);
    if (sdlState == nullptr) throw GameError(Err::KeyboardRead, "Keyboard state not available");
    state.fill(0);
    const int known = std::min(count, static_cast<int>(SDL_NUM_SCANCODES));
    for (int sc = 0; sc < known; ++sc)
        if (sdlState[sc] && m_scanOf[static_cast<size_t>(sc)] != 0) state[m_scanOf[static_cast<size_t>(sc)]] = KeyHeld;
}

}  // namespace zarvo::sdl
