// The display operations on SDL's renderer or on surfaces: every failure is a GameError with SDL's own
// description.
#include "sdl_display.h"

#include "core/display_mode.h"
#include "core/errors.h"
#include "core/frame_cap.h"
#include "core/sprite_check.h"
#include "x_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::sdl {

namespace {

[[noreturn]] void RaiseSdl(int32_t number) { throw GameError(number, SDL_GetError()); }

SDL_Rect ToSdl(const Rect& r) { return SDL_Rect{r.Left, r.Top, r.Width(), r.Height()}; }

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

bool IsSoftwareRenderer(const SDL_RendererInfo& info) {
    return (info.flags & SDL_RENDERER_SOFTWARE) != 0 || (info.name && std::strcmp(info.name, "software") == 0);
}

}  // namespace

uint32_t PixelFormatForDepth(int32_t depth) {
    switch (depth) {
        case 15: return SDL_PIXELFORMAT_RGB555;
        case 16: return SDL_PIXELFORMAT_RGB565;
        case 24: return SDL_PIXELFORMAT_RGB888;
        case 32: return SDL_PIXELFORMAT_ARGB8888;
        default: return SDL_PIXELFORMAT_UNKNOWN;
    }
}

SdlDisplay::SdlDisplay(GameWindow& window, const FontSet& fonts, FlipPacing pacing, SoftwareFrames software)
    : m_window(window), m_fonts(fonts), m_pacing(pacing), m_software(software) {}

SdlDisplay::~SdlDisplay() {
    m_textCache.Clear();
    ReleaseSprites();
    FreeSurfaces();
    if (m_scaleBuffer) SDL_DestroyTexture(m_scaleBuffer);
    if (m_backBuffer) SDL_DestroyTexture(m_backBuffer);
}

void SdlDisplay::CreateDDS(int32_t width, int32_t height, int32_t depth) {
    if (auto refused = RefuseMode(width, height, depth)) throw *refused;
    SDL_Renderer* renderer = m_window.Renderer();
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) RaiseSdl(Err::TooLargeForRenderer);
    if ((info.max_texture_width > 0 && width > info.max_texture_width) ||
        (info.max_texture_height > 0 && height > info.max_texture_height))
        throw GameError(Err::TooLargeForRenderer, "Display size " + std::to_string(width) + "x" +
                                                      std::to_string(height) +
                                                      " is larger than the renderer's largest texture");

    m_fullScreen = true;
    // The field's size first: a window's first size is a multiple of it.
    m_window.SetField(width, height);
    if (m_startWindowed) {
        m_window.ShowFieldWindowed();
    } else if (!m_window.ShowFieldFullScreen()) {
        m_window.ClearField();
        RaiseSdl(Err::FullScreen);
    }
    SDL_ShowWindow(m_window.Sdl());
    SDL_RaiseWindow(m_window.Sdl());

    const uint32_t format = PixelFormatForDepth(depth);
    if (m_software == SoftwareFrames::Auto && IsSoftwareRenderer(info) && OpenOnSurfaces(width, height, format)) {
        m_window.SetField(width, height);
        ClearBackBuffer();
        return;
    }
    // Vsync is what the renderer can give; the flip keeps to the refresh rate by itself where it cannot.
    SDL_RenderSetVSync(renderer, m_pacing == FlipPacing::Refresh ? 1 : 0);
    m_backBuffer = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!m_backBuffer) RaiseSdl(Err::BackBuffer);
    m_format = format;
    SDL_SetTextureBlendMode(m_backBuffer, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(m_backBuffer, SDL_ScaleModeLinear);
    // SDL's software renderer scales 4-byte pixels in place; fewer bytes are first converted, into a new
    // surface each time. One unscaled copy into a kept 32-bit texture is cheaper.
    if (SDL_BYTESPERPIXEL(format) < 4 && info.name && std::strcmp(info.name, "software") == 0) {
        m_scaleBuffer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (m_scaleBuffer) {
            SDL_SetTextureBlendMode(m_scaleBuffer, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(m_scaleBuffer, SDL_ScaleModeLinear);
        }
    }
    m_window.SetField(width, height);
    TargetBackBuffer();
    ClearBackBuffer();
}

// The software renderer would draw into the window surface too, but each of its flips converts the back
// buffer's texture into a new surface first. Drawn on surfaces in the window's own format, a frame is only
// scaled into the window, by pixman's SIMD code rather than SDL's scalar stretch. False where the window's
// surface has a format that cannot be used so; the renderer then draws.
bool SdlDisplay::OpenOnSurfaces(int32_t width, int32_t height, uint32_t format) {
    auto presenter = std::make_unique<SurfacePresenter>(m_window.Sdl());
    const uint32_t windowFormat = presenter->WindowFormat();
    if (windowFormat == SDL_PIXELFORMAT_UNKNOWN) return false;
    m_presenter = std::move(presenter);
    // 24 and 32 bits are both held as the window's 32-bit pixels; 15 and 16 keep their own, converted once
    // per frame into a kept surface before scaling.
    const uint32_t backFormat = SDL_BYTESPERPIXEL(format) == 4 ? windowFormat : format;
    m_backSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(backFormat), backFormat);
    if (!m_backSurface) RaiseSdl(Err::BackBuffer);
    SDL_SetSurfaceBlendMode(m_backSurface, SDL_BLENDMODE_NONE);
    m_format = backFormat;
    if (backFormat != windowFormat) {
        m_windowFormatCopy = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, windowFormat);
        if (!m_windowFormatCopy) RaiseSdl(Err::BackBuffer);
    }
    return true;
}

