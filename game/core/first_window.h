// The size a window opens at when the game runs windowed.
#pragma once

#include <cstdint>

namespace zarvo {

struct WindowSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The largest whole multiple of the field that fits in 90 % of the desktop. When even the field itself does
// not fit, the field scaled down to fit there, its shape kept; an unknown desktop (a side of 0 or less)
// gives the field's own size.
WindowSize FirstWindowSize(int32_t fieldWidth, int32_t fieldHeight, int32_t desktopWidth, int32_t desktopHeight);

}  // namespace zarvo
