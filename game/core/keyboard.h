// The shared keyboard: the 256-entry key state by scan code, its set-up, and the keyboard step of each tick.
#pragma once

#include "events.h"
#include "match.h"

#include <array>
#include <cstdint>

namespace zarvo {

using KeyState = std::array<uint8_t, 256>;

namespace Scan {
inline constexpr int Escape = 1;
inline constexpr int Tab = 15;
inline constexpr int W = 17;
inline constexpr int A = 30;
inline constexpr int S = 31;
inline constexpr int D = 32;
inline constexpr int Up = 200;
inline constexpr int Left = 203;
inline constexpr int Right = 205;
inline constexpr int Down = 208;
}  // namespace Scan

// The keyboard device of the platform, in the steps the set-up takes.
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

// Keys held by hand, for tests and the headless driver.
class HeldKeys final : public KeyboardDevice {
public:
    bool createSucceeds = true;
    KeyState held{};

    bool Create() override { return createSucceeds; }
    void SetDataFormat() override {}
    void SetCooperativeLevel() override {}
    void Acquire() override {}
    void GetDeviceState(KeyState& state) override { state = held; }
};

struct MatchTimers {
    Timer tmrMove;
    Timer tmrTimeLimit;
    explicit MatchTimers(const Clock& clock) : tmrMove(clock, 30), tmrTimeLimit(clock, 1000) {}
};

bool InitKeyboard(KeyboardDevice& device);

// The first step of every movement tick.
void ReadKeyboard(MatchState& match, KeyboardDevice& device, KeyState& keys, MatchTimers& timers);

// The rounded distance of the two centres is below the contact distance (Overflow when it does not fit).
bool BallsTouch(const PlayerTable& players);

}  // namespace zarvo
