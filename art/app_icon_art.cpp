// Drawn on a 16-unit grid and supersampled, so every size shows the same picture with smooth edges.
#include "art/app_icon_art.h"

#include <algorithm>
#include <cmath>

namespace zarvo::art {
namespace {

// Renders the icon by asking a picture function for a colour at many points instead of drawing
// shapes. DrawIcon maps 16 sample points per pixel onto the grid, Shade colours each point, and
// the average becomes four bytes. Shade tests the tile before the balls, so nothing is painted
// beyond the tile's edge. Only the size varies between calls; no state is kept.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

struct Ball {
    double cx, cy, radius;
    double r, g, b;
};

// Player 1 lower left, player 2 upper right, as they start a match near each other.
constexpr Ball Balls[] = {
    {5.2, 10.8, 3.7, 40 / 255.0, 205 / 255.0, 70 / 255.0},
    {10.8, 5.2, 3.7, 45 / 255.0, 115 / 255.0, 240 / 255.0},
};

// Negative inside, 0 on the edge, positive outside. At (0, 0) qx and qy are both 2.5, giving
// hypot(2.5, 2.5) - 2.5, about 1.04, so the corner stays transparent.
double RoundedTileDistance(double x, double y) {
    constexpr double half = 8, corner = 2.5;
    const double qx = std::abs(x - half) - (half - corner), qy = std::abs(y - half) - (half - corner);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - corner;
}

// Light from the upper left, as on the sprite sheets.
Rgba Shade(double x, double y) {
    if (RoundedTileDistance(x, y) > 0) return {};
    for (const Ball& ball : Balls) {
        const double dx = (x - ball.cx) / ball.radius, dy = (y - ball.cy) / ball.radius;
        const double r2 = dx * dx + dy * dy;
        if (r2 > 1) continue;
        // The surface normal's part towards the viewer; the r2 test above keeps the root real.
        const double nz = std::sqrt(1 - r2);
        const double lx = -0.45, ly = -0.6, lz = 0.66;
        const double diffuse = std::max(0.0, dx * lx + dy * ly + nz * lz);
        const double hx = lx, hy = ly, hz = lz + 1, hn = std::sqrt(hx * hx + hy * hy + hz * hz);
        const double gloss = std::pow(std::max(0.0, (dx * hx + dy * hy + nz * hz) / hn), 40);
        // Reaches about 1.07 before gloss is added, hence the caps at 1 below.
        const double light = 0.12 + 0.95 * diffuse;
        return {std::min(1.0, ball.r * light + gloss), std::min(1.0, ball.g * light + gloss),
                std::min(1.0, ball.b * light + gloss), 1};
    }
    return {0, 0, 0, 1};
}

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

RgbaImage DrawIcon(int size) {
    constexpr int Samples = 4;
    RgbaImage image{size, size,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4)};
    const double unit = 16.0 / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Rgba sum;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const Rgba c = Shade((px + (sx + 0.5) / Samples) * unit, (py + (sy + 0.5) / Samples) * unit);
                    // Weighting by alpha keeps transparent samples from darkening the edge: with 8
                    // of 16 samples on the tile, colour is divided by 8 and alpha becomes 128.
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            std::uint8_t* out = &image.Rgba[(static_cast<std::size_t>(py * size + px)) * 4];
            const double coverage = sum.a / (Samples * Samples);
            out[0] = sum.a > 0 ? Byte(sum.r / sum.a) : 0;
            out[1] = sum.a > 0 ? Byte(sum.g / sum.a) : 0;
            out[2] = sum.a > 0 ? Byte(sum.b / sum.a) : 0;
            out[3] = Byte(coverage);
        }
    }
    return image;
}

}  // namespace zarvo::art
