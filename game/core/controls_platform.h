// What the controls beyond the shared keyboard ask of the system: pad lights and rumble, the window's options.
#pragma once

#include "pad_mapping.h"

#include <cstdint>

namespace zarvo {

class ControlsPlatform {
public:
    virtual ~ControlsPlatform() = default;
    // A pad without a light or a motor simply does nothing.
    virtual void SetPadLight(const PadLight& light) = 0;
    virtual void RumblePad(const RumbleRequest& rumble) = 0;
    // Before the display opens: a window instead of the full screen, and a cap of the flip's pacing (0: none).
    virtual void UseDisplayOptions(bool windowed, int32_t maxFrameRate) = 0;
};

}  // namespace zarvo
