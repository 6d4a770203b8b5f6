// The keyboard device of the game on SDL: the polled key state, laid out by the DirectInput scan codes.
#pragma once

#include "core/keyboard_device.h"

#include <SDL_scancode.h>

#include <array>
#include <cstdint>

namespace zarvo::sdl {

// The DirectInput scan code of an SDL scancode, or 0 for a key with none.
int ScanCodeFor(SDL_Scancode key);

class SdlKeyboard final : public KeyboardDevice {
public:
    SdlKeyboard();
    // There is a keyboard state as soon as SDL's video (and with it its keyboard) is up.
    bool Create() override;
    void SetDataFormat() override {}
    void SetCooperativeLevel() override {}
    void Acquire() override {}
    // SDL's state as the last event pump left it: the tick runs right after one.
    void GetDeviceState(KeyState& state) override;

private:
    std::array<uint8_t, SDL_NUM_SCANCODES> m_scanOf{};
};

}  // namespace zarvo::sdl
