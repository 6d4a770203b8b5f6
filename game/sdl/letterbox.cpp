// Letterbox arithmetic, kept apart from SDL so it can be checked by itself.
#include "letterbox.h"

#include <algorithm>
#include <cmath>

namespace zarvo::sdl {

// Fits a field into a screen and maps screen positions back into it; ScreenToField needs the box
// made for the same field size. The smaller ratio is the scale, so 640x480 on 1920x1080 takes
// min(3, 2.25) and gives a 1440x1080 box at x 240. A size of zero or less gives an empty box.
Letterbox FitField(int screenWidth, int screenHeight, int fieldWidth, int fieldHeight) {
    if (screenWidth <= 0 || screenHeight <= 0 || fieldWidth <= 0 || fieldHeight <= 0) return {};
    const double scale =
        std::min(static_cast<double>(screenWidth) / fieldWidth, static_cast<double>(screenHeight) / fieldHeight);
    Letterbox box;
    box.w = std::clamp(static_cast<int>(std::lround(fieldWidth * scale)), 1, screenWidth);
    box.h = std::clamp(static_cast<int>(std::lround(fieldHeight * scale)), 1, screenHeight);
    box.x = (screenWidth - box.w) / 2;
    box.y = (screenHeight - box.h) / 2;
    return box;
}

FieldPoint ScreenToField(const Letterbox& box, int fieldWidth, int fieldHeight, float screenX, float screenY) {
    // An empty box would mean dividing by zero, so the position comes back unchanged.
    if (box.w <= 0 || box.h <= 0) return {screenX, screenY};
    const double sx = static_cast<double>(fieldWidth) / box.w;
    const double sy = static_cast<double>(fieldHeight) / box.h;
    return {static_cast<float>((screenX - static_cast<float>(box.x)) * sx),
            static_cast<float>((screenY - static_cast<float>(box.y)) * sy)};
}

}  // namespace zarvo::sdl
