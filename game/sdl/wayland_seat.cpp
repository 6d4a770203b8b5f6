// One round trip to the compositor's registry, on a connection closed again before SDL opens its own.
#include "wayland_seat.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace zarvo::sdl {

namespace {

bool Set(const char* variable) { return variable && *variable; }

void OnGlobal(void* seen, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(seen) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

}  // namespace

std::string WaylandDisplayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return Set(name) ? name : "wayland-0";
}

WaylandSeat AskWaylandSeat() {
    if (Set(std::getenv("WAYLAND_SOCKET"))) return WaylandSeat::Unknown;
    // Without a runtime folder the library would print a line of its own, and SDL's attempt a second one.
    if (!Set(std::getenv("XDG_RUNTIME_DIR")) && WaylandDisplayName().front() != '/') return WaylandSeat::Unknown;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return WaylandSeat::Unknown;
    bool seen = false;
    static const wl_registry_listener listener{OnGlobal, OnGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    const bool answered =
        registry && wl_registry_add_listener(registry, &listener, &seen) == 0 && wl_display_roundtrip(display) >= 0;
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return WaylandSeat::Unknown;
    return seen ? WaylandSeat::Present : WaylandSeat::Missing;
}

}  // namespace zarvo::sdl
