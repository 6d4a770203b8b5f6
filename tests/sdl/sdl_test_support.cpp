// Helpers for the SDL tests.
#include "sdl_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace zarvo::sdl::test {

// Runs SDL without a screen and moves pixels between files, textures and 0xRRGGBB values.
// DummyDriverHints is a base of DummyVideo, so its hints are set before the libraries member is
// built. WriteBmp throws on failure, whereas reading from a texture records a test failure and
// carries on.
DummyDriverHints::DummyDriverHints() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

void WriteBmp(const std::filesystem::path& file, int width, int height, const std::vector<uint32_t>& pixels) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_BGR24);
    if (!s) throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Row by row: (2, 1) in a picture 4 wide is entry 6. A list that is too short throws
            // here.
            const uint32_t p = pixels.at(static_cast<size_t>(y * width + x));
            const SDL_Rect one{x, y, 1, 1};
            SDL_FillRect(s, &one, SDL_MapRGB(s->format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    const int saved = SDL_SaveBMP(s, file.c_str());
    SDL_FreeSurface(s);
    if (saved != 0) throw std::runtime_error(SDL_GetError());
}

uint32_t ReadPixel(SDL_Renderer* renderer, SDL_Texture* target, int x, int y) {
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, target);
    uint32_t argb = 0;
    const SDL_Rect one{x, y, 1, 1};
    const int read = SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &argb, 4);
    // Puts back the caller's target, so a read between two draws does not redirect the second.
    SDL_SetRenderTarget(renderer, previous);
    EXPECT_EQ(read, 0) << SDL_GetError();
    return argb & 0xFFFFFF;
}

uint32_t ReadPixel(const SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    const int bytes = surface->format->BytesPerPixel;
    uint32_t value = 0;
    // Copies just the pixel's own bytes, so 24-bit rows are not read past their end.
    std::memcpy(&value, row + x * bytes, static_cast<size_t>(bytes));
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

}  // namespace zarvo::sdl::test
