// The window-surface frame path on pixman.
#include "surface_presenter.h"

#include <pixman.h>

#include <memory>

namespace zarvo::sdl {

namespace {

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
    return Image(pixman_image_create_bits(format, s->w, s->h, static_cast<uint32_t*>(s->pixels), s->pitch));
}

}  // namespace

bool PixmanHandles(uint32_t sdlFormat) { return PixmanFormatOf(sdlFormat) != 0; }

bool ScaleIntoBox(SDL_Surface* field, SDL_Surface* target, const Letterbox& box, bool clearBars) {
    const Image src = Wrap(field);
    const Image dst = Wrap(target);
    if (!src || !dst) return false;
    if (clearBars) {
        const pixman_color_t black{0, 0, 0, 0xFFFF};
        const pixman_box32_t bars[] = {
            {0, 0, target->w, box.y},
            {0, box.y + box.h, target->w, target->h},
            {0, box.y, box.x, box.y + box.h},
            {box.x + box.w, box.y, target->w, box.y + box.h},
        };
        if (!pixman_image_fill_boxes(PIXMAN_OP_SRC, dst.get(), &black, 4, bars)) return false;
    }
    if (box.w <= 0 || box.h <= 0) return true;
    // Maps each screen pixel's centre back into the field; pixman samples around it.
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(field->w) / box.w),
                                pixman_double_to_fixed(static_cast<double>(field->h) / box.h));
    if (!pixman_image_set_transform(src.get(), &scale)) return false;
    if (!pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0)) return false;
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, box.x, box.y, box.w, box.h);
    return true;
}

bool ConvertInto(SDL_Surface* from, SDL_Surface* to) {
    const Image src = Wrap(from);
    const Image dst = Wrap(to);
    if (!src || !dst || from->w != to->w || from->h != to->h) return false;
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, to->w, to->h);
    return true;
}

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
    if (!surface || surface->format->BytesPerPixel != 4 || !PixmanHandles(surface->format->format))
        return SDL_PIXELFORMAT_UNKNOWN;
    return surface->format->format;
}

bool SurfacePresenter::Present(SDL_Surface* field) {
    // Asked each frame: a resized window has a new surface.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return false;
    const bool whole = m_wholeWindowDue || surface != m_lastSurface || surface->pixels != m_lastPixels ||
                       surface->w != m_lastWidth || surface->h != m_lastHeight;
    const Letterbox box = FitField(surface->w, surface->h, field->w, field->h);
    if (!ScaleIntoBox(field, surface, box, whole)) {
        SDL_SetError("The frame could not be scaled into the window's %s surface",
                     SDL_GetPixelFormatName(surface->format->format));
        return false;
    }
    const SDL_Rect shown{box.x, box.y, box.w, box.h};
    const int updated =
        whole || box.w <= 0 ? SDL_UpdateWindowSurface(m_window) : SDL_UpdateWindowSurfaceRects(m_window, &shown, 1);
    if (updated != 0) return false;
    m_wholeWindowDue = false;
    m_lastSurface = surface;
    m_lastPixels = surface->pixels;
    m_lastWidth = surface->w;
    m_lastHeight = surface->h;
    return true;
}

}  // namespace zarvo::sdl
