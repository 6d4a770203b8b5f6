// The keyboard set-up: a device that cannot be made is a failure; its further steps may fail unnoticed.
#include "keyboard_device.h"

namespace zarvo {

bool InitKeyboard(KeyboardDevice& device) {
    if (!device.Create()) return false;
    const auto tryStep = [](auto&& step) {
        try {
            step();
        } catch (const GameError&) {}
    };
    tryStep([&] { device.SetDataFormat(); });
    tryStep([&] { device.SetCooperativeLevel(); });
    tryStep([&] { device.Acquire(); });
    return true;
}

}  // namespace zarvo
