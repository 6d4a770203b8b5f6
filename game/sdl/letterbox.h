// Where the field lands on a bigger or differently shaped screen, and the way back for pointer positions.
#pragma once

namespace zarvo::sdl {

// The field's place on the screen: scaled with its aspect kept, centred, bars on two sides.
struct Letterbox {
    int x = 0, y = 0, w = 0, h = 0;
};

Letterbox FitField(int screenWidth, int screenHeight, int fieldWidth, int fieldHeight);

struct FieldPoint {
    float x = 0, y = 0;
};

// A screen position in field pixels; positions on the bars fall outside 0..field size.
FieldPoint ScreenToField(const Letterbox& box, int fieldWidth, int fieldHeight, float screenX, float screenY);

}  // namespace zarvo::sdl
