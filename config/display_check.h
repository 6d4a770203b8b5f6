// Whether the tool can reach a display before Qt tries to: Qt aborts the process when it cannot.
#pragma once

#include <optional>
#include <string>

struct xcb_connection_t;

namespace zarvo::config {

// The connection of the check, held until Qt has its own: an X server that loses its last client resets
// itself, and a connection made during the reset fails.
class DisplayCheck {
public:
    DisplayCheck() = default;
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Why no display can be reached, or nothing when there is one or another platform is chosen. A Wayland
    // compositor that takes a connection is preferred to an X server.
    std::optional<std::string> MissingDisplay();
    // The Qt platform the display found needs ("wayland"), or empty for Qt's own choice.
    const std::string& Platform() const { return m_platform; }

private:
    xcb_connection_t* m_connection = nullptr;
    std::string m_platform;
};

}  // namespace zarvo::config
