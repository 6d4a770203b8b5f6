// Helpers for the SDL tests.
#include "sdl_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace zarvo::sdl::test {

// Sets SDL up to run without a display, writes BMP files for tests and reads single pixels back
// from a renderer. The hints have to be in place before SDL starts its video subsystem or creates
// a renderer. WriteBmp makes valid images through SDL, while WriteCraftedBmp builds the bytes by
// hand, so its header may contradict the pixel data.
DummyDriverHints::DummyDriverHints() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

void WriteBmp(const std::filesystem::path& file, int width, int height, const std::vector<uint32_t>& pixels) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_BGR24);
    if (!s) throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels.at(static_cast<size_t>(y * width + x));
            const SDL_Rect one{x, y, 1, 1};
            SDL_FillRect(s, &one, SDL_MapRGB(s->format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    const int saved = SDL_SaveBMP(s, file.c_str());
    // Freed before the result is checked, so a failed save does not leak the surface.
    SDL_FreeSurface(s);
    if (saved != 0) throw std::runtime_error(SDL_GetError());
}

void WriteCraftedBmp(const std::filesystem::path& file, int32_t width, int32_t height, uint16_t bits,
                     size_t dataBytes) {
    std::vector<uint8_t> b(54 + dataBytes, 0x40);
    const auto put = [&](size_t at, uint32_t v, size_t n) {
        // Low byte first, as BMP stores numbers: 54 becomes 36 00 00 00 in hex, and a height of -2
        // becomes FE FF FF FF.
        for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, 0, 4);
    put(34, 0, 4);
    // The buffer starts filled with 0x40, so the header fields not set above need zeroing.
    for (size_t at = 38; at < 54; ++at) b[at] = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

uint32_t ReadPixel(SDL_Renderer* renderer, SDL_Texture* target, int x, int y) {
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, target);
    uint32_t argb = 0;
    const SDL_Rect one{x, y, 1, 1};
    const int read = SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &argb, 4);
    SDL_SetRenderTarget(renderer, previous);
    EXPECT_EQ(read, 0) << SDL_GetError();
    // Alpha is dropped: 0xFF102030 comes back as 0x102030.
    return argb & 0xFFFFFF;
}

}  // namespace zarvo::sdl::test
