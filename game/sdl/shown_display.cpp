// Drawing skipped while no one can see it.
#include "shown_display.h"

#include <thread>

namespace zarvo::sdl {

bool ShownDisplay::Unseen() const {
    return m_display.IsOpen() && (SDL_GetWindowFlags(m_window.Sdl()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

void ShownDisplay::ClearBackBuffer() {
    if (!Unseen()) m_display.ClearBackBuffer();
}

void ShownDisplay::BltFast(int32_t x, int32_t y, Sheet sheet, const Rect& src) {
    if (!Unseen()) m_display.BltFast(x, y, sheet, src);
}

void ShownDisplay::DrawText(int32_t x, int32_t y, std::string_view text) {
    if (!Unseen()) m_display.DrawText(x, y, text);
}

void ShownDisplay::Flip() {
    if (!Unseen()) {
        m_nextFlip.reset();
        m_display.Flip();
        return;
    }
    if (m_pacing == FlipPacing::Refresh) WaitOutRefresh();
}

// On a grid one refresh period apart, as the visible flips keep to, so the frame rate stays what it was.
void ShownDisplay::WaitOutRefresh() {
    using Clock = std::chrono::steady_clock;
    SDL_DisplayMode mode{};
    int hz = 60;
    if (SDL_GetWindowDisplayMode(m_window.Sdl(), &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1000000000 / hz));
    const auto now = Clock::now();
    if (!m_nextFlip || now > *m_nextFlip + period) m_nextFlip = now;
    *m_nextFlip += period;
    std::this_thread::sleep_until(*m_nextFlip);
}

}  // namespace zarvo::sdl
