// Every service the game needs from the system, in one place: one real set on SDL, one fake set for tests.
#pragma once

#include "clock.h"
#include "display.h"
#include "events.h"
#include "keyboard_device.h"
#include "startup_form.h"

#include <filesystem>

namespace zarvo {

struct Platform {
    const Clock& clock;
    EventSource& events;
    StartupForm& form;
    Display& display;
    KeyboardDevice& keyboard;
    // The folder of the running program, where kestrum/ and Debug.txt are.
    std::filesystem::path programFolder;
    // The user's decimal separator, for the frame-rate and speed patterns.
    char decimalSeparator = '.';
};

}  // namespace zarvo
