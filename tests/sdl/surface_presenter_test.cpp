// The scaled copy into the window surface: its linear look against a plain reference bilinear, the bars, and
// the changed parts of a frame that are all that is scaled and sent again.
#include "letterbox.h"
#include "sdl_test_support.h"
#include "surface_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace zarvo::sdl {
namespace {

struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

Surface Make(int w, int h, uint32_t format = SDL_PIXELFORMAT_XRGB8888) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format));
}

uint32_t& At(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Hard edges in every channel, so that any sampling other than linear shows: 2 x 2 blocks of red, a green
// ramp across and a blue checker of single pixels.
Surface Pattern(int w, int h) {
    Surface s = Make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = ((x / 2 + y / 2) % 2) ? 255 : 0;
            const uint32_t g = static_cast<uint32_t>(x * 255 / std::max(1, w - 1));
            const uint32_t b = ((x + y) % 2) ? 200 : 30;
            At(s.get(), x, y) = (r << 16) | (g << 8) | b;
        }
    return s;
}

int Channel(uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// Screen pixel centres mapped back into the field, the two nearest samples each way, edges repeated.
struct Taps {
    int first, second;
    double weight;
};
Taps TapsFor(int i, int fieldSide, int boxSide) {
    const double u = std::clamp((i + 0.5) * fieldSide / boxSide - 0.5, 0.0, static_cast<double>(fieldSide - 1));
    const int first = static_cast<int>(std::floor(u));
    return Taps{first, std::min(first + 1, fieldSide - 1), u - first};
}

uint32_t Bilinear(SDL_Surface* field, const Letterbox& box, int i, int j) {
    const Taps tx = TapsFor(i, field->w, box.w), ty = TapsFor(j, field->h, box.h);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const double top = Channel(At(field, tx.first, ty.first), c) * (1 - tx.weight) +
                           Channel(At(field, tx.second, ty.first), c) * tx.weight;
        const double bottom = Channel(At(field, tx.first, ty.second), c) * (1 - tx.weight) +
                              Channel(At(field, tx.second, ty.second), c) * tx.weight;
        out |= static_cast<uint32_t>(std::lround(top * (1 - ty.weight) + bottom * ty.weight)) << (8 * c);
    }
    return out;
}

uint32_t Nearest(SDL_Surface* field, const Letterbox& box, int i, int j) {
    return At(field, std::min(field->w - 1, i * field->w / box.w), std::min(field->h - 1, j * field->h / box.h));
}

int Difference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(Channel(a, c) - Channel(b, c)));
    return worst;
}

// pixman weighs its samples in 1/128 steps and places them within a few hundredths of a field pixel, which a
// hard edge from 0 to 255 turns into up to about ten levels; nearest-neighbour scaling is off by over a hundred.
constexpr int Tolerance = 12;

TEST(ScaleIntoBox, LooksLinearAndFillsTheBarsBlack) {
    const struct {
        int fieldW, fieldH, screenW, screenH;
    } cases[] = {
        {64, 48, 1024, 768},     // a whole multiple, no bars
        {800, 600, 1920, 1080},  // bars left and right
        {64, 48, 100, 200},      // bars above and below
        {5, 3, 7, 5},            // sides of a few pixels
        {320, 200, 200, 125},    // smaller than the field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fieldW) + "x" + std::to_string(c.fieldH) + " on " + std::to_string(c.screenW) +
                     "x" + std::to_string(c.screenH));
        Surface field = Pattern(c.fieldW, c.fieldH);
        Surface screen = Make(c.screenW, c.screenH);
        SDL_FillRect(screen.get(), nullptr, 0xFF00FF);
        const Letterbox box = FitField(c.screenW, c.screenH, c.fieldW, c.fieldH);
        ASSERT_TRUE(ScaleIntoBox(field.get(), screen.get(), box, true));
        int worst = 0, nearestWorst = 0, barPixelsNotBlack = 0;
        for (int y = 0; y < c.screenH; ++y)
            for (int x = 0; x < c.screenW; ++x) {
                const uint32_t shown = At(screen.get(), x, y) & 0xFFFFFF;
                const int i = x - box.x, j = y - box.y;
                if (i < 0 || j < 0 || i >= box.w || j >= box.h) {
                    barPixelsNotBlack += shown != 0;
                    continue;
                }
                const uint32_t expected = Bilinear(field.get(), box, i, j);
                worst = std::max(worst, Difference(shown, expected));
                nearestWorst = std::max(nearestWorst, Difference(Nearest(field.get(), box, i, j), expected));
            }
        EXPECT_LE(worst, Tolerance);
        EXPECT_EQ(barPixelsNotBlack, 0);
        // The pattern tells linear from nearest-neighbour scaling far beyond the tolerance.
        EXPECT_GT(nearestWorst, 10 * Tolerance);
    }
}

TEST(ScaleIntoBox, RefusesAFormatPixmanDoesNotKnow) {
    Surface field = Make(8, 8, SDL_PIXELFORMAT_RGB24);
    Surface screen = Make(16, 16);
    EXPECT_FALSE(PixmanHandles(SDL_PIXELFORMAT_RGB24));
    EXPECT_FALSE(ScaleIntoBox(field.get(), screen.get(), FitField(16, 16, 8, 8), true));
}

TEST(TakeChanges, FindsTheChangedBandsAndCatchesUp) {
    const struct {
        const char* name;
        uint32_t format;
        std::vector<std::pair<int, int>> touched;
        std::vector<SDL_Rect> bands;
    } cases[] = {
        {"nothing", SDL_PIXELFORMAT_XRGB8888, {}, {}},
        {"one pixel", SDL_PIXELFORMAT_XRGB8888, {{5, 7}}, {{5, 7, 1, 1}}},
        {"one pixel at 16 bits", SDL_PIXELFORMAT_RGB565, {{63, 47}}, {{63, 47, 1, 1}}},
        {"close rows join", SDL_PIXELFORMAT_XRGB8888, {{10, 2}, {30, 12}}, {{10, 2, 21, 11}}},
        {"far rows stay apart", SDL_PIXELFORMAT_XRGB8888, {{10, 2}, {30, 40}}, {{10, 2, 1, 1}, {30, 40, 1, 1}}},
        {"whole row", SDL_PIXELFORMAT_RGB565, {{0, 20}, {63, 20}}, {{0, 20, 64, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface now = Make(64, 48, c.format);
        SDL_FillRect(now.get(), nullptr, SDL_MapRGB(now->format, 10, 20, 30));
        Surface before(SDL_DuplicateSurface(now.get()));
        for (const auto& [x, y] : c.touched) {
            const SDL_Rect one{x, y, 1, 1};
            SDL_FillRect(now.get(), &one, SDL_MapRGB(now->format, 250, 0, 250));
        }
        const std::vector<SDL_Rect> bands = TakeChanges(now.get(), before.get());
        ASSERT_EQ(bands.size(), c.bands.size());
        for (size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].x, c.bands[i].x);
            EXPECT_EQ(bands[i].y, c.bands[i].y);
            EXPECT_EQ(bands[i].w, c.bands[i].w);
            EXPECT_EQ(bands[i].h, c.bands[i].h);
        }
        EXPECT_TRUE(TakeChanges(now.get(), before.get()).empty()) << "the earlier frame did not catch up";
    }
}

}  // namespace
}  // namespace zarvo::sdl
