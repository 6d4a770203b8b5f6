// Drawing of the start-up form in the look of a classic Windows dialog, and its control visibility.
#include "startup_window.h"

#include <algorithm>

namespace zarvo::sdl {

namespace {

struct Rgb {
    Uint8 r, g, b;
};
constexpr Rgb Face{212, 208, 200}, Highlight{255, 255, 255}, Shadow{128, 128, 128}, DarkShadow{64, 64, 64},
    Frame{192, 192, 192}, Paper{255, 255, 255}, Ink{0, 0, 0}, Track{234, 232, 228};

constexpr int ScrollBarWidth = 17;
constexpr Uint32 IdleWaitMs = 10;

void Fill(SDL_Renderer* r, const SDL_Rect& rect, Rgb c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
    SDL_RenderFillRect(r, &rect);
}

void Line(SDL_Renderer* r, int x1, int y1, int x2, int y2, Rgb c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
    SDL_RenderDrawLine(r, x1, y1, x2, y2);
}

// Two-pixel 3D edge: raised (buttons) or sunken (text boxes), as the classic look has it.
void Edge(SDL_Renderer* r, const SDL_Rect& b, bool sunken) {
    const int x2 = b.x + b.w - 1, y2 = b.y + b.h - 1;
    const Rgb outerLight = sunken ? Shadow : Highlight, outerDark = sunken ? Highlight : DarkShadow;
    const Rgb innerLight = sunken ? DarkShadow : Face, innerDark = sunken ? Face : Shadow;
    Line(r, b.x, b.y, x2 - 1, b.y, outerLight);
    Line(r, b.x, b.y, b.x, y2 - 1, outerLight);
    Line(r, b.x, y2, x2, y2, outerDark);
    Line(r, x2, b.y, x2, y2, outerDark);
    Line(r, b.x + 1, b.y + 1, x2 - 2, b.y + 1, innerLight);
    Line(r, b.x + 1, b.y + 1, b.x + 1, y2 - 2, innerLight);
    Line(r, b.x + 1, y2 - 1, x2 - 1, y2 - 1, innerDark);
    Line(r, x2 - 1, b.y + 1, x2 - 1, y2 - 1, innerDark);
}

void Arrow(SDL_Renderer* r, int cx, int cy, bool up, Rgb c) {
    for (int row = 0; row < 4; ++row) {
        const int y = up ? cy - 2 + row : cy + 1 - row;
        Line(r, cx - row, y, cx + row, y, c);
    }
}

void Blit(SDL_Renderer* r, SDL_Surface* s, int x, int y) {
    if (!s) return;
    if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, s)) {
        const SDL_Rect to{x, y, s->w, s->h};
        SDL_RenderCopy(r, t, nullptr, &to);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}

std::string WithNewlines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

}  // namespace

StartupWindow::StartupWindow(GameWindow& window, const FontSet& fonts) : m_window(window), m_fonts(fonts) {}

void StartupWindow::Show() {
    SDL_ShowWindow(m_window.Sdl());
    Redraw();
}

void StartupWindow::ShowLog(const std::string& wholeText) {
    m_log = wholeText;
    Redraw();
}

void StartupWindow::SetStartupControlsVisible(bool visible) {
    if (!visible) {
        // The field comes next: a black frame first, so no empty grey form shows while the display opens.
        PresentBlack();
        m_controlsVisible = false;
        m_exitPressed = false;
        return;
    }
    m_controlsVisible = true;
    Redraw();
}

void StartupWindow::PresentBlack() {
    if (m_unloaded || m_window.FieldShown()) return;
    SDL_Renderer* r = m_window.Renderer();
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
}

void StartupWindow::HideSystemPointer() {
    m_pointerHidden = true;
    SDL_ShowCursor(SDL_DISABLE);
}

void StartupWindow::ShowSystemPointer() {
    m_pointerHidden = false;
    SDL_ShowCursor(SDL_ENABLE);
}

void StartupWindow::PointerAt(bool onField) {
    if (!m_pointerHidden) return;
    const int wanted = onField ? SDL_DISABLE : SDL_ENABLE;
    if (SDL_ShowCursor(SDL_QUERY) != wanted) SDL_ShowCursor(wanted);
}

void StartupWindow::Unload() {
    m_unloaded = true;
    SDL_HideWindow(m_window.Sdl());
}

// Not SDL_WaitEventTimeout: on X11 it wakes itself through a second connection to the server, and a
// wake-up sent just before the window is destroyed may reach the server after the destroy; the BadWindow
// that follows ends the program through Xlib's default handler, with status 1, after Exit was pressed. A
// short sleep between looks at the queue sends nothing and waits as long.
void StartupWindow::WaitForEvent() {
    SDL_PumpEvents();
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) SDL_Delay(IdleWaitMs);
    RedrawIfNeeded();
}

