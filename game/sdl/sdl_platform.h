// The game's system services on SDL, built in the order they depend on each other.
#pragma once

#include "core/platform.h"
#include "fonts.h"
#include "game_window.h"
#include "sdl_clock.h"
#include "sdl_controls.h"
#include "sdl_display.h"
#include "sdl_events.h"
#include "sdl_keyboard.h"
#include "sdl_libraries.h"
#include "shown_display.h"
#include "sdl_sound.h"
#include "startup_window.h"

#include <filesystem>

namespace zarvo::sdl {

struct PlatformOptions {
    RendererChoice renderer = RendererChoice::Best;
    FlipPacing pacing = FlipPacing::Refresh;
};

// Members are destroyed in reverse: textures before the renderer, fonts before SDL_ttf stops.
struct SdlPlatform {
    explicit SdlPlatform(const PlatformOptions& options, std::filesystem::path programFolder);

    SdlLibraries libraries;
    SdlClock clock;
    FontSet fonts;
    GameWindow window;
    StartupWindow form;
    SdlDisplay display;
    ShownDisplay shown;
    SdlControls controls;
    SdlEvents events;
    SdlKeyboard keyboard;
    SdlSound sound;
    Platform platform;
};

}  // namespace zarvo::sdl
