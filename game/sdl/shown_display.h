// The display as the program draws on it: nothing is drawn while the window is minimised or hidden.
#pragma once

#include "game_window.h"
#include "sdl_display.h"

#include <chrono>
#include <optional>

namespace zarvo::sdl {

// Forwards to the SDL display while its window can be seen. Minimised or hidden, the drawing calls return at
// once and a flip only waits out one refresh period: the frames, with their timers and the match, go on at
// their pace, and rasterising and scaling the field for no one costs nothing. A display that is not open
// fails as ever.
class ShownDisplay final : public Display {
public:
    ShownDisplay(SdlDisplay& display, GameWindow& window, FlipPacing pacing)
        : m_display(display), m_window(window), m_pacing(pacing) {}

    void CreateDDS(int32_t width, int32_t height, int32_t depth) override { m_display.CreateDDS(width, height, depth); }
    void CloseDisplay() override { m_display.CloseDisplay(); }
    void ClearBackBuffer() override;
    void LoadSurface(Sheet sheet, const std::filesystem::path& file, Colour colourKey) override {
        m_display.LoadSurface(sheet, file, colourKey);
    }
    void BltFast(int32_t x, int32_t y, Sheet sheet, const Rect& src) override;
    void SetFont(FontSource font) override { m_display.SetFont(font); }
    void SetForeColor(Colour colour) override { m_display.SetForeColor(colour); }
    Colour GetForeColor() override { return m_display.GetForeColor(); }
    void DrawText(int32_t x, int32_t y, std::string_view text) override;
    // Measured whether shown or not: where a text goes does not depend on the window being seen.
    int32_t TextWidth(std::string_view text) override { return m_display.TextWidth(text); }
    void Flip() override;

    // Minimised or hidden while the display is open.
    bool Unseen() const;

private:
    void WaitOutRefresh();

    SdlDisplay& m_display;
    GameWindow& m_window;
    FlipPacing m_pacing;
    std::optional<std::chrono::steady_clock::time_point> m_nextFlip;
};

}  // namespace zarvo::sdl