void SdlDisplay::FreeSurfaces() {
    m_presenter.reset();
    SDL_FreeSurface(m_windowFormatCopy);
    m_windowFormatCopy = nullptr;
    SDL_FreeSurface(m_lastShown);
    m_lastShown = nullptr;
    SDL_FreeSurface(m_backSurface);
    m_backSurface = nullptr;
}

void SdlDisplay::CloseDisplay() {
    m_textCache.Clear();
    FreeSurfaces();
    if (m_scaleBuffer) {
        SDL_DestroyTexture(m_scaleBuffer);
        m_scaleBuffer = nullptr;
    }
    if (m_backBuffer) {
        SDL_SetRenderTarget(m_window.Renderer(), nullptr);
        SDL_DestroyTexture(m_backBuffer);
        m_backBuffer = nullptr;
    }
    if (m_fullScreen) {
        SDL_RenderSetVSync(m_window.Renderer(), 0);
        m_window.RestoreForm();
        m_fullScreen = false;
    }
    m_window.ClearField();
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlDisplay::RequireOpen() const {
    if (!IsOpen()) throw GameError(Err::DisplayNotOpen, "Display not open");
}

void SdlDisplay::TargetBackBuffer() {
    if (SDL_GetRenderTarget(m_window.Renderer()) != m_backBuffer &&
        SDL_SetRenderTarget(m_window.Renderer(), m_backBuffer) != 0)
        RaiseSdl(Err::Draw);
}

void SdlDisplay::ClearBackBuffer() {
    RequireOpen();
    if (m_backSurface) {
        if (SDL_FillRect(m_backSurface, nullptr, SDL_MapRGB(m_backSurface->format, 0, 0, 0)) != 0) RaiseSdl(Err::Draw);
        return;
    }
    TargetBackBuffer();
    SDL_Renderer* r = m_window.Renderer();
    if (SDL_SetRenderDrawColor(r, 0, 0, 0, 255) != 0 || SDL_RenderClear(r) != 0) RaiseSdl(Err::Draw);
}

void SdlDisplay::LoadSurface(Sheet sheet, const std::filesystem::path& file, Colour colourKey) {
    RequireOpen();
    try {
        DecodeSheet(sheet, file, colourKey);
    } catch (const GameError& e) {
        // The game goes on without the sheet; the player is told which file is at fault.
        std::cerr << "zarvo: sprite sheet not loaded: " << file.string() << ": " << e.Description() << "\n";
        throw;
    }
}

int32_t SdlDisplay::BiggestTextureSide() const {
    SDL_RendererInfo info{};
    int32_t side = SpriteSideLimit;
    if (SDL_GetRendererInfo(m_window.Renderer(), &info) == 0) {
        if (info.max_texture_width > 0) side = std::min(side, info.max_texture_width);
        if (info.max_texture_height > 0) side = std::min(side, info.max_texture_height);
    }
    return side;
}

void SdlDisplay::DecodeSheet(Sheet sheet, const std::filesystem::path& file, Colour colourKey) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw GameError(Err::LoadPicture, "cannot open the file");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw GameError(Err::LoadPicture, "cannot read the file");
    const SpriteCheck checked = CheckSpriteFile(bytes, BiggestTextureSide());
    if (!checked.ok) throw GameError(Err::LoadPicture, checked.reason);
    // The bytes just checked are the ones decoded.
    SurfacePtr picture(SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
    if (!picture) RaiseSdl(Err::LoadPicture);
    // Converted once into the back buffer's format, so the key is that format's pixel value, as on the screen.
    SurfacePtr converted(SDL_ConvertSurfaceFormat(picture.get(), m_format, 0));
    if (!converted) RaiseSdl(Err::ConvertPicture);
    if (SDL_SetColorKey(converted.get(), SDL_TRUE, colourKey) != 0) RaiseSdl(Err::SpriteSurface);
    Sprite& slot = m_sprites[sheet];
    if (m_backSurface) {
        // The key alone decides which pixels are copied, whatever alpha the window's format carries.
        SDL_SetSurfaceBlendMode(converted.get(), SDL_BLENDMODE_NONE);
        if (slot.texture) SDL_DestroyTexture(slot.texture);
        SDL_FreeSurface(slot.surface);
        const int w = converted->w, h = converted->h;
        slot = Sprite{nullptr, converted.release(), w, h};
        return;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(m_window.Renderer(), converted.get());
    if (!texture) RaiseSdl(Err::SpriteSurface);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (slot.texture) SDL_DestroyTexture(slot.texture);
    SDL_FreeSurface(slot.surface);
    slot = Sprite{texture, nullptr, converted->w, converted->h};
}

void SdlDisplay::BltFast(int32_t x, int32_t y, Sheet sheet, const Rect& src) {
    RequireOpen();
    const auto found = m_sprites.find(sheet);
    if (found == m_sprites.end()) throw GameError(Err::Blit, "Sprite surface not loaded");
    const Sprite& sprite = found->second;
    if (src.Left < 0 || src.Top < 0 || src.Right > sprite.width || src.Bottom > sprite.height)
        throw GameError(Err::Blit, "Source rectangle outside the sprite surface");
    int w = 0, h = 0;
    if (m_backSurface) {
        w = m_backSurface->w;
        h = m_backSurface->h;
    } else {
        SDL_QueryTexture(m_backBuffer, nullptr, nullptr, &w, &h);
    }
    if (!BlitFits(x, y, src, w, h)) throw GameError(Err::Blit, "Blit outside the back buffer");
    const SDL_Rect from = ToSdl(src);
    SDL_Rect to{x, y, src.Width(), src.Height()};
    if (m_backSurface) {
        if (!sprite.surface) throw GameError(Err::Blit, "Sprite surface not loaded");
        if (SDL_BlitSurface(sprite.surface, &from, m_backSurface, &to) != 0) RaiseSdl(Err::Blit);
        return;
    }
    if (!sprite.texture) throw GameError(Err::Blit, "Sprite surface not loaded");
    TargetBackBuffer();
    if (SDL_RenderCopy(m_window.Renderer(), sprite.texture, &from, &to) != 0) RaiseSdl(Err::Blit);
}

void SdlDisplay::SetFont(FontSource font) {
    RequireOpen();
    m_font = font;
}

void SdlDisplay::SetForeColor(Colour colour) {
    RequireOpen();
    m_colour = colour & 0xFFFFFF;
}

Colour SdlDisplay::GetForeColor() {
    RequireOpen();
    return m_colour;
}

const TextImage& SdlDisplay::TextImageFor(std::string_view text) {
    if (const TextImage* cached = m_textCache.Find(m_font, m_colour, text)) return *cached;
    TTF_Font* font = m_fonts.Get(m_font);
    if (!font) throw GameError(Err::NoFont, "Font not available");
    const SDL_Color c{static_cast<Uint8>(Red(m_colour)), static_cast<Uint8>(Green(m_colour)),
                      static_cast<Uint8>(Blue(m_colour)), 255};
    const std::string owned(text);
    SurfacePtr surface(TTF_RenderUTF8_Blended(font, owned.c_str(), c));
    if (!surface) throw GameError(Err::RenderText, TTF_GetError());
    if (m_backSurface) {
        // Blended onto the back buffer by each blit, as the renderer blends its texture.
        SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_BLEND);
        const int w = surface->w, h = surface->h;
        ++m_textsRasterised;
        return m_textCache.Add(m_font, m_colour, text, TextImage{nullptr, surface.release(), w, h});
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(m_window.Renderer(), surface.get());
    if (!texture) RaiseSdl(Err::RenderText);
    ++m_textsRasterised;
    return m_textCache.Add(m_font, m_colour, text, TextImage{texture, nullptr, surface->w, surface->h});
}

void SdlDisplay::DrawText(int32_t x, int32_t y, std::string_view text) {
    RequireOpen();
    if (text.empty()) return;
    const TextImage& image = TextImageFor(text);
    SDL_Rect to{x, y, image.width, image.height};
    if (m_backSurface) {
        if (SDL_BlitSurface(image.surface, nullptr, m_backSurface, &to) != 0) RaiseSdl(Err::Draw);
        return;
    }
    TargetBackBuffer();
    if (SDL_RenderCopy(m_window.Renderer(), image.texture, nullptr, &to) != 0) RaiseSdl(Err::Draw);
}

int32_t SdlDisplay::TextWidth(std::string_view text) {
    TTF_Font* font = m_fonts.Get(m_font);
    if (!font) throw GameError(Err::NoFont, "Font not available");
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h) != 0) throw GameError(Err::RenderText, TTF_GetError());
    return w;
}

