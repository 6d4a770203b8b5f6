// Whether the tool can reach a display before Qt tries to: Qt aborts the process when it cannot.
#pragma once

#include <optional>
#include <string>

namespace zarvo::config {

// Why no X display can be opened, or nothing when there is one or another platform is chosen.
std::optional<std::string> MissingDisplay();

}  // namespace zarvo::config
