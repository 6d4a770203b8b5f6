// SDL's video and SDL_ttf, up for the life of the program.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zarvo::sdl {

// Raised when the platform itself cannot start; nothing of the game can be shown then.
class PlatformStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why no driver with a screen started, as the player can act on it: the variable to set or the display that
// did not answer. `display` and `wayland` are DISPLAY and WAYLAND_DISPLAY (null when unset);
// `waylandWithoutSeat` when the compositor answered but was passed over for having no seat.
std::string NoDisplayReason(const char* display, const char* wayland, bool waylandWithoutSeat = false);

// A comma-separated driver list as SDL_VIDEODRIVER holds it, without the entries naming `driver` (in any
// case); the other entries stay as they were, so the list is unchanged where it did not name it.
std::string DriverListWithout(const std::string& list, const std::string& driver);

// The drivers with a screen in the order to try them: Wayland's first where the session is a Wayland one,
// else SDL's own order (X11 first, Wayland where no X server answers).
std::vector<std::string> ScreenDriverOrder(const std::vector<std::string>& sdlOrder, const char* sessionType,
                                           const char* wayland);

class SdlLibraries {
public:
    SdlLibraries();
    ~SdlLibraries();
    SdlLibraries(const SdlLibraries&) = delete;
    SdlLibraries& operator=(const SdlLibraries&) = delete;
};

}  // namespace zarvo::sdl
