// Which display modes the game offers to open: one rule for the real display and the recording one.
#pragma once

#include "errors.h"

#include <cstdint>
#include <optional>

namespace zarvo {

inline constexpr int32_t MaxDisplaySide = 16384;

// Depths a modern renderer can hold the field in; 8 bits would need a palette the game never sets.
inline bool DepthOffered(int32_t depth) { return depth == 15 || depth == 16 || depth == 24 || depth == 32; }

// The error a refused mode raises, or nothing when the mode can be opened.
inline std::optional<GameError> RefuseMode(int32_t width, int32_t height, int32_t depth) {
    if (width <= 0 || height <= 0 || width > MaxDisplaySide || height > MaxDisplaySide)
        return GameError(Err::UnsupportedDisplaySize,
                         "Unsupported display size " + std::to_string(width) + "x" + std::to_string(height));
    if (!DepthOffered(depth))
        return GameError(Err::UnsupportedColourDepth, "Unsupported colour depth " + std::to_string(depth));
    return std::nullopt;
}

}  // namespace zarvo
