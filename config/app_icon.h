// The settings tool's window icon, drawn in code.
#pragma once

#include <QIcon>

namespace zarvo::config {

// A green and a blue ball on a black tile, the picture of the installed icons.
QIcon AppIcon();

}  // namespace zarvo::config
