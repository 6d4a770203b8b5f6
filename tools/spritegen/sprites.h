// The game's three sprite sheets, drawn procedurally so they can always be remade.
#pragma once

#include <string>
#include <vector>

#include "bmp_file.h"

namespace spritegen {

inline constexpr int BallCell = 102;
inline constexpr int ButtonWidth = 140;
inline constexpr int ButtonHeight = 32;
inline constexpr int ButtonCount = 5;
inline constexpr int CursorSize = 30;

// Row = player - 1; column 1 the ball in play, column 0 the ball that just hit a wall.
Image DrawBallSheet();
// Row = button - 1; column 0 normal, column 1 under the pointer.
Image DrawButtonSheet();
// Hot spot at the top-left pixel.
Image DrawCursorSheet();

struct Sheet {
    std::string fileName;
    Image image;
};
std::vector<Sheet> DrawAllSheets();

}  // namespace spritegen
