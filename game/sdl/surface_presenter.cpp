// The window-surface frame path on pixman.
#include "surface_presenter.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zarvo::sdl {

namespace {

// Draws a game field into a window through the window's own surface, with pixman doing the scaling
// and pixel conversion. Wrap lays a pixman image over an SDL surface, and a format mapped to 0
// here makes both it and PixmanHandles turn the surface down. Present either redraws everything
// through ScaleIntoBox or scales just the changed areas, then has SDL send the result to the
// screen. Window events and the surface details kept from the last successful frame decide which.
// TakeChanges returns rectangles in the form Present takes.
pixman_format_code_t PixmanFormatOf(uint32_t sdlFormat) {
    // SDL's and pixman's names both read a pixel as one native-endian word, highest bits first.
    switch (sdlFormat) {
        case SDL_PIXELFORMAT_ARGB8888: return PIXMAN_a8r8g8b8;
        case SDL_PIXELFORMAT_XRGB8888: return PIXMAN_x8r8g8b8;
        case SDL_PIXELFORMAT_ABGR8888: return PIXMAN_a8b8g8r8;
        case SDL_PIXELFORMAT_XBGR8888: return PIXMAN_x8b8g8r8;
        case SDL_PIXELFORMAT_BGRA8888: return PIXMAN_b8g8r8a8;
        case SDL_PIXELFORMAT_BGRX8888: return PIXMAN_b8g8r8x8;
        case SDL_PIXELFORMAT_RGBA8888: return PIXMAN_r8g8b8a8;
        case SDL_PIXELFORMAT_RGBX8888: return PIXMAN_r8g8b8x8;
        case SDL_PIXELFORMAT_ARGB2101010: return PIXMAN_a2r10g10b10;
        case SDL_PIXELFORMAT_RGB565: return PIXMAN_r5g6b5;
        case SDL_PIXELFORMAT_RGB555: return PIXMAN_x1r5g5b5;
        default: return static_cast<pixman_format_code_t>(0);
    }
}

struct ImageUnref {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageUnref>;

// pixman's rows are whole 32-bit words; SDL's surfaces of these formats are laid out so.
Image Wrap(SDL_Surface* s) {
    const pixman_format_code_t format = PixmanFormatOf(s->format->format);
    if (format == 0 || s->pitch % 4 != 0) return nullptr;
    // The image uses the surface's pixels in place, so the surface has to outlive it.
    return Image(pixman_image_create_bits(format, s->w, s->h, static_cast<uint32_t*>(s->pixels), s->pitch));
}

// The field prepared for scaling into `box`: screen pixel centres mapped back into it, sampled around them.
bool SetScaling(pixman_image_t* src, const SDL_Surface* field, const Letterbox& box) {
    pixman_transform_t scale;
    // pixman's transform runs from screen to field, hence field size over box size: a field 640
    // wide in a box 1280 wide gives 0.5, so screen pixel 0, centred at 0.5, samples the field at
    // 0.25.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(field->w) / box.w),
                                pixman_double_to_fixed(static_cast<double>(field->h) / box.h));
    if (!pixman_image_set_transform(src, &scale)) return false;
    if (!pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0)) return false;
    // At 0.25 the filter also reads field pixel -1; padding gives it the value of pixel 0.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    return true;
}