void SdlDisplay::Flip() {
    RequireOpen();
    if (m_backSurface) {
        FlipSurfaces();
        return;
    }
    SDL_Renderer* r = m_window.Renderer();
    SDL_Texture* shown = m_backBuffer;
    if (m_scaleBuffer && SDL_SetRenderTarget(r, m_scaleBuffer) == 0 &&
        SDL_RenderCopy(r, m_backBuffer, nullptr, nullptr) == 0)
        shown = m_scaleBuffer;
    if (SDL_SetRenderTarget(r, nullptr) != 0) RaiseSdl(Err::Present);
    int w = 0, h = 0, fieldW = 0, fieldH = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) RaiseSdl(Err::Present);
    SDL_QueryTexture(m_backBuffer, nullptr, nullptr, &fieldW, &fieldH);
    const Letterbox box = FitField(w, h, fieldW, fieldH);
    const SDL_Rect to{box.x, box.y, box.w, box.h};
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const int copied = SDL_RenderCopy(r, shown, nullptr, &to);
    SDL_RenderPresent(r);
    m_textCache.EndFrame();
    if (m_pacing == FlipPacing::Refresh) PaceToRefresh();
    TargetBackBuffer();
    if (copied != 0) RaiseSdl(Err::Present);
}

void SdlDisplay::FlipSurfaces() {
    bool ok = true;
    std::vector<SDL_Rect> changed;
    if (m_lastShown) {
        changed = TakeChanges(m_backSurface, m_lastShown);
    } else {
        m_lastShown = SDL_DuplicateSurface(m_backSurface);
        changed.push_back(SDL_Rect{0, 0, m_backSurface->w, m_backSurface->h});
        ok = m_lastShown != nullptr;
    }
    SDL_Surface* shown = m_backSurface;
    if (m_windowFormatCopy) {
        for (const SDL_Rect& area : changed) ok = ok && ConvertInto(m_backSurface, m_windowFormatCopy, area);
        if (!ok) SDL_SetError("The back buffer could not be converted into the window's format");
        shown = m_windowFormatCopy;
    }
    ok = ok && m_presenter->Present(shown, changed);
    // What did not reach the screen is compared against nothing next time: the whole frame goes again.
    if (!ok) {
        SDL_FreeSurface(m_lastShown);
        m_lastShown = nullptr;
    }
    m_textCache.EndFrame();
    if (m_pacing == FlipPacing::Refresh) PaceToRefresh();
    if (!ok) RaiseSdl(Err::Present);
}

