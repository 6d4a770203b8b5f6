// Whether the tool can reach a display before Qt tries to: Qt aborts the process when it cannot.
#include "display_check.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <string_view>

#include <xcb/xcb.h>

namespace zarvo::config {
namespace {

// Probes for a display in a fixed order: QT_QPA_PLATFORM can end the check at once, then a Wayland
// socket is tried, then an X server. An empty result means go on, a text is the reason for giving
// up. The Wayland probe closes its socket, while the X connection stays in the object until its
// destructor.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Whether the compositor's socket takes a connection: $WAYLAND_DISPLAY, below $XDG_RUNTIME_DIR unless absolute.
bool WaylandReachable(std::string_view name) {
    std::string path(name);
    if (!name.starts_with('/')) {
        const std::string_view runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return false;
        }
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below includes the final NUL, so with Linux's 108-byte sun_path the longest path
    // that passes has 107 bytes.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

}  // namespace

DisplayCheck::~DisplayCheck() {
    // Null only when X was never tried: xcb_connect returns an object even on failure, and that
    // one must be released too.
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

std::optional<std::string> DisplayCheck::MissingDisplay() {
    const std::string_view platform = Environment("QT_QPA_PLATFORM");
    if (!platform.empty() && !platform.starts_with("xcb")) {
        return std::nullopt;  // not the X platform; Qt reports on its own
    }
    const std::string_view wayland = Environment("WAYLAND_DISPLAY");
    if (platform.empty() && !wayland.empty() && WaylandReachable(wayland)) {
        m_platform = "wayland";
        return std::nullopt;
    }
    const std::string_view display = Environment("DISPLAY");
    if (display.empty()) {
        // Wayland is named only if it was tried: with QT_QPA_PLATFORM=xcb its socket is skipped,
        // so DISPLAY alone is to blame.
        return !platform.empty() || wayland.empty()
                   ? std::string("DISPLAY is not set")
                   : "cannot connect to Wayland display \"" + std::string(wayland) + "\" and DISPLAY is not set";
    }
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_connection) != 0) {
        return "cannot connect to X display \"" + std::string(display) + "\"";
    }
    return std::nullopt;
}

}  // namespace zarvo::config
