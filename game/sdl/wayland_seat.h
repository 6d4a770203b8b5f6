// Whether the Wayland compositor SDL would connect to has a seat, asked on a connection of our own.
#pragma once

#include <string>

namespace zarvo::sdl {

enum class WaylandSeat {
    // Not asked: no compositor answered (SDL then fails on its own, with its own message), or the
    // connection is an inherited socket (WAYLAND_SOCKET) that only one connection may take.
    Unknown,
    Present,
    Missing,
};

// SDL 2.26's Wayland driver uses the compositor's seat unchecked while it starts, and crashes where there is
// none (a headless compositor, a kiosk without input devices).
WaylandSeat AskWaylandSeat();

// The display as the player names it: WAYLAND_DISPLAY, or the library's default.
std::string WaylandDisplayName();

}  // namespace zarvo::sdl
