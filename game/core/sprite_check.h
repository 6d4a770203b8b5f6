// What a sprite sheet file must be before it is decoded: a Windows bitmap whose promised size fits both the
// file that holds it and the textures it will become.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zarvo {

// Largest texture side the game ever asks for, whatever the renderer would take.
inline constexpr int32_t SpriteSideLimit = 16384;

struct SpriteCheck {
    bool ok = false;
    int32_t width = 0, height = 0;  // the picture's size, height as an absolute value
    std::string reason;             // why the file is refused; empty when ok
};

// Checks the bytes of a BMP file against what decoding it would need. `biggestSide` is the largest texture
// side the display can hold; sides above it or above SpriteSideLimit are refused.
SpriteCheck CheckSpriteFile(std::span<const uint8_t> bytes, int32_t biggestSide);

}  // namespace zarvo
