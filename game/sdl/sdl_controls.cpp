// SDL's controllers as the game's pads: added and removed by instance id, buttons and the left stick.
#include "sdl_controls.h"

#include "common/zarvo_cfg.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// SDL's reader of a mappings file takes only the lines for this platform and passes over the rest in silence;
// comments and blank lines have no platform field either.
enum class FileLine { OtherPlatform, NoPlatform, ThisPlatform };

FileLine PlatformOf(std::string_view line) {
    constexpr std::string_view Field = "platform:";
    const std::size_t at = line.find(Field);
    if (at == std::string_view::npos) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        return first == std::string_view::npos || line[first] == '#' ? FileLine::OtherPlatform : FileLine::NoPlatform;
    }
    const std::string_view rest = line.substr(at + Field.size());
    const std::size_t comma = rest.find(',');
    const std::string_view ours = SDL_GetPlatform();
    if (comma == std::string_view::npos || comma != ours.size()) return FileLine::OtherPlatform;
    for (std::size_t i = 0; i < comma; ++i)
        if (SDL_tolower(rest[i]) != SDL_tolower(ours[i])) return FileLine::OtherPlatform;
    return FileLine::ThisPlatform;
}

// Lines SDL did not take, each as `line N "TEXT"`; the first few are named, the rest counted.
class NotTaken {
public:
    void Add(std::size_t number, std::string_view text) {
        if (m_count++ < MostIgnoredLines)
            m_named +=
                (m_named.empty() ? "" : ", ") + ("line " + std::to_string(number) + " ") + QuotedForMessage(text);
    }
    void Report(const std::string& source) const {
        if (m_count == 0) return;
        std::string line = "zarvo: pad mappings: " + source + ": not taken: " + m_named;
        if (m_count > MostIgnoredLines) line += ", … and " + std::to_string(m_count - MostIgnoredLines) + " more";
        std::cerr << line << "\n";
    }

private:
    std::size_t m_count = 0;
    std::string m_named;
};

// SDL has read its mappings as the subsystem started and kept quiet about what it refused. Each line is given
// again: a mapping it took is replaced by itself (or kept, where the variable's outranks it), one it refused
// is refused again, and only that is said.
void ReportFileMappings(const char* file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "zarvo: pad mappings: " << file << ": " << std::strerror(errno) << "\n";
        return;
    }
    NotTaken refused;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // SDL reads each line as a C string.
        const std::string seen = line.c_str();
        switch (PlatformOf(seen)) {
            case FileLine::OtherPlatform: break;
            case FileLine::NoPlatform: refused.Add(number, seen); break;
            case FileLine::ThisPlatform:
                if (SDL_GameControllerAddMapping(seen.c_str()) < 0) refused.Add(number, seen);
                break;
        }
    }
    refused.Report(file);
}

void ReportVariableMappings(const char* mappings) {
    NotTaken refused;
    std::istringstream lines{std::string(mappings)};
    std::string line;
    for (std::size_t number = 1; std::getline(lines, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (SDL_GameControllerAddMapping(line.c_str()) < 0) refused.Add(number, line);
    }
    refused.Report(SDL_HINT_GAMECONTROLLERCONFIG);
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
    // Read by the subsystem as it starts; a file that is not there changes nothing, one that cannot be a file is
    // said once.
    if (!settingsFolder.empty() && std::filesystem::exists(std::filesystem::symlink_status(mappings, ec))) {
        const std::filesystem::file_status status = std::filesystem::status(mappings, ec);
        if (std::filesystem::is_regular_file(status)) SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE, mappings.c_str());
        else
            std::cerr << "zarvo: pad mappings: " << mappings.string() << ": " << (ec ? ec.message() : "not a file")
                      << "\n";
    }
    // The keyboard is read while the window is not in front; the pads are too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    m_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_started) return;
    // The variables outrank the hints set here, so these are the file and the mappings SDL itself read.
    const char* file = SDL_GetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE);
    if (file && *file) ReportFileMappings(file);
    const char* variable = SDL_GetHint(SDL_HINT_GAMECONTROLLERCONFIG);
    if (variable && *variable) ReportVariableMappings(variable);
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
