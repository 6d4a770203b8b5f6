// The game's three sprite sheets, drawn procedurally so they can always be remade.
#pragma once

#include <string>
#include <vector>

#include "bmp_file.h"

namespace spritegen {

inline constexpr int kBallCell = 102;
inline constexpr int kButtonWidth = 140;
inline constexpr int kButtonHeight = 32;
inline constexpr int kButtonCount = 5;
inline constexpr int kCursorSize = 30;

// Row = player - 1; column 1 the ball in play, column 0 the ball that just hit a wall.
Image DrawBallSheet();
// Row = button - 1; column 0 normal, column 1 under the pointer.
Image DrawButtonSheet();
// Hot spot at the top-left pixel.
Image DrawCursorSheet();

struct Sheet {
    std::string file_name;
    Image image;
};
std::vector<Sheet> DrawAllSheets();

}  // namespace spritegen