// Where vsync is missing (a virtual X server, a driver that ignores it) the loop would otherwise spin,
// and the credits would race with the frame rate. Flips keep to a grid of deadlines one refresh period
// apart, so waits cut short by the sleep's granularity do not add up; a flip more than a period late starts
// a new grid instead of sending out a burst of frames to catch up.
void SdlDisplay::PaceToRefresh() {
    using Clock = std::chrono::steady_clock;
    SDL_DisplayMode mode{};
    int hz = 60;
    if (SDL_GetWindowDisplayMode(m_window.Sdl(), &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    // A cap only ever lowers the rate: with vsync the present has already waited for the retrace.
    const FrameCap cap(m_maxFrameRate, hz);
    const int64_t periodNs = cap.Active() ? cap.IntervalNs() : 1000000000 / hz;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(periodNs));
    const auto now = Clock::now();
    if (!m_nextFlip || now > *m_nextFlip + period) {
        m_nextFlip = now + period;
        return;
    }
    std::this_thread::sleep_until(*m_nextFlip);
    *m_nextFlip += period;
}

void SdlDisplay::UseOptions(bool windowed, int32_t maxFrameRate) {
    m_startWindowed = windowed;
    m_maxFrameRate = maxFrameRate;
}

bool SdlDisplay::ToggleWindow() {
    if (!IsOpen()) return false;
    if (m_window.Windowed()) {
        m_window.ShowFieldFullScreen();
    } else {
        m_window.ShowFieldWindowed();
    }
    SDL_ShowWindow(m_window.Sdl());
    SDL_RaiseWindow(m_window.Sdl());
    return true;
}

void SdlDisplay::ReleaseSprites() {
    for (auto& [sheet, sprite] : m_sprites) {
        if (sprite.texture) SDL_DestroyTexture(sprite.texture);
        SDL_FreeSurface(sprite.surface);
    }
    m_sprites.clear();
}

}  // namespace zarvo::sdl
