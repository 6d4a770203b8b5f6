// Start and stop of SDL and SDL_ttf.
#include "sdl_libraries.h"

#include "wayland_seat.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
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

bool IsWayland(const std::string& driver) { return SDL_strcasecmp(driver.c_str(), "wayland") == 0; }

std::string NoSeat(const std::string& display) {
    return "Wayland display " + display + " has no seat (no keyboard or pointer)";
}

// Such a compositor would give the game no keys and no pointer anyway; the next driver is worth more.
void SayPassedOver(const std::string& why) {
    const char* used = SDL_GetCurrentVideoDriver();
    std::cerr << "zarvo: " << why << "; using " << (used ? used : "another driver") << "\n";
}

// The first driver with a screen that starts, or why none did.
void StartVideoOnAScreen() {
    std::vector<std::string> sdlOrder;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (const char* driver = SDL_GetVideoDriver(i)) sdlOrder.emplace_back(driver);
    bool seatless = false;
    for (const std::string& driver :
         ScreenDriverOrder(sdlOrder, std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"))) {
        if (IsWayland(driver) && AskWaylandSeat() == WaylandSeat::Missing) {
            seatless = true;
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (seatless) SayPassedOver(NoSeat(WaylandDisplayName()));
            return;
        }
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_Quit();
    throw PlatformStartError("no display: " +
                             NoDisplayReason(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), seatless));
}

// The drivers SDL_VIDEODRIVER (or the hint) names, SDL's own way, but never Wayland without a seat.
void StartAskedVideo() {
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string asked = hint ? hint : "";
    const std::string rest = DriverListWithout(asked, "wayland");
    std::string passedOver;
    if (rest != asked && AskWaylandSeat() == WaylandSeat::Missing) {
        passedOver = NoSeat(WaylandDisplayName());
        if (rest.find_first_not_of(',') == std::string::npos) {
            SDL_Quit();
            throw PlatformStartError("SDL could not start: " + passedOver);
        }
        // Over the variable too, which a hint of normal priority does not override.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, rest.c_str(), SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        throw PlatformStartError("SDL could not start: " + why + (passedOver.empty() ? "" : "; " + passedOver));
    }
    if (!passedOver.empty()) SayPassedOver(passedOver);
}

}  // namespace

// The console's driver is tried last and has the last word ("KMSDRM not available"), which is not what a
// desktop user looks for.
std::string NoDisplayReason(const char* display, const char* wayland, bool waylandWithoutSeat) {
    if (Set(display)) return "cannot open display " + std::string(display);
    if (waylandWithoutSeat) return NoSeat(Set(wayland) ? wayland : "wayland-0");
    if (Set(wayland)) return "cannot connect to Wayland display " + std::string(wayland);
    return "DISPLAY is not set";
}

std::string DriverListWithout(const std::string& list, const std::string& driver) {
    std::string kept;
    bool first = true;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string entry = list.substr(at, end - at);
        if (SDL_strcasecmp(entry.c_str(), driver.c_str()) != 0) {
            if (!first) kept += ',';
            kept += entry;
            first = false;
        }
        at = end + 1;
    }
    return kept;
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
    if (DriverAskedFor()) StartAskedVideo();
    else StartVideoOnAScreen();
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
