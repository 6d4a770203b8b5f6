// Draws the sprite sheets: shaded balls, captioned menu buttons and the mouse pointer.
#include "sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace spritegen {
namespace {

// ---- colour arithmetic ---------------------------------------------------

struct Colour {
    // The same type also carries linear light, nominally 0..1, between Decode and Encode.
    double r = 0, g = 0, b = 0;  // 0..255
};

Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }
// t = 0 gives a and t = 1 gives b; t is not clamped.
Colour Mix(Colour a, Colour b, double t) { return a * (1 - t) + b * t; }

// Black is the colour key; 8 per channel still stays non-black after the
// truncation to a 15- or 16-bit display format.
constexpr double MinChannel = 8;

std::uint8_t Channel(double v) {
    // A NaN would quietly round to 0, a transparent hole.
    if (!std::isfinite(v)) throw std::logic_error("shading produced a non-finite colour");
    // Rounds to nearest after clamping, so 0 becomes 8 and 300 becomes 255.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, MinChannel, 255.0)));
}
Rgb Quantise(Colour c) { return {Channel(c.r), Channel(c.g), Channel(c.b)}; }

// Shading happens in linear light; this brings it back to display values.
double Encode(double linear) { return 255 * std::pow(std::clamp(linear, 0.0, 1.0), 1 / 2.2); }
// Inverse of Encode for values in range: 255 becomes 1, and 128 about 0.22.
double Decode(double value) { return std::pow(value / 255, 2.2); }
// Highlights can exceed 1 in linear light; the clamp in the scalar Encode flattens them to full
// brightness.
Colour Encode(Colour c) { return {Encode(c.r), Encode(c.g), Encode(c.b)}; }
Colour Decode(Colour c) { return {Decode(c.r), Decode(c.g), Decode(c.b)}; }

// ---- antialiased cell painting -------------------------------------------

constexpr int Samples = 4;  // per axis

// The colour at a point of the cell, or nothing where the point is transparent.
using Shader = std::function<std::optional<Colour>(double x, double y)>;

// Partly covered pixels are pulled towards `edge`, a dark colour that is not the key,
// since a keyed blit cannot blend with whatever lies beneath.
void PaintCell(Image& image, int left, int top, int width, int height, const Shader& shade, Colour edge) {
    // Sixteen samples per pixel, at offsets 0.125, 0.375, 0.625 and 0.875 on each axis. The shader
    // gets coordinates relative to the cell, not the sheet.
    constexpr int total = Samples * Samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour sum;
            int inside = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx)
                    if (auto c = shade(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples)) {
                        sum = sum + *c;
                        ++inside;
                    }
            // An untouched pixel keeps the zero colour a new Image starts with, which is the
            // transparent key.
            if (inside == 0) continue;
            // Missed samples count as edge colour. With 12 of 16 inside, the pixel is the sum of
            // those 12 plus four times edge, divided by 16.
            image.At(left + x, top + y) = Quantise((sum + edge * (total - inside)) * (1.0 / total));
        }
    }
}

// ---- geometry ------------------------------------------------------------

struct Point {
    double x, y;
};

// a and b must differ, because their squared distance is the divisor.
double DistanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // t is where p projects onto the segment, clamped to its ends. For a (0, 0), b (0, 25) and p
    // (3, 30), 750 / 625 = 1.2 becomes 1, so the distance is measured to b, about 5.83.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double DistanceToPolyline(Point p, const std::vector<Point>& line) {
    // Also the result for a line of fewer than two points, which has no segment.
    double best = 1e9;
    for (std::size_t i = 1; i < line.size(); ++i) best = std::min(best, DistanceToSegment(p, line[i - 1], line[i]));
    return best;
}

// Even-odd test: each edge crossed by a ray running right from p flips the answer. j starts at the
// last vertex, so the closing edge is included.
bool InsidePolygon(Point p, const std::vector<Point>& poly) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        // The first condition rules out horizontal edges, so the division never sees a zero
        // height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Repeats the first point at the end so the closing edge is measured too. The polygon must not be
// empty.
double DistanceToOutline(Point p, const std::vector<Point>& poly) {
    std::vector<Point> closed = poly;
    closed.push_back(poly.front());
    return DistanceToPolyline(p, closed);
}

// ---- balls ---------------------------------------------------------------

