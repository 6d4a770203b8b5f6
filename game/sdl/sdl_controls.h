// Gamepads through SDL's game-controller API, and the window's options: the SDL side of the controls.
#pragma once

#include "core/controls_platform.h"
#include "core/events.h"
#include "sdl_display.h"

#include <SDL.h>

#include <filesystem>
#include <map>
#include <optional>

namespace zarvo::sdl {

class SdlControls final : public ControlsPlatform {
public:
    explicit SdlControls(SdlDisplay& display) : m_display(display) {}
    ~SdlControls() override;
    SdlControls(const SdlControls&) = delete;
    SdlControls& operator=(const SdlControls&) = delete;

    // Starts the game-controller subsystem, with the user's mappings from gamecontrollerdb.txt in
    // `settingsFolder` when that file is there. Without the subsystem there are simply no pads.
    void Start(const std::filesystem::path& settingsFolder);
    bool Started() const { return m_started; }

    // A controller event as the program's pad event, opening and closing the pads by instance id.
    std::optional<InputEvent> Translate(const SDL_Event& e);

    void SetPadLight(const PadLight& light) override;
    void RumblePad(const RumbleRequest& rumble) override;
    void UseDisplayOptions(bool windowed, int32_t maxFrameRate) override;

    // Alt+Enter and F11: the field between full screen and a window.
    void ToggleWindow() { m_display.ToggleWindow(); }

    size_t OpenPads() const { return m_pads.size(); }

private:
    SDL_GameController* PadOf(int32_t instance) const;

    SdlDisplay& m_display;
    bool m_started = false;
    std::map<SDL_JoystickID, SDL_GameController*> m_pads;
};

}  // namespace zarvo::sdl
