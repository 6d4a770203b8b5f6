// PNG encoding of RGBA images through libpng.
#pragma once

#include <filesystem>

#include "art/app_icon_art.h"

namespace spritegen {

// Throws std::runtime_error when the file cannot be written.
void WritePng(const std::filesystem::path& path, const zarvo::art::RgbaImage& image);

}  // namespace spritegen
