// The headless driver's pads and keys by name: script words turned into the events real pads give.
#pragma once

#include "core/controls_platform.h"
#include "core/events.h"

#include <optional>
#include <string>
#include <vector>

namespace zarvo::sim {

// A key of the 256-entry state by its SDL scancode name; a blank in the name may be written as "_". Without
// `anyKey` only the ten keys of the shared keyboard, spelt as SDL spells them.
std::optional<int> ScanByKeyName(const std::string& word, bool anyKey);

// Why `pad ARGS` cannot be run, or empty when it can.
std::string CheckPadCommand(const std::vector<std::string>& args);
// The event of a checked `pad ARGS`.
InputEvent PadEvent(const std::vector<std::string>& args);

// Keeps what the program asked of the pads and the window, for the `pads` query.
class SimControls final : public ControlsPlatform {
public:
    void SetPadLight(const PadLight& light) override;
    void RumblePad(const RumbleRequest& rumble) override;
    void UseDisplayOptions(bool windowed, int32_t maxFrameRate) override;
    // Each request as a JSON line since the last call, oldest first.
    std::vector<std::string> TakeRequests();

private:
    std::vector<std::string> m_requests;
};

}  // namespace zarvo::sim