// Screen pixels whose samples can reach into `area` of the field: one field pixel more on each side.
SDL_Rect ScreenArea(const SDL_Rect& area, const SDL_Surface* field, const Letterbox& box) {
    const auto toScreen = [](int v, int fieldSide, int boxSide) {
        return static_cast<int>(static_cast<int64_t>(v) * boxSide / fieldSide);
    };
    // With a field 640 wide in a box 1280 wide, an area at x 10 with width 5 gives x0 = 18 - 1 =
    // 17 and x1 = 32 + 2 = 34. The extra pixels make up for the division's rounding, and the
    // clamps keep the result off the bars.
    const int x0 = std::max(0, toScreen(area.x - 1, field->w, box.w) - 1);
    const int y0 = std::max(0, toScreen(area.y - 1, field->h, box.h) - 1);
    const int x1 = std::min(box.w, toScreen(area.x + area.w + 1, field->w, box.w) + 2);
    const int y1 = std::min(box.h, toScreen(area.y + area.h + 1, field->h, box.h) + 2);
    return SDL_Rect{box.x + x0, box.y + y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

bool PixmanHandles(uint32_t sdlFormat) { return PixmanFormatOf(sdlFormat) != 0; }

bool ScaleIntoBox(SDL_Surface* field, SDL_Surface* target, const Letterbox& box, bool clearBars) {
    const Image src = Wrap(field);
    const Image dst = Wrap(target);
    if (!src || !dst) return false;
    if (clearBars) {
        const pixman_color_t black{0, 0, 0, 0xFFFF};
        // Top and bottom bars span the full width, the side bars just the box's rows. A 1440x1080
        // box centred in 1920x1080 leaves top and bottom empty and fills x 0 to 240 and 1680 to
        // 1920.
        const pixman_box32_t bars[] = {
            {0, 0, target->w, box.y},
            {0, box.y + box.h, target->w, target->h},
            {0, box.y, box.x, box.y + box.h},
            {box.x + box.w, box.y, target->w, box.y + box.h},
        };
        if (!pixman_image_fill_boxes(PIXMAN_OP_SRC, dst.get(), &black, 4, bars)) return false;
    }
    // An empty box counts as success, and leaving here keeps SetScaling from dividing by zero.
    if (box.w <= 0 || box.h <= 0) return true;
    if (!SetScaling(src.get(), field, box)) return false;
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, box.x, box.y, box.w, box.h);
    return true;
}

bool ConvertInto(SDL_Surface* from, SDL_Surface* to, const SDL_Rect& area) {
    const Image src = Wrap(from);
    const Image dst = Wrap(to);
    if (!src || !dst || from->w != to->w || from->h != to->h) return false;
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), area.x, area.y, 0, 0, area.x, area.y, area.w,
                             area.h);
    return true;
}

std::vector<SDL_Rect> TakeChanges(const SDL_Surface* now, SDL_Surface* before) {
    // Rows that change apart by fewer than this many go into one band: fewer, larger updates.
    constexpr int Gap = 16;
    const int bytes = now->format->BytesPerPixel;
    const size_t rowBytes = static_cast<size_t>(now->w) * static_cast<size_t>(bytes);
    std::vector<SDL_Rect> bands;
    // Far enough back that row 0 is not taken as near an earlier change: 0 - (-17) is 17, above
    // Gap.
    int lastChanged = -Gap - 1;
    for (int y = 0; y < now->h; ++y) {
        const auto* a = static_cast<const uint8_t*>(now->pixels) + y * now->pitch;
        auto* b = static_cast<uint8_t*>(before->pixels) + y * before->pitch;
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        // The memcmp above found a difference, so both searches stop inside the row.
        size_t first = 0, last = rowBytes;
        while (a[first] == b[first]) ++first;
        while (a[last - 1] == b[last - 1]) --last;
        std::memcpy(b + first, a + first, last - first);
        // Byte offsets widen to whole pixels: at 4 bytes a pixel, a change in byte 10 alone gives
        // first 10 and last 11, so x0 = 2 and x1 = 14 / 4 = 3.
        const int x0 = static_cast<int>(first) / bytes;
        const int x1 = (static_cast<int>(last) + bytes - 1) / bytes;
        // Changed rows 10 and 26 share a band if none between them changed; rows 10 and 27 would
        // not. The joined band also takes in the unchanged rows between.
        if (y - lastChanged <= Gap && !bands.empty()) {
            SDL_Rect& band = bands.back();
            const int left = std::min(band.x, x0), right = std::max(band.x + band.w, x1);
            band = SDL_Rect{left, band.y, right - left, y + 1 - band.y};
        } else {
            bands.push_back(SDL_Rect{x0, y, x1 - x0, 1});
        }
        lastChanged = y;
    }
    return bands;
}

