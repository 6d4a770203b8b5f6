// Translation of SDL events; the form's own controls take the pointer over them, as a window's controls do.
#include "sdl_events.h"

#include "virtual_keys.h"

namespace zarvo::sdl {

namespace {

InputEvent Exit() {
    InputEvent e;
    e.kind = InputEvent::Kind::ExitClick;
    return e;
}

}  // namespace

void SdlEvents::TakePending(std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (auto translated = Translate(e)) out.push_back(*translated);
    m_form.RedrawIfNeeded();
}

std::optional<InputEvent> SdlEvents::Translate(const SDL_Event& e) {
    switch (e.type) {
        // Closing the window from outside ends the program as the Exit button does.
        case SDL_QUIT: return Exit();
        case SDL_KEYDOWN: {
            // The window's own chords: the menu never sees them.
            if (WindowChord(e.key)) return std::nullopt;
            const int16_t vk = VirtualKeyFor(e.key.keysym.sym);
            if (vk == 0) return std::nullopt;
            InputEvent k;
            k.kind = InputEvent::Kind::KeyDown;
            k.keyCode = vk;
            return k;
        }
        case SDL_MOUSEMOTION:
            if (m_form.ControlAt(e.motion.x, e.motion.y) != Control::None) return std::nullopt;
            return MouseMoveAt(e.motion.x, e.motion.y);
        case SDL_MOUSEBUTTONDOWN: return ButtonDown(e.button);
        case SDL_MOUSEBUTTONUP: return ButtonUp(e.button);
        case SDL_WINDOWEVENT: return WindowChanged(e.window);
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: return m_controls ? m_controls->Translate(e) : std::nullopt;
        default: return std::nullopt;
    }
}

bool SdlEvents::WindowChord(const SDL_KeyboardEvent& k) {
    const bool chord = k.keysym.scancode == SDL_SCANCODE_F11 ||
                       (k.keysym.scancode == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT) != 0);
    if (!chord) return false;
    // A held chord switches once.
    if (m_controls && !k.repeat) m_controls->ToggleWindow();
    return true;
}

std::optional<InputEvent> SdlEvents::MouseMoveAt(int x, int y) const {
    if (m_window.FieldShown()) m_form.PointerAt(m_window.OnField(x, y));
    const FieldPoint p = m_window.ToGamePixels(x, y);
    InputEvent m;
    m.kind = InputEvent::Kind::MouseMove;
    m.x = p.x;
    m.y = p.y;
    return m;
}

std::optional<InputEvent> SdlEvents::ButtonDown(const SDL_MouseButtonEvent& b) {
    switch (m_form.ControlAt(b.x, b.y)) {
        case Control::ExitButton:
            m_exitHeld = true;
            m_form.SetExitPressed(true);
            return std::nullopt;
        case Control::LogBox: return std::nullopt;
        case Control::None: break;
    }
    InputEvent d;
    d.kind = InputEvent::Kind::MouseDown;
    d.button = b.button;
    return d;
}

// A push button clicks when the press that began on it is released on it.
std::optional<InputEvent> SdlEvents::ButtonUp(const SDL_MouseButtonEvent& b) {
    if (!m_exitHeld) return std::nullopt;
    m_exitHeld = false;
    m_form.SetExitPressed(false);
    if (m_form.ControlAt(b.x, b.y) == Control::ExitButton) return Exit();
    return std::nullopt;
}

std::optional<InputEvent> SdlEvents::WindowChanged(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN: m_form.RequestRedraw(); return std::nullopt;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            m_form.RequestRedraw();
            // The pointer did not move, but the game pixel under it did, as when the screen mode changes.
            // SDL's own pointer position is relative to where the window was; ask the screen.
            int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(m_window.Sdl(), &wx, &wy);
            SDL_GetWindowSize(m_window.Sdl(), &ww, &wh);
            const int x = gx - wx, y = gy - wy;
            if (x < 0 || y < 0 || x >= ww || y >= wh) return std::nullopt;
            if (m_form.ControlAt(x, y) != Control::None) return std::nullopt;
            return MouseMoveAt(x, y);
        }
        default: return std::nullopt;
    }
}

}  // namespace zarvo::sdl