Control StartupWindow::ControlAt(int x, int y) const {
    if (!m_controlsVisible || m_unloaded || m_window.FieldShown()) return Control::None;
    if (Inside(ExitButtonRect, x, y)) return Control::ExitButton;
    if (Inside(LogBoxRect, x, y)) return Control::LogBox;
    return Control::None;
}

void StartupWindow::SetExitPressed(bool pressed) {
    if (pressed == m_exitPressed) return;
    m_exitPressed = pressed;
    Redraw();
}

void StartupWindow::RedrawIfNeeded() {
    if (m_dirty) Redraw();
}

void StartupWindow::Redraw() {
    m_dirty = false;
    // While the display is open its frames are on the screen; the form is redrawn once it lets go.
    if (m_unloaded || m_window.FieldShown()) return;
    // Without its controls the form only stands in for the field about to come: black, never an empty panel.
    if (!m_controlsVisible) {
        PresentBlack();
        return;
    }
    SDL_Renderer* r = m_window.Renderer();
    SDL_SetRenderTarget(r, nullptr);
    Fill(r, SDL_Rect{0, 0, FormWidth, FormHeight}, Face);
    SDL_SetRenderDrawColor(r, Frame.r, Frame.g, Frame.b, 255);
    const SDL_Rect frame{0, 0, FormWidth, FormHeight};
    SDL_RenderDrawRect(r, &frame);
    DrawLogBox(r);
    DrawExitButton(r);
    SDL_RenderPresent(r);
}

void StartupWindow::DrawLogBox(SDL_Renderer* r) {
    const SDL_Rect box = LogBoxRect;
    const SDL_Rect inner{box.x + 2, box.y + 2, box.w - 4, box.h - 4};
    Fill(r, inner, Paper);
    Edge(r, box, true);

    const SDL_Rect bar{inner.x + inner.w - ScrollBarWidth, inner.y, ScrollBarWidth, inner.h};
    const SDL_Rect text{inner.x + 2, inner.y + 1, bar.x - inner.x - 4, inner.h - 2};
    int textHeight = 0;
    if (TTF_Font* font = m_fonts.Get(FontSource::Debug); font && !m_log.empty()) {
        const std::string lines = WithNewlines(m_log);
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, lines.c_str(), SDL_Color{Ink.r, Ink.g, Ink.b, 255},
                                                        static_cast<Uint32>(text.w));
        textHeight = s ? s->h : 0;
        // The game never scrolls the box: the top of the text shows, the rest is cut off.
        SDL_RenderSetClipRect(r, &text);
        Blit(r, s, text.x, text.y);
        SDL_RenderSetClipRect(r, nullptr);
    }

    Fill(r, bar, Track);
    const bool scrolls = textHeight > text.h;
    const SDL_Rect up{bar.x, bar.y, ScrollBarWidth, ScrollBarWidth};
    const SDL_Rect down{bar.x, bar.y + bar.h - ScrollBarWidth, ScrollBarWidth, ScrollBarWidth};
    for (const SDL_Rect& b : {up, down}) {
        Fill(r, b, Face);
        Edge(r, b, false);
    }
    const Rgb arrow = scrolls ? Ink : Shadow;
    Arrow(r, up.x + 8, up.y + 8, true, arrow);
    Arrow(r, down.x + 8, down.y + 8, false, arrow);
    if (scrolls) {
        const int track = bar.h - 2 * ScrollBarWidth;
        const int thumb = std::max(8, track * text.h / textHeight);
        const SDL_Rect t{bar.x, up.y + up.h, ScrollBarWidth, thumb};
        Fill(r, t, Face);
        Edge(r, t, false);
    }
}

void StartupWindow::DrawExitButton(SDL_Renderer* r) {
    const SDL_Rect b = ExitButtonRect;
    Fill(r, b, Face);
    Edge(r, b, m_exitPressed);
    TTF_Font* font = m_fonts.Get(FontSource::Debug);
    if (!font) return;
    int w = 0, h = 0;
    TTF_SizeUTF8(font, "Exit", &w, &h);
    const int shift = m_exitPressed ? 1 : 0;
    Blit(r, TTF_RenderUTF8_Blended(font, "Exit", SDL_Color{Ink.r, Ink.g, Ink.b, 255}), b.x + (b.w - w) / 2 + shift,
         b.y + (b.h - h) / 2 + shift);
}

}  // namespace zarvo::sdl