// SDL keeps the raw pointer to this object, so the destructor has to remove the watch with the
// same function and pointer.
SurfacePresenter::SurfacePresenter(SDL_Window* window) : m_window(window) { SDL_AddEventWatch(OnEvent, this); }

SurfacePresenter::~SurfacePresenter() { SDL_DelEventWatch(OnEvent, this); }

int SurfacePresenter::OnEvent(void* self, SDL_Event* event) {
    auto* presenter = static_cast<SurfacePresenter*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(presenter->m_window)) return 0;
    switch (event->window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: presenter->m_wholeWindowDue = true; break;
        default: break;
    }
    return 0;
}

uint32_t SurfacePresenter::WindowFormat() {
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    // The 4-byte test shuts out 565 and 555, which PixmanHandles alone would let through.
    if (!surface || surface->format->BytesPerPixel != 4 || !PixmanHandles(surface->format->format))
        return SDL_PIXELFORMAT_UNKNOWN;
    return surface->format->format;
}

bool SurfacePresenter::Present(SDL_Surface* field, const std::vector<SDL_Rect>& changed) {
    // Asked each frame: a resized window has a new surface.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return false;
    // A new surface can reuse an old one's address, so the pixel pointer and size are compared as
    // well.
    const bool whole = m_wholeWindowDue || surface != m_lastSurface || surface->pixels != m_lastPixels ||
                       surface->w != m_lastWidth || surface->h != m_lastHeight;
    const Letterbox box = FitField(surface->w, surface->h, field->w, field->h);
    // Whatever fails, the next frame is drawn whole: what this one left out may not be on the screen.
    m_wholeWindowDue = true;
    bool scaled = true;
    int updated = 0;
    if (whole || box.w <= 0 || box.h <= 0) {
        scaled = ScaleIntoBox(field, surface, box, true);
        if (scaled) updated = SDL_UpdateWindowSurface(m_window);
    } else {
        const Image src = Wrap(field);
        const Image dst = Wrap(surface);
        scaled = src && dst && SetScaling(src.get(), field, box);
        std::vector<SDL_Rect> sent;
        for (const SDL_Rect& area : changed) {
            if (!scaled) break;
            // The result is in window pixels; taking off the box's origin below gives the place
            // within the scaled field, which the transform maps back to field pixels.
            const SDL_Rect to = ScreenArea(area, field, box);
            if (to.w <= 0 || to.h <= 0) continue;
            // The same screen pixels as a scaling of the whole field would give, since each is sampled alone.
            pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), to.x - box.x, to.y - box.y, 0, 0,
                                     to.x, to.y, to.w, to.h);
            sent.push_back(to);
        }
        // A frame that changed nothing is still shown: it is a frame like any other to whoever waits for it.
        const SDL_Rect none{};
        if (scaled)
            updated = SDL_UpdateWindowSurfaceRects(m_window, sent.empty() ? &none : sent.data(),
                                                   static_cast<int>(sent.size()));
    }
    if (!scaled) {
        // pixman sets no SDL error, so one is set here; a failed update leaves SDL's own.
        SDL_SetError("The frame could not be scaled into the window's %s surface",
                     SDL_GetPixelFormatName(surface->format->format));
        return false;
    }
    if (updated != 0) return false;
    // Reached after a successful update alone, so a failed frame leaves the whole redraw due.
    m_wholeWindowDue = false;
    m_lastSurface = surface;
    m_lastPixels = surface->pixels;
    m_lastWidth = surface->w;
    m_lastHeight = surface->h;
    return true;
}

}  // namespace zarvo::sdl
