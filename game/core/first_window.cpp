// The first window size, in whole numbers so that no rounding decides whether a multiple fits.
#include "first_window.h"

#include <algorithm>

namespace zarvo {

WindowSize FirstWindowSize(int32_t fieldWidth, int32_t fieldHeight, int32_t desktopWidth, int32_t desktopHeight) {
    if (fieldWidth <= 0 || fieldHeight <= 0) return {std::max(fieldWidth, 1), std::max(fieldHeight, 1)};
    if (desktopWidth <= 0 || desktopHeight <= 0) return {fieldWidth, fieldHeight};
    // Room is 90 % of the desktop, compared as tenths: k * field * 10 <= desktop * 9.
    const int64_t roomW = int64_t{desktopWidth} * 9;
    const int64_t roomH = int64_t{desktopHeight} * 9;
    const int64_t k = std::min(roomW / (int64_t{fieldWidth} * 10), roomH / (int64_t{fieldHeight} * 10));
    if (k >= 1) return {static_cast<int32_t>(k * fieldWidth), static_cast<int32_t>(k * fieldHeight)};
    // Scale by the tighter side.
    if (static_cast<double>(roomW) / fieldWidth <= static_cast<double>(roomH) / fieldHeight) {
        const int64_t w = roomW / 10;
        return {static_cast<int32_t>(std::max<int64_t>(w, 1)),
                static_cast<int32_t>(std::max<int64_t>(w * fieldHeight / fieldWidth, 1))};
    }
    const int64_t h = roomH / 10;
    return {static_cast<int32_t>(std::max<int64_t>(h * fieldWidth / fieldHeight, 1)),
            static_cast<int32_t>(std::max<int64_t>(h, 1))};
}

}  // namespace zarvo
