// Letterbox arithmetic, kept apart from SDL so it can be checked by itself.
#include "letterbox.h"

#include <algorithm>
#include <cmath>

namespace zarvo::sdl {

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

Bars BarsAround(const Letterbox& box, int screenWidth, int screenHeight) {
    Bars bars;
    const auto add = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0) bars.rects[static_cast<std::size_t>(bars.count++)] = {x, y, w, h};
    };
    if (box.w <= 0 || box.h <= 0) {
        add(0, 0, screenWidth, screenHeight);
        return bars;
    }
    // Full-width bars above and below, then the two sides between them.
    add(0, 0, screenWidth, box.y);
    add(0, box.y + box.h, screenWidth, screenHeight - box.y - box.h);
    add(0, box.y, box.x, box.h);
    add(box.x + box.w, box.y, screenWidth - box.x - box.w, box.h);
    return bars;
}

FieldPoint ScreenToField(const Letterbox& box, int fieldWidth, int fieldHeight, float screenX, float screenY) {
    if (box.w <= 0 || box.h <= 0) return {screenX, screenY};
    const double sx = static_cast<double>(fieldWidth) / box.w;
    const double sy = static_cast<double>(fieldHeight) / box.h;
    return {static_cast<float>((screenX - static_cast<float>(box.x)) * sx),
            static_cast<float>((screenY - static_cast<float>(box.y)) * sy)};
}

}  // namespace zarvo::sdl
