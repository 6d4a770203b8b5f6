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

    // Why no X display can be opened, or nothing when there is one or another platform is chosen.
    std::optional<std::string> MissingDisplay();

private:
    xcb_connection_t* m_connection = nullptr;
};

}  // namespace zarvo::config
