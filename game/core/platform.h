// Every service the game needs from the system, in one place: one real set on SDL, one fake set for tests.
#pragma once

#include "clock.h"
#include "controls_platform.h"
#include "display.h"
#include "events.h"
#include "common/install_paths.h"
#include "keyboard_device.h"
#include "match_recorder.h"
#include "sound.h"
#include "startup_form.h"

#include <filesystem>
#include <optional>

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
    // Set for an installed copy: its data, settings and log folders. Unset: everything in programFolder.
    std::optional<InstallPaths> installed = std::nullopt;
    // Pad lights and rumble, the window's options; none: they are not asked for.
    ControlsPlatform* controls = nullptr;
    // Where the effects are played; none: the game is silent.
    SoundDevice* sound = nullptr;
    // Where every match is kept; none: matches are not kept.
    MatchRecorder* recorder = nullptr;
};

}  // namespace zarvo
