// Shared pieces of the SDL tests: the dummy video driver, temporary folders, small and crafted BMP files,
// read-backs.
#pragma once

#include "sdl_libraries.h"

#include "crafted_bmp.h"
#include "temp_folder.h"

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zarvo::sdl::test {

using zarvo::test::NamedBmp;
using zarvo::test::TempFolder;
using zarvo::test::WriteCraftedBmp;

// SDL on the dummy video driver with the software renderer: no screen needed, pixels can be read back.
struct DummyDriverHints {
    DummyDriverHints();
};
struct DummyVideo : DummyDriverHints {
    SdlLibraries libraries;
};

// Pixels as 0xRRGGBB, row by row.
void WriteBmp(const std::filesystem::path& file, int width, int height, const std::vector<uint32_t>& pixels);

// The pixel at (x, y) of a render target texture, as 0xRRGGBB.
uint32_t ReadPixel(SDL_Renderer* renderer, SDL_Texture* target, int x, int y);
// The pixel at (x, y) of a surface, as 0xRRGGBB.
uint32_t ReadPixel(const SDL_Surface* surface, int x, int y);

}  // namespace zarvo::sdl::test
