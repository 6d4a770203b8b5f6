// One table of the keys a player may bind: SDL's scancode name, the Linux evdev code and the game's scan code.
#pragma once

#include <span>
#include <string_view>

namespace zarvo {

struct KeyName {
    // Spelled as SDL_GetScancodeName spells it; the settings files store this text.
    std::string_view SdlName;
    // The Linux input code (what Qt reports as the native scan code, less 8).
    int Evdev;
    // The index in the game's 256-entry key state (DirectInput numbering).
    int Scan;
};

// Every key of the table, in scan-code order.
std::span<const KeyName> AllKeyNames();

// The key of a name, compared without regard to ASCII case as SDL_GetScancodeFromName does; null when unknown.
const KeyName* KeyByName(std::string_view name);
const KeyName* KeyByScan(int scan);
const KeyName* KeyByEvdev(int evdev);

}  // namespace zarvo
