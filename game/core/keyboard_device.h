// The keyboard device of the platform: its set-up steps and the read of the key state, and a fake of it.
#pragma once

#include "errors.h"
#include "key_codes.h"

namespace zarvo {

class KeyboardDevice {
public:
    virtual ~KeyboardDevice() = default;
    // False when there is no input system or no system keyboard.
    virtual bool Create() = 0;
    // Data format, sharing mode and acquisition; each may raise, and a failure goes unnoticed.
    virtual void SetDataFormat() = 0;
    virtual void SetCooperativeLevel() = 0;
    virtual void Acquire() = 0;
    // The keys as they are now; raises when the state cannot be read.
    virtual void GetDeviceState(KeyState& state) = 0;
};

// Keys held by hand, for tests and the headless driver; each step can be made to fail.
class HeldKeys final : public KeyboardDevice {
public:
    bool createSucceeds = true;
    bool setupStepsFail = false;
    bool readFails = false;
    KeyState held{};

    bool Create() override { return createSucceeds; }
    void SetDataFormat() override { FailIf(setupStepsFail); }
    void SetCooperativeLevel() override { FailIf(setupStepsFail); }
    void Acquire() override { FailIf(setupStepsFail); }
    void GetDeviceState(KeyState& state) override {
        if (readFails) throw GameError(Err::KeyboardRead, "Keyboard state not available");
        state = held;
    }

private:
    static void FailIf(bool fail) {
        if (fail) throw GameError(Err::KeyboardRead, "Keyboard not available");
    }
};

// The keyboard set-up: false when the device cannot be made; a later step that fails is skipped.
bool InitKeyboard(KeyboardDevice& device);

}  // namespace zarvo
