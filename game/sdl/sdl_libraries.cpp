// Start and stop of SDL and SDL_ttf.
#include "sdl_libraries.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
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

bool Set(const char* variable) { return variable && *variable; }

// The first driver with a screen that starts, or why none did.
void StartVideoOnAScreen() {
    std::vector<std::string> sdlOrder;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (const char* driver = SDL_GetVideoDriver(i)) sdlOrder.emplace_back(driver);
    for (const std::string& driver :
         ScreenDriverOrder(sdlOrder, std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"))) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_Quit();
    throw PlatformStartError("no display: " + NoDisplayReason(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")));
}

}  // namespace

// The console's driver is tried last and has the last word ("KMSDRM not available"), which is not what a
// desktop user looks for.
std::string NoDisplayReason(const char* display, const char* wayland) {
    if (Set(display)) return "cannot open display " + std::string(display);
    if (Set(wayland)) return "cannot connect to Wayland display " + std::string(wayland);
    return "DISPLAY is not set";
}

std::vector<std::string> ScreenDriverOrder(const std::vector<std::string>& sdlOrder, const char* sessionType,
                                           const char* wayland) {
    std::vector<std::string> order;
    for (const std::string& driver : sdlOrder)
        if (HasAScreen(driver.c_str())) order.push_back(driver);
    const bool waylandSession = Set(wayland) && sessionType && SDL_strcasecmp(sessionType, "wayland") == 0;
    const auto at = std::find_if(order.begin(), order.end(),
                                 [](const std::string& d) { return SDL_strcasecmp(d.c_str(), "wayland") == 0; });
    if (waylandSession && at != order.end()) std::rotate(order.begin(), at, at + 1);
    return order;
}

SdlLibraries::SdlLibraries() {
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

SdlLibraries::~SdlLibraries() {
    TTF_Quit();
    SDL_Quit();
}

}  // namespace zarvo::sdl
