// The drawing contract of the full-screen display: what the screens and start-up need of it, nothing more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zarvo {

// 24-bit colour packed R + 256 G + 65536 B.
using Colour = uint32_t;
constexpr Colour Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t Red(Colour c) { return c & 0xFF; }
constexpr uint32_t Green(Colour c) { return (c >> 8) & 0xFF; }
constexpr uint32_t Blue(Colour c) { return (c >> 16) & 0xFF; }

// Left, top, right, bottom; right and bottom exclusive.
struct Rect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
};

enum class Sheet { Balls, Cursor, Buttons };
enum class FontSource { Window, Label, Debug };

// A blit is never clipped: it draws only when the whole destination lies inside the back buffer.
inline bool BlitFits(int64_t x, int64_t y, const Rect& src, int64_t bufferWidth, int64_t bufferHeight) {
    return x >= 0 && y >= 0 && src.Width() > 0 && src.Height() > 0 && x + src.Width() <= bufferWidth &&
           y + src.Height() <= bufferHeight;
}

// Every operation raises a GameError when it cannot be done (no display open, a sheet never loaded,
// a blit that sticks out, a refused mode); the callers decide what to make of it.
class Display {
public:
    virtual ~Display() = default;

    // Takes the screen and creates a back buffer of width x height at `depth` bits per pixel. On failure
    // raises the failing step's error and leaves whatever it opened for CloseDisplay.
    virtual void CreateDDS(int32_t width, int32_t height, int32_t depth) = 0;
    // Gives the screen back, releases what CreateDDS made (what exists of it) and shows the system pointer.
    virtual void CloseDisplay() = 0;

    virtual void ClearBackBuffer() = 0;
    // Loads a BMP at its own size into `sheet`; pixels of exactly `colourKey` are transparent.
    virtual void LoadSurface(Sheet sheet, const std::filesystem::path& file, Colour colourKey) = 0;
    // Keyed copy of `src` of `sheet` with its top-left corner at (x, y).
    virtual void BltFast(int32_t x, int32_t y, Sheet sheet, const Rect& src) = 0;

    virtual void SetFont(FontSource font) = 0;
    virtual void SetForeColor(Colour colour) = 0;
    virtual Colour GetForeColor() = 0;
    // Text with its top-left corner at (x, y) in the current font and colour.
    virtual void DrawText(int32_t x, int32_t y, std::string_view text) = 0;
    // The width in pixels `text` takes in the current font.
    virtual int32_t TextWidth(std::string_view text) = 0;

    // Shows the back buffer, waiting for the display.
    virtual void Flip() = 0;
};

}  // namespace zarvo
