// Where the field lands on a bigger or differently shaped screen, and the way back for pointer positions.
#pragma once

#include <array>

namespace zarvo::sdl {

// The field's place on the screen: scaled with its aspect kept, centred, bars on two sides.
struct Letterbox {
    int x = 0, y = 0, w = 0, h = 0;
};

Letterbox FitField(int screenWidth, int screenHeight, int fieldWidth, int fieldHeight);

// The screen outside the box, in up to four rectangles that with the box cover it exactly once: a frame
// blackens only these instead of clearing the whole screen under the scaled field.
struct Bars {
    std::array<Letterbox, 4> rects{};
    int count = 0;
};
Bars BarsAround(const Letterbox& box, int screenWidth, int screenHeight);

struct FieldPoint {
    float x = 0, y = 0;
};

// A screen position in field pixels; positions on the bars fall outside 0..field size.
FieldPoint ScreenToField(const Letterbox& box, int fieldWidth, int fieldHeight, float screenX, float screenY);

}  // namespace zarvo::sdl
