// The application icon: a green and a blue ball on a black tile, at any size. The settings tool's window icon and
// the icon theme's files (drawn by the sprite generator) are this one picture.
#pragma once

#include <cstdint>
#include <vector>

namespace zarvo::art {

// Straight (not premultiplied) RGBA, row-major, top row first.
struct RgbaImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;
};

RgbaImage DrawIcon(int size);

// The sizes installed into the hicolor icon theme.
inline constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};

}  // namespace zarvo::art
