// The full-screen display on SDL: a back buffer of the field's exact size, shown letterboxed. A GPU renderer
// draws it as a texture; without one it is a surface in the window surface's own format.
#pragma once

#include "core/display.h"
#include "fonts.h"
#include "game_window.h"
#include "surface_presenter.h"
#include "text_cache.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace zarvo::sdl {

// Refresh: a flip waits for the display (vsync, or the refresh period where vsync does not hold it back).
// None: flips go out as fast as they are made, for measuring what a frame costs.
enum class FlipPacing { Refresh, None };

// Where SDL's software renderer is the window's renderer, frames are drawn on surfaces and shown through the
// window surface (Auto); Renderer keeps them on the renderer whatever it is, as a GPU renderer always does.
enum class SoftwareFrames { Auto, Renderer };

// The SDL pixel format a colour depth is held in, or SDL_PIXELFORMAT_UNKNOWN.
uint32_t PixelFormatForDepth(int32_t depth);

class SdlDisplay final : public Display {
public:
    SdlDisplay(GameWindow& window, const FontSet& fonts, FlipPacing pacing,
               SoftwareFrames software = SoftwareFrames::Auto);
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    void CreateDDS(int32_t width, int32_t height, int32_t depth) override;
    void CloseDisplay() override;
    void ClearBackBuffer() override;
    void LoadSurface(Sheet sheet, const std::filesystem::path& file, Colour colourKey) override;
    void BltFast(int32_t x, int32_t y, Sheet sheet, const Rect& src) override;
    void SetFont(FontSource font) override;
    void SetForeColor(Colour colour) override;
    Colour GetForeColor() override;
    void DrawText(int32_t x, int32_t y, std::string_view text) override;
    int32_t TextWidth(std::string_view text) override;
    void Flip() override;

    // Before CreateDDS: the field in a window rather than over the screen, and a cap of the flip's pacing.
    void UseOptions(bool windowed, int32_t maxFrameRate);
    // Full screen to window and back while the display is open; false when it is not.
    bool ToggleWindow();

    bool IsOpen() const { return m_backBuffer != nullptr || m_backSurface != nullptr; }
    // The back buffer: a texture on the renderer, or a surface where frames go through the window surface.
    SDL_Texture* BackBuffer() const { return m_backBuffer; }
    SDL_Surface* BackSurface() const { return m_backSurface; }
    // How many texts have been rasterised so far; a cache hit does not count.
    uint64_t TextsRasterised() const { return m_textsRasterised; }
    size_t TextsCached() const { return m_textCache.Size(); }

private:
    struct Sprite {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;
        int width = 0, height = 0;
    };

    void RequireOpen() const;
    bool OpenOnSurfaces(int32_t width, int32_t height, uint32_t format);
    void FlipSurfaces();
    void FreeSurfaces();
    void TargetBackBuffer();
    const TextImage& TextImageFor(std::string_view text);
    int32_t BiggestTextureSide() const;
    void DecodeSheet(Sheet sheet, const std::filesystem::path& file, Colour colourKey);
    void PaceToRefresh();
    void ReleaseSprites();

    GameWindow& m_window;
    const FontSet& m_fonts;
    FlipPacing m_pacing;
    SoftwareFrames m_software;

    SDL_Texture* m_backBuffer = nullptr;
    // A 32-bit copy of a back buffer of fewer bytes per pixel, scaled to the screen in its place, on a renderer
    // that would otherwise convert the whole back buffer into a new surface on every flip.
    SDL_Texture* m_scaleBuffer = nullptr;
    // Without a GPU renderer: the back buffer, a copy of it in the window's format where the depth's format is
    // another, and what scales it into the window surface.
    SDL_Surface* m_backSurface = nullptr;
    SDL_Surface* m_windowFormatCopy = nullptr;
    // The back buffer as last shown: only what differs from it is converted, scaled and sent.
    SDL_Surface* m_lastShown = nullptr;
    std::unique_ptr<SurfacePresenter> m_presenter;
    uint32_t m_format = SDL_PIXELFORMAT_UNKNOWN;
    bool m_fullScreen = false;
    bool m_startWindowed = false;
    int32_t m_maxFrameRate = 0;
    std::map<Sheet, Sprite> m_sprites;
    FontSource m_font = FontSource::Window;
    Colour m_colour = 0;
    TextCache m_textCache;
    uint64_t m_textsRasterised = 0;
    // When the next flip is due, on the refresh grid; unset before the first flip.
    std::optional<std::chrono::steady_clock::time_point> m_nextFlip;
};

}  // namespace zarvo::sdl
