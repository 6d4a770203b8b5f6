// The application icon: a green and a blue ball on a black tile, at any size.
#pragma once

#include <cstdint>
#include <vector>

namespace spritegen {

// Straight (not premultiplied) RGBA, row-major, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

RgbaImage DrawIcon(int size);

// The sizes installed into the hicolor icon theme.
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

}  // namespace spritegen