struct Vec3 {
    double x, y, z;
};
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero, since its length is the divisor.
Vec3 Normalised(Vec3 v) {
    const double n = std::sqrt(Dot(v, v));
    return {v.x / n, v.y / n, v.z / n};
}

// Light from the upper left, in front of the screen (y grows downwards).
const Vec3 Light = Normalised({-0.45, -0.6, 0.66});
// Halfway between the light and a viewer looking straight along z; highlights peak where the
// surface normal matches it. Light has to stay defined above, as it is initialised first and read
// here.
const Vec3 Halfway = Normalised({Light.x, Light.y, Light.z + 1});

struct BallStyle {
    Colour body;  // display values
    Colour edge;
};

// Indexed by sheet row, so the order decides which ball lands in which row.
const std::array<BallStyle, 2> BallStyles = {{
    {{40, 205, 70}, {8, 38, 14}},   // player 1, green
    {{45, 115, 240}, {8, 18, 52}},  // player 2, blue
}};

// Jagged cracks spreading from where the ball struck, upper right.
const std::vector<std::vector<Point>> Cracks = {
    {{92, 24}, {80, 33}, {73, 31}, {66, 42}, {58, 47}, {55, 59}, {45, 66}, {41, 79}, {33, 86}},
    {{73, 31}, {69, 20}, {60, 16}},
    {{66, 42}, {77, 50}, {84, 49}, {91, 58}},
    {{58, 47}, {46, 43}, {39, 47}, {29, 42}},
    {{55, 59}, {64, 68}, {63, 78}},
    {{45, 66}, {35, 63}},
};

// Takes a linear albedo and a unit normal, and returns linear light that may exceed 1.
Colour LitSurface(Colour albedo, Vec3 n) {
    const double diffuse = std::max(0.0, Dot(n, Light));
    // The high power gives a small sharp spot; the power of 8 below spreads the same highlight
    // into a soft glow.
    const double gloss = std::pow(std::max(0.0, Dot(n, Halfway)), 60);
    const double sheen = std::pow(std::max(0.0, Dot(n, Halfway)), 8);
    // The cube is 0 at the centre, where n.z is 1, and grows to 1 at the rim. The second factor
    // limits the glow to the lower right side.
    const double bounce = std::pow(1 - n.z, 3) * std::max(0.0, 0.5 * n.x + 0.6 * n.y);  // light thrown back from below
    const Colour lit = albedo * (0.05 + 0.9 * diffuse + 0.6 * bounce);
    // Highlights are added as white, not multiplied by albedo, so they look alike on both balls
    // and over dark cracks.
    return lit + Colour{1, 1, 1} * (0.95 * gloss + 0.12 * sheen);
}

// Crack points are in cell pixels, like p, so they belong to the present BallCell size.
double DistanceToCracks(Point p) {
    double nearest = 1e9;
    for (const auto& crack : Cracks) nearest = std::min(nearest, DistanceToPolyline(p, crack));
    return nearest;
}

Colour CrackTint(Colour albedo, Point p) {
    // Tested before the seam, so the dark line wins where the two overlap.
    if (DistanceToCracks(p) < 1.1) return albedo * 0.04;
    // The far wall of a crack faces the light, so it shows as a bright seam below and right.
    if (DistanceToCracks({p.x - 1.3, p.y - 1.3}) < 1.0) return albedo * 1.8;
    return albedo;
}

std::optional<Colour> ShadeBall(double x, double y, const BallStyle& style, bool struck) {
    constexpr double radius = BallCell / 2.0;
    // Rescales so the ball has radius 1 around the origin, which lets dx and dy serve directly as
    // the normal's x and y.
    const double dx = (x - radius) / radius, dy = (y - radius) / radius;
    const double r2 = dx * dx + dy * dy;
    // Also keeps the square root below from a negative argument.
    if (r2 > 1) return std::nullopt;
    const Vec3 n{dx, dy, std::sqrt(1 - r2)};
    Colour albedo = Decode(style.body);
    if (struck) {
        // Back to pixels: with radius 51, a point at 0.9 of the radius is 5.1 from the rim and
        // falls in the ring.
        const double fromRim = (1 - std::sqrt(r2)) * radius;
        if (fromRim < 6.5) albedo = Decode(Colour{235, 40, 30});  // warning ring
        else albedo = CrackTint(albedo, {x, y});
    }
    // Cracks and ring only change the albedo, so they are lit like the rest of the ball.
    return Encode(LitSurface(albedo, n));
}

