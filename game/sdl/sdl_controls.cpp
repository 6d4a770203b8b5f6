// SDL's controllers as the game's pads: added and removed by instance id, buttons and the left stick.
#include "sdl_controls.h"

#include <system_error>

namespace zarvo::sdl {

namespace {

std::optional<PadButton> ButtonOf(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return std::nullopt;
    }
}

}  // namespace

SdlControls::~SdlControls() {
    for (auto& [id, pad] : m_pads) SDL_GameControllerClose(pad);
    if (m_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlControls::Start(const std::filesystem::path& settingsFolder) {
    if (m_started) return;
    std::error_code ec;
    const std::filesystem::path mappings = settingsFolder / "gamecontrollerdb.txt";
    // Read by the subsystem as it starts; a file that is not there changes nothing.
    if (!settingsFolder.empty() && std::filesystem::is_regular_file(mappings, ec))
        SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE, mappings.c_str());
    // The keyboard is read while the window is not in front; the pads are too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    m_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

std::optional<InputEvent> SdlControls::Translate(const SDL_Event& e) {
    InputEvent pad;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here; from now on the pad is known by its instance id.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
            if (id < 0 || m_pads.count(id) != 0) return std::nullopt;
            SDL_GameController* opened = SDL_GameControllerOpen(e.cdevice.which);
            if (!opened) return std::nullopt;
            m_pads[id] = opened;
            pad.kind = InputEvent::Kind::PadAdded;
            pad.pad = id;
            return pad;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto found = m_pads.find(e.cdevice.which);
            if (found == m_pads.end()) return std::nullopt;
            SDL_GameControllerClose(found->second);
            m_pads.erase(found);
            pad.kind = InputEvent::Kind::PadRemoved;
            pad.pad = e.cdevice.which;
            return pad;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto button = ButtonOf(e.cbutton.button);
            if (!button || m_pads.count(e.cbutton.which) == 0) return std::nullopt;
            pad.kind = InputEvent::Kind::PadButtonMoved;
            pad.pad = e.cbutton.which;
            pad.padButton = *button;
            pad.down = e.type == SDL_CONTROLLERBUTTONDOWN;
            return pad;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (m_pads.count(e.caxis.which) == 0) return std::nullopt;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pad.padAxis = PadAxis::LeftX;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) pad.padAxis = PadAxis::LeftY;
            else return std::nullopt;
            pad.kind = InputEvent::Kind::PadAxisMoved;
            pad.pad = e.caxis.which;
            pad.axisValue = e.caxis.value;
            return pad;
        }
        default: return std::nullopt;
    }
}

SDL_GameController* SdlControls::PadOf(int32_t instance) const {
    const auto found = m_pads.find(instance);
    return found == m_pads.end() ? nullptr : found->second;
}

void SdlControls::SetPadLight(const PadLight& light) {
    if (SDL_GameController* pad = PadOf(light.Pad)) SDL_GameControllerSetLED(pad, light.R, light.G, light.B);
}

void SdlControls::RumblePad(const RumbleRequest& rumble) {
    if (SDL_GameController* pad = PadOf(rumble.Pad))
        SDL_GameControllerRumble(pad, rumble.LowFrequency, rumble.HighFrequency, rumble.DurationMs);
}

void SdlControls::UseDisplayOptions(bool windowed, int32_t maxFrameRate) {
    m_display.UseOptions(windowed, maxFrameRate);
}

}  // namespace zarvo::sdl
