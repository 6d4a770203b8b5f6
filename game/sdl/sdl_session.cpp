// Start and stop of SDL and SDL_ttf.
#include "sdl_session.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <string>

namespace zarvo::sdl {

namespace {

// Drivers with a screen behind them. The others (offscreen, dummy, evdev) show nothing: a game on one of
// them runs unseen until it is killed, so they are used only when asked for.
bool HasAScreen(const char* driver) {
    for (const char* real : {"x11", "wayland", "kmsdrm"})
        if (SDL_strcasecmp(driver, real) == 0) return true;
    return false;
}

bool DriverAskedFor() {
    const char* variable = std::getenv("SDL_VIDEODRIVER");
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return (variable && *variable) || (hint && *hint);
}

// The first driver with a screen that starts, or the reason the last one gave.
void StartVideoOnAScreen() {
    std::string reason = "no video driver with a screen";
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || !HasAScreen(driver)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        // The subsystem's clean-up after a failed start overwrites the driver's own words; asking the driver
        // again gives them back.
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            continue;
        }
        reason = SDL_GetError();
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_Quit();
    throw PlatformStartError("no display: " + reason);
}

}  // namespace

SdlSession::SdlSession() {
    // Under a window manager the click that activates the window is the player's click on Exit; SDL would
    // drop it as a mere focus click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_TIMER) != 0) throw PlatformStartError(std::string("SDL could not start: ") + SDL_GetError());
    if (DriverAskedFor()) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            const std::string why = SDL_GetError();
            SDL_Quit();
            throw PlatformStartError("SDL could not start: " + why);
        }
    } else {
        StartVideoOnAScreen();
    }
    if (TTF_Init() != 0) {
        const std::string why = TTF_GetError();
        SDL_Quit();
        throw PlatformStartError("SDL_ttf could not start: " + why);
    }
}

SdlSession::~SdlSession() {
    TTF_Quit();
    SDL_Quit();
}

}  // namespace zarvo::sdl