// ---- buttons -------------------------------------------------------------

struct ButtonStyle {
    // top and bottom are the ends of the vertical gradient; edge is what PaintCell blends into
    // partly covered pixels.
    Colour rim, top, bottom, caption, shadow, edge;
};

const ButtonStyle NormalButton = {{120, 140, 175}, {70, 92, 132}, {22, 32, 58},
                                  {220, 228, 240}, {12, 16, 30},  {14, 18, 30}};
const ButtonStyle LitButton = {{255, 236, 150}, {255, 196, 70}, {196, 92, 18},
                               {255, 255, 255}, {96, 40, 8},    {40, 22, 8}};

constexpr double ButtonRadius = 9;

// Signed distance to the rounded rectangle filling the cell; negative inside.
double ButtonDistance(double x, double y) {
    const double hx = ButtonWidth / 2.0, hy = ButtonHeight / 2.0;
    // Distance past the inner box, whose corners are the centres of the corner arcs. At the cell
    // centre (70, 16) this gives -61 and -7, so the result is -7 - 9 = -16; at the corner (0, 0)
    // both are 9 and the result is about 3.73, outside.
    const double qx = std::abs(x - hx) - (hx - ButtonRadius), qy = std::abs(y - hy) - (hy - ButtonRadius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - ButtonRadius;
}

std::optional<Colour> ShadeButton(double x, double y, const ButtonStyle& style) {
    const double d = ButtonDistance(x, y);
    if (d > 0) return std::nullopt;
    // Returning here keeps the rim free of the gloss and bevel below; the bevel covers depths from
    // 1.6 to 3.
    if (d > -1.6) return style.rim;
    const double t = y / ButtonHeight;
    Colour fill = Mix(style.top, style.bottom, t);
    // 0.45 of 32 is 14.4, so the gloss ends a little above the middle.
    if (y < ButtonHeight * 0.45) fill = Mix(fill, Colour{255, 255, 255}, 0.18);  // glossy upper half
    if (d > -3.0 && y > ButtonHeight / 2.0) fill = fill * 0.7;                   // bevel shadow below
    return fill;
}

// ---- bitmap font -----------------------------------------------------------

// 5 x 9 glyphs: seven rows above the baseline, two for descenders.
struct Glyph {
    char ch;
    std::array<std::string_view, 9> rows;
};

// Holds just the letters used by the button captions. A new letter needs a glyph here and a larger
// array size, or FindGlyph throws; there is no space either.
constexpr std::array<Glyph, 19> Font = {{
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####.", ".....", "....."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###.", ".....", "....."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", ".....", "....."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#....", ".....", "....."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#", ".....", "....."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####", ".....", "....."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#.", ".....", "....."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##.", ".....", "....."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
}};

constexpr int FontScale = 2;
constexpr int CapHeight = 7;

const Glyph& FindGlyph(char ch) {
    for (const auto& g : Font)
        if (g.ch == ch) return g;
    throw std::invalid_argument(std::string("no glyph for '") + ch + "'");
}

// Blank columns are trimmed so narrow letters sit close, like a proportional face.
std::pair<int, int> InkColumns(const Glyph& g) {
    // Start values lie outside the grid so the first inked column replaces both. For 'l' the
    // result is 1 and 3.
    int first = 5, last = -1;
    for (const auto& row : g.rows)
        for (int c = 0; c < 5; ++c)
            if (row[static_cast<std::size_t>(c)] == '#') first = std::min(first, c), last = std::max(last, c);
    return {first, last};
}

int TextWidth(std::string_view text) {
    int columns = 0;
    for (char ch : text) {
        const auto [first, last] = InkColumns(FindGlyph(ch));
        // One for the inclusive range and one for the gap after the letter.
        columns += last - first + 2;
    }
    // Drops the gap after the last letter. "Play" takes 6 + 4 + 6 + 6 = 22 columns, so it is 42
    // pixels wide.
    return (columns - 1) * FontScale;
}

// x is where column first lands, so trimmed blanks take no room. Each dot becomes a 2 x 2 block,
// written opaque without antialiasing.
void DrawGlyph(Image& image, int x, int y, const Glyph& g, int first, Colour colour) {
    for (int row = 0; row < 9; ++row)
        for (int c = first; c < 5; ++c)
            if (g.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] == '#')
                for (int sy = 0; sy < FontScale; ++sy)
                    for (int sx = 0; sx < FontScale; ++sx)
                        image.At(x + (c - first) * FontScale + sx, y + row * FontScale + sy) = Quantise(colour);
}

