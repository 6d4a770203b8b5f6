// Whether the tool can reach a display before Qt tries to: Qt aborts the process when it cannot.
#include "display_check.h"

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace zarvo::config {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

DisplayCheck::~DisplayCheck() {
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

std::optional<std::string> DisplayCheck::MissingDisplay() {
    const std::string_view platform = Environment("QT_QPA_PLATFORM");
    if (!platform.empty() ? !platform.starts_with("xcb") : !Environment("WAYLAND_DISPLAY").empty()) {
        return std::nullopt;  // not the X platform; Qt reports on its own
    }
    const std::string_view display = Environment("DISPLAY");
    if (display.empty()) {
        return "DISPLAY is not set";
    }
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_connection) != 0) {
        return "cannot connect to X display \"" + std::string(display) + "\"";
    }
    return std::nullopt;
}

}  // namespace zarvo::config