void DrawText(Image& image, int x, int y, std::string_view text, Colour colour) {
    for (char ch : text) {
        const Glyph& g = FindGlyph(ch);
        const auto [first, last] = InkColumns(g);
        DrawGlyph(image, x, y, g, first, colour);
        // Must match the step in TextWidth, or captions drift off centre.
        x += (last - first + 2) * FontScale;
    }
}

// Centred on the cap height, so descenders hang below the middle as in print.
void DrawCaption(Image& image, int left, int top, std::string_view text, const ButtonStyle& style) {
    // "Play" starts (140 - 42) / 2 = 49 pixels into the cell.
    const int x = left + (ButtonWidth - TextWidth(text)) / 2;
    const int y = top + (ButtonHeight - CapHeight * FontScale) / 2;
    // The shadow goes first, so the caption covers it where they overlap.
    DrawText(image, x + 1, y + 1, text, style.shadow);
    DrawText(image, x, y, text, style.caption);
}

// ---- pointer -------------------------------------------------------------

const std::vector<Point> Arrow = {{0, 0}, {0, 25}, {6, 19.5}, {10.5, 28.5}, {14.5, 26.7}, {10.4, 18}, {18, 18}};

std::optional<Colour> ShadeCursor(double x, double y) {
    const Point p{x, y};
    if (!InsidePolygon(p, Arrow)) return std::nullopt;
    // Points outside have already returned, so the outline takes up the inner 1.4 pixels and does
    // not widen the arrow.
    if (DistanceToOutline(p, Arrow) < 1.4) return Colour{60, 60, 64};
    return Mix(Colour{255, 255, 255}, Colour{215, 218, 225}, y / CursorSize);
}

}  // namespace

Image DrawBallSheet() {
    // Starts out wholly in the key colour; PaintCell fills in just the covered pixels.
    Image sheet(2 * BallCell, 2 * BallCell);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const BallStyle& style = BallStyles[static_cast<std::size_t>(row)];
            const bool struck = column == 0;
            // The lambda borrows style and struck, which is fine because PaintCell is done with it
            // before they go out of scope.
            PaintCell(
                sheet, column * BallCell, row * BallCell, BallCell, BallCell,
                [&](double x, double y) { return ShadeBall(x, y, style, struck); }, style.edge);
        }
    return sheet;
}

Image DrawButtonSheet() {
    // The order fixes the sheet row of each button.
    static constexpr std::array<std::string_view, ButtonCount> captions = {"Play", "Blank", "Options", "Credits",
                                                                           "Quit"};
    Image sheet(2 * ButtonWidth, ButtonCount * ButtonHeight);
    for (int row = 0; row < ButtonCount; ++row)
        for (int column = 0; column < 2; ++column) {
            const ButtonStyle& style = column == 0 ? NormalButton : LitButton;
            const int left = column * ButtonWidth, top = row * ButtonHeight;
            PaintCell(
                sheet, left, top, ButtonWidth, ButtonHeight,
                [&](double x, double y) { return ShadeButton(x, y, style); }, style.edge);
            // Has to follow PaintCell, which would otherwise paint over the text.
            DrawCaption(sheet, left, top, captions[static_cast<std::size_t>(row)], style);
        }
    return sheet;
}

Image DrawCursorSheet() {
    Image sheet(CursorSize, CursorSize);
    // The edge colour is close to the outline's grey, so softened pixels darken only slightly.
    PaintCell(sheet, 0, 0, CursorSize, CursorSize, ShadeCursor, Colour{40, 40, 44});
    return sheet;
}

// Pairs each sheet with the file name it is saved under.
std::vector<Sheet> DrawAllSheets() {
    std::vector<Sheet> sheets;
    sheets.push_back({"balls.bmp", DrawBallSheet()});
    sheets.push_back({"buttons.bmp", DrawButtonSheet()});
    sheets.push_back({"cursor.bmp", DrawCursorSheet()});
    return sheets;
}

}  // namespace spritegen
